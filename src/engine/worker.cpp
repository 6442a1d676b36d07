#include "engine/worker.h"

#include <exception>

#include "engine/run_control.h"

namespace shopharvest {

TMyThread::TMyThread(int number, TWorkerRole role, TFetchSettings settings, TRunControl& control,
                     TBody body)
    : m_number(number), m_role(role), m_control(control),
      m_client(std::make_unique<THttpClient>(std::move(settings))), m_body(std::move(body))
{}

TMyThread::~TMyThread()
{
    // The run controller deletes a worker only after it finished.
    wait();
}

void TMyThread::run()
{
    m_control.AddClient(m_client.get());
    // An error escaping the role's loop ends the worker with its message; it never takes the
    // program down.
    try {
        m_body(*this);
    } catch (const std::exception& error) {
        m_messageText = QString::fromUtf8(error.what());
    } catch (...) {
        m_messageText = QStringLiteral("unknown error");
    }
    m_control.RemoveClient(m_client.get());
}

} // namespace shopharvest
