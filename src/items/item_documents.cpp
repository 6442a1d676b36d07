// The steps that read the documents an item page names besides itself: the detail data with
// the stock, sold count and freight, the auction price and the shop's member price; and the
// price and quantity steps that use them.

#include <limits>

#include "config/settings.h"
#include "engine/page_fetcher.h"
#include "items/download_item.h"
#include "items/record_fields.h"
#include "items/item_page_fields.h"
#include "support/balanced_block.h"
#include "support/host_tokens.h"
#include "support/json_reader.h"
#include "support/money.h"
#include "support/page_address.h"
#include "support/pattern.h"
#include "support/text.h"
#include "support/url_codec.h"

namespace shopharvest {

using namespace Qt::StringLiterals;
using F = TColumnField;
using TJson = nlohmann::ordered_json;

namespace {

// The cookie the detail-data service wants from a visitor who is not logged in.
constexpr QStringView kDetailCookie = u"t=0;_tb_token_=0;cookie2=0";

// A fetched document's text. When ok is false, the fetch has already failed the attempt and text
// is empty.
struct TDocument
{
    QString text;
    bool ok = false;
};

// A document the page names, fetched with the item page as Referer. A failed or empty answer
// fails the attempt with prefix + the fetch's reason.
TDocument FetchDocument(TItemContext& item, const QString& address, QStringView prefix,
                        std::optional<QString> cookie = std::nullopt)
{
    const TItemRecord& record = item.Record();
    // The address may be relative, so it is resolved against the record's page address. The item
    // link goes along as Referer, and the optional cookie is passed through as given.
    TPageResult page =
        FetchPage(item.Client(), {.url = ResolvePageAddress(address, record.PageAddress()),
                                  .referrer = record.link,
                                  .cookie = std::move(cookie)});
    // Fail always returns false. The caller only sees the default TDocument with ok false and
    // returns false itself, so the reason set here is the one the attempt ends with.
    if (!page.Ok()) {
        item.Fail(prefix + page.error.text);
        return {};
    }
    // An empty body fails the attempt as well, so no caller ever parses an empty document.
    if (page.text.isEmpty()) {
        item.Fail(prefix + u"访问的网页内容为空");
        return {};
    }
    return {std::move(page.text), true};
}

// The same prefix serves both detail-data paths and the too-deep JSON failure, so every detail
// failure reads alike.
QString DetailFailurePrefix()
{
    return u"下载宝贝相关信息失败！原因："_s;
}

// The promotional cascade: the price column shows the best price the page offers.
bool PromotionCascade(const TSettings& settings)
{
    // UDPrice 1 always turns the cascade on. UDPrice 0 turns it on only when BabyPrice_Add is 1.
    // Every other value picks one source or none, so there is no cascade.
    const int choice = settings.Int(TOption::UDPrice);
    return choice == 1 || (choice == 0 && settings.Int(TOption::BabyPrice_Add) == 1);
}

bool SoldCountNeeded(const TItemContext& item, const TItemSteps& steps)
{
    // The sold count is worth a fetch when the sold-count filter is on or when SellOut_Add is 1.
    // If neither holds, no sold-count document is requested.
    return steps.rules->FilterOn(item, TItemFilter::Sold) ||
           item.Settings().Int(TOption::SellOut_Add) == 1;
}

bool LocationOpen(const TItemContext& item)
{
    const TSettings& settings = item.Settings();
    // The location is fixed only when both province and city are set. An open location is on its
    // own enough to make either detail path fetch the detail document.
    const bool fixed =
        !settings.Text(TOption::UDProvince).isEmpty() && !settings.Text(TOption::UDCity).isEmpty();
    return !fixed && item.Record()[F::location_state].isEmpty();
}

// Text that is not a number, or is negative, reads as 0. Values beyond the qint32 range are
// capped, so "5000000000" gives 2147483647.
qint32 ReadCount(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        return 0;
    return qint32(std::min<qint64>(value, std::numeric_limits<qint32>::max()));
}

void SetFees(TItemRecord& record, QStringView text, QStringView post, QStringView express,
             QStringView ems)
{
    // Each fee column takes the capture of its own pattern in the same text, passed through
    // EmptyToZero.
    record[F::post_fee] = EmptyToZero(ExtractByPattern(text, post));
    record[F::express_fee] = EmptyToZero(ExtractByPattern(text, express));
    record[F::ems_fee] = EmptyToZero(ExtractByPattern(text, ems));
}

// Tmall's detail data: the freight is in its service block, or in the carriage text of older
// documents.
void TmallFreight(TItemRecord& record, QStringView document)
{
    // Documents without "carriage" are read from the balanced block after "serviceInfo". Older
    // documents carry a quoted carriage text, and there the fees sit in tb-rmb-num spans instead.
    if (!document.contains(u"carriage")) {
        const QString service = ExtractBalanced(document, u"\"serviceInfo\"", u"{", u"}", 1, false);
        // When the text says free shipping, the fee columns are not written and keep whatever they
        // held before.
        record.input.FreeShipping = service.contains(u"免运费");
        if (!record.input.FreeShipping)
            SetFees(record, service, u"平邮.*?</span>(.*?)\"", u"快递.*?</span>(.*?)\"",
                    u"EMS.*?</span>(.*?)\"");
        return;
    }
    const QString carriage = ExtractByPattern(document, u"carriage:'(.*?)'");
    record.input.FreeShipping = carriage.contains(u"免运费");
    if (!record.input.FreeShipping)
        SetFees(record, carriage, u"平邮.*?\"tb-rmb-num\">(.*?)<", u"快递.*?\"tb-rmb-num\">(.*?)<",
                u"EMS.*?\"tb-rmb-num\">(.*?)<");
}

// The first member named "default", depth first: an object value is searched before the
// member's own name is compared, then the objects of an array value. Recursive: node comes
// from ParseJson, which bounds its depth.
const TJson* FindDefault(const TJson& node)
{
    if (node.is_object()) {
        for (const auto& [name, value] : node.items()) {
            if (value.is_object()) {
                // The nested object is searched before this member's own name is compared. So a
                // member named "default" whose value is an object holding another "default" yields
                // the inner one. An earlier member's nested "default" also wins over a later
                // sibling named "default".
                if (const TJson* found = FindDefault(value))
                    return found;
            }
            if (name == "default")
                return &value;
            if (value.is_array()) {
                for (const TJson& element : value) {
                    if (element.is_object()) {
                        if (const TJson* found = FindDefault(element))
                            return found;
                    }
                }
            }
        }
    }
    return nullptr;
}

QString JsonText(const TJson& object, const char* name)
{
    const auto it = object.find(name);
    // A missing member and a non-string member both read as empty text, so callers cannot tell the
    // two apart.
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// Taobao's detail data is JSON: its first "default" postage names the fees. A document that
// is no JSON names none; one nested too deep to read fails the attempt.
bool TaobaoFreight(TItemContext& item, const QString& document)
{
    TItemRecord& record = item.Record();
    const TResult<TJson, TJsonError> json = ParseJson(document, u"宝贝详情数据");
    if (!json) {
        // Only a too-deep document fails the attempt. Any other parse error leaves the freight
        // columns untouched and lets the step go on.
        if (json.ErrorKind() == TJsonError::TooDeep)
            return item.Fail(DetailFailurePrefix() + json.ErrorText());
        return true;
    }
    const TJson* postage = FindDefault(json.Value());
    // The postage must be a non-empty array whose first element is an object. Anything else names
    // no fees and is not a failure.
    if (!postage || !postage->is_array() || postage->empty() || !postage->front().is_object())
        return true;
    const TJson& first = postage->front();
    QString text = JsonText(first, "postage");
    // A literal "null" postage falls back to the money member, labelled as an express fee so the
    // express pattern finds it. For example, money "12" gives the text "快递: 12", so express_fee
    // becomes 12. A "null" money leaves the text empty.
    if (text == u"null") {
        const QString money = JsonText(first, "money");
        text = money == u"null" ? QString() : u"快递: "_s + money;
    }
    const auto free = first.find("postageFree");
    // Only a JSON boolean true counts as free. A string or a number in postageFree reads as not
    // free.
    record.input.FreeShipping = free != first.end() && free->is_boolean() && free->get<bool>();
    SetFees(record, text, u"平邮.*?(\\d+(.\\d+)?)", u"快递.*?(\\d+(.\\d+)?)",
            u"EMS.*?(\\d+(.\\d+)?)");
    // Free shipping survives only when all three fee columns read "0". For example, postageFree
    // true with an express fee of 10 ends as not free.
    record.input.FreeShipping = record.input.FreeShipping && record[F::post_fee] == u"0" &&
                                record[F::express_fee] == u"0" && record[F::ems_fee] == u"0";
    return true;
}

bool TmallDetailData(TItemContext& item, const TItemSteps& steps)
{
    TItemRecord& record = item.Record();
    const TSettings& settings = item.Settings();
    const bool stockWanted = settings.Int(TOption::UDBabyNumberSel) == 0;
    const bool skuStockWanted = settings.Int(TOption::UDSaleNumberSel) == 0;
    // Freight is wanted when ShipCost is 0 or UDFreightFree is positive. SKU prices are wanted
    // when UDPrice is 3 or when the promotional cascade is on.
    const bool freightWanted =
        settings.Int(TOption::ShipCost) == 0 || settings.Int(TOption::UDFreightFree) > 0;
    const bool skuPricesWanted = settings.Int(TOption::UDPrice) == 3 || PromotionCascade(settings);
    if (stockWanted || skuStockWanted || freightWanted || skuPricesWanted || LocationOpen(item)) {
        // The page's wholeSibUrl names the detail document, with JSON backslashes stripped. A page
        // that names none skips the document without failing, leaving stock, SKUs and freight as
        // they were.
        const QString address =
            ExtractByPattern(record.input.PageHtml, u"\"wholeSibUrl\":\"(.*?)\"").remove(u'\\');
        if (!address.isEmpty()) {
            item.Log(TWorkerLog::Of(TWorkerEvent::DetailFetching));
            const TDocument detail = FetchDocument(item, address, DetailFailurePrefix());
            if (!detail.ok)
                return false;
            item.Log(TWorkerLog::Of(TWorkerEvent::DetailFetched));
            // A stock figure that is already known is kept. Otherwise only the first stock match
            // in the document is taken.
            if (stockWanted && record.input.DetailStock.isEmpty())
                record.input.DetailStock =
                    ExtractByPattern(detail.text, u"\"stock\":\\s*\"(\\d+)\"", u"$1", kFirstOnly);
            if (skuStockWanted)
                steps.properties->DetailSkus(item, detail.text);
            if (freightWanted)
                TmallFreight(record, detail.text);
            // PageSkuPrices runs after the stock and freight reads. When it returns false, the
            // step fails and the SKU price failure stands as the reason.
            if (skuPricesWanted && !steps.properties->PageSkuPrices(item, detail.text))
                return false;
        }
    }
    // The sold count comes from a separate apiItemInfo document. It is sought whether or not a
    // detail document was fetched, and a page without that address leaves the count as it was.
    if (!SoldCountNeeded(item, steps))
        return true;
    const QString address =
        ExtractByPattern(record.input.PageHtml, u"\"apiItemInfo\":\"(.*?)\"").remove(u'\\');
    if (address.isEmpty())
        return true;
    item.Log(TWorkerLog::Of(TWorkerEvent::SoldFetching));
    const TDocument sold = FetchDocument(item, address, u"下载已售出数量失败！原因：");
    if (!sold.ok)
        return false;
    item.Log(TWorkerLog::Of(TWorkerEvent::SoldFetched));
    // The service spells the key so.
    record.input.SoldCount = ReadCount(ExtractByPattern(sold.text, u",quanity:(\\d+)"));
    return true;
}

QString TaobaoDetailAddress(const TItemRecord& record)
{
    // The initApi address is URL-encoded. When the item link carries a key parameter, the text
    // from "key=" up to the next "&" is appended with "?" or "&", followed by a trailing "&". For
    // example, a link ending "?id=1&key=abc&x=2" appends "key=abc&".
    QString address =
        UrlEncodeUtf8(ExtractByPattern(record.input.PageHtml, u"\"initApi\"\\s*:\\s*\"(.*?)\""));
    if (MatchesPattern(record.link, u"[?&]key=")) {
        const QString key = ExtractByPattern(record.link, u"[?&](key=.*?)&", u"$1", kFirstOnly);
        address += (address.contains(u'?') ? u"&"_s : u"?"_s) + key + u'&';
    }
    return address.remove(u'\\');
}

bool TaobaoDetailData(TItemContext& item, const TItemSteps& steps)
{
    TItemRecord& record = item.Record();
    const TSettings& settings = item.Settings();
    // On this path the detail document also carries the sold count, so wanting it is one more
    // reason to fetch. No stock figure is read here, unlike the Tmall path.
    const bool soldWanted = SoldCountNeeded(item, steps);
    const bool freightWanted =
        settings.Int(TOption::ShipCost) == 0 || settings.Int(TOption::UDFreightFree) > 0;
    const bool skuPricesWanted = settings.Int(TOption::UDPrice) == 3 || PromotionCascade(settings);
    if (!soldWanted && !freightWanted && !skuPricesWanted && !LocationOpen(item))
        return true;
    const QString address = TaobaoDetailAddress(record);
    if (address.isEmpty())
        return true;
    item.Log(TWorkerLog::Of(TWorkerEvent::DetailFetching));
    // This service gets the fixed cookie of a visitor who is not logged in.
    const TDocument detail =
        FetchDocument(item, address, DetailFailurePrefix(), kDetailCookie.toString());
    if (!detail.ok)
        return false;
    item.Log(TWorkerLog::Of(TWorkerEvent::DetailFetched));
    if (soldWanted)
        record.input.SoldCount = ReadCount(ExtractByPattern(detail.text, u"\"sellCount\":(\\d+)"));
    // Freight is read before SKU prices. A too-deep document therefore fails here, before
    // PageSkuPrices sees it.
    if (freightWanted && !TaobaoFreight(item, detail.text))
        return false;
    if (skuPricesWanted && !steps.properties->PageSkuPrices(item, detail.text))
        return false;
    return true;
}

// The auction's price document: the starting price and the bid increment.
bool AuctionPrice(TItemContext& item, QString& price)
{
    TItemRecord& record = item.Record();
    const QString address = AuctionPriceAddress(record.input.PageHtml);
    if (address.isEmpty())
        return true;
    item.Log(TWorkerLog::Of(TWorkerEvent::AuctionFetching));
    // The page is fetched with GetPage, not FetchDocument, so an empty body does not fail the
    // attempt. In that case the increment falls back to "0" and the price to empty text.
    TPageResult page = GetPage(item.Client(), ResolvePageAddress(address, record.PageAddress()));
    if (!page.Ok())
        return item.Fail(u"下载拍卖价格失败！原因："_s + page.error.text);
    item.Log(TWorkerLog::Of(TWorkerEvent::AuctionFetched));
    record[F::auction_increment] = ExtractByPattern(page.text, u"J_AddPrice\\\\\">(.*?)元");
    if (record[F::auction_increment].isEmpty())
        record[F::auction_increment] = u"0"_s;
    // A starting price given as a range keeps its lower bound.
    price = LowerPriceBound(ExtractByPattern(page.text, u"J_InitPrice\\\\\">(.*?)元"));
    return true;
}

// The shop's member price, from the document the page names.
bool ShopVipPrice(TItemContext& item, QString& price)
{
    // The first shopVipUrl on the page is used, with backslashes stripped. A page that names none
    // gives no member price and no failure.
    const QString address = ExtractByPattern(item.Record().input.PageHtml,
                                             u"shopVipUrl:\\s?\"(.*?)\"", u"$1", kFirstOnly)
                                .remove(u'\\');
    if (address.isEmpty())
        return true;
    item.Log(TWorkerLog::Of(TWorkerEvent::VipPriceFetching));
    const TDocument document = FetchDocument(item, address, u"下载店铺Vip价格失败！原因：");
    if (!document.ok)
        return false;
    item.Log(TWorkerLog::Of(TWorkerEvent::VipPriceFetched));
    // The price is taken from the entry named "普通会员". An answer without that entry leaves the
    // price empty, which lets the cascade try the next source.
    price = ExtractByPattern(document.text, u"\"普通会员\",\"price\":\"(.*?)\"");
    return true;
}

// The limited-time discount in thousandths of the regular price, rounded half up at the cent.
QString DiscountPrice(QStringView page, TMoney regular)
{
    const QString promotion = ExtractByPattern(page, u"valLimitPromInfo: {(.*?)}");
    if (promotion.isEmpty())
        return {};
    bool ok = false;
    // Discount text that is not a number, or a regular price that is not positive, gives no
    // discount price. A discount of 850 yields 85% of the regular units before rounding.
    const qint64 discount = ExtractByPattern(promotion, u"discount.*?(\\d+)").toLongLong(&ok);
    if (!ok || regular.units <= 0)
        return {};
    return FormatMoney(RoundToCent(TMoney::FromUnits(regular.units * discount / 1000)));
}

// The promotional price of one source; false when a fetch it needed failed.
bool PromotionalPrice(TItemContext& item, const TItemSteps& steps, int source, TMoney regular,
                      QString& price)
{
    const TItemRecord& record = item.Record();
    // The sources are: 2, the limited-time discount; 3, the lowest SKU price; 4, the page's V1
    // member price; 5, the shop's member-price document; 6, a yuan figure in the subtitle column.
    // Any other number yields nothing. Only source 5 fetches anything, so it is the only one that
    // can return false.
    switch (source) {
    case 2:
        price = DiscountPrice(record.input.PageHtml, regular);
        return true;
    case 3:
        // The lowest SKU price is used only when it is positive. Zero leaves price untouched, so a
        // cascade moves on to the next source.
        if (const TMoney lowest = LowestSkuPrice(item); lowest.units > 0)
            price = FormatMoney(lowest);
        return true;
    case 4:
        price = ExtractByPattern(record.input.PageHtml, u"valVipPrices:{\"V1会员价\": \"(.*?)\"");
        return true;
    case 5:
        return ShopVipPrice(item, price);
    case 6:
        price = ExtractByPattern(record[F::subtitle], u"(\\d+(.\\d+)?)元");
        return true;
    default:
        return true;
    }
}

TMoney AmountOf(QStringView text)
{
    // Text that does not parse reads as zero money, so an empty price gives units 0.
    return ParseMoney(text.trimmed()).value_or(TMoney{});
}

} // namespace

bool ItemDetailDataStep(TItemContext& item, const TItemSteps& steps)
{
    // Both SKU maps are cleared before either path may fill them. A page with no detail address
    // therefore leaves them empty rather than holding earlier contents.
    item.Record().work.PriceSkuMap.Clear();
    item.Record().work.DetailSkuMap.Clear();
    // A page that names initApi takes the Taobao path; every other page takes the Tmall path.
    return item.Record().input.PageHtml.contains(u"\"initApi\"") ? TaobaoDetailData(item, steps)
                                                                 : TmallDetailData(item, steps);
}

bool ItemPriceStep(TItemContext& item, const TItemSteps& steps)
{
    TItemRecord& record = item.Record();
    const TSettings& settings = item.Settings();
    // All the price amounts and the ratio are reset, so an early return leaves no earlier values
    // behind.
    record.work.PriceAmount = {};
    record.columns.ExtraPriceAmount = {};
    record.work.BasePriceAmount = {};
    record.work.PriceRatio = 0;
    const int choice = settings.Int(TOption::UDPrice);

    QString price;
    // Choices above 6 read no page price. The amounts then stay zero, no promotion is sought, and
    // the price column is cleared after the price filter.
    if (choice <= 6) {
        price = ReadPagePrice(record.input.PageHtml);
        // The auction document is tried only when the page yields no price.
        if (price.isEmpty() && !AuctionPrice(item, price))
            return false;
    }
    const TMoney regular = AmountOf(price);

    QString promotion;
    const bool promotionWanted =
        (choice >= 1 && choice <= 6) || settings.Int(TOption::BabyPrice_Add) == 1;
    // UDPrice 1, or UDPrice 0 with BabyPrice_Add 1, tries sources 2 to 6 in order until one gives
    // a price. UDPrice 2 to 6 tries only that one source. A failed fetch in either case fails the
    // step.
    if (!price.isEmpty() && promotionWanted) {
        if (choice == 0 || choice == 1) {
            for (int source = 2; source <= 6 && promotion.isEmpty(); ++source) {
                if (!PromotionalPrice(item, steps, source, regular, promotion))
                    return false;
            }
        } else if (!PromotionalPrice(item, steps, choice, regular, promotion)) {
            return false;
        }
        // A promotional range such as "80 - 120" keeps its lower bound, "80".
        if (promotion.contains(u'-'))
            promotion = LowerPriceBound(promotion);
    }

    // With no promotion, the regular price fills both the working amount and the extra amount.
    if (promotion.isEmpty()) {
        record.work.PriceAmount = regular;
        record.columns.ExtraPriceAmount = regular;
    } else if (choice >= 1 && choice <= 6) {
        record.work.BasePriceAmount = regular;
        record.columns.ExtraPriceAmount = regular;
        record.work.PriceAmount = AmountOf(promotion);
        if (regular.units > 0)
            record.work.PriceRatio = double(record.work.PriceAmount.units) / double(regular.units);
        price = promotion;
    } else {
        record.work.PriceAmount = regular;
        record.columns.ExtraPriceAmount = AmountOf(promotion);
    }

    // The price filter judges the working price before any price rule applies. An item outside the
    // range is skipped, so no retry is spent on it.
    if (steps.rules->FilterOn(item, TItemFilter::Price) &&
        steps.rules->OutsideRange(item, TItemFilter::Price, record.work.PriceAmount)) {
        return item.Skip(FilterMessage(u"价格：", FormatMoney(record.work.PriceAmount)));
    }
    if (price.isEmpty()) {
        record[F::price].clear();
        return true;
    }
    // A price rule applies only to a positive working price. When it gives a result, both the
    // amount and the price text are replaced.
    if (record.work.PriceAmount.units > 0) {
        if (const std::optional<TMoney> ruled =
                steps.rules->PriceRule(item, TRuleTarget::Item, record.work.PriceAmount)) {
            record.work.PriceAmount = *ruled;
            price = FormatMoney(*ruled);
        }
    }
    record[F::price] = price;
    // For the Alibaba data format, the 【价格】 marker in the description is replaced with the final
    // price text.
    if (DataFormatFrom(settings) == TDataFormat::Alibaba)
        record[F::description] = ReplaceText(record[F::description], u"【价格】", price, true);
    return true;
}

bool ItemQuantityStep(TItemContext& item, const TItemSteps& steps)
{
    TItemRecord& record = item.Record();
    const TSettings& settings = item.Settings();
    const bool fixed = settings.Int(TOption::UDBabyNumberSel) == 1;
    // Selector 1 uses the fixed UDBabyNumber. Otherwise the detail stock is preferred, then the
    // page's quantity, and "100" when both are empty.
    QString text = fixed ? QString::number(settings.Int(TOption::UDBabyNumber))
                   : !record.input.DetailStock.isEmpty() ? record.input.DetailStock
                                                         : ReadPageQuantity(record.input.PageHtml);
    if (text.isEmpty())
        text = u"100"_s;
    bool ok = false;
    // Text that is not an int leaves Quantity at whatever value it already held, because this step
    // never resets it.
    const int quantity = text.trimmed().toInt(&ok);
    if (ok)
        record.work.Quantity = quantity;
    // The stock filter applies only to quantities read from the item, not to the fixed one, and it
    // skips the item instead of failing it.
    if (!fixed && steps.rules->FilterOn(item, TItemFilter::Stock) &&
        steps.rules->OutsideRange(item, TItemFilter::Stock, qint64(record.work.Quantity))) {
        return item.Skip(FilterMessage(u"库存数量：", QString::number(record.work.Quantity)));
    }
    if (const std::optional<qint64> ruled =
            steps.rules->QuantityRule(item, TRuleTarget::Item, record.work.Quantity))
        record.work.Quantity =
            qint32(std::clamp<qint64>(*ruled, 0, std::numeric_limits<qint32>::max()));
    record[F::num] = QString::number(record.work.Quantity);
    return true;
}

} // namespace shopharvest
