/*
 * Works out which list pages to fetch and how to address them. It gives the first request address,
 * the current and total page numbers, the page range to read, a next-page template and then the
 * address of each page N, along with a row-count check and messages used while reading. The
 * per-kind data comes from ListLayout. ReadPageCount fills one TListPaging, ChoosePageRange clamps
 * it to the options, DeriveNextPageTemplate finds or builds a link and finishes it, and
 * PageAddress rewrites the template's page parameter. Later steps read fields the earlier ones
 * set, so the caller must call them in that order.
 */
#include "sources/page_stepping.h"

#include <optional>

#include <nlohmann/json.hpp>

#include <QStringDecoder>

#include "sources/list_layout.h"
#include "support/balanced_block.h"
#include "support/host_tokens.h"
#include "support/json_reader.h"
#include "support/page_address.h"
#include "support/pattern.h"
#include "support/text.h"
#include "support/url_codec.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using namespace AddressKind;

// Numbers read from pages: text that is no number leaves the value as it was.
void ReadLenient(int& target, QStringView text)
{
    bool ok = false;
    // toInt fails on empty text, on text with other characters and on values outside int range,
    // and each of these leaves target as it was. White space is trimmed first, so " 12 " gives 12.
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        target = value;
}

// Reads the same way as ReadLenient, but a failed read sets error, quoting the raw text, and
// returns false so the caller can stop. target changes only on success.
bool ReadStrict(int& target, QStringView text, QString& error)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        error = u"'"_s + text + u"' is not a valid integer value";
        return false;
    }
    target = value;
    return true;
}

// "3/10" gives the current page 3 and the total 10; anything else changes nothing.
void ReadPair(TListPaging& paging, QStringView text)
{
    // Each "a/b" is rewritten into two lines. The pair is used only when the result splits into
    // exactly two lines, so text holding two pairs, or none, leaves both fields unchanged.
    const QStringList lines =
        JoinedLines(ReplaceByPattern(text, u"(\\d+)/(\\d+)", u"$1\r\n$2", true));
    if (lines.size() != 2)
        return;
    ReadLenient(paging.currentPage, lines[0]);
    ReadLenient(paging.totalPages, lines[1]);
}

QString HostPart(QStringView address)
{
    return ExtractByPattern(address, u"(.*?\\.com)");
}

// Appends a query parameter after "?" or "&".
void AppendParameter(QString& address, QStringView parameter)
{
    // The separator depends on whether the address already has a query.
    address += address.contains(u'?') ? u'&' : u'?';
    address += parameter;
}

// Percent-decodes the query and accepts it only when the bytes are valid UTF-8 that give non-empty
// text. FirstPageRequestAddress adds the UTF-8 charset parameter only in that case.
bool DecodesToText(QStringView query)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(query.toLatin1());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError() && !text.isEmpty();
}

// The pager data of later search pages, which give the page count in their page config
// ("pager":{"data":{"pageSize":44,"totalCount":N,"currentPage":1}}) and may leave out the
// "totalPage" marker; nothing when the page has none or it gives no page size.
struct TPagerData
{
    // The currentPage from the data, raised to 1 when it is missing or lower.
    int current = 0;
    // The totalPage when the data gives a positive one; otherwise totalCount divided by size,
    // rounded up.
    int total = 0;
    // The pageSize, which is always positive in a returned value.
    int size = 0;
};

std::optional<TPagerData> LaterPagerData(QStringView page)
{
    // Takes the brace block after the "pager" key. Empty text means the page has no pager config.
    const QString pager = ExtractBalanced(page, u"\"pager\"", u"{", u"}", 1, true);
    if (pager.isEmpty())
        return std::nullopt;
    // A parse failure, or a document without a data object, gives nothing rather than an error, so
    // the callers fall through to their other readers.
    const TResult<nlohmann::ordered_json, TJsonError> document = ParseJson(pager, u"分页数据");
    if (!document || !document.Value().is_object() || !document.Value().contains("data") ||
        !document.Value()["data"].is_object())
        return std::nullopt;
    const nlohmann::ordered_json& data = document.Value()["data"];
    // Missing keys and non-integer values read as 0, so a page size written as a string counts as
    // absent.
    const auto number = [&data](const char* key) {
        const auto value = data.find(key);
        return value != data.end() && value->is_number_integer() ? value->get<long long>() : 0LL;
    };
    TPagerData found;
    found.size = int(number("pageSize"));
    // Without a positive size neither the total nor the page offsets can be worked out.
    if (found.size <= 0)
        return std::nullopt;
    found.current = int(std::max(number("currentPage"), 1LL));
    const long long count = number("totalCount");
    // With totalCount 100 and pageSize 44, the total is (100 + 43) / 44 = 3 pages.
    found.total = number("totalPage") > 0 ? int(number("totalPage"))
                                          : int((count + found.size - 1) / found.size);
    return found;
}

