#pragma once

#include <QString>
#include <QStringView>

#include "items/data_format.h"
#include "support/url_codec.h"

namespace shopharvest {

// The scalar fields an item page shows, each read by its markers in their fallback order.
// Pure: the page text in, the value out; an empty text means not found. The item pipeline
// puts the values into the item record and applies the user's fixed values around them.

// The item's id. The page's own markers come first; a value that contradicts the id of the
// address being downloaded (a link to another item in the page's sidebar) gives way to that
// id when the page names it (itemId, item_id, auctionNumId).
QString ReadItemId(QStringView page, QStringView address);
// The id in an item address ("id=N"), empty when it has none.
QString AddressItemId(QStringView address);
// True for a trade snapshot, which may lack an item id.
bool IsTradeSnapshot(QStringView page);

// The seller's nick from the first of the page's sources that names it, decoded by
// DecodeNick: escapes read as UTF-8, and with Utf8OrGbk (a GBK page) as GBK when they are no
// UTF-8.
QString ReadSellerNick(QStringView page, TEscapeCharset escapes);

struct TShopIds
{
    QString shopId;
    QString userId;
};
TShopIds ReadShopIds(QStringView page);

// The title as the page shows it, before the title rules.
QString ReadTitle(QStringView page);
QString ReadCategoryId(QStringView page);
QString ReadSubtitle(QStringView page);

// The new/used word of the page; empty counts as "全新".
QString ReadStuffStatusWord(QStringView page);
// The column value of a new/used word in a data format (0 to 2); format 3 has no column.
QString StuffStatusCode(QStringView word, TDataFormat format);

// The location text of the page ("所在地区").
QString ReadLocationText(QStringView page);
struct TLocation
{
    QString province;
    QString city;
    bool operator==(const TLocation&) const = default;
};
// "黑龙江哈尔滨" gives 黑龙江 and 哈尔滨; a text of two characters or fewer is both parts.
TLocation SplitLocation(QStringView text);
// The location of the page, "北京" twice when a part is missing.
TLocation PageLocation(QStringView page);

// True when the page is an auction (its auction-price module is named).
bool IsAuctionPage(QStringView page);
// The item_type column by data format: "1"/"2" (format 0), "b"/"a" (formats 1 and 2), empty
// for format 3.
QString ItemTypeCode(bool auction, TDataFormat format);

// The regular price text from the page's own markers (not the auction document), cut to the
// lower bound of a range; empty when the page shows none.
QString ReadPagePrice(QStringView page);
// "12.00 - 15.00" gives "12.00"; a single price stays as it is.
QString LowerPriceBound(QStringView price);
// The auction-price document's address, empty when the page is no auction.
QString AuctionPriceAddress(QStringView page);

// The quantity text of the page, empty when it shows none.
QString ReadPageQuantity(QStringView page);

// True when the page says the item is delisted.
bool IsDelistedPage(QStringView page);

} // namespace shopharvest
