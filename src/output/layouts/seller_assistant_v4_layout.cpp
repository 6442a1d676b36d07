/*
 * Builds the seller assistant's older column table and its layout instance. This table adds
 * columns such as payment method, Alipay, auto-repost and group price, and it drops the newer
 * wireless, barcode and qualification columns. Records are completed by the same
 * TSellerAssistantLayout::CompleteRecord as the "version 1.00" layout, so only the columns and the
 * header differ. num_id fills the last two columns: first quoted under its own caption, then
 * plain.
 */
#include "output/layouts/seller_assistant_layout.h"

namespace shopharvest {

namespace {

using F = TColumnField;

// The seller assistant's older layout: one caption line.
constexpr TLayoutColumn kSellerAssistantV4Columns[] = {
    Col(F::title, kQuoted),
    Col(F::cid, kPlain),
    Col(F::seller_cids, kQuoted),
    Col(F::stuff_status, kPlain),
    Col(F::location_state, kQuoted),
    Col(F::location_city, kQuoted),
    Col(F::item_type, kQuoted),
    Col(F::price, kPlain),
    Col(F::auction_increment, kPlain),
    Col(F::num, kPlain),
    Col(F::valid_thru, kPlain),
    Col(F::freight_payer, kPlain),
    Col(F::post_fee, kPlain),
    Col(F::ems_fee, kPlain),
    Col(F::express_fee, kPlain),
    Col(F::PaymentMethod, kPlain),
    Col(F::Alipay, kPlain),
    Col(F::has_invoice, kPlain),
    Col(F::has_warranty, kPlain),
    Col(F::AutoRepost, kPlain),
    Col(F::approve_status, kPlain),
    Col(F::has_showcase, kPlain),
    Col(F::list_time, kQuoted),
    Col(F::MoodStory, kPlain),
    Col(F::description, kQuoted),
    Col(F::LegacyPicture, kPlain),
    Col(F::cateProps, kQuoted),
    Col(F::GroupPrice, kPlain),
    Col(F::GroupMinCount, kPlain),
    Col(F::postage_id, kPlain),
    Col(F::has_discount, kPlain),
    Col(F::modified, kQuoted),
    Col(F::upload_fail_msg, kPlain),
    Col(F::picture_status, kPlain),
    Col(F::auction_point, kPlain),
    Col(F::picture, kQuoted),
    Col(F::video, kQuoted),
    Col(F::skuProps, kQuoted),
    Col(F::inputPids, kQuoted),
    Col(F::inputValues, kQuoted),
    Col(F::outer_id, kQuoted),
    Col(F::propAlias, kQuoted),
    Col(F::auto_fill, kPlain),
    Col(F::num_id, kQuoted, u"宝贝编号"),
    Col(F::num_id, kPlain),
};

} // namespace

// The seller assistant's older layout, completed as its newer one.
const TRecordLayout& SellerAssistantV4Layout()
{
    // This is a static instance, built once on first use. It has no first line and no key line, so
    // the caption line alone heads the file, and each row ends with a tab.
    static const TSellerAssistantLayout layout(
        {.columns = kSellerAssistantV4Columns, .trailingTab = true});
    return layout;
}

} // namespace shopharvest