// Tries the search readers in a fixed order and returns at the first that applies. The order is
// JSON currentPage/totalPage (strict, kSearch only), the page-cur marker, the page-info pair, the
// pager config (kSearch only, when there is no bx-config), and last the bx-config numbers. Only
// the strict JSON reads and a bx-config without a size can fail.
bool SearchCount(TAddressKind kind, QStringView page, TListPaging& paging, QString& error)
{
    // With the totalPage marker present, a missing or unreadable number fails the whole count.
    if (kind == kSearch && page.contains(u"totalPage")) {
        return ReadStrict(paging.currentPage,
                          ExtractByPattern(page, u"\"currentPage\":(\\d+)", u"$1", kFirstOnly),
                          error) &&
               ReadStrict(paging.totalPages,
                          ExtractByPattern(page, u"\"totalPage\":(\\d+)", u"$1", kFirstOnly),
                          error);
    }
    const QString current = ExtractByPattern(page, u"class=\"page-cur\">(\\d+)<");
    if (!current.isEmpty()) {
        ReadLenient(paging.currentPage, current);
        // The total is looked for in two forms. If neither matches, totalPages keeps its earlier
        // value.
        QString total = ExtractByPattern(page, u"共(\\d+)页");
        if (total.isEmpty())
            total = ExtractByPattern(page, u"共.*?class=\"b\">(\\d+)<");
        ReadLenient(paging.totalPages, total);
        return true;
    }
    const QString info = ExtractByPattern(page, u"page-info\">(.*?)<", u"$1", kFirstOnly);
    if (!info.isEmpty()) {
        ReadPair(paging, info);
        return true;
    }
    const QString config = ExtractByPattern(
        ExtractByPattern(page, u"bx-name=\"pagination\"(.*?)</div>"), u"bx-config=\"(.*?)\"");
    if (config.isEmpty() && kind == kSearch) {
        if (const std::optional<TPagerData> pager = LaterPagerData(page)) {
            paging.currentPage = pager->current;
            paging.totalPages = pager->total;
            return true;
        }
    }
    // With an empty config all three values stay 0, and the size check below reports the failure.
    int count = 0;
    int offset = 0;
    int size = 0;
    ReadLenient(count, ExtractByPattern(config, u"count:'(\\d+)'"));
    ReadLenient(offset,
                ExtractByPattern(ExtractByPattern(config, u"goToUrl: '(.*?)'"), u"&s=(\\d+)"));
    ReadLenient(size, ExtractByPattern(config, u"size:(\\d+),"));
    if (size <= 0) {
        error = u"读取页码失败：页面的每页数量为0"_s;
        return false;
    }
    // For offset 88, size 44 and count 100, the current page is 88 / 44 + 1 = 3 and the total is
    // 100 / 44 = 2, plus 1 for the remainder, giving 3.
    paging.currentPage = offset / size + 1;
    paging.totalPages = count / size + (count % size != 0 ? 1 : 0);
    return true;
}

// Puts the kind's prefix in front of a pager link, unless the link is already absolute.
QString WithPrefix(QStringView prefix, const QString& link)
{
    // Links beginning with "//" count as absolute here too, so they get no prefix.
    if (link.startsWith(u"http://") || link.startsWith(u"https://") || link.startsWith(u"//"))
        return link;
    return prefix + link;
}

// The page size a pager link tells by its item offset: the next page starts at the current
// page times the page size.
void PageSizeFromOffset(TListPaging& paging, QStringView link)
{
    int offset = 0;
    // The pattern also accepts "&amp;s=" as pager HTML writes it, which is why the offset is group
    // 2. On page 2, a link with s=88 gives a page size of 88 / 2 = 44.
    ReadLenient(offset, ExtractByPattern(link, u"[\\?&](amp;)?s=(\\d+)", u"$2"));
    // On page 0 the size is left as it was, which avoids a division by zero. A link without s=
    // reads as offset 0 and so sets a page size of 0.
    if (paging.currentPage > 0)
        paging.pageSize = offset / paging.currentPage;
}

