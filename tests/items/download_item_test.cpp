// One attempt at one item as the item job makes it: small item pages and the documents they
// name, served by the sample marketplace, read into the record of each layout, with the jumps,
// the foreign-host rule, the filters, the price sources and the freight of the pages.
#include "items/download_item.h"

#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "config/settings.h"
#include "engine/run_control.h"
#include "output/record_layout.h"
#include "store/item_store.h"
#include "support/host_tokens.h"
#include "support/pattern.h"

#include "common/deep_json.h"
#include "common/files.h"
#include "common/suite_market.h"
#include "test_support.h"

using namespace shopharvest;
using nlohmann::json;
using shopharvest::test::TSuiteMarket;
using F = TColumnField;

namespace {

// Runs text through ExpandHosts; served routes, the links handed to Download and the expected
// links and messages all pass through it, so host tokens in each compare alike.
QString Market(QStringView text)
{
    return ExpandHosts(text);
}

// A document as the marketplace serves it (GBK), or a redirect.
struct TServed
{
    // The address the route answers; Serve expands its host tokens before registering it.
    QString url;
    QString body{};
    // When non-empty, the route answers with a redirect to this address and the body is not sent.
    QString redirect{};
};

// The smallest page the readers find everything on, with extra markup before its end.
QString ItemPage(QStringView id, QStringView extra = {})
{
    // Each marker here feeds a field the first test case checks: the &amp; in the title comes out
    // as &, item_50010850 gives cid 50010850, and the text after the region label splits into
    // province and city. The extra markup goes just before the closing body tag, so filters and
    // price sources can add their own markers.
    return u"<html><head><meta charset=\"gbk\"><title>x</title></head><body>"
           u"<script>var g_config={\"itemId\":\""_s +
           id +
           u"\",sellerNick:\"店主小王\"};</script>"
           u"<div>\"title\":\"纯棉 &amp; T恤\"</div>"
           u"<a href=\"http://list.⟨market⟩.com/?category=item_50010850\">cat</a>"
           u"<span>所在地区</span>浙江杭州<br>"
           u"<div>\"defaultItemPrice\":\"99.00\"</div><div>\"quantity\":12,</div>"
           u"<div id=\"J_DivItemDesc\">商品描述</div>" +
           extra + u"</body></html>";
}

const QString kItem = u"http://item.⟨market⟩.com/item.htm?id=101"_s;

// ok is what DownloadItem returns; attempt and record are filled in place by it, and log keeps
// every worker line in the order it was emitted.
struct TOutcome
{
    bool ok = false;
    TItemAttempt attempt;
    TItemRecord record;
    std::vector<TWorkerLog> log;
};

// One marketplace server is shared by every test in the suite; each test gets its own temporary
// folder, item store and settings.
class DownloadItemTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_suite.Start(); }
    static void TearDownTestSuite() { s_suite.Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_suite.Started()) << s_suite.StartError();
        // Clearing drops earlier routes and recorded requests, so each test, and each case that
        // clears again, starts with an empty marketplace.
        ASSERT_TRUE(s_suite.Market().Clear());
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_store.Open());
        // Tests that replace m_settings with a default TSettings lose this option along with every
        // other one set here.
        m_settings.SetBool(TOption::IsSalePros, true);
    }

    // Bodies are registered as hex of their GB18030 bytes, so the server returns exactly the bytes
    // a GBK page would carry; GB18030 encodes the GBK range identically.
    static void Serve(const std::vector<TServed>& documents)
    {
        json routes = json::array();
        for (const TServed& served : documents) {
            json route = {{"url", Market(served.url).toStdString()}};
            if (!served.redirect.isEmpty())
                route["redirect"] = Market(served.redirect).toStdString();
            else
                route["body_hex"] =
                    QByteArray(QStringEncoder("GB18030").encode(Market(served.body)))
                        .toHex()
                        .toStdString();
            routes.push_back(route);
        }
        ASSERT_TRUE(s_suite.Market().AddRoutes(routes));
    }

    // Requests are returned in the order the server recorded them; a request without a url entry
    // shows up as an empty string.
    static std::vector<std::string> RequestedUrls()
    {
        std::vector<std::string> urls;
        for (const json& request : s_suite.Market().Requests())
            urls.push_back(request.value("url", std::string()));
        return urls;
    }

    // Ordinal 3, total 9, the retry count and the title all show up in the worker log text, e.g. "
    // 正在下载第 3/9 个宝贝： 列表标题" for the defaults.
    TOutcome Download(const QString& link, const QString& title = u"列表标题"_s, int retry = 0)
    {
        TOutcome outcome;
        // A new client and run control per call, so nothing such as cookies or a stop request
        // carries over from one attempt to the next.
        THttpClient client(s_suite.ClientSettings());
        TRunControl control;
        outcome.attempt.link = Market(link);
        outcome.attempt.title = title;
        outcome.attempt.ordinal = 3;
        outcome.attempt.total = 9;
        outcome.attempt.retry = retry;
        // The context holds references to outcome.attempt and outcome.record, so DownloadItem
        // writes the link, message, retry flag and fields straight into the returned outcome.
        TItemContext item(
            client, control, [&outcome](const TWorkerLog& line) { outcome.log.push_back(line); },
            m_store.Images(), m_settings, outcome.attempt, outcome.record,
            {.main = m_folder.filePath(u"images"_s)});
        TItemSteps steps;
        // The layout follows the settings' data format, so SaveDataType 2 yields the record shape
        // the layout test checks for PaymentMethod and item_type.
        outcome.ok = DownloadItem(item, steps, RecordLayoutOf(DataFormatFrom(m_settings)));
        return outcome;
    }

    static inline TSuiteMarket s_suite;
    QTemporaryDir m_folder;
    // Declared after m_folder so the folder exists before its path is used here; reordering these
    // members would build the store from an invalid folder.
    TItemStore m_store{m_folder.filePath(u"items.db"_s)};
    TSettings m_settings;
};

