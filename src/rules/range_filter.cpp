/*
 * Reads and applies the item filters that keep or skip an item by a time range or a number range.
 * kFilters ties each TItemFilter to its command-line name, its message label and the settings keys
 * of its two conditions. NumberRangeFrom and TimeRangeFrom build a TRangeRule from those keys, and
 * FilterKeeps tests an item's value against that rule. A rule has a first operator and bound,
 * optionally joined by 1 (并且, both must hold) or 2 (或者, either holds) to a second bound. The
 * second operator is derived from the first, so the two conditions face opposite ways.
 * ParseNumberRange and NumberRangeText turn a number rule into text and back.
 */
#include "rules/range_filter.h"

#include <array>

#include "config/settings.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Time filters fill firstTime and secondTime and number filters leave both empty, which is how
// IsTimeFilter tells the two kinds apart.
struct TFilterKeys
{
    TItemFilter filter;
    const char16_t* name;  // on the command line
    const char16_t* label; // in skip messages
    TOption op1;
    TOption join;
    TOption op2;
    TOption first;  // number, or date
    TOption second; // number, or date
    std::optional<TOption> firstTime;
    std::optional<TOption> secondTime;
};

// Each macro expands to the last seven fields, from op1 to secondTime, in declaration order.
#define SHOPHARVEST_TIME_KEYS(prefix)                                                              \
    TOption::prefix##_op1, TOption::prefix##_join, TOption::prefix##_op2, TOption::prefix##_Date1, \
        TOption::prefix##_Date2, TOption::prefix##_Time1, TOption::prefix##_Time2
#define SHOPHARVEST_NUMBER_KEYS(prefix)                                                            \
    TOption::prefix##_op1, TOption::prefix##_join, TOption::prefix##_op2, TOption::prefix##_num1,  \
        TOption::prefix##_num2, std::nullopt, std::nullopt

const std::array<TFilterKeys, 7> kFilters = {{
    {TItemFilter::Created, u"created", u"发布时间：", SHOPHARVEST_TIME_KEYS(Createtime)},
    {TItemFilter::Listed, u"listed", u"上架时间：", SHOPHARVEST_TIME_KEYS(listtime)},
    {TItemFilter::Modified, u"modified", u"修改时间：", SHOPHARVEST_TIME_KEYS(modified)},
    {TItemFilter::Delisted, u"delisted", u"下架时间：", SHOPHARVEST_TIME_KEYS(Delisttime)},
    {TItemFilter::Sold, u"sold", u"已售出数量：", SHOPHARVEST_NUMBER_KEYS(SellOut)},
    {TItemFilter::Stock, u"quantity", u"库存数量：", SHOPHARVEST_NUMBER_KEYS(Number)},
    {TItemFilter::Price, u"price", u"价格：", SHOPHARVEST_NUMBER_KEYS(Baby)},
}};

#undef SHOPHARVEST_TIME_KEYS
#undef SHOPHARVEST_NUMBER_KEYS

// A value not in the table falls back to the last entry, the price filter.
const TFilterKeys& KeysOf(TItemFilter filter)
{
    for (const TFilterKeys& keys : kFilters) {
        if (keys.filter == filter)
            return keys;
    }
    return kFilters.back();
}

// Ops 1 to 4 are >, >=, < and <=, as in kOperators; any other op holds for no value.
template <typename T> bool Holds(int op, const T& value, const T& bound)
{
    switch (op) {
    case 1:
        return value > bound;
    case 2:
        return value >= bound;
    case 3:
        return value < bound;
    case 4:
        return value <= bound;
    }
    return false;
}

// The second condition as an operator of the first kind: 1 ">" .. 4 "<=".
int SecondOperator(int op1, int op2)
{
    // op2 0 picks the strict operator and op2 1 the inclusive one, on the side opposite op1: op1 2
    // (>=) with op2 1 gives 4 (<=), and op1 3 (<) with op2 0 gives 1 (>).
    if (op1 == 1 || op1 == 2)
        return op2 == 0 ? 3 : 4;
    return op2 == 0 ? 1 : 2;
}

