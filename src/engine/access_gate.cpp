#include "engine/access_gate.h"

#include <QDeadlineTimer>

#include "engine/page_fetcher.h"
#include "engine/run_control.h"

namespace shopharvest {

namespace {

// The barrier looks at Stop this often while it waits.
constexpr std::chrono::milliseconds kStep{100};
// How long the check handler waits for the others to leave the barrier before it hands the
// token back; they leave as soon as they see the check is over.
constexpr std::chrono::seconds kLeaveBound{5};

} // namespace

TAccessGate::TAccessGate(TRunControl& control) : m_control(control)
{}

void TAccessGate::Start(TAsk ask, const QString& loginCookie, bool ipLimitPauses,
                        std::chrono::milliseconds gatherBound)
{
    QMutexLocker lock(&m_mutex);
    m_ask = std::move(ask);
    m_loginCookie = loginCookie;
    m_loginDone = false;
    m_ipLimitPauses = ipLimitPauses;
    m_gatherBound = gatherBound;
    m_ipNoticeArmed = m_loginNoticeArmed = true;
    m_resolutions = 0;
    m_running = m_waiting = 0;
    m_checkInProgress = m_checkReleased = false;
    m_checkToken = true;
    m_solvedPage.clear();
}

quint64 TAccessGate::RefreshClient(THttpClient& client) const
{
    QMutexLocker lock(&m_mutex);
    const quint64 resolutions = m_resolutions;
    if (client.Settings().loginCookie == m_loginCookie)
        return resolutions;
    TFetchSettings settings = client.Settings();
    settings.loginCookie = m_loginCookie;
    lock.unlock();
    client.SetSettings(std::move(settings));
    return resolutions;
}

QString TAccessGate::LoginCookie() const
{
    QMutexLocker lock(&m_mutex);
    return m_loginCookie;
}

quint64 TAccessGate::Resolutions() const
{
    QMutexLocker lock(&m_mutex);
    return m_resolutions;
}

void TAccessGate::WorkerStarted()
{
    QMutexLocker lock(&m_mutex);
    ++m_running;
}

void TAccessGate::WorkerEnded()
{
    QMutexLocker lock(&m_mutex);
    --m_running;
    m_changed.wakeAll();
}

TBlockOutcome TAccessGate::Blocked(const TBlockReport& report, QString& solvedPage)
{
    QMutexLocker lock(&m_mutex);
    // A block met by a request that went out before the user resolved the last one is old
    // news: the request is simply made again.
    if (report.resolutionsAtStart != m_resolutions &&
        report.check.kind != TAccessBlockKind::CheckCode)
        return TBlockOutcome::Uncounted;

    TBlockRequest request{report.check.kind, report.propertyFiles, report.check.checkAddress};
    switch (report.check.kind) {
    case TAccessBlockKind::None:
        return TBlockOutcome::Counted;
    case TAccessBlockKind::IpLimit:
        if (!m_ipLimitPauses)
            return TBlockOutcome::Counted;
        if (!m_ipNoticeArmed) // the pause is asked for already
            return TBlockOutcome::Uncounted;
        m_ipNoticeArmed = false;
        break;
    case TAccessBlockKind::Login: {
        TLoginAskFacts facts = report.login;
        facts.noticeArmed = m_loginNoticeArmed;
        facts.loginHeld = !m_loginCookie.isEmpty();
        // A request without any login (a kind that goes as a guest until the login is in
        // use) met the redirect as the current login would: asked, not retried for ever.
        facts.sentCurrentLogin = report.sentLogin.isEmpty() || report.sentLogin == m_loginCookie;
        if (!ShouldAskLogin(facts)) {
            // Asked for already, or the request carried an older login than the one held now:
            // tried again with the current one. Otherwise an ordinary failure.
            return !m_loginNoticeArmed || !facts.sentCurrentLogin ? TBlockOutcome::Uncounted
                                                                  : TBlockOutcome::Counted;
        }
        m_loginNoticeArmed = false;
        break;
    }
    case TAccessBlockKind::CheckCode:
        lock.unlock();
        return AwaitCheckCode(report, solvedPage);
    }
    // The other workers stop at their next safe point while the user is asked.
    m_control.Pause();
    const TAsk ask = m_ask;
    lock.unlock();
    if (ask)
        ask(request);
    return TBlockOutcome::Uncounted;
}

bool TAccessGate::WaitStep(QMutexLocker<QMutex>& lock)
{
    m_changed.wait(lock.mutex(), QDeadlineTimer(kStep));
    return !m_control.IsStopped();
}

TBlockOutcome TAccessGate::AwaitCheckCode(const TBlockReport& report, QString& solvedPage)
{
    QMutexLocker lock(&m_mutex);
    ++m_waiting;
    const auto leave = [this](TBlockOutcome outcome) {
        --m_waiting;
        m_changed.wakeAll();
        return outcome;
    };
    // Another worker's check: wait until it is over, then try the page again.
    while (m_checkInProgress) {
        if (!WaitStep(lock))
            return leave(TBlockOutcome::Counted);
    }
    if (!m_checkToken || m_control.IsStopped())
        return leave(TBlockOutcome::Uncounted);

    // This worker handles the check: the others of the run gather first, so that nobody
    // asks for more pages while the user solves it. Paused or finished workers are not
    // waited for, and none for longer than the bound.
    m_checkInProgress = true;
    m_checkToken = false;
    const QDeadlineTimer gathered(m_gatherBound);
    while (m_waiting < m_running && !gathered.hasExpired() && !m_control.IsPaused()) {
        if (!WaitStep(lock))
            break;
    }
    m_checkReleased = false;
    m_solvedPage.clear();
    const TAsk ask = m_ask;
    lock.unlock();
    if (ask && !m_control.IsStopped())
        ask({TAccessBlockKind::CheckCode, false, report.check.checkAddress});
    lock.relock();
    bool released = true;
    while (!m_checkReleased) {
        if (!WaitStep(lock)) {
            released = false;
            break;
        }
    }
    m_checkInProgress = false;
    --m_waiting;
    m_changed.wakeAll();
    const QDeadlineTimer left(kLeaveBound);
    while (m_waiting > 0 && !left.hasExpired()) {
        if (!WaitStep(lock))
            break;
    }
    m_checkToken = true;
    if (!released)
        return TBlockOutcome::Counted;
    solvedPage = m_solvedPage;
    m_solvedPage.clear();
    return solvedPage.isEmpty() ? TBlockOutcome::Uncounted : TBlockOutcome::Solved;
}

void TAccessGate::Rearm()
{
    QMutexLocker lock(&m_mutex);
    m_ipNoticeArmed = m_loginNoticeArmed = true;
    ++m_resolutions;
}

void TAccessGate::LoginResolved(const QString& loginCookie)
{
    QMutexLocker lock(&m_mutex);
    m_loginCookie = loginCookie;
    m_loginDone = true;
    ++m_resolutions;
}

void TAccessGate::CheckReleased(const QString& solvedPage)
{
    QMutexLocker lock(&m_mutex);
    m_solvedPage = solvedPage;
    m_checkReleased = true;
    ++m_resolutions;
    m_changed.wakeAll();
}

} // namespace shopharvest
