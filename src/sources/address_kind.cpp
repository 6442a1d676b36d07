/*
 * Brings typed or scraped addresses into one form and sorts them into address kinds.
 * NormalizeAddress cleans entities, escapes, spaces, fragments, a tracking parameter, and the case
 * of the scheme and host. ClassifyAddress then tests the item patterns first, then the kind rules
 * in order; two rule entries hand off to SearchHostKind or ListHostKind, which read the kind from
 * the address text. All patterns are built once, with host names filled in, in a static shared by
 * every call. The rest answers questions about a kind: its display name, shop family, login
 * cookie, list job, and a change after the first page.
 */
#include "sources/address_kind.h"

#include <array>
#include <vector>

#include "support/host_tokens.h"
#include "support/pattern.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using namespace AddressKind;

// Item pages of every host the marketplace serves them from. The dots match any character,
// as they always have: addresses that relied on it keep their kind.
constexpr const char16_t* kItemPatterns[] = {
    u"^http://.*?(item|meal).(beta.)?(lp.)?⟨market⟩.com/.+",
    u"^http://.+?.⟨market⟩.com/item.htm\\?.+",
    u"^http://.*?item.⟨mall⟩.(com|hk)/.+",
    u"^http://.*?detail.⟨mall⟩.(com|hk)/.+",
    u"^http://.*?detail.yao.⟨pharmacy⟩.(com|hk)/.+",
    u"^http://(detail.)?ju.⟨market⟩.com/(tg/)?home.htm(l)?\\?.+",
    u"^http://wt.⟨market⟩.com/detail.htm(l)?\\?.+",
    u"^http://spu.⟨mall⟩.com/.+",
    u"^http://trade.⟨market⟩.com/trade/detail/(trade_snap|tradeSnap).htm.+",
    u"^http://tradearchive.⟨market⟩.com/trade/detail/(trade_snap|tradeSnap).htm.+",
    u"^http://list.3c.⟨mall⟩.(com|hk)/spu-\\d+.+",
    u"^http://chaoshi.⟨mall⟩.(com|hk)/detail/view_detail.htm\\?.+",
    u"^http://click.simba.⟨market⟩.com/cc_im\\?.+",
    u"^http://s.click.⟨market⟩.com/t(_8)?\\?.+",
    u"^http://re.⟨market⟩.com/eauction.+",
    u"^http://detail.ai.⟨market⟩.com/iauction.+",
    u"^http://to.⟨market⟩.com/.+",
    u"^http://2.⟨market⟩.com/item.htm.+",
};

// One test of the classification: the first whose pattern matches decides the kind. A kind
// of 0 means the kind depends on what the address holds (see ListKind and SearchKind).
struct TKindRule
{
    const char16_t* pattern;
    TAddressKind kind;
};

// The two markers ClassifyAddress checks before it returns a rule's kind; kBySearchHost takes the
// 0 that the TKindRule comment reserves.
constexpr TAddressKind kBySearchHost = 0;
constexpr TAddressKind kByListHost = 0xFF;

