/*
 * Tests how shop and search list pages are turned into item records. ItemsOf and
 * ExtractListRecords cut a page into per-item records by its address kind. KeepItemRecords drops
 * empty or non-item records and unwraps tracking links, and ParseListRecord reads each record's
 * link, price and title, cleaning the title with CleanListTitle. Saved real pages check whole
 * layouts, while small hand-written pages, one per layout, check the first item each gives; host
 * tokens in those pages and in expected links are filled in by ExpandHosts. The later search page
 * also runs the page-stepping calls in their needed order: ReadPageCount, ChoosePageRange,
 * DeriveNextPageTemplate, then PageAddress.
 */
#include "sources/list_extraction.h"
#include "sources/page_stepping.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>

#include "support/host_tokens.h"
#include "support/pattern.h"
#include "common/deep_json.h"
#include "common/files.h"
#include "common/shop_pages.h"
#include "test_support.h"

using namespace shopharvest;
using shopharvest::test::ItemsOf;

namespace {

// Loads a saved page from the list_pages folder of the test data; gbk is passed on to pick how the
// page's bytes are decoded.
QString RealPage(const char* name, bool gbk)
{
    return shopharvest::test::RealPage(u"list_pages/"_s + QString::fromLatin1(name), gbk);
}

// A saved classic shop search page must give at least 20 records, each linking to an item address,
// with none left on the placeholder title that ParseListRecord gives a record without a title.
TEST(ListExtractionTest, RealClassicShopSearchPage)
{
    const QString page = RealPage("taobao_shopsearch_119667895_2017raw_hanmsiao999.html", true);
    ASSERT_FALSE(page.isEmpty());
    const QList<TListRecord> items = ItemsOf(page, AddressKind::kShopSearch);
    ASSERT_GE(items.size(), 20);
    // The record is looked up by its link, so the check holds whatever its place in the list.
    const auto first = std::find_if(items.cbegin(), items.cend(), [](const TListRecord& item) {
        return item.link == u"http://item.taobao.com/item.htm?id=554113831403"_s;
    });
    ASSERT_NE(first, items.cend());
    EXPECT_EQ(first->title, u"2017夏季新款简约百搭露肩纯色tee短袖T恤女装原宿风宽松学生上衣"_s);
    EXPECT_EQ(first->priceText, u"24.90"_s);
    // Price units are the price times 10000: 24.90 gives 249000.
    EXPECT_EQ(first->price.units, 249000);
    for (const TListRecord& item : items) {
        EXPECT_TRUE(item.link.startsWith(u"http://item.taobao.com/item.htm?id="_s))
            << item.link.toStdString();
        EXPECT_NE(item.title, u"待定"_s);
    }
}

// The search page of 2011 predates the layouts: nothing is found, and nothing wrong is made up.
TEST(ListExtractionTest, PagesOfEarlierYearsGiveNothing)
{
    const QString page = RealPage("taobao_search_2011_pytop.html", false);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(ItemsOf(page, AddressKind::kSearch).isEmpty());
    EXPECT_TRUE(ItemsOf(page, AddressKind::kMallList).isEmpty());
}

// Later search pages list their auctions without the reserve price the block pattern starts
// with: the auctions of the item list's JSON are read instead, in page order.
TEST(ListExtractionTest, LaterSearchPageGivesItsAuctions)
{
    const QString page =
        RealPage("taobao_s_search_zuizhonghuanxiang_2018raw_peoplhappy.html", false);
    ASSERT_FALSE(page.isEmpty());
    const QList<TListRecord> items = ItemsOf(page, AddressKind::kSearch);
    // The page shows 36 auctions; the first, advertised one links through the ad service,
    // which the item address rules accept as every other list's ad links.
    ASSERT_EQ(items.size(), 36);
    EXPECT_EQ(items.first().title, u"PC中文正版 steam游戏 最终幻想15现货秒发"_s);
    EXPECT_EQ(items.first().priceText, u"160.00"_s);
    // The second record is compared by prefix because its link carries more query parameters after
    // the id.
    EXPECT_TRUE(items[1].link.startsWith(u"http://detail.tmall.com/item.htm?id=564960223378&"_s))
        << items[1].link.toStdString();
    EXPECT_EQ(items[1].priceText, u"160.00"_s);
    EXPECT_TRUE(items.last().link.startsWith(u"http://item.taobao.com/item.htm?id=571561474574&"_s))
        << items.last().link.toStdString();
    EXPECT_EQ(items.last().priceText, u"4.98"_s);
    for (const TListRecord& item : items) {
        EXPECT_TRUE(IsItemAddress(item.link)) << item.link.toStdString();
        EXPECT_NE(item.title, u"待定"_s) << item.link.toStdString();
        EXPECT_GT(item.price.units, 0) << item.link.toStdString();
    }
    // The same page read as a mall list gives nothing, so only the search layout claims it.
    EXPECT_TRUE(ItemsOf(page, AddressKind::kMallList).isEmpty());

    // Its page count, page size and the address of page 2 as the search's stepping makes them.
    const QString address = u"http://s.taobao.com/search?q=ff15&s=0"_s;
    TListPaging paging;
    QString error;
    // ReadPageCount fills the current and total page from the page text; ChoosePageRange has to
    // run on that paging before DeriveNextPageTemplate, which also sets the page size.
    ASSERT_TRUE(ReadPageCount(AddressKind::kSearch, page, address, paging, error))
        << error.toStdString();
    EXPECT_EQ(paging.currentPage, 1);
    EXPECT_EQ(paging.totalPages, 100);
    QString first = page;
    ASSERT_TRUE(ChoosePageRange(paging, {}, error)) << error.toStdString();
    ASSERT_TRUE(DeriveNextPageTemplate(AddressKind::kSearch, address, first, paging, {}, {}, error))
        << error.toStdString();
    // With 44 items per page, page n starts at offset (n-1)*44, so page 2 gets s=44.
    EXPECT_EQ(paging.pageSize, 44);
    EXPECT_EQ(PageAddress(AddressKind::kSearch, paging, 2),
              u"http://s.taobao.com/search?q=ff15&s=44"_s);
}

// One hand-written page per layout, with the link, title and price its first item must give; page
// and link hold host tokens that ExpandHosts fills in, while title and price are compared as
// written.
struct TLayoutCase
{
    const char* name;
    TAddressKind kind;
    const char16_t* page;
    const char16_t* link;
    const char16_t* title;
    const char16_t* price;
    // Lets the test runner print a case by its name instead of its bytes.
    friend void PrintTo(const TLayoutCase& c, std::ostream* os) { *os << c.name; }
};

class ListLayoutTest : public testing::TestWithParam<TLayoutCase>
{
};

// One small page per layout: the first item must come out with its link, title and price.
TEST_P(ListLayoutTest, ReadsFirstItem)
{
    const TLayoutCase& c = GetParam();
    // Only the first record is checked, so later records in a case's page are not held to
    // anything.
    const QList<TListRecord> items = ItemsOf(ExpandHosts(c.page), c.kind);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first().link, ExpandHosts(c.link));
    EXPECT_EQ(items.first().title, QString::fromUtf16(c.title));
    EXPECT_EQ(items.first().priceText, QString::fromUtf16(c.price));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ListLayoutTest,
    testing::Values(
        TLayoutCase{"NewerShopList", AddressKind::kShop,
                    u"<div class=\"page-info\">1/3</div><ul class=\"shop-list\">"
                    u"<li class=\"item\"><a href=\"//x\"><img></a>"
                    u"<a href=\"//item.⟨market⟩.com/item.htm?id=7\">新款 &amp; "
                    u"包</a><strong>￥59.00 元</strong>"
                    u"</li></ul>",
                    u"http://item.⟨market⟩.com/item.htm?id=7", u"新款 & 包", u"59.00"},
        TLayoutCase{"MallListProducts", AddressKind::kMallList,
                    u"<div \"J_ItemList\"><div class=\"product item-1\">"
                    u"<p class=\"productPrice \"><em><b>&yen;</b>128.00</em></p>"
                    u"<p class=\"productTitle\"><a href=\"//detail.⟨mall⟩.com/item.htm?id=9\" "
                    u"title=\"裙子 - 淘宝网\">x</a></p>"
                    u"</div><div class=\"ui-page\">",
                    u"http://detail.⟨mall⟩.com/item.htm?id=9", u"裙子", u"128.00"},
        TLayoutCase{"CategoryListMarkers", AddressKind::kCategoryList,
                    u"<div id=\"list:content\"><div class=\"list-item\"><h3><a "
                    u"href=\"http://item.⟨market⟩.com/item.htm?id=1\">A\r\nB</a></h3>"
                    u"<em>9.9</em></div><div class=\"list-item\"><h3><a "
                    u"href=\"http://item.⟨market⟩.com/item.htm?id=2\">C</a></h3>"
                    u"<em>1</em></div></div><div \"page-bottom\">",
                    u"http://item.⟨market⟩.com/item.htm?id=1", u"AB", u"9.9"},
        TLayoutCase{
            "CategoryJson", AddressKind::kCategoryJson,
            u"{\"tip\":\"红色 连衣裙\",\"commendHref\":\"http://item.⟨market⟩.com/item.htm?id=3\","
            u"\"currentPrice\":\"45.00\",\"icon\":1}",
            u"http://item.⟨market⟩.com/item.htm?id=3", u"红色 连衣裙", u"45.00"},
        TLayoutCase{"PetMarketPriceTemplate", AddressKind::kPetMarket,
                    u"<div class=\"main-box\"><div class=\"fall-atom-wrap\"><a "
                    u"href=\"http://item.⟨market⟩.com/item.htm?id=4\">猫粮 $1</a>"
                    u"<span class=\"price brief-left\">&yen;30<span class=\"place\"></div><div "
                    u"class=\"pagination\">",
                    u"http://item.⟨market⟩.com/item.htm?id=4", u"猫粮 $1", u"30"},
        TLayoutCase{"Mall3cRangePrice", AddressKind::kMall3cCategory,
                    u"<ul class=\"list-view-thumb\"><dl><h4><a href=\"/spu-5-1.htm\">相机</a></h4>"
                    u"<p class=\"price\"><b>12.50-20.00</b></p></dl></ul>",
                    u"http://list.3c.⟨mall⟩.com/spu-5-1.htm", u"相机", u"12.50"},
        TLayoutCase{
            "SearchJsonData", AddressKind::kSearch,
            u"g_page_config = {\"itemlist\":{\"data\":{\"auctions\":[{\"reserve_price\":\"9\","
            u"\"raw_title\":\"\\u7ea2\\u8272 "
            u"T\",\"detail_url\":\"//detail.⟨mall⟩.com/item.htm?id\\u003d12\\u0026a\\u003d1\","
            u"\"view_price\":\"19.90\",\"view_fee\":\"0\"}]}},\"totalPage\":1}",
            u"http://detail.⟨mall⟩.com/item.htm?id=12&a=1", u"红色 T", u"19.90"},
        TLayoutCase{"WeddingJson", AddressKind::kWeddingChannel,
                    u"{\"itemJson\":{\"itemId\":88,\"title\":\"婚纱\",\"price\":399.5,}}",
                    u"http://item.⟨market⟩.com/item.htm?id=88", u"婚纱", u"399.5"}),
    [](const testing::TestParamInfo<TLayoutCase>& info) { return std::string(info.param.name); });