// A bound stored as an int is read as a count; any type other than int or TMoney reads as a
// default TMoney.
TMoney NumberOption(const TSettings& settings, TOption option)
{
    const TOptionValue& value = settings.Value(option);
    if (const int* count = std::get_if<int>(&value))
        return CountAmount(*count);
    if (const TMoney* amount = std::get_if<TMoney>(&value))
        return *amount;
    return {};
}

// Index 0 is empty, so operator and join codes index these arrays directly.
constexpr std::array<QStringView, 5> kOperators = {u"", u">", u">=", u"<", u"<="};
constexpr std::array<QStringView, 3> kJoins = {u"", u"并且", u"或者"};

// The operator at the start of text (longest first); 0 when none.
int ReadOperator(QStringView& text)
{
    // ">=" and "<=" are tried before ">" and "<", so ">=5" is not read as ">" followed by "=5".
    for (int op : {2, 4, 1, 3}) {
        if (text.startsWith(kOperators[size_t(op)])) {
            text = text.mid(kOperators[size_t(op)].size()).trimmed();
            return op;
        }
    }
    return 0;
}

} // namespace

template <typename T> bool TRangeRule<T>::Keeps(const T& value) const
{
    // An op1 of 0 or less means the filter is off, and every value is kept.
    if (op1 <= 0)
        return true;
    const bool condition1 = Holds(op1, value, first);
    // A join other than 1 or 2 tests the first condition only.
    if (join != 1 && join != 2)
        return condition1;
    const bool condition2 = Holds(SecondOperator(op1, op2), value, second);
    return join == 1 ? condition1 && condition2 : condition1 || condition2;
}

// Keeps is defined here, so these are the only two value types the rule can be used with.
template struct TRangeRule<TMoney>;
template struct TRangeRule<QDateTime>;

TMoney CountAmount(qint64 count)
{
    // A whole count becomes money units: a count of 3 becomes 3 * kScale units, the same value as
    // an amount of 3.
    return TMoney::FromUnits(count * TMoney::kScale);
}

bool IsTimeFilter(TItemFilter filter)
{
    return KeysOf(filter).firstTime.has_value();
}

TNumberRange NumberRangeFrom(const TSettings& settings, TItemFilter filter)
{
    const TFilterKeys& keys = KeysOf(filter);
    // A time filter has no number range, so a default-constructed rule is returned.
    if (keys.firstTime)
        return {};
    return {settings.Int(keys.op1), settings.Int(keys.join), settings.Int(keys.op2),
            NumberOption(settings, keys.first), NumberOption(settings, keys.second)};
}

TTimeRange TimeRangeFrom(const TSettings& settings, TItemFilter filter)
{
    const TFilterKeys& keys = KeysOf(filter);
    if (!keys.firstTime)
        return {};
    // Every time entry in kFilters has both time keys, so dereferencing secondTime is only reached
    // when it holds a key.
    return {settings.Int(keys.op1), settings.Int(keys.join), settings.Int(keys.op2),
            QDateTime(settings.Date(keys.first), settings.Time(*keys.firstTime)),
            QDateTime(settings.Date(keys.second), settings.Time(*keys.secondTime))};
}

bool FilterIsOn(const TSettings& settings, TItemFilter filter)
{
    return settings.Int(KeysOf(filter).op1) > 0;
}

bool FilterKeeps(const TSettings& settings, TItemFilter filter, const TFilterValue& value)
{
    if (IsTimeFilter(filter)) {
        const QDateTime* time = std::get_if<QDateTime>(&value);
        // A value of the wrong type is kept rather than skipped.
        return !time || TimeRangeFrom(settings, filter).Keeps(*time);
    }
    TMoney amount;
    // Counts are scaled into money so sold and stock compare with their bounds on the same scale
    // as prices.
    if (const qint64* count = std::get_if<qint64>(&value))
        amount = CountAmount(*count);
    else if (const TMoney* money = std::get_if<TMoney>(&value))
        amount = *money;
    else
        return true;
    return NumberRangeFrom(settings, filter).Keeps(amount);
}

