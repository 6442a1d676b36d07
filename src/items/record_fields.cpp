/*
 * Completes the record's layout columns from the settings and the item page. Most steps let a
 * value set in the settings win over what the page shows, and write the result into record
 * columns. The void steps cannot fail. DescriptionStep, EditDescription and WirelessStep end the
 * attempt through item.Fail when a fetch or template step fails. DescriptionStep picks one of
 * three paths: a set empty or link description, a description built from new-content templates
 * alone without fetching, or the page's description fetched, joined and passed to the run's
 * description processor.
 */
#include "items/record_fields.h"

#include <algorithm>

#include "config/settings.h"
#include "items/data_format.h"
#include "items/description.h"
#include "items/item_page_fields.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;
using F = TColumnField;

void ReadCategory(TItemContext& item)
{
    TItemRecord& record = item.Record();
    // UserCategory 1 leaves cid empty, which also keeps UpdateItemProperties away from the
    // category's property file.
    record[F::cid] = item.Settings().Int(TOption::UserCategory) == 1
                         ? QString()
                         : ReadCategoryId(record.input.PageHtml);
}

void StuffStatusStep(TItemContext& item)
{
    TItemRecord& record = item.Record();
    const int choice = item.Settings().Int(TOption::UDNewOld);
    // Choices 1 and 2 set the word directly. Any other value reads it from the page, and an empty
    // result falls back to the same word as choice 1.
    QString word = choice == 1   ? u"全新"_s
                   : choice == 2 ? u"二手"_s
                                 : ReadStuffStatusWord(record.input.PageHtml);
    if (word.isEmpty())
        word = u"全新"_s;
    // The word becomes the code of the layout the settings' data format selects.
    record[F::stuff_status] = StuffStatusCode(word, DataFormatFrom(item.Settings()));
}

void LocationStep(TItemContext& item)
{
    TItemRecord& record = item.Record();
    const QString province = item.Settings().Text(TOption::UDProvince);
    const QString city = item.Settings().Text(TOption::UDCity);
    // Both province and city must be set. With only one set, both values come from the page.
    const TLocation location = !province.isEmpty() && !city.isEmpty()
                                   ? TLocation{province, city}
                                   : PageLocation(record.input.PageHtml);
    record[F::location_state] = location.province;
    record[F::location_city] = location.city;
}

void ItemTypeStep(TItemContext& item)
{
    TItemRecord& record = item.Record();
    // The page decides auction or not, and the data format turns that into the layout's code.
    record[F::item_type] =
        ItemTypeCode(IsAuctionPage(record.input.PageHtml), DataFormatFrom(item.Settings()));
}

TListingColumns ListingColumns(const TItemContext& item)
{
    const TItemRecord& record = item.Record();
    // The facts mix the interface's flags, plain text checks of the whole page, and record
    // columns. DecideListingColumns then applies the custom-field settings to them.
    TListingFacts facts;
    facts.delisted = IsDelistedPage(record.input.PageHtml);
    facts.invoiceReported = record.input.ApiHasInvoice;
    facts.warrantyReported = record.input.ApiHasWarranty;
    facts.discountReported = record.input.ApiHasDiscount;
    facts.sevenDaysReported = record.input.HasSevenDayReturn;
    facts.fakeCompensationReported = record.input.HasFakeCompensation;
    facts.pageSaysInvoice = record.input.PageHtml.contains(u"有发票");
    facts.pageSaysWarranty = record.input.PageHtml.contains(u"有保修");
    facts.validThru = record[F::valid_thru];
    facts.itemId = record[F::num_id];
    facts.userId = record.input.userId;
    facts.inputPids = record[F::inputPids];
    facts.inputValues = record[F::inputValues];
    facts.sourceOuterId = record[F::outer_id];
    return DecideListingColumns(item.Settings(), DataFormatFrom(item.Settings()), facts);
}

void FreightColumns(TItemContext& item)
{
    TItemRecord& record = item.Record();
    // DecideFreight gets the free-shipping flag and the three fee columns as they stand, and
    // returns the values to write back.
    const TFreightColumns columns = DecideFreight(item.Settings(), DataFormatFrom(item.Settings()),
                                                  {record.input.FreeShipping, record[F::post_fee],
                                                   record[F::express_fee], record[F::ems_fee]});
    // The payer column is overwritten only when the decision names one, while the three fees are
    // always written.
    if (!columns.payer.isEmpty())
        record[F::freight_payer] = columns.payer;
    record[F::post_fee] = columns.fees.postFee;
    record[F::express_fee] = columns.fees.expressFee;
    record[F::ems_fee] = columns.fees.emsFee;
}

