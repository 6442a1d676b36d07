#pragma once

#include <chrono>

#include <QDateTime>

class QMutex;
class QWaitCondition;

namespace shopharvest {

// The time source of waits with a deadline, so that tests can run them on a clock of their own
// instead of waiting through real seconds.
class TClock
{
public:
    using TTime = std::chrono::steady_clock::time_point;

    virtual ~TClock() = default;
    virtual TTime Now() const = 0;
    // Waits on condition, whose mutex the caller holds, until it is woken or the clock reaches
    // deadline. The caller checks its own condition again afterwards.
    virtual void WaitUntil(QWaitCondition& condition, QMutex& mutex, TTime deadline) = 0;
};

// The steady clock of the machine.
TClock& SystemClock();

// The local date and time to the second, as QDateTime::currentDateTime() would give it. Qt asks
// the system for the time zone (a file check and a calendar search) for every local time it
// makes; this makes one per second and thread.
QDateTime CurrentLocalSecond();

} // namespace shopharvest