// Turns a raw next-page link into an absolute template by the layout's finish rule, setting
// paging.pageSize for the rules that can learn it. For kSearch the rule applies only to a link
// taken from the pager; links built from the address go the Plain way.
QString FinishTemplate(TAddressKind kind, const TListLayout& layout, bool fromPager, QString link,
                       QStringView address, QStringView page, TListPaging& paging)
{
    const TFinish finish = (kind == kSearch && !fromPager) ? TFinish::Plain : layout.finish;
    switch (finish) {
    case TFinish::HostFromOffset:
        PageSizeFromOffset(paging, link);
        return WithPrefix(HostPart(address), link);
    case TFinish::PrefixFromOffset:
        PageSizeFromOffset(paging, link);
        return WithPrefix(ExpandHosts(layout.finishPrefix), link);
    case TFinish::PrefixOnly:
        return WithPrefix(ExpandHosts(layout.finishPrefix), link);
    case TFinish::Pyjamas:
        // Applies the same host replacement FirstPageRequestAddress makes for the first pyjamas
        // page, so later pages are requested from where the first one was.
        return ReplaceText(link, ExpandHosts(u"http://neiyi.⟨market⟩.com/market/neiyi/shuiyi.php"),
                           ExpandHosts(u"http://imagine.⟨partner-search⟩.net/pajamasChannel.html"));
    case TFinish::HostFixedSize:
        paging.pageSize = layout.fixedPageSize;
        return WithPrefix(HostPart(address), link);
    case TFinish::HostOnly:
        return WithPrefix(HostPart(address), link);
    case TFinish::Mall3c: {
        // There are two 3c path forms. A search path "s/<n>---<x>-<number>" gives the number after
        // its dash group; any other path gives the first number after "l/" or "s/". That number is
        // divided by the current page, as with the &s= offset.
        const QString number = MatchesPattern(link, u"s/\\d+---[^-]*?-")
                                   ? ExtractByPattern(link, u"s/\\d+---[^-]*?-(\\d+)")
                                   : ExtractByPattern(link, u"[l,s]/\\D*?(\\d+)");
        int count = 0;
        ReadLenient(count, number);
        if (paging.currentPage > 0)
            paging.pageSize = count / paging.currentPage;
        return WithPrefix(ExpandHosts(u"http://list.3c.⟨mall⟩.com"), link);
    }
    case TFinish::PathFromOffset:
        PageSizeFromOffset(paging, link);
        return WithPrefix(ExtractByPattern(address, u"(.*?)\\?"), link);
    case TFinish::DotComSlash:
        return WithPrefix(ExtractByPattern(address, u"(.*?\\.com/)"), link);
    case TFinish::DotHtml:
        return WithPrefix(ExtractByPattern(address, u"(.*?\\.html)"), link);
    case TFinish::JsonPageSize:
        // The page size is read from the page text itself, and the link is returned as it stands,
        // without a prefix.
        ReadLenient(paging.pageSize, ExtractByPattern(page, u"\"pageSize\":\"(\\d+)\""));
        return link;
    case TFinish::Plain:
        break;
    }
    // For the two shop kinds, a search or view_shop pager link is pointed at tycategory.htm before
    // it is resolved.
    if (kind == kShop || kind == kMallShop) {
        link = ReplaceText(link, u"/search.htm", u"/tycategory.htm");
        link = ReplaceText(link, u"/shop/view_shop.htm", u"/tycategory.htm");
    }
    // Every space in the link becomes "+", but only when the keyword parameter, followed by
    // another parameter, holds a space.
    if (ExtractByPattern(link, u"&keyword=(.*?)&").contains(u' '))
        link.replace(u' ', u'+');
    // A link relative to the page (no host of its own) is resolved against the page's address.
    return ResolvePageAddress(link, address);
}

// kSearch ignores its layout, whose pager is null. It takes a balanced pagination-page div if
// present, or else the first pagination or tb-pagination div. Other kinds use the layout's pager
// pattern, and a null pattern gives an empty piece, which yields no link.
QString PagerPiece(TAddressKind kind, const TListLayout& layout, QStringView page)
{
    if (kind == kSearch) {
        constexpr QStringView kAnchor = u"<div class=\"pagination-page\">";
        if (page.contains(kAnchor))
            return ExtractBalanced(page, kAnchor, u"<div", u"</div>", 1, false);
        return ExtractByPattern(page, u"<div class=\"(tb-)?pagination\"(.*?)</div>", u"$2");
    }
    if (!layout.pager)
        return {};
    QString piece = ExtractByPattern(page, layout.pager);
    // Affiliate search has a second pager form, tried only when the layout's pattern finds
    // nothing.
    if (piece.isEmpty() && kind == kAffiliateSearch)
        piece = ExtractByPattern(page, u"<li class=\"pagination\">(.*?)</div>");
    return piece;
}