// What an attempt must give: success with field values, or the failure and whether a retry
// may follow.
struct TExpected
{
    std::map<F, QString> fields{};
    QString link{}; // the current link the attempt ends with
    QString message{};
    // Defaults to true, so every expectation that leaves it out, successes included, requires that
    // a retry stays allowed.
    bool retryAllowed = true;
};

// A non-empty message means a failure with exactly that text; otherwise success is required and
// the attempt's message is printed if it fails. The retry flag is checked in both cases, each
// listed field is compared under its column key, and the final link only when one is given.
void ExpectOutcome(const TOutcome& outcome, const TExpected& expected)
{
    if (!expected.message.isEmpty()) {
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.attempt.message, Market(expected.message));
    } else {
        EXPECT_TRUE(outcome.ok) << outcome.attempt.message.toStdString();
    }
    EXPECT_EQ(outcome.attempt.retryAllowed, expected.retryAllowed);
    for (const auto& [field, value] : expected.fields) {
        // The key is a UTF-16 view, turned into a QString only to label a failing comparison.
        const std::u16string_view key = ColumnFieldDef(field).key;
        EXPECT_EQ(outcome.record[field], value)
            << QString::fromUtf16(key.data(), qsizetype(key.size())).toStdString();
    }
    if (!expected.link.isEmpty()) {
        EXPECT_EQ(outcome.attempt.link, Market(expected.link));
    }
}

