/*
 * Turns a seller's price and quantity rules into new values. ReadValueRule loads the operator,
 * rounding, operand, scope switch and scope list of one rule kind through ValueRuleKeys, and
 * refuses a negative operand for adding or multiplying. TValueRule::Price and Quantity, and the
 * two SKU-line helpers, first test IsOn and ScopeAdmits, then hand the numbers to PriceFormula or
 * QuantityFormula. Prices are evaluated in long double, truncated to cents and then rounded to
 * whole units; quantities stay in 64-bit integers and end clamped to the 32-bit range.
 * BaseSkuPrice picks the lowest or highest positive SKU price.
 */
#include "rules/value_rules.h"

#include <cmath>
#include <limits>

#include "config/settings.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

// The price formula's half-cent cases are those of an 80-bit evaluation.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "the price formula needs extended precision");

namespace {

using TExtended = long double;

// Integer division truncates toward zero, so with a remainder and unlike signs the quotient is one
// too high and one is taken off: FloorDiv(-7, 2) gives -3 - 1 = -4, while FloorDiv(7, 2) stays 3.
qint64 FloorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Truncation rounds a positive quotient down, so one is added when there is a remainder and the
// signs agree: CeilDiv(7, 2) gives 3 + 1 = 4, while CeilDiv(-7, 2) stays -3.
qint64 CeilDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) == (b < 0))) ? q + 1 : q;
}

// a / b rounded half to even, for b > 0.
qint64 DivHalfEven(qint64 a, qint64 b)
{
    const qint64 q = FloorDiv(a, b);
    // The remainder after FloorDiv is never negative, so twice it compares directly with b: 25 /
    // 10 gives q 2 and twice 10, a tie on an even q, so 2 stays; 35 / 10 ties on the odd 3 and
    // gives 4.
    const qint64 twice = 2 * (a - q * b);
    if (twice > b || (twice == b && q % 2 != 0))
        return q + 1;
    return q;
}

qint64 TruncCents(TExtended value)
{
    return qint64(std::trunc(value));
}

// The leading number of a SKU line: digits with an optional fraction.
qsizetype LeadingNumberLength(QStringView line)
{
    // isDigit alone also accepts digits of other scripts, so only ASCII digits count. A dot joins
    // only when a digit follows it: "12.50:3" gives 5, while "12." and "12.x" both give 2.
    qsizetype i = 0;
    while (i < line.size() && line[i].isDigit() && line[i].unicode() < 128)
        ++i;
    if (i == 0)
        return 0;
    if (i + 1 < line.size() && line[i] == u'.' && line[i + 1].isDigit()) {
        ++i;
        while (i < line.size() && line[i].isDigit() && line[i].unicode() < 128)
            ++i;
    }
    return i;
}

} // namespace

TValueRuleKeys ValueRuleKeys(TValueRuleKind kind)
{
    // SkuQuantity leaves the switch for the final return, which also answers for any value outside
    // the four enumerators.
    switch (kind) {
    case TValueRuleKind::Price:
        return {TOption::PriceOperate, TOption::PriceOperate1, TOption::NormalPrice,
                TOption::PriceRange, TWordList::PriceFilterList};
    case TValueRuleKind::SkuPrice:
        return {TOption::SalePriceOperate, TOption::SalePriceOperate1, TOption::SalePrice,
                TOption::SalePriceRange, TWordList::SalePriceFilterList};
    case TValueRuleKind::Quantity:
        return {TOption::NumberOperate, TOption::NumberOperate1, TOption::NormalNumber,
                TOption::NumberRange, TWordList::NumberFilterList};
    case TValueRuleKind::SkuQuantity:
        break;
    }
    return {TOption::SaleNumberOperate, TOption::SaleNumberOperate1, TOption::SaleNumber,
            TOption::SaleNumberRange, TWordList::SaleNumberFilterList};
}

TMoney PriceFormula(TValueOperator op, TRounding rounding, TMoney operand, TMoney price)
{
    // The operand takes part as the single-precision number nearest to its four decimals.
    const float single = float(double(operand.units) / double(TMoney::kScale));
    // X is the float operand back in money units, to pair with P; x is the float operand as a
    // plain number, used where it scales or divides P.
    const TExtended x = single;
    const TExtended X = x * TMoney::kScale;
    const TExtended P = TExtended(price.units);
    qint64 cents = 0;
    switch (op) {
    case TValueOperator::Add:
        // Each formula turns units into cents and adds half a cent before truncating, so
        // non-negative results round half up. For Keep with P = 123456: (12345600 + 5000) / 10000
        // = 1235.06, truncated to 1235 cents.
        cents = TruncCents(((X + P) * 100 + 5000) / 10000);
        break;
    case TValueOperator::Subtract:
        cents = std::max<qint64>(TruncCents(((P - X) * 100 + 5000) / 10000), 0);
        break;
    case TValueOperator::Multiply:
        cents = TruncCents((x * P * 100 + 5000) / 10000);
        break;
    case TValueOperator::Divide:
        // The zero test is on the float, so a division whose operand is 0 takes Keep's formula
        // instead of dividing.
        if (single != 0.0f) {
            cents = TruncCents((P / x * 100 + 5000) / 10000);
            break;
        }
        [[fallthrough]];
    case TValueOperator::Keep:
        cents = TruncCents((P * 100 + 5000) / 10000);
        break;
    case TValueOperator::Fixed:
        // The price plays no part: x * 100 is the operand in cents, and the added 0.5 rounds it
        // half up.
        cents = TruncCents(x * 100 + TExtended(0.5));
        break;
    }
    switch (rounding) {
    case TRounding::HalfUp:
        // Integer division truncates, so for non-negative cents this rounds half up to whole
        // units: 1250 becomes 1300 and 1249 becomes 1200.
        cents = (cents + 50) / 100 * 100; // trunc(c + 0.5)
        break;
    case TRounding::Down:
        // FloorDiv, unlike plain division, also sends negative cents downward: -1250 becomes
        // -1300, and 1299 becomes 1200.
        cents = FloorDiv(cents, 100) * 100;
        break;
    case TRounding::Up:
        cents = CeilDiv(cents, 100) * 100;
        break;
    case TRounding::Keep:
        break;
    }
    // Each cent is kScale / 100 units, which turns the cents back into a TMoney.
    return TMoney::FromUnits(cents * (TMoney::kScale / 100));
}

