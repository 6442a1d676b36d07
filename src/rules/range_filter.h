#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "support/money.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// The user's range filters of the custom fields.
enum class TItemFilter
{
    Created,  // publish time
    Listed,   // list time
    Modified, // modify time
    Delisted, // delist time
    Sold,     // number sold
    Stock,    // quantity
    Price,
};

// The value a filter looks at: a count, an amount or a time.
using TFilterValue = std::variant<qint64, TMoney, QDateTime>;

// A range filter of the custom fields: a first condition, optionally joined ("并且" or
// "或者") with a second one that looks the other way. Operators as stored: op1 0 off,
// 1 ">", 2 ">=", 3 "<", 4 "<="; after ">"/">=" op2 0 is "<" and 1 "<=", after "<"/"<=" op2 0
// is ">" and 1 ">="; join 0 none, 1 "并且", 2 "或者".
template <typename T> struct TRangeRule
{
    int op1 = 0;
    int join = 0;
    int op2 = 0;
    T first{};
    T second{};

    bool IsOn() const { return op1 > 0; }
    // True when the value passes the filter (always when it is off).
    bool Keeps(const T& value) const;
};

// Numbers compare as fixed-point amounts: counts are scaled by 10000 first.
using TNumberRange = TRangeRule<TMoney>;
using TTimeRange = TRangeRule<QDateTime>;

TMoney CountAmount(qint64 count);

// The range of one filter of the settings: times join their date and time keys.
TNumberRange NumberRangeFrom(const TSettings& settings, TItemFilter filter);
TTimeRange TimeRangeFrom(const TSettings& settings, TItemFilter filter);
bool IsTimeFilter(TItemFilter filter);
bool FilterIsOn(const TSettings& settings, TItemFilter filter);
// Whether the settings' filter keeps the value (a count, an amount or a time).
bool FilterKeeps(const TSettings& settings, TItemFilter filter, const TFilterValue& value);

// The caption of a filter in messages and on the command line ("价格：", "price").
QString FilterLabel(TItemFilter filter);
QString FilterName(TItemFilter filter);
std::optional<TItemFilter> FilterFromName(QStringView name);

// The text of a number range as the seller writes it: ">10 并且 <=20", "<5",
// ">=100 或者 <10". Empty text means off.
TResult<TNumberRange> ParseNumberRange(QStringView text);
QString NumberRangeText(const TNumberRange& range);
// The second operator the first one allows ("<"/"<=" after ">"/">=" and the other way).
QString SecondOperatorText(int op1, int op2);

} // namespace shopharvest