TEST_F(DownloadItemTest, PagesJumpsAndRedirectsLeadToTheItem)
{
    struct TCase
    {
        const char* name;
        QString link;
        std::vector<TServed> served;
        TExpected expected;
    };
    const QString tmall = u"http://detail.⟨mall⟩.com/item.htm?id=102"_s;
    // The first case checks every field the small page gives. A mall link is requested with tbpm=3
    // added, yet the attempt ends on the link without it. A promotion link redirects to a t_js
    // address whose tu parameter holds the URL-encoded item address, and that item is read. A
    // featured-item page and a group-buy page each lead through their item link, and a script that
    // appends window.location.search carries id=106 onto the mall host.
    const std::vector<TCase> cases = {
        {"a Taobao page",
         kItem,
         {{kItem, ItemPage(u"101")}},
         {.fields = {{F::title, u"纯棉 & T恤"_s},
                     {F::num_id, u"101"_s},
                     {F::cid, u"50010850"_s},
                     {F::price, u"99.00"_s},
                     {F::num, u"12"_s},
                     {F::location_state, u"浙江"_s},
                     {F::location_city, u"杭州"_s},
                     {F::description, u"商品描述"_s},
                     {F::stuff_status, u"1"_s},
                     {F::item_type, u"1"_s},
                     {F::PaymentMethod, QString()}},
          .link = kItem}},
        {"a Tmall address is asked for with tbpm=3",
         tmall,
         {{tmall + u"&tbpm=3", ItemPage(u"102")}},
         {.fields = {{F::num_id, u"102"_s}}, .link = tmall}},
        {"a promotion link is followed to its destination",
         u"http://s.click.⟨market⟩.com/t?e=1"_s,
         {{u"http://s.click.⟨market⟩.com/t?e=1"_s,
           {},
           u"http://s.click.⟨market⟩.com/t_js?tu=http%3A%2F%2Fitem.⟨market⟩.com%2Fitem.htm%3Fid%3D103"_s},
          {u"http://item.⟨market⟩.com/item.htm?id=103"_s, ItemPage(u"103")}},
         {.fields = {{F::num_id, u"103"_s}},
          .link = u"http://item.⟨market⟩.com/item.htm?id=103"_s}},
        {"a featured-item page",
         u"http://re.⟨market⟩.com/eauction?id=5"_s,
         {{u"http://re.⟨market⟩.com/eauction?id=5"_s,
           u"<a class=\"featuredTitle\" x=1 href=\"http://item.⟨market⟩.com/item.htm?id=104\">"
           u"推荐</a>"_s},
          {u"http://item.⟨market⟩.com/item.htm?id=104"_s, ItemPage(u"104")}},
         {.fields = {{F::num_id, u"104"_s}},
          .link = u"http://item.⟨market⟩.com/item.htm?id=104"_s}},
        {"a group-buy page",
         u"http://detail.ju.⟨market⟩.com/home.htm?id=6"_s,
         {{u"http://detail.ju.⟨market⟩.com/home.htm?id=6"_s,
           u"<a href=\"http://item.⟨market⟩.com/item.htm?id=105\">团购</a>"_s},
          {u"http://item.⟨market⟩.com/item.htm?id=105"_s, ItemPage(u"105")}},
         {.fields = {{F::num_id, u"105"_s}},
          .link = u"http://item.⟨market⟩.com/item.htm?id=105"_s}},
        {"a Taobao page that sends the browser to Tmall",
         u"http://item.⟨market⟩.com/item.htm?id=106"_s,
         {{u"http://item.⟨market⟩.com/item.htm?id=106"_s,
           u"<script>window.location.href='http://detail.⟨mall⟩.com/item.htm'+"
           u"window.location.search;</script>"_s},
          {u"http://detail.⟨mall⟩.com/item.htm?id=106&tbpm=3"_s, ItemPage(u"106")}},
         {.fields = {{F::num_id, u"106"_s}},
          .link = u"http://detail.⟨mall⟩.com/item.htm?id=106"_s}},
        {"a redirect off the marketplace",
         u"http://item.⟨market⟩.com/item.htm?id=107"_s,
         {{u"http://item.⟨market⟩.com/item.htm?id=107"_s, {}, u"http://www.example.com/landing"_s}},
         {.message =
              u"下载失败！原因：访问网页时自动跳转到非淘宝(天猫)的网址（http://www.example.com/landing）"_s}},
        {"a page asking for a check code",
         u"http://item.⟨market⟩.com/item.htm?id=108"_s,
         {{u"http://item.⟨market⟩.com/item.htm?id=108"_s,
           u"<form action=\"/checkcode\"><input name=\"code\"></form>"_s}},
         {.message =
              u"访问的页面不存在，可能淘宝限制了IP访问量，请更换IP继续下载或者隔一段时间再试！"_s}},
        {"a page without an item id",
         u"http://item.⟨market⟩.com/item.htm?id=109"_s,
         {{u"http://item.⟨market⟩.com/item.htm?id=109"_s, u"<html>页面走丢了</html>"_s}},
         {.message =
              u"很抱歉，当前下载的宝贝不存在，可能下载速度太快无法打开、已下架或者被转移！"_s}},
        {"an empty page",
         u"http://item.⟨market⟩.com/item.htm?id=110"_s,
         {{u"http://item.⟨market⟩.com/item.htm?id=110"_s, QString()}},
         {.message = u"下载失败！原因：访问的网页内容为空，无法提取宝贝信息！"_s}},
        {"no page at all",
         u"http://item.⟨market⟩.com/item.htm?id=111"_s,
         {},
         {.message = u"下载失败！原因：Not Found ErrorCode:404"_s}},
    };
    // The failure cases all keep retries allowed: a redirect off the marketplace, a check-code
    // form, a page without an item id, an empty body, and a URL with no route, whose message
    // carries the server's 404.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so routes from one case cannot answer another case's requests.
        ASSERT_TRUE(s_suite.Market().Clear());
        Serve(c.served);
        ExpectOutcome(Download(c.link), c.expected);
    }
    // The foreign host was refused before it was asked.
    ASSERT_TRUE(s_suite.Market().Clear());
    // The off-market redirect again, on a cleared server, so the recorded requests are only this
    // attempt's.
    Serve(
        {{u"http://item.⟨market⟩.com/item.htm?id=107"_s, {}, u"http://www.example.com/landing"_s}});
    (void)Download(u"http://item.⟨market⟩.com/item.htm?id=107"_s);
    // No request reached the foreign host: the redirect target is refused before it is fetched.
    for (const std::string& url : RequestedUrls())
        EXPECT_EQ(url.find("example.com"), std::string::npos) << url;
}

