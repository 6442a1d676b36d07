/*
 * Fills an item's category properties (cateProps) and checks its sale values against the
 * category's sale-property file. UpdateItemProperties first asks the open platform through
 * PropertiesFromApi. That call works through the worker's pair and then spare pairs claimed from
 * the shared TItemPropertyService rotation, retiring a failed spare; once no pair is left, the
 * worker's TApiWorkerState stays unavailable for the run. When the interface yields nothing, the
 * category's property file and the sale pairs shown on the page fill cateProps instead.
 * ReadSalePropertyFile stores the category's sale-property list and applies the file's aliases
 * unless the interface answered this item, which it reads from the ApiAnswered flag that
 * UpdateItemProperties resets and PropertiesFromApi sets.
 */
#include "items/property_service.h"

#include <QDateTime>

#include "config/settings.h"
#include "items/item_context.h"
#include "items/item_record.h"
#include "items/sale_properties.h"
#include "support/pattern.h"

namespace shopharvest {

using namespace Qt::StringLiterals;
using F = TColumnField;

namespace {

// The pairs of the text (each "pid:vid") that do, or do not, occur in the SKU entries.
QString PairsBySkus(const QString& cateProps, const QString& skuProps, bool keepSkuPairs)
{
    QString out;
    // Each pair is tested with its ";" added, so HoldsPairs matches whole pairs only. For example,
    // cateProps "1:2;3:4;" with skuProps "9.90:5::1:2;" gives "1:2;" when keepSkuPairs is true and
    // "3:4;" when it is false.
    for (const QString& pair : cateProps.split(u';', Qt::SkipEmptyParts)) {
        if (HoldsPairs(skuProps, QString(pair + u';')) == keepSkuPairs)
            out += pair + u';';
    }
    return out;
}

// The options are rebuilt from the settings on every call, so each API call sees the current
// values of the three options.
TApiReadOptions ReadOptionsFrom(const TSettings& settings)
{
    TApiReadOptions options;
    options.saleOuterId = settings.Int(TOption::SaleOuterID);
    options.propUserInput = settings.Int(TOption::PropUserInput);
    options.outerIdChoice = settings.Int(TOption::UDOuterid);
    return options;
}

// The open platform's answer for the item, rotating through the spare pairs while a pair
// fails. Gives the cateProps text (empty when the interface gave nothing), or false when the
// item stops.
bool PropertiesFromApi(TItemContext& item, TItemPropertyService& service, TApiWorkerState& state,
                       QString& cateProps)
{
    TItemRecord& record = item.Record();
    const TSettings& settings = item.Settings();
    const auto log = [&item](const TWorkerLog& line) { item.Log(line); };
    TApiKeyRotation* rotation = service.Rotation();
    item.Log(TWorkerLog::Of(TWorkerEvent::PropertyFileReading));
    TApiError error;
    bool called = false;
    // Each turn calls with the pair in hand, claiming one first if needed. The loop leaves by
    // returning on success or on a failure that ends the item, or by breaking when no pair can be
    // claimed.
    for (;;) {
        // An empty appKey means the worker holds no pair: the state starts without one here, or
        // the previous pair failed and was cleared at the loop's end.
        if (state.key.appKey.isEmpty()) {
            // Without a rotation the claim is NoneLeft, so the first failed pair ends the loop.
            const TKeyClaim claim =
                rotation ? rotation->NextAppKey() : TKeyClaim{TTakeResult::NoneLeft, {}, {}};
            // After at least one call, a plain NoneLeft logs nothing here; the log after the loop
            // then reports the last call's error.
            if (claim.result != TTakeResult::Taken) {
                // A pool that could not be read says why, not only that no pair is left.
                if (!called || claim.result == TTakeResult::Failed)
                    log(TWorkerLog::WithText(TWorkerEvent::NoSpareApiKeys,
                                             claim.result == TTakeResult::Failed ? claim.error
                                                                                 : QString()));
                break;
            }
            // The claimed pair stays in the worker state, so this worker's later items reuse it
            // without claiming again.
            state.key = claim.key;
        }
        TResult<TApiError, TApiFailure> answer =
            GetItemByApi(item.Client(), service.Api().gateway, state.key, record[F::num_id], record,
                         ReadOptionsFrom(settings), QDateTime::currentDateTime());
        // A failed request (TApiFailure) ends the item at once; only an error answer from the
        // platform moves on to another pair.
        if (!answer)
            return item.Fail(answer.ErrorText());
        called = true;
        error = answer.Value();
        // The cateProps read here is whatever GetItemByApi wrote into the record, and it may be
        // empty. ApiAnswered is what lets ReadSalePropertyFile skip the file aliases.
        if (!error.failed) {
            record.input.ApiAnswered = true;
            cateProps = record[F::cateProps];
            return true;
        }
        log(TWorkerLog::WithText(TWorkerEvent::ApiKeyFailed,
                                 FormatApiError(state.key.appKey, error)));
        // An error that stops the item fails it without trying any other pair.
        if (error.StopsItem())
            return item.Fail(u"通过调用接口的方式更新宝贝属性失败！"_s);
        // A spare pair that failed is used up for the run; the options' pair (id 0) is
        // simply left.
        if (state.key.id != 0 && rotation) {
            if (const TStatus retired = rotation->RetireAppKey(state.key.id); !retired)
                return item.Fail(retired.ErrorText());
        }
        // Clearing the pair makes the next turn claim a new one.
        state.key = {};
    }
    // Every pair failed: the interface serves this worker no more in this run.
    state.available = false;
    // When no call was made there is no error to shorten, so the log carries empty text.
    const QString shortError = called ? FormatApiErrorShort(error) : QString();
    log(TWorkerLog::WithText(settings.Bool(TOption::IsPropsFile) ? TWorkerEvent::ApiFallsBackToFiles
                                                                 : TWorkerEvent::ApiGivenUp,
                             shortError));
    // True with an empty cateProps lets the caller go on to the property files.
    return true;
}

} // namespace

// The rotation exists only when a pool is given, and it owns nothing of the pool. The service is
// not copyable, since it owns the rotation.
TItemPropertyService::TItemPropertyService(TPropertyFileOptions propertyFiles,
                                           TPropertyFileOptions saleFiles, TOpenPlatformUse api,
                                           TKeyPool* pool)
    : m_propertyFiles(std::move(propertyFiles)), m_saleFiles(std::move(saleFiles)),
      m_api(std::move(api)), m_rotation(pool ? std::make_unique<TApiKeyRotation>(*pool) : nullptr)
{}

bool UpdateItemProperties(TItemContext& item)
{
    TItemPropertyService* service = item.PropertyService();
    const TSettings& settings = item.Settings();
    const bool itemProperties = settings.Bool(TOption::Isproperty);
    const bool saleProperties = settings.Bool(TOption::IsSalePros);
    // With no service, or with both property options off, the record is left untouched and the
    // step still succeeds.
    if (!service || (!itemProperties && !saleProperties))
        return true;
    TItemRecord& record = item.Record();
    record.work.WorkText.clear();
    // Resetting ApiAnswered here means ReadSalePropertyFile sees it set only when this call's
    // interface answered the item.
    record.input.ApiAnswered = false;

    QString cateProps;
    TApiWorkerState* state = item.ApiState();
    // The interface is tried only with a worker state that is still available and the
    // IsTbInterface option on.
    if (state && state->available && settings.Bool(TOption::IsTbInterface)) {
        if (!PropertiesFromApi(item, *service, *state, cateProps))
            return false;
        // With only sale properties wanted, just the pairs that also occur in the SKU lines are
        // kept. With only item properties wanted, those pairs are dropped.
        if (!cateProps.isEmpty()) {
            if (!itemProperties)
                cateProps = PairsBySkus(cateProps, record[F::skuProps], true);
            else if (!saleProperties)
                cateProps = PairsBySkus(cateProps, record[F::skuProps], false);
            record.work.PropertyOrigin = TPropertyOrigin::Api;
            item.Log(TWorkerLog::Of(TWorkerEvent::PropertiesUpdated));
        }
    }
    // The files serve whenever the open platform gave no properties (also when it answered
    // the item without any).
    if (cateProps.isEmpty()) {
        const QString& categoryId = record[F::cid];
        // The file needs item properties on, IsPropsFile on, and a category id. ReadCategory
        // leaves the id empty when the seller fills the category, which skips this branch.
        if (itemProperties && settings.Bool(TOption::IsPropsFile) && !categoryId.isEmpty()) {
            const TResult<TPropertyFileAnswer> file = service->PropertyFiles().Get(
                item.Client(), categoryId, [&item](const TWorkerLog& line) { item.Log(line); });
            if (!file)
                return item.Fail(file.ErrorText());
            cateProps =
                PropertiesFromFile(file.Value().file, record, settings.Int(TOption::PropUserInput));
            record.work.PropertyOrigin = TPropertyOrigin::PropertyFile;
            item.Log(TWorkerLog::Of(TWorkerEvent::PropertiesUpdated));
        }
        if (saleProperties) {
            // Each data-value pair of the page is rewritten as "pid:vid;" and appended after any
            // file properties.
            const QString shown =
                ExtractByPattern(record.input.PageHtml, u"data-value=\"(\\d+:\\d+)\"", u"$1;");
            // Page is recorded as the origin only when no earlier source set it.
            if (!shown.isEmpty() && record.work.PropertyOrigin == TPropertyOrigin::None)
                record.work.PropertyOrigin = TPropertyOrigin::Page;
            cateProps += shown;
        }
    }
    // An odd number of quotes would open a cell the seller tool never closes.
    QString& inputValues = record[F::inputValues];
    // For example, the text a"b holds one quote; another is inserted before the last quote, giving
    // a""b.
    if (inputValues.count(u'"') % 2 == 1)
        inputValues.insert(inputValues.lastIndexOf(u'"'), u'"');
    // cateProps is written even when empty, replacing what the interface call put in the record.
    record[F::cateProps] = cateProps;
    record.work.WorkText.clear();
    record.work.WorkList.clear();
    return true;
}

bool ReadSalePropertyFile(TItemContext& item)
{
    TItemPropertyService* service = item.PropertyService();
    if (!service)
        return true;
    TItemRecord& record = item.Record();
    // Get fills blocked when the download meets an access block; it is handed on only if the
    // download fails.
    TAccessCheck blocked;
    const TResult<TSalePropertyFiles::TAnswer> file = service->SaleFiles().Get(
        item.Client(), record[F::cid], [&item](const TWorkerLog& line) { item.Log(line); },
        &blocked);
    if (!file) {
        record.work.WorkList.clear();
        // The download hands the block to the run's access blocks once the attempt failed.
        item.Attempt().block = blocked;
        return item.Fail(file.ErrorText());
    }
    if (file.Value().cached)
        item.Log(TWorkerLog::Of(TWorkerEvent::SalePropertiesUpdating));
    // This list is what FixSalePropertyValues later checks aliases and custom values against.
    record.work.SalePropFileList = SalePropertiesOfFile(file.Value().text);
    // The file's aliases apply unless the interface is on and answered this item.
    if (!(item.Settings().Bool(TOption::IsTbInterface) && record.input.ApiAnswered)) {
        if (const TStatus applied = ApplySalePropertyFileAliases(file.Value().text, record);
            !applied) {
            record.work.WorkList.clear();
            return item.Fail(applied.ErrorText());
        }
    }
    item.Log(TWorkerLog::Of(TWorkerEvent::SalePropertiesUpdated));
    return true;
}

} // namespace shopharvest
