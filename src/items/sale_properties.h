#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "items/sku_maps.h"
#include "support/money.h"
#include "support/result.h"

namespace shopharvest {

struct TItemRecord;
class TSettings;

// A SKU is one line "price:quantity:merchant code:pid:vid;pid:vid;": a decimal price, a whole
// quantity, a merchant code without ":" (usually empty) and the property pairs of its values,
// each ending with ";" (a user-defined value has a negative value id). The skuProps column is
// the lines run together.

// The pairs in SKU order: the colour pair (property 1627207) first, a property 20525 pair
// last, the others as they stand.
QString NormaliseSkuOrder(const QString& entry);

// Whether the SKU line (or pair list) holds the pairs of key, starting at a pair boundary.
bool HoldsPairs(QStringView entry, QStringView key);

// The SKUs of the item page's skuMap, in page order. The price is the one the map states in
// yuan (a map that also states it in cents is not read in cents); the quantity is the map's
// stock when withStock is set, else 0 (for a page whose stock comes from the detail data).
QStringList PageSkuEntries(QStringView page, bool withStock);

// The SKU stock of the Tmall detail document by property pairs, keys in SKU order.
void ReadDetailSkuStock(QStringView detail, TSaleMap& stock);

// The SKU prices the page's documents name: the promotion data of the detail document, its
// price information by SKU id, or a default price. Sets the map's direct-price flag. Fails
// when the promotion data nests too deep to be read.
TStatus ReadPageSkuPrices(QStringView page, QStringView detail, QStringView apiSkuText,
                          TSaleMap& prices);

// The highest or lowest price of the SKU lines, skipping unreadable prices and, with
// inStockOnly, lines whose quantity is 0; 0 when none is left.
TMoney SkuPriceExtreme(const QStringList& entries, bool highest, bool inStockOnly);

// The sale-property options of a run.
struct TSkuOptions
{
    bool salePros = true;             // IsSalePros
    int barcode = 0;                  // SaleBarcode: 0 as given, 1 thirteen zeros, 2 none
    int uniformPrice = 0;             // SelectSalePriceBySale: 0 keep, 1 lowest, 2 highest
    bool dropSoldOut = false;         // DeleteSaleNumZero
    int deleteAlias = 0;              // DeleteAliasSelect: 0 keep, 1 all, 2 those on the list
    int keepSkus = 0;                 // UDKeepSale when UDIsKeepSale, else 0 (all)
    int keepColours = 0;              // UDKeepColorSale when UDIsKeepColorSale, else 0 (all)
    bool itemPriceHighest = false;    // SelectSalePriceByBaby 1
    std::optional<int> fixedQuantity; // UDSaleNumber when UDSaleNumberSel is not 0
    int priceSource = 0;              // UDPrice
    QStringList aliasList;            // the alias word list (DeleteAliasSelect 2)
};

TSkuOptions SkuOptionsFrom(const TSettings& settings);

// The seller's SKU price and quantity rules for one item: the new value, or nothing when no
// rule applies to the item.
struct TSkuRules
{
    std::function<std::optional<TMoney>(TMoney)> price;
    std::function<std::optional<qint64>(qint64)> quantity;
};

// The SKU list of the record (skuProps, sku_barcode), from the open-platform SKUs already in
// skuProps or from the item page, with the detail data's stock and prices, the options and
// the rules; then the item price taken from the SKUs. Tmall pages (tmallPage) give no stock
// of their own.
void BuildSkuList(TItemRecord& record, const TSkuOptions& options, const TSkuRules& rules,
                  bool tmallPage);

// The aliases and custom values of the sale properties (propAlias, input_custom_cpv,
// cpv_memo) as the category accepts them; known values the page renamed become custom
// values in every column that names them.
void FixSalePropertyValues(TItemRecord& record, const TSkuOptions& options);

// The sale properties of a category's sale-property file: one record per data-pid block.
TSalePropertyList SalePropertiesOfFile(QStringView fileText);

// Checks the aliases and custom values of the record (propAlias, input_custom_cpv) against
// the colour data of the category's sale-property file: an alias that only repeats the
// value's own name is dropped, a custom value the file lists is dropped, and the custom
// values left go into PropValueMap for FixSalePropertyValues. Fails with a message when the
// file cannot be read or its colour data nests too deep.
TStatus ApplySalePropertyFileAliases(QStringView fileText, TItemRecord& record);

// The text cut to at most maxBytes bytes of the system code page (GBK: a Chinese character
// counts two), never inside a character.
QString CutToCodePageBytes(QStringView text, int maxBytes);

} // namespace shopharvest
