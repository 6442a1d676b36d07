/*
 * Exercises the HTTP fetch functions against a local market server that TSuiteMarket starts once
 * per suite and that answers marketplace addresses as the proxy. Each test adds routes to that
 * server through Route, fetches with a THttpClient built from Settings, and checks both the result
 * and the server's record of the requests it received. SetUp clears the server before every test,
 * so counts of Requests() start from zero within a test. The copied test data and the JPEG files
 * written at suite start stay in place for the whole run.
 */
#include "engine/page_fetcher.h"

#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QStringEncoder>
#include <QFile>
#include <QTemporaryDir>

#include "engine/fetch_body.h"
#include "engine/fetch_messages.h"
#include "engine/jump_link.h"
#include "support/host_tokens.h"

#include "jpeg_maker.h"
#include "common/suite_market.h"
#include "sample_market_launcher.h"
#include "test_support.h"

using namespace shopharvest;
using shopharvest::test::TSuiteMarket;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Bounds a wait for the server to hold an answer; only reached when something is broken.
constexpr int kHoldWaitMs = 20000;

std::string Std(const QString& text)
{
    return text.toStdString();
}

// A loopback port that refuses connections: bound, so nobody else can take it while the
// test runs, but never listening.
class TRefusingPort final
{
public:
    // Port 0 in the zeroed address lets the system choose a free loopback port, which getsockname
    // then reads back. If any step fails, m_port stays 0, and the test that uses it asserts a port
    // above zero.
    TRefusingPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket >= 0 &&
            ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    // Closing here frees the port; copying is deleted so only one object ever closes the socket.
    ~TRefusingPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    TRefusingPort(const TRefusingPort&) = delete;
    TRefusingPort& operator=(const TRefusingPort&) = delete;

    int Port() const { return m_port; }

private:
    int m_socket;
    // Stays 0 when the socket could not be created, bound or queried.
    int m_port = 0;
};

// Every address is a real marketplace address; the server answers them as the proxy.
QString Market(const char16_t* address)
{
    return ExpandHosts(address);
}

class PageFetcherTest : public ::testing::Test
{
protected:
    // Runs once before every test in the suite. The JPEG is made at quality 100 so a later
    // re-encode at a low quality has something to lose.
    static void SetUpTestSuite()
    {
        s_jpeg = MakeTestJpeg(200, 150, 100);
        // Copies every file under the engine/market test data, keeping its relative path, into the
        // server's root folder.
        s_suite.Start([](const QString& root) {
            const QString source = QStringLiteral(SHOPHARVEST_TEST_DATA) + u"/engine/market";
            QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                const QString target = QDir(root).filePath(QDir(source).relativeFilePath(file));
                QDir().mkpath(QFileInfo(target).absolutePath());
                QFile::copy(file, target);
            }
        });
        // These are written after Start, because the root folder is only known once the server
        // runs.
        WriteRootFile(Market(u"img.⟨cdn⟩.com/photo.jpg"), s_jpeg);
        // This file is served as a JPEG but does not decode, which drives the failed-recode case.
        WriteRootFile(Market(u"img.⟨cdn⟩.com/broken.jpg"), QByteArray("\xFF\xD8") + "not a jpeg");
    }

    static void TearDownTestSuite() { s_suite.Stop(); }

    // A failing ASSERT_TRUE here only returns from this helper, not from the calling test.
    static void WriteRootFile(const QString& relative, const QByteArray& data)
    {
        const QString path = QDir(s_suite.Root()).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Clearing the market before each test is what lets tests compare Requests().size() with
    // absolute counts such as 2u or 21u.
    void SetUp() override
    {
        ASSERT_TRUE(s_suite.Started()) << s_suite.StartError();
        ASSERT_TRUE(s_suite.Market().Clear());
    }

    // The page and file timeouts are set to the same value, so a test shortens both with one
    // argument.
    static TFetchSettings Settings(std::chrono::milliseconds timeout = 30s)
    {
        TFetchSettings settings = s_suite.ClientSettings();
        settings.pageTimeout = timeout;
        settings.fileTimeout = timeout;
        return settings;
    }

    // Each call registers one route, wrapped in a one-element array as AddRoutes takes it.
    static void Route(json route) { ASSERT_TRUE(s_suite.Market().AddRoutes(json::array({route}))); }

    static std::string Url(const char16_t* address) { return Std(Market(address)); }

    static inline TSuiteMarket s_suite;
    static QByteArray s_jpeg;
};

// Out-of-class definition of the suite-wide JPEG, filled in by SetUpTestSuite.
QByteArray PageFetcherTest::s_jpeg;

TEST_F(PageFetcherTest, PageFromTheMarketIsDecodedAsGb18030)
{
    // Decoding as GB18030 needs the codec to exist in this Qt build.
    ASSERT_TRUE(Gb18030Available());
    THttpClient client(Settings());
    // gbk_page.htm is one of the files copied from the test data, not a route.
    const TPageResult page = GetPage(client, Market(u"http://item.⟨market⟩.com/gbk_page.htm"));
    ASSERT_TRUE(page.Ok()) << Std(page.error.text);
    EXPECT_TRUE(page.text.contains(u"宝贝价格：￥12.50"_s)) << Std(page.text);
    EXPECT_TRUE(page.text.contains(u"店铺名称 — 测试"_s));

    Route({{"url", Url(u"http://api.⟨market⟩.com/utf8.json")}, {"body", "{\"title\":\"宝贝\"}"}});
    const TPageResult utf8 =
        GetPage(client, Market(u"http://api.⟨market⟩.com/utf8.json"), TPageEncoding::Utf8);
    ASSERT_TRUE(utf8.Ok()) << Std(utf8.error.text);
    EXPECT_EQ(utf8.text, u"{\"title\":\"宝贝\"}"_s);
}

