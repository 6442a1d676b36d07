/*
 * Builds the record layout for the Alibaba seller assistant. A column table maps record fields and
 * item columns to keys, quoting and captions, and a fixed application line heads the file.
 * AlibabaLayout hands out one static instance built from that table. Its CompleteRecord fills one
 * item's record by running the listing, description, image, quantity and price steps in that
 * order, and it stops at the first step that returns false.
 */
#include "output/record_layout.h"

#include "config/settings.h"
#include "items/record_fields.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using F = TColumnField;

// The Alibaba seller assistant: an application line, the key line and the caption line.
constexpr TLayoutColumn kAlibabaColumns[] = {
    Keyed(u"offerId", F::num_id, kPlain, u"产品ID"),
    Keyed(u"subject", F::title, kQuoted, u"标题"),
    Keyed(u"postCategryId", F::cid, kPlain, u"类目"),
    Keyed(u"imageList", F::picture, kQuoted, u"产品图片"),
    Col(F::sendGoodsAddressId, kPlain),
    Col(F::freightTemplateId, kPlain),
    Keyed(u"termOfferProcess", F::valid_thru, kPlain),
    Keyed(u"details", F::description, kQuoted, u"产品详情"),
    Keyed(u"details(sub)", F::DetailsSub, kQuoted),
    Keyed(u"productFeatureList", F::cateProps, kQuoted, u"产品属性"),
    Keyed(u"customizedFeatureList", F::inputPids, kQuoted, u"自定义类目属性"),
    Keyed(u"skuArray", &TItemColumns::AlibabaSkuArray, kQuoted, u"SKU属性"),
    Keyed(u"skuPics", &TItemColumns::AlibabaSkuPics, kQuoted, u"SKU图片"),
    Col(F::productUnitWeight, kPlain),
    Col(F::amount, kPlain),
    Keyed(u"amountOnSale", F::num, kPlain, u"可售数量"),
    Keyed(u"priceRanges", &TItemColumns::AlibabaPriceRanges, kQuoted, u"价格区间"),
    Keyed(u"unitPrice", F::price, kPlain, u"单价"),
    Col(F::isSupportOnlineTrade, kPlain),
    Col(F::isSupportMix, kPlain),
    Col(F::isSkuOffer, kPlain),
    Col(F::isSkuTradeSupported, kPlain),
    Col(F::isProcessingOffer, kPlain),
    Col(F::isPicAuthOffer, kPlain),
    Col(F::isPriceAuthOffer, kPlain),
};

// The maker's host name that the Alibaba seller assistant expects after "loginid:".
constexpr std::u16string_view kAlibabaFirstLine =
    u"appname:alizhuli;version:6.2.20.33894;loginid:shopharvest";

class TAlibabaLayout final : public TRecordLayout
{
public:
    // The ".ali" picture extension returns through PictureExtension() to the image step in
    // CompleteRecord. keyLine adds the key line between the application line and the caption line.
    TAlibabaLayout()
        : TRecordLayout({.columns = kAlibabaColumns,
                         .firstLine = kAlibabaFirstLine,
                         .keyLine = true,
                         .pictureExtension = u".ali"})
    {}

    bool CompleteRecord(TItemContext& item, const TItemSteps& steps) const override;
};

} // namespace

// The && chain short-circuits, so the quantity step runs only after the images succeed, and the
// price step only after the quantity step succeeds. A false from any step is this method's result.
bool TAlibabaLayout::CompleteRecord(TItemContext& item, const TItemSteps& steps) const
{
    TItemRecord& record = item.Record();
    // The valid-thru column comes from the listing columns before the description step runs, so it
    // is already set even when the description step fails.
    record[F::valid_thru] = ListingColumns(item).validThru;
    if (!DescriptionStep(item, steps))
        return false;
    // Both SKU columns are emptied after the description step and before the image, quantity and
    // price steps. A step that gives up early therefore leaves them empty.
    record.columns.AlibabaSkuArray.clear();
    record.columns.AlibabaSkuPics.clear();
    return steps.images->Images(item, PictureExtension()) && ItemQuantityStep(item, steps) &&
           ItemPriceStep(item, steps);
}

const TRecordLayout& AlibabaLayout()
{
    // This is a function-local static, built once on the first call in a thread-safe way, so every
    // caller shares the same layout object.
    static const TAlibabaLayout layout;
    return layout;
}

} // namespace shopharvest