// An item list nested a hundred thousand deep is read as no list, without a crash.
TEST(ListExtractionTest, DeepItemListJsonGivesNoRecords)
{
    const QString page = u"g_page_config = {\"itemlist\":"_s + test::NestedJsonObjects() + u"}";
    EXPECT_TRUE(ExtractListRecords(page, AddressKind::kSearch, false).isEmpty());
}

// In the pet market layout the first block has no price span, so ExtractListRecords yields an
// empty record for it; KeepItemRecords then removes it, leaving only the priced item 2.
TEST(ListExtractionTest, EmptyRecordOfABlockWithoutPriceIsDropped)
{
    const QString page = ExpandHosts(u"<div class=\"main-box\"><div class=\"fall-atom-wrap\"><a "
                                     u"href=\"http://item.⟨market⟩.com/item.htm?id=1\">a</a>"
                                     u"<span class=\"place\"><div class=\"fall-atom-wrap\"><a "
                                     u"href=\"http://item.⟨market⟩.com/item.htm?id=2\">b</a>"
                                     u"<span class=\"price brief-left\">&yen;5<span "
                                     u"class=\"place\"></div><div class=\"pagination\">");
    QStringList records = ExtractListRecords(page, AddressKind::kPetMarket, false);
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records.first().isEmpty());
    // Both links are absolute, so the page address given has no bearing on them.
    KeepItemRecords(records, u"http://cat.example.com/"_s);
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records.first().contains(u"id=2"));
}