// A page is decoded by the charset it declares (its Content-Type, then its meta tag), GB18030
// when it declares none or GBK; a caller's explicit choice wins.
TEST_F(PageFetcherTest, PagesAreDecodedByTheirDeclaredCharset)
{
    const QString text = u"宝贝价格：￥12.50"_s;
    const QByteArray utf8 = text.toUtf8();
    const QByteArray gbk = QStringEncoder("GB18030").encode(text);
    struct TCase
    {
        const char* name;
        std::string contentType;
        QByteArray body;
        TPageEncoding encoding;
        bool readable;
    };
    // Only the last case forces GB18030 onto UTF-8 bytes, so the text comes out unreadable despite
    // the UTF-8 header.
    const TCase cases[] = {
        {"utf-8 header", "text/html; charset=UTF-8", utf8, TPageEncoding::Declared, true},
        {"utf-8 meta", "text/html", "<meta charset=\"utf-8\">" + utf8, TPageEncoding::Declared,
         true},
        {"gbk header", "text/html; charset=gbk", gbk, TPageEncoding::Declared, true},
        {"gb2312 meta", "text/html",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" + gbk,
         TPageEncoding::Declared, true},
        {"nothing declared", "text/html", gbk, TPageEncoding::Declared, true},
        {"caller's choice wins", "text/html; charset=utf-8", utf8, TPageEncoding::Gb18030, false},
    };
    THttpClient client(Settings());
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A counter suffix gives each case its own route, so one case's answer cannot be served to
        // another.
        const std::string url = Url(u"http://shop.⟨market⟩.com/charset") + std::to_string(++n);
        Route({{"url", url},
               {"content_type", c.contentType},
               {"body_hex", c.body.toHex().toStdString()}});
        // Only the first case names UTF-8 in the header.
        const TPageResult page = GetPage(client, QString::fromStdString(url), c.encoding);
        ASSERT_TRUE(page.Ok()) << Std(page.error.text);
        EXPECT_EQ(page.text.contains(text), c.readable) << Std(page.text);
    }
}

TEST_F(PageFetcherTest, RequestCarriesRefererCookieAndForm)
{
    THttpClient client(Settings());
    client.SetReferer(u"http://www.example.com/from"_s);
    client.SetCookie(u"guest=1; t=abc"_s);
    // The first request records the Referer and cookie that were set on the client.
    ASSERT_TRUE(GetPage(client, Market(u"http://shop.⟨market⟩.com/")).Ok());
    const TPageResult posted =
        PostForm(client, Market(u"http://shop.⟨market⟩.com/form"), "a=1&b=%D6%D0");
    EXPECT_FALSE(posted.Ok()); // nothing is served there, the request is what counts

    const std::vector<json> requests = s_suite.Market().Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["url"], Url(u"http://shop.⟨market⟩.com/"));
    EXPECT_EQ(requests[0]["referer"], "http://www.example.com/from");
    EXPECT_EQ(requests[0]["cookie"], "guest=1; t=abc");
    EXPECT_EQ(requests[1]["method"], "POST");
    EXPECT_EQ(requests[1]["body"], "a=1&b=%D6%D0");

    // PostOnce takes settings rather than a client and makes its own client, so the cookie set
    // above does not travel with it.
    const TPageResult once =
        PostOnce(Settings(), Market(u"http://gw.api.⟨market⟩.com/router"), "x=y");
    EXPECT_EQ(once.error.kind, TFetchError::Status);
    EXPECT_EQ(once.error.text, u"Not Found ErrorCode:404"_s);
    const std::vector<json> after = s_suite.Market().Requests();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2]["method"], "POST");
    EXPECT_EQ(after[2]["body"], "x=y");
    EXPECT_EQ(after[2]["cookie"], ""); // a fresh client carries no caller state
}

TEST_F(PageFetcherTest, StatusDecidesSuccess)
{
    struct TCase
    {
        int status;
        bool ok;
        const char16_t* error;
    };
    // The status alone decides the outcome: 400, 403, 404 and 500 fail with the reason and code in
    // the text, while 401, 407, 501 and 204 count as success with empty error text.
    const TCase cases[] = {
        {404, false, u"Not Found ErrorCode:404"},
        {403, false, u"Forbidden ErrorCode:403"},
        {500, false, u"Internal Server Error ErrorCode:500"},
        {400, false, u"Bad Request ErrorCode:400"},
        {401, true, u""},
        {407, true, u""},
        {501, true, u""},
        {204, true, u""},
    };
    THttpClient client(Settings());
    for (const TCase& c : cases) {
        const std::string url = Url(u"http://item.⟨market⟩.com/status/") + std::to_string(c.status);
        // 204 gets an empty body, so only the other successful statuses check the text.
        Route({{"url", url}, {"status", c.status}, {"body", c.status == 204 ? "" : "answer body"}});
        const TPageResult page = GetPage(client, QString::fromStdString(url));
        EXPECT_EQ(page.Ok(), c.ok) << c.status;
        EXPECT_EQ(page.error.kind, c.ok ? TFetchError::None : TFetchError::Status) << c.status;
        EXPECT_EQ(page.error.text, QString::fromUtf16(c.error)) << c.status;
        EXPECT_EQ(page.status, c.status);
        if (c.ok && c.status != 204) {
            EXPECT_EQ(page.text, u"answer body"_s) << c.status;
        }
    }
}

