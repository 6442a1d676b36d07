#pragma once

#include <optional>
#include <variant>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "items/description.h"
#include "support/money.h"

namespace shopharvest {

class TItemContext;

// The user's range filters of the custom fields.
enum class TItemFilter
{
    Created,  // publish time
    Listed,   // list time
    Modified, // modify time
    Delisted, // delist time
    Sold,     // number sold
    Stock,    // quantity
    Price,
};

using TFilterValue = std::variant<qint64, TMoney, QDateTime>;

// The steps of an item's download that other parts of the program provide: the seller's
// rules, the sale properties and SKUs, the item properties and the open-platform answer, the
// images, the description clean-up and the access-block handling. The base reads the SKUs
// from the page and its documents and the item properties and sale-property file through the
// run's property service (nothing without one); its other methods do nothing and let the item
// go on, so that an item downloads with its page fields before those parts exist. Steps that
// derive (the seller's rules) keep these unless they override them. Methods run on the item
// worker's thread; false ends the attempt with the attempt's message set (and retryAllowed cleared
// when a retry cannot help).
class TItemSteps
{
public:
    virtual ~TItemSteps() = default;

    // The page asks for a check code or says access is limited: wait out or solve the block.
    // The attempt has already failed with its message.
    virtual void AccessBlocked(TItemContext&) {}

    // The property step: item properties, dates and flags from the open-platform interface,
    // else from the category's property file (UpdateItemProperties).
    virtual bool ApiProperties(TItemContext& item);

    // Title rules: the not-download-title line the title contains (empty when none), and the
    // cleaning, shuffle and cut-down of the title. The base cleans it as list titles are
    // cleaned (entities and character references decoded, the site's suffix and tags dropped,
    // white space folded), its quotes left for the save file's writer.
    virtual QString NotDownloadTitleLine(const TItemContext&, QStringView) const { return {}; }
    virtual QString RewriteTitle(TItemContext&, const QString& title);

    // Range filters: whether the user's filter is on, and whether a value lies outside its
    // range.
    virtual bool FilterOn(const TItemContext&, TItemFilter) const { return false; }
    virtual bool OutsideRange(const TItemContext&, TItemFilter, const TFilterValue&) const
    {
        return false;
    }

    // Price and quantity rules: the new value, or nothing when no rule applies to the item.
    virtual std::optional<TMoney> PriceRule(const TItemContext&, TMoney) const { return {}; }
    virtual std::optional<qint64> QuantityRule(const TItemContext&, qint64) const { return {}; }

    // The seller's SKU price and quantity rules: the new value, or nothing when no rule
    // applies to the item.
    virtual std::optional<TMoney> SkuPriceRule(const TItemContext&, TMoney) const { return {}; }
    virtual std::optional<qint64> SkuQuantityRule(const TItemContext&, qint64) const { return {}; }

    // Sale properties and SKUs: the sale-property file of the category, the SKU stock of the
    // detail document, the SKU prices the page and the detail document name, the lowest of
    // those prices (0 for none), and the SKU columns, aliases and custom values of the
    // record. The base reads them from the record's page and documents.
    virtual bool ReadSalePropertyFile(TItemContext& item);
    virtual void ReadDetailSkus(TItemContext& item, QStringView detailDocument);
    virtual bool ReadPageSkuPrices(TItemContext& item, QStringView detailDocument);
    virtual TMoney LowestSkuPrice(const TItemContext& item) const;
    virtual bool Skus(TItemContext& item);
    // The Paipai layout's stock attribute, which this layout leaves empty.
    virtual bool PaipaiStock(TItemContext& item);

    // The description as the seller's description rules and image steps leave it.
    virtual bool ProcessDescription(TItemContext&, QString& /*description*/) { return true; }
    // The wireless description's images, before its quotes are doubled.
    virtual TStatusOf<TDescriptionError> WirelessImages(TItemContext&, QString& /*wireless*/)
    {
        return {};
    }
    // The item's main and sale-property images (picture columns).
    virtual bool Images(TItemContext&) { return true; }
};

} // namespace shopharvest