// The first match wins, so order matters: the specific market, list and search rules come before
// the broad shop patterns at the end, and the unreadable market rules come before the catch-all
// shop rule.
constexpr TKindRule kKindRules[] = {
    {u"^http://.*?.⟨market⟩.(com|hk)/category(-\\d+)*", kShopCategory},
    {u"^http://.*?.⟨mall⟩.(com|hk)/category(-\\d+)*", kMallShopCategory},
    {u"^http://.*?.⟨market⟩.(com|hk)/search.htm.+", kShopSearch},
    {u"^http://.*?.⟨mall⟩.(com|hk)/search.htm.+", kMallShopSearch},
    {u"^http://(mini.)?s(earch)?(\\d)?.⟨market⟩.com/.+", kBySearchHost},
    {u"^http://re.⟨market⟩.com/search.+", kHotSale},
    {u"^http://list.⟨mall⟩.(com|hk).+", kMallList},
    {u"^http://list.mall.⟨market⟩.(com|hk).+", kMallList},
    {u"^http://chaoshi.⟨mall⟩.(com|hk)(/)+list(/)+search_product.htm.+", kMallSupermarket},
    {u"^http://list.3c.⟨mall⟩.(com|hk)/l/.+", kMall3cCategory},
    {u"^http://list.3c.⟨mall⟩.(com|hk)/s/.+", kMall3cSearch},
    {u"^http://list.3c.⟨mall⟩.(com|hk)/spu_search.htm.+", kMall3cSearch},
    {u"^http://list.lp.⟨market⟩.com/search.htm\\?.+", kUnbrandedMall},
    {u"^http://3c.⟨market⟩.com/detail.htm.+", kDigitalMarket},
    {u"^http://mobile.⟨market⟩.com/detail.htm.+", kDigitalMarket},
    {u"^http://list.(beta.)?⟨market⟩.com/.*", kByListHost},
    {u"^http://jiehun.⟨market⟩.com/go/chn.+", kWeddingChannel},
    {u"^http://(cat|dog).⟨market⟩.com/detail.htm.+", kPetMarket},
    {u"^http://g.⟨market⟩.com/brand_detail.htm.+", kGlobalBrand},
    {u"^http://koubei.mei.⟨market⟩.com/detail.htm.+", kKoubeiDetail},
    {u"^http://www.⟨market⟩.com/market/fashion/nvzhuangtuijian-v2.php.*", kWomenswearRecommend},
    {u"^http://neiyi.⟨market⟩.com/market/neiyi/shuiyi.php.*", kPyjamasMarket},
    {u"^http://love.⟨market⟩.com/guang/tag_\\d+.htm.*", kLoveTag},
    {u"^http://wt.⟨market⟩.com/(phoneItemList|phone_item_list).html*", kPhoneHall},
    {u"^http://tejia.⟨market⟩.com/(tejia_list|tomorrow_item_list).htm.*", kDailyBargain},
    {u"^http://www.⟨market⟩.com(/go)?/market.+", kUnreadableMarket},
    {u"^http://spu.⟨market⟩.com/spu.+", kUnreadableMarket},
    {u"^http://.*?.(⟨mall⟩|yao.⟨pharmacy⟩).(com|hk)", kMallShop},
    {u"^http://.*?.⟨market⟩.com", kShop},
    {u"^http://store.⟨market⟩.com/shop/view_shop.+", kShop},
};

// The patterns with the host values put in, built once.
struct TAddressPatterns
{
    // The expanded item patterns, in kItemPatterns order.
    std::vector<QString> items;
    // Each expanded kind pattern paired with its kind, in kKindRules order so that the first-match
    // rule still holds.
    std::vector<std::pair<QString, TAddressKind>> kinds;
    QString s8Host = ExpandHosts(u"s8.⟨market⟩.com");
    QString search1Host = ExpandHosts(u"search1.⟨market⟩.com");
    QString weddingChannel = ExpandHosts(u"http://jiehun.⟨market⟩.com/go/chn");
    QString marketAuction =
        ExpandHostsInPattern(u"^http://list.⟨market⟩.com/market/\\d+/searchAuction.htm.*");
    QString listSections =
        ExpandHostsInPattern(u"^http://list.(beta.)?⟨market⟩.com/(group|itemlist|market)/.*");
    // The find and replacement texts NormalizeAddress applies to addresses holding a '?'.
    QString marketDot = ExpandHosts(u"⟨market⟩.com?");
    QString marketDotSlash = ExpandHosts(u"⟨market⟩.com/?");

    TAddressPatterns()
    {
        for (const char16_t* pattern : kItemPatterns)
            items.push_back(ExpandHostsInPattern(pattern));
        for (const TKindRule& rule : kKindRules)
            kinds.emplace_back(ExpandHostsInPattern(rule.pattern), rule.kind);
    }
};

const TAddressPatterns& Patterns()
{
    // A function-local static is initialised on the first call, once, even when several threads
    // make that call together.
    static const TAddressPatterns patterns;
    return patterns;
}

// Addresses are matched in their "http://" form.
QString MatchForm(QStringView address)
{
    QString form = address.toString();
    if (form.startsWith(u"https://"))
        form.remove(4, 1); // "https://" becomes "http://"
    return form;
}

