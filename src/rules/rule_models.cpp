/*
 * Sits between the rule windows and the settings. Each Load reads settings keys into plain fields
 * that hold what the window shows, such as text in memos. Static helpers give captions and choice
 * lists whose order matches the stored integers. Save writes the fields back. The value-rule,
 * price-option, title-order and range forms check their values first and write nothing when the
 * check fails. TValueRuleForm routes both Save and Example through Rule(), so the hint line and
 * the stored rule pass the same checks. Memo text is converted to and from word lists with
 * MemoLines and a '\n' join.
 */
#include "rules/rule_models.h"

#include "config/settings.h"
#include "rules/rule_random.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Price and SkuPrice take money operands with up to three decimals. Quantity and SkuQuantity take
// whole counts, and this test picks the parser, formatter and settings setter for them.
bool IsPriceKind(TValueRuleKind kind)
{
    return kind == TValueRuleKind::Price || kind == TValueRuleKind::SkuPrice;
}

// The settings keys of one number filter. When whole is true the bounds are stored as ints, so
// Save refuses bounds with a fraction and divides by TMoney::kScale. When whole is false they are
// stored as money amounts.
struct TRangeKeys
{
    TOption op1;
    TOption join;
    TOption op2;
    TOption num1;
    TOption num2;
    bool whole;
};

// Only Sold, Stock and Price have number keys. The four time filters fall to nullopt, which
// TRangeForm::Save turns into a refusal.
std::optional<TRangeKeys> RangeKeys(TItemFilter filter)
{
    switch (filter) {
    case TItemFilter::Sold:
        return TRangeKeys{TOption::SellOut_op1,  TOption::SellOut_join, TOption::SellOut_op2,
                          TOption::SellOut_num1, TOption::SellOut_num2, true};
    case TItemFilter::Stock:
        return TRangeKeys{TOption::Number_op1,  TOption::Number_join, TOption::Number_op2,
                          TOption::Number_num1, TOption::Number_num2, true};
    case TItemFilter::Price:
        return TRangeKeys{TOption::Baby_op1,  TOption::Baby_join, TOption::Baby_op2,
                          TOption::Baby_num1, TOption::Baby_num2, false};
    default:
        return std::nullopt;
    }
}

} // namespace

QStringList MemoLines(const QString& text)
{
    // Carriage returns are removed first, so "a\r\nb\r\n" becomes "a\nb\n", then "a\nb", then
    // ["a", "b"], the same as text with '\n' line ends.
    QString normalized = text;
    normalized.remove(u'\r');
    // An empty memo gives no lines at all, rather than the one empty line that split would give.
    if (normalized.isEmpty())
        return {};
    // Only one final break is dropped, so "a\n\n" still gives ["a", ""].
    if (normalized.endsWith(u'\n'))
        normalized.chop(1);
    return normalized.split(u'\n');
}

TValueRuleForm TValueRuleForm::Load(const TSettings& settings, TValueRuleKind kind)
{
    const TValueRuleKeys keys = ValueRuleKeys(kind);
    TValueRuleForm form;
    form.kind = kind;
    form.op = settings.Int(keys.op);
    form.rounding = settings.Int(keys.rounding);
    // A price operand comes from the money key through FormatMoney. A quantity operand is the int
    // key in decimal.
    form.operand = IsPriceKind(kind) ? FormatMoney(settings.Money(keys.operand))
                                     : QString::number(settings.Int(keys.operand));
    form.scope = settings.Int(keys.scope);
    // The stored list is joined with '\n'. Save splits it back with MemoLines.
    form.scopeLines = settings.List(keys.list).join(u'\n');
    return form;
}

QString TValueRuleForm::WindowCaption(TValueRuleKind kind)
{
    switch (kind) {
    case TValueRuleKind::Price:
        return u"修改价格（淘宝助理基本信息页面))"_s;
    case TValueRuleKind::SkuPrice:
        return u"修改销售属性价格（淘宝助理销售属性页面))"_s;
    case TValueRuleKind::Quantity:
        return u"修改数量（淘宝助理基本信息页面))"_s;
    case TValueRuleKind::SkuQuantity:
        return u"修改销售属性数量（淘宝助理销售属性页面))"_s;
    }
    // Reached only for a kind outside the four cases, and gives an empty caption.
    return {};
}

QStringList TValueRuleForm::OperatorItems(TValueRuleKind kind)
{
    // The positions 0..5 are the TValueOperator values that Rule() accepts. Only the last item's
    // text depends on the kind.
    return {u"保持不变"_s, u"加"_s, u"减"_s,
            u"乘"_s,       u"除"_s, IsPriceKind(kind) ? u"自定义价格"_s : u"自定义数量"_s};
}

