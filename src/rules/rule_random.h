#pragma once

#include <cstdint>
#include <random>

#include <QMutex>

namespace shopharvest {

// The random numbers the rules draw (title shuffle and cut-down). One source serves a whole
// run, so that a run is repeatable from its seed; tests give a fixed seed or fixed draws.
class TRandomSource
{
public:
    virtual ~TRandomSource() = default;
    // A uniform whole number in low..high, both included (low <= high).
    virtual int Between(int low, int high) = 0;
};

// A generator seeded once; shared by the item workers of a run, so its draws are serialised.
class TSeededRandom final : public TRandomSource
{
public:
    explicit TSeededRandom(std::uint64_t seed);
    int Between(int low, int high) override;

private:
    QMutex m_mutex;
    std::mt19937_64 m_engine;
};

} // namespace shopharvest
