#include "engine/connection_check.h"

#include <QObject>
#include <QThread>

#include "config/settings.h"
#include "engine/fetch_settings.h"
#include "engine/page_fetcher.h"
#include "support/host_tokens.h"

namespace shopharvest {

QString ConnectionCheckPage()
{
    return ExpandHosts(u"https://www.⟨market⟩.com/");
}

namespace {

// The settings of a job's client, without the login: the test page is no page of a job.
TFetchSettings CheckSettings(const TSettings& settings)
{
    TFetchSettings fetch = FetchSettingsFrom(settings);
    fetch.loginCookie.clear();
    return fetch;
}

bool Reached(THttpClient& client, const QString& page)
{
    const TFetchResult answer = FetchUrl(client, {.url = page, .followRedirects = false});
    return answer.status == 200 || answer.status == 302;
}

} // namespace

TConnectionCheck::TConnectionCheck() : m_receiver(std::make_unique<QObject>())
{}

TConnectionCheck::~TConnectionCheck()
{
    if (!m_thread)
        return;
    m_client->Stop();
    m_thread->wait();
}

void TConnectionCheck::Start(const TSettings& settings, const QString& page,
                             std::function<void(bool)> done)
{
    if (m_thread)
        return;
    if (!ProxySettingsProblem(settings).isEmpty()) {
        // A job would not start on these settings, so the test must not go out directly.
        done(false);
        return;
    }
    m_done = std::move(done);
    m_client = std::make_shared<THttpClient>(CheckSettings(settings));
    m_reached = std::make_shared<bool>(false);
    m_thread.reset(QThread::create(
        [client = m_client, reached = m_reached, page] { *reached = Reached(*client, page); }));
    // The thread object lives on this thread, so its end arrives here as a queued call.
    QObject::connect(m_thread.get(), &QThread::finished, m_receiver.get(), [this] { Finish(); });
    m_thread->start();
}

void TConnectionCheck::Finish()
{
    m_thread->wait();
    m_thread.reset();
    m_client.reset();
    const bool reached = *m_reached;
    m_reached.reset();
    const std::function<void(bool)> done = std::move(m_done);
    m_done = nullptr;
    done(reached);
}

} // namespace shopharvest
