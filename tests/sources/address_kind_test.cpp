/*
 * Pins the kind that ClassifyAddress gives each address form and how NormalizeAddress rewrites
 * typed text. It also checks the names, families and first-page corrections of the kinds.
 * Addresses are written with host tokens and passed through ExpandHosts before they are classified
 * or normalized.
 */
#include "sources/address_kind.h"

#include <gtest/gtest.h>

#include "support/host_tokens.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

struct TKindCase
{
    const char* name;
    const char16_t* address; // with host tokens
    TAddressKind kind;
    // PrintTo makes a failing case print its name rather than the raw bytes of the struct.
    friend void PrintTo(const TKindCase& c, std::ostream* os) { *os << c.name; }
};

class ClassifyAddressTest : public testing::TestWithParam<TKindCase>
{
};

TEST_P(ClassifyAddressTest, GivesKind)
{
    // The expanded address is also streamed on failure, since the case name alone does not show
    // the host.
    const QString address = ExpandHosts(GetParam().address);
    EXPECT_EQ(ClassifyAddress(address), GetParam().kind) << address.toStdString();
}

// Every item form, on any host and over https too, expects the same kind, 26, ahead of any shop or
// list rule. A shop search with no query falls back to the plain shop kind. search1 with /market/
// gets a kind apart from the plain browse page, and list pages change kind by their lstyle or
// fmarket parameter. Foreign hosts, ftp and the product list page share 27. The name lambda turns
// each case name into its test name, so the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ClassifyAddressTest,
    testing::Values(
        // Items come first, on any host.
        TKindCase{"Item", u"http://item.⟨market⟩.com/item.htm?id=1", 26},
        TKindCase{"ItemBetaLp", u"http://meal.beta.lp.⟨market⟩.com/x", 26},
        TKindCase{"ShopItemHtm", u"http://shop1.⟨market⟩.com/item.htm?id=2", 26},
        TKindCase{"MallItem", u"http://detail.⟨mall⟩.hk/item.htm?id=3", 26},
        TKindCase{"MallItemHost", u"http://item.⟨mall⟩.com/item.htm?id=3", 26},
        TKindCase{"PharmacyItem", u"http://detail.yao.⟨pharmacy⟩.com/item.htm?id=4", 26},
        TKindCase{"Ju", u"http://detail.ju.⟨market⟩.com/home.htm?id=5", 26},
        TKindCase{"WtDetail", u"http://wt.⟨market⟩.com/detail.html?id=6", 26},
        TKindCase{"Spu", u"http://spu.⟨mall⟩.com/spu-1.htm", 26},
        TKindCase{"TradeSnap", u"http://trade.⟨market⟩.com/trade/detail/tradeSnap.htm?x=1", 26},
        TKindCase{"TradeArchive", u"http://tradearchive.⟨market⟩.com/trade/detail/trade_snap.htm?x",
                  26},
        TKindCase{"Mall3cSpu", u"http://list.3c.⟨mall⟩.com/spu-12.htm", 26},
        TKindCase{"ChaoshiDetail", u"http://chaoshi.⟨mall⟩.com/detail/view_detail.htm?id=1", 26},
        TKindCase{"Simba", u"http://click.simba.⟨market⟩.com/cc_im?p=1", 26},
        TKindCase{"PromotionLink", u"http://s.click.⟨market⟩.com/t_8?e=1", 26},
        TKindCase{"Eauction", u"http://re.⟨market⟩.com/eauction?x", 26},
        TKindCase{"Iauction", u"http://detail.ai.⟨market⟩.com/iauction?x", 26},
        TKindCase{"To", u"http://to.⟨market⟩.com/x", 26},
        TKindCase{"Two", u"http://2.⟨market⟩.com/item.htm?id=1", 26},
        // Shop family.
        TKindCase{"ShopCategory", u"http://shop123.⟨market⟩.com/category-456.htm", 1},
        TKindCase{"MallShopCategory", u"http://abc.⟨mall⟩.com/category.htm", 2},
        TKindCase{"ShopSearch", u"http://shop1.⟨market⟩.com/search.htm?q=a", 3},
        TKindCase{"MallShopSearch", u"http://abc.⟨mall⟩.hk/search.htm?q=a", 4},
        TKindCase{"ShopSearchWithoutQueryIsShop", u"http://shop1.⟨market⟩.com/search.htm", 5},
        TKindCase{"Shop", u"http://abc.⟨market⟩.com/", 5},
        TKindCase{"StoreShop", u"http://store.⟨market⟩.com/shop/view_shop.htm?user=1", 5},
        TKindCase{"MallShop", u"http://abc.⟨mall⟩.com/", 6},
        TKindCase{"PharmacyShop", u"http://shop.yao.⟨pharmacy⟩.com/", 6},
        // Marketplace lists.
        TKindCase{"Search1", u"http://search1.⟨market⟩.com/browse/x.htm", 7},
        TKindCase{"Search1Market", u"http://search1.⟨market⟩.com/browse/market/x.htm", 35},
        TKindCase{"S", u"http://s.⟨market⟩.com/search?q=a", 8},
        TKindCase{"MiniSearch", u"http://mini.s.⟨market⟩.com/search?q=a", 8},
        TKindCase{"SearchHost", u"http://search.⟨market⟩.com/search?q=a", 8},
        TKindCase{"ProductListIsUnrecognised", u"http://s.⟨market⟩.com/product/list.html?x", 27},
        TKindCase{"Affiliate", u"http://s8.⟨market⟩.com/search?q=a", 34},
        TKindCase{"HotSale", u"http://re.⟨market⟩.com/search?q=a", 36},
        TKindCase{"MallList", u"http://list.⟨mall⟩.com/search_product.htm?cat=1", 24},
        TKindCase{"MallListOnMarket", u"http://list.mall.⟨market⟩.com/x", 24},
        TKindCase{"Supermarket", u"http://chaoshi.⟨mall⟩.com//list/search_product.htm?cat=1", 25},
        TKindCase{"Mall3cCategory", u"http://list.3c.⟨mall⟩.com/l/1", 28},
        TKindCase{"Mall3cSearch", u"http://list.3c.⟨mall⟩.com/s/1", 29},
        TKindCase{"Mall3cSpuSearch", u"http://list.3c.⟨mall⟩.com/spu_search.htm?q=1", 29},
        // A search path on any shop host is a shop search, ahead of the marketplace hosts.
        TKindCase{"UnbrandedSearchIsShopSearch", u"http://list.lp.⟨market⟩.com/search.htm?q=1", 3},
        TKindCase{"Digital", u"http://3c.⟨market⟩.com/detail.htm?x", 18},
        TKindCase{"Mobile", u"http://mobile.⟨market⟩.com/detail.htm?x", 18},
        TKindCase{"ListJson", u"http://list.⟨market⟩.com/itemlist/default.htm?nick=x", 10},
        TKindCase{"ListJsonBeta", u"http://list.beta.⟨market⟩.com/group/x", 10},
        TKindCase{"CommentStyle",
                  u"http://list.⟨market⟩.com/itemlist/default.htm?nick=x&lstyle=imgw", 19},
        TKindCase{"SportStyle", u"http://list.⟨market⟩.com/browse/x?lstyle=sport", 21},
        TKindCase{"ShopRecommend", u"http://list.⟨market⟩.com/browse/x?fmarket=1", 22},
        TKindCase{"Auction", u"http://list.⟨market⟩.com/market/12/searchAuction.htm?x", 11},
        TKindCase{"PlainList", u"http://list.⟨market⟩.com/browse/x", 9},
        TKindCase{"Wedding", u"http://jiehun.⟨market⟩.com/go/chn/x", 20},
        TKindCase{"Pets", u"http://dog.⟨market⟩.com/detail.htm?x", 16},
        TKindCase{"GlobalBrand", u"http://g.⟨market⟩.com/brand_detail.htm?x", 17},
        TKindCase{"Koubei", u"http://koubei.mei.⟨market⟩.com/detail.htm?x", 15},
        TKindCase{"WomenswearBeforeMarket",
                  u"http://www.⟨market⟩.com/market/fashion/nvzhuangtuijian-v2.php", 12},
        TKindCase{"Pyjamas", u"http://neiyi.⟨market⟩.com/market/neiyi/shuiyi.php", 13},
        TKindCase{"LoveTag", u"http://love.⟨market⟩.com/guang/tag_12.htm", 14},
        TKindCase{"PhoneHall", u"http://wt.⟨market⟩.com/phoneItemList.htm", 23},
        TKindCase{"Bargain", u"http://tejia.⟨market⟩.com/tejia_list.htm?x", 37},
        TKindCase{"UnreadableMarket", u"http://www.⟨market⟩.com/market/nvzhuang/index.php", 39},
        TKindCase{"UnreadableGoMarket", u"http://www.⟨market⟩.com/go/market/x.php", 39},
        TKindCase{"UnreadableSpu", u"http://spu.⟨market⟩.com/spu/x", 39},
        // Near misses.
        TKindCase{"OtherHost", u"http://www.example.com/item.htm?id=1", 27},
        TKindCase{"NoScheme", u"ftp://item.⟨market⟩.com/item.htm?id=1", 27},
        TKindCase{"HttpsKeepsKind", u"https://item.⟨market⟩.com/item.htm?id=1", 26},
        TKindCase{"HttpsShop", u"https://abc.⟨market⟩.com/category-1.htm", 1}),
    [](const testing::TestParamInfo<TKindCase>& info) { return std::string(info.param.name); });