// Tracking wrappers give up the item address they hold, with its own scheme; a link without a
// scheme takes the list page's.
TEST(ListExtractionTest, KeepItemRecordsUnwrapsTrackingLinks)
{
    // Four records: a tracking link over an http item, a non-item link, a scheme-relative item
    // link with a fragment, and an https tracking link whose inner address has an upper-case
    // scheme.
    const QStringList page{
        ExpandHosts(u"price=\"1\" "
                    u"href=\"http://s.click.example/t?u=http://item.⟨market⟩.com/item.htm?id=1\" "
                    u"title=\"a\""),
        u"price=\"2\" href=\"http://www.example.com/x\" title=\"b\""_s,
        ExpandHosts(u"price=\"3\" href=\"//item.⟨market⟩.com/item.htm?id=3#desc\" title=\"c\""),
        ExpandHosts(u"price=\"4\" "
                    u"href=\"https://s.click.example/t?u=HTTPS://item.⟨market⟩.com/item.htm?id=4\" "
                    u"title=\"d\"")};
    struct TCase
    {
        const char16_t* pageAddress;
        const char16_t* links[3];
    };
    // Under either page address the non-item record is dropped; only the scheme-relative link
    // follows the page's scheme, its #desc fragment is cut, and the upper-case HTTPS inside the
    // wrapper comes out as https.
    const TCase cases[] = {
        {u"http://s.⟨market⟩.com/search?q=a",
         {u"http://item.⟨market⟩.com/item.htm?id=1", u"http://item.⟨market⟩.com/item.htm?id=3",
          u"https://item.⟨market⟩.com/item.htm?id=4"}},
        {u"https://s.⟨market⟩.com/search?q=a",
         {u"http://item.⟨market⟩.com/item.htm?id=1", u"https://item.⟨market⟩.com/item.htm?id=3",
          u"https://item.⟨market⟩.com/item.htm?id=4"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pageAddress).toStdString());
        QStringList records = page;
        KeepItemRecords(records, ExpandHosts(c.pageAddress));
        ASSERT_EQ(records.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ParseListRecord(records[i]).link, ExpandHosts(c.links[i]));
    }
}

