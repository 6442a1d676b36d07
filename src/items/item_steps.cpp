#include "items/item_steps.h"

#include "config/settings.h"
#include "items/data_format.h"
#include "items/item_context.h"
#include "items/property_service.h"
#include "items/sale_properties.h"
#include "support/host_tokens.h"
#include "support/pattern.h"

namespace shopharvest {

namespace {

// Tmall pages show no SKU stock of their own: it comes from the detail data.
bool IsTmallItem(const TDetailVar& record)
{
    static const QString kMall = ExpandHostsInPattern(u"^(https?:)?//[^/]*⟨mall⟩\\.(com|hk)(/|$)");
    return MatchesPattern(record.link, kMall);
}

} // namespace

bool TItemSteps::ApiProperties(TItemContext& item)
{
    return UpdateItemProperties(item);
}

bool TItemSteps::ReadSalePropertyFile(TItemContext& item)
{
    return shopharvest::ReadSalePropertyFile(item);
}

void TItemSteps::ReadDetailSkus(TItemContext& item, QStringView detailDocument)
{
    ReadDetailSkuStock(detailDocument, item.Record().DetailSkuMap);
}

bool TItemSteps::ReadPageSkuPrices(TItemContext& item, QStringView detailDocument)
{
    TDetailVar& record = item.Record();
    if (const TStatus read = shopharvest::ReadPageSkuPrices(record.PageHtml, detailDocument,
                                                            record.ApiSkuText, record.PriceSkuMap);
        !read)
        return item.Fail(read.ErrorText());
    record.SkuFlag = true;
    return true;
}

TMoney TItemSteps::LowestSkuPrice(const TItemContext& item) const
{
    return ParseMoney(item.Record().PriceSkuMap.LowestValue()).value_or(TMoney{});
}

bool TItemSteps::Skus(TItemContext& item)
{
    TDetailVar& record = item.Record();
    const TSettings& settings = item.Settings();
    const TSkuOptions options = SkuOptionsFrom(settings);
    TSkuRules rules;
    rules.price = [this, &item](TMoney price) { return SkuPriceRule(item, price); };
    rules.quantity = [this, &item](qint64 quantity) { return SkuQuantityRule(item, quantity); };
    BuildSkuList(record, options, rules, IsTmallItem(record));
    const TDataFormat format = DataFormatFrom(settings);
    if ((format == TDataFormat::SellerAssistant || format == TDataFormat::SellerAssistantV4) &&
        options.salePros && settings.Int(TOption::UserCategory) != 1)
        FixSalePropertyValues(record, options);
    return true;
}

bool TItemSteps::PaipaiStock(TItemContext& item)
{
    item.Record().PaipaiStockText.clear();
    return true;
}

} // namespace shopharvest