TEST_F(PageFetcherTest, FailuresAndRedirectsAreTyped)
{
    const QString loop = Market(u"http://shop.⟨market⟩.com/t/loop");
    // A route that never answers is reached only through the short-timeout cases.
    Route({{"url", Url(u"http://item.⟨market⟩.com/t/silent")}, {"no_answer", true}});
    Route({{"url", Url(u"http://shop.⟨market⟩.com/t/to-silent")},
           {"redirect", Url(u"http://item.⟨market⟩.com/t/silent")}});
    Route({{"url", Url(u"http://item.⟨market⟩.com/t/missing")}, {"status", 404}, {"body", "-"}});
    Route({{"url", Url(u"http://shop.⟨market⟩.com/t/to-missing")},
           {"redirect", Url(u"http://item.⟨market⟩.com/t/missing")}});
    // The body is 999 bytes while the header declares 1000, which makes the answer incomplete.
    Route({{"url", Url(u"http://item.⟨market⟩.com/t/short")},
           {"body", std::string(999, 'a')},
           {"declared_length", 1000}});
    // The server closes the connection after 500 of the 999 bytes.
    Route({{"url", Url(u"http://item.⟨market⟩.com/t/cut")},
           {"body", std::string(999, 'a')},
           {"close_after", 500}});
    // A relative Location; the expected locations list holds the absolute r2 address, so it is
    // resolved against the address that was asked for.
    Route({{"url", Url(u"http://shop.⟨market⟩.com/t/r1")}, {"redirect", "/t/r2"}});
    Route({{"url", Url(u"http://shop.⟨market⟩.com/t/r2")},
           {"redirect", Url(u"http://item.⟨market⟩.com/t/r3")},
           {"status", 301}});
    Route({{"url", Url(u"http://item.⟨market⟩.com/t/r3")}, {"body", "arrived"}});
    Route({{"url", Url(u"http://shop.⟨market⟩.com/t/ftp")},
           {"redirect", "ftp://files.example.com/x"},
           {"status", 303}});
    // A route that redirects to itself. The expected result lists 21 identical locations and a
    // final status of 302 before the fetch gives up.
    Route({{"url", Std(loop)}, {"redirect", Std(loop)}});
    // Declared before the cases so the port stays bound, and so refuses connections, for the whole
    // loop.
    const TRefusingPort refusing;
    ASSERT_GT(refusing.Port(), 0);

    // Selects how the client is built or treated before the fetch in each case.
    enum class TSetup
    {
        Plain,
        ShortTimeout,
        RefusingProxy,
        Stopped
    };
    struct TCase
    {
        const char* name;
        const char16_t* address;
        TSetup setup;
        TFetchError kind;
        int status;
        QString finalUrl;
        QStringList locations;
    };
    // For a time-out after a redirect, finalUrl and locations already name the silent address. For
    // a refused redirect, finalUrl stays at the redirecting address and the status is that hop's
    // own.
    const TCase cases[] = {
        {"time-out without an answer",
         u"http://item.⟨market⟩.com/t/silent",
         TSetup::ShortTimeout,
         TFetchError::TimedOut,
         0,
         Market(u"http://item.⟨market⟩.com/t/silent"),
         {}},
        {"time-out after a redirect",
         u"http://shop.⟨market⟩.com/t/to-silent",
         TSetup::ShortTimeout,
         TFetchError::TimedOut,
         0,
         Market(u"http://item.⟨market⟩.com/t/silent"),
         {Market(u"http://item.⟨market⟩.com/t/silent")}},
        {"stopped before it began",
         u"http://item.⟨market⟩.com/t/r3",
         TSetup::Stopped,
         TFetchError::Stopped,
         0,
         Market(u"http://item.⟨market⟩.com/t/r3"),
         {}},
        {"404 status",
         u"http://item.⟨market⟩.com/t/missing",
         TSetup::Plain,
         TFetchError::Status,
         404,
         Market(u"http://item.⟨market⟩.com/t/missing"),
         {}},
        {"404 status behind a redirect",
         u"http://shop.⟨market⟩.com/t/to-missing",
         TSetup::Plain,
         TFetchError::Status,
         404,
         Market(u"http://item.⟨market⟩.com/t/missing"),
         {Market(u"http://item.⟨market⟩.com/t/missing")}},
        {"fewer bytes than declared",
         u"http://item.⟨market⟩.com/t/short",
         TSetup::Plain,
         TFetchError::Incomplete,
         200,
         Market(u"http://item.⟨market⟩.com/t/short"),
         {}},
        {"connection cut mid-body",
         u"http://item.⟨market⟩.com/t/cut",
         TSetup::Plain,
         TFetchError::Incomplete,
         200,
         Market(u"http://item.⟨market⟩.com/t/cut"),
         {}},
        {"redirect chain followed",
         u"http://shop.⟨market⟩.com/t/r1",
         TSetup::Plain,
         TFetchError::None,
         200,
         Market(u"http://item.⟨market⟩.com/t/r3"),
         {Market(u"http://shop.⟨market⟩.com/t/r2"), Market(u"http://item.⟨market⟩.com/t/r3")}},
        {"redirect to another scheme refused",
         u"http://shop.⟨market⟩.com/t/ftp",
         TSetup::Plain,
         TFetchError::RedirectRefused,
         303,
         Market(u"http://shop.⟨market⟩.com/t/ftp"),
         {u"ftp://files.example.com/x"_s}},
        {"redirect loop refused", u"http://shop.⟨market⟩.com/t/loop", TSetup::Plain,
         TFetchError::RedirectRefused, 302, loop, QStringList(21, loop)},
        {"proxy refuses the connection",
         u"http://item.⟨market⟩.com/t/r3",
         TSetup::RefusingProxy,
         TFetchError::Network,
         0,
         Market(u"http://item.⟨market⟩.com/t/r3"),
         {}},
    };
    // Holds the files that file-kind fetches write, and is removed with the test.
    QTemporaryDir folder;
    int n = 0;
    // Each case runs once as a page fetch and once as a file fetch, each with a fresh client, so a
    // stopped client or a changed proxy cannot leak into the next run.
    for (const TCase& c : cases) {
        for (const TFetchKind kind : {TFetchKind::Page, TFetchKind::File}) {
            const std::string row =
                std::string(c.name) + (kind == TFetchKind::Page ? " (page)" : " (file)");
            TFetchSettings settings = Settings(c.setup == TSetup::ShortTimeout ? 300ms : 30s);
            if (c.setup == TSetup::RefusingProxy)
                settings.proxy.port = refusing.Port();
            THttpClient client(settings);
            if (c.setup == TSetup::Stopped)
                client.Stop();
            // A new numbered path for each run, so a file written by an earlier run cannot satisfy
            // the exists check of a later one.
            const QString path = folder.filePath(QString::number(++n));
            const TFetchResult result =
                FetchUrl(client, {.url = Market(c.address), .kind = kind, .filePath = path});
            EXPECT_EQ(result.error.kind, c.kind) << row << ": " << Std(result.error.text);
            EXPECT_EQ(result.Ok(), c.kind == TFetchError::None) << row;
            // The error text is empty exactly when the fetch succeeded.
            EXPECT_EQ(result.error.text.isEmpty(), result.Ok()) << row;
            EXPECT_EQ(result.status, c.status) << row;
            EXPECT_EQ(result.finalUrl, c.finalUrl) << row;
            EXPECT_EQ(result.locations, c.locations) << row;
            // A file exists only after a successful file fetch; a failed one must leave nothing
            // behind.
            EXPECT_EQ(QFile::exists(path), kind == TFetchKind::File && result.Ok()) << row;
            // Only a successful page fetch carries a body, and every successful case here ends at
            // r3, whose body is arrived.
            EXPECT_EQ(result.body, result.Ok() && kind == TFetchKind::Page ? "arrived" : "") << row;
        }
    }
}

