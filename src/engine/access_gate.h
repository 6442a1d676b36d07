#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include "engine/access_block.h"

namespace shopharvest {

class THttpClient;
class TRunControl;

// What a worker that met a block asks the user for, on the main thread.
struct TBlockRequest
{
    TAccessBlockKind kind = TAccessBlockKind::None;
    bool propertyFiles = false; // an IP limit met by the property files
    QString checkAddress;       // CheckCode: the page to solve
};

// What the worker does after meeting a block.
enum class TBlockOutcome
{
    Counted,   // the attempt failed as any other: it uses up one of its retries
    Uncounted, // the run is being paused or the block was resolved meanwhile: try again,
               // without using up a retry
    Solved,    // the check page was solved and its answer is the page the worker asked for
};

// One worker's block as the gate hears it.
struct TBlockReport
{
    TAccessCheck check;
    bool propertyFiles = false;
    // The facts of a login redirect other than the gate's own.
    TLoginAskFacts login;
    // Login: the login cookie the request carried (empty when it carried none).
    QString sentLogin;
    // The resolutions the gate had seen when the attempt started (Resolutions()).
    quint64 resolutionsAtStart = 0;
};

// The access blocks of one run, shared by its workers: a block pauses the run once, however
// many workers meet it, and asks the user (through ask, called on a worker thread: it must
// carry the request over to the main thread); the check-code barrier gathers the workers while
// one of them has the user solve the check, and hands it the solved page. Every wait watches
// the run's Stop.
class TAccessGate final
{
public:
    using TAsk = std::function<void(const TBlockRequest&)>;

    explicit TAccessGate(TRunControl& control);

    // A new run (main thread, before its workers start): the notices armed, the barrier idle.
    // ipLimitPauses is false when IpLimit says to go on through IP limits. gatherBound limits
    // how long the check handler waits for the other workers to reach the barrier.
    void Start(TAsk ask, const QString& loginCookie, bool ipLimitPauses,
               std::chrono::milliseconds gatherBound);

    // --- Worker threads ---------------------------------------------------------------
    // The login cookie the run holds now, for the worker's client before its next request;
    // gives the user's resolutions so far (Resolutions()), which the request goes out after.
    quint64 RefreshClient(THttpClient& client) const;
    QString LoginCookie() const;
    // How many blocks the user resolved so far in this run.
    quint64 Resolutions() const;
    // The user logged in during this run: every marketplace request carries the login from
    // then on, whatever the address kind. Any thread.
    bool LoginDone() const { return m_loginDone.load(); }
    // A worker of the check-code barrier began or ended its work.
    void WorkerStarted();
    void WorkerEnded();
    // A worker met a block; with Solved, solvedPage holds the page.
    TBlockOutcome Blocked(const TBlockReport& report, QString& solvedPage);

    // --- Main thread ------------------------------------------------------------------
    // The run goes on after a pause: both notices armed again.
    void Rearm();
    // The user logged in: requests carry this cookie from now on.
    void LoginResolved(const QString& loginCookie);
    // The user finished the check page (solvedPage empty when none was read); the handler
    // goes on.
    void CheckReleased(const QString& solvedPage);

private:
    TBlockOutcome AwaitCheckCode(const TBlockReport& report, QString& solvedPage);
    // Waits one step of the barrier; false once the run is stopped.
    bool WaitStep(QMutexLocker<QMutex>& lock);

    TRunControl& m_control;
    TAsk m_ask;
    bool m_ipLimitPauses = true;
    std::chrono::milliseconds m_gatherBound{0};

    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    bool m_ipNoticeArmed = true;
    bool m_loginNoticeArmed = true;
    QString m_loginCookie;
    std::atomic<bool> m_loginDone{false};
    quint64 m_resolutions = 0;
    // The check-code barrier.
    int m_running = 0;
    int m_waiting = 0;
    bool m_checkInProgress = false;
    bool m_checkToken = true;
    bool m_checkReleased = false;
    QString m_solvedPage;
};

} // namespace shopharvest