TEST_F(DownloadItemTest, FiltersSkipTheItemWithoutRetries)
{
    struct TCase
    {
        const char* name;
        QString extra;
        std::function<void(TSettings&)> set;
        TExpected expected;
    };
    // Every skip by a filter forbids a retry. Nick lists match by part of the nick: 店主 and 小王 both
    // fall inside 店主小王, while 别家 matches nothing. A delisted page only fails with FilterSoldOut
    // set; otherwise it downloads with approve_status 2.
    const std::vector<TCase> cases = {
        {"delisted with the sold-out filter",
         u"<p>此宝贝已下架</p>"_s,
         [](TSettings& s) { s.SetBool(TOption::FilterSoldOut, true); },
         {.message = u"此宝贝已下架，软件不再下载，如需下载，请在选项里面修改设置！"_s,
          .retryAllowed = false}},
        {"delisted without it is downloaded as delisted",
         u"<p>此宝贝已下架</p>"_s,
         {},
         {.fields = {{F::approve_status, u"2"_s}}}},
        {"a shop not on the shops to download",
         {},
         [](TSettings& s) { s.SetList(TWordList::DownNick, {u"别家"_s}); },
         {.message = u"当前宝贝所在的店铺旺旺：店主小王 不在指定的旺旺列表(选项—>自定义字段)里面，"
                     u"将跳过不下载..."_s,
          .retryAllowed = false}},
        {"a shop on the shop filter",
         {},
         [](TSettings& s) {
             // The list also holds an empty entry; the entry 小王 still puts the shop on the filter.
             s.SetList(TWordList::NotDownNick, {QString(), u"小王"_s});
         },
         {.message = u"当前宝贝所在的店铺旺旺：店主小王 在过滤的旺旺列表(选项—>自定义字段)里面，"
                     u"将跳过不下载..."_s,
          .retryAllowed = false}},
        {"a shop on the shops to download",
         {},
         [](TSettings& s) { s.SetList(TWordList::DownNick, {u"店主"_s}); },
         {.fields = {{F::num_id, u"101"_s}}}},
        {"only free shipping, the item is not",
         u"<span>快递：</span>12.00元"_s,
         [](TSettings& s) { s.SetInt(TOption::UDFreightFree, 1); },
         {.message = u"当前宝贝不包邮，超出设定范围(选项—>自定义字段)，将跳过不下载..."_s,
          .retryAllowed = false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_suite.Market().Clear());
        Serve({{kItem, ItemPage(u"101", c.extra)}});
        // A fresh default TSettings per case, so one case's filter cannot leak into the next;
        // cases without a setter run on the defaults.
        m_settings = TSettings();
        if (c.set)
            c.set(m_settings);
        ExpectOutcome(Download(kItem), c.expected);
    }
}

// The shop filters meet the nick as the shop shows it, however the page encodes it: GBK
// escapes count as GBK only on a page that is GBK.
TEST_F(DownloadItemTest, ShopFiltersMeetTheDecodedNick)
{
    // Swaps in another nick and charset while leaving the rest of the standard page as it is.
    const auto page = [](QStringView nick, QStringView charset = u"gbk") {
        return ItemPage(u"101")
            .replace(u"sellerNick:\"店主小王\""_s, u"sellerNick:\""_s + nick + u'"')
            .replace(u"charset=\"gbk\""_s, u"charset=\""_s + charset + u'"');
    };
    // The same nick escaped once as UTF-8 bytes and once as GBK bytes; on a GBK page both cases
    // expect it to read as 店主小王.
    const QString utf8 = u"%E5%BA%97%E4%B8%BB%E5%B0%8F%E7%8E%8B"_s;
    const QString gbk = u"%B5%EA%D6%F7%D0%A1%CD%F5"_s;
    struct TCase
    {
        const char* name;
        QString page;
        std::function<void(TSettings&)> set;
        QString nick;
        QString skipped{}; // the message when the item is skipped
    };
    // A percent sign that is part of the nick is kept as written, and GBK escapes on a page that
    // declares utf-8 stay undecoded, so the nick is the escape text itself and misses the list of
    // shops to download.
    const std::vector<TCase> cases = {
        {"UTF-8 escapes on the shops to download", page(utf8),
         [](TSettings& s) { s.SetList(TWordList::DownNick, {u"小王"_s}); }, u"店主小王"_s},
        {"GBK escapes on the shop filter", page(gbk),
         [](TSettings& s) { s.SetList(TWordList::NotDownNick, {u"小王"_s}); }, u"店主小王"_s,
         u"当前宝贝所在的店铺旺旺：店主小王 在过滤的旺旺列表(选项—>自定义字段)里面，"
         u"将跳过不下载..."_s},
        {"UTF-8 escapes not on the shop filter", page(utf8),
         [](TSettings& s) { s.SetList(TWordList::NotDownNick, {u"别家"_s}); }, u"店主小王"_s},
        {"a percent of the nick itself", page(u"100%好评店"),
         [](TSettings& s) { s.SetList(TWordList::DownNick, {u"100%好评"_s}); }, u"100%好评店"_s},
        {"GBK escapes of a UTF-8 page stay", page(gbk, u"utf-8"),
         [](TSettings& s) { s.SetList(TWordList::DownNick, {u"小王"_s}); }, gbk,
         u"当前宝贝所在的店铺旺旺："_s + gbk +
             u" 不在指定的旺旺列表(选项—>自定义字段)里面，将跳过不下载..."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_suite.Market().Clear());
        Serve({{kItem, c.page}});
        m_settings = TSettings();
        c.set(m_settings);
        const TOutcome outcome = Download(kItem);
        // The decoded nick is checked whether or not the item was skipped.
        EXPECT_EQ(outcome.record.input.sellerNick, c.nick);
        if (c.skipped.isEmpty())
            ExpectOutcome(outcome, {.fields = {{F::num_id, u"101"_s}}});
        else
            ExpectOutcome(outcome, {.message = c.skipped, .retryAllowed = false});
    }
}

TEST_F(DownloadItemTest, PriceSourcesGiveThePriceColumns)
{
    // Pages without the default price marker, so that each source is reached.
    const auto page = [](QStringView price, QStringView extra) -> QString {
        // No ItemPage here: only an item id, a category, a description and the price markup, so
        // the default price marker appears only when a case puts it in.
        return u"<script>var g={\"itemId\":\"101\"};</script>"
               u"<a href=\"?category=item_1\">c</a><div id=\"J_DivItemDesc\">d</div>"_s +
               price + extra;
    };
    struct TCase
    {
        const char* name;
        QString page;
        // Written to UDPrice, which picks the source the price column takes.
        int udPrice = 0;
        // When true, BabyPrice_Add is set to 1.
        bool extraColumn = false;
        std::vector<TServed> documents{};
        QString price{};
        QString extraPrice{}; // ExtraPriceAmount as text
        QString increment = u"0"_s;
    };
    // Traces: a range 12.00 - 15.00 gives 12.00; avgPrice 12345 in hundredths gives 123.45, while
    // 0 falls through to the 一口价 price 77.00; discount 850 in thousandths of 9.99 gives 8.4915,
    // shown as 8.49, with 9.99 kept as the extra price; UDPrice 4 takes the first member price
    // 95.00; UDPrice 5 fetches the unescaped shopVipUrl and reads 90.00 from it. With the extra
    // column on, discount 900 of 100 fills only the extra price with 90.
    const std::vector<TCase> cases = {
        {"a range gives its lower bound",
         page(u"<em id=\"J_StrPrice\">12.00 - 15.00</em>", {}),
         0,
         false,
         {},
         u"12.00"_s,
         u"12"_s},
        {"an average price in hundredths",
         page(u"\"avgPrice\":12345,", {}),
         0,
         false,
         {},
         u"123.45"_s,
         u"123.45"_s},
        {"an average price of 0 is none",
         page(u"\"avgPrice\":0,<p>一口价<em>77.00</em></p>", {}),
         0,
         false,
         {},
         u"77.00"_s,
         u"77"_s},
        {"the limited-time discount in thousandths",
         page(u"\"defaultItemPrice\":\"9.99\"", u"valLimitPromInfo: {discount:850}"),
         2,
         false,
         {},
         u"8.49"_s,
         u"9.99"_s},
        {"the first member price",
         page(u"\"defaultItemPrice\":\"100\"", u"valVipPrices:{\"V1会员价\": \"95.00\"}"),
         4,
         false,
         {},
         u"95.00"_s,
         u"100"_s},
        {"the shop's member price",
         page(u"\"defaultItemPrice\":\"100\"",
              u"shopVipUrl: \"http:\\/\\/vip.⟨market⟩.com\\/price?id=101\""),
         5,
         false,
         {{u"http://vip.⟨market⟩.com/price?id=101"_s, u"[\"普通会员\",\"price\":\"90.00\"]"_s}},
         u"90.00"_s,
         u"100"_s},
        {"the promotional price as the extra column only",
         page(u"\"defaultItemPrice\":\"100\"", u"valLimitPromInfo: {discount:900}"),
         0,
         true,
         {},
         u"100"_s,
         u"90"_s},
        {"an auction's document",
         page(u"",
              u"<script src=\"http://paimai.⟨market⟩.com/module/get_auction_basic.htm?id=101\">"
              u"</script>"),
         0,
         false,
         {{u"http://paimai.⟨market⟩.com/module/get_auction_basic.htm?id=101"_s,
           u"<b class=\\\"J_InitPrice\\\">100元</b><b class=\\\"J_AddPrice\\\">5元</b>"_s}},
         u"100"_s,
         u"100"_s,
         u"5"_s},
        {"a price source beyond the list gives no price",
         page(u"\"defaultItemPrice\":\"100\"", {}),
         7,
         false,
         {},
         QString(),
         u"0"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_suite.Market().Clear());
        // The documents a case names are registered along with the item page, which is always
        // added to them.
        std::vector<TServed> served = c.documents;
        served.push_back({kItem, c.page});
        Serve(served);
        m_settings = TSettings();
        m_settings.SetInt(TOption::UDPrice, c.udPrice);
        // Both price options are written on every case, over a fresh TSettings.
        m_settings.SetInt(TOption::BabyPrice_Add, c.extraColumn ? 1 : 0);
        const TOutcome outcome = Download(kItem);
        ASSERT_TRUE(outcome.ok) << outcome.attempt.message.toStdString();
        EXPECT_EQ(outcome.record[F::price], c.price);
        // FormatMoney drops trailing zeros here, so an amount of 12.00 compares as "12".
        EXPECT_EQ(FormatMoney(outcome.record.columns.ExtraPriceAmount), c.extraPrice);
        EXPECT_EQ(outcome.record[F::auction_increment], c.increment);
    }
}

TEST_F(DownloadItemTest, FreightComesFromTheDetailDataAndThePage)
{
    const QString taobaoApi = u"http://detail.⟨market⟩.com/api?id=101"_s;
    const QString tmallSib = u"http://mdskip.⟨mall⟩.com/core/initItemDetail.htm?id=101"_s;
    struct TCase
    {
        const char* name;
        QString extra;
        std::vector<TServed> documents{};
        // Expected freight_payer, post_fee, express_fee and ems_fee, in that order, as column
        // text.
        QString payer, post, express, ems;
    };
    // Paid freight gives payer 2 with post_fee 10. The market detail data, whose address comes
    // from the backslash-escaped initApi, gives express 12.00 and EMS 25.00 from its postage text;
    // the mall service block gives express 15.00 once its span markup is passed over, and EMS 10.
    // A page fee of 0.00, a postageFree document, or no fee at all give payer 1 and zero fees.
    const std::vector<TCase> cases = {
        {"Taobao detail data with a postage text",
         u"\"initApi\" : \"http:\\/\\/detail.⟨market⟩.com\\/api?id=101\""_s,
         {{taobaoApi,
           u"{\"defaultModel\":{\"deliveryDO\":{\"deliverySkuMap\":{\"default\":[{\"postage\":"
           u"\"快递: 12.00 EMS: 25.00\",\"postageFree\":false}]}}}}"_s}},
         u"2"_s,
         u"10"_s,
         u"12.00"_s,
         u"25.00"_s},
        {"Taobao detail data that ships free",
         u"\"initApi\" : \"http:\\/\\/detail.⟨market⟩.com\\/api?id=101\""_s,
         {{taobaoApi, u"{\"x\":{\"default\":[{\"postage\":\"免运费\",\"postageFree\":true}]}}"_s}},
         u"1"_s,
         u"0"_s,
         u"0"_s,
         u"0"_s},
        {"Tmall detail data with its service block",
         u"\"wholeSibUrl\":\"http:\\/\\/mdskip.⟨mall⟩.com\\/core\\/initItemDetail.htm?id=101\""_s,
         {{tmallSib, u"{\"serviceInfo\":{\"list\":[{\"x\":\"快递 <span>x</span>15.00\"}]}}"_s}},
         u"2"_s,
         u"10"_s,
         u"15.00"_s,
         u"10"_s},
        {"an express fee of 0 on the page",
         u"<span>快递：</span>0.00元"_s,
         {},
         u"1"_s,
         u"0"_s,
         u"0"_s,
         u"0"_s},
        {"no fee anywhere ships free", QString(), {}, u"1"_s, u"0"_s, u"0"_s, u"0"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_suite.Market().Clear());
        std::vector<TServed> served = c.documents;
        served.push_back({kItem, ItemPage(u"101", c.extra)});
        Serve(served);
        const TOutcome outcome = Download(kItem);
        ASSERT_TRUE(outcome.ok) << outcome.attempt.message.toStdString();
        EXPECT_EQ(outcome.record[F::freight_payer], c.payer);
        EXPECT_EQ(outcome.record[F::post_fee], c.post);
        EXPECT_EQ(outcome.record[F::express_fee], c.express);
        EXPECT_EQ(outcome.record[F::ems_fee], c.ems);
    }
}

// A detail document nested a hundred thousand deep fails its item with what was too deep, and
// the worker lives on; a block that deep read without JSON is walked like any other.
TEST_F(DownloadItemTest, DeepDetailDataFailsTheItem)
{
    const QString taobaoApi = u"http://detail.⟨market⟩.com/api?id=101"_s;
    const QString taobaoPage =
        ItemPage(u"101", u"\"initApi\" : \"http:\\/\\/detail.⟨market⟩.com\\/api?id=101\"");
    const QString tmallSib = u"http://mdskip.⟨mall⟩.com/core/initItemDetail.htm?id=101"_s;
    // The exact failure both JSON-nested market cases expect; they keep retries allowed through
    // TExpected's default.
    const QString tooDeep =
        u"下载宝贝相关信息失败！原因：宝贝详情数据嵌套太深（超过 200 层），无法读取"_s;
    struct TCase
    {
        const char* name;
        QString page;
        TServed detail;
        QString message{};
    };
    // Nested objects and nested arrays under default both fail the item, while the mall service
    // block nested just as deep is read without JSON and the item still succeeds.
    const std::vector<TCase> cases = {
        {"Taobao detail data of nested objects",
         taobaoPage,
         {taobaoApi, test::NestedJsonObjects()},
         tooDeep},
        {"Taobao detail data of nested arrays",
         taobaoPage,
         {taobaoApi, u"{\"default\":"_s + test::NestedJsonArrays() + u'}'},
         tooDeep},
        {"Tmall service block nested as deep",
         ItemPage(u"101", u"\"wholeSibUrl\":\"http:\\/\\/mdskip.⟨mall⟩.com\\/core\\/"
                          u"initItemDetail.htm?id=101\""),
         {tmallSib, u"{\"serviceInfo\":"_s + test::NestedJsonObjects() + u'}'}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_suite.Market().Clear());
        // The detail document and the item page are served together, so only the nesting decides
        // the outcome.
        Serve({c.detail, {kItem, c.page}});
        const TOutcome outcome = Download(kItem);
        if (c.message.isEmpty())
            ExpectOutcome(outcome, {.fields = {{F::num_id, u"101"_s}}});
        else
            ExpectOutcome(outcome, {.message = c.message});
    }
}

TEST_F(DownloadItemTest, SettingsShapeTheRecordOfEachLayout)
{
    Serve({{kItem, ItemPage(u"101")}});

    // With UserCategory set to 1 the cid column stays empty even though the page names category
    // 50010850.
    m_settings.SetInt(TOption::UserCategory, 1);
    TOutcome own = Download(kItem);
    ASSERT_TRUE(own.ok) << own.attempt.message.toStdString();
    EXPECT_TRUE(own.record[F::cid].isEmpty());

    // With sale-property files, an item needs its category.
    m_settings = TSettings();
    ASSERT_TRUE(s_suite.Market().Clear());
    // The same page with its category link text removed, so no category can be found.
    Serve({{kItem, ItemPage(u"101").remove(u"category=item_50010850"_s)}});
    ExpectOutcome(Download(kItem),
                  {.message = u"很抱歉，无法查询宝贝所属类目，没法下载对应销售属性文件！"_s});

    // The Paipai layout keeps the description as a file beside the images.
    ASSERT_TRUE(s_suite.Market().Clear());
    // Settings are not reset here, so only SaveDataType 2 is added to the defaults set just above.
    Serve({{kItem, ItemPage(u"101", u"<p>【价格】</p>")}});
    m_settings.SetInt(TOption::SaveDataType, 2);
    const TOutcome paipai = Download(kItem);
    ASSERT_TRUE(paipai.ok) << paipai.attempt.message.toStdString();
    EXPECT_EQ(paipai.record[F::PaymentMethod], u"0"_s);
    EXPECT_EQ(paipai.record[F::item_type], u"b"_s);
    // The description column holds a file name, resolved here against the images folder handed to
    // the item context.
    const QString file =
        QDir(m_folder.filePath(u"images"_s)).filePath(paipai.record[F::description]);
    ASSERT_TRUE(paipai.record[F::description].endsWith(u".htm"));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved description is GB18030 text and decodes back to the page's description.
    EXPECT_EQ(QStringDecoder("GB18030").decode(saved.readAll()), u"商品描述"_s);
}

TEST_F(DownloadItemTest, AnItemAddedByAddressIsNamedOnceItsPageIsRead)
{
    Serve({{kItem, ItemPage(u"101")}});
    // Title 待定 and retry 2: the log must open with an ItemOpening line, then a starting line that
    // names the title read off the page, 纯棉 & T恤, instead of 待定.
    const TOutcome pending = Download(kItem, u"待定"_s, 2);
    ASSERT_TRUE(pending.ok) << pending.attempt.message.toStdString();
    ASSERT_GE(pending.log.size(), 2u);
    EXPECT_EQ(pending.log[0].event, TWorkerEvent::ItemOpening);
    EXPECT_EQ(WorkerLogText(pending.log[0], TLogTarget::WorkerLog), u" : 正在重新开启下载..."_s);
    EXPECT_EQ(pending.log[1].event, TWorkerEvent::ItemStarting);
    EXPECT_EQ(WorkerLogText(pending.log[1]), u" 重新下载第 3/9 个宝贝(重试次数：2)： 纯棉 & T恤"_s);

    // The route from above still answers; with the list title, the first line names that title and
    // no ItemOpening line appears.
    const TOutcome named = Download(kItem);
    ASSERT_FALSE(named.log.empty());
    EXPECT_EQ(WorkerLogText(named.log[0], TLogTarget::WorkerLog),
              u" 正在下载第 3/9 个宝贝： 列表标题"_s);
    for (const TWorkerLog& line : named.log)
        EXPECT_NE(line.event, TWorkerEvent::ItemOpening);
}

// The real pages of the marketplace, served as it served them (GBK), with every document
// they name answered by a small description: each reads as a seller reads it off the page.
TEST_F(DownloadItemTest, RealPagesReadAsTheyShow)
{
    // gbk tells RealPage how to read the stored file; the page is served as GB18030 bytes either
    // way.
    struct TCase
    {
        const char* file;
        bool gbk;
        QString address;
        std::map<F, QString> fields;
        QString nick;
        // The SKUs as the page's map shows them: how many, the first and the last line (in
        // SKU order, colour first) and their quantities together.
        int skuCount;
        QString firstSku;
        QString lastSku;
        // Sum of the quantity, the second colon-separated section, of every SKU line.
        qint64 skuStock;
    };
    const std::vector<TCase> cases = {
        {"taobao_6877814649_2012_sjtu_test.html",
         false,
         u"http://item.taobao.com/item.htm?id=6877814649"_s,
         {{F::num_id, u"6877814649"_s},
          {F::title, u"[苹果之家]包邮 Apple/苹果 iPhone 4S 16G/32G/64G行货送软件"_s},
          {F::price, u"4460.00"_s},
          {F::num, u"4660"_s},
          {F::cid, u"1512"_s}},
         u"ygsd"_s,
         48,
         u"4460.00:97::1627207:60092;1630696:6536025;"_s,
         u"4500.00:89::1627207:3232482;1630696:6536025;"_s,
         4660},
        {"taobao_561495525977_2018_lwqwo888.html",
         true,
         u"http://item.taobao.com/item.htm?id=561495525977"_s,
         {{F::num_id, u"561495525977"_s},
          {F::title, u"FFAN泛泛 御寒神器 回馈Bi入款 貉子大毛领加厚羽绒服女中长款3色"_s},
          {F::price, u"899.00"_s},
          {F::num, u"2"_s},
          {F::cid, u"50008899"_s}},
         u"zjjyq1314"_s,
         24,
         u"899.00:2::1627207:689471777;20509:28315;"_s,
         u"899.00:2::1627207:1575142299;20509:28313;"_s,
         48},
        {"taobao_38078522001_2017dom_hanmsiao999.html",
         false,
         u"http://item.taobao.com/item.htm?id=38078522001"_s,
         {{F::num_id, u"38078522001"_s},
          {F::title, u"莫代尔Y字长吊带 打底吊带衫背心女修身包臀背心裙 中长款 白色"_s},
          {F::price, u"59.00"_s},
          {F::num, u"48205"_s},
          {F::cid, u"121412004"_s},
          {F::location_state, u"广东"_s},
          {F::location_city, u"广州"_s}},
         u"蜡笔家"_s,
         28,
         u"59.00:2::1627207:232908634;20509:1277996628;"_s,
         u"59.00:2::1627207:3334600;20509:1283398671;"_s,
         56},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(s_suite.Market().Clear());
        const QString page = test::RealPage(u"item_pages/"_s + QString::fromLatin1(c.file), c.gbk);
        ASSERT_FALSE(page.isEmpty());
        // The newest route wins: the catch-all goes first.
        json routes = json::array();
        routes.push_back(
            {{"url", "http://"}, {"prefix", true}, {"body", "var desc='<p>desc</p>';"}});
        routes.push_back(
            {{"url", c.address.toStdString()},
             {"body_hex", QByteArray(QStringEncoder("GB18030").encode(page)).toHex().toStdString()},
             {"content_type", "text/html; charset=gbk"}});
        ASSERT_TRUE(s_suite.Market().AddRoutes(routes));
        const TOutcome outcome = Download(c.address);
        ASSERT_TRUE(outcome.ok) << outcome.attempt.message.toStdString();
        ExpectOutcome(outcome, {.fields = c.fields});
        EXPECT_EQ(outcome.record.input.sellerNick, c.nick);
        // The description comes from the desc variable of the catch-all document, not from the
        // page.
        EXPECT_EQ(outcome.record[F::description], u"<p>desc</p>"_s);

        // Splits skuProps into lines of the form price:quantity::pid:vid;pid:vid; and so on.
        const QStringList skus =
            ExtractPieces(outcome.record[F::skuProps], u"(\\d+\\.\\d+:\\d+::(\\d+:\\d+;)+)", u"$1");
        ASSERT_EQ(skus.size(), c.skuCount);
        // Joining the pieces must give back the whole column, so no text lies outside the pattern.
        EXPECT_EQ(skus.join(QString()), outcome.record[F::skuProps]);
        EXPECT_EQ(skus.first(), c.firstSku);
        EXPECT_EQ(skus.last(), c.lastSku);
        qint64 stock = 0;
        for (const QString& sku : skus)
            stock += sku.section(u':', 1, 1).toLongLong();
        EXPECT_EQ(stock, c.skuStock);
    }
}

} // namespace

