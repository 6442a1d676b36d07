/*
 * Implements the seller's rules by passing each item query to the rule helpers, with the run's
 * settings read from the item. Title rewriting applies the base cleaning of TItemRules first, then
 * the title chain using the shared random source. The price and quantity rules pick the SKU or
 * item kind of rule from the target.
 */
#include "items/seller_rules.h"

#include "config/settings.h"
#include "items/item_context.h"
#include "rules/range_filter.h"
#include "rules/rule_random.h"
#include "rules/title_rules.h"
#include "rules/value_rules.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

TSellerRules::TSellerRules(std::shared_ptr<TRandomSource> random) : m_random(std::move(random))
{}

QString TSellerRules::NotDownloadTitleLine(const TItemContext& item, QStringView title) const
{
    return NotDownloadTitleHit(title, item.Settings());
}

QString TSellerRules::RewriteTitle(TItemContext& item, const QString& title)
{
    // The base cleaning runs first, so the title chain sees the cleaned title; m_random must not
    // be null.
    return ApplyTitleRules(TItemRules::RewriteTitle(item, title), item.Settings(), *m_random);
}

bool TSellerRules::FilterOn(const TItemContext& item, TItemFilter filter) const
{
    return FilterIsOn(item.Settings(), filter);
}

bool TSellerRules::OutsideRange(const TItemContext& item, TItemFilter filter,
                                const TFilterValue& value) const
{
    // FilterKeeps says whether the value is kept, so being outside the range is its negation.
    return !FilterKeeps(item.Settings(), filter, value);
}

std::optional<TMoney> TSellerRules::PriceRule(const TItemContext& item, TRuleTarget target,
                                              TMoney price) const
{
    const auto rule =
        ReadValueRule(item.Settings(), target == TRuleTarget::Sku ? TValueRuleKind::SkuPrice
                                                                  : TValueRuleKind::Price);
    // When the settings hold no readable rule of this kind, the caller leaves the value unchanged.
    if (!rule)
        return std::nullopt;
    return rule.Value().Price(price, item.Record().listedLink);
}

std::optional<qint64> TSellerRules::QuantityRule(const TItemContext& item, TRuleTarget target,
                                                 qint64 quantity) const
{
    const auto rule =
        ReadValueRule(item.Settings(), target == TRuleTarget::Sku ? TValueRuleKind::SkuQuantity
                                                                  : TValueRuleKind::Quantity);
    // As for prices, the record's listed link goes to the rule with the quantity.
    if (!rule)
        return std::nullopt;
    return rule.Value().Quantity(quantity, item.Record().listedLink);
}

} // namespace shopharvest
