// The models the rule windows bind to: values loaded and saved, operands checked where they
// are typed, the live examples.
#include "rules/rule_models.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "scripted_random.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Drives the form models behind the rule windows the way a window would. Fields are set, Save
// writes them into a TSettings, Load reads them back, and Example or Hit shows the live result. A
// refused Save returns a TStatus carrying error text and leaves the settings as they were. Title
// previews take a TScriptedRandom, so their draws are named in order and checked against the range
// asked for.
struct TOperandCase
{
    const char* name;
    TValueRuleKind kind;
    int op;
    QString operand;
    bool accepted;
};

TEST(RuleModels, OperandCheckedWhereItIsTyped)
{
    // The op values follow the case names: 1 plus, 2 minus, 3 times, 4 divided. A negative operand
    // is refused for plus and times but kept for minus. Prices take up to three decimals, so 0.955
    // passes and 0.9555 fails, and quantities must be whole.
    const TOperandCase cases[] = {
        {"price plus negative", TValueRuleKind::Price, 1, u"-1"_s, false},
        {"price times negative", TValueRuleKind::SkuPrice, 3, u"-0.5"_s, false},
        {"price minus negative", TValueRuleKind::Price, 2, u"-0.5"_s, true},
        {"price with three decimals", TValueRuleKind::Price, 3, u"0.955"_s, true},
        {"price with four decimals", TValueRuleKind::Price, 3, u"0.9555"_s, false},
        {"price not a number", TValueRuleKind::Price, 1, u"abc"_s, false},
        {"quantity plus negative", TValueRuleKind::Quantity, 1, u"-2"_s, false},
        {"quantity with decimals", TValueRuleKind::SkuQuantity, 3, u"1.5"_s, false},
        {"quantity divided", TValueRuleKind::Quantity, 4, u"2"_s, true},
    };
    for (const TOperandCase& c : cases) {
        SCOPED_TRACE(c.name);
        TValueRuleForm form;
        form.kind = c.kind;
        form.op = c.op;
        form.operand = c.operand;
        TSettings settings;
        // The copy taken before Save lets a refused case show that the settings were not touched.
        const TSettings before = settings;
        const TStatus saved = form.Save(settings);
        EXPECT_EQ(bool(saved), c.accepted) << saved.ErrorText().toStdString();
        if (!c.accepted) {
            EXPECT_FALSE(saved.ErrorText().isEmpty());
            EXPECT_TRUE(settings == before) << "a refused rule changes nothing";
        }
    }
}

TEST(RuleModels, PriceRuleRoundTripsAndShowsItsExample)
{
    TValueRuleForm form;
    form.kind = TValueRuleKind::Price;
    form.op = 3;
    form.operand = u"0.7"_s;
    form.scope = 1;
    // Save splits the CRLF text into lines and drops the trailing empty one, so only id=1 and id=2
    // are stored.
    form.scopeLines = u"id=1\r\nid=2\r\n"_s;
    EXPECT_EQ(form.Caption(), u"新的价格 = 原来的价格"_s);
    // 10.05 times 0.7 is 7.035, and the example shows 7.03, the same figure PriceFormula gives in
    // the value rule cases.
    EXPECT_EQ(form.Example(u"10.05"_s), u"10.05 → 7.03"_s);

    TSettings settings;
    ASSERT_TRUE(form.Save(settings));
    EXPECT_EQ(settings.Int(TOption::PriceOperate), 3);
    EXPECT_EQ(settings.List(TWordList::PriceFilterList), (QStringList{u"id=1"_s, u"id=2"_s}));
    const TValueRuleForm loaded = TValueRuleForm::Load(settings, TValueRuleKind::Price);
    EXPECT_EQ(loaded.operand, u"0.7"_s);
    EXPECT_EQ(loaded.scope, 1);
    EXPECT_EQ(loaded.Example(u"10.05"_s), u"10.05 → 7.03"_s);

    TValueRuleForm quantity = TValueRuleForm::Load(settings, TValueRuleKind::Quantity);
    quantity.op = 4;
    quantity.rounding = 1;
    quantity.operand = u"2"_s;
    EXPECT_EQ(quantity.Caption(), u"新的数量 = 原来的数量"_s);
    // 7 divided by 2 is 3.5, and with rounding 1 the example shows 4.
    EXPECT_EQ(quantity.Example(u"7"_s), u"7 → 4"_s);
}

