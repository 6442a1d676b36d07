/*
 * Base implementations of the download seams. The access-block resolver hands a blocked page to
 * the run's gate. The property steps pass work to the property and SKU readers, which write into
 * the record's working SKU maps. Skus passes the run's price and quantity rules to the SKU builder
 * as callbacks, then fixes sale-property values for the two seller-assistant layouts.
 * LowestSkuPrice reads the map that PageSkuPrices fills, so it gives 0 before that step has run.
 */
#include "items/item_steps.h"

#include "config/settings.h"
#include "engine/access_gate.h"
#include "items/data_format.h"
#include "items/item_context.h"
#include "items/property_service.h"
#include "items/sale_properties.h"
#include "support/host_tokens.h"
#include "support/pattern.h"

namespace shopharvest {

namespace {

// Tmall pages show no SKU stock of their own: it comes from the detail data.
bool IsTmallItem(const TItemRecord& record)
{
    // Built once on the first call; the local static's initialisation is thread-safe, which
    // matters because steps run on worker threads. The ⟨mall⟩ token is expanded by
    // ExpandHostsInPattern, and the pattern also accepts a scheme-relative "//host" link.
    static const QString kMall = ExpandHostsInPattern(u"^(https?:)?//[^/]*⟨mall⟩\\.(com|hk)(/|$)");
    return MatchesPattern(record.link, kMall);
}

} // namespace

void TAccessBlockResolver::AccessBlocked(TItemContext& item, const TAccessCheck& check)
{
    // Without a gate, the block is only the failure the attempt already carries.
    TAccessGate* gate = item.AccessGate();
    if (!gate)
        return;
    const TFetchSettings& settings = item.Client().Settings();
    // The cookie is reported only when the callback exists, returns true and a cookie is set;
    // otherwise sentLogin stays empty.
    const bool loginSent = settings.loginCookieWanted && settings.loginCookieWanted() &&
                           !settings.loginCookie.isEmpty();
    TBlockReport report;
    report.check = check;
    report.propertyFiles = check.propertyFiles;
    report.sentLogin = loginSent ? settings.loginCookie : QString();
    report.resolutionsAtStart = item.Attempt().blockResolutions;
    QString unused;
    // The gate's text output is discarded; only an Uncounted outcome marks the attempt, so it uses
    // up no retry.
    item.Attempt().uncounted = gate->Blocked(report, unused) == TBlockOutcome::Uncounted;
}

bool TPropertySteps::ItemProperties(TItemContext& item)
{
    return UpdateItemProperties(item);
}

bool TPropertySteps::SalePropertyFile(TItemContext& item)
{
    return ReadSalePropertyFile(item);
}

void TPropertySteps::DetailSkus(TItemContext& item, QStringView detailDocument)
{
    ReadDetailSkuStock(detailDocument, item.Record().work.DetailSkuMap);
}

bool TPropertySteps::PageSkuPrices(TItemContext& item, QStringView detailDocument)
{
    TItemRecord& record = item.Record();
    // A failed read ends the attempt with the reader's message, and SkuFlag is set only after a
    // successful read.
    if (const TStatus read =
            shopharvest::ReadPageSkuPrices(record.input.PageHtml, detailDocument,
                                           record.input.ApiSkuText, record.work.PriceSkuMap);
        !read)
        return item.Fail(read.ErrorText());
    record.work.SkuFlag = true;
    return true;
}

TMoney LowestSkuPrice(const TItemContext& item)
{
    // An unparsable lowest value gives a zero amount instead of failing.
    return ParseMoney(item.Record().work.PriceSkuMap.LowestValue()).value_or(TMoney{});
}

bool TPropertySteps::Skus(TItemContext& item, const TItemRules& rules)
{
    TItemRecord& record = item.Record();
    const TSettings& settings = item.Settings();
    const TSkuOptions options = SkuOptionsFrom(settings);
    TSkuRules skuRules;
    // The lambdas capture rules and item by reference, so they are valid only while BuildSkuList
    // runs; both use the Sku target so the rules can tell an SKU value from the item's own.
    skuRules.price = [&rules, &item](TMoney price) {
        return rules.PriceRule(item, TRuleTarget::Sku, price);
    };
    skuRules.quantity = [&rules, &item](qint64 quantity) {
        return rules.QuantityRule(item, TRuleTarget::Sku, quantity);
    };
    BuildSkuList(record, options, skuRules, IsTmallItem(record));
    const TDataFormat format = DataFormatFrom(settings);
    if ((format == TDataFormat::SellerAssistant || format == TDataFormat::SellerAssistantV4) &&
        options.salePros && settings.Int(TOption::UserCategory) != 1)
        FixSalePropertyValues(record, options);
    return true;
}

} // namespace shopharvest
