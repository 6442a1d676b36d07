// The description steps: the description document an item page names, the shop's custom
// content area, the unwrapping and joining, and the wireless description, served by the sample
// marketplace as the marketplace would serve them.
#include "items/description.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <QTemporaryDir>

#include "config/settings.h"
#include "engine/page_fetcher.h"
#include "support/host_tokens.h"

#include "common/suite_market.h"
#include "sample_market_launcher.h"
#include "test_support.h"

using namespace shopharvest;
using nlohmann::json;
using shopharvest::test::TSuiteMarket;

namespace {

// Runs ExpandHosts; the tests pass both what is served and what is expected through it, so the
// bracketed host tokens never decide a comparison.
QString Market(QStringView text)
{
    return ExpandHosts(text);
}

std::string Std(const QString& text)
{
    return text.toStdString();
}

// A document as the marketplace serves it: GBK bytes, or UTF-8 for the data service.
struct TServed
{
    QString url;
    QString body;
    // False encodes the body as GB18030, which covers GBK; true sends the body as UTF-8.
    bool utf8 = false;
};

json Route(const TServed& served)
{
    const QString body = Market(served.body);
    // The route carries the expanded address and the body as hex, so the encoded bytes reach the
    // market without being altered by JSON.
    const QByteArray bytes = served.utf8 ? body.toUtf8() : QStringEncoder("GB18030").encode(body);
    return {{"url", Std(Market(served.url))}, {"body_hex", bytes.toHex().toStdString()}};
}

class DescriptionTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_suite.Start(); }
    static void TearDownTestSuite() { s_suite.Stop(); }

    void SetUp() override
    {
        // Every test begins with no routes and no recorded requests.
        ASSERT_TRUE(s_suite.Started()) << s_suite.StartError();
        ASSERT_TRUE(s_suite.Market().Clear());
    }

    // An ASSERT failing in this helper returns only from the helper, so the calling test goes on
    // after it.
    static void Serve(const std::vector<TServed>& documents)
    {
        json routes = json::array();
        for (const TServed& served : documents)
            routes.push_back(Route(served));
        ASSERT_TRUE(s_suite.Market().AddRoutes(routes));
    }

    static TFetchSettings Settings() { return s_suite.ClientSettings(); }

    // The logger keeps only each line's event, for comparing sequences; it captures this, so it
    // must not outlive the fixture.
    TDescriptionLog Recorder()
    {
        return [this](const TWorkerLog& line) { m_events.push_back(line.event); };
    }

    static inline TSuiteMarket s_suite;
    std::vector<TWorkerEvent> m_events;
};

const QString kDocUrl = u"http://desc.⟨market⟩.com/i7/desc.htm?v=1"_s;
const QString kAreaUrl = u"http://hdc1.⟨cdn⟩.com/asyn.htm?userId=77"_s;
// A document wrapped as a script assignment; the double quotes inside must survive unwrapping.
const QString kWrapped = u"var desc='<p>纯棉 \"加厚\" 款</p>';"_s;

// A custom-area answer with the escapes the service writes; both parts carry the marketplace's
// caption, which is dropped.
const QString kArea =
    u"{\"topRight\":\"<p>自定义内容区<\\/p><img src=\\\"http:\\/\\/img.⟨cdn⟩.com\\/top.jpg\\\">\","
    u"\"bottomRight\":\"<p>\\u552e\\u540e&amp;\\u4fdd\\u969c<\\/p>\"}"_s;
// What cleaning leaves of topRight: escaped slashes and quotes restored and the paragraph emptied.
const QString kAreaTop = u"<p></p><img src=\"http://img.⟨cdn⟩.com/top.jpg\">"_s;
const QString kAreaBottom = u"<p>售后&保障</p>"_s;

