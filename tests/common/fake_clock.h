#pragma once

#include <atomic>

#include "support/clock.h"

namespace shopharvest::test {

// A clock that moves only when told: a wait for a deadline jumps the clock to it at once, so a
// test sees the order and spacing of timed steps without waiting through them.
class TFakeClock final : public TClock
{
public:
    TTime Now() const override { return TTime(std::chrono::nanoseconds(m_now.load())); }

    void WaitUntil(QWaitCondition&, QMutex&, TTime deadline) override
    {
        const auto target = deadline.time_since_epoch().count();
        auto now = m_now.load();
        while (now < target && !m_now.compare_exchange_weak(now, target)) {
        }
    }

    void Advance(std::chrono::nanoseconds by) { m_now += by.count(); }

private:
    std::atomic<std::chrono::nanoseconds::rep> m_now{1'000'000'000};
};

} // namespace shopharvest::test
