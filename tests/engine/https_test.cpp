/*
 * Runs the page fetcher against a sample market that acts as a proxy and tunnels HTTPS. It checks
 * that every kind of fetch keeps its address and scheme, that an untrusted certificate fails
 * before any request is sent, and that the login cookie reaches marketplace hosts only. It also
 * checks that connections are reused, and reopened when the server drops them. One market serves
 * the suite, with two hosts given broken certificates. Each test clears it, adds routes as JSON,
 * fetches through a THttpClient and then reads the market's request log.
 */
#include "engine/page_fetcher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "engine/fetch_messages.h"
#include "support/host_tokens.h"

#include "common/suite_market.h"
#include "jpeg_maker.h"
#include "sample_market_launcher.h"
#include "test_support.h"

using namespace shopharvest;
using shopharvest::test::TSuiteMarket;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Converts Qt text for gtest failure messages and for comparison with JSON strings.
std::string Std(const QString& text)
{
    return text.toStdString();
}

// Expands the host tokens in an address, so tests can name marketplace hosts in token form.
QString Market(const char16_t* address)
{
    return ExpandHosts(address);
}

// Hosts whose tunnels get a spoiled certificate.
const QString kWrongNameHost = Market(u"wrong.⟨market⟩.com");
const QString kSelfSignedHost = Market(u"self.⟨market⟩.com");

class HttpsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Each --bad-cert argument names a host and the certificate fault it gets: the wrong name
        // or self-signed.
        s_suite.Start({}, {u"--bad-cert"_s, kWrongNameHost + u":wrong-name", u"--bad-cert"_s,
                           kSelfSignedHost + u":self-signed"});
    }
    static void TearDownTestSuite() { s_suite.Stop(); }

    void SetUp() override
    {
        // If the market failed to start, every test stops here and reports the start error.
        ASSERT_TRUE(s_suite.Started()) << s_suite.StartError();
        // Clear drops the routes and the request log, so each test counts requests from zero.
        ASSERT_TRUE(s_suite.Market().Clear());
    }

    // Adds one route as a one-element array. An ASSERT inside this void helper only returns from
    // the helper; it does not end the test.
    static void Route(json route) { ASSERT_TRUE(s_suite.Market().AddRoutes(json::array({route}))); }
    static std::string Url(const char16_t* address) { return Std(Market(address)); }

    // Inline static, so one market process lives from SetUpTestSuite to TearDownTestSuite for
    // every test.
    static inline TSuiteMarket s_suite;
};

// Every kind of address the tool fetches goes through the proxy's tunnel as HTTPS and stays
// HTTPS; a plain one beside them stays plain.
TEST_F(HttpsTest, EveryKindOfAddressGoesThroughATunnel)
{
    // A small JPEG, checked byte for byte after it is downloaded to a file.
    const QByteArray jpeg = MakeTestJpeg(40, 30, 90);
    Route({{"url", Url(u"https://shop.⟨market⟩.com/")}, {"body", "shop page"}});
    Route({{"url", Url(u"https://list.⟨market⟩.com/itemlist/default.htm?cat=1")},
           {"body", "list page"}});
    Route({{"url", Url(u"https://item.⟨market⟩.com/item.htm?id=7")}, {"body", "item page"}});
    Route({{"url", Url(u"https://mdskip.⟨market⟩.com/core/initItemDetail.htm?itemId=7")},
           {"body", "{\"detail\":1}"},
           {"content_type", "application/json"}});
    // The gateway route names POST; only the form case below sends one.
    Route({{"url", Url(u"https://gw.api.⟨market⟩.com/router/rest")},
           {"method", "POST"},
           {"body", "gateway"}});
    Route({{"url", Url(u"https://img.⟨cdn⟩.com/bao/7.jpg")},
           {"body_hex", jpeg.toHex().toStdString()},
           {"content_type", "image/jpeg"}});
    Route({{"url", Url(u"http://shop.⟨market⟩.com/plain")}, {"body", "plain page"}});

    struct TCase
    {
        const char* name;
        const char16_t* address;
        TFetchKind kind;
        std::optional<QByteArray> form;
        // Checked only for the Page kind; the File case is checked from the file on disk.
        QByteArray body; // page kind
    };
    const TCase cases[] = {
        {"shop", u"https://shop.⟨market⟩.com/", TFetchKind::Page, {}, "shop page"},
        {"list",
         u"https://list.⟨market⟩.com/itemlist/default.htm?cat=1",
         TFetchKind::Page,
         {},
         "list page"},
        {"item", u"https://item.⟨market⟩.com/item.htm?id=7", TFetchKind::Page, {}, "item page"},
        {"document",
         u"https://mdskip.⟨market⟩.com/core/initItemDetail.htm?itemId=7",
         TFetchKind::Page,
         {},
         "{\"detail\":1}"},
        {"form to the gateway", u"https://gw.api.⟨market⟩.com/router/rest", TFetchKind::Page,
         QByteArray("method=taobao.item.get"), "gateway"},
        {"image", u"https://img.⟨cdn⟩.com/bao/7.jpg", TFetchKind::File, {}, {}},
        {"plain address beside them",
         u"http://shop.⟨market⟩.com/plain",
         TFetchKind::Page,
         {},
         "plain page"},
    };
    THttpClient client(s_suite.ClientSettings());
    QTemporaryDir folder;
    for (const TCase& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        const TFetchResult result = FetchUrl(
            client, {.url = Market(c.address), .kind = c.kind, .form = c.form, .filePath = path});
        ASSERT_TRUE(result.Ok()) << c.name << ": " << Std(result.error.text);
        // The final address must equal the requested one, so no redirect or change of scheme
        // happened.
        EXPECT_EQ(result.finalUrl, Market(c.address)) << c.name;
        EXPECT_EQ(result.status, 200) << c.name;
        if (c.kind == TFetchKind::Page) {
            EXPECT_EQ(result.body, c.body) << c.name;
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_EQ(file.readAll(), jpeg) << c.name;
        }
    }
    // One logged request per case, in case order. Index 4 is the gateway form, whose body must
    // arrive as given.
    const std::vector<json> requests = s_suite.Market().Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i]["url"], Url(cases[i].address)) << cases[i].name;
        EXPECT_EQ(requests[i]["method"], cases[i].form ? "POST" : "GET") << cases[i].name;
    }
    EXPECT_EQ(requests[4]["body"], "method=taobao.item.get");
}

