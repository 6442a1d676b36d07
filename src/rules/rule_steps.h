#pragma once

#include <memory>

#include <QStringList>

#include "items/item_steps.h"

namespace shopharvest {

class TRandomSource;
class TSettings;

// The seller's rules in the item download: the not-download titles, the title chain, the
// range filters and the price and quantity rules. Every hook reads the run's settings from
// the item, so one object serves every run; the random source is shared by the workers.
class TRuleSteps : public TItemSteps
{
public:
    explicit TRuleSteps(std::shared_ptr<TRandomSource> random);

    QString NotDownloadTitleLine(const TItemContext& item, QStringView title) const override;
    // The page title cleaned as the base cleans it, then the seller's title chain.
    QString RewriteTitle(TItemContext& item, const QString& title) override;
    bool FilterOn(const TItemContext& item, TItemFilter filter) const override;
    bool OutsideRange(const TItemContext& item, TItemFilter filter,
                      const TFilterValue& value) const override;
    // A rule refused by RuleWarnings is not applied.
    std::optional<TMoney> PriceRule(const TItemContext& item, TMoney price) const override;
    std::optional<qint64> QuantityRule(const TItemContext& item, qint64 quantity) const override;
    std::optional<TMoney> SkuPriceRule(const TItemContext& item, TMoney price) const override;
    std::optional<qint64> SkuQuantityRule(const TItemContext& item, qint64 quantity) const override;

protected:
    TRandomSource& Random() const { return *m_random; }

private:
    std::shared_ptr<TRandomSource> m_random;
};

// What the seller should hear before a run: rules refused for their operand, and time
// filters that cannot act because the item's times come only from the open-platform
// interface.
QStringList RuleWarnings(const TSettings& settings);

} // namespace shopharvest
