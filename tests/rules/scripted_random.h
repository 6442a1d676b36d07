#pragma once

#include <deque>

#include <gtest/gtest.h>

#include "rules/rule_random.h"

// Gives the draws a test names, in order; a draw outside its range or past the end fails the
// test.
class TScriptedRandom final : public shopharvest::TRandomSource
{
public:
    explicit TScriptedRandom(std::deque<int> draws) : m_draws(std::move(draws)) {}

    int Between(int low, int high) override
    {
        if (m_draws.empty()) {
            ADD_FAILURE() << "no draw left for " << low << ".." << high;
            return low;
        }
        const int draw = m_draws.front();
        m_draws.pop_front();
        EXPECT_GE(draw, low);
        EXPECT_LE(draw, high);
        return draw;
    }
    bool AllUsed() const { return m_draws.empty(); }

private:
    std::deque<int> m_draws;
};