// A certificate the client cannot trust ends the fetch before a request is sent, with a text
// that names the host; it is never accepted quietly.
TEST_F(HttpsTest, UntrustedCertificatesAreRefusedNamingTheHost)
{
    QTemporaryDir folder;
    // A file that exists but holds no certificate.
    const QString notPem = folder.filePath(u"not.pem"_s);
    {
        QFile file(notPem);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no certificate here\n");
    }
    const QString missing = folder.filePath(u"missing.pem"_s);
    struct TCase
    {
        const char* name;
        QString host;
        QStringList caFiles;
        QString named; // what the error text must hold
    };
    // Without the market's authority even a correctly named host fails. With it, the wrong-name
    // and self-signed hosts still fail. A missing or empty authority file fails too, and the error
    // text names the file, not the host.
    const TCase cases[] = {
        {"authority not added", Market(u"shop.⟨market⟩.com"), {}, Market(u"shop.⟨market⟩.com")},
        {"certificate of another host",
         kWrongNameHost,
         {s_suite.Market().CaFile()},
         kWrongNameHost},
        {"self-signed certificate", kSelfSignedHost, {s_suite.Market().CaFile()}, kSelfSignedHost},
        {"authority file missing", Market(u"shop.⟨market⟩.com"), {missing}, missing},
        {"authority file without a certificate", Market(u"shop.⟨market⟩.com"), {notPem}, notPem},
    };
    for (const TCase& c : cases) {
        TFetchSettings settings = s_suite.ClientSettings();
        settings.caFiles = c.caFiles;
        THttpClient client(settings);
        const TPageResult page = GetPage(client, u"https://"_s + c.host + u"/");
        EXPECT_EQ(page.error.kind, TFetchError::Certificate) << c.name;
        EXPECT_TRUE(page.error.text.contains(c.named)) << c.name << ": " << Std(page.error.text);
        // Status 0: no HTTP answer was read.
        EXPECT_EQ(page.status, 0) << c.name;
    }
    // None of the cases put a request in the log, so each failed before sending.
    EXPECT_TRUE(s_suite.Market().Requests().empty());
}

// Through tunnels as in plain requests, the login cookie goes to the marketplace's hosts only,
// also when a redirect leaves them or comes back.
TEST_F(HttpsTest, LoginCookieGoesOnlyToMarketplaceHostsThroughTunnels)
{
    // The routes: a marketplace page that redirects out, the outside landing page, an outside page
    // that redirects in to a mall host, the mall page and the plain shop page.
    Route({{"url", Url(u"https://shop.⟨market⟩.com/out")},
           {"redirect", "https://www.example.com/landing"}});
    Route({{"url", "https://www.example.com/landing"}, {"body", "outside"}});
    Route(
        {{"url", "https://www.example.com/in"}, {"redirect", Url(u"https://detail.⟨mall⟩.com/x")}});
    Route({{"url", Url(u"https://detail.⟨mall⟩.com/x")}, {"body", "mall"}});
    Route({{"url", Url(u"https://shop.⟨market⟩.com/")}, {"body", "shop"}});
    struct TCase
    {
        const char* name;
        const char16_t* address;
        // The Cookie header of each logged request in order; a redirect case logs one request per
        // hop.
        std::vector<std::string> cookies; // per request, in order
    };
    // On marketplace and mall hosts the login cookie is sent in place of the client's own cookie,
    // and outside hosts get only guest=1. In the redirect cases the cookie switches at the hop in
    // both directions.
    const TCase cases[] = {
        {"market host", u"https://shop.⟨market⟩.com/", {"login=secret"}},
        {"outside host", u"https://www.example.com/landing", {"guest=1"}},
        {"redirect out", u"https://shop.⟨market⟩.com/out", {"login=secret", "guest=1"}},
        {"redirect in", u"https://www.example.com/in", {"guest=1", "login=secret"}},
    };
    for (const TCase& c : cases) {
        const size_t before = s_suite.Market().Requests().size();
        TFetchSettings settings = s_suite.ClientSettings();
        settings.loginCookie = u"login=secret"_s;
        // The login is wanted for every request, so only the host decides whether it is sent.
        settings.loginCookieWanted = [] { return true; };
        THttpClient client(settings);
        // The client's own cookie, which is what outside hosts receive.
        client.SetCookie(u"guest=1"_s);
        const TPageResult page = GetPage(client, Market(c.address));
        EXPECT_TRUE(page.Ok()) << c.name << ": " << Std(page.error.text);
        const std::vector<json> requests = s_suite.Market().Requests();
        ASSERT_EQ(requests.size() - before, c.cookies.size()) << c.name;
        for (size_t i = 0; i < c.cookies.size(); ++i) {
            EXPECT_EQ(requests[before + i]["cookie"], c.cookies[i]) << c.name << " request " << i;
            // Every hop stays HTTPS, the outside host included.
            EXPECT_TRUE(requests[before + i]["url"].get<std::string>().starts_with("https://"))
                << c.name;
        }
    }
}