TEST(NormalizeAddressTest, Cases)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"shop123.⟨market⟩.com/category-456.htm", u"http://shop123.⟨market⟩.com/category-456.htm"},
        {u"//item.⟨market⟩.com/item.htm?id=1", u"http://item.⟨market⟩.com/item.htm?id=1"},
        {u"http://a.⟨market⟩.com/x.htm#detail", u"http://a.⟨market⟩.com/x.htm"},
        {u"http://a.⟨market⟩.com/x.htm#!tab", u"http://a.⟨market⟩.com/x.htm#!tab"},
        {u"http://s.⟨market⟩.com/search?q=a&PTAG=1.2.3", u"http://s.⟨market⟩.com/search?q=a"},
        {u"http://s.⟨market⟩.com/search?PTAG=1.2.3&q=a", u"http://s.⟨market⟩.com/search?q=a"},
        {u"http://s.⟨market⟩.com/search?PTAG=1.2.3", u"http://s.⟨market⟩.com/search"},
        {u" http://a.⟨market⟩.com?x=1&amp;y=2 ", u"http://a.⟨market⟩.com/?x=1&y=2"},
        {u"http:\\x2F\\x2Fa.⟨market⟩.com/s.htm?q=\\.a", u"http://a.⟨market⟩.com/s.htm?q=.a"},
        {u"http:\\x2f\\\\x2Fa.⟨market⟩.com/", u"http://a.⟨market⟩.com/"},
        {u"https://a.⟨market⟩.com/x", u"https://a.⟨market⟩.com/x"},
        // Scheme and host in any letter case, as a browser reads them; the path keeps its case.
        {u"HTTP://YAYA.TAOBAO.COM/", u"http://yaya.taobao.com/"},
        {u"Https://Item.Taobao.com/Item.htm?id=1", u"https://item.taobao.com/Item.htm?id=1"},
        {u"WWW.TAOBAO.COM/Search?Q=A", u"http://www.taobao.com/Search?Q=A"},
        {u"", u"http://"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NormalizeAddress(ExpandHosts(text)), ExpandHosts(expected))
            << QString::fromUtf16(text).toStdString();
    // Normalizing first makes an upper-case shop address classify as a shop.
    EXPECT_EQ(ClassifyAddress(NormalizeAddress(u"HTTP://YAYA.TAOBAO.COM/")), AddressKind::kShop);
}