TEST_F(DescriptionTest, PagesAndDocumentsGiveTheirDescription)
{
    // Names both the description document and the custom-area script.
    const QString pageWithArea = u"{\"apiItemDesc\":\"http:\\/\\/desc.⟨market⟩.com\\/i7\\/desc.htm"
                                 u"?v=1\"}<script src='"_s +
                                 kAreaUrl + u"'></script>";
    struct TCase
    {
        const char* name;
        QString page{};
        std::vector<TServed> served{};
        bool customArea = false;
        // Expected: the fetched values, or the failure.
        QString descUrl{};
        QString document{};
        QString top{};
        QString bottom{};
        std::optional<TDescriptionError> error{};
        QString message{};
        std::vector<TWorkerEvent> events{};
        size_t requests = 0;
    };
    using enum TWorkerEvent;
    // The rows show where the address comes from: apiItemDesc with escaped slashes, the first of
    // two apiItemDesc namings, an old desc field, or a scheme-less descPath given http. Without an
    // address, the page's J_DivItemDesc content is used and nothing is fetched; a block holding
    // only a loading text counts as none. Fetch errors keep the server's reason and the address.
    // The custom area is asked after the document only when its option is on and the page names
    // it; otherwise it is skipped without error.
    const std::vector<TCase> cases = {
        {.name = "address with escaped slashes in the page data",
         .page = u"{\"apiItemDesc\":\"http:\\/\\/desc.⟨market⟩.com\\/i7\\/desc.htm?v=1\"}"_s,
         .served = {{kDocUrl, kWrapped}},
         .descUrl = kDocUrl,
         .document = kWrapped,
         .requests = 1},
        {.name = "the first of two namings is the address",
         .page = u"apiItemDesc:\"http://desc.⟨market⟩.com/i7/desc.htm?v=1\", "
                 u"apiItemDesc:\"http://desc.⟨market⟩.com/i7/other.htm\""_s,
         .served = {{kDocUrl, u"<p>one</p>"_s}},
         .descUrl = kDocUrl,
         .document = u"<p>one</p>"_s,
         .requests = 1},
        {.name = "old script address",
         .page = u"g_config={desc:'http://dsc.⟨market⟩cdn.com/i1/d.htm?t=2',x:1}"_s,
         .served = {{u"http://dsc.⟨market⟩cdn.com/i1/d.htm?t=2"_s, u"<p>old</p>"_s}},
         .descUrl = u"http://dsc.⟨market⟩cdn.com/i1/d.htm?t=2"_s,
         .document = u"<p>old</p>"_s,
         .requests = 1},
        {.name = "path without its scheme",
         .page = u"{\"descPath\":\"//desc.⟨cdn⟩.com/d/9.htm\"}"_s,
         .served = {{u"http://desc.⟨cdn⟩.com/d/9.htm"_s, u"<p>path</p>"_s}},
         .descUrl = u"http://desc.⟨cdn⟩.com/d/9.htm"_s,
         .document = u"<p>path</p>"_s,
         .requests = 1},
        {.name = "the page's own block without an address",
         .page = u"<div id=\"J_DivItemDesc\">本店<b>包邮</b></div>"_s,
         .document = u"本店<b>包邮</b>"_s},
        {.name = "neither address nor block",
         .page = u"<html><div id=\"detail\"></div></html>"_s,
         .error = TDescriptionError::NotFound,
         .message =
             u"下载宝贝描述失败: 宝贝页面中没有宝贝描述的链接，也没有宝贝描述\r\n 失败链接：未找到"_s},
        {.name = "a block that only says it is loading",
         .page = u"<div id=\"J_DivItemDesc\"> 读取中... </div>"_s,
         .error = TDescriptionError::NotFound,
         .message =
             u"下载宝贝描述失败: 宝贝页面中没有宝贝描述的链接，也没有宝贝描述\r\n 失败链接：未找到"_s},
        {.name = "document missing on the server",
         .page = u"{\"apiItemDesc\":\"http://desc.⟨market⟩.com/i7/desc.htm?v=1\"}"_s,
         .error = TDescriptionError::Fetch,
         .message = u"下载宝贝描述失败: Not Found ErrorCode:404\r\n 失败链接："_s + kDocUrl,
         .requests = 1},
        {.name = "empty document",
         .page = u"{\"apiItemDesc\":\"http://desc.⟨market⟩.com/i7/desc.htm?v=1\"}"_s,
         .served = {{kDocUrl, {}}},
         .error = TDescriptionError::Fetch,
         .message = u"下载宝贝描述失败: 访问的网页内容为空\r\n 失败链接："_s + kDocUrl,
         .requests = 1},
        {.name = "custom area split into its parts",
         .page = pageWithArea,
         .served = {{kDocUrl, kWrapped}, {kAreaUrl, kArea}},
         .customArea = true,
         .descUrl = kDocUrl,
         .document = kWrapped,
         .top = kAreaTop,
         .bottom = kAreaBottom,
         .events = {CustomAreaFetching, CustomAreaFetched},
         .requests = 2},
        {.name = "custom area left alone when its option is off",
         .page = pageWithArea,
         .served = {{kDocUrl, kWrapped}, {kAreaUrl, kArea}},
         .descUrl = kDocUrl,
         .document = kWrapped,
         .requests = 1},
        {.name = "custom area missing on the server",
         .page = pageWithArea,
         .served = {{kDocUrl, kWrapped}},
         .customArea = true,
         .error = TDescriptionError::CustomArea,
         .message =
             u"下载宝贝描述自定义内容区失败: Not Found ErrorCode:404\r\n 失败链接："_s + kAreaUrl,
         .events = {CustomAreaFetching},
         .requests = 2},
        {.name = "custom area wanted but not named",
         .page = u"{\"apiItemDesc\":\"http://desc.⟨market⟩.com/i7/desc.htm?v=1\"}"_s,
         .served = {{kDocUrl, kWrapped}},
         .customArea = true,
         .descUrl = kDocUrl,
         .document = kWrapped,
         .requests = 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_suite.Market().Clear());
        Serve(c.served);
        m_events.clear();
        THttpClient client(Settings());
        // Wireless stays off here, so only the document and, when enabled, the custom area are
        // asked.
        const TDescriptionResult fetched = FetchDescription(
            client, {.customArea = c.customArea, .wireless = false}, Recorder(), Market(c.page));
        if (c.error) {
            ASSERT_FALSE(fetched.Ok());
            EXPECT_EQ(fetched.ErrorKind(), *c.error);
            // Messages go through Market because they contain the expanded address.
            EXPECT_EQ(fetched.ErrorText(), Market(c.message));
        } else {
            ASSERT_TRUE(fetched.Ok()) << Std(fetched.ErrorText());
            EXPECT_EQ(fetched.Value().descUrl, Market(c.descUrl));
            EXPECT_EQ(fetched.Value().document, c.document);
            EXPECT_EQ(fetched.Value().topArea, Market(c.top));
            // The bottom part holds no host token, so it is compared as it is.
            EXPECT_EQ(fetched.Value().bottomArea, c.bottom);
        }
        EXPECT_EQ(m_events, c.events);
        // Counts everything the market saw since this case's Clear.
        EXPECT_EQ(s_suite.Market().Requests().size(), c.requests);
    }
}