QString FilterLabel(TItemFilter filter)
{
    return QString::fromUtf16(KeysOf(filter).label);
}

QString FilterName(TItemFilter filter)
{
    return QString::fromUtf16(KeysOf(filter).name);
}

std::optional<TItemFilter> FilterFromName(QStringView name)
{
    for (const TFilterKeys& keys : kFilters) {
        // Exact match, so case and spacing must agree with the table.
        if (name == QStringView(keys.name))
            return keys.filter;
    }
    return std::nullopt;
}

QString SecondOperatorText(int op1, int op2)
{
    return kOperators[size_t(SecondOperator(op1, op2))].toString();
}

TResult<TNumberRange> ParseNumberRange(QStringView text)
{
    // Empty or blank text returns the default range unchanged.
    QStringView rest = text.trimmed();
    TNumberRange range;
    if (rest.isEmpty())
        return range;
    // The message quotes the text as it was given, before trimming.
    const auto bad = [&text](const QString& why) {
        return Fail(TFailure::Refused, u"范围“"_s + text.toString() + u"”无法识别："_s + why);
    };
    // A number runs up to the next whitespace, so the join must be set apart by a space: in
    // ">5并且<9" the number read is "5并且<9", and parsing fails.
    const auto readNumber = [&rest]() -> std::optional<TMoney> {
        qsizetype end = 0;
        while (end < rest.size() && !rest[end].isSpace())
            ++end;
        const std::optional<TMoney> value = ParseMoney(rest.left(end));
        rest = rest.mid(end).trimmed();
        return value;
    };

    range.op1 = ReadOperator(rest);
    if (range.op1 == 0)
        return bad(u"应以 >、>=、< 或 <= 开头"_s);
    const std::optional<TMoney> first = readNumber();
    if (!first)
        return bad(u"第一个数值不是数字"_s);
    range.first = *first;
    if (rest.isEmpty())
        return range;

    // Both joins are tested; whichever matches advances rest past itself.
    for (int join : {1, 2}) {
        if (rest.startsWith(kJoins[size_t(join)])) {
            range.join = join;
            rest = rest.mid(kJoins[size_t(join)].size()).trimmed();
        }
    }
    if (range.join == 0)
        return bad(u"两个条件之间应为“并且”或“或者”"_s);
    const int op2 = ReadOperator(rest);
    const bool firstIsGreater = range.op1 <= 2;
    // The second operator must face the other way: after ">5" only "<" or "<=" is accepted.
    if (op2 == 0 || (firstIsGreater ? op2 <= 2 : op2 >= 3))
        return bad(firstIsGreater ? u"第二个条件应为 < 或 <="_s : u"第二个条件应为 > 或 >="_s);
    // Stored as 0 for strict and 1 for inclusive. Example: ">=10 并且 <20" gives op1 2, join 1 and
    // op2 0, and SecondOperator(2, 0) gives back 3 (<).
    range.op2 = (op2 == 3 || op2 == 1) ? 0 : 1;
    const std::optional<TMoney> second = readNumber();
    if (!second)
        return bad(u"第二个数值不是数字"_s);
    range.second = *second;
    // Any text left after the second number is refused.
    if (!rest.isEmpty())
        return bad(u"多余的文字“"_s + rest.toString() + u"”"_s);
    return range;
}

QString NumberRangeText(const TNumberRange& range)
{
    // An op1 outside 1..4 gives empty text, the same as a filter that is off.
    if (range.op1 <= 0 || range.op1 > 4)
        return {};
    QString text = kOperators[size_t(range.op1)] + FormatMoney(range.first);
    // Uses the operator texts and the spaced join that ParseNumberRange reads, e.g. ">=" +
    // FormatMoney(10) + " 并且 <" + FormatMoney(20).
    if (range.join == 1 || range.join == 2)
        text += u' ' + kJoins[size_t(range.join)] + u' ' +
                SecondOperatorText(range.op1, range.op2) + FormatMoney(range.second);
    return text;
}

} // namespace shopharvest
