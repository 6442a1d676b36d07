/*
 * Builds the "version 1.00" seller assistant column table and defines
 * TSellerAssistantLayout::CompleteRecord. The older layout uses the same CompleteRecord, so a
 * change here affects both. SellerAssistantLayout builds a static instance whose file opens with
 * the "version 1.00" line, then the key line and the caption line. CompleteRecord fills simple
 * columns from the listing columns between steps that can fail, and it returns false at the first
 * failing step.
 */
#include "output/layouts/seller_assistant_layout.h"

#include "config/settings.h"
#include "items/record_fields.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using F = TColumnField;

// "version 1.00": a version line, the key line and the caption line.
constexpr TLayoutColumn kSellerAssistantColumns[] = {
    Col(F::title, kQuoted),
    Col(F::cid, kPlain),
    Col(F::seller_cids, kQuoted),
    Col(F::stuff_status, kPlain),
    Col(F::location_state, kQuoted),
    Col(F::location_city, kQuoted),
    Col(F::item_type, kPlain),
    Col(F::price, kPlain),
    Col(F::auction_increment, kQuoted),
    Col(F::num, kPlain),
    Col(F::valid_thru, kPlain),
    Col(F::freight_payer, kPlain),
    Col(F::post_fee, kPlain),
    Col(F::ems_fee, kPlain),
    Col(F::express_fee, kPlain),
    Col(F::has_invoice, kPlain),
    Col(F::has_warranty, kPlain),
    Col(F::approve_status, kPlain),
    Col(F::has_showcase, kPlain),
    Col(F::list_time, kQuoted),
    Col(F::description, kQuoted),
    Col(F::cateProps, kQuoted),
    Col(F::postage_id, kPlain),
    Col(F::has_discount, kPlain),
    Col(F::modified, kQuoted),
    Col(F::upload_fail_msg, kQuoted),
    Col(F::picture_status, kQuoted),
    Col(F::auction_point, kPlain),
    Col(F::picture, kQuoted),
    Col(F::video, kQuoted),
    Col(F::skuProps, kQuoted),
    Col(F::inputPids, kQuoted),
    Col(F::inputValues, kQuoted),
    Col(F::outer_id, kQuoted),
    Col(F::propAlias, kQuoted),
    Col(F::auto_fill, kPlain),
    Col(F::num_id, kPlain),
    Col(F::local_cid, kPlain),
    Col(F::navigation_type, kPlain),
    Col(F::user_name, kPlain),
    Col(F::syncStatus, kPlain),
    Col(F::is_lighting_consigment, kPlain),
    Col(F::is_xinpin, kPlain),
    Col(F::foodparame, kPlain),
    Col(F::features, kPlain),
    Col(F::buyareatype, kPlain),
    Col(F::global_stock_type, kPlain),
    Col(F::global_stock_country, kPlain),
    Col(F::sub_stock_type, kPlain),
    Col(F::item_size, kPlain),
    Col(F::item_weight, kPlain),
    Col(F::sell_promise, kPlain),
    Col(F::custom_design_flag, kPlain),
    Col(F::wireless_desc, TCellQuoting::Doubled),
    Col(F::barcode, kPlain),
    Col(F::sku_barcode, kPlain),
    Col(F::newprepay, kPlain),
    Col(F::subtitle, kQuoted),
    Col(F::cpv_memo, kQuoted),
    Col(F::input_custom_cpv, kQuoted),
    Col(F::qualification, kQuoted),
    Col(F::add_qualification, kPlain),
    Col(F::o2o_bind_service, kPlain),
};

} // namespace

// The stuff-status, location and item-type steps cannot fail. Price then quantity, description
// then wireless, and images then SKUs run as short-circuit pairs, so the second step of each pair
// runs only when the first succeeds. AutoRepost is written even though this table has no such
// column. The older table does have one.
bool TSellerAssistantLayout::CompleteRecord(TItemContext& item, const TItemSteps& steps) const
{
    TItemRecord& record = item.Record();
    StuffStatusStep(item);
    LocationStep(item);
    ItemTypeStep(item);
    if (!ItemPriceStep(item, steps) || !ItemQuantityStep(item, steps))
        return false;
    // The listing columns are read once, after the quantity step, and then copied into the cells
    // of both layouts.
    const TListingColumns columns = ListingColumns(item);
    record[F::valid_thru] = columns.validThru;
    FreightColumns(item);
    record[F::has_invoice] = columns.hasInvoice;
    record[F::has_warranty] = columns.hasWarranty;
    record[F::AutoRepost] = columns.autoRepost;
    record[F::approve_status] = columns.approveStatus;
    record[F::has_showcase] = columns.hasShowcase;
    record[F::list_time] = columns.listTime;
    if (!DescriptionStep(item, steps) || !WirelessStep(item, steps))
        return false;
    // When the ShipCost setting holds anything but 3, postage_id is forced to "0". At 3 it keeps
    // whatever the freight columns left.
    if (item.Settings().Int(TOption::ShipCost) != 3)
        record[F::postage_id] = u"0"_s;
    record[F::has_discount] = columns.hasDiscount;
    // The SKU step receives the rule set from steps, and it runs only after the images succeed.
    if (!steps.images->Images(item, PictureExtension()) || !steps.properties->Skus(item, *steps.rules))
        return false;
    record[F::barcode] = columns.barcode;
    record[F::outer_id] = columns.outerId;
    record[F::sell_promise] = columns.sellPromise;
    record[F::newprepay] = columns.newPrepay;
    return true;
}

const TRecordLayout& SellerAssistantLayout()
{
    // No trailing tab and no picture extension are given here, unlike the older layout, which sets
    // a trailing tab.
    static const TSellerAssistantLayout layout(
        {.columns = kSellerAssistantColumns, .firstLine = u"version 1.00", .keyLine = true});
    return layout;
}

} // namespace shopharvest