// The next-page link sits in the last anchor of the pager, so with two or more anchors only the
// last is examined. With one anchor or none, the whole piece is. Without any next mark, as on the
// last page, the result is empty.
QString NextLinkOfPager(QString piece)
{
    const QStringList links =
        JoinedLines(ExtractByPattern(piece, u"(<a\\s.*?>.*?</a>)", u"$1", kStripAndJoin));
    if (links.size() > 1)
        piece = links.last();
    constexpr QStringView kNextMarks[] = {u"J_SearchAsync next", u"page-next", u"class=\"next\"",
                                          u"title=\"下一页\"", u">下一页<"};
    if (std::none_of(std::begin(kNextMarks), std::end(kNextMarks),
                     [&piece](QStringView mark) { return piece.contains(mark); }))
        return {};
    // An href in double quotes is tried first, then one in single quotes.
    QString link = ExtractByPattern(piece, u"href=\"(.*?)\"");
    if (link.isEmpty())
        link = ExtractByPattern(piece, u"href='(.*?)'");
    return link;
}

// Appends parameter unless the address already matches present. For example, "&s=\\d+" with "&s=0"
// makes sure a template has an offset for PageAddress to rewrite.
QString WithParameter(QStringView address, QStringView present, QStringView parameter)
{
    QString out = address.toString();
    if (!MatchesPattern(out, present))
        out += parameter;
    return out;
}

} // namespace

QString FirstPageRequestAddress(TAddressKind kind, QStringView address)
{
    QString out = address.toString();
    // A hash-bang query is moved into the real query: "a?x=1#!q=2" becomes "a?q=2", so that part
    // survives the fragment cut below.
    if (out.contains(u"#!"))
        out = ReplaceByPattern(out, u"\\?.*?#!", u"?", false);
    out = ListPageRequestAddress(out);
    if (kind == kCategoryJson) {
        if (!out.contains(u"_input_charset")) {
            // The q value runs from "q=" to the next "&" or the end. An empty value, or one that
            // percent-decodes to UTF-8 text, gets the charset parameter; any other value does not.
            const QString query = ExtractByPattern(out, u"(&|/?)q=(.*?)($|&)", u"$2", kFirstOnly);
            if (query.isEmpty() || DecodesToText(query))
                AppendParameter(out, u"_input_charset=utf-8");
        }
        // The kCategoryJson layout reads JSON-style fields, and json=on is added only once.
        if (!out.contains(u"json=on"))
            AppendParameter(out, u"json=on");
    } else if (kind == kWomenswearRecommend) {
        out = ReplaceText(
            out, ExpandHosts(u"http://www.⟨market⟩.com/market/fashion/nvzhuangtuijian-v2.php"),
            ExpandHosts(u"http://imagine.⟨partner-search⟩.com/getProducts.html"));
    } else if (kind == kPyjamasMarket) {
        out = ReplaceText(out, ExpandHosts(u"http://neiyi.⟨market⟩.com/market/neiyi/shuiyi.php"),
                          ExpandHosts(u"http://imagine.⟨partner-search⟩.net/pajamasChannel.html"));
    }
    return out;
}

QString ListPageRequestAddress(QStringView address)
{
    // Drops everything from the first "#" on.
    return ReplaceByPattern(address, u"#.*", u"", false);
}

// Gives the fixed cookie text sent with the list requests of some kinds; empty text means none.
// ClearsListCookie is derived from it, so a kind added here changes that answer too.
QString FixedListCookie(TAddressKind kind)
{
    switch (kind) {
    case kShop:
    case kMallList:
    case kMallSupermarket:
    case kMall3cCategory:
    case kMall3cSearch:
        return u"tracknick=;t=9c41e07ab2d35f86c0e14a7b93d2f508;_tb_token_=0;cookie2=0"_s;
    case kCategoryJson:
        return u"mt=; cookie2=; _tb_token_="_s;
    default:
        return {};
    }
}

bool ClearsListCookie(TAddressKind kind)
{
    return !FixedListCookie(kind).isEmpty();
}

// Sets the kind-dependent flags; forbidCheckCode is copied through unchanged.
TListBlockRules ListBlockRules(TAddressKind kind, bool forbidCheckCode)
{
    TListBlockRules rules;
    rules.mallList = kind == kMallList;
    rules.jsonList = kind == kCategoryJson;
    rules.alisecCheck = kind == kShop || kind == kMallShop || kind == kSearch;
    rules.forbidCheckCode = forbidCheckCode;
    return rules;
}

bool IsGuestOrLoginList(TAddressKind kind)
{
    return kind == kCategoryJson || kind == kMallList;
}

// These are the two kinds whose first request FirstPageRequestAddress moves to the partner host.
bool ReadsListAsUtf8(TAddressKind kind)
{
    return kind == kWomenswearRecommend || kind == kPyjamasMarket;
}