TAddressKind SearchHostKind(const QString& address)
{
    const TAddressPatterns& patterns = Patterns();
    // This test comes first, so such an address is unrecognised even on the s8 or search1 hosts.
    if (address.contains(u"product/list.html"))
        return kUnrecognised;
    if (address.contains(patterns.s8Host))
        return kAffiliateSearch;
    if (address.contains(patterns.search1Host))
        return address.contains(u"market") ? kMarketSearch1 : kSearch1;
    return kSearch;
}

TAddressKind ListHostKind(const QString& address)
{
    const TAddressPatterns& patterns = Patterns();
    // Text tests run before the pattern tests, so a list address carrying "lstyle=imgw" is comment
    // style even when it also matches the auction or section patterns.
    if (address.contains(u"lstyle=imgw") || address.contains(patterns.weddingChannel))
        return kCommentStyle;
    if (address.contains(u"lstyle=sport"))
        return kSportStyle;
    if (address.contains(u"fmarket=1"))
        return kShopRecommendStyle;
    if (MatchesPattern(address, patterns.marketAuction))
        return kMarketAuction;
    if (MatchesPattern(address, patterns.listSections))
        return kCategoryJson;
    return kCategoryList;
}

bool IsItemMatchForm(const QString& address)
{
    for (const QString& pattern : Patterns().items) {
        if (MatchesPattern(address, pattern))
            return true;
    }
    return false;
}

} // namespace

QString NormalizeAddress(QStringView text)
{
    // Each step runs only when the address holds what any of its matches needs: every link of
    // every list page passes here, and most need none of them.
    const TAddressPatterns& patterns = Patterns();
    // Entities are decoded first, so that the later tests see the literal characters.
    QString address = DecodeNamedEntities(text);
    if (address.contains(u'\\'))
        address = UnescapePatternText(address);
    if (address.contains(u' '))
        address = ReplaceText(address, u" ", u"");
    if (address.contains(u'?'))
        address = ReplaceText(address, patterns.marketDot, patterns.marketDotSlash);
    if (address.contains(u'\\'))
        address = ReplaceText(address, u"\\x2F", u"/");
    // A fragment is cut from '#' to the end unless a '!' follows the '#', so "#!" fragments stay.
    if (address.contains(u'#'))
        address = ReplaceByPattern(address, u"#[^!].*?$", u"", false);
    address = address.trimmed();
    // Schemes and host names are read without regard to letter case, as browsers read them.
    for (QStringView scheme : {u"http://", u"https://"}) {
        if (address.startsWith(scheme, Qt::CaseInsensitive)) {
            address.replace(0, scheme.size(), scheme.toString());
            break;
        }
    }
    if (!address.startsWith(u"http://") && !address.startsWith(u"https://"))
        address.prepend(address.startsWith(u"//") ? u"http:"_s : u"http://"_s);
    const qsizetype hostStart = address.indexOf(u"//") + 2;
    qsizetype hostEnd = hostStart;
    while (hostEnd < address.size() && address[hostEnd] != u'/' && address[hostEnd] != u'?' &&
           address[hostEnd] != u'#')
        ++hostEnd;
    address.replace(hostStart, hostEnd - hostStart,
                    address.mid(hostStart, hostEnd - hostStart).toLower());
    // The parameter goes together with the '&' before it, and the leftovers are tidied:
    // "?PTAG=1.2.3&id=5" gives "?&id=5" and then "?id=5"; "?PTAG=1.2.3" alone leaves "?", which is
    // then removed.
    if (address.contains(u"PTAG=") && MatchesPattern(address, u"PTAG=\\d+.\\d+.\\d+")) {
        address = ReplaceByPattern(address, u"&?PTAG=\\d+.\\d+.\\d+", u"", false);
        address = ReplaceText(address, u"?&", u"?");
        address = ReplaceByPattern(address, u"\\?$", u"", false);
    }
    return address;
}

bool IsItemAddress(QStringView address)
{
    // Testing the match form lets an https address match the http-only patterns.
    return IsItemMatchForm(MatchForm(address));
}

TAddressKind ClassifyAddress(QStringView address)
{
    const QString form = MatchForm(address);
    // Item patterns are tried before any kind rule, so an item page on a shop host is a single
    // item.
    if (IsItemMatchForm(form))
        return kSingleItem;
    for (const auto& [pattern, kind] : Patterns().kinds) {
        if (!MatchesPattern(form, pattern))
            continue;
        if (kind == kBySearchHost)
            return SearchHostKind(form);
        if (kind == kByListHost)
            return ListHostKind(form);
        return kind;
    }
    return kUnrecognised;
}

