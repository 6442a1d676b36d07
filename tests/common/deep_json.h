#pragma once

#include <QString>

namespace shopharvest::test {

// The depth of the hostile answers the tests send: a recursive reader dies on it.
inline constexpr int kHostileDepth = 100'000;

// JSON objects nested depth deep around a 1: {"a":{"a":1}} for 2.
inline QString NestedJsonObjects(int depth = kHostileDepth)
{
    return QStringLiteral("{\"a\":").repeated(depth) + QStringLiteral("1") +
           QString(depth, QLatin1Char('}'));
}

// JSON arrays nested depth deep: [[]] for 2.
inline QString NestedJsonArrays(int depth = kHostileDepth)
{
    return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
}

} // namespace shopharvest::test
