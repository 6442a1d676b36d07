/*
 * Plugs the seller's rules into the item download by overriding TItemSteps hooks. Each hook takes
 * the run's settings from the item and hands off to the title, range-filter and value-rule
 * functions, so the object keeps no per-run state beyond the shared random source. RuleWarnings
 * reports the same value-rule refusals that make these hooks return nullopt.
 */
#include "rules/rule_steps.h"

#include "config/settings.h"
#include "items/item_context.h"
#include "rules/range_filter.h"
#include "rules/rule_random.h"
#include "rules/title_rules.h"
#include "rules/value_rules.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

// The source must not be null, because RewriteTitle dereferences it for every item.
TRuleSteps::TRuleSteps(std::shared_ptr<TRandomSource> random) : m_random(std::move(random))
{}

QString TRuleSteps::NotDownloadTitleLine(const TItemContext& item, QStringView title) const
{
    return NotDownloadTitleHit(title, item.Settings());
}

QString TRuleSteps::RewriteTitle(TItemContext& item, const QString& title)
{
    // The base class cleans the title first. The replacement table, shuffle and cut-down then run
    // on the clean text, drawing from the shared source.
    return ApplyTitleRules(TItemSteps::RewriteTitle(item, title), item.Settings(), *m_random);
}

bool TRuleSteps::FilterOn(const TItemContext& item, TItemFilter filter) const
{
    return FilterIsOn(item.Settings(), filter);
}

bool TRuleSteps::OutsideRange(const TItemContext& item, TItemFilter filter,
                              const TFilterValue& value) const
{
    // An off filter keeps every value, so it never puts an item outside its range.
    return !FilterKeeps(item.Settings(), filter, value);
}

std::optional<TMoney> TRuleSteps::PriceRule(const TItemContext& item, TMoney price) const
{
    // A rule that ReadValueRule refuses leaves the price as the caller has it (nullopt). The
    // item's listed link goes to the rule together with the value.
    const auto rule = ReadValueRule(item.Settings(), TValueRuleKind::Price);
    if (!rule)
        return std::nullopt;
    return rule.Value().Price(price, item.Record().listedLink);
}

std::optional<qint64> TRuleSteps::QuantityRule(const TItemContext& item, qint64 quantity) const
{
    const auto rule = ReadValueRule(item.Settings(), TValueRuleKind::Quantity);
    if (!rule)
        return std::nullopt;
    return rule.Value().Quantity(quantity, item.Record().listedLink);
}

std::optional<TMoney> TRuleSteps::SkuPriceRule(const TItemContext& item, TMoney price) const
{
    const auto rule = ReadValueRule(item.Settings(), TValueRuleKind::SkuPrice);
    if (!rule)
        return std::nullopt;
    return rule.Value().Price(price, item.Record().listedLink);
}

std::optional<qint64> TRuleSteps::SkuQuantityRule(const TItemContext& item, qint64 quantity) const
{
    const auto rule = ReadValueRule(item.Settings(), TValueRuleKind::SkuQuantity);
    if (!rule)
        return std::nullopt;
    return rule.Value().Quantity(quantity, item.Record().listedLink);
}

// Each of the four value rules that ReadValueRule refuses adds its error text plus a note that the
// rule has no effect.
QStringList RuleWarnings(const TSettings& settings)
{
    QStringList warnings;
    for (TValueRuleKind kind : {TValueRuleKind::Price, TValueRuleKind::SkuPrice,
                                TValueRuleKind::Quantity, TValueRuleKind::SkuQuantity}) {
        if (const auto rule = ReadValueRule(settings, kind); !rule)
            warnings.append(rule.ErrorText() + u"，该规则不生效"_s);
    }
    // Time filters are warned about only when the TbInterface setting is off. chopped(1) drops the
    // colon that ends each FilterLabel, such as "价格：".
    if (!settings.Bool(TOption::IsTbInterface)) {
        for (TItemFilter filter : {TItemFilter::Created, TItemFilter::Listed, TItemFilter::Modified,
                                   TItemFilter::Delisted}) {
            if (FilterIsOn(settings, filter))
                warnings.append(u"时间过滤（"_s + FilterLabel(filter).chopped(1) +
                                u"）只对淘宝API接口提供了时间的宝贝生效，其余宝贝不按时间过滤"_s);
        }
    }
    return warnings;
}

} // namespace shopharvest