TEST(AddressKindTest, NamesAndFamilies)
{
    // AddressKindName maps a kind to its display text, and IsShopFamily separates kind 6 from kind
    // 7.
    EXPECT_EQ(AddressKindName(1), u"普通店铺分类地址"_s);
    EXPECT_EQ(AddressKindName(10), u"淘宝分类列表"_s);
    EXPECT_EQ(AddressKindName(37), u"淘宝天天特价分类结果"_s);
    // Kind 30 is not in use and falls back to the same text that the shop kind logs.
    EXPECT_EQ(AddressKindName(30), u"普通店铺地址"_s); // not a kind in use
    EXPECT_TRUE(IsShopFamily(6));
    EXPECT_FALSE(IsShopFamily(7));
    // Item, unrecognised and unreadable kinds start no list job, while 9 does.
    EXPECT_FALSE(StartsListJob(26));
    EXPECT_FALSE(StartsListJob(27));
    EXPECT_FALSE(StartsListJob(39));
    EXPECT_TRUE(StartsListJob(9));
}

TEST(AddressKindTest, ReclassifyAfterFirstPage)
{
    // 24 becomes 25 only when the title element holds the phrase, and the same words split between
    // title and body leave 24. 10 drops to 9 when the first page is HTML rather than the itemList
    // JSON. Other kinds stay as they are.
    EXPECT_EQ(ReclassifyAfterFirstPage(24, u"<title>天猫超市-分类</title>"), 25);
    EXPECT_EQ(ReclassifyAfterFirstPage(24, u"<title>天猫</title>超市"), 24);
    EXPECT_EQ(ReclassifyAfterFirstPage(10, u"<html><body>"), 9);
    EXPECT_EQ(ReclassifyAfterFirstPage(10, u"{\"itemList\":[]}"), 10);
    EXPECT_EQ(ReclassifyAfterFirstPage(9, u"<html>"), 9);
}

} // namespace