QStringList TValueRuleForm::RoundingItems()
{
    // Positions 0..3 are the TRounding values that Rule() accepts.
    return {u"保持不变"_s, u"四舍五入取整"_s, u"取整（去掉小数）"_s, u"取整（有小数则加1）"_s};
}

QStringList TValueRuleForm::ScopeItems()
{
    // Position 0 is every item and 1 the hand-picked list. Rule() accepts only these two.
    return {u"全部宝贝"_s, u"手工筛选的宝贝"_s};
}

QString TValueRuleForm::ScopeHint(TValueRuleKind kind)
{
    return IsPriceKind(kind)
               ? u"请在下面输入需要修改价格的宝贝地址或关键字（一行一个宝贝地址或关键字）"_s
               : u"请在下面输入需要修改数量的宝贝地址或关键字（一行一个宝贝地址或关键字）"_s;
}

QString TValueRuleForm::ExampleSample(TValueRuleKind kind)
{
    return IsPriceKind(kind) ? u"10.05"_s : u"7"_s;
}

QString TValueRuleForm::Caption() const
{
    return IsPriceKind(kind) ? u"新的价格 = 原来的价格"_s : u"新的数量 = 原来的数量"_s;
}

TResult<TValueRule> TValueRuleForm::Rule() const
{
    TValueRule rule;
    rule.kind = kind;
    // The indices are checked before the casts below, because converting an out-of-range int to an
    // enum would give a value that no item names.
    if (op < 0 || op > 5 || rounding < 0 || rounding > 3 || scope < 0 || scope > 1)
        return Fail(TFailure::Refused, u"请选择有效的计算方式、取整方式和范围"_s);
    rule.op = TValueOperator(op);
    rule.rounding = TRounding(rounding);
    rule.scope = scope;
    rule.scopeList = MemoLines(scopeLines);
    // The operand is trimmed before parsing, but error messages quote it as typed.
    const QString typed = operand.trimmed();
    if (IsPriceKind(kind)) {
        const std::optional<TMoney> amount = ParseMoney(typed);
        const qsizetype point = typed.indexOf(u'.');
        // The digits after the first '.' are counted separately from ParseMoney. "10.050" has
        // three and passes, while "10.0505" has four and is refused.
        if (!amount || (point >= 0 && typed.size() - point - 1 > 3))
            return Fail(TFailure::Refused, u"“"_s + operand + u"”不是有效的数值（最多3位小数）"_s);
        rule.amount = *amount;
    } else {
        bool ok = false;
        // toInt refuses fractions such as "1.5" and anything outside int's range, so the int cast
        // in Save cannot lose digits.
        rule.count = typed.toInt(&ok);
        if (!ok)
            return Fail(TFailure::Refused, u"“"_s + operand + u"”不是有效的整数"_s);
    }
    // Checks that depend on the operator are left to OperandProblem. Any non-empty text it returns
    // refuses the rule.
    if (const QString problem = OperandProblem(kind, rule.op, rule.amount, rule.count);
        !problem.isEmpty())
        return Fail(TFailure::Refused, problem);
    return rule;
}

TStatus TValueRuleForm::Save(TSettings& settings) const
{
    // Nothing is written unless Rule() passes, so the settings never hold an operand that Rule()
    // refuses.
    const TResult<TValueRule> rule = Rule();
    if (!rule)
        return rule.Error();
    const TValueRuleKeys keys = ValueRuleKeys(kind);
    settings.SetInt(keys.op, op);
    settings.SetInt(keys.rounding, rounding);
    // The parsed value is stored rather than the typed text, so "7.10" is stored as an amount and
    // shows as FormatMoney formats it on the next Load.
    if (IsPriceKind(kind))
        settings.SetMoney(keys.operand, rule.Value().amount);
    else
        settings.SetInt(keys.operand, int(rule.Value().count));
    settings.SetInt(keys.scope, scope);
    // The scope list is stored even when the scope is 0.
    settings.SetList(keys.list, rule.Value().scopeList);
    return {};
}

QString TValueRuleForm::Example(const QString& sample) const
{
    const TResult<TValueRule> rule = Rule();
    // A refused rule shows its message in place of the example.
    if (!rule)
        return rule.ErrorText();
    const TValueRule& value = rule.Value();
    if (IsPriceKind(kind)) {
        const std::optional<TMoney> price = ParseMoney(sample);
        // An unparseable sample gives an empty line rather than an error.
        if (!price)
            return {};
        // A rule that is off shows the sample unchanged, for example "10.05 → 10.05".
        const TMoney result =
            value.IsOn() ? PriceFormula(value.op, value.rounding, value.amount, *price) : *price;
        return FormatMoney(*price) + u" → "_s + FormatMoney(result);
    }
    bool ok = false;
    const qint64 quantity = sample.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    // QuantityFormula takes the sample before the operand, while PriceFormula takes the operand
    // before the price.
    const qint64 result =
        value.IsOn() ? QuantityFormula(value.op, value.rounding, quantity, value.count) : quantity;
    return QString::number(quantity) + u" → "_s + QString::number(result);
}

