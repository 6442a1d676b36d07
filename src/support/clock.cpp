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

} // namespace shopharvest