TEST_F(PageFetcherTest, RequestValuesApplyToThatFetchOnly)
{
    Route({{"url", Url(u"http://shop.⟨market⟩.com/q")}, {"body", "q"}});
    // A relative Location back to /q, giving a two-request case with one hop.
    Route({{"url", Url(u"http://shop.⟨market⟩.com/q/hop")}, {"redirect", "/q"}});
    const QString clientReferer = u"http://www.example.com/client"_s;
    const QString handlerReferer = u"http://www.example.com/handler"_s;

    struct TCase
    {
        const char* name;
        const char16_t* address;
        // For referrer and cookie, nullopt means the client's value is used, while an empty
        // QString means none is sent. For form, any value, even an empty one, makes the request a
        // POST.
        std::optional<QString> referrer;
        std::optional<QString> cookie;
        std::optional<QByteArray> form;
        // per request sent, in order
        std::vector<std::string> methods;
        std::vector<std::string> referers;
        std::vector<std::string> cookies;
    };
    const TCase cases[] = {
        {"unset: the client's values",
         u"http://shop.⟨market⟩.com/q",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"GET"},
         {Std(clientReferer)},
         {"client=1"}},
        {"set: the request's values",
         u"http://shop.⟨market⟩.com/q",
         u"http://www.example.com/request"_s,
         u"request=2"_s,
         std::nullopt,
         {"GET"},
         {"http://www.example.com/request"},
         {"request=2"}},
        {"set empty: none sent",
         u"http://shop.⟨market⟩.com/q",
         QString(),
         QString(),
         std::nullopt,
         {"GET"},
         {""},
         {""}},
        {"an empty form is still a POST",
         u"http://shop.⟨market⟩.com/q",
         std::nullopt,
         std::nullopt,
         QByteArray(),
         {"POST"},
         {Std(clientReferer)},
         {"client=1"}},
        {"unset: a Referer the location handler sets counts from the next hop",
         u"http://shop.⟨market⟩.com/q/hop",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"GET", "GET"},
         {Std(clientReferer), Std(handlerReferer)},
         {"client=1", "client=1"}},
        {"set: the request's Referer wins at every hop",
         u"http://shop.⟨market⟩.com/q/hop",
         u"http://www.example.com/request"_s,
         std::nullopt,
         std::nullopt,
         {"GET", "GET"},
         {"http://www.example.com/request", "http://www.example.com/request"},
         {"client=1", "client=1"}},
    };
    // A fresh client per case, because the location handler changes the client's Referer during
    // redirecting cases.
    for (const TCase& c : cases) {
        THttpClient client(Settings());
        client.SetReferer(clientReferer);
        client.SetCookie(u"client=1"_s);
        client.SetLocationHandler(
            [&](THttpClient& self, const QString&) { self.SetReferer(handlerReferer); });
        // Requests earlier in this test stay recorded, so only those sent after this index belong
        // to the case.
        const size_t before = s_suite.Market().Requests().size();
        const TFetchResult result = FetchUrl(
            client,
            {.url = Market(c.address), .form = c.form, .referrer = c.referrer, .cookie = c.cookie});
        EXPECT_TRUE(result.Ok()) << c.name << ": " << Std(result.error.text);
        const std::vector<json> requests = s_suite.Market().Requests();
        ASSERT_EQ(requests.size() - before, c.methods.size()) << c.name;
        for (size_t i = 0; i < c.methods.size(); ++i) {
            const json& sent = requests[before + i];
            EXPECT_EQ(sent["method"], c.methods[i]) << c.name << " request " << i;
            EXPECT_EQ(sent["referer"], c.referers[i]) << c.name << " request " << i;
            EXPECT_EQ(sent["cookie"], c.cookies[i]) << c.name << " request " << i;
        }
        if (c.form) {
            EXPECT_EQ(requests[before]["body"], "") << c.name;
        }
        // The request's values never stay on the client; the handler's change does.
        EXPECT_EQ(client.Referer(), c.methods.size() > 1 ? handlerReferer : clientReferer)
            << c.name;
        EXPECT_EQ(client.Cookie(), u"client=1"_s) << c.name;
    }
}