TEST_F(DescriptionTest, FetchedDescriptionIsJoinedBetweenTheCustomAreas)
{
    // The trailing CRLF after the wrapping must not stop unwrapping, and the area address here
    // sits in single quotes rather than in a script tag.
    Serve({{kDocUrl, kWrapped + u"\r\n"_s}, {kAreaUrl, kArea}});
    THttpClient client(Settings());
    const QString page = Market(u"apiItemDesc:\"http://desc.⟨market⟩.com/i7/desc.htm?v=1\" "
                                u"'http://hdc1.⟨cdn⟩.com/asyn.htm?userId=77'");
    // Default options still fetch the custom area, as the joined result shows; JoinDescription
    // puts the top area, then the unwrapped document, then the bottom area.
    const TDescriptionResult fetched = FetchDescription(client, {}, Recorder(), page);
    ASSERT_TRUE(fetched.Ok()) << Std(fetched.ErrorText());
    EXPECT_EQ(JoinDescription(fetched.Value()),
              QString(Market(kAreaTop) + u"<p>纯棉 \"加厚\" 款</p>" + kAreaBottom));
}

TEST_F(DescriptionTest, StoppedClientFailsAsStopped)
{
    Serve({{kDocUrl, kWrapped}});
    THttpClient client(Settings());
    // Stopping before the call makes the fetch end as Stopped even though the document is served.
    client.Stop();
    const TDescriptionResult fetched =
        FetchDescription(client, {}, Recorder(),
                         Market(u"apiItemDesc:\"http://desc.⟨market⟩.com/i7/desc.htm?v=1\""));
    ASSERT_FALSE(fetched.Ok());
    EXPECT_EQ(fetched.ErrorKind(), TDescriptionError::Stopped);
}