namespace {

// The values the templates' tokens stand for.
TDescTokens DescTokensOf(const TItemContext& item)
{
    const TItemRecord& record = item.Record();
    // With the link column on, the current link; else the link as listed.
    const bool currentLink = item.Settings().Int(TOption::BabyLink_Add) != 0;
    // The link column setting picks between the current link and the listed one; the other tokens
    // come straight from the record.
    return {.title = record[F::title],
            .link = currentLink ? record.link : record.listedLink,
            .itemId = record[F::num_id],
            .nick = record.input.sellerNick,
            .shopId = record.input.shopId,
            .userId = record.input.userId};
}

// Templates that only put a new text in place need no description from the page.
bool OnlyNewContent(const QList<TDescTemplate>& templates)
{
    // An empty list gives false, so DescriptionStep still fetches the page's description.
    return !templates.isEmpty() &&
           std::all_of(templates.begin(), templates.end(), [](const TDescTemplate& edit) {
               return edit.mode == TDescEditMode::NewContent;
           });
}

} // namespace

bool EditDescription(TItemContext& item, QString& description)
{
    const QList<TDescTemplate>& templates = item.DescTemplates();
    // Without templates the description stays as it is and nothing is logged.
    if (templates.isEmpty())
        return true;
    item.Log(TWorkerLog::Of(TWorkerEvent::DescriptionEditing));
    TResult<QString> edited = ApplyDescTemplates(description, templates, DescTokensOf(item));
    if (!edited)
        return item.Fail(edited.ErrorText());
    // The edited text replaces the caller's string only on success.
    description = std::move(edited).Value();
    item.Log(TWorkerLog::Of(TWorkerEvent::DescriptionEdited));
    return true;
}

bool DescriptionStep(TItemContext& item, const TItemSteps& steps)
{
    TItemRecord& record = item.Record();
    // The seller chose an empty description or the item's link instead of the page's.
    if (const int source = item.Settings().Int(TOption::UserDetail); source == 1 || source == 2) {
        // A set description cannot hold the first-image token, so the flag is cleared.
        record.work.DescHasFirstImageToken = false;
        record[F::description] = source == 2 ? record.listedLink : QString();
        return true;
    }
    // When every template only sets new content, editing starts from an empty text and the fetch
    // is skipped.
    if (OnlyNewContent(item.DescTemplates())) {
        QString description;
        if (!EditDescription(item, description))
            return false;
        // The flag tells later steps whether the description holds the first-image token.
        record.work.DescHasFirstImageToken = description.contains(u"【第一张图片】");
        record[F::description] = std::move(description);
        return true;
    }
    item.Log(TWorkerLog::Of(TWorkerEvent::DescriptionFetching));
    TDescriptionResult fetched = FetchDescription(item, record.input.PageHtml);
    if (!fetched)
        return item.Fail(fetched.ErrorText());
    // The fetched description's address is kept in the record.
    record.input.DescUrl = fetched.Value().descUrl;
    QString description = JoinDescription(fetched.Value());
    // The processor may change the text or fail, so the first-image flag is taken only after it.
    if (!steps.descriptions->ProcessDescription(item, description))
        return false;
    record.work.DescHasFirstImageToken = description.contains(u"【第一张图片】");
    item.Log(TWorkerLog::Of(TWorkerEvent::DescriptionDone));
    record[F::description] = std::move(description);
    return true;
}

bool WirelessStep(TItemContext& item, const TItemSteps& steps)
{
    TItemRecord& record = item.Record();
    // The run's description step handles the wireless description's images through this callback.
    TResult<QString, TDescriptionError> wireless =
        BuildWirelessDescription(item, record[F::num_id], [&item, &steps](QString& text) {
            return steps.descriptions->WirelessImages(item, text);
        });
    if (!wireless)
        return item.Fail(wireless.ErrorText());
    record[F::wireless_desc] = std::move(wireless).Value();
    return true;
}

} // namespace shopharvest
