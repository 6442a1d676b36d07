// The price and quantity formulas with their rounding, the scopes, the refused operands and
// the SKU lines.
#include "rules/value_rules.h"

#include <gtest/gtest.h>

#include "config/settings.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

using O = TValueOperator;
using R = TRounding;

// Exercises the price and quantity formulas, the filter-list scope, reading a rule from settings,
// and rewriting SKU lines. M turns decimal text into a TMoney and calls value() without a check,
// so every literal it is given must parse. Prices are compared through FormatMoney, which drops
// trailing zeros, so 9.50 appears as 9.5 and 10.00 as 10. A rule read from settings either fails
// with an error kind and text or yields an optional result, empty when the rule leaves the item
// alone.
TMoney M(const char16_t* text)
{
    return ParseMoney(QStringView(text)).value();
}

struct TPriceCase
{
    const char* name;
    const char16_t* price;
    O op;
    const char16_t* operand;
    R rounding;
    const char16_t* result;
};

TEST(ValueRules, PriceFormula)
{
    // Even Keep rounds to the cent, so 10.495 gives 10.5, and divide by 0 behaves as Keep.
    // Subtraction stops at 0. The single-precision cases pin 10.05 times 0.7 at 7.03, where exact
    // half-up on 7.035 would give 7.04. Beside it, 10.05 times 0.3 gives 3.02 and 10.005 becomes
    // 10.
    const TPriceCase cases[] = {
        {"10.00 times 0.95", u"10.00", O::Multiply, u"0.95", R::Keep, u"9.5"},
        {"10.00 times 0.95 rounded up", u"10.00", O::Multiply, u"0.95", R::Up, u"10"},
        {"keep rounds 10.50 half up", u"10.50", O::Keep, u"0", R::HalfUp, u"11"},
        {"keep rounds 10.49 half up", u"10.49", O::Keep, u"0", R::HalfUp, u"10"},
        {"keep rounds to the cent first", u"10.495", O::Keep, u"0", R::Keep, u"10.5"},
        {"3.00 minus 5 is 0", u"3.00", O::Subtract, u"5", R::Keep, u"0"},
        {"single precision: 10.05 times 0.7", u"10.05", O::Multiply, u"0.7", R::Keep, u"7.03"},
        {"single precision: 10.05 times 0.3", u"10.05", O::Multiply, u"0.3", R::Keep, u"3.02"},
        {"single precision: 10.00 plus 0.005", u"10.00", O::Add, u"0.005", R::Keep, u"10"},
        {"plus", u"12.34", O::Add, u"5", R::Keep, u"17.34"},
        {"divide", u"10.00", O::Divide, u"3", R::Keep, u"3.33"},
        {"divide by 0 acts as keep", u"10.005", O::Divide, u"0", R::Keep, u"10.01"},
        {"divide by 0 then rounding", u"10.5", O::Divide, u"0", R::Down, u"10"},
        {"fixed price", u"99", O::Fixed, u"12.345", R::Keep, u"12.35"},
        {"rounded down", u"9.99", O::Keep, u"0", R::Down, u"9"},
        {"rounded up from a whole price", u"9.00", O::Keep, u"0", R::Up, u"9"},
    };
    for (const TPriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatMoney(PriceFormula(c.op, c.rounding, M(c.operand), M(c.price))),
                  QString::fromUtf16(c.result));
    }
}

struct TQuantityCase
{
    const char* name;
    qint64 quantity;
    O op;
    qint64 operand;
    R rounding;
    qint64 result;
};