TEST(DescriptionOptionsTest, ReadTheSettingsTheStepsDependOn)
{
    struct TCase
    {
        const char* name;
        bool descDefineModule;
        int userWireless;
        bool customArea;
        bool wireless;
    };
    // DescDefineModule maps straight to customArea; UserWireless 0 turns wireless on and 1 leaves
    // it off. A fresh TSettings gives custom area on and wireless off.
    const std::vector<TCase> cases = {
        {"custom area, wireless left blank", true, 1, true, false},
        {"no custom area, wireless from the source data", false, 0, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings settings;
        settings.SetBool(TOption::DescDefineModule, c.descDefineModule);
        settings.SetInt(TOption::UserWireless, c.userWireless);
        const TDescriptionOptions options = DescriptionOptions(settings);
        EXPECT_EQ(options.customArea, c.customArea);
        EXPECT_EQ(options.wireless, c.wireless);
    }
    const TDescriptionOptions defaults = DescriptionOptions(TSettings());
    EXPECT_TRUE(defaults.customArea);
    EXPECT_FALSE(defaults.wireless);
}

TEST(JoinDescriptionTest, UnwrapsOnlyAWholeScriptAssignment)
{
    struct TCase
    {
        const char* name;
        TFetchedDescription fetched{};
        QString description{};
    };
    // Only a document that starts with var desc=' and ends with '; (after trailing line breaks) is
    // unwrapped. Shorter documents, ones with just one of the two ends, and plain markup are kept
    // whole, and an empty assignment gives an empty description. Areas, when present, go before
    // and after.
    const std::vector<TCase> cases = {
        {"wrapped", {.document = u"var desc='<p>裙子</p>';"_s}, u"<p>裙子</p>"_s},
        {"wrapped, then a line break",
         {.document = u"var desc='<p>裙子</p>';\r\n"_s},
         u"<p>裙子</p>"_s},
        {"wrapped, nothing inside", {.document = u"var desc='';"_s}, {}},
        {"plain document kept whole",
         {.document = u"<p>A plain description</p>"_s},
         u"<p>A plain description</p>"_s},
        {"shorter than the wrapping", {.document = u"<b>x</b>"_s}, u"<b>x</b>"_s},
        {"plain, ending with a script's end",
         {.document = u"<script>var a='1';"_s},
         u"<script>var a='1';"_s},
        {"prefix without its end is not unwrapped",
         {.document = u"var desc='<p>cut off"_s},
         u"var desc='<p>cut off"_s},
        {"quotes stay single",
         {.document = u"var desc='<img alt=\"a\">';"_s},
         u"<img alt=\"a\">"_s},
        {"between the areas",
         {.document = u"var desc='<p>mid</p>';"_s,
          .topArea = u"<p>top</p>"_s,
          .bottomArea = u"<p>end</p>"_s},
         u"<p>top</p><p>mid</p><p>end</p>"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JoinDescription(c.fetched), c.description);
    }
}

TEST(CleanCustomAreaTest, MakesTheServiceAnswerReadable)
{
    struct TCase
    {
        const char* name;
        QString answer{};
        QString cleaned{};
    };
    const std::vector<TCase> cases = {
        {"escaped breaks and slashes", u"<p>a\\r\\nb<\\/p>"_s, u"<p>ab</p>"_s},
        {"unicode escapes and entities", u"\\u5305\\u90ae&lt;b&gt;&#13;&#10;"_s, u"包邮<b>"_s},
        {"lazily loaded image takes its real address",
         u"<img src=\"http://a/blank.gif\" data-ks-lazyload=\"http://a/real.jpg\">"_s,
         u"<img  src=\"http://a/real.jpg\">"_s},
        {"final quote with white space dropped", u"<p>x</p>\"  \r\n"_s, u"<p>x</p>"_s},
        {"background link becomes an image link",
         u"<a href=\"http://s/1\" "
         u"style=\"height:40px;width:750px;background:url(http://a/bg.jpg)\">"
         u"</a><a href=\"http://s/1\" style=\"height:40px;width:750px;background:url(http://a/"
         u"bg.jpg)\"></a>"_s,
         u"<a href=\"http://s/1\" "
         u"style=\"height:40px;width:750px;background:url(http://a/bg.jpg)\">"
         u"<img src=\"http://a/bg.jpg\"  height=40  width=750></a>"
         u"<a href=\"http://s/1\" "
         u"style=\"height:40px;width:750px;background:url(http://a/bg.jpg)\">"
         u"<img src=\"http://a/bg.jpg\"  height=40  width=750></a>"_s},
        {"link holding an image is left alone",
         u"<a href=\"x\" style=\"background-image:url('http://a/b.jpg')\"><img src=\"c\"></a>"_s,
         u"<a href=\"x\" style=\"background-image:url('http://a/b.jpg')\"><img src=\"c\"></a>"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanCustomArea(c.answer), c.cleaned);
    }
}

// The address the builder asks for item 520001, with the item number carried in its data query.
const QString kWirelessUrl = u"http://hws.⟨cdn⟩.com/cache/mtop.wdetail.getItemDescx/4.1/"
                             u"?data=%7B%22item_num_id%22%3A%22520001%22%7D"_s;

TEST_F(DescriptionTest, WirelessAnswersGiveTheirWirelessDescription)
{
    struct TCase
    {
        const char* name;
        std::optional<QString> answer{}; // unset: nothing served
        bool wireless = true;
        std::optional<TDescriptionError> error{};
        QString expected{}; // the description, or the failure's text
        std::vector<TWorkerEvent> events{};
        size_t requests = 1;
    };
    using enum TWorkerEvent;
    // Answers are UTF-8 JSON. voices, summary and pages become voice, shortDesc and the raw page
    // markup, in that order, inside wapDesc, and escaped quotes in the pages stay escaped.
    // Switched off, nothing is asked and the result is empty. A 404 or an empty answer fails as
    // Wireless with the reason and the address, after WirelessFetching but without
    // WirelessFetched.
    const std::vector<TCase> cases = {
        {.name = "voices, summary and pages",
         .answer = u"{\"data\":{\"voices\":[\"v1.mp3\"],\"summary\":\"春季新款\","
                   u"\"pages\":[\"<txt>面料柔软</txt>\",\"<img size=\\\"1x1\\\">http://a/1.jpg"
                   u"</img>\"]}}"_s,
         .expected = u"<wapDesc><voice>v1.mp3</voice><shortDesc>春季新款</shortDesc>"
                     u"<txt>面料柔软</txt><img size=\\\"1x1\\\">http://a/1.jpg</img>"
                     u"</wapDesc>"_s,
         .events = {WirelessFetching, WirelessFetched}},
        {.name = "pages alone",
         .answer = u"{\"data\":{\"pages\":[\"<txt>只有图文</txt>\"]}}"_s,
         .expected = u"<wapDesc><txt>只有图文</txt></wapDesc>"_s,
         .events = {WirelessFetching, WirelessFetched}},
        {.name = "switched off",
         .answer = u"{\"data\":{\"pages\":[\"<txt>x</txt>\"]}}"_s,
         .wireless = false,
         .requests = 0},
        {.name = "nothing served",
         .error = TDescriptionError::Wireless,
         .expected =
             u"下载手机端宝贝详情失败: Not Found ErrorCode:404\r\n 失败链接："_s + kWirelessUrl,
         .events = {WirelessFetching}},
        {.name = "empty answer",
         .answer = QString(),
         .error = TDescriptionError::Wireless,
         .expected = u"下载手机端宝贝详情失败: 访问的网页内容为空\r\n 失败链接："_s + kWirelessUrl,
         .events = {WirelessFetching}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_suite.Market().Clear());
        // Rows without an answer serve nothing, so their one request ends in a 404.
        if (c.answer)
            Serve({{kWirelessUrl, *c.answer, true}});
        m_events.clear();
        THttpClient client(Settings());
        const TResult<QString, TDescriptionError> wireless = BuildWirelessDescription(
            client, {.customArea = false, .wireless = c.wireless}, Recorder(), u"520001");
        if (c.error) {
            ASSERT_FALSE(wireless.Ok());
            EXPECT_EQ(wireless.ErrorKind(), *c.error);
            EXPECT_EQ(wireless.ErrorText(), Market(c.expected));
        } else {
            ASSERT_TRUE(wireless.Ok()) << Std(wireless.ErrorText());
            EXPECT_EQ(wireless.Value(), c.expected);
        }
        EXPECT_EQ(m_events, c.events);
        EXPECT_EQ(s_suite.Market().Requests().size(), c.requests);
    }
}

TEST_F(DescriptionTest, WirelessImageStepSeesTheComposedTextAndCanEndTheStep)
{
    // Here pages sit at the top level, not under data, and are still read.
    Serve({{kWirelessUrl, u"{\"pages\":[\"<img alt=\\\"a\\\">http://a/2.jpg</img>\"]}"_s, true}});
    THttpClient client(Settings());
    QString seen;
    const TResult<QString, TDescriptionError> kept = BuildWirelessDescription(
        client, {.wireless = true}, Recorder(), u"520001", [&seen](QString& wireless) {
            seen = wireless;
            wireless.replace(u"http://a/2.jpg"_s, u"2.jpg"_s);
            return TStatusOf<TDescriptionError>();
        });
    ASSERT_TRUE(kept.Ok()) << Std(kept.ErrorText());
    EXPECT_EQ(seen, u"<wapDesc><img alt=\\\"a\\\">http://a/2.jpg</img></wapDesc>"_s);
    EXPECT_EQ(kept.Value(), u"<wapDesc><img alt=\\\"a\\\">2.jpg</img></wapDesc>"_s);

    m_events.clear();
    // A failing callback's status becomes the result unchanged, and WirelessFetched is never
    // logged.
    const TResult<QString, TDescriptionError> failed =
        BuildWirelessDescription(client, {.wireless = true}, Recorder(), u"520001", [](QString&) {
            return TStatusOf<TDescriptionError>(
                Fail(TDescriptionError::Wireless, u"图片下载失败"_s));
        });
    ASSERT_FALSE(failed.Ok());
    EXPECT_EQ(failed.ErrorText(), u"图片下载失败"_s);
    EXPECT_EQ(m_events, std::vector<TWorkerEvent>{TWorkerEvent::WirelessFetching});
}

} // namespace
