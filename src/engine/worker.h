#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QThread>

#include "engine/page_fetcher.h"

namespace shopharvest {

class TRunControl;

enum class TWorkerRole
{
    List,
    Item,
    Writer
};

// One worker thread of a run. It owns its HTTP client for its whole run and runs the body its
// creator gives it once; the run controller learns of its end through QThread::finished.
class TMyThread final : public QThread
{
    Q_OBJECT

public:
    using TBody = std::function<void(TMyThread& worker)>;

    TMyThread(int number, TWorkerRole role, TFetchSettings settings, TRunControl& control,
              TBody body);
    ~TMyThread() override;

    int Number() const { return m_number; }
    TWorkerRole Role() const { return m_role; }
    // Owned and used by this worker's thread only (Stop may come from any thread).
    THttpClient& Client() { return *m_client; }
    TRunControl& Control() { return m_control; }
    // The last error or message of the worker; set on its own thread, read after it ended.
    const QString& MessageText() const { return m_messageText; }
    void SetMessageText(const QString& text) { m_messageText = text; }

protected:
    void run() override;

private:
    const int m_number;
    const TWorkerRole m_role;
    TRunControl& m_control;
    std::unique_ptr<THttpClient> m_client;
    TBody m_body;
    QString m_messageText;
};

} // namespace shopharvest
