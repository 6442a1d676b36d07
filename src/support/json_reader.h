#pragma once

#include <nlohmann/json.hpp>

#include <QStringView>

#include "support/result.h"

namespace shopharvest {

// Why a JSON text was not read.
enum class TJsonError
{
    Invalid, // no JSON
    TooDeep, // objects and arrays nested deeper than kJsonDepthLimit
};

// The deepest nesting of objects and arrays any JSON reader accepts: far beyond the few levels
// of what the marketplace serves, and shallow enough for a recursive walk over the value on a
// worker's stack.
inline constexpr int kJsonDepthLimit = 200;

// The text as JSON in document order; what names the document in the error text
// ("宝贝详情数据"). The parse stops at an object or array opened deeper than kJsonDepthLimit:
// a hostile text costs no more than its length, and no walk over the value meets a depth it
// cannot bear.
[[nodiscard]] TResult<nlohmann::ordered_json, TJsonError> ParseJson(QStringView text,
                                                                    QStringView what);

} // namespace shopharvest