TEST(ValueRules, QuantityFormula)
{
    // kMax is the largest 32-bit signed int, the cap that both overflow cases expect.
    constexpr qint64 kMax = 2147483647;
    // The quotient is rounded to four decimals, half to even, before the chosen rounding. 1/20000
    // is 0.00005, which goes to 0.0000 and rounds up to 0. 3/20000 is 0.00015, which goes to
    // 0.0002 and rounds up to 1. Keep ignores both operand and rounding, and a fixed negative
    // becomes 0.
    const TQuantityCase cases[] = {
        {"7 / 2 kept", 7, O::Divide, 2, R::Keep, 3},
        {"7 / 2 cut down", 7, O::Divide, 2, R::Down, 3},
        {"7 / 2 half up", 7, O::Divide, 2, R::HalfUp, 4},
        {"7 / 2 up", 7, O::Divide, 2, R::Up, 4},
        {"quotient rounded to four decimals first (half to even)", 1, O::Divide, 20000, R::Up, 0},
        {"just above a four-decimal step rounds up", 3, O::Divide, 20000, R::Up, 1},
        {"divide by 0 leaves the quantity", 7, O::Divide, 0, R::HalfUp, 7},
        {"plus", 7, O::Add, 5, R::Keep, 12},
        {"minus stops at 0", 3, O::Subtract, 5, R::Keep, 0},
        {"times", 7, O::Multiply, 3, R::Keep, 21},
        {"fixed", 7, O::Fixed, 99, R::Keep, 99},
        {"keep", 7, O::Keep, 99, R::Up, 7},
        {"product beyond 32 bits is clamped", kMax, O::Multiply, kMax, R::Keep, kMax},
        {"sum beyond 32 bits is clamped", kMax, O::Add, 1, R::Keep, kMax},
        {"a fixed negative becomes 0", 7, O::Fixed, -5, R::Keep, 0},
    };
    for (const TQuantityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuantityFormula(c.op, c.rounding, c.quantity, c.operand), c.result);
    }
}

TEST(ValueRules, ScopeOfTheFilterList)
{
    const QString link = u"http://item.taobao.com/item.htm?id=123"_s;
    // Scope 0 admits any link. Scope 1 needs a non-blank line that is found in the link, matched
    // with case.
    EXPECT_TRUE(ScopeAdmits(0, {}, link));
    EXPECT_FALSE(ScopeAdmits(1, {}, link)) << "an empty list changes no item";
    EXPECT_FALSE(ScopeAdmits(1, {u""_s}, link)) << "a blank line names no item";
    EXPECT_TRUE(ScopeAdmits(1, {u""_s, u"id=123"_s}, link));
    EXPECT_FALSE(ScopeAdmits(1, {u"ID=123"_s}, link)) << "case-sensitive";
}

TEST(ValueRules, RuleFromSettingsAndItsScope)
{
    TSettings settings;
    auto off = ReadValueRule(settings, TValueRuleKind::Price);
    ASSERT_TRUE(off);
    // Default settings read without error but give no price, so the item is left alone.
    EXPECT_FALSE(off.Value().Price(M(u"10"), u"x").has_value());

    settings.SetInt(TOption::PriceOperate, 0);
    settings.SetInt(TOption::PriceOperate1, 1);
    auto rounding = ReadValueRule(settings, TValueRuleKind::Price);
    ASSERT_TRUE(rounding);
    // Operator 0 with rounding 1 still changes the price, with 10.5 becoming 11. The same setup
    // for quantity gives nothing.
    EXPECT_EQ(rounding.Value().Price(M(u"10.5"), u"x"), M(u"11")) << "rounding alone is a rule";

    settings.SetInt(TOption::NumberOperate, 0);
    settings.SetInt(TOption::NumberOperate1, 1);
    auto quantity = ReadValueRule(settings, TValueRuleKind::Quantity);
    ASSERT_TRUE(quantity);
    EXPECT_FALSE(quantity.Value().Quantity(7, u"x").has_value())
        << "a quantity rule needs an operator";

    settings.SetInt(TOption::NumberOperate, 3);
    settings.SetInt(TOption::NormalNumber, 2);
    settings.SetInt(TOption::NumberRange, 1);
    settings.SetList(TWordList::NumberFilterList, {u"id=5"_s});
    auto scoped = ReadValueRule(settings, TValueRuleKind::Quantity);
    ASSERT_TRUE(scoped);
    // Operator 3 with an operand of 2 gives 14 for a link holding id=5. A link with id=6 lies
    // outside the scope and gets no value.
    EXPECT_EQ(scoped.Value().Quantity(7, u"?id=5"), 14);
    EXPECT_FALSE(scoped.Value().Quantity(7, u"?id=6").has_value());
}

struct TRefusedCase
{
    const char* name;
    TValueRuleKind kind;
    TOption op;
    int opValue;
    TOption operand;
    TOptionValue operandValue;
    bool refused;
};

