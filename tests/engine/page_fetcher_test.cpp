#include "engine/page_fetcher.h"

#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "engine/fetch_body.h"
#include "engine/fetch_messages.h"
#include "engine/jump_link.h"
#include "support/host_tokens.h"

#include "jpeg_maker.h"
#include "sample_market_launcher.h"
#include "test_support.h"

using namespace shopharvest;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Bounds a wait for the server to hold an answer; only reached when something is broken.
constexpr int kHoldWaitMs = 20000;

std::string Std(const QString& text)
{
    return text.toStdString();
}

// Every address is a real marketplace address; the server answers them as the proxy.
QString Market(const char16_t* address)
{
    return ExpandHosts(address);
}

class PageFetcherTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_root = new QTemporaryDir();
        const QString source = QStringLiteral(SHOPHARVEST_TEST_DATA) + u"/engine/market";
        QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString target = s_root->filePath(QDir(source).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
        }
        s_jpeg = MakeTestJpeg(200, 150, 100);
        WriteRootFile(Market(u"img.⟨cdn⟩.com/photo.jpg"), s_jpeg);
        WriteRootFile(Market(u"img.⟨cdn⟩.com/broken.jpg"), QByteArray("\xFF\xD8") + "not a jpeg");

        s_market = new TSampleMarket();
        QString error;
        s_started = s_market->Start(s_root->path(), error);
        s_startError = Std(error);
    }

    static void TearDownTestSuite()
    {
        delete s_market;
        s_market = nullptr;
        delete s_root;
        s_root = nullptr;
    }

    static void WriteRootFile(const QString& relative, const QByteArray& data)
    {
        const QString path = s_root->filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_started) << s_startError;
        ASSERT_TRUE(s_market->Clear());
    }

    static TFetchSettings Settings(std::chrono::milliseconds timeout = 30s)
    {
        TFetchSettings settings;
        settings.pageTimeout = timeout;
        settings.fileTimeout = timeout;
        settings.proxy = {2, u"127.0.0.1"_s, s_market->Port(), {}, {}};
        return settings;
    }

    static void Route(json route) { ASSERT_TRUE(s_market->AddRoutes(json::array({route}))); }

    static std::string Url(const char16_t* address) { return Std(Market(address)); }

    static QTemporaryDir* s_root;
    static TSampleMarket* s_market;
    static bool s_started;
    static std::string s_startError;
    static QByteArray s_jpeg;
};

QTemporaryDir* PageFetcherTest::s_root = nullptr;
TSampleMarket* PageFetcherTest::s_market = nullptr;
bool PageFetcherTest::s_started = false;
std::string PageFetcherTest::s_startError;
QByteArray PageFetcherTest::s_jpeg;

TEST_F(PageFetcherTest, PageFromTheMarketIsDecodedAsGb18030)
{
    ASSERT_TRUE(Gb18030Available());
    THttpClient client(Settings());
    const TPageResult page = GetPage(client, Market(u"http://item.⟨market⟩.com/gbk_page.htm"));
    ASSERT_TRUE(page.ok) << Std(page.error);
    EXPECT_TRUE(page.text.contains(u"宝贝价格：￥12.50"_s)) << Std(page.text);
    EXPECT_TRUE(page.text.contains(u"店铺名称 — 测试"_s));

    Route({{"url", Url(u"http://api.⟨market⟩.com/utf8.json")}, {"body", "{\"title\":\"宝贝\"}"}});
    const TPageResult utf8 =
        GetPage(client, Market(u"http://api.⟨market⟩.com/utf8.json"), TPageEncoding::Utf8);
    ASSERT_TRUE(utf8.ok) << Std(utf8.error);
    EXPECT_EQ(utf8.text, u"{\"title\":\"宝贝\"}"_s);
}