TEST_F(PageFetcherTest, TimeOutsUseTheTextOfTheKind)
{
    Route({{"url", Url(u"http://item.⟨market⟩.com/silent")}, {"no_answer", true}});
    // The 600-second delay far exceeds the 300 ms timeout given to the client.
    Route({{"url", Url(u"http://img.⟨cdn⟩.com/slow.jpg")}, {"delay_ms", 600000}});
    THttpClient client(Settings(300ms));
    const TPageResult page = GetPage(client, Market(u"http://item.⟨market⟩.com/silent"));
    EXPECT_EQ(page.error.kind, TFetchError::TimedOut);
    EXPECT_EQ(page.error.text, QString::fromUtf16(kPageTimeoutText));

    QTemporaryDir folder;
    const QString path = folder.filePath(u"slow.jpg"_s);
    // A quality of -1 stores the bytes as received.
    const TFetchResult file =
        DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/slow.jpg"), path, -1);
    EXPECT_EQ(file.error.kind, TFetchError::TimedOut);
    EXPECT_EQ(file.error.text, QString::fromUtf16(kFileTimeoutText));
    // A file download that timed out leaves no file at the target path.
    EXPECT_FALSE(QFile::exists(path));

    // The client is idle again afterwards.
    EXPECT_TRUE(GetPage(client, Market(u"http://shop.⟨market⟩.com/")).Ok());
}

TEST_F(PageFetcherTest, ShortAndCutBodiesAreIncomplete)
{
    struct TCase
    {
        const char* name;
        json route;
        bool ok;
    };
    const std::string body999(999, 'a');
    const TCase cases[] = {
        {"999 of 1000 declared bytes", {{"body", body999}, {"declared_length", 1000}}, false},
        {"connection closed mid-body", {{"body", body999}, {"close_after", 500}}, false},
        {"no declared length", {{"body", body999}, {"omit_length", true}}, true},
    };
    THttpClient client(Settings());
    QTemporaryDir folder;
    int n = 0;
    for (const TCase& c : cases) {
        json route = c.route;
        const std::string url = Url(u"http://item.⟨market⟩.com/short") + std::to_string(++n);
        route["url"] = url;
        Route(route);
        const TPageResult page = GetPage(client, QString::fromStdString(url));
        EXPECT_EQ(page.Ok(), c.ok) << c.name;
        // The body is ASCII, so 999 bytes decode to 999 characters.
        if (c.ok) {
            EXPECT_EQ(page.text.size(), 999) << c.name;
        } else {
            EXPECT_EQ(page.error.kind, TFetchError::Incomplete) << c.name;
            EXPECT_EQ(page.error.text, QString::fromUtf16(kPageIncompleteText)) << c.name;
            // A file download of the same failing route is reported with the file text instead of
            // the page text, and leaves no file.
            const QString path = folder.filePath(QString::number(n));
            const TFetchResult file = DownloadFile(client, QString::fromStdString(url), path, -1);
            EXPECT_EQ(file.error.kind, TFetchError::Incomplete) << c.name;
            EXPECT_EQ(file.error.text, QString::fromUtf16(kFileIncompleteText)) << c.name;
            EXPECT_FALSE(QFile::exists(path)) << c.name;
        }
    }
}

TEST_F(PageFetcherTest, GzipIsInflatedAnnouncedOrNot)
{
    const std::string text = "<html>" + std::string(3000, 'g') + "</html>";
    // Gzipped without being announced; the fetch still inflates it.
    Route({{"url", Url(u"http://item.⟨market⟩.com/gz1")}, {"body", text}, {"gzip", true}});
    Route({{"url", Url(u"http://item.⟨market⟩.com/gz2")},
           {"body", text},
           {"gzip", true},
           {"announce_gzip", true}});
    THttpClient client(Settings());
    for (const char16_t* address :
         {u"http://item.⟨market⟩.com/gz1", u"http://item.⟨market⟩.com/gz2"}) {
        const TPageResult page = GetPage(client, Market(address));
        ASSERT_TRUE(page.Ok()) << Std(page.error.text);
        EXPECT_EQ(page.text, QString::fromStdString(text));
    }

    Route({{"url", Url(u"http://item.⟨market⟩.com/gzbad")},
           {"body_hex", "1f8b08206e6f74206465666c617465"}});
    const TPageResult broken = GetPage(client, Market(u"http://item.⟨market⟩.com/gzbad"));
    EXPECT_EQ(broken.error.kind, TFetchError::Incomplete);
    EXPECT_TRUE(broken.error.text.startsWith(QString::fromUtf16(kBadGzipText)))
        << Std(broken.error.text);
}