// For three kinds, the page at the given address only leads to the list. This returns the address
// whose response holds the items, built from the address and page; every other kind gives nothing.
std::optional<QString> FollowUpListAddress(TAddressKind kind, QStringView address, QStringView page)
{
    switch (kind) {
    case kWeddingChannel: {
        // The channel page names the search keyword next to its own address.
        const QString prefix =
            EscapePatternText(ExtractByPattern(address, u"(.*?)\\?", u"$1", kFirstOnly));
        const QString keyword =
            ExtractByPattern(page, QString(prefix + u".*?>(.*?)<"), u"$1", kFirstOnly);
        // The channel address's page parameter is carried over, defaulting to page=1, so the
        // follow-up asks for the same page.
        QString pageParameter = ExtractByPattern(address, u"(page=\\d+)");
        if (pageParameter.isEmpty())
            pageParameter = u"page=1"_s;
        return ExpandHosts(u"http://wow.⟨market⟩.com/ajax/get_search_list.do?k=") +
               UrlEncode(keyword, true) + u"&pSize=40&isMerge=true&tracelog=hunqing&" +
               pageParameter;
    }
    case kKoubeiDetail:
        return ExtractByPattern(
            page,
            ExpandHostsInPattern(u"(http://koubei.mei.⟨market⟩.com/json/good_list.htm.*?)\""));
    case kLoveTag: {
        // The parameters sit between the 搜索参数 marker and the page:"N" entry, and each key: "value"
        // pair becomes key=value.
        const QString parameters =
            ExtractByPattern(page, u"搜索参数(.*?page:\"\\d+\")", u"$1", kFirstOnly);
        QString out = ExpandHosts(u"http://love.⟨market⟩.com/guang/async_search.htm?") +
                      ExtractByPattern(address, u"(market_id=\\d+)");
        for (const QString& line : JoinedLines(
                 ExtractByPattern(parameters, u"(\\S+):\\s*\"(.*?)\"", u"$1=$2", kJoinLines))) {
            // conditionParams and sp are left out; the other pairs are appended in page order.
            if (!line.contains(u"conditionParams=") && !line.contains(u"sp="))
                out += u'&' + line;
        }
        return out;
    }
    default:
        return std::nullopt;
    }
}

// Fills currentPage and totalPages by the kind's count rule. Most rules read leniently, so a
// number the page lacks keeps the value the caller set. Only the Search rule can return false.
bool ReadPageCount(TAddressKind kind, QStringView page, QStringView address, TListPaging& paging,
                   QString& error)
{
    const TListLayout& layout = ListLayout(kind);
    switch (layout.count) {
    case TCountRule::ShopPair: {
        // page-info is tried first and ui-page-s-len second; either is read as an "a/b" pair.
        QString pair = ExtractByPattern(page, u"page-info\">(.*?)<", u"$1", kFirstOnly);
        if (pair.isEmpty())
            pair = ExtractByPattern(page, u"ui-page-s-len\">(.*?)<", u"$1", kFirstOnly);
        ReadPair(paging, pair);
        return true;
    }
    case TCountRule::Pair:
        ReadPair(paging, ExtractByPattern(page, layout.currentPage));
        return true;
    case TCountRule::Separate:
        ReadLenient(paging.currentPage, ExtractByPattern(page, layout.currentPage));
        ReadLenient(paging.totalPages, ExtractByPattern(page, layout.totalPages));
        return true;
    case TCountRule::JumpBox:
    case TCountRule::JumpBoxMax: {
        // The jump box is the text from 到第 to the next ">", and its value attribute holds the
        // current page.
        const QString jumpBox = ExtractByPattern(page, u"到第(.*?)>");
        ReadLenient(paging.currentPage, ExtractByPattern(jumpBox, layout.currentPage));
        // For the market default list address the value read is taken one lower, so a value of 3
        // gives current page 2.
        if (address.contains(ExpandHosts(u"http://list.⟨market⟩.com/market/default.htm")))
            paging.currentPage -= 1;
        ReadLenient(
            paging.totalPages,
            ExtractByPattern(layout.count == TCountRule::JumpBoxMax ? QStringView(jumpBox) : page,
                             layout.totalPages));
        return true;
    }
    case TCountRule::Search:
        return SearchCount(kind, page, paging, error);
    case TCountRule::Womenswear:
    case TCountRule::LoveTag:
    case TCountRule::CommentStyle: {
        ReadLenient(paging.currentPage, ExtractByPattern(page, layout.currentPage));
        // -1 marks that no count was found, and totalPages then stays as it was. A count of 0
        // still gives 1 page.
        int items = -1;
        // For these three rules the layout's totalPages pattern captures an item count, not a page
        // count.
        ReadLenient(items, ExtractByPattern(page, layout.totalPages));
        if (items >= 0) {
            // For example, 85 items at 40 a page give 85 / 40 + 1 = 3, and 80 items also give 3.
            const int perPage = layout.count == TCountRule::Womenswear ? 40 : 20;
            paging.totalPages = items / perPage + 1;
            if (layout.count != TCountRule::LoveTag)
                paging.totalPages = std::min(paging.totalPages, 100);
        }
        return true;
    }
    case TCountRule::Pyjamas: {
        ReadLenient(paging.currentPage, ExtractByPattern(page, layout.currentPage));
        // A page without the current-page marker, or with 0 there, reads as page 1.
        if (paging.currentPage == 0)
            paging.currentPage = 1;
        // Every title="N" on the page is collected and the last is taken as the total. With none,
        // the total is 1, and it is never allowed below the current page.
        const QStringList numbers =
            JoinedLines(ExtractByPattern(page, layout.totalPages, u"$1", kStripAndJoin));
        ReadLenient(paging.totalPages, numbers.isEmpty() ? u"1"_s : numbers.last());
        paging.totalPages = std::max(paging.totalPages, paging.currentPage);
        return true;
    }
    case TCountRule::Wedding:
        // The current page comes from the address's page=N, which FollowUpListAddress carries over
        // from the channel address.
        ReadLenient(paging.currentPage, ExtractByPattern(address, layout.currentPage));
        ReadLenient(paging.totalPages, ExtractByPattern(page, layout.totalPages));
        return true;
    case TCountRule::HotSale: {
        const QString current = ExtractByPattern(page, layout.currentPage);
        if (!current.isEmpty())
            ReadLenient(paging.currentPage, current);
        // Hot-sale lists always count as 100 pages. ChoosePageRange then limits reading to
        // endPage.
        paging.totalPages = 100;
        return true;
    }
    case TCountRule::Bargain: {
        ReadLenient(paging.currentPage, ExtractByPattern(page, layout.currentPage));
        const QString paginator = ExtractByPattern(page, layout.totalPages);
        if (!paginator.isEmpty()) {
            const QStringList numbers =
                JoinedLines(ExtractByPattern(paginator, u">(\\d+)<", u"$1", kJoinLines));
            if (!numbers.isEmpty())
                ReadLenient(paging.totalPages, numbers.last());
        }
        return true;
    }
    }
    // Reached only for a count value outside the enum.
    return true;
}