TEST_F(PageFetcherTest, RequestCarriesRefererCookieAndForm)
{
    THttpClient client(Settings());
    client.SetReferer(u"http://www.example.com/from"_s);
    client.SetCookie(u"guest=1; t=abc"_s);
    ASSERT_TRUE(GetPage(client, Market(u"http://shop.⟨market⟩.com/")).ok);
    const TPageResult posted =
        PostForm(client, Market(u"http://shop.⟨market⟩.com/form"), "a=1&b=%D6%D0");
    EXPECT_FALSE(posted.ok); // nothing is served there, the request is what counts

    const std::vector<json> requests = s_market->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["url"], Url(u"http://shop.⟨market⟩.com/"));
    EXPECT_EQ(requests[0]["referer"], "http://www.example.com/from");
    EXPECT_EQ(requests[0]["cookie"], "guest=1; t=abc");
    EXPECT_EQ(requests[1]["method"], "POST");
    EXPECT_EQ(requests[1]["body"], "a=1&b=%D6%D0");

    const TPageResult once =
        PostOnce(Settings(), Market(u"http://gw.api.⟨market⟩.com/router"), "x=y");
    EXPECT_EQ(once.error, u"Not Found ErrorCode:404"_s);
    const std::vector<json> after = s_market->Requests();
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
        Route({{"url", url}, {"status", c.status}, {"body", c.status == 204 ? "" : "answer body"}});
        const TPageResult page = GetPage(client, QString::fromStdString(url));
        EXPECT_EQ(page.ok, c.ok) << c.status;
        EXPECT_EQ(page.error, QString::fromUtf16(c.error)) << c.status;
        if (c.ok && c.status != 204) {
            EXPECT_EQ(page.text, u"answer body"_s) << c.status;
        }
    }
}

TEST_F(PageFetcherTest, TimeOutsUseTheTextOfTheKind)
{
    Route({{"url", Url(u"http://item.⟨market⟩.com/silent")}, {"no_answer", true}});
    Route({{"url", Url(u"http://img.⟨cdn⟩.com/slow.jpg")}, {"delay_ms", 600000}});
    THttpClient client(Settings(300ms));
    const TPageResult page = GetPage(client, Market(u"http://item.⟨market⟩.com/silent"));
    EXPECT_FALSE(page.ok);
    EXPECT_EQ(page.error, QString::fromUtf16(kPageTimeoutText));

    QTemporaryDir folder;
    const QString path = folder.filePath(u"slow.jpg"_s);
    const TFetchResult file =
        DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/slow.jpg"), path, -1);
    EXPECT_FALSE(file.ok);
    EXPECT_EQ(file.error, QString::fromUtf16(kFileTimeoutText));
    EXPECT_FALSE(QFile::exists(path));

    // The client is idle again afterwards.
    EXPECT_TRUE(GetPage(client, Market(u"http://shop.⟨market⟩.com/")).ok);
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
        EXPECT_EQ(page.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(page.text.size(), 999) << c.name;
        } else {
            EXPECT_EQ(page.error, QString::fromUtf16(kPageIncompleteText)) << c.name;
            const QString path = folder.filePath(QString::number(n));
            const TFetchResult file = DownloadFile(client, QString::fromStdString(url), path, -1);
            EXPECT_EQ(file.error, QString::fromUtf16(kFileIncompleteText)) << c.name;
            EXPECT_FALSE(QFile::exists(path)) << c.name;
        }
    }
}

TEST_F(PageFetcherTest, GzipIsInflatedAnnouncedOrNot)
{
    const std::string text = "<html>" + std::string(3000, 'g') + "</html>";
    Route({{"url", Url(u"http://item.⟨market⟩.com/gz1")}, {"body", text}, {"gzip", true}});
    Route({{"url", Url(u"http://item.⟨market⟩.com/gz2")},
           {"body", text},
           {"gzip", true},
           {"announce_gzip", true}});
    THttpClient client(Settings());
    for (const char16_t* address :
         {u"http://item.⟨market⟩.com/gz1", u"http://item.⟨market⟩.com/gz2"}) {
        const TPageResult page = GetPage(client, Market(address));
        ASSERT_TRUE(page.ok) << Std(page.error);
        EXPECT_EQ(page.text, QString::fromStdString(text));
    }

    Route({{"url", Url(u"http://item.⟨market⟩.com/gzbad")},
           {"body_hex", "1f8b08206e6f74206465666c617465"}});
    const TPageResult broken = GetPage(client, Market(u"http://item.⟨market⟩.com/gzbad"));
    EXPECT_FALSE(broken.ok);
    EXPECT_TRUE(broken.error.startsWith(QString::fromUtf16(kBadGzipText))) << Std(broken.error);
}