TEST_F(PageFetcherTest, NulBytesAreRemovedFromPagesOnly)
{
    // The length argument is needed, because the literal holds NUL bytes that would end a C string
    // early.
    const std::string body("a\0b\0\0c", 6);
    Route({{"url", Url(u"http://item.⟨market⟩.com/nul")}, {"body", body}});
    THttpClient client(Settings());
    const TPageResult page = GetPage(client, Market(u"http://item.⟨market⟩.com/nul"));
    ASSERT_TRUE(page.Ok()) << Std(page.error.text);
    // The three NULs are removed from the page text, so six bytes become the three characters abc.
    EXPECT_EQ(page.text, u"abc"_s);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"nul.bin"_s);
    ASSERT_TRUE(DownloadFile(client, Market(u"http://item.⟨market⟩.com/nul"), path, -1).Ok());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file keeps all six bytes, NULs included.
    EXPECT_EQ(file.readAll(), QByteArray(body.data(), qsizetype(body.size())));
}

TEST_F(PageFetcherTest, FilesAreWrittenAndJpegsRecoded)
{
    THttpClient client(Settings());
    QTemporaryDir folder;
    const QString kept = folder.filePath(u"kept.jpg"_s);
    const QString recoded = folder.filePath(u"recoded.jpg"_s);
    // A quality of -1 keeps the served bytes, so the saved file equals s_jpeg exactly.
    ASSERT_TRUE(DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/photo.jpg"), kept, -1).Ok());
    const TFetchResult result =
        DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/photo.jpg"), recoded, 25);
    ASSERT_TRUE(result.Ok()) << Std(result.error.text);
    // A file fetch returns no body, even on success.
    EXPECT_TRUE(result.body.isEmpty());

    QFile keptFile(kept);
    QFile recodedFile(recoded);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(recodedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), s_jpeg);
    const QByteArray smaller = recodedFile.readAll();
    EXPECT_LT(smaller.size(), s_jpeg.size());
    EXPECT_EQ(JpegSize(smaller), (QPair<int, int>{200, 150}));

    const QString broken = folder.filePath(u"broken.jpg"_s);
    // A served JPEG that fails to recode gives a File error and leaves no file.
    const TFetchResult failed =
        DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/broken.jpg"), broken, 50);
    EXPECT_EQ(failed.error.kind, TFetchError::File);
    EXPECT_FALSE(failed.error.text.isEmpty());
    EXPECT_FALSE(QFile::exists(broken));

    // The folders in this path are never created, so writing fails, and the error text begins with
    // the path.
    const QString unwritable = folder.filePath(u"no/such/folder/x.jpg"_s);
    const TFetchResult writeFailed =
        DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/photo.jpg"), unwritable, -1);
    EXPECT_EQ(writeFailed.error.kind, TFetchError::File);
    EXPECT_TRUE(writeFailed.error.text.startsWith(unwritable)) << Std(writeFailed.error.text);
}

TEST_F(PageFetcherTest, Utf8DownloadEncodesTheAddress)
{
    // The route is keyed on the percent-encoded UTF-8 form of the address, with the space sent as
    // +, so only a correctly encoded request matches it.
    Route({{"url", Url(u"http://img.⟨cdn⟩.com/%E5%AE%9D%E8%B4%9D+1.png")}, {"body", "png"}});
    THttpClient client(Settings());
    QTemporaryDir folder;
    const TFetchResult result = DownloadFileUtf8(client, Market(u"http://img.⟨cdn⟩.com/宝贝 1.png"),
                                                 folder.filePath(u"a.png"_s), -1);
    EXPECT_TRUE(result.Ok()) << Std(result.error.text);
    EXPECT_EQ(result.finalUrl, Market(u"http://img.⟨cdn⟩.com/%E5%AE%9D%E8%B4%9D+1.png"));
}

TEST_F(PageFetcherTest, RedirectsAreFollowedHopByHop)
{
    Route({{"url", Url(u"http://shop.⟨market⟩.com/r1")}, {"redirect", "/r2"}});
    Route({{"url", Url(u"http://shop.⟨market⟩.com/r2")},
           {"redirect", Url(u"http://item.⟨market⟩.com/r3")},
           {"status", 301}});
    Route({{"url", Url(u"http://item.⟨market⟩.com/r3")}, {"body", "arrived"}});
    THttpClient client(Settings());
    QStringList seen;
    // The handler sees each Location after it is resolved to an absolute address, once per hop.
    client.SetLocationHandler(
        [&](THttpClient&, const QString& location) { seen.append(location); });
    const TPageResult page = GetPage(client, Market(u"http://shop.⟨market⟩.com/r1"));
    ASSERT_TRUE(page.Ok()) << Std(page.error.text);
    EXPECT_EQ(page.text, u"arrived"_s);
    EXPECT_EQ(seen, (QStringList{Market(u"http://shop.⟨market⟩.com/r2"),
                                 Market(u"http://item.⟨market⟩.com/r3")}));
    EXPECT_EQ(client.LastLocation(), Market(u"http://item.⟨market⟩.com/r3"));

    // A form posted to an address that redirects is not posted again.
    ASSERT_TRUE(PostForm(client, Market(u"http://shop.⟨market⟩.com/r1"), "k=v").Ok());
    const std::vector<json> requests = s_suite.Market().Requests();
    // The GET chain sent three requests, so the POST is the fourth. The form goes only to r1, and
    // the hops that follow, r2 and r3, are GETs, which makes six in all.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[3]["method"], "POST");
    EXPECT_EQ(requests[4]["method"], "GET");
}