// Division works in ten-thousandths before the rounding code: 7 / 2 gives 35000, so HalfUp gives
// (35000 + 5000) / 10000 = 4, Up gives 4, and Down or Keep give 3; 1 / 3 gives 3333, and Up gives
// 1.
qint64 QuantityFormula(TValueOperator op, TRounding rounding, qint64 quantity, qint64 operand)
{
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    // Both numbers come from 32-bit values: their sum and product fit in 64 bits.
    qint64 result = quantity;
    switch (op) {
    case TValueOperator::Add:
        result = quantity + operand;
        break;
    case TValueOperator::Subtract:
        result = std::max<qint64>(quantity - operand, 0);
        break;
    case TValueOperator::Multiply:
        result = quantity * operand;
        break;
    case TValueOperator::Divide: {
        if (operand == 0)
            break;
        // DivHalfEven needs a positive divisor, so both sides take the operand's sign; the
        // quotient keeps its sign. quantity * 10000 stays far inside 64 bits for 32-bit
        // quantities.
        const qint64 sign = operand < 0 ? -1 : 1;
        const qint64 tenThousandths = DivHalfEven(quantity * 10000 * sign, operand * sign);
        switch (rounding) {
        case TRounding::HalfUp: {
            // trunc(r + 0.5)
            const qint64 shifted = tenThousandths + 5000;
            // The division truncates toward zero; a negative result, from a negative operand, ends
            // at 0 through the clamp below anyway.
            result = shifted / 10000;
            break;
        }
        case TRounding::Up:
            result = CeilDiv(tenThousandths, 10000);
            break;
        case TRounding::Keep:
        case TRounding::Down:
            result = FloorDiv(tenThousandths, 10000);
            break;
        }
        break;
    }
    case TValueOperator::Fixed:
        result = operand;
        break;
    case TValueOperator::Keep:
        break;
    }
    // Negative results, from multiplying or dividing by a negative operand, become 0; anything
    // above 2147483647 becomes that bound.
    return std::clamp<qint64>(result, 0, kMax);
}

bool ScopeAdmits(int scope, const QStringList& list, QStringView link)
{
    // Every scope value other than 1 admits the item. With scope 1 an empty list, or one of blank
    // lines only, admits nothing.
    if (scope != 1)
        return true;
    for (const QString& line : list) {
        if (!line.isEmpty() && link.contains(line))
            return true;
    }
    return false;
}

bool TValueRule::IsOn() const
{
    // For a price, a rounding alone turns the rule on: Keep with HalfUp still rounds the price to
    // whole units. A quantity rule's rounding counts only in a division.
    if (IsPrice())
        return op != TValueOperator::Keep || rounding != TRounding::Keep;
    return op != TValueOperator::Keep;
}

std::optional<TMoney> TValueRule::Price(TMoney price, QStringView link) const
{
    // Off or out of scope gives nothing rather than the unchanged price, so a caller can tell the
    // rule was not applied.
    if (!IsOn() || !ScopeAdmits(scope, scopeList, link))
        return std::nullopt;
    return PriceFormula(op, rounding, amount, price);
}

std::optional<qint64> TValueRule::Quantity(qint64 quantity, QStringView link) const
{
    if (!IsOn() || !ScopeAdmits(scope, scopeList, link))
        return std::nullopt;
    return QuantityFormula(op, rounding, quantity, count);
}

QString ValueRuleCaption(TValueRuleKind kind)
{
    switch (kind) {
    case TValueRuleKind::Price:
        return u"价格"_s;
    case TValueRuleKind::SkuPrice:
        return u"销售属性价格"_s;
    case TValueRuleKind::Quantity:
        return u"数量"_s;
    case TValueRuleKind::SkuQuantity:
        break;
    }
    return u"销售属性数量"_s;
}