// A single-page run reads just the current page. Otherwise the range runs from the later of
// startPage and the current page to the earlier of endPage and the total. Start 1, end 50, current
// 1 and total 12 give 1 to 12; start 15 with total 12 gives 15 to 12 and fails.
bool ChoosePageRange(TListPaging& paging, const TPageOptions& options, QString& error)
{
    if (options.singlePage) {
        paging.firstPage = paging.lastPage = paging.currentPage;
        return true;
    }
    paging.firstPage = std::max(options.startPage, paging.currentPage);
    paging.lastPage = std::min(options.endPage, paging.totalPages);
    if (paging.lastPage < paging.firstPage) {
        error = u"开始页码大于结束页码，请检查输入的“淘宝地址”页码和选项的页区间设置！"_s;
        return false;
    }
    return true;
}

// Builds the template for later pages and returns false with error when pages remain but no link
// can be found. It returns early with an empty template for a single-page run, or for a one-page
// range that the stored first page already covers. For kGlobalBrand, page is replaced by a reread,
// and the caller sees that replacement.
bool DeriveNextPageTemplate(TAddressKind kind, QStringView address, QString& page,
                            TListPaging& paging, const TPageOptions& options,
                            const TFirstPageReader& readFirstPage, QString& error)
{
    paging.nextTemplate.clear();
    if (options.singlePage ||
        (paging.firstPage >= paging.lastPage && paging.currentPage >= options.startPage))
        return true;

    const TListLayout& layout = ListLayout(kind);
    QString link;
    bool fromPager = false;
    switch (kind) {
    case kGlobalBrand: {
        // The next link is the paginator-next element's data-url, placed after the address's host
        // part.
        link = ExtractByPattern(page, u"paginator-next.*?data-url=\"(.*?)\"", u"$1", kFirstOnly);
        if (link.isEmpty())
            break;
        link = HostPart(address) + link;
        // Without list=1 the query is rebuilt from GmallAjaxPageStatus. A numeric "page" is quoted
        // first, then the quoted texts are paired as key and value: {"page":2,"q":"x"} gives
        // ?page=2&q=x.
        if (!address.contains(u"list=1")) {
            QString status = ExtractByPattern(page, u"GmallAjaxPageStatus = \\{(.*?)\\}");
            status = ReplaceByPattern(status, u"\"page\":(\\d+),", u"\"page\":\"$1\",", true);
            const QStringList values =
                JoinedLines(ExtractByPattern(status, u"\"(.*?)\"", u"$1", kStripAndJoin));
            for (qsizetype i = 0; i + 1 < values.size(); i += 2)
                link += (i == 0 ? u'?' : u'&') + values[i] + u'=' + values[i + 1];
            link = UrlEncodeIfWide(QString(link + u"&_input_charset=utf-8"));
        } else {
            // With list=1 the address's own query is reused.
            link += ExtractByPattern(address, u"(\\?.+)");
        }
        // The page number is set to the current page, so the reread asks for the page just read,
        // in this link's form.
        link = ReplaceByPattern(link, u"page=(\\d+)",
                                QString(u"page=" + QString::number(paging.currentPage)), false);
        QString readError;
        // Without a reader there is no reread, so this kind fails with the no-next-page message.
        const std::optional<QString> reread =
            readFirstPage ? readFirstPage(link, kind, readError) : std::nullopt;
        if (!reread) {
            error = readError.isEmpty() ? QString::fromUtf16(kNoNextPageMessage) : readError;
            return false;
        }
        // The reread text, with named entities decoded, replaces page for the caller.
        page = DecodeNamedEntities(*reread);
        break;
    }
    case kSportStyle:
        // Sport style uses a fixed page size of 40, and its template is the address with an offset
        // parameter.
        paging.pageSize = layout.fixedPageSize;
        link = WithParameter(address, u"&s=\\d+", u"&s=0");
        break;
    case kCategoryJson:
    case kWeddingChannel:
        // These kinds read no pager. The template is the address with an offset or page parameter
        // added at 0, for PageAddress to replace.
        link = WithParameter(address, u"&s=\\d+", u"&s=0");
        break;
    case kMarketAuction:
    case kLoveTag:
        link = WithParameter(address, u"&page=\\d+", u"&page=0");
        break;
    case kKoubeiDetail:
        // The next link is read from the next item of the page's list; without one there is no
        // template.
        link = ExtractByPattern(page, u"<li class=\"next\">.*?href=\"(.*?)\"");
        if (!link.isEmpty())
            link = WithPrefix(ExpandHosts(u"http://koubei.mei.⟨market⟩.com"), link);
        break;
    default:
        // kSearch has three address-based forms before the pager is read: the JSON page with its
        // strict page size, the bx-config goToUrl, and the pager config of later pages. data-value
        // parameters are removed from the address-based templates.
        if (kind == kSearch && page.contains(u"totalPage")) {
            if (!ReadStrict(paging.pageSize,
                            ExtractByPattern(page, u"\"pageSize\":(\\d+)", u"$1", kFirstOnly),
                            error))
                return false;
            link = ReplaceByPattern(WithParameter(address, u"&s=\\d+", u"&s=0"), u"data-value=\\d+",
                                    u"", false);
        } else if (kind == kSearch && page.contains(u"goToUrl")) {
            const QString pagination =
                ExtractByPattern(page, u"<div class=\"pagination\"(.*?)</div>");
            link = ExtractByPattern(pagination, u"goToUrl: '(.*?)'");
            if (!link.isEmpty())
                link = WithPrefix(ExpandHosts(u"http://s.⟨market⟩.com"), link);
            ReadLenient(paging.pageSize, ExtractByPattern(pagination, u"size:(\\d+),"));
        } else if (const std::optional<TPagerData> pager =
                       kind == kSearch ? LaterPagerData(page) : std::nullopt) {
            paging.pageSize = pager->size;
            link = ReplaceByPattern(WithParameter(address, u"&s=\\d+", u"&s=0"), u"data-value=\\d+",
                                    u"", false);
        } else {
            link = NextLinkOfPager(PagerPiece(kind, layout, page));
            fromPager = true;
        }
        break;
    }
    // An empty link from any branch, such as on a last page or a kind with no pager, ends with the
    // no-next-page message.
    if (link.isEmpty()) {
        error = QString::fromUtf16(kNoNextPageMessage);
        return false;
    }
    // A pager link without a scheme ("//host/path") takes the scheme of the page it is on.
    paging.nextTemplate = NormalizeAddress(ResolvePageAddress(
        FinishTemplate(kind, layout, fromPager, link, address, page, paging), address));
    return true;
}