TEST_F(PageFetcherTest, RedirectsAreBounded)
{
    Route({{"url", Url(u"http://shop.⟨market⟩.com/loop")},
           {"redirect", Url(u"http://shop.⟨market⟩.com/loop")}});
    Route(
        {{"url", Url(u"http://shop.⟨market⟩.com/ftp")}, {"redirect", "ftp://files.example.com/x"}});
    THttpClient client(Settings());
    const TPageResult loop = GetPage(client, Market(u"http://shop.⟨market⟩.com/loop"));
    EXPECT_EQ(loop.error.kind, TFetchError::RedirectRefused);
    EXPECT_TRUE(loop.error.text.startsWith(QString::fromUtf16(kTooManyRedirectsText)))
        << Std(loop.error.text);
    // The fetch sent 21 requests to the looping address before refusing; the test's SetUp cleared
    // the count beforehand.
    EXPECT_EQ(s_suite.Market().Requests().size(), 21u);

    const TPageResult ftp = GetPage(client, Market(u"http://shop.⟨market⟩.com/ftp"));
    EXPECT_EQ(ftp.error.kind, TFetchError::RedirectRefused);
    // The error text is the bad-redirect text followed by the refused Location.
    EXPECT_EQ(ftp.error.text, QString::fromUtf16(kBadRedirectText) + u"ftp://files.example.com/x");
}

TEST_F(PageFetcherTest, PromotionLinkEndsAtTheJumpPage)
{
    const std::string tjs = Url(
        u"http://s.click.⟨market⟩.com/t_js?tu=http%3A%2F%2Fitem.⟨market⟩.com%2Fitem.htm%3Fid%3D42");
    Route({{"url", Url(u"http://s.click.⟨market⟩.com/t?e=m%3D2")},
           {"redirect", Url(u"http://s.click.⟨market⟩.com/t?e=hop2")}});
    Route({{"url", Url(u"http://s.click.⟨market⟩.com/t?e=hop2")},
           {"redirect", tjs},
           {"body", "redirecting"}});
    Route({{"url", tjs}, {"body", "<script>location.replace(...)</script>"}});
    THttpClient client(Settings());
    QString currentAddress = Market(u"http://s.click.⟨market⟩.com/t?e=m%3D2");
    // FollowJumpLink moves currentAddress to the decoded destination and sets the Referer once the
    // t_js page shows up as a Location.
    client.SetLocationHandler([&](THttpClient& self, const QString& location) {
        FollowJumpLink(self, location, currentAddress);
    });
    const TPageResult page = GetPage(client, currentAddress);
    ASSERT_TRUE(page.Ok()) << Std(page.error.text);
    EXPECT_EQ(page.text, u"redirecting"_s);
    // currentAddress is the decoded tu target, so the handler ran for the t_js location.
    EXPECT_EQ(currentAddress, Market(u"http://item.⟨market⟩.com/item.htm?id=42"));
    EXPECT_EQ(client.Referer(), QString::fromStdString(tjs));
    EXPECT_EQ(client.LastLocation(), QString::fromStdString(tjs));
    // The answer is that of the hop that pointed at the t_js page.
    EXPECT_EQ(page.status, 302);
    EXPECT_EQ(page.finalUrl, Market(u"http://s.click.⟨market⟩.com/t?e=hop2"));
    EXPECT_EQ(page.locations, (QStringList{Market(u"http://s.click.⟨market⟩.com/t?e=hop2"),
                                           QString::fromStdString(tjs)}));
    // The t_js page itself is never asked for.
    EXPECT_EQ(s_suite.Market().Requests().size(), 2u);
}

// Runs each case with a fresh client whose guest cookie is replaced by the login cookie only on
// requests to marketplace hosts while loginCookieWanted returns true. The choice is made again for
// each hop of a redirect.
TEST_F(PageFetcherTest, LoginCookieOnlyForMarketplaceHostsAndLoginKinds)
{
    Route({{"url", Url(u"http://shop.⟨market⟩.com/out")},
           {"redirect", "http://www.example.com/landing"}});
    Route({{"url", "http://www.example.com/landing"}, {"body", "outside"}});
    Route({{"url", "http://www.example.com/in"}, {"redirect", Url(u"http://detail.⟨mall⟩.com/x")}});
    Route({{"url", Url(u"http://detail.⟨mall⟩.com/x")}, {"body", "mall"}});

    struct TCase
    {
        const char* name;
        bool loginKind;
        const char16_t* address;
        std::vector<std::string> cookies; // per request, in order
    };
    const TCase cases[] = {
        {"login kind, market host", true, u"http://shop.⟨market⟩.com/", {"login=secret"}},
        {"other kind keeps the guest cookie", false, u"http://shop.⟨market⟩.com/", {"guest=1"}},
        {"login kind, outside host", true, u"http://www.example.com/landing", {"guest=1"}},
        {"redirect out drops the login cookie",
         true,
         u"http://shop.⟨market⟩.com/out",
         {"login=secret", "guest=1"}},
        {"redirect in picks it up",
         true,
         u"http://www.example.com/in",
         {"guest=1", "login=secret"}},
    };
    for (const TCase& c : cases) {
        const size_t before = s_suite.Market().Requests().size();
        TFetchSettings settings = Settings();
        settings.loginCookie = u"login=secret"_s;
        // Captures the case by reference; the case outlives the client built for it.
        settings.loginCookieWanted = [&c] { return c.loginKind; };
        THttpClient client(settings);
        client.SetCookie(u"guest=1"_s);
        EXPECT_TRUE(GetPage(client, Market(c.address)).Ok()) << c.name;
        const std::vector<json> requests = s_suite.Market().Requests();
        ASSERT_EQ(requests.size() - before, c.cookies.size()) << c.name;
        for (size_t i = 0; i < c.cookies.size(); ++i)
            EXPECT_EQ(requests[before + i]["cookie"], c.cookies[i]) << c.name << " request " << i;
    }
}

