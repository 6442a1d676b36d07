#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "config/word_lists.h"
#include "rules/range_filter.h"
#include "rules/title_rules.h"
#include "rules/value_rules.h"
#include "support/result.h"

namespace shopharvest {

class TRandomSource;
class TSettings;

// The values of the rule windows, their checks, messages and live examples. A window binds
// its controls to one of these, loads it from the settings and saves it back; nothing here
// knows a widget.

// The price or quantity rule window: "新的价格 = 原来的价格" with its operator, operand,
// rounding, scope and filter list.
struct TValueRuleForm
{
    TValueRuleKind kind = TValueRuleKind::Price;
    int op = 0;
    int rounding = 0;
    QString operand =
        QStringLiteral("0"); // as typed: three decimals for prices, whole for quantities
    int scope = 0;
    QString scopeLines; // one address or fragment per line

    static TValueRuleForm Load(const TSettings& settings, TValueRuleKind kind);
    // The window's title: "修改价格（淘宝助理基本信息页面))" and its three siblings.
    static QString WindowCaption(TValueRuleKind kind);
    // The operator, rounding and scope choices, in their stored order.
    static QStringList OperatorItems(TValueRuleKind kind);
    static QStringList RoundingItems();
    static QStringList ScopeItems();
    // The line above the filter memo.
    static QString ScopeHint(TValueRuleKind kind);
    // The value the window's example line shows the rule on.
    static QString ExampleSample(TValueRuleKind kind);
    // "新的价格 = 原来的价格" or "新的数量 = 原来的数量".
    QString Caption() const;
    // The rule, or the message that names what is wrong with the operand.
    TResult<TValueRule> Rule() const;
    // Checked like Rule(); the settings change only when it passes.
    TStatus Save(TSettings& settings) const;
    // What the rule makes of a sample value ("10.05 → 7.03"), for the window's hint line.
    QString Example(const QString& sample) const;
};

// Which SKU price an item with sale properties takes as its base price.
struct TPriceOptionForm
{
    int pick = 0; // 0 the lowest, 1 the highest

    static TPriceOptionForm Load(const TSettings& settings);
    static QString WindowCaption();
    // "带有销售属性的宝贝，基本价格取自销售属性组合里面的"
    static QString Question();
    static QStringList Items();
    TStatus Save(TSettings& settings) const;
};

// The shuffle and cut-down window with its example memo.
struct TTitleOrderForm
{
    TTitleOrder order;

    static TTitleOrderForm Load(const TSettings& settings);
    static QString WindowCaption();
    // The choices of a bound: counted from the left or from the right.
    static QStringList BoundItems();
    // The title the example memo starts with.
    static QString ExampleTitle();
    // Level and the four bounds lie in 1..999.
    TStatus Check() const;
    TStatus Save(TSettings& settings) const;
    // The example title as the options would leave it.
    QString Example(const QString& title, TRandomSource& random) const;
};

// A word list window with its switches: the not-download titles (three switches), the two
// nick lists (no switches), and the replacement tables (two lists, three switches).
struct TWordListForm
{
    TWordList list = TWordList::NotDownTitle;
    QString lines;
    std::optional<TMatchSwitches> switches;

    static TWordListForm Load(const TSettings& settings, TWordList list);
    // The title of the list's window.
    static QString WindowCaption(TWordList list);
    // The names of the list's switches ("忽略大小写", "忽略全半角字符", "忽略空格符").
    static QStringList SwitchCaptions();
    void Save(TSettings& settings) const;
    // The line a sample text hits, for the window's test box.
    QString Hit(const QString& sample) const;
};

struct TReplaceTableForm
{
    TPairList table = TPairList::ItemTitle;
    bool enabled = false;
    QString findLines;
    QString replaceLines;
    TMatchSwitches switches;

    static TReplaceTableForm Load(const TSettings& settings, TPairList table);
    // The title of the title tables' window: "宝贝标题 重命名选项".
    static QString TitleWindowCaption();
    void Save(TSettings& settings) const;
    QString Example(const QString& sample) const;
};

// One range row of the custom fields: first operator and number, join, second operator and
// number. The second operator offers "<"/"<=" after ">"/">=" and ">"/">=" after "<"/"<=";
// the join shows only with a first operator, the second number only with a join.
struct TRangeForm
{
    TItemFilter filter = TItemFilter::Price;
    QString text; // ">10 并且 <=20"; empty for off

    static TRangeForm Load(const TSettings& settings, TItemFilter filter);
    // The first operator (0 off) and the join (0 none) as stored.
    static QStringList FirstOperatorChoices();
    static QStringList JoinChoices();
    static QStringList SecondOperatorChoices(int op1);
    TStatus Save(TSettings& settings) const;
};

// Lines of a memo as a word list: the text's lines, a final line break adding none.
QStringList MemoLines(const QString& text);

} // namespace shopharvest
