/*
 * Runs one attempt at one item. FetchPageInto puts the page into the record's input, the jump and
 * redirect steps may replace it, and GatherItemFields reads ids, seller, title, dates, detail data
 * and freight into the record, with the user's filters between those reads. The record then goes
 * to the layout's CompleteRecord. Every step returns true to go on. False means item.Fail or
 * item.Skip has set the attempt's message, and Skip also stops retries. Two scope guards in
 * DownloadItem copy the reached link back into the attempt and report any access block, on every
 * return.
 */
#include "items/download_item.h"

#include <algorithm>

#include <QScopeGuard>

#include "config/settings.h"
#include "engine/jump_link.h"
#include "engine/page_fetcher.h"
#include "items/data_format.h"
#include "items/description.h"
#include "items/item_page_fields.h"
#include "items/record_fields.h"
#include "support/unique_file.h"
#include "sources/address_kind.h"
#include "sources/list_extraction.h"
#include "support/clock.h"
#include "support/host_tokens.h"
#include "support/money.h"
#include "support/pattern.h"
#include "support/text.h"
#include "support/text_list.h"

namespace shopharvest {

using namespace Qt::StringLiterals;
using F = TColumnField;

namespace {

// The title of rows added by their address: the page names the item later.
constexpr QStringView kTitlePlaceholder = u"待定";
// Suffix shared by every filter message (FilterMessage, FreeShippingFilter).
constexpr QStringView kOutOfRange = u"，超出设定范围(选项—>自定义字段)，将跳过不下载...";

QString ForeignHostText(QStringView address)
{
    return u"下载失败！原因：访问网页时自动跳转到非淘宝(天猫)的网址（"_s + address + u"）";
}

// A HostRefused error carries the refused address in its text, so it gets the foreign-host
// message. Any other error appends its text to the generic failure, or the generic failure stands
// alone when the text is empty.
QString FetchFailureText(const TPageResult& page)
{
    if (page.error.kind == TFetchError::HostRefused)
        return ForeignHostText(page.error.text);
    return page.error.text.isEmpty() ? u"下载失败！"_s : u"下载失败！原因："_s + page.error.text;
}

// Tmall shows the whole item page only to an address marked with tbpm=3.
QString WithTmallMark(const QString& url)
{
    // Static, so the host tokens are expanded into these patterns only once. An address matching
    // neither pattern comes back unchanged.
    static const QString kItem = ExpandHostsInPattern(u"^https?://.*?item.⟨mall⟩.(com|hk)/.+");
    static const QString kDetail = ExpandHostsInPattern(u"^https?://.*?detail.⟨mall⟩.(com|hk)/.+");
    if (!MatchesPattern(url, kItem) && !MatchesPattern(url, kDetail))
        return url;
    // An address that already has a query gets "&tbpm=3", so ".../item.htm?id=1" becomes
    // ".../item.htm?id=1&tbpm=3". One without a query gets "?tbpm=3".
    return url + (url.contains(u'?') ? u"&tbpm=3"_s : u"?tbpm=3"_s);
}

// Fetches url as the item page into PageHtml. A promotion link that passes through a jump page
// is followed at once: the current link becomes the jump's destination, asked for with the
// Referer the jump gives.
bool FetchPageInto(TItemContext& item, const QString& url, std::optional<QString> referrer)
{
    TItemRecord& record = item.Record();
    // Item pages are read from the marketplace's own hosts only; the rule is asked at every hop.
    TFetchRequest request{.url = WithTmallMark(url),
                          .referrer = std::move(referrer),
                          .hostAllowed = IsMarketplaceHost};
    TPageResult page = FetchPage(item.Client(), request);
    // Only the last redirect location is checked, and only one jump is followed. An empty
    // destination keeps the first page as fetched.
    if (page.Ok() && !page.locations.isEmpty() && IsJumpLinkLocation(page.locations.last())) {
        const QString destination = JumpLinkDestination(page.locations.last());
        if (!destination.isEmpty()) {
            // The record's link moves to the destination, so the keepLink guard in DownloadItem
            // stores it and a retry starts past the jump.
            record.link = destination;
            request.url = WithTmallMark(destination);
            request.referrer = JumpLinkReferer(page.locations.last());
            page = FetchPage(item.Client(), request);
        }
    }
    // A login redirect, a check code or a limit instead of the item; the download hands it to
    // the run's access blocks once the attempt has failed.
    if (const TAccessCheck check = ClassifyItemAnswer(page, page.Ok() ? page.text : QString());
        check.kind != TAccessBlockKind::None) {
        // The block is only recorded here. DownloadItem's reportBlock guard hands it to the run's
        // access blocks after the attempt returns. A failed fetch passes empty text, so only the
        // page result itself is classified.
        item.Attempt().block = check;
        return item.Fail(QString::fromUtf16(
            check.kind == TAccessBlockKind::Login ? kLoginBlockText : kIpLimitBlockText));
    }
    // This runs after the access check, so a blocked answer gets the block message rather than a
    // plain fetch failure.
    if (!page.Ok())
        return item.Fail(FetchFailureText(page));
    if (page.text.isEmpty())
        return item.Fail(u"下载失败！原因：访问的网页内容为空，无法提取宝贝信息！"_s);
    record.input.PageHtml = std::move(page.text);
    record.input.PageUrl = page.finalUrl;
    // Every encoding other than UTF-8 is marked here. ReadSellerNick later decodes escapes as
    // Utf8OrGbk because of this flag.
    record.input.PageIsGbk = page.encoding != TPageEncoding::Utf8;
    return true;
}

// The current link moves to target and the item page is fetched again from there.
bool FollowTo(TItemContext& item, const QString& target)
{
    // The link is set even when it is empty. The keepLink guard ignores an empty link, so a retry
    // keeps the previous address.
    item.Record().link = target;
    if (target.isEmpty())
        return item.Fail(u"下载失败！原因：页面中没有找到宝贝的链接！"_s);
    return FetchPageInto(item, target, std::nullopt);
}

// On the two auction hosts, a page with a featured-item block is followed to the first href after
// the block's marker. Every other page passes through unchanged.
bool FeaturedItemJump(TItemContext& item)
{
    TItemRecord& record = item.Record();
    QString taken;
    if (record.link.contains(ExpandHosts(u"http://re.⟨market⟩.com/eauction")) &&
        record.input.PageHtml.contains(u"class=\"featuredTitle\"")) {
        taken = ExtractByPattern(record.input.PageHtml, u"class=\"featuredTitle\".*?href=\"(.*?)\"",
                                 u"$1", kFirstOnly);
    } else if (record.link.contains(ExpandHosts(u"http://detail.ai.⟨market⟩.com/iauction")) &&
               record.input.PageHtml.contains(u"id=\"aitaobao_featuredItem\"")) {
        taken =
            ExtractByPattern(record.input.PageHtml,
                             u"id=\"aitaobao_featuredItem\".*?href=\"(.*?)\"", u"$1", kFirstOnly);
    } else {
        return true;
    }
    return FollowTo(item, NormalizeAddress(taken));
}

bool GroupBuyJump(TItemContext& item)
{
    TItemRecord& record = item.Record();
    // A group-buy page is followed to its first item.htm link. When none is found, FollowTo fails
    // the attempt with the no-link message.
    if (!record.link.contains(ExpandHosts(u"http://detail.ju.⟨market⟩.com/home.htm")) &&
        !record.link.contains(ExpandHosts(u"http://ju.⟨market⟩.com/tg/home.htm")))
        return true;
    return FollowTo(item, ExtractByPattern(record.input.PageHtml,
                                           ExpandHostsInPattern(
                                               u"href=\"(http://item.⟨market⟩.com/item.htm.*?)\""),
                                           u"$1", kFirstOnly));
}

// Pages that only send the browser on to the same item on another host.
bool ScriptRedirect(TItemContext& item, QStringView script, QStringView target)
{
    TItemRecord& record = item.Record();
    if (!record.input.PageHtml.contains(ExpandHosts(script)))
        return true;
    return FollowTo(item, ExpandHosts(target) +
                              ExtractByPattern(record.link, u"(id=\\d+)", u"$1", kFirstOnly));
}

// The nick is read decoded, so the user's lines meet the nick as the shop shows it.
bool ShopFilters(TItemContext& item)
{
    const QString& nick = item.Record().input.sellerNick;
    // No nick means neither shop list can apply.
    if (nick.isEmpty())
        return true;
    const QString prefix = u"当前宝贝所在的店铺旺旺："_s + nick;
    const QStringList& wanted = item.Settings().List(TWordList::DownNick);
    // A list of blank lines names no shop: it keeps every item.
    const bool wantedNamed = std::any_of(wanted.begin(), wanted.end(),
                                         [](const QString& line) { return !line.isEmpty(); });
    // The wanted list is checked before the excluded list. Both end in Skip, so a filtered shop is
    // never retried.
    if (wantedNamed && !ListContainsAny(wanted, nick))
        return item.Skip(prefix + u" 不在指定的旺旺列表(选项—>自定义字段)里面，将跳过不下载...");
    if (ListContainsAny(item.Settings().List(TWordList::NotDownNick), nick))
        return item.Skip(prefix + u" 在过滤的旺旺列表(选项—>自定义字段)里面，将跳过不下载...");
    return true;
}

bool TitleStep(TItemContext& item, const TItemSteps& steps)
{
    TItemRecord& record = item.Record();
    QString title = ReadTitle(record.input.PageHtml);
    // An empty title bypasses the keyword filter and the rewrite, but it is still written to the
    // title column.
    if (!title.isEmpty()) {
        if (const QString line = steps.rules->NotDownloadTitleLine(item, title); !line.isEmpty()) {
            return item.Skip(u"当前宝贝标题中包含特定关键词：“"_s + line +
                             u"”在过滤列表(选项—>自定义字段)里面，该宝贝将跳过不下载...");
        }
        title = steps.rules->RewriteTitle(item, title);
    }
    record[F::title] = title;
    // The attempt opened with the placeholder title, so the start line is logged now with the real
    // title, once per attempt.
    if (record.work.TitlePending) {
        const TItemAttempt& attempt = item.Attempt();
        item.Log(TWorkerLog::ItemStarting(attempt.ordinal, attempt.total, attempt.retry, title));
        record.work.TitlePending = false;
    }
    return true;
}

bool DateFilters(TItemContext& item, const TItemSteps& steps)
{
    struct TDateFilter
    {
        TItemFilter filter;
        QStringView label;
        QDateTime TItemInput::*date;
    };
    // Each entry ties a filter to its log label and to the TItemInput date it compares. The first
    // date out of range skips the item.
    static constexpr TDateFilter kFilters[] = {
        {TItemFilter::Created, u"发布时间：", &TItemInput::CreatedTime},
        {TItemFilter::Listed, u"上架时间：", &TItemInput::ListTime},
        {TItemFilter::Modified, u"修改时间：", &TItemInput::ModifiedTime},
        {TItemFilter::Delisted, u"下架时间：", &TItemInput::DelistTime},
    };
    const TItemRecord& record = item.Record();
    for (const TDateFilter& filter : kFilters) {
        if (!steps.rules->FilterOn(item, filter.filter))
            continue;
        // Without the item's own dates every item would be compared as made "now".
        if (!record.input.DatesRead) {
            // chopped(1) drops the label's trailing full-width colon, e.g. "发布时间：" becomes "发布时间".
            item.Log(TWorkerLog::DateFilterSkipped(filter.label.chopped(1).toString()));
            continue;
        }
        const QDateTime& date = record.input.*filter.date;
        if (steps.rules->OutsideRange(item, filter.filter, date))
            return item.Skip(FilterMessage(filter.label, FormatRecordTime(date)));
    }
    return true;
}

bool FreightStep(TItemContext& item)
{
    TItemRecord& record = item.Record();
    // The record's current free-shipping flag and fees are passed in with the page. All four
    // returned values are then written back over them.
    const TFreight freight =
        FreightFromPage(record.input.PageHtml, {record.input.FreeShipping, record[F::post_fee],
                                                record[F::express_fee], record[F::ems_fee]});
    record.input.FreeShipping = freight.freeShipping;
    record[F::post_fee] = freight.postFee;
    record[F::express_fee] = freight.expressFee;
    record[F::ems_fee] = freight.emsFee;
    return true;
}

bool FreeShippingFilter(TItemContext& item)
{
    const int choice = item.Settings().Int(TOption::UDFreightFree);
    const bool free = item.Record().input.FreeShipping;
    // Option 1 keeps only free-shipping items and option 2 only non-free ones; any other value
    // keeps all. For example, choice 1 with a non-free item skips it as "不包邮".
    if ((choice == 1 && !free) || (choice == 2 && free))
        return item.Skip(u"当前宝贝"_s + (free ? u"包邮" : u"不包邮") + kOutOfRange);
    return true;
}

bool SalePropertyFile(TItemContext& item, const TItemSteps& steps)
{
    const TSettings& settings = item.Settings();
    const TDataFormat format = DataFormatFrom(settings);
    // The sale-property file is only made for the two seller-assistant formats, with IsSalePros on
    // and UserCategory not 1.
    if (format != TDataFormat::SellerAssistant && format != TDataFormat::SellerAssistantV4)
        return true;
    if (!settings.Bool(TOption::IsSalePros) || settings.Int(TOption::UserCategory) == 1)
        return true;
    // A missing category is a Fail, not a Skip, so the attempt stays retryable.
    if (item.Record()[F::cid].isEmpty())
        return item.Fail(u"很抱歉，无法查询宝贝所属类目，没法下载对应销售属性文件！"_s);
    return steps.properties->SalePropertyFile(item);
}

} // namespace

QString TItemRules::RewriteTitle(TItemContext&, const QString& title)
{
    // The base rule only cleans the page title.
    return CleanPageTitle(title);
}

QString FilterMessage(QStringView label, QStringView value)
{
    // For example, label "已售出数量：" and value "12" give "当前宝贝已售出数量：12" followed by kOutOfRange.
    return u"当前宝贝"_s + label + value + kOutOfRange;
}

bool FetchItemPage(TItemContext& item)
{
    // The first fetch sends the link itself as its Referer.
    return FetchPageInto(item, item.Record().link, item.Record().link);
}

bool GatherItemFields(TItemContext& item, const TItemSteps& steps)
{
    TItemRecord& record = item.Record();
    const TSettings& settings = item.Settings();

    // The delisted check runs on the page as first fetched, before any jump replaces it.
    if (settings.Bool(TOption::FilterSoldOut) && IsDelistedPage(record.input.PageHtml))
        return item.Skip(u"此宝贝已下架，软件不再下载，如需下载，请在选项里面修改设置！"_s);
    // Each jump step either passes the page through or replaces PageHtml and the link. Later reads
    // see only the final page.
    if (!FeaturedItemJump(item) || !GroupBuyJump(item))
        return false;
    if (!ScriptRedirect(item,
                        u"window.location.href='http://detail.⟨mall⟩.com/item.htm'+"
                        u"window.location.search",
                        u"http://detail.⟨mall⟩.com/item.htm?"))
        return false;
    if (!ScriptRedirect(item,
                        u"window.location.href='http://meal.⟨market⟩.com/item.htm'+"
                        u"window.location.search",
                        u"http://meal.⟨market⟩.com/item.htm?"))
        return false;
    record[F::num_id] = ReadItemId(record.input.PageHtml, record.link);
    // A trade snapshot may lack an item id and still go on. Any other page without one fails, and
    // the attempt stays retryable.
    if (record[F::num_id].isEmpty() && !IsTradeSnapshot(record.input.PageHtml))
        return item.Fail(
            u"很抱歉，当前下载的宝贝不存在，可能下载速度太快无法打开、已下架或者被转移！"_s);
    record.input.sellerNick =
        ReadSellerNick(record.input.PageHtml,
                       record.input.PageIsGbk ? TEscapeCharset::Utf8OrGbk : TEscapeCharset::Utf8);
    if (!ShopFilters(item))
        return false;
    const TShopIds ids = ReadShopIds(record.input.PageHtml);
    record.input.shopId = ids.shopId;
    record.input.userId = ids.userId;
    if (!TitleStep(item, steps))
        return false;
    ReadCategory(item);
    if (!steps.properties->ItemProperties(item))
        return false;
    // The modified column takes the list time before the date filters run, so a filtered item has
    // already set it.
    record[F::modified] = FormatRecordTime(record.input.ListTime);
    if (!DateFilters(item, steps))
        return false;
    // The stop request is checked before the detail-data step asks for another document.
    if (!item.SafePoint())
        return item.Fail(QString::fromUtf16(kFetchStoppedText));
    if (!ItemDetailDataStep(item, steps))
        return false;
    // The sold filter comes after the detail data, because that step supplies SoldCount.
    if (steps.rules->FilterOn(item, TItemFilter::Sold) &&
        steps.rules->OutsideRange(item, TItemFilter::Sold, qint64(record.input.SoldCount)))
        return item.Skip(FilterMessage(u"已售出数量：", QString::number(record.input.SoldCount)));
    // The && chain stops at the first step that returns false.
    return FreightStep(item) && FreeShippingFilter(item) && SalePropertyFile(item, steps);
}

bool DownloadItem(TItemContext& item, const TItemSteps& steps, const TRecordCompletion& layout)
{
    TItemAttempt& attempt = item.Attempt();
    TItemRecord& record = item.Record();
    // Reset on every attempt, since an earlier Skip may have cleared it.
    attempt.retryAllowed = true;
    // The listed link is captured only on the first try. Later retries start from the link the
    // jumps reached, which keepLink wrote back.
    if (attempt.retry == 0)
        attempt.listedLink = attempt.link;
    record.link = attempt.link;
    record.listedLink = attempt.listedLink;
    // A retry starts from the address the jumps of this attempt reached.
    const auto keepLink = qScopeGuard([&attempt, &record] {
        if (!record.link.isEmpty())
            attempt.link = record.link;
    });

    // Cleared here so a block from a previous attempt is not reported again by reportBlock.
    attempt.block = {};
    const auto reportBlock = qScopeGuard([&item, &steps] {
        if (item.Attempt().block.kind != TAccessBlockKind::None)
            steps.accessBlocks->AccessBlocked(item, item.Attempt().block);
    });

    // Rows added by address carry the placeholder title. They log an opening line now, and
    // TitleStep logs the start line once the real title is read.
    const bool titlePending = attempt.title == kTitlePlaceholder;
    item.Log(titlePending ? TWorkerLog::ItemOpening(attempt.retry)
                          : TWorkerLog::ItemStarting(attempt.ordinal, attempt.total, attempt.retry,
                                                     attempt.title));
    if (!FetchItemPage(item))
        return false;

    const TSettings& settings = item.Settings();
    // The record is reset only after a successful fetch, with its defaults stamped with the
    // current local second. A failed fetch leaves the record as it was.
    ResetItemRecord(record, RecordDefaultsFrom(settings, CurrentLocalSecond()));
    record.work.TitlePending = titlePending;
    // UDSubTitle set to 1 turns subtitle reading off.
    if (settings.Int(TOption::UDSubTitle) != 1)
        record[F::subtitle] = ReadSubtitle(record.input.PageHtml);

    if (!GatherItemFields(item, steps))
        return false;
    // The stop request is checked again before the layout completes the record.
    if (!item.SafePoint())
        return item.Fail(QString::fromUtf16(kFetchStoppedText));
    return layout.CompleteRecord(item, steps);
}

} // namespace shopharvest