TEST_F(PageFetcherTest, ProxyModes)
{
    // Holds the caller's http_proxy, which is put back before any assertion that could end the
    // test.
    const QByteArray saved = qgetenv("http_proxy");
    THttpClient direct(TFetchSettings{});
    // A default-constructed TFetchSettings resolves to an empty proxy.
    EXPECT_EQ(direct.Proxy(), TResolvedProxy{});

    // 1: the system proxy from the environment, as a Linux desktop sets it.
    qputenv("http_proxy",
            QByteArray("http://127.0.0.1:") + QByteArray::number(s_suite.Market().Port()));
    TFetchSettings system;
    // Mode 1 takes the proxy from http_proxy; here that points at the market server, so the
    // marketplace address is still served.
    system.proxy.useProxy = 1;
    THttpClient systemClient(system);
    EXPECT_EQ(systemClient.Proxy(),
              (TResolvedProxy{u"127.0.0.1"_s, s_suite.Market().Port(), {}, {}}));
    EXPECT_TRUE(GetPage(systemClient, Market(u"http://shop.⟨market⟩.com/")).Ok());

    // 0: no proxy even though the environment names one; the server is reached directly.
    qputenv("http_proxy", "127.0.0.1:9");
    THttpClient none(TFetchSettings{});
    const QString directUrl =
        u"http://127.0.0.1:"_s + QString::number(s_suite.Market().Port()) + u"/direct";
    Route({{"url", Std(directUrl)}, {"body", "direct"}});
    const TPageResult page = GetPage(none, directUrl);
    EXPECT_TRUE(page.Ok()) << Std(page.error.text);

    // A null QByteArray means the variable was unset beforehand, which is different from set to
    // empty.
    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);
    const std::vector<json> requests = s_suite.Market().Requests();
    // Exactly one request was recorded for each of the two successful fetches, the second under
    // its literal loopback address.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["url"], Url(u"http://shop.⟨market⟩.com/"));
    EXPECT_EQ(requests[1]["url"], Std(directUrl));
}

TEST_F(PageFetcherTest, StopAbortsASlowTransfer)
{
    // The server sends 100 bytes and then holds the rest of the 20000 back for 600 seconds.
    Route({{"url", Url(u"http://item.⟨market⟩.com/slow")},
           {"body", std::string(20000, 's')},
           {"stall_after", 100},
           {"stall_ms", 600000}});
    // Answers held back by earlier tests of this program stay held.
    const int heldBefore = s_suite.Market().HeldAnswers();
    ASSERT_GE(heldBefore, 0);
    // A timeout far longer than the stall, so only Stop can end the fetch in time.
    THttpClient client(Settings(600s));
    TPageResult page;
    std::thread worker([&] { page = GetPage(client, Market(u"http://item.⟨market⟩.com/slow")); });
    // The transfer has begun once the server holds the rest of the body back.
    const int held = s_suite.Market().HeldAnswersAfterWait(heldBefore + 1, kHoldWaitMs);
    client.Stop();
    worker.join();
    EXPECT_EQ(held, heldBefore + 1);
    EXPECT_EQ(page.error.kind, TFetchError::Stopped);
    EXPECT_EQ(page.error.text, QString::fromUtf16(kFetchStoppedText));
    // Still stalling: the fetch came back because of Stop, not because the answer ended.
    EXPECT_EQ(s_suite.Market().HeldAnswers(), heldBefore + 1);

    // Stopped clients refuse at once until cleared.
    const TPageResult refused = GetPage(client, Market(u"http://shop.⟨market⟩.com/"));
    EXPECT_EQ(refused.error.kind, TFetchError::Stopped);
    EXPECT_EQ(refused.error.text, QString::fromUtf16(kFetchStoppedText));
    client.ClearStop();
    EXPECT_TRUE(GetPage(client, Market(u"http://shop.⟨market⟩.com/")).Ok());
}

TEST_F(PageFetcherTest, OversizedBodyFailsClearly)
{
    // The integer division rounds down, so one extra 1 MiB copy always pushes the body past
    // kMaxBodyBytes.
    Route({{"url", Url(u"http://item.⟨market⟩.com/huge")},
           {"body", std::string(1024 * 1024, 'h')},
           {"repeat", kMaxBodyBytes / (1024 * 1024) + 1}});
    THttpClient client(Settings());
    const TPageResult page = GetPage(client, Market(u"http://item.⟨market⟩.com/huge"));
    EXPECT_EQ(page.error.kind, TFetchError::TooLarge);
    EXPECT_EQ(page.error.text, QString::fromUtf16(kBodyTooLargeText));
}

// A header line beyond what the library takes is reported as a too-large header of that
// address, not as the machine running out of memory.
TEST_F(PageFetcherTest, OversizedHeaderFailsNamingTheAddress)
{
    // A single 4 MiB header line, to exceed the largest header line the library takes.
    Route({{"url", Url(u"http://item.⟨market⟩.com/huge-header")},
           {"headers", {{"X-Filler", std::string(4 * 1024 * 1024, 'h')}}},
           {"body", "small"}});
    THttpClient client(Settings());
    const QString address = Market(u"http://item.⟨market⟩.com/huge-header");
    const TPageResult page = GetPage(client, address);
    EXPECT_EQ(page.error.kind, TFetchError::TooLarge);
    EXPECT_EQ(page.error.text, QString::fromUtf16(kHeaderTooLargeText) + address);
    // The client goes on with the next fetch.
    EXPECT_TRUE(GetPage(client, Market(u"http://shop.⟨market⟩.com/")).Ok());
}

} // namespace
