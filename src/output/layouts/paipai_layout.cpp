/*
 * Builds the record layout for the Paipai seller assistant. The column table quotes every value,
 * gives the first column the fixed value "-1", and reads the picture column from the item's
 * pictures. CompleteRecord fills one item's record step by step. It then saves the description as
 * an .htm file in the item's image folder and replaces the description cell with what the save
 * returns. PaipaiLayout hands out one static instance.
 */
#include "output/record_layout.h"

#include "config/settings.h"
#include "items/record_fields.h"
#include "support/money.h"
#include "support/text.h"
#include "support/unique_file.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using F = TColumnField;

// The Paipai seller assistant: one caption line; every value quoted.
constexpr TLayoutColumn kPaipaiColumns[] = {
    {.source = TCellSource::Fixed, .caption = u"id", .fixed = u"-1"},
    Col(F::title, kQuoted, u"商品名称"),
    Col(F::item_type, kQuoted),
    Col(F::cid, kQuoted, u"商品类目"),
    Col(F::seller_cids, kQuoted),
    Col(F::num, kQuoted, u"商品数量"),
    Col(F::PaipaiWeight, kQuoted),
    Col(F::valid_thru, kQuoted),
    Col(F::list_time, kQuoted, u"定时上架"),
    Col(F::stuff_status, kQuoted),
    Col(F::price, kQuoted, u"价格"),
    Col(F::auction_increment, kQuoted),
    Col(F::location_state, kQuoted),
    Col(F::location_city, kQuoted, u"市"),
    Col(F::freight_payer, kQuoted),
    Col(F::post_fee, kQuoted),
    Col(F::express_fee, kQuoted),
    Col(F::ems_fee, kQuoted),
    Col(F::PaipaiBuyLimit, kQuoted),
    Col(F::PaymentMethod, kQuoted),
    Col(F::PaipaiMarketPrice, kQuoted),
    Col(F::has_invoice, kQuoted, u"有发票"),
    Col(F::has_warranty, kQuoted, u"有保修"),
    Col(F::PaipaiTenpay, kQuoted),
    Col(F::AutoRepost, kQuoted),
    Col(F::PaipaiErrorReason, kQuoted),
    {.source = TCellSource::Pictures, .field = F::picture, .quoting = kQuoted, .caption = u"图片"},
    Col(F::description, kQuoted, u"商品详情"),
    Col(F::approve_status, kQuoted, u"上架选项"),
    Col(F::PaipaiSkin, kQuoted),
    Col(F::cateProps, kQuoted, u"属性"),
    Col(F::newprepay, kQuoted, u"诚保"),
    Col(F::PaipaiFakeCompensation, kQuoted),
    Col(F::has_showcase, kQuoted, u"橱窗"),
    Keyed({}, &TItemColumns::PaipaiStockText, kQuoted, u"库存属性"),
    Col(F::PaipaiProductId, kQuoted),
    Col(F::outer_id, kQuoted),
    Col(F::PaipaiSizeChart, kQuoted),
    Col(F::PaipaiVersion, kQuoted),
    Col(F::PaipaiCodTemplate, kQuoted),
    Col(F::PaipaiFastDelivery, kQuoted),
    Col(F::PaipaiFreeReturn, kQuoted),
};

// The Paipai layout takes the description as a file beside the images; its cell names the
// file.
bool PaipaiDescriptionFile(TItemContext& item)
{
    TItemRecord& record = item.Record();
    // This works on a copy of the description cell, so the cell keeps its text until the save
    // succeeds.
    QString description = record[F::description];
    if (record.work.DescHasFirstImageToken && !record.work.FirstImageRef.isEmpty())
        description = ReplaceText(description, u"【第一张图片】", record.work.FirstImageRef, true);
    description = ReplaceText(description, u"【价格】", FormatMoney(record.work.PriceAmount), true);
    // The file goes into the item's image folder with the extension .htm, encoded in the system
    // code page.
    const TResult<QString> saved =
        SaveUniqueFile(description, item.ImageFolder(), u".htm"_s, TFileEncoding::SystemCodePage);
    // The failure text joins the save error with the description URL, and the result of item.Fail
    // is returned.
    if (!saved)
        return item.Fail(u"保存商品描述失败: "_s + saved.ErrorText() + u"\r\n 失败链接：" +
                         record.input.DescUrl);
    // The description cell now holds the save's returned value in place of the HTML text.
    record[F::description] = saved.Value();
    return true;
}

class TPaipaiLayout final : public TRecordLayout
{
public:
    // There is no first line and no key line, so only the caption line heads the file. Each row
    // ends with a tab, and pictures take the ".jpg" extension.
    TPaipaiLayout()
        : TRecordLayout(
              {.columns = kPaipaiColumns, .trailingTab = true, .pictureExtension = u".jpg"})
    {}

    bool CompleteRecord(TItemContext& item, const TItemSteps& steps) const override;
};

} // namespace

// The quantity and price steps each end the method on false. The description step, the image step
// and PaipaiDescriptionFile run in that order through ||. The file is saved only after both
// earlier steps succeed, and it holds the text the description step produced.
bool TPaipaiLayout::CompleteRecord(TItemContext& item, const TItemSteps& steps) const
{
    TItemRecord& record = item.Record();
    ItemTypeStep(item);
    ReadCategory(item);
    if (!ItemQuantityStep(item, steps))
        return false;
    // The listing columns are read once after the quantity step, and they fill both the early and
    // the late cells.
    TListingColumns columns = ListingColumns(item);
    record[F::valid_thru] = columns.validThru;
    record[F::list_time] = columns.listTime;
    StuffStatusStep(item);
    if (!ItemPriceStep(item, steps))
        return false;
    LocationStep(item);
    FreightColumns(item);
    record[F::has_invoice] = columns.hasInvoice;
    record[F::has_warranty] = columns.hasWarranty;
    record[F::AutoRepost] = columns.autoRepost;
    if (!DescriptionStep(item, steps) || !steps.images->Images(item, PictureExtension()) ||
        !PaipaiDescriptionFile(item))
        return false;
    record[F::approve_status] = columns.approveStatus;
    record[F::newprepay] = columns.newPrepay;
    record[F::PaipaiFakeCompensation] = columns.fakeCompensation;
    record[F::has_showcase] = columns.hasShowcase;
    // The Paipai layout's stock attribute stays empty.
    record.columns.PaipaiStockText.clear();
    record[F::outer_id] = columns.outerId;
    return true;
}

const TRecordLayout& PaipaiLayout()
{
    // This is a static instance, built once on first use, and every call returns it.
    static const TPaipaiLayout layout;
    return layout;
}

} // namespace shopharvest
