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
    // "新的价格 = 原来的价格" or "新的数量 = 原来的数量".
    QString Caption() const;
    // The rule, or the message that names what is wrong with the operand.
    TResult<TValueRule> Rule() const;
    // Checked like Rule(); the settings change only when it passes.
    TStatus Save(TSettings& settings) const;
    // What the rule makes of a sample value ("10.05 → 7.03"), for the window's hint line.
    QString Example(const QString& sample) const;
};

// The shuffle and cut-down window with its example memo.
struct TTitleOrderForm
{
    TTitleOrder order;

    static TTitleOrderForm Load(const TSettings& settings);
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
    static QStringList SecondOperatorChoices(int op1);
    TStatus Save(TSettings& settings) const;
};

// Lines of a memo as a word list: the text's lines, a final line break adding none.
QStringList MemoLines(const QString& text);

} // namespace shopharvest