// Rewrites the kind's page parameter in the template; a template without that parameter comes back
// unchanged. Offset kinds get (N - 1) times pageSize, so page 3 at 44 a page gives &s=88.
QString PageAddress(TAddressKind kind, const TListPaging& paging, int page)
{
    const QString& base = paging.nextTemplate;
    const QString number = QString::number(page);
    // The product is computed in 64 bits, so large page numbers times the page size cannot
    // overflow int.
    const QString offset = QString::number(qint64(page - 1) * paging.pageSize);
    const auto set = [](const QString& text, QStringView pattern, const QString& replacement) {
        return ReplaceByPattern(text, pattern, replacement, false);
    };
    switch (ListLayout(kind).pageParam) {
    case TPageParam::Offset:
        return set(base, u"&s=(\\d+)", u"&s=" + offset);
    case TPageParam::OffsetYp4p:
        return set(set(base, u"&s=(\\d+)", u"&s=" + offset), u"&yp4p_page=(\\d+)",
                   u"&yp4p_page=" + number);
    case TPageParam::Yp4p:
        return set(base, u"&yp4p_page=(\\d+)", u"&yp4p_page=" + number);
    case TPageParam::P:
        return set(base, u"&p=(\\d+)", u"&p=" + number);
    case TPageParam::Page:
        return set(base, u"page=(\\d+)", u"page=" + number);
    case TPageParam::PageNO:
        return set(base, u"pageNO=(\\d+)", u"pageNO=" + number);
    case TPageParam::Current:
        return set(base, u"current=(\\d+)", u"current=" + number);
    case TPageParam::Mall3cList:
        // The page number is the digits after the dash that ends the l/ segment: "l/x12-3" becomes
        // "l/x12-5" for page 5.
        return ReplaceByPattern(base, u"(l/\\D*?\\d+-)\\d+", QString(u"$1\\" + number), true);
    case TPageParam::Mall3cSearch:
        if (MatchesPattern(base, u"s/\\d+---[^-]*?-"))
            return ReplaceByPattern(base, u"(---[^-]*?-\\d+-)\\d+", QString(u"$1\\" + number),
                                    true);
        return ReplaceByPattern(base, u"(s/\\D*?\\d+-)\\d+", QString(u"$1\\" + number), true);
    case TPageParam::ShopPageNo:
        // Shop templates use pageNum when they contain it, and pageNo otherwise.
        if (base.contains(u"pageNum"))
            return set(base, u"pageNum=(\\d+)", u"pageNum=" + number);
        return set(base, u"pageNo=(\\d+)", u"pageNo=" + number);
    }
    // Reached only for a parameter value outside the enum.
    return base;
}