TPriceOptionForm TPriceOptionForm::Load(const TSettings& settings)
{
    return {settings.Int(TOption::SelectSalePriceByBaby)};
}

QString TPriceOptionForm::WindowCaption()
{
    return u"下载宝贝基本价格(一口价/拍卖起拍价) 选项"_s;
}

QString TPriceOptionForm::Question()
{
    return u"带有销售属性的宝贝，基本价格取自销售属性组合里面的"_s;
}

QStringList TPriceOptionForm::Items()
{
    return {u"最低价"_s, u"最高价"_s};
}

TStatus TPriceOptionForm::Save(TSettings& settings) const
{
    // Only 0 and 1 are accepted, matching the two Items and their order.
    if (pick < 0 || pick > 1)
        return Fail(TFailure::Refused, u"请选择“最低价”或“最高价”"_s);
    settings.SetInt(TOption::SelectSalePriceByBaby, pick);
    return {};
}

TTitleOrderForm TTitleOrderForm::Load(const TSettings& settings)
{
    // TitleOrderFrom reads the same keys that Save writes, so Load after Save gives back the same
    // order.
    return {TitleOrderFrom(settings)};
}

QString TTitleOrderForm::WindowCaption()
{
    return u"宝贝标题 乱序和缩短功能"_s;
}

QStringList TTitleOrderForm::BoundItems()
{
    return {u"左边算起"_s, u"右边算起"_s};
}

QString TTitleOrderForm::ExampleTitle()
{
    return u"2024新款韩版修身长袖连衣裙女装春秋季气质打底裙"_s;
}

TStatus TTitleOrderForm::Check() const
{
    // The range applies to every field whether or not shuffling or cutting is switched on.
    const auto inRange = [](int value) { return value >= 1 && value <= 999; };
    if (!inRange(order.level))
        return Fail(TFailure::Refused, u"乱序级别应在1到999之间"_s);
    for (int value :
         {order.bound1.first, order.bound1.second, order.bound2.first, order.bound2.second}) {
        if (!inRange(value))
            return Fail(TFailure::Refused, u"缩短标题的位置应在1到999之间"_s);
    }
    return {};
}

TStatus TTitleOrderForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    settings.SetBool(TOption::TitleOutOrder, order.shuffle);
    settings.SetInt(TOption::TitleOutOrderLevel, order.level);
    settings.SetBool(TOption::TitleCutDown, order.cutDown);
    // fromRight is stored as 1 or 0, and TitleOrderFrom reads fromRight back only when the key is
    // 1.
    settings.SetInt(TOption::TitleCutDownSel1, order.bound1.fromRight ? 1 : 0);
    settings.SetInt(TOption::TitleCutDownNum11, order.bound1.first);
    settings.SetInt(TOption::TitleCutDownNum12, order.bound1.second);
    settings.SetInt(TOption::TitleCutDownSel2, order.bound2.fromRight ? 1 : 0);
    settings.SetInt(TOption::TitleCutDownNum21, order.bound2.first);
    settings.SetInt(TOption::TitleCutDownNum22, order.bound2.second);
    return {};
}

QString TTitleOrderForm::Example(const QString& title, TRandomSource& random) const
{
    // Every call draws from the source passed in, so repeated calls can give different titles and
    // advance a shared source.
    return ShuffleAndCut(title, order, random);
}

TWordListForm TWordListForm::Load(const TSettings& settings, TWordList list)
{
    TWordListForm form;
    form.list = list;
    form.lines = settings.List(list).join(u'\n');
    // Only the not-download title list has switches. The other lists keep switches empty, so Save
    // writes no switch keys for them and Hit matches with default switches.
    if (list == TWordList::NotDownTitle)
        form.switches = TMatchSwitches{settings.Bool(TOption::NotDownTitle_DXX),
                                       settings.Bool(TOption::NotDownTitle_QBJ),
                                       settings.Bool(TOption::NotDownTitle_KG)};
    return form;
}

QString TWordListForm::WindowCaption(TWordList list)
{
    switch (list) {
    case TWordList::NotDownTitle:
        return u"宝贝标题 跳过含关键词的宝贝"_s;
    case TWordList::DownNick:
        return u"只下载以下旺旺的宝贝"_s;
    case TWordList::NotDownNick:
        return u"不下载以下旺旺的宝贝"_s;
    default:
        // Lists without a caption of their own use the file name from their definition.
        return WordListDef(list).FileName();
    }
}

QStringList TWordListForm::SwitchCaptions()
{
    return {u"忽略大小写"_s, u"忽略全半角字符"_s, u"忽略空格符"_s};
}

