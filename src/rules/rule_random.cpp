#include "rules/rule_random.h"

#include <QMutexLocker>

namespace shopharvest {

TSeededRandom::TSeededRandom(std::uint64_t seed) : m_engine(seed)
{}

int TSeededRandom::Between(int low, int high)
{
    QMutexLocker lock(&m_mutex);
    // The distribution is drawn by hand: std::uniform_int_distribution differs between
    // standard libraries, and a seed must give the same titles everywhere.
    const std::uint64_t span = std::uint64_t(std::int64_t(high) - std::int64_t(low)) + 1;
    const std::uint64_t limit = m_engine.max() - m_engine.max() % span;
    std::uint64_t draw = m_engine();
    while (draw >= limit)
        draw = m_engine();
    return int(std::int64_t(low) + std::int64_t(draw % span));
}

} // namespace shopharvest