QString OperandProblem(TValueRuleKind kind, TValueOperator op, TMoney amount, qint64 count)
{
    const bool price = kind == TValueRuleKind::Price || kind == TValueRuleKind::SkuPrice;
    const bool negative = price ? amount.units < 0 : count < 0;
    // Only Add and Multiply with an operand below 0 are refused; a negative operand for Subtract,
    // Divide or Fixed passes. The message names the rule kind, the operator and the value.
    if (!negative || (op != TValueOperator::Add && op != TValueOperator::Multiply))
        return {};
    return u"新的"_s + ValueRuleCaption(kind) + u"：“"_s +
           (op == TValueOperator::Add ? u"加"_s : u"乘"_s) + u"”的数值不能小于0（"_s +
           (price ? FormatMoney(amount) : QString::number(count)) + u"）"_s;
}

TResult<TValueRule, TRuleError> ReadValueRule(const TSettings& settings, TValueRuleKind kind)
{
    const TValueRuleKeys keys = ValueRuleKeys(kind);
    TValueRule rule;
    rule.kind = kind;
    // Stored numbers outside the enums' ranges take the nearest end: 7 becomes Fixed and -1
    // becomes Keep.
    rule.op = TValueOperator(std::clamp(settings.Int(keys.op), 0, 5));
    rule.rounding = TRounding(std::clamp(settings.Int(keys.rounding), 0, 3));
    // Only the operand of the rule's own kind is read; the other keeps its default, which
    // OperandProblem then ignores.
    if (rule.IsPrice())
        rule.amount = settings.Money(keys.operand);
    else
        rule.count = settings.Int(keys.operand);
    rule.scope = settings.Int(keys.scope);
    rule.scopeList = settings.List(keys.list);
    // The operand is checked after every field is read, so a refused rule fails as a whole.
    if (const QString problem = OperandProblem(kind, rule.op, rule.amount, rule.count);
        !problem.isEmpty())
        return Fail(TRuleError::NegativeOperand, problem);
    return rule;
}

QStringList ApplySkuPriceRule(const QStringList& lines, const TValueRule& rule, QStringView link)
{
    // The scope is tested once for the whole item; out of scope, the lines come back unchanged.
    if (!rule.IsOn() || !ScopeAdmits(rule.scope, rule.scopeList, link))
        return lines;
    QStringList result;
    result.reserve(lines.size());
    for (const QString& line : lines) {
        // Only the leading number is replaced and the rest of the line is kept: "12.50:3:..."
        // becomes the formatted new price followed by ":3:...". A line with no leading digits, or
        // one ParseMoney refuses, passes unchanged.
        const qsizetype length = LeadingNumberLength(line);
        const std::optional<TMoney> price =
            length > 0 ? ParseMoney(QStringView(line).left(length)) : std::nullopt;
        if (!price) {
            result.append(line);
            continue;
        }
        result.append(FormatMoney(PriceFormula(rule.op, rule.rounding, rule.amount, *price)) +
                      QStringView(line).mid(length));
    }
    return result;
}

QStringList ApplySkuQuantityRule(const QStringList& lines, const TValueRule& rule, QStringView link)
{
    if (!rule.IsOn() || !ScopeAdmits(rule.scope, rule.scopeList, link))
        return lines;
    QStringList result;
    result.reserve(lines.size());
    for (const QString& line : lines) {
        // price:quantity:code:pid:vid;...
        const qsizetype priceLength = LeadingNumberLength(line);
        const qsizetype quantityStart = priceLength + 1;
        const qsizetype quantityEnd = line.indexOf(u':', quantityStart);
        bool ok = priceLength > 0 && line.size() > priceLength && line[priceLength] == u':' &&
                  quantityEnd > quantityStart;
        qint64 quantity = 0;
        if (ok) {
            const QStringView digits =
                QStringView(line).mid(quantityStart, quantityEnd - quantityStart);
            // The all-digits test comes first so that a sign never reads as part of the quantity.
            ok = std::all_of(digits.begin(), digits.end(),
                             [](QChar c) { return c >= u'0' && c <= u'9'; });
            quantity = ok ? digits.toLongLong(&ok) : 0;
        }
        // Quantities above the 32-bit maximum are left as they are, which keeps QuantityFormula's
        // inputs within the range its overflow reasoning assumes.
        if (!ok || quantity > std::numeric_limits<qint32>::max()) {
            result.append(line);
            continue;
        }
        result.append(
            line.left(quantityStart) +
            QString::number(QuantityFormula(rule.op, rule.rounding, quantity, rule.count)) +
            QStringView(line).mid(quantityEnd));
    }
    return result;
}

std::optional<TMoney> BaseSkuPrice(const QList<TMoney>& skuPrices, int choice)
{
    // Prices of 0 or below are skipped; choice 1 takes the highest and any other choice the
    // lowest, and on ties the earlier price stays. An empty list, or one with no positive price,
    // gives nothing.
    std::optional<TMoney> chosen;
    for (const TMoney price : skuPrices) {
        if (price.units <= 0)
            continue;
        if (!chosen || (choice == 1 ? price > *chosen : price < *chosen))
            chosen = price;
    }
    return chosen;
}

} // namespace shopharvest
