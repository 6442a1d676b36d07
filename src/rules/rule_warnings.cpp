/*
 * Builds the warnings a seller sees before a run. There is one warning for each value rule that
 * ReadValueRule refuses.
 */
#include "rules/rule_warnings.h"

#include "config/settings.h"
#include "rules/range_filter.h"
#include "rules/value_rules.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

QStringList RuleWarnings(const TSettings& settings)
{
    QStringList warnings;
    for (TValueRuleKind kind : {TValueRuleKind::Price, TValueRuleKind::SkuPrice,
                                TValueRuleKind::Quantity, TValueRuleKind::SkuQuantity}) {
        if (const auto rule = ReadValueRule(settings, kind); !rule)
            warnings.append(rule.ErrorText() + u"，该规则不生效"_s);
    }
    // Each time filter that is on adds a warning while the TbInterface setting is off. chopped(1)
    // drops the label's final colon.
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