TEST_F(PageFetcherTest, NulBytesAreRemovedFromPagesOnly)
{
    const std::string body("a\0b\0\0c", 6);
    Route({{"url", Url(u"http://item.⟨market⟩.com/nul")}, {"body", body}});
    THttpClient client(Settings());
    const TPageResult page = GetPage(client, Market(u"http://item.⟨market⟩.com/nul"));
    ASSERT_TRUE(page.ok) << Std(page.error);
    EXPECT_EQ(page.text, u"abc"_s);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"nul.bin"_s);
    ASSERT_TRUE(DownloadFile(client, Market(u"http://item.⟨market⟩.com/nul"), path, -1).ok);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(body.data(), qsizetype(body.size())));
}

TEST_F(PageFetcherTest, FilesAreWrittenAndJpegsRecoded)
{
    THttpClient client(Settings());
    QTemporaryDir folder;
    const QString kept = folder.filePath(u"kept.jpg"_s);
    const QString recoded = folder.filePath(u"recoded.jpg"_s);
    ASSERT_TRUE(DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/photo.jpg"), kept, -1).ok);
    const TFetchResult result =
        DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/photo.jpg"), recoded, 25);
    ASSERT_TRUE(result.ok) << Std(result.error);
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
    const TFetchResult failed =
        DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/broken.jpg"), broken, 50);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_FALSE(QFile::exists(broken));

    const QString unwritable = folder.filePath(u"no/such/folder/x.jpg"_s);
    const TFetchResult writeFailed =
        DownloadFile(client, Market(u"http://img.⟨cdn⟩.com/photo.jpg"), unwritable, -1);
    EXPECT_FALSE(writeFailed.ok);
    EXPECT_TRUE(writeFailed.error.startsWith(unwritable)) << Std(writeFailed.error);
}

TEST_F(PageFetcherTest, Utf8DownloadEncodesTheAddress)
{
    Route({{"url", Url(u"http://img.⟨cdn⟩.com/%E5%AE%9D%E8%B4%9D+1.png")}, {"body", "png"}});
    THttpClient client(Settings());
    QTemporaryDir folder;
    const TFetchResult result = DownloadFileUtf8(client, Market(u"http://img.⟨cdn⟩.com/宝贝 1.png"),
                                                 folder.filePath(u"a.png"_s), -1);
    EXPECT_TRUE(result.ok) << Std(result.error);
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
    client.SetLocationHandler(
        [&](THttpClient&, const QString& location) { seen.append(location); });
    const TPageResult page = GetPage(client, Market(u"http://shop.⟨market⟩.com/r1"));
    ASSERT_TRUE(page.ok) << Std(page.error);
    EXPECT_EQ(page.text, u"arrived"_s);
    EXPECT_EQ(seen, (QStringList{Market(u"http://shop.⟨market⟩.com/r2"),
                                 Market(u"http://item.⟨market⟩.com/r3")}));
    EXPECT_EQ(client.LastLocation(), Market(u"http://item.⟨market⟩.com/r3"));

    // A form posted to an address that redirects is not posted again.
    ASSERT_TRUE(PostForm(client, Market(u"http://shop.⟨market⟩.com/r1"), "k=v").ok);
    const std::vector<json> requests = s_market->Requests();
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
    EXPECT_FALSE(loop.ok);
    EXPECT_TRUE(loop.error.startsWith(QString::fromUtf16(kTooManyRedirectsText)))
        << Std(loop.error);
    EXPECT_EQ(s_market->Requests().size(), 21u);

    const TPageResult ftp = GetPage(client, Market(u"http://shop.⟨market⟩.com/ftp"));
    EXPECT_FALSE(ftp.ok);
    EXPECT_EQ(ftp.error, QString::fromUtf16(kBadRedirectText) + u"ftp://files.example.com/x");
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
    client.SetLocationHandler([&](THttpClient& self, const QString& location) {
        FollowJumpLink(self, location, currentAddress);
    });
    const TPageResult page = GetPage(client, currentAddress);
    ASSERT_TRUE(page.ok) << Std(page.error);
    EXPECT_EQ(page.text, u"redirecting"_s);
    EXPECT_EQ(currentAddress, Market(u"http://item.⟨market⟩.com/item.htm?id=42"));
    EXPECT_EQ(client.Referer(), QString::fromStdString(tjs));
    EXPECT_EQ(client.LastLocation(), QString::fromStdString(tjs));
    // The t_js page itself is never asked for.
    EXPECT_EQ(s_market->Requests().size(), 2u);
}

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
        const size_t before = s_market->Requests().size();
        TFetchSettings settings = Settings();
        settings.loginCookie = u"login=secret"_s;
        settings.loginCookieWanted = [&c] { return c.loginKind; };
        THttpClient client(settings);
        client.SetCookie(u"guest=1"_s);
        EXPECT_TRUE(GetPage(client, Market(c.address)).ok) << c.name;
        const std::vector<json> requests = s_market->Requests();
        ASSERT_EQ(requests.size() - before, c.cookies.size()) << c.name;
        for (size_t i = 0; i < c.cookies.size(); ++i)
            EXPECT_EQ(requests[before + i]["cookie"], c.cookies[i]) << c.name << " request " << i;
    }
}