TEST(ValueRules, NegativeOperandForAddOrMultiplyIsRefusedOnLoad)
{
    // Plus and times refuse a negative operand for every kind. Minus with a negative, and times
    // with 0, load as rules.
    const TRefusedCase cases[] = {
        {"price plus negative", TValueRuleKind::Price, TOption::PriceOperate, 1,
         TOption::NormalPrice, M(u"-1"), true},
        {"price times negative", TValueRuleKind::Price, TOption::PriceOperate, 3,
         TOption::NormalPrice, M(u"-0.5"), true},
        {"price minus negative is left alone", TValueRuleKind::Price, TOption::PriceOperate, 2,
         TOption::NormalPrice, M(u"-1"), false},
        {"SKU price times negative", TValueRuleKind::SkuPrice, TOption::SalePriceOperate, 3,
         TOption::SalePrice, M(u"-2"), true},
        {"quantity plus negative", TValueRuleKind::Quantity, TOption::NumberOperate, 1,
         TOption::NormalNumber, -3, true},
        {"SKU quantity times negative", TValueRuleKind::SkuQuantity, TOption::SaleNumberOperate, 3,
         TOption::SaleNumber, -3, true},
        {"quantity times 0", TValueRuleKind::Quantity, TOption::NumberOperate, 3,
         TOption::NormalNumber, 0, false},
    };
    for (const TRefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings settings;
        settings.SetInt(c.op, c.opValue);
        settings.SetValue(c.operand, c.operandValue);
        const auto rule = ReadValueRule(settings, c.kind);
        EXPECT_EQ(!rule, c.refused);
        if (!rule) {
            EXPECT_EQ(rule.ErrorKind(), TRuleError::NegativeOperand);
            EXPECT_TRUE(rule.ErrorText().contains(u"不能小于0")) << rule.ErrorText().toStdString();
        }
    }
}

TEST(ValueRules, SkuLinesGetTheirNumbersRewritten)
{
    TValueRule price;
    price.kind = TValueRuleKind::SkuPrice;
    price.op = O::Multiply;
    price.amount = M(u"0.7");
    // Each SKU line starts price:quantity:. 10.05 times 0.7 gives 7.03 and 20 gives 14. A price
    // that does not parse leaves its line as it was, and the rest of each line is kept.
    const QStringList lines = {u"10.05:5:A1:1627207:28320;"_s, u"abc:5:A2:1627207:28321;"_s,
                               u"20:7::1627207:28322;20509:28315;"_s};
    EXPECT_EQ(ApplySkuPriceRule(lines, price, u"x"),
              (QStringList{u"7.03:5:A1:1627207:28320;"_s, u"abc:5:A2:1627207:28321;"_s,
                           u"14:7::1627207:28322;20509:28315;"_s}));

    TValueRule quantity;
    quantity.kind = TValueRuleKind::SkuQuantity;
    quantity.op = O::Divide;
    quantity.rounding = R::HalfUp;
    quantity.count = 2;
    const QStringList stock = {u"10.05:5:A1:1627207:28320;"_s, u"10:x:A2:1627207:28321;"_s,
                               u"10:7::1627207:28322;"_s};
    // Halving with half-up turns 5 into 3 and 7 into 4, while the x quantity stays.
    EXPECT_EQ(ApplySkuQuantityRule(stock, quantity, u"x"),
              (QStringList{u"10.05:3:A1:1627207:28320;"_s, u"10:x:A2:1627207:28321;"_s,
                           u"10:4::1627207:28322;"_s}));

    quantity.scope = 1;
    quantity.scopeList = {u"id=9"_s};
    // With a scope list that the link does not match, the lines come back unchanged.
    EXPECT_EQ(ApplySkuQuantityRule(stock, quantity, u"?id=1"), stock);
}

TEST(ValueRules, BasePriceOfAnItemWithSkus)
{
    const QList<TMoney> prices = {M(u"12"), M(u"0"), M(u"9.5"), M(u"30")};
    // Zero prices are skipped. Mode 0 gives the lowest remaining price, 9.5, and mode 1 the
    // highest, 30. A list of only zeros gives no base price.
    EXPECT_EQ(BaseSkuPrice(prices, 0), M(u"9.5"));
    EXPECT_EQ(BaseSkuPrice(prices, 1), M(u"30"));
    EXPECT_FALSE(BaseSkuPrice({M(u"0")}, 0).has_value());
}

} // namespace
