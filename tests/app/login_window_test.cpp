/*
 * Tests the login window in two layers. The first layer checks plain rules directly: the status
 * line for each login state, which addresses count as the marketplace home or account page, and
 * which cookies go into the captured header. The second layer drives the window in a real web
 * engine against a sample marketplace process. The fixture starts that process once per suite,
 * with seed 1 and a check-code block on the first list page, and routes the whole application
 * through it as an HTTP proxy, so every fixture test shares one market and its sessions. Each test
 * gets its own temporary home with a settings file and a file-backed secret store, so a stored
 * login never carries over into the next test. Blocks are raised through the desktop front end,
 * whose callback receives the answer the window gives once it recognises the page it waits for.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/gui_frontend.h"
#include "app/login_window.h"
#include "common/fake_frontend.h"
#include "common/market_fetch.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "engine/fetch_settings.h"
#include "sources/address_kind.h"
#include "sources/list_extraction.h"
#include "support/host_tokens.h"
#include "sample_market_launcher.h"
#include "world/market_world.h"

using namespace Qt::StringLiterals;

namespace shopharvest {
namespace {

// The host placeholders in the test addresses are filled in by the program's own ExpandHosts, so
// these cases follow whatever host names the program uses.
QString Expand(QStringView text)
{
    return ExpandHosts(text);
}

TEST(LoginWindowRulesTest, StatusLinesSayTheStateInItsColour)
{
    // Three colours cover the seven states. Red is for not logged in and awaiting a code, blue for
    // logged in, saved and verified, and fuchsia for expired and not saved.
    const QColor red(Qt::red), blue(Qt::blue), fuchsia(Qt::magenta);
    struct TCase
    {
        const char* name;
        TLoginStatus status;
        QString text;
        QColor colour;
    } const cases[] = {
        {"not logged in", TLoginStatus::NotLoggedIn,
         u"未登陆，请输入旺旺帐户和密码登陆淘宝......"_s, red},
        {"logged in", TLoginStatus::LoggedIn, u"已经成功登陆，登陆的旺旺:小明"_s, blue},
        {"expired", TLoginStatus::Expired, u"上次登陆的旺旺:小明，登陆信息已经过期"_s, fuchsia},
        {"saved", TLoginStatus::Saved, u"已经成功登陆，登陆的旺旺:小明，已保存"_s, blue},
        {"not saved", TLoginStatus::NotSaved, u"已经成功登陆，登陆的旺旺:小明，未保存..."_s,
         fuchsia},
        {"verified", TLoginStatus::Verified, u"已经成功验证，可以继续下载列表..."_s, blue},
        {"awaiting code", TLoginStatus::AwaitingCode, u"待输入验证码，未验证成功..."_s, red},
    };
    // Every state is given the same nick. The texts of not logged in, verified and awaiting code
    // hold no name, which shows that the nick is ignored in those states.
    for (const TCase& c : cases) {
        const TLoginStatusLine line = LoginStatusLine(c.status, u"小明"_s);
        // The case name is streamed into each expectation so that a failure names the state that
        // broke.
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.colour, c.colour) << c.name;
    }
}

TEST(LoginWindowRulesTest, OnlyTheMarketHomePageIsReplacedByTheAccountPage)
{
    struct TCase
    {
        const char* name;
        QString address;
        bool home;
    } const cases[] = {
        {"bare", Expand(u"http://www.⟨market⟩.com"), true},
        {"slash", Expand(u"https://www.⟨market⟩.com/"), true},
        {"query", Expand(u"https://www.⟨market⟩.com/?spm=a1z02"), true},
        {"query without slash", Expand(u"http://⟨market⟩.com?x=1"), true},
        {"account page", LoginAccountPage(), false},
        {"login page", LoginPageAddress(), false},
        {"item page", Expand(u"http://item.⟨market⟩.com/item.htm?id=1"), false},
        {"other site", u"http://www.example.com/"_s, false},
    };
    // The home page matches with or without the www prefix, the trailing slash or a query, over
    // http and https. Other pages of the same site, such as the account page, the login page and
    // an item page, do not match, and neither does a foreign site.
    for (const TCase& c : cases)
        EXPECT_EQ(IsMarketHomePage(c.address), c.home) << c.name;
    // The account page is recognised by its path as well as its host: the same host with another
    // page is rejected.
    EXPECT_TRUE(IsLoginAccountPage(QUrl(Expand(u"https://i.⟨market⟩.com/my_taobao.htm"))));
    EXPECT_FALSE(IsLoginAccountPage(QUrl(Expand(u"http://i.⟨market⟩.com/other.htm"))));
}

TEST(LoginWindowRulesTest, TheCapturedHeaderHoldsMarketplaceCookiesOnly)
{
    // Builds a cookie bound to one domain; only the domain decides whether the header keeps it.
    const auto cookie = [](const char* name, const char* value, const QString& domain) {
        QNetworkCookie c(name, value);
        c.setDomain(domain);
        return c;
    };
    // The list mixes a cookie of the account host, plain marketplace cookies, a cookie of the
    // second marketplace domain, a foreign site, a second _nk_ that comes later, and a domain that
    // only ends with the marketplace name.
    const QList<QNetworkCookie> cookies{
        cookie("_nk_", "old", u"i."_s + Expand(u"⟨market⟩.com")),
        cookie("cookie2", "abc", u"."_s + Expand(u"⟨market⟩.com")),
        cookie("track", "x", u".example.com"_s),
        cookie("lid", "m", u"."_s + Expand(u"⟨mall⟩.com")),
        cookie("_nk_", "new", u"."_s + Expand(u"⟨market⟩.com")),
        cookie("look", "alike", u"not"_s + Expand(u"⟨market⟩.com")),
    };
    // The foreign cookie and the look-alike domain are dropped, and the second marketplace's lid
    // is kept. Of the two _nk_ cookies only the later value appears, and it comes last. The pairs
    // are joined with "; ".
    EXPECT_EQ(MarketplaceCookieHeader(cookies), u"cookie2=abc; lid=m; _nk_=new"_s);
    // An empty cookie list gives an empty header.
    EXPECT_EQ(MarketplaceCookieHeader({}), QString());
}

// Waits, handling events, until done holds or the bound passes.
bool WaitUntil(const std::function<bool()>& done, int boundMs)
{
    // The condition is checked before the deadline, so a condition that already holds returns true
    // at once, even with a zero bound.
    const QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each round handles events for at most 50 ms, so the bound can be passed by about one
        // round plus the time the condition takes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The bound for each wait on a page load, or on an answer that follows one.
constexpr int kPageBoundMs = 60000;

// The window against the sample marketplace, which the browser reaches as its proxy. The
// engine reads the proxy once, before its first page, so every test here shares one market.
class LoginWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The root folder is made first and reset last, so it outlives the market process that
        // works in it.
        s_root = std::make_unique<QTemporaryDir>();
        s_market = std::make_unique<TSampleMarket>();
        QString error;
        // The first list page asks for a check code.
        if (!s_market->Start(s_root->path(), error,
                             {u"--seed"_s, u"1"_s, u"--block"_s, u"list:0:check"_s})) {
            // A failed start is kept and not asserted here, so that SetUp fails every test of the
            // suite with the market's own error text.
            s_error = error;
            return;
        }
        // The proxy is set for the whole application, so the web engine sends every request to the
        // sample marketplace's port.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, quint16(s_market->Port())));
    }
    static void TearDownTestSuite()
    {
        // The steps undo the set-up in reverse: the proxy is cleared before the market stops, and
        // the market stops before its folder is removed.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        s_market.reset();
        s_root.reset();
    }

    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs, so no test drives a window
        // without a market or a home folder.
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
        ASSERT_TRUE(m_home.isValid());
        // The settings file and its secret file both live in this test's temporary home, so every
        // stored cookie is gone when the test ends.
        m_file = std::make_unique<TSettingsFile>(
            m_home.path(), MakeFileSecretStore(SecretFilePath(m_home.path())));
    }

    // The desktop front end's boxes are closed and kept, not waited on.
    void CloseBoxes()
    {
        // Every 100 ms the active modal widget is checked. If it is a message box, its text is
        // kept and the box is closed, so a box never blocks the test; the tests then expect
        // m_boxes to be empty.
        QObject::connect(&m_boxCloser, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_boxes << box->text();
                box->close();
            }
        });
        // Each test calls this once: a second call would connect the same handler twice.
        m_boxCloser.start(100);
    }

    // The sample's https answers come from its test authority, which the engine cannot be
    // told to trust: the page accepts them as a user clicking through would.
    static void AcceptTestAuthority(QWebEnginePage* page)
    {
        // The page is the context object, so the connection ends with the page.
        QObject::connect(page, &QWebEnginePage::certificateError, page,
                         [](const QWebEngineCertificateError& error) {
                             // The signal hands over a const reference, and accepting needs a
                             // non-const object, so a copy is accepted.
                             QWebEngineCertificateError accepted = error;
                             accepted.acceptCertificate();
                         });
    }

    // Logs in on the window's login form as user once it has loaded.
    static bool LogInOnForm(TLoginWang_TbFrm& window, const QString& user)
    {
        QWebEnginePage* page = window.Browser()->page();
        bool formShown = false;
        const auto connection = QObject::connect(
            page, &QWebEnginePage::loadFinished, page, [&formShown, page](bool ok) {
                // Only a successful load whose path ends with the login form's path counts.
                // Earlier redirects and other pages leave the flag false.
                if (ok && page->url().path().endsWith(u"/member/login.jhtml"))
                    formShown = true;
            });
        const bool loaded = WaitUntil([&] { return formShown; }, kPageBoundMs);
        // The handler writes to the local formShown, so it is disconnected before this function
        // returns, whether or not the form showed.
        QObject::disconnect(connection);
        if (!loaded)
            return false;
        // The user is placed inside a single-quoted script string, so it must hold no quote. The
        // script only runs later, so true means the submission was queued, not that it was
        // accepted.
        page->runJavaScript(u"document.getElementById('TPL_username_1').value = '"_s + user +
                            u"'; document.getElementById('TPL_password_1').value = 'x';"
                            u"document.getElementById('J_Form').submit();"_s);
        return true;
    }

    // These suite-wide members are shared by every test and live from SetUpTestSuite to
    // TearDownTestSuite.
    static std::unique_ptr<QTemporaryDir> s_root;
    static std::unique_ptr<TSampleMarket> s_market;
    static QString s_error;

    // A fresh folder for each test, removed with the fixture.
    QTemporaryDir m_home;
    std::unique_ptr<TSettingsFile> m_file;
    // The in-memory settings the window starts from; m_file is where it saves.
    TSettings m_settings;
    // The fake front end records messages instead of showing them; only windows made directly with
    // it report through it.
    test::TFakeFrontend m_frontend;
    // As a member, the timer stops and is destroyed with the fixture, which ends the polling of
    // CloseBoxes.
    QTimer m_boxCloser;
    QStringList m_boxes;
};

// Out-of-class definitions of the suite-wide statics.
std::unique_ptr<QTemporaryDir> LoginWindowTest::s_root;
std::unique_ptr<TSampleMarket> LoginWindowTest::s_market;
QString LoginWindowTest::s_error;

// A login block: the user logs in on the marketplace's form, the window sees the account page,
// keeps the login (its cookie in the secret store) and goes on by itself.
TEST_F(LoginWindowTest, ALoginBlockIsAnsweredWithTheLoginTheUserMade)
{
    // The real desktop front end, which opens and owns the login window for a block.
    TGuiFrontend frontend;
    // The login settings are handed over before the block is raised, since the window that
    // ResolveAccessBlock opens works on them.
    frontend.SetLoginSettings(m_settings, *m_file);
    CloseBoxes();
    std::optional<TBlockAnswer> answer;
    TAccessBlock block;
    block.kind = TAccessBlock::Login;
    block.caption = u"登陆淘宝"_s;
    block.message = u"请登陆"_s;
    // The callback only stores the answer. It arrives later from the event loop, so answer stays
    // empty until the window has seen the account page.
    frontend.ResolveAccessBlock(block, [&answer](const TBlockAnswer& a) { answer = a; });
    TLoginWang_TbFrm* window = frontend.LoginWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), block.caption);
    // Next stays disabled and automatic continuing is checked, so after a login the window goes on
    // without a click.
    EXPECT_FALSE(window->findChild<QPushButton*>(u"btnNext"_s)->isEnabled());
    EXPECT_EQ(window->findChild<QLabel*>(u"Label1"_s)->text(),
              LoginStatusLine(TLoginStatus::NotLoggedIn, {}).text);
    EXPECT_TRUE(window->findChild<QCheckBox*>(u"chkAuto"_s)->isChecked());
    // The handler is connected right after the window opens, before the test waits on any of its
    // https pages.
    AcceptTestAuthority(window->Browser()->page());

    ASSERT_TRUE(LogInOnForm(*window, u"buyer01"_s));
    // On a timeout the status label is printed, which tells how far the login got.
    ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }, kPageBoundMs))
        << window->findChild<QLabel*>(u"Label1"_s)->text().toStdString();

    // Any box shown during the login means a path the test did not expect, and its text is
    // printed.
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    EXPECT_EQ(answer->resolution, TBlockResolution::Resolved);
    ASSERT_TRUE(answer->loginCookie.has_value());
    TSettings stored;
    ASSERT_TRUE(m_file->Load(stored).Ok());
    const QString cookie = stored.Text(TOption::LoginCookie);
    // The cookie handed to the run and the one stored in the secret store must be the same string.
    EXPECT_EQ(*answer->loginCookie, cookie);
    EXPECT_EQ(stored.Text(TOption::LoginNickName), u"buyer01"_s);
    // cookie2 is the marketplace's session cookie, so its presence shows that the header was taken
    // from the live session.
    EXPECT_TRUE(cookie.contains(u"cookie2="_s)) << cookie.toStdString();
    EXPECT_EQ(window->findChild<QLabel*>(u"Label1"_s)->text(),
              LoginStatusLine(TLoginStatus::LoggedIn, u"buyer01"_s).text);
    // The stored login is a live session of the marketplace, and a run's fetches carry it.
    const shopharvest::test::TSeen account =
        shopharvest::test::Fetch(s_market->Port(), LoginAccountPage().toStdString(), cookie.toStdString());
    EXPECT_EQ(account.status, 200);
    EXPECT_TRUE(account.text.contains(u"buyer01"_s));
    // FetchSettingsFrom takes the cookie from the stored settings unchanged.
    EXPECT_EQ(FetchSettingsFrom(stored).loginCookie, cookie);
}

// The options page's mode: a stored login shows as saved; clearing logs out and empties it.
TEST_F(LoginWindowTest, TheOptionsModeShowsAndClearsTheStoredLogin)
{
    // The test helper logs buyer02 in directly at the market. The cookie is then built in the same
    // form the window captures, with _nk_ naming the account.
    const std::string session = shopharvest::test::LogIn(s_market->Port(), "buyer02");
    m_settings.SetText(TOption::LoginCookie,
                       u"_nk_=buyer02; cookie2="_s + QString::fromStdString(session));
    m_settings.SetText(TOption::LoginNickName, u"buyer02"_s);
    // The window is built directly on the fake front end, so its messages land in
    // m_frontend.messages.
    TLoginWang_TbFrm window(m_settings, *m_file, m_frontend);
    window.Start(TLoginMode::Options);
    window.show();
    EXPECT_EQ(window.windowTitle(), u"登陆模式选项"_s);
    // In options mode a stored cookie with a nick shows as saved on Label2.
    EXPECT_EQ(window.findChild<QLabel*>(u"Label2"_s)->text(),
              LoginStatusLine(TLoginStatus::Saved, u"buyer02"_s).text);
    auto* save = window.findChild<QPushButton*>(u"btnSave"_s);
    auto* clear = window.findChild<QPushButton*>(u"btnClear"_s);
    // Save is disabled until the window itself has read a login from the account page, and Clear
    // is enabled as soon as a login is stored.
    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(clear->isEnabled());
    // The stored cookie reaches the account page, which the window recognises.
    ASSERT_TRUE(WaitUntil([&] { return !window.CapturedNick().isEmpty(); }, kPageBoundMs));
    EXPECT_EQ(window.CapturedNick(), u"buyer02"_s);
    EXPECT_TRUE(save->isEnabled());

    // Clearing empties the file at once: the reload below reads the secret store, not the window's
    // memory.
    clear->click();
    EXPECT_EQ(m_frontend.messages.value(0), u"清除成功！"_s);
    TSettings stored;
    ASSERT_TRUE(m_file->Load(stored).Ok());
    EXPECT_TRUE(stored.Text(TOption::LoginCookie).isEmpty());
    EXPECT_TRUE(stored.Text(TOption::LoginNickName).isEmpty());
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(window.findChild<QLabel*>(u"Label2"_s)->text(),
              LoginStatusLine(TLoginStatus::NotLoggedIn, {}).text);
}

// An account page whose cookies name no account is looked at once more a moment later, then
// the user is told how the login is read; nothing is taken.
TEST_F(LoginWindowTest, ALoginWithoutAnAccountNameIsExplainedAfterOneMoreLook)
{
    // This cookie has no _nk_, so the account page's cookies name no user.
    const std::string session = shopharvest::test::LogIn(s_market->Port(), "buyer03");
    m_settings.SetText(TOption::LoginCookie, u"cookie2="_s + QString::fromStdString(session));
    TLoginWang_TbFrm window(m_settings, *m_file, m_frontend);
    // Counts every successful load of the account page, including the one more look.
    int accountLoads = 0;
    QObject::connect(window.Browser()->page(), &QWebEnginePage::loadFinished, &window,
                     [&accountLoads, &window](bool ok) {
                         if (ok && IsLoginAccountPage(window.Browser()->page()->url()))
                             ++accountLoads;
                     });
    window.Start(TLoginMode::Options);
    window.show();
    // The message ends the wait; the load counter is read after it.
    ASSERT_TRUE(WaitUntil([&] { return !m_frontend.messages.isEmpty(); }, kPageBoundMs));
    EXPECT_EQ(m_frontend.messages, QStringList{LoginNotDetectedText()});
    // Two loads: the first visit and exactly one more look, with no further retries.
    EXPECT_EQ(accountLoads, 2);
    // Nothing is captured and Save stays disabled, so an unnamed login can never be saved.
    EXPECT_TRUE(window.CapturedCookie().isEmpty());
    EXPECT_FALSE(window.findChild<QPushButton*>(u"btnSave"_s)->isEnabled());
}

// A check-code block: the user solves the check page, the window sees the list page it leads
// back to and hands that page to the run.
TEST_F(LoginWindowTest, ACheckCodeBlockIsAnsweredWithTheListPageTheCheckLedTo)
{
    // The category list's entry address in the expected world for seed 1, the seed the suite's
    // market runs with.
    std::string listAddress;
    const nlohmann::ordered_json world = market::TMarketWorld(1).Expected();
    for (const auto& list : world.at("lists")) {
        if (list.at("id") == "category")
            listAddress = list.at("entry").get<std::string>();
    }
    ASSERT_FALSE(listAddress.empty());
    // Because the suite blocks the first list page, a direct fetch is answered with a redirect
    // whose location is the check page.
    const shopharvest::test::TSeen blocked = shopharvest::test::Fetch(s_market->Port(), listAddress);
    ASSERT_EQ(blocked.status, 302);
    TGuiFrontend frontend;
    frontend.SetLoginSettings(m_settings, *m_file);
    CloseBoxes();
    TAccessBlock block;
    block.kind = TAccessBlock::CheckCode;
    // The window is opened on that check page, just as a run that met the redirect would hand it
    // over.
    block.address = QString::fromStdString(blocked.location);
    block.caption = u"输入验证码"_s;
    std::optional<TBlockAnswer> answer;
    frontend.ResolveAccessBlock(block, [&answer](const TBlockAnswer& a) { answer = a; });
    TLoginWang_TbFrm* window = frontend.LoginWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->findChild<QPushButton*>(u"btnNext"_s)->isEnabled());
    EXPECT_EQ(window->findChild<QLabel*>(u"Label1"_s)->text(),
              LoginStatusLine(TLoginStatus::AwaitingCode, {}).text);

    QWebEnginePage* page = window->Browser()->page();
    // The flag becomes true at the first successful load and then stays true.
    bool checkShown = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, page,
                     [&checkShown](bool ok) { checkShown = checkShown || ok; });
    ASSERT_TRUE(WaitUntil([&] { return checkShown; }, kPageBoundMs));
    // The check page itself is no solution.
    EXPECT_FALSE(answer.has_value());
    // The script fills in the code and submits the form. The block resolves only when the page it
    // leads back to is loaded.
    page->runJavaScript(u"document.getElementById('checkcode').value = 'abcd';"
                        u"document.getElementById('checkcodeForm').submit();"_s);
    // On a timeout the status label is printed.
    ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }, kPageBoundMs))
        << window->findChild<QLabel*>(u"Label1"_s)->text().toStdString();
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    EXPECT_EQ(answer->resolution, TBlockResolution::Resolved);
    EXPECT_EQ(window->findChild<QLabel*>(u"Label1"_s)->text(),
              LoginStatusLine(TLoginStatus::Verified, {}).text);
    // The page is the list's, readable as the run reads it; closing left it.
    QStringList records = ExtractListRecords(
        answer->solvedPage, ClassifyAddress(QString::fromStdString(listAddress)), false);
    KeepItemRecords(records, QString::fromStdString(listAddress));
    EXPECT_FALSE(records.isEmpty());
    // After answering, the window has moved its page to about:blank.
    EXPECT_EQ(page->url(), QUrl(u"about:blank"_s));
}

// An IP limit is said in a box; the run stays paused until the user continues it.
TEST_F(LoginWindowTest, AnIpLimitIsSaidAndLeavesTheRunPaused)
{
    // IP limits open no login window. Their message goes into a box of the desktop front end,
    // which CloseBoxes records and closes.
    TGuiFrontend frontend;
    frontend.SetLoginSettings(m_settings, *m_file);
    CloseBoxes();
    // Both kinds of IP limit are handled the same way; each gets its own block and answer.
    for (const TAccessBlock::TKind kind : {TAccessBlock::IpLimit, TAccessBlock::PropertyIpLimit}) {
        TAccessBlock block;
        block.kind = kind;
        block.message = u"请更换IP"_s;
        std::optional<TBlockAnswer> answer;
        frontend.ResolveAccessBlock(block, [&answer](const TBlockAnswer& a) { answer = a; });
        // The answer already holds when ResolveAccessBlock returns: the box runs modally within
        // the call until the timer closes it.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->resolution, TBlockResolution::StayPaused);
        EXPECT_EQ(frontend.LoginWindow(), nullptr);
    }
    // One box per block, each with the block's message, in order.
    EXPECT_EQ(m_boxes, (QStringList{u"请更换IP"_s, u"请更换IP"_s}));
}

} // namespace
} // namespace shopharvest