TEST_F(PageFetcherTest, ProxyModes)
{
    const QByteArray saved = qgetenv("http_proxy");
    THttpClient direct(TFetchSettings{});
    EXPECT_EQ(direct.Proxy(), TResolvedProxy{});

    // 1: the system proxy from the environment, as a Linux desktop sets it.
    qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(s_market->Port()));
    TFetchSettings system;
    system.proxy.useProxy = 1;
    THttpClient systemClient(system);
    EXPECT_EQ(systemClient.Proxy(), (TResolvedProxy{u"127.0.0.1"_s, s_market->Port(), {}, {}}));
    EXPECT_TRUE(GetPage(systemClient, Market(u"http://shop.⟨market⟩.com/")).ok);

    // 0: no proxy even though the environment names one; the server is reached directly.
    qputenv("http_proxy", "127.0.0.1:9");
    THttpClient none(TFetchSettings{});
    const QString directUrl =
        u"http://127.0.0.1:"_s + QString::number(s_market->Port()) + u"/direct";
    Route({{"url", Std(directUrl)}, {"body", "direct"}});
    const TPageResult page = GetPage(none, directUrl);
    EXPECT_TRUE(page.ok) << Std(page.error);

    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);
    const std::vector<json> requests = s_market->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["url"], Url(u"http://shop.⟨market⟩.com/"));
    EXPECT_EQ(requests[1]["url"], Std(directUrl));
}

TEST_F(PageFetcherTest, StopAbortsASlowTransfer)
{
    Route({{"url", Url(u"http://item.⟨market⟩.com/slow")},
           {"body", std::string(20000, 's')},
           {"stall_after", 100},
           {"stall_ms", 600000}});
    // Answers held back by earlier tests of this program stay held.
    const int heldBefore = s_market->HeldAnswers();
    ASSERT_GE(heldBefore, 0);
    THttpClient client(Settings(600s));
    TPageResult page;
    std::thread worker([&] { page = GetPage(client, Market(u"http://item.⟨market⟩.com/slow")); });
    // The transfer has begun once the server holds the rest of the body back.
    const int held = s_market->HeldAnswersAfterWait(heldBefore + 1, kHoldWaitMs);
    client.Stop();
    worker.join();
    EXPECT_EQ(held, heldBefore + 1);
    EXPECT_FALSE(page.ok);
    EXPECT_EQ(page.error, QString::fromUtf16(kFetchStoppedText));
    // Still stalling: the fetch came back because of Stop, not because the answer ended.
    EXPECT_EQ(s_market->HeldAnswers(), heldBefore + 1);

    // Stopped clients refuse at once until cleared.
    EXPECT_EQ(GetPage(client, Market(u"http://shop.⟨market⟩.com/")).error,
              QString::fromUtf16(kFetchStoppedText));
    client.ClearStop();
    EXPECT_TRUE(GetPage(client, Market(u"http://shop.⟨market⟩.com/")).ok);
}

TEST_F(PageFetcherTest, OversizedBodyFailsClearly)
{
    Route({{"url", Url(u"http://item.⟨market⟩.com/huge")},
           {"body", std::string(1024 * 1024, 'h')},
           {"repeat", kMaxBodyBytes / (1024 * 1024) + 1}});
    THttpClient client(Settings());
    const TPageResult page = GetPage(client, Market(u"http://item.⟨market⟩.com/huge"));
    EXPECT_FALSE(page.ok);
    EXPECT_EQ(page.error, QString::fromUtf16(kBodyTooLargeText));
}

} // namespace
