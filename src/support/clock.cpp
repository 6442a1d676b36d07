/*
 * Supplies the machine's steady clock behind TClock as one shared instance. Also keeps, per
 * thread, the local time made for the current second.
 */
#include "support/clock.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

namespace shopharvest {

namespace {

class TSystemClock final : public TClock
{
public:
    TTime Now() const override { return std::chrono::steady_clock::now(); }

    void WaitUntil(QWaitCondition& condition, QMutex& mutex, TTime deadline) override
    {
        condition.wait(&mutex, QDeadlineTimer(deadline));
    }
};

} // namespace

TClock& SystemClock()
{
    static TSystemClock clock;
    return clock;
}

QDateTime CurrentLocalSecond()
{
    thread_local qint64 madeFor = -1;
    thread_local QDateTime made;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    // Rebuilt only when the whole second changes, so calls within one second on one thread share a
    // single QDateTime.
    if (second != madeFor) {
        made = QDateTime::fromSecsSinceEpoch(second);
        madeFor = second;
    }
    return made;
}

} // namespace shopharvest
