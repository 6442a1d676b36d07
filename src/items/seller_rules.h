#pragma once

#include <memory>

#include "items/item_steps.h"

namespace shopharvest {

class TRandomSource;

// The seller's rules of the run's settings: the not-download titles, the title chain, the
// range filters and the price and quantity rules. Every method reads the run's settings from
// the item, so one object serves every run; the random source is shared by the workers.
class TSellerRules : public TItemRules
{
public:
    explicit TSellerRules(std::shared_ptr<TRandomSource> random);

    QString NotDownloadTitleLine(const TItemContext& item, QStringView title) const override;
    // The page title cleaned as the base cleans it, then the seller's title chain.
    QString RewriteTitle(TItemContext& item, const QString& title) override;
    bool FilterOn(const TItemContext& item, TItemFilter filter) const override;
    bool OutsideRange(const TItemContext& item, TItemFilter filter,
                      const TFilterValue& value) const override;
    // A rule refused by RuleWarnings is not applied.
    std::optional<TMoney> PriceRule(const TItemContext& item, TRuleTarget target,
                                    TMoney price) const override;
    std::optional<qint64> QuantityRule(const TItemContext& item, TRuleTarget target,
                                       qint64 quantity) const override;

private:
    std::shared_ptr<TRandomSource> m_random;
};

} // namespace shopharvest
