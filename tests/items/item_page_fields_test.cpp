// The item page readers: small pages for each reader's markers in their order, and the real
// pages of three years read as a seller reads them off the page.
#include "items/item_page_fields.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "test_support.h"

using namespace shopharvest;
using shopharvest::test::RealPage;

namespace {

constexpr TDataFormat kAssistant = TDataFormat::SellerAssistant;
constexpr TDataFormat kAssistantV4 = TDataFormat::SellerAssistantV4;
constexpr TDataFormat kPaipai = TDataFormat::Paipai;
constexpr TDataFormat kAlibaba = TDataFormat::Alibaba;

// ReadItemId is given the page and its own address. The cases expect the address's id when the
// page holds it as a whole value, such as itemId=42 inside a script source. Otherwise they expect
// the first item link's id, so a sidebar link's 9 is returned when 42 is absent or appears only as
// the start of 420. With no marker and no link the result is empty.
TEST(ItemPageFieldsTest, ItemId)
{
    struct TCase
    {
        const char* name;
        QString page;
        QString address;
        QString id;
    };
    const TCase cases[] = {
        {"script marker", u"itemId:\"123\" item.htm?id=9"_s,
         u"http://item.taobao.com/item.htm?id=123"_s, u"123"_s},
        {"quoted marker", u"'itemid':'77'"_s, {}, u"77"_s},
        {"link only", u"<a href=\"item.htm?id=55\">"_s, {}, u"55"_s},
        {"sidebar link, own id in a script address",
         u"<a href=\"//item.taobao.com/item.htm?id=9\"></a><script src=\"x?itemId=42&a\">"_s,
         u"http://item.taobao.com/item.htm?id=42"_s, u"42"_s},
        {"sidebar link, own id nowhere", u"<a href=\"item.htm?id=9\">"_s,
         u"http://item.taobao.com/item.htm?id=42"_s, u"9"_s},
        {"own id only as a prefix of another", u"item.htm?id=9 itemId=420"_s,
         u"http://item.taobao.com/item.htm?id=42"_s, u"9"_s},
        {"none", u"<html></html>"_s, u"http://item.taobao.com/item.htm?id=42"_s, {}},
    };
    // Each case's name is streamed into the failure message, so a failing row names itself.
    for (const TCase& c : cases)
        EXPECT_EQ(ReadItemId(c.page, c.address), c.id) << c.name;
    // A div whose class is "snap" is enough on its own for IsTradeSnapshot to report a trade
    // snapshot.
    EXPECT_TRUE(IsTradeSnapshot(u"<div class=\"snap\">"));
}

// ReadTitle's sources rank in a fixed order. The first case holds both a bid-form title and a
// script title and expects the form's, so the form outranks the script. Every other case holds a
// single source.
TEST(ItemPageFieldsTest, TitleSourcesInOrder)
{
    struct TCase
    {
        const char* name;
        QString page;
        QString title;
    };
    // In the header-link case the anchor's text is expected without its tag. The header-text case
    // holds the same h3 with bare text.
    const TCase cases[] = {
        {"bid form",
         u"<form id=\"J_FrmBid\" a><input name=\"title\" value=\"表单\"></form>\"title\":\"脚本\""_s,
         u"表单"_s},
        {"script", u"\"title\":\"脚本\""_s, u"脚本"_s},
        {"header link", u"<div class=\"tb-detail-hd\"><h3><a href=x>链接</a></h3></div>"_s,
         u"链接"_s},
        {"header text", u"<div class=\"tb-detail-hd\"><h3>标题</h3></div>"_s, u"标题"_s},
        {"hotel", u"<h3 id=\"J_HotelTitle\">酒店</h3>"_s, u"酒店"_s},
        {"mall", u"<div class=\"hd\"><h1>天猫</h1>"_s, u"天猫"_s},
        {"main title", u"<h3 class=\"tb-main-title\" data-title=\"主标题\">"_s, u"主标题"_s},
        {"none", u"<p>x</p>"_s, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReadTitle(c.page), c.title) << c.name;
}

// Every source of the nick gives it decoded the same way, and a nick that is not encoded stays
// as it is.
TEST(ItemPageFieldsTest, SellerNickSourcesDecodedAlike)
{
    // Utf8OrGbk is the set for a GBK page. The cases show it decoding both UTF-8 and GBK percent
    // runs, while Utf8 leaves a GBK run as written.
    constexpr TEscapeCharset kUtf8 = TEscapeCharset::Utf8;
    constexpr TEscapeCharset kGbkPage = TEscapeCharset::Utf8OrGbk;
    struct TCase
    {
        const char* name;
        QString page;
        TEscapeCharset escapes;
        QString nick;
    };
    const TCase cases[] = {
        {"plain", u"sellerNick:\"店主小王\""_s, kUtf8, u"店主小王"_s},
        {"plain on a GBK page", u"sellerNick:\"店主小王\""_s, kGbkPage, u"店主小王"_s},
        {"UTF-8 escapes on the chat button",
         u"<span class=\"J_WangWang\" data-nick=\"%E6%96%B0%E5%A4%AA%E9%98%B3\">"_s, kUtf8,
         u"新太阳"_s},
        {"UTF-8 escapes in lower case in the script", u"sellerNick : '%e5%ba%97%e4%b8%bb'"_s,
         kGbkPage, u"店主"_s},
        {"GBK escapes of a GBK page", u"<input name=\"seller_nickname\" value=\"%B5%EA%D6%F7\">"_s,
         kGbkPage, u"店主"_s},
        {"GBK escapes of a UTF-8 page stay", u"sellerNick:\"%B5%EA%D6%F7\""_s, kUtf8,
         u"%B5%EA%D6%F7"_s},
        {"escapes among characters", u"sellerNick:\"店%E4%B8%BB\""_s, kGbkPage, u"店主"_s},
        {"entities", u"seller_nickname\" value=\"A&amp;B&#23567;&#x738B;\""_s, kUtf8, u"A&B小王"_s},
        {"a percent escape of an ampersand is decoded once", u"sellerNick:\"A%26amp%3B\""_s, kUtf8,
         u"A&amp;"_s},
        {"script escapes of the seller document", u"\"seller\":{\"n\":\"\\u5c0f\\u738b\"}"_s, kUtf8,
         u"小王"_s},
        {"a percent that begins no escape", u"sellerNick:\"100%好评店\""_s, kGbkPage,
         u"100%好评店"_s},
        {"a percent before letters", u"sellerNick:\"50%off%E5%BA%97\""_s, kUtf8,
         u"50%off%E5%BA%97"_s},
        {"a percent at the end", u"sellerNick:\"店主%\""_s, kUtf8, u"店主%"_s},
        {"bytes cut off", u"sellerNick:\"%E5%BA\""_s, kUtf8, u"%E5%BA"_s},
        {"an escaped line break", u"sellerNick:\"a%0Ab\""_s, kGbkPage, u"a%0Ab"_s},
        {"none", u"<p></p>"_s, kGbkPage, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReadSellerNick(c.page, c.escapes), c.nick) << c.name;
}

TEST(ItemPageFieldsTest, PriceSourcesRangesAndAveragePrice)
{
    struct TCase
    {
        const char* name;
        QString page;
        QString price;
    };
    // A price range yields its low end, 12.00 from "12.00 - 15.00". avgPrice is in hundredths and
    // padded to two places: 12345 gives 123.45 and 5 gives 0.05. An avgPrice of 0 is passed over,
    // so the fixed-price em's 7.00 is taken instead.
    const TCase cases[] = {
        {"default price", u"\"defaultItemPrice\":\"12.00 - 15.00\""_s, u"12.00"_s},
        {"price box", u"<strong id=\"J_StrPrice\" >\r\n99.50</strong>"_s, u"99.50"_s},
        {"base price", u"<em class=\"J_basePrice\">8.8</em>"_s, u"8.8"_s},
        {"average in hundredths", u"\"avgPrice\":12345,"_s, u"123.45"_s},
        {"average of 0 is none", u"\"avgPrice\":0, 一口价<em>7.00</em>"_s, u"7.00"_s},
        {"small average", u"\"avgPrice\":5,"_s, u"0.05"_s},
        {"none", u"<p>no price</p>"_s, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReadPagePrice(c.page), c.price) << c.name;
}

TEST(ItemPageFieldsTest, StatusLocationTypeAndQuantity)
{
    // New/used codes by data format: a word not known counts as new.
    EXPECT_EQ(StuffStatusCode(u"二手", kAssistant), u"3"_s);
    // The V4 format shifts the codes, giving 1 for used and 0 for new (the empty word here), where
    // the assistant format gives 3 and 1.
    EXPECT_EQ(StuffStatusCode(u"二手", kAssistantV4), u"1"_s);
    EXPECT_EQ(StuffStatusCode(u"闲置", kPaipai), u"3"_s);
    EXPECT_EQ(StuffStatusCode(u"九成新", kAssistant), u"1"_s);
    EXPECT_EQ(StuffStatusCode(u"", kAssistantV4), u"0"_s);
    // The kAlibaba format has no such code and gets an empty string.
    EXPECT_TRUE(StuffStatusCode(u"全新", kAlibaba).isEmpty());
    // The word is taken after either label, across a closing tag and an opening one, with
    // surrounding spaces trimmed.
    EXPECT_EQ(ReadStuffStatusWord(u"<span>宝贝类型：</span><em>二手</em>"), u"二手"_s);
    EXPECT_EQ(ReadStuffStatusWord(u"商品类型：<b> 闲置 </b>"), u"闲置"_s);

    // Three-character and two-character province prefixes are both split off, with or without a
    // space. A lone city name fills both halves.
    EXPECT_EQ(SplitLocation(u"黑龙江哈尔滨"), (TLocation{u"黑龙江"_s, u"哈尔滨"_s}));
    EXPECT_EQ(SplitLocation(u"内蒙古 包头"), (TLocation{u"内蒙古"_s, u"包头"_s}));
    EXPECT_EQ(SplitLocation(u"浙江杭州"), (TLocation{u"浙江"_s, u"杭州"_s}));
    EXPECT_EQ(SplitLocation(u"上海"), (TLocation{u"上海"_s, u"上海"_s}));
    EXPECT_EQ(PageLocation(u"<li>所在地区：<b>浙江 杭州</b></li>"),
              (TLocation{u"浙江"_s, u"杭州"_s}));
    // A page without the location label falls back to 北京 for both province and city.
    EXPECT_EQ(PageLocation(u"<p></p>"), (TLocation{u"北京"_s, u"北京"_s}));

    // An auction page is recognised by its link to get_auction_basic.htm, and AuctionPriceAddress
    // returns that href unchanged.
    const QString auction =
        u"<a href=\"http://paimai.taobao.com/module/get_auction_basic.htm?id=1\">"_s;
    EXPECT_TRUE(IsAuctionPage(auction));
    EXPECT_EQ(AuctionPriceAddress(auction),
              u"http://paimai.taobao.com/module/get_auction_basic.htm?id=1"_s);
    // The first argument true gives "2" for the assistant format, and false gives "b" for V4. The
    // kAlibaba format gives nothing.
    EXPECT_EQ(ItemTypeCode(true, kAssistant), u"2"_s);
    EXPECT_EQ(ItemTypeCode(false, kAssistantV4), u"b"_s);
    EXPECT_TRUE(ItemTypeCode(true, kAlibaba).isEmpty());

    // When both are present, the script's quantity marker beats the stock span. The span alone
    // yields its own text.
    EXPECT_EQ(ReadPageQuantity(u"\"quantity\":12 J_SpanStock\">5<"), u"12"_s);
    EXPECT_EQ(ReadPageQuantity(u"<span id=\"J_SpanStock\" class=\"tb-count\">4660</span>"),
              u"4660"_s);
    EXPECT_TRUE(ReadPageQuantity(u"<p></p>").isEmpty());
}

// What a seller reads off each real page: its own id, title, price, stock, seller and shop.
TEST(ItemPageFieldsTest, RealPages)
{
    struct TCase
    {
        const char* file;
        // gbk is passed to RealPage and also picks the Utf8OrGbk escape set for the nick read at
        // the end of the loop.
        bool gbk;
        QString address;
        QString id;
        QString title;
        QString price;
        QString quantity;
        QString nick;
        QString shopId;
        QString categoryId;
    };
    const TCase cases[] = {
        {"taobao_6877814649_2012_sjtu_test.html", false,
         u"http://item.taobao.com/item.htm?id=6877814649"_s, u"6877814649"_s,
         u"[苹果之家]包邮 Apple/苹果 iPhone 4S 16G/32G/64G行货送软件"_s, u"4460.00"_s, u"4660"_s,
         u"ygsd"_s, u"33177341"_s, u"1512"_s},
        {"taobao_561495525977_2018_lwqwo888.html", true,
         u"http://item.taobao.com/item.htm?id=561495525977"_s, u"561495525977"_s,
         u"FFAN泛泛 御寒神器 回馈Bi入款 貉子大毛领加厚羽绒服女中长款3色"_s, u"899.00"_s, u"2"_s,
         u"zjjyq1314"_s, u"35906195"_s, u"50008899"_s},
        {"taobao_38078522001_2017dom_hanmsiao999.html", false,
         u"https://item.taobao.com/item.htm?id=38078522001"_s, u"38078522001"_s,
         u"莫代尔Y字长吊带 打底吊带衫背心女修身包臀背心裙 中长款 白色"_s, u"59.00"_s, u"48205"_s,
         u"蜡笔家"_s, u"103340528"_s, u"121412004"_s},
    };
    for (const TCase& c : cases) {
        // SCOPED_TRACE tags every failure with the file. ASSERT_FALSE returns from the whole test,
        // so an empty page also skips the files after it.
        SCOPED_TRACE(c.file);
        const QString page = RealPage(u"item_pages/"_s + QString::fromLatin1(c.file), c.gbk);
        ASSERT_FALSE(page.isEmpty());
        EXPECT_EQ(ReadItemId(page, c.address), c.id);
        EXPECT_EQ(ReadTitle(page), c.title);
        EXPECT_EQ(ReadPagePrice(page), c.price);
        EXPECT_EQ(ReadPageQuantity(page), c.quantity);
        EXPECT_EQ(ReadSellerNick(page, c.gbk ? TEscapeCharset::Utf8OrGbk : TEscapeCharset::Utf8),
                  c.nick);
        EXPECT_EQ(ReadShopIds(page).shopId, c.shopId);
        EXPECT_EQ(ReadCategoryId(page), c.categoryId);
        // None of the three pages is expected to read as delisted.
        EXPECT_FALSE(IsDelistedPage(page));
    }
}

// The 2012 page names its seller on the chat button only; pages of that year give it there
// percent-encoded in UTF-8 too.
TEST(ItemPageFieldsTest, RealPageWithAnEncodedChatButtonNick)
{
    QString page = RealPage(u"item_pages/taobao_6877814649_2012_sjtu_test.html"_s, false);
    // The ASSERT makes sure the marker exists, so the replace below cannot silently change
    // nothing.
    ASSERT_TRUE(page.contains(u"class=\"J_WangWang\" data-nick=\"ygsd\""));
    page.replace(u"data-nick=\"ygsd\""_s, u"data-nick=\"%E6%96%B0%E5%A4%AA%E9%98%B3\""_s);
    // Both escape sets decode a UTF-8 run to the same nick.
    EXPECT_EQ(ReadSellerNick(page, TEscapeCharset::Utf8OrGbk), u"新太阳"_s);
    EXPECT_EQ(ReadSellerNick(page, TEscapeCharset::Utf8), u"新太阳"_s);
}

} // namespace