// A client keeps one connection to the proxy and one tunnel per host, whatever it asks in
// between.
TEST_F(HttpsTest, ConnectionsAreKeptAcrossRequests)
{
    // Prefix routes answer any address that begins with the given one, so one route serves each
    // host.
    Route({{"url", Url(u"https://item.⟨market⟩.com/")}, {"prefix", true}, {"body", "item"}});
    Route({{"url", Url(u"https://img.⟨cdn⟩.com/")}, {"prefix", true}, {"body", "image"}});
    Route({{"url", Url(u"http://shop.⟨market⟩.com/")}, {"prefix", true}, {"body", "shop"}});
    Route({{"url", Url(u"http://list.⟨market⟩.com/")}, {"prefix", true}, {"body", "list"}});
    THttpClient client(s_suite.ClientSettings());
    // Five rounds of four addresses give 20 requests, switching host with every request.
    for (int n = 0; n < 5; ++n) {
        const QString id = QString::number(n);
        const QString addresses[] = {Market(u"https://item.⟨market⟩.com/item.htm?id=") + id,
                                     Market(u"https://img.⟨cdn⟩.com/") + id + u".jpg",
                                     Market(u"http://shop.⟨market⟩.com/p") + id,
                                     Market(u"http://list.⟨market⟩.com/p") + id};
        for (const QString& address : addresses) {
            const TPageResult page = GetPage(client, address);
            ASSERT_TRUE(page.Ok()) << Std(address) << ": " << Std(page.error.text);
        }
    }
    EXPECT_EQ(s_suite.Market().Requests().size(), 20u);
    // A tunnel for each of the two HTTPS hosts; the plain hosts share the proxy connection.
    EXPECT_EQ(s_suite.Market().ConnectionsUsed(), 3);
}

// A server that drops its kept connections costs a new connection, not a failed fetch.
TEST_F(HttpsTest, ADroppedConnectionIsReopened)
{
    // A market of its own, because it needs --drop-after 2, which makes the server cut each
    // connection after two requests.
    TSampleMarket market;
    QTemporaryDir root;
    QString error;
    ASSERT_TRUE(market.Start(root.path(), error, {u"--drop-after"_s, u"2"_s})) << Std(error);
    TFetchSettings settings;
    // The proxy settings point at this market, and its authority file is trusted.
    settings.proxy = {2, u"127.0.0.1"_s, market.Port(), {}, {}};
    settings.caFiles = {market.CaFile()};
    // The same sequence runs once through a tunnel and once as plain requests.
    for (const char16_t* base : {u"https://item.⟨market⟩.com/", u"http://shop.⟨market⟩.com/"}) {
        SCOPED_TRACE(Std(Market(base)));
        // Clearing between the two passes also resets the connection count checked below.
        ASSERT_TRUE(market.Clear()); // also drops the routes
        ASSERT_TRUE(market.AddRoutes(json::array(
            {{{"url", Url(u"https://item.⟨market⟩.com/")}, {"prefix", true}, {"body", "item"}},
             {{"url", Url(u"http://shop.⟨market⟩.com/")}, {"prefix", true}, {"body", "shop"}}})));
        THttpClient client(settings);
        // Six addresses on one host; every fetch must succeed even though the server cuts
        // connections.
        for (int n = 1; n <= 6; ++n) {
            const QString address = Market(base) + QString::number(n);
            const TPageResult page = GetPage(client, address);
            ASSERT_TRUE(page.Ok()) << Std(address) << ": " << Std(page.error.text);
        }
        // The third request of each connection found it cut: 1 2 (3), 3 4 (5), 5 6.
        const std::vector<json> requests = market.Requests();
        // Eight logged requests: the six addresses plus requests 3 and 5 sent a second time, over
        // three connections.
        EXPECT_EQ(requests.size(), 8u);
        EXPECT_EQ(market.ConnectionsUsed(), 3);
    }
}

} // namespace