void TWordListForm::Save(TSettings& settings) const
{
    settings.SetList(list, MemoLines(lines));
    if (list == TWordList::NotDownTitle && switches) {
        settings.SetBool(TOption::NotDownTitle_DXX, switches->ignoreCase);
        settings.SetBool(TOption::NotDownTitle_QBJ, switches->ignoreWidth);
        settings.SetBool(TOption::NotDownTitle_KG, switches->ignoreSpaces);
    }
}

QString TWordListForm::Hit(const QString& sample) const
{
    // The test runs on the memo text as typed, before Save. An empty sample never hits, and no hit
    // gives an empty string.
    return KeywordHit(sample, MemoLines(lines), switches.value_or(TMatchSwitches{}));
}

TReplaceTableForm TReplaceTableForm::Load(const TSettings& settings, TPairList table)
{
    // Load and Save both take every key from the table's definition, so each table reads and
    // writes its own set of keys.
    const TPairListDef& def = PairListDef(table);
    TReplaceTableForm form;
    form.table = table;
    form.enabled = settings.Bool(def.enabled);
    form.findLines = settings.List(def.findList).join(u'\n');
    form.replaceLines = settings.List(def.replaceList).join(u'\n');
    form.switches = {settings.Bool(def.ignoreCase), settings.Bool(def.ignoreWidth),
                     settings.Bool(def.ignoreSpaces)};
    return form;
}

QString TReplaceTableForm::TitleWindowCaption()
{
    return u"宝贝标题 重命名选项"_s;
}

void TReplaceTableForm::Save(TSettings& settings) const
{
    const TPairListDef& def = PairListDef(table);
    settings.SetBool(def.enabled, enabled);
    settings.SetList(def.findList, MemoLines(findLines));
    settings.SetList(def.replaceList, MemoLines(replaceLines));
    settings.SetBool(def.ignoreCase, switches.ignoreCase);
    settings.SetBool(def.ignoreWidth, switches.ignoreWidth);
    settings.SetBool(def.ignoreSpaces, switches.ignoreSpaces);
}

QString TReplaceTableForm::Example(const QString& sample) const
{
    // A table that is off leaves the sample untouched. When it is on, ReplaceCharacters also trims
    // the result and may fold its width.
    if (!enabled)
        return sample;
    return ReplaceCharacters(sample, MemoLines(findLines), MemoLines(replaceLines), switches);
}

TRangeForm TRangeForm::Load(const TSettings& settings, TItemFilter filter)
{
    // The text is rebuilt from the stored range, so it reads as ParseNumberRange expects it.
    return {filter, NumberRangeText(NumberRangeFrom(settings, filter))};
}

QStringList TRangeForm::FirstOperatorChoices()
{
    // The index is the stored op1, with the empty first item meaning off.
    return {QString(), u">"_s, u">="_s, u"<"_s, u"<="_s};
}

QStringList TRangeForm::JoinChoices()
{
    return {QString(), u"并且"_s, u"或者"_s};
}

QStringList TRangeForm::SecondOperatorChoices(int op1)
{
    // After ">" or ">=" (op1 1 or 2) the second operator's 0 and 1 mean "<" and "<=". After "<" or
    // "<=" they mean ">" and ">=". An op1 of 0 offers no second condition.
    if (op1 == 1 || op1 == 2)
        return {u"<"_s, u"<="_s};
    if (op1 == 3 || op1 == 4)
        return {u">"_s, u">="_s};
    return {};
}

TStatus TRangeForm::Save(TSettings& settings) const
{
    const std::optional<TRangeKeys> keys = RangeKeys(filter);
    if (!keys)
        return Fail(TFailure::Refused, u"时间范围请用日期和时间设置"_s);
    const TResult<TNumberRange> parsed = ParseNumberRange(text);
    if (!parsed)
        return parsed.Error();
    const TNumberRange& range = parsed.Value();
    // The bound must be a multiple of kScale. 10.5 leaves a remainder and is refused for Sold and
    // Stock but kept for Price.
    const auto whole = [](TMoney amount) { return amount.units % TMoney::kScale == 0; };
    if (keys->whole && (!whole(range.first) || !whole(range.second)))
        return Fail(TFailure::Refused, FilterLabel(filter) + u"范围只能是整数"_s);
    settings.SetInt(keys->op1, range.op1);
    settings.SetInt(keys->join, range.join);
    settings.SetInt(keys->op2, range.op2);
    if (keys->whole) {
        // Whole bounds are stored in plain units. The second bound is written even when there is
        // no join.
        settings.SetInt(keys->num1, int(range.first.units / TMoney::kScale));
        settings.SetInt(keys->num2, int(range.second.units / TMoney::kScale));
    } else {
        settings.SetMoney(keys->num1, range.first);
        settings.SetMoney(keys->num2, range.second);
    }
    return {};
}

} // namespace shopharvest
