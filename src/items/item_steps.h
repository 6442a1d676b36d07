#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringView>

#include "engine/access_block.h"
#include "items/description.h"
#include "rules/range_filter.h"
#include "support/money.h"

namespace shopharvest {

class TItemContext;

// The seams of an item's download: each is one concern that another part of the program, a
// command or a test replaces. A seam's methods run on the item worker's thread; false ends the
// attempt with the attempt's message set (and retryAllowed cleared when a retry cannot help).

// What a price or quantity rule applies to: the item's own value or one SKU's.
enum class TRuleTarget
{
    Item,
    Sku,
};

// The rules a run applies to an item: not-download titles, the title chain, the range filters
// and the price and quantity rules. The base applies none: it only cleans the page title as
// list titles are cleaned (entities and character references decoded, the site's suffix and
// tags dropped, white space folded), its quotes left for the save file's writer.
class TItemRules
{
public:
    virtual ~TItemRules() = default;

    // The not-download-title line the title contains (empty when none).
    virtual QString NotDownloadTitleLine(const TItemContext&, QStringView) const { return {}; }
    virtual QString RewriteTitle(TItemContext& item, const QString& title);
    // Whether the user's filter is on, and whether a value lies outside its range.
    virtual bool FilterOn(const TItemContext&, TItemFilter) const { return false; }
    virtual bool OutsideRange(const TItemContext&, TItemFilter, const TFilterValue&) const
    {
        return false;
    }
    // The new value, or nothing when no rule applies to the item.
    virtual std::optional<TMoney> PriceRule(const TItemContext&, TRuleTarget, TMoney) const
    {
        return {};
    }
    virtual std::optional<qint64> QuantityRule(const TItemContext&, TRuleTarget, qint64) const
    {
        return {};
    }
};

// Where an item's properties and SKUs come from. The base reads the SKUs from the page and
// its documents, and the item properties and the sale-property file through the run's
// property service (nothing without one).
class TPropertySteps
{
public:
    virtual ~TPropertySteps() = default;

    // Item properties, dates and flags from the open-platform interface, else from the
    // category's property file.
    virtual bool ItemProperties(TItemContext& item);
    // The sale-property file of the item's category.
    virtual bool SalePropertyFile(TItemContext& item);
    // The SKU stock of the detail document.
    virtual void DetailSkus(TItemContext& item, QStringView detailDocument);
    // The SKU prices the page and the detail document name.
    virtual bool PageSkuPrices(TItemContext& item, QStringView detailDocument);
    // The SKU columns, aliases and custom values of the record, the run's SKU rules applied.
    virtual bool Skus(TItemContext& item, const TItemRules& rules);
};

// The description as the seller's description rules and image steps leave it. The base
// leaves both descriptions as the item gave them.
class TDescriptionStep
{
public:
    virtual ~TDescriptionStep() = default;

    virtual bool ProcessDescription(TItemContext&, QString& /*description*/) { return true; }
    // The wireless description's images, before its quotes are doubled.
    virtual TStatusOf<TDescriptionError> WirelessImages(TItemContext&, QString& /*wireless*/)
    {
        return {};
    }
};

// The item's main and sale-property images (picture columns), stored as files with the
// layout's picture extension (".tbi", ".jpg", ".ali"). The base downloads none.
class TImageStep
{
public:
    virtual ~TImageStep() = default;

    virtual bool Images(TItemContext&, const QString& /*pictureExtension*/) { return true; }
};

// The item page is a login redirect, asks for a check code or says access is limited. The
// attempt has already failed with its message. The base hands the block to the run's access
// gate, which pauses the run and asks the user once however many workers meet it, and marks
// the attempt uncounted when it used up no retry.
class TAccessBlockResolver
{
public:
    virtual ~TAccessBlockResolver() = default;

    virtual void AccessBlocked(TItemContext& item, const TAccessCheck& check);
};

// The seams one download uses; a new one starts with the base of each.
struct TItemSteps
{
    std::shared_ptr<TItemRules> rules = std::make_shared<TItemRules>();
    std::shared_ptr<TPropertySteps> properties = std::make_shared<TPropertySteps>();
    std::shared_ptr<TDescriptionStep> descriptions = std::make_shared<TDescriptionStep>();
    std::shared_ptr<TImageStep> images = std::make_shared<TImageStep>();
    std::shared_ptr<TAccessBlockResolver> accessBlocks = std::make_shared<TAccessBlockResolver>();
};

// The lowest SKU price the page's documents name (0 for none).
TMoney LowestSkuPrice(const TItemContext& item);

} // namespace shopharvest