// Lines that go on after a line break repeat the line's time there; a spare pair that cannot
// be taken says why.
TEST(WorkerLogTest, ContinuedLinesRepeatTheTime)
{
    // A fixed time passed in, so the expected continuation text is exact.
    const QString time = u"2026-12-13 10:00:00"_s;
    struct TCase
    {
        TWorkerLog log;
        QString ending;
    };
    // In every case the time must come before the continued words; three endings have a line break
    // before it, while the ApiFallsBackToFiles and ApiGivenUp cases expect the time right after
    // the error text.
    const TCase cases[] = {
        {TWorkerLog::WithText(TWorkerEvent::ApiFallsBackToFiles, u"错误"_s),
         u"错误"_s + time + u" 当前宝贝属性仍通过"},
        {TWorkerLog::WithText(TWorkerEvent::ApiKeyFailed, u"错误"_s),
         u"错误\r\n"_s + time + u" 切换到下一组备用App参数"},
        {TWorkerLog::WithText(TWorkerEvent::ApiGivenUp, u"错误"_s),
         u"错误"_s + time + u" 继续下载的宝贝将没有属性"},
        {TWorkerLog::WithText(TWorkerEvent::NoSpareApiKeys, u"密码库无法读取"_s),
         u"中设置！\r\n"_s + time + u" 密码库无法读取"},
        {TWorkerLog::SourceSwitching(u"淘宝服务器"_s, u"超时"_s, u"星禾服务器"_s),
         u"原因：超时\r\n"_s + time + u" 正在切换到“星禾服务器”下载属性文件..."},
    };
    for (const TCase& c : cases) {
        // The third argument supplies the time that the continued lines repeat.
        const QString text = WorkerLogText(c.log, TLogTarget::WorkerLog, time);
        EXPECT_TRUE(text.contains(c.ending)) << text.toStdString();
    }
}