TEST(RuleModels, TitleOrderChecksItsBoundsAndPreviews)
{
    TTitleOrderForm form = TTitleOrderForm::Load(TSettings());
    EXPECT_FALSE(form.order.shuffle);
    EXPECT_EQ(form.order.bound2.first, 20);
    form.order.cutDown = true;
    form.order.bound1 = {false, 2, 2};
    form.order.bound2 = {true, 2, 2};
    // Bound 1 counts 2 from the left and lands on b. Bound 2 counts 2 from the right and lands on
    // e. The kept span of abcdef is therefore bcde.
    TScriptedRandom random({2, 2});
    EXPECT_EQ(form.Example(u"abcdef"_s, random), u"bcde"_s);

    form.order.bound2.second = 1000;
    TSettings settings;
    // A bound of 1000 is refused while 999 passes, and the refused save leaves TitleCutDown unset.
    EXPECT_FALSE(form.Save(settings));
    EXPECT_FALSE(settings.Bool(TOption::TitleCutDown));
    form.order.bound2.second = 999;
    EXPECT_TRUE(form.Save(settings));
    EXPECT_TRUE(settings.Bool(TOption::TitleCutDown));
    EXPECT_EQ(settings.Int(TOption::TitleCutDownSel2), 1);
}

TEST(RuleModels, WordListsAndReplacementTables)
{
    TSettings settings;
    TWordListForm nicks = TWordListForm::Load(settings, TWordList::DownNick);
    EXPECT_FALSE(nicks.switches.has_value());
    nicks.lines = u"\nabc\n"_s;
    nicks.Save(settings);
    // The leading blank line is kept in the saved list, while the trailing one is dropped.
    EXPECT_EQ(settings.List(TWordList::DownNick), (QStringList{u""_s, u"abc"_s}));
    EXPECT_EQ(nicks.Hit(u"xabcx"_s), u"abc"_s);
    EXPECT_EQ(nicks.Hit(u"xyz"_s), QString()) << "the blank line matches nothing";

    TWordListForm titles = TWordListForm::Load(settings, TWordList::NotDownTitle);
    ASSERT_TRUE(titles.switches.has_value());
    EXPECT_TRUE(titles.switches->ignoreCase);
    titles.lines = u"NIKE"_s;
    // The loaded switches let the keyword match the full-width lower-case letters in the title,
    // and Hit returns the line as written.
    EXPECT_EQ(titles.Hit(u"新款ｎｉｋｅ"_s), u"NIKE"_s);

    TReplaceTableForm table = TReplaceTableForm::Load(settings, TPairList::ItemTitle);
    EXPECT_FALSE(table.enabled);
    EXPECT_EQ(table.Example(u"旧款"_s), u"旧款"_s);
    table.enabled = true;
    table.findLines = u"旧\n款"_s;
    table.replaceLines = u"新"_s;
    // The second search string has no replacement, so it is deleted: 旧 becomes 新 and 款 goes.
    EXPECT_EQ(table.Example(u"旧款上衣"_s), u"新上衣"_s);
    table.Save(settings);
    EXPECT_TRUE(settings.Bool(TOption::BabyTITLEcharReplace));
    EXPECT_EQ(settings.List(TWordList::BabyTITLEchar1List), (QStringList{u"旧"_s, u"款"_s}));
}

TEST(RuleModels, RangeRowsSaveTheirKeys)
{
    // The choices for the second operator depend on the first: 2 offers the less-than forms, 3 the
    // greater-than forms and 0 none.
    EXPECT_EQ(TRangeForm::SecondOperatorChoices(2), (QStringList{u"<"_s, u"<="_s}));
    EXPECT_EQ(TRangeForm::SecondOperatorChoices(3), (QStringList{u">"_s, u">="_s}));
    EXPECT_TRUE(TRangeForm::SecondOperatorChoices(0).isEmpty());

    TSettings settings;
    TRangeForm price{TItemFilter::Price, u">10.5 并且 <=20"_s};
    ASSERT_TRUE(price.Save(settings));
    // The range text is stored as operator, join and operator codes, each 1 here, and Load
    // rebuilds the same text from them.
    EXPECT_EQ(settings.Int(TOption::Baby_op1), 1);
    EXPECT_EQ(settings.Int(TOption::Baby_join), 1);
    EXPECT_EQ(settings.Int(TOption::Baby_op2), 1);
    EXPECT_EQ(TRangeForm::Load(settings, TItemFilter::Price).text, u">10.5 并且 <=20"_s);

    TRangeForm sold{TItemFilter::Sold, u"<5.5"_s};
    // Counts take whole numbers only, so 5.5 is refused while 100 and 10 are stored as they are.
    EXPECT_FALSE(sold.Save(settings)) << "counts are whole";
    sold.text = u">=100 或者 <10"_s;
    ASSERT_TRUE(sold.Save(settings));
    EXPECT_EQ(settings.Int(TOption::SellOut_num1), 100);
    EXPECT_EQ(settings.Int(TOption::SellOut_num2), 10);
    EXPECT_EQ(TRangeForm::Load(settings, TItemFilter::Sold).text, u">=100 或者 <10"_s);
    TRangeForm off{TItemFilter::Sold, u""_s};
    ASSERT_TRUE(off.Save(settings));
    // Empty text saves the first operator as 0, which turns the range off.
    EXPECT_EQ(settings.Int(TOption::SellOut_op1), 0);
}

} // namespace