QString AddressKindName(TAddressKind kind)
{
    switch (kind) {
    case kShopCategory:
        return u"普通店铺分类地址"_s;
    case kMallShopCategory:
        return u"天猫店铺分类地址"_s;
    case kShopSearch:
        return u"普通店铺搜索地址"_s;
    case kMallShopSearch:
        return u"天猫店铺搜索地址"_s;
    case kShop:
        return u"普通店铺地址"_s;
    case kMallShop:
        return u"天猫店铺地址"_s;
    case kSearch1:
    case kSearch:
    case kMarketSearch1:
        return u"淘宝搜索结果"_s;
    case kCategoryList:
    case kCategoryJson:
    case kMarketAuction:
    case kWomenswearRecommend:
    case kPyjamasMarket:
    case kLoveTag:
    case kKoubeiDetail:
        return u"淘宝分类列表"_s;
    case kPetMarket:
        return u"淘宝分类列表(猫狗市场)"_s;
    case kGlobalBrand:
        return u"淘宝分类列表(全球购在售宝贝)"_s;
    case kDigitalMarket:
        return u"淘宝数码市场分类搜索结果"_s;
    case kCommentStyle:
    case kWeddingChannel:
    case kSportStyle:
        return u"淘宝分类列表(评论模式)"_s;
    case kShopRecommendStyle:
        return u"淘宝分类列表(店铺推荐模式)"_s;
    case kPhoneHall:
        return u"淘宝网厅市场分类搜索结果"_s;
    case kMallList:
        return u"天猫分类搜索"_s;
    case kMallSupermarket:
        return u"天猫超市分类搜索"_s;
    case kSingleItem:
        return u"单个宝贝地址"_s;
    case kUnrecognised:
        return u"无法识别的地址"_s;
    case kMall3cCategory:
        return u"淘宝3C电器城分类列表"_s;
    case kMall3cSearch:
        return u"淘宝3C电器城搜索结果"_s;
    case kUnbrandedMall:
        return u"淘宝无名良品商城分类搜索结果"_s;
    case kAffiliateSearch:
        return u"淘宝客推广链接搜索结果"_s;
    case kHotSale:
        return u"淘宝热卖分类搜索结果"_s;
    case kDailyBargain:
        return u"淘宝天天特价分类结果"_s;
    case kUnreadableMarket:
        return u"无法下载的市场页面"_s;
    default:
        // Several kinds share one name, and any value without a case is named like an ordinary
        // shop.
        return u"普通店铺地址"_s;
    }
}

bool IsShopFamily(TAddressKind kind)
{
    // A range test on the kind values: it holds exactly for the kinds whose values lie between
    // kShopCategory and kMallShop.
    return kind >= kShopCategory && kind <= kMallShop;
}

bool NeedsLoginCookie(TAddressKind kind)
{
    switch (kind) {
    case kShopCategory:
    case kMallShopCategory:
    case kShopSearch:
    case kMallShopSearch:
    case kShop:
    case kMallShop:
    case kSearch:
    case kCategoryJson:
    case kMallList:
        return true;
    default:
        return false;
    }
}

bool StartsListJob(TAddressKind kind)
{
    // Only these three kinds start nothing; every other value starts a list job.
    return kind != kSingleItem && kind != kUnrecognised && kind != kUnreadableMarket;
}

TAddressKind ReclassifyAfterFirstPage(TAddressKind kind, QStringView firstPage)
{
    // A mall list whose first page title holds 超市 is read as a mall supermarket list instead.
    if (kind == kMallList) {
        const QString title =
            ExtractByPattern(firstPage, u"<title>(.*?)</title>", u"$1", {.firstOnly = true});
        if (title.contains(u"超市"))
            return kMallSupermarket;
    }
    // A category JSON address whose first page holds "<html>" (case-sensitive) came back as an
    // HTML page, so it is read as a category list.
    if (kind == kCategoryJson && firstPage.contains(u"<html>"))
        return kCategoryList;
    return kind;
}

} // namespace shopharvest