// The first page's rows are kept only when that page lies inside the range. Starting at page 3
// from page 1 stores nothing of page 1.
bool StoresFirstPage(const TListPaging& paging, const TPageOptions& options)
{
    return options.singlePage || paging.currentPage >= options.startPage;
}

// Returns nothing when no page is left, there is no template, or no thread is allowed. When the
// first page was not stored, firstPage itself is still to be read, so the count is one higher and
// the second value is firstPage - 1. First 1, last 5, stored, 3 threads gives min(3, 4) = 3 from
// 1; first 3, last 5, not stored gives min(3, 3) = 3 from 2.
std::optional<TPageWorkerPlan> PlanPageWorkers(const TListPaging& paging,
                                               const TPageOptions& options, int listThreads)
{
    const bool firstNotStored = paging.currentPage < options.startPage;
    // Equal first and last pages still leave one page to read when the page fetched first was
    // outside the range.
    const bool pagesLeft = paging.firstPage < paging.lastPage ||
                           (firstNotStored && paging.firstPage == paging.lastPage);
    if (!pagesLeft || paging.nextTemplate.isEmpty() || listThreads < 1)
        return std::nullopt;
    if (firstNotStored)
        return TPageWorkerPlan{std::min(listThreads, paging.lastPage - paging.firstPage + 1),
                               paging.firstPage - 1};
    return TPageWorkerPlan{std::min(listThreads, paging.lastPage - paging.firstPage),
                           paging.firstPage};
}

// Learns the page size from the row counts of pages that are not the last. An equal count settles
// it, a larger count becomes the new expectation with the old one kept, and a smaller count
// settles only when it matches an earlier expectation. Before settling, nothing is reported;
// afterwards, any other count gives a message. Expected 40 with pages of 44 and 44 raises the
// expectation to 44, then settles it.
QString TPageCountCheck::Check(int rows, bool isLastPage, QStringView address)
{
    if (isLastPage)
        return {};
    if (!m_settled) {
        if (rows == m_expected) {
            m_settled = true;
        } else if (rows > m_expected) {
            m_history.append(m_expected);
            m_expected = rows;
        } else if (m_history.contains(rows)) {
            m_settled = true;
            m_expected = rows;
        }
    }
    if (!m_settled || rows == m_expected)
        return {};
    return u"读取宝贝列表数量"_s + (rows < m_expected ? u"不足" : u"太多") + u"，当前读取了 " +
           QString::number(rows) + u" 个，每页数量应该为 " + QString::number(m_expected) +
           u" 个，\r\n本页链接：" + address;
}

QString ZeroRowsMessage(QStringView address)
{
    return u"读取宝贝列表数量为0，本页链接："_s + address;
}

QString ListReadFailedMessage(QStringView fetchError, QStringView address)
{
    return u"读取宝贝列表失败: "_s + fetchError + u"\r\n本页链接：" + address;
}

} // namespace shopharvest