TEST(ListExtractionTest, ParseListRecord)
{
    // The title runs from title=" to the last quote of the record, so inner quotes stay; ガ comes
    // out as j followed by its hex code point 30AC.
    const TListRecord item =
        ParseListRecord(u"price=\"12.50\" href=\"http://a\" title=\"say \"hi\" ガ\"");
    EXPECT_EQ(item.link, u"http://a"_s);
    EXPECT_EQ(item.price.units, 125000);
    EXPECT_EQ(item.title, u"say \"hi\" j30AC"_s); // the title runs to the last quote
    EXPECT_EQ(ParseListRecord(u"href=\"http://a\" title=\"a \"b\" c\"d\"").title,
              u"a \"b\" c\"\"d"_s);
    // A price range is no single number, so its units stay 0.
    EXPECT_EQ(ParseListRecord(u"price=\"12.50-20.00\" href=\"http://a\"").price.units, 0);
    // A record without a title gets the placeholder title.
    EXPECT_EQ(ParseListRecord(u"href=\"http://a\"").title, u"待定"_s);
    // A function given as second argument is applied to the title, here appending "!".
    EXPECT_EQ(
        ParseListRecord(u"href=\"http://a\" title=\"x\"", [](const QString& t) { return t + u"!"; })
            .title,
        u"x!"_s);
}

