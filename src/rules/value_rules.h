#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "config/option_registry.h"
#include "config/word_lists.h"
#include "support/money.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// The four numbers a seller may rewrite: the item's price and quantity and those of its SKUs.
enum class TValueRuleKind : std::uint8_t
{
    Price,
    SkuPrice,
    Quantity,
    SkuQuantity,
};

// The settings of one kind of rule: the operation, the rounding, the operand, the scope switch
// and the list of listed links the scope names.
struct TValueRuleKeys
{
    TOption op;
    TOption rounding;
    TOption operand;
    TOption scope;
    TWordList list;
};
TValueRuleKeys ValueRuleKeys(TValueRuleKind kind);

// Operators as stored ("保持不变", "加", "减", "乘", "除", "自定义价格"/"自定义数量").
enum class TValueOperator : std::uint8_t
{
    Keep,
    Add,
    Subtract,
    Multiply,
    Divide,
    Fixed,
};

// Rounding as stored ("保持不变", "四舍五入取整", "取整（去掉小数）", "取整（有小数则加1）").
enum class TRounding : std::uint8_t
{
    Keep,
    HalfUp,
    Down,
    Up,
};

// The new price: every operator but "保持不变" and "自定义价格" works on the operand as a
// single-precision number, rounded half up to the cent, then the rounding to whole units
// applies. A subtraction never goes below 0; a division by 0 acts like "保持不变".
TMoney PriceFormula(TValueOperator op, TRounding rounding, TMoney operand, TMoney price);
// The new quantity, in 64 bits and brought into 0..2147483647. A quotient is rounded to four
// decimals (half to even) before the rounding code; a division by 0 leaves the quantity.
qint64 QuantityFormula(TValueOperator op, TRounding rounding, qint64 quantity, qint64 operand);

// Scope 1 ("手工筛选的宝贝") admits an item whose address contains a non-empty line of the
// list (case-sensitive); scope 0 admits every item.
bool ScopeAdmits(int scope, const QStringList& list, QStringView link);

enum class TRuleError : std::uint8_t
{
    NegativeOperand, // "加" or "乘" with a value below 0 would give negative amounts
    BadOperand,      // not a number of the rule's kind
};

// One rule as the seller set it.
struct TValueRule
{
    TValueRuleKind kind = TValueRuleKind::Price;
    TValueOperator op = TValueOperator::Keep;
    TRounding rounding = TRounding::Keep;
    TMoney amount;    // the operand of a price rule
    qint64 count = 0; // the operand of a quantity rule
    int scope = 0;
    QStringList scopeList;

    bool IsPrice() const
    {
        return kind == TValueRuleKind::Price || kind == TValueRuleKind::SkuPrice;
    }
    // Prices: an operator or a rounding is chosen. Quantities: an operator is chosen.
    bool IsOn() const;
    // The rule's result for a value of the item at link; nothing when the rule is off or its
    // scope leaves the item out.
    std::optional<TMoney> Price(TMoney price, QStringView link) const;
    std::optional<qint64> Quantity(qint64 quantity, QStringView link) const;
};

// The problem with an operand for an operator, or empty text when it is acceptable.
QString OperandProblem(TValueRuleKind kind, TValueOperator op, TMoney amount, qint64 count);
// The rule of the settings; a rule the settings hold with a negative operand for "加" or "乘"
// is refused with a text that names it.
TResult<TValueRule, TRuleError> ReadValueRule(const TSettings& settings, TValueRuleKind kind);
// Caption of a rule kind, for messages ("价格", "销售属性价格", ...).
QString ValueRuleCaption(TValueRuleKind kind);

// The SKU lines ("price:quantity:code:pid:vid;...") with the rule applied to their leading
// price or to their quantity; lines whose number does not read are left alone.
// The rule's scope is tested with the item's address link.
QStringList ApplySkuPriceRule(const QStringList& lines, const TValueRule& rule, QStringView link);
QStringList ApplySkuQuantityRule(const QStringList& lines, const TValueRule& rule,
                                 QStringView link);

// The base price of an item with SKUs: the lowest (choice 0) or the highest (1) SKU price,
// nothing when there is none above 0.
std::optional<TMoney> BaseSkuPrice(const QList<TMoney>& skuPrices, int choice);

} // namespace shopharvest
