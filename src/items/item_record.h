#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "items/data_format.h"
#include "items/sku_maps.h"
#include "support/money.h"

namespace shopharvest {

class TSettings;

// The column fields of an item record: each holds the text of one column of the save file.
enum class TColumnField : std::uint8_t
{
#define COLUMN_FIELD(key, def, caption) key,
#define COLUMN_FIELD_BY(key, kind, caption) key,
#include "items/column_fields.inc"
#undef COLUMN_FIELD
#undef COLUMN_FIELD_BY
    Count
};

inline constexpr int kColumnFieldCount = static_cast<int>(TColumnField::Count);

// Where a reset record's value of a column field comes from.
enum class TColumnDefault : std::uint8_t
{
    Text,          // the fixed default text of the table
    CreationTime,  // the moment of the reset, "yyyy-MM-dd HH:mm:ss"
    AuctionPoint,  // UDAuctionPoint as decimal text
    PaymentMethod, // "0" in the Paipai layout, else empty
};

struct TColumnFieldDef
{
    TColumnField field;
    std::u16string_view key;
    TColumnDefault defaultKind;
    std::u16string_view defaultText;
    std::u16string_view caption;
};

const TColumnFieldDef& ColumnFieldDef(TColumnField field);

// What a reset takes from outside the record.
struct TRecordDefaults
{
    TDataFormat dataFormat = TDataFormat::SellerAssistant;
    int auctionPoint = 0; // UDAuctionPoint
    QDateTime now;        // the record's creation time
};

TRecordDefaults RecordDefaultsFrom(const TSettings& settings, const QDateTime& now);

// Where the item's properties (cateProps, inputPids, inputValues) came from.
enum class TPropertyOrigin
{
    None,
    Page,         // only the sale values the page shows
    PropertyFile, // the page's attribute lines matched against the category's property file
    Api,          // the open platform's answer
};

// What the item page and the documents it names gave: written by the steps that read them,
// read by the steps after.
struct TItemInput
{
    QString PageHtml; // the item page as fetched, after normalisation
    // The address PageHtml came from, after its redirects: the addresses the page names are
    // resolved against it (a "//host/path" takes its scheme).
    QString PageUrl;
    // The page's bytes were GBK (read as GB18030), not UTF-8: its escapes may be GBK too.
    bool PageIsGbk = true;

    QString sellerNick; // the shop's seller nick (shop filters, the seller-nick column)
    QString shopId;
    QString userId;
    QString DescUrl;      // the description document's address; empty when the page held it
    QString DetailStock;  // the stock of the detail data or the open platform
    qint32 SoldCount = 0; // 0 when unknown
    bool FreeShipping = false;
    QString ApiSkuText;   // the open platform's SKU block
    QString PropFileText; // the sale property ids of the category's property file, one per line

    // The open platform's flags.
    bool ApiAnswered = false; // the open platform answered this item without an error
    bool ApiOnSale = false;
    bool ApiHasDiscount = false;
    bool ApiHasWarranty = false;
    bool ApiHasInvoice = false;
    bool ApiHasShowcase = false;
    bool HasSevenDayReturn = false;
    bool HasFakeCompensation = false;

    bool DatesRead = false; // the date-times below are the item's own, not the reset's "now"
    QDateTime CreatedTime;
    QDateTime ListTime;
    QDateTime ModifiedTime;
    QDateTime DelistTime;
};

// The working state of one attempt: scratch, step flags, the SKU maps, and the amounts and
// counts the rules work on.
struct TItemWork
{
    QStringList WorkList; // scratch list; a step that uses it clears it first
    QString WorkText;     // scratch; a step that uses it clears it before it returns
    QString RowText;      // the save-file row built from the record

    bool TitlePending = false;
    bool SkuFlag = false;
    bool SalePriceRuleApplied = false;
    bool ImageFailed = false;
    bool ImagesTried = false;
    bool DescHasFirstImageToken = false;
    QString FirstImageRef; // replaces "【第一张图片】" in the description
    // The item's own description and wireless image folders, below the run's, and the web
    // folders the seller uploads them to; empty until an image step needs them.
    QString DescImageFolder;
    QString DescImageWebFolder;
    QString WirelessImageFolder;
    QString WirelessImageWebFolder;
    // The picture files this attempt created: removed again when the attempt fails, so that a
    // retried or failed item leaves no file behind.
    QStringList CreatedFiles;
    // The description and wireless images the attempt could not store, by address.
    QStringList FailedImages;
    TPropertyOrigin PropertyOrigin = TPropertyOrigin::None;

    // The SKU maps of the attempt: prices the page's documents name, stock of the detail
    // data, the values known for each property (several per property) and the category's
    // sale properties.
    TSaleMap PriceSkuMap;
    TSaleMap DetailSkuMap;
    THashMap PropValueMap{true};
    TSalePropertyList SalePropFileList;

    qint32 Quantity = 0;    // after the quantity rules
    TMoney PriceAmount;     // the price of the price filter and rules
    TMoney BasePriceAmount; // the regular price when a promotional price is used
    double PriceRatio = 0;  // PriceAmount / BasePriceAmount, a ratio and not an amount
};

// The column values the seller-tool layouts write: one per column field, and the few columns
// a layout reads by member.
struct TItemColumns
{
    // In the Paipai layout `picture` holds the picture file names, one per line.
    std::array<QString, kColumnFieldCount> fields;

    QString AlibabaPriceRanges; // the Alibaba priceRanges column
    QString AlibabaSkuArray;    // the Alibaba skuArray column
    QString AlibabaSkuPics;     // the Alibaba skuPics column
    QString PaipaiStockText;    // the Paipai stock attribute column
    TMoney ExtraPriceAmount;    // the extra price column

    QString& operator[](TColumnField field) { return fields[static_cast<int>(field)]; }
    const QString& operator[](TColumnField field) const { return fields[static_cast<int>(field)]; }
};

// The item record of one attempt at one item. Every value is held raw, as the item has it: no
// step quotes, doubles quotes or removes line breaks for the save file; the layout's row
// builder is the one place that makes a value safe for its cell.
struct TItemRecord
{
    // The item's address as the attempt goes on: normalisation and jump steps replace it.
    QString link;
    // The address as it stood in the item list before the first attempt.
    QString listedLink;

    TItemInput input;
    TItemWork work;
    TItemColumns columns;

    // input.PageUrl, or the current link while no page was fetched.
    const QString& PageAddress() const { return input.PageUrl.isEmpty() ? link : input.PageUrl; }

    QString& operator[](TColumnField field) { return columns[field]; }
    const QString& operator[](TColumnField field) const { return columns[field]; }
};

// The record at the start of an attempt: the input (but the item page just fetched, with its
// charset), the working state and the columns cleared, the date-times at now, every column
// field at its default. The current and the listed link stay: they belong to the item list
// row, not to the attempt.
void ResetItemRecord(TItemRecord& record, const TRecordDefaults& defaults);

// The record after its row was built: input, working state and every column cleared; the row
// and the links stay.
void ClearItemRecord(TItemRecord& record);

// "yyyy-MM-dd HH:mm:ss", the date-time form of the save file's time columns.
QString FormatRecordTime(const QDateTime& time);

} // namespace shopharvest