// A record's link, price and title are read with text search; the patterns they stand for
// (href="(.+?)", price="(.+?)", every match run together, and title="(.+)") are the oracle.
TEST(ListExtractionTest, RecordFieldsAreReadAsTheirPatternsReadThem)
{
    // Edge cases for the pattern oracle: since .+? needs a character, an empty href matches up to
    // the next quote; names such as data-href or view_price that end in the field's name match as
    // well; an unclosed or absent field gives empty text.
    const std::pair<const char*, const char16_t*> cases[] = {
        {"plain", u"price=\"9.90\" href=\"http://item.taobao.com/item.htm?id=1\" title=\"宝贝 1\""},
        {"empty link takes the next quote", u"href=\"\" title=\"x\""},
        {"every link run together", u"href=\"a\" x href=\"b\" title=\"t\""},
        {"longer name holding the field's", u"data-href=\"z\" href=\"y\" view_price=\"1\""},
        {"unclosed link", u"price=\"1\" href=\"abc"},
        {"nothing to read", u"nothing here"},
        {"empty record", u""},
        {"title to the last quote", u"href=\"a\" title=\"a \"b\" c\""},
        {"title of two titles", u"title=\"a\" title=\"b\""},
        {"title with no character", u"href=\"a\" title=\"\""},
        {"title of one quote", u"title=\"\"\""},
        {"title opening only", u"price=\"2\" title=\""},
        {"line breaks inside", u"price=\"3\r\n\" href=\"a\r\nb\" title=\"x\ny\""},
        {"price spaces", u"price=\" 12.5 \" href=\"a\""},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const QString record = QString::fromUtf16(text);
        const TListRecord parsed = ParseListRecord(record);
        EXPECT_EQ(parsed.link, ExtractByPattern(record, u"href=\"(.+?)\""));
        EXPECT_EQ(parsed.priceText, ExtractByPattern(record, u"price=\"(.+?)\""));
        const QString title = ExtractByPattern(record, u"title=\"(.+)\"");
        // An empty title match gives the placeholder; any other title is cleaned as
        // ParseListRecord cleans it, with true.
        EXPECT_EQ(parsed.title, title.isEmpty() ? u"待定"_s : CleanListTitle(title, true));
    }
}

// With true, CleanListTitle strips markup, collapses ASCII white space (form feed included) to one
// space and trims, drops trailing site names even when two follow each other, drops backslashes,
// and decodes numeric references, first those of five digits and then those of one to three.
TEST(ListExtractionTest, CleanListTitle)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Bag - 淘宝网", u"Bag"},
        {u"<b>Red</b>\r\n  Dress\t-  淘宝商城", u"Red Dress"},
        {u"&#65313;&#38;&#8482;", u"Ａ&&#8482;"}, // five digits, then one to three
        {u"a\\.b\\\\c", u"a.bc"},
        {u"ギター", u"j30AEター"},
        {u"Bag -拍拍网", u"Bag"},
        {u"Bag-淘宝网 - 淘宝商城", u"Bag"},
        {u"&#00038;#65;", u"A"}, // the five-digit pass makes the reference the short one reads
        {u"a  b\u3000c", u"a b\u3000c"}, // ideographic space is no white space here
        {u"a\u00a0 b", u"a\u00a0 b"},    // nor is the no-break space
        {u"a\u000cb", u"a b"},
        {u"a > b", u"a > b"}, // a stray ">" is text
        {u"plain title 1001", u"plain title 1001"},
    };
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ(CleanListTitle(raw, true), QString::fromUtf16(clean))
            << QString::fromUtf16(raw).toStdString();
    // With false the rewrite runs the other way: j30AE turns back into ギ, and each quote is
    // doubled.
    EXPECT_EQ(CleanListTitle(u"j30AEター \"x\"", false), u"ギター \"\"x\"\""_s);
}

} // namespace
