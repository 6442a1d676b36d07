/*
 * Runs the login dialog over an embedded web view with a memory-only profile, in three modes:
 * logging in, passing a check page, and managing the stored login. The constructor mirrors the
 * profile's cookie store into m_cookies through cookieAdded and cookieRemoved. Start resets the
 * per-run state, puts the stored cookie back into the profile and loads the first page. Each
 * finished load goes to PageLoaded, which captures the marketplace cookie and nick on the account
 * page, through CaptureLogin and LoginRecognised, or, in check mode, looks for item records in the
 * page through CheckSolved. Next, Save and Clear write the login options and save only the login
 * section.
 */
#include "app/login_window.h"

#include <array>
#include <span>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/tips_windows.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "engine/access_block.h"
#include "engine/browser_cookies.h"
#include "engine/page_fetcher.h"
#include "jobs/frontend.h"
#include "sources/address_kind.h"
#include "sources/list_extraction.h"
#include "support/host_tokens.h"
#include "support/messages.h"
#include "support/pattern.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The login lives in one section; the window saves only that.
const std::array<TSection, 1> kLoginSections{OptionDef(TOption::LoginCookie).section};

// A finished login whose cookie did not come yet is looked at once more after this long.
constexpr int kRecheckDelayMs = 1000;

QString CookieText(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// Every leading dot is stripped, so ".x.com" and "x.com" give the same host "x.com".
QString CookieHost(const QNetworkCookie& cookie)
{
    QString domain = cookie.domain();
    while (domain.startsWith(u'.'))
        domain.remove(0, 1);
    return domain;
}

} // namespace

TLoginStatusLine LoginStatusLine(TLoginStatus status, const QString& nick)
{
    const QColor red(Qt::red), blue(Qt::blue), fuchsia(Qt::magenta);
    switch (status) {
    case TLoginStatus::NotLoggedIn:
        return {u"未登陆，请输入旺旺帐户和密码登陆淘宝......"_s, red};
    case TLoginStatus::LoggedIn:
        return {u"已经成功登陆，登陆的旺旺:"_s + nick, blue};
    case TLoginStatus::Expired:
        return {u"上次登陆的旺旺:"_s + nick + u"，登陆信息已经过期"_s, fuchsia};
    case TLoginStatus::Saved:
        return {u"已经成功登陆，登陆的旺旺:"_s + nick + u"，已保存"_s, blue};
    case TLoginStatus::NotSaved:
        return {u"已经成功登陆，登陆的旺旺:"_s + nick + u"，未保存..."_s, fuchsia};
    case TLoginStatus::Verified:
        return {u"已经成功验证，可以继续下载列表..."_s, blue};
    case TLoginStatus::AwaitingCode:
        return {u"待输入验证码，未验证成功..."_s, red};
    }
    // Reached only by a value outside the listed cases: empty text and a default colour.
    return {};
}

QString LoginAccountPage()
{
    return ExpandHosts(u"http://i.⟨market⟩.com/my_taobao.htm");
}

QString LoginPageAddress()
{
    return ExpandHosts(u"https://login.⟨market⟩.com/member/login.jhtml?redirectURL="
                       u"http%3A%2F%2Fi.⟨market⟩.com%2Fmy_taobao.htm");
}

QString LogoutPageAddress()
{
    return ExpandHosts(u"http://login.⟨market⟩.com/member/logout.jhtml");
}

// The host is compared without case and the path exactly; scheme and query are ignored, so http
// and https both match.
bool IsLoginAccountPage(const QUrl& url)
{
    const QUrl account(LoginAccountPage());
    return url.host().compare(account.host(), Qt::CaseInsensitive) == 0 &&
           url.path() == account.path();
}

bool IsMarketHomePage(QStringView address)
{
    // The pattern is expanded once, on the first call, and kept in a function-local static.
    static const QString pattern = ExpandHostsInPattern(u"⟨market⟩\\.com/?(\\?|$)");
    return MatchesPattern(address, pattern);
}

QString MarketplaceCookieHeader(const QList<QNetworkCookie>& cookies)
{
    // A name set again (a new login over a stored one) keeps the value set last.
    QList<QPair<QString, QString>> pairs;
    for (const QNetworkCookie& cookie : cookies) {
        // Cookies of other hosts are left out of the header.
        if (!IsMarketplaceHost(CookieHost(cookie)))
            continue;
        const QString name = CookieText(cookie.name());
        // The earlier pair is removed before the append, so the name moves to the end: cookies
        // a=1, b=2, a=3 give "b=2; a=3".
        pairs.removeIf([&name](const auto& pair) { return pair.first == name; });
        pairs.append({name, CookieText(cookie.value())});
    }
    QStringList parts;
    for (const auto& [name, value] : pairs)
        parts << name + u'=' + value;
    // No marketplace cookies give an empty string.
    return parts.join(u"; "_s);
}

QString LoginNotDetectedText()
{
    return u"登陆(验证)成功，但是无法检测到“登陆(验证码)"
           u"信息”，请更换成其它检测方式试下，请点击左下角"
           u"“检测方式”查看..."
           u"\r\n\r\n“登陆模式”要进入到“我的淘宝”首页才可以检测，一般登陆后默认进入"
           u"到这页面，点左上角刚登陆的旺旺也可以进入!"_s;
}

QString LoginOptionsExplanation()
{
    return u"如果下载列表需要“登陆模式(旺旺登陆成功才能下载)"
           u"”，请在这里保存登陆信息，请尽量使用不常用"
           u"的小号登陆，登陆成功后再点击“保存登陆信息”；如果上次已经登陆过旺旺，登陆信息可能已经过"
           u"期，"
           u"需要重新登陆才能下载成功；如果不想保存登陆信息，请点击“清除登陆信息”。"_s;
}

QString LoginDetectMethodText()
{
    return u"本系统上只有一种检测方式：软件直接读取内置浏览器自己的Cookie(登陆信息)。"
           u"登陆或者验证成功后进入“我的淘宝”首页即可自动检测，不需要其它设置。"_s;
}

// The window's page: new windows open in the same view, and the marketplace's home page is
// replaced by the account page.
class TLoginWang_TbFrm::TPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Returning this page makes any popup or new-window link load in the same view.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Only main-frame loads are redirected; the new address is set later, from the event loop,
        // not inside the navigation check.
        if (isMainFrame && IsMarketHomePage(url.toString())) {
            QTimer::singleShot(0, this, [this] { setUrl(QUrl(LoginAccountPage())); });
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

// The profile's cookie store as the engine's browser cookie interface.
class TLoginWang_TbFrm::TCookieStore final : public TBrowserCookieStore
{
public:
    explicit TCookieStore(QWebEngineProfile& profile) : m_profile(profile) {}

    bool SetCookie(const QString& url, const QString& name, const QString& cookieData) override
    {
        // "name=data" is parsed as one Set-Cookie value; anything that parses to other than
        // exactly one cookie returns false and leaves the store alone.
        const QList<QNetworkCookie> parsed =
            QNetworkCookie::parseCookies((name + u'=' + cookieData).toUtf8());
        if (parsed.size() != 1)
            return false;
        m_profile.cookieStore()->setCookie(parsed.front(), QUrl(url));
        return true;
    }

    // The engine's cache cannot drop single entries: the whole memory cache goes.
    void DeleteCachedUrls(const QString&) override { m_profile.clearHttpCache(); }

private:
    QWebEngineProfile& m_profile;
};

TLoginWang_TbFrm::TLoginWang_TbFrm(TSettings& settings, const TSettingsFile& settingsFile,
                                   TFrontend& frontend, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_settingsFile(settingsFile), m_frontend(frontend)
{
    setObjectName(u"TLoginWang_TbFrm"_s);
    resize(980, 720);

    // A profile without a storage name keeps its cookies and cache in memory only.
    m_profile = new QWebEngineProfile(this);
    QWebEngineCookieStore* cookies = m_profile->cookieStore();
    connect(cookies, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) {
                // Replacing by identifier (name, domain and path) keeps m_cookies at one entry per
                // cookie, holding its latest value.
                m_cookies.removeIf(
                    [&cookie](const QNetworkCookie& c) { return c.hasSameIdentifier(cookie); });
                m_cookies.append(cookie);
            });
    connect(cookies, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) {
                m_cookies.removeIf(
                    [&cookie](const QNetworkCookie& c) { return c.hasSameIdentifier(cookie); });
            });
    m_page = new TPage(m_profile, this);
    m_browser = new QWebEngineView(this);
    m_browser->setObjectName(u"WebBrowser1"_s);
    m_browser->setPage(m_page);
    connect(m_page, &QWebEnginePage::loadFinished, this, &TLoginWang_TbFrm::PageLoaded);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(u"Memo1"_s);
    m_memo->setReadOnly(true);
    m_memo->setMaximumHeight(90);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(u"Label1"_s);
    m_label2 = new QLabel(this);
    m_label2->setObjectName(u"Label2"_s);
    m_auto = new QCheckBox(u"成功登陆自动继续下载"_s, this);
    m_auto->setObjectName(u"chkAuto"_s);

    // With auto-default off, focusing a button does not make it the dialog's default button.
    const auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_next = button(u"btnNext"_s, u"继续下载列表..."_s);
    m_cancel = button(u"btnCancel"_s, u"取消下载"_s);
    m_save = button(u"btnSave"_s, u"保存登陆信息"_s);
    m_clear = button(u"btnClear"_s, u"清除登陆信息"_s);
    m_exit = button(u"btnExit"_s, u"退  出"_s);

    // Modes 0 and -1: status, auto-continue, continue and cancel; mode 1: status, save, clear
    // and exit. Each row has its own reload, detection-method and help buttons.
    m_blockButtons = new QWidget(this);
    auto* blockRow = new QHBoxLayout(m_blockButtons);
    blockRow->setContentsMargins(0, 0, 0, 0);
    m_optionButtons = new QWidget(this);
    auto* optionRow = new QHBoxLayout(m_optionButtons);
    optionRow->setContentsMargins(0, 0, 0, 0);
    // An empty suffix names the row's buttons btnDetect, btnParse1 and btnHelp1; suffix "1" gives
    // btnDetect1, btnParse2 and btnHelp2.
    const auto tools = [&](QHBoxLayout* row, const QString& suffix) {
        QPushButton* detect = button(u"btnDetect"_s + suffix, u"刷新检测页面"_s);
        QPushButton* parse =
            button(u"btnParse"_s + (suffix.isEmpty() ? u"1"_s : u"2"_s), u"检测方式"_s);
        QPushButton* help =
            button(u"btnHelp"_s + (suffix.isEmpty() ? u"1"_s : u"2"_s), u"视频帮助"_s);
        // A reload ends in loadFinished again, so PageLoaded runs its checks once more.
        connect(detect, &QPushButton::clicked, m_browser, &QWebEngineView::reload);
        connect(parse, &QPushButton::clicked, this,
                [this] { m_frontend.Inform(LoginDetectMethodText()); });
        connect(help, &QPushButton::clicked, this,
                [this] { m_frontend.OpenPage(HelpPageAddress(u"/help/#LoginMode")); });
        row->addWidget(parse);
        row->addWidget(help);
        row->addWidget(detect);
    };
    tools(blockRow, {});
    blockRow->addWidget(m_label1, 1);
    blockRow->addWidget(m_auto);
    blockRow->addWidget(m_next);
    blockRow->addWidget(m_cancel);
    tools(optionRow, u"1"_s);
    optionRow->addWidget(m_label2, 1);
    optionRow->addWidget(m_save);
    optionRow->addWidget(m_clear);
    optionRow->addWidget(m_exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
    layout->addWidget(m_browser, 1);
    layout->addWidget(m_blockButtons);
    layout->addWidget(m_optionButtons);

    connect(m_next, &QPushButton::clicked, this, &TLoginWang_TbFrm::Next);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &TLoginWang_TbFrm::Save);
    connect(m_clear, &QPushButton::clicked, this, &TLoginWang_TbFrm::Clear);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

TLoginWang_TbFrm::~TLoginWang_TbFrm()
{
    // The page has to go before its profile, and both before the members their signals
    // reach (children would go later, in the order they were made).
    m_profile->cookieStore()->disconnect(this);
    delete m_page;
    delete m_profile;
}

void TLoginWang_TbFrm::Start(TLoginMode mode, const QString& caption, const QString& notice,
                             const QString& checkAddress)
{
    m_mode = mode;
    // The mode is also kept as the "Tag" property, as an int.
    setProperty("Tag", static_cast<int>(mode));
    // Clears what a previous run captured, so a reused dialog starts without the last cookie, nick
    // or solved page.
    m_capturedCookie.clear();
    m_capturedNick.clear();
    m_solvedPage.clear();
    m_checkAddress = checkAddress;
    m_recognised = false;
    m_emptyCaptures = 0;
    m_auto->setChecked(m_settings.Bool(TOption::IsAutoDownLoad));
    const bool options = mode == TLoginMode::Options;
    m_blockButtons->setVisible(!options);
    m_optionButtons->setVisible(options);
    setWindowTitle(options ? u"登陆模式选项"_s : caption);
    m_memo->setPlainText(options ? LoginOptionsExplanation() : notice);

    // Both are read before the switch; in check mode neither is used here.
    const QString storedCookie = m_settings.Text(TOption::LoginCookie);
    const QString storedNick = m_settings.Text(TOption::LoginNickName);
    // A stack wrapper over the profile, used only during this call.
    TCookieStore store(*m_profile);
    switch (mode) {
    case TLoginMode::CheckCode:
        m_next->setEnabled(false);
        ShowStatus(TLoginStatus::AwaitingCode);
        m_browser->setUrl(QUrl(checkAddress));
        break;
    case TLoginMode::Login:
        // The stored cookie goes back into the profile before the login page loads; a stored nick
        // shows Expired until a new capture shows LoggedIn.
        if (!storedCookie.isEmpty())
            SetBrowserCookies(store, LoginAccountPage(), storedCookie, false);
        m_next->setEnabled(false);
        ShowStatus(storedNick.isEmpty() ? TLoginStatus::NotLoggedIn : TLoginStatus::Expired,
                   storedNick);
        m_browser->setUrl(QUrl(LoginPageAddress()));
        break;
    case TLoginMode::Options:
        if (!storedCookie.isEmpty()) {
            SetBrowserCookies(store, LoginAccountPage(), storedCookie, false);
            // Save stays off until LoginRecognised captures a new login.
            m_save->setEnabled(false);
            m_clear->setEnabled(true);
            ShowStatus(TLoginStatus::Saved, storedNick);
            m_browser->setUrl(QUrl(LoginAccountPage()));
        } else {
            m_save->setEnabled(false);
            m_clear->setEnabled(false);
            ShowStatus(TLoginStatus::NotLoggedIn);
            m_browser->setUrl(QUrl(LoginPageAddress()));
        }
        break;
    }
}

void TLoginWang_TbFrm::ShowStatus(TLoginStatus status, const QString& nick)
{
    const TLoginStatusLine line = LoginStatusLine(status, nick);
    // Each mode shows only its own row, so the status goes to that row's label.
    QLabel* label = m_mode == TLoginMode::Options ? m_label2 : m_label1;
    label->setText(line.text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, line.colour);
    label->setPalette(palette);
}

void TLoginWang_TbFrm::PageLoaded(bool ok)
{
    // Failed loads are ignored.
    if (!ok)
        return;
    // The capture runs in every mode; in check mode it only stores the cookie and nick.
    if (IsLoginAccountPage(m_page->url()))
        CaptureLogin();
    if (m_mode == TLoginMode::CheckCode)
        CheckSolved();
}

void TLoginWang_TbFrm::CaptureLogin()
{
    const QString cookie = MarketplaceCookieHeader(m_cookies);
    const QString nick = LoginNick(cookie);
    // An empty nick does nothing once a login was recognised; before that, the first miss reloads
    // after kRecheckDelayMs, the second shows the advice, and later misses stay silent.
    if (nick.isEmpty()) {
        if (m_recognised)
            return;
        // The cookie may follow the page by a moment: one more look, then the advice.
        if (++m_emptyCaptures == 1)
            QTimer::singleShot(kRecheckDelayMs, this, [this] { m_browser->reload(); });
        else if (m_emptyCaptures == 2)
            m_frontend.Inform(LoginNotDetectedText());
        return;
    }
    m_capturedCookie = cookie;
    m_capturedNick = nick;
    // In check mode only CheckSolved decides success; the capture just keeps the cookie for it.
    if (m_mode == TLoginMode::CheckCode)
        return;
    LoginRecognised();
}

void TLoginWang_TbFrm::LoginRecognised()
{
    m_recognised = true;
    // Options mode never continues: it only offers to save the captured login.
    if (m_mode == TLoginMode::Options) {
        ShowStatus(TLoginStatus::NotSaved, m_capturedNick);
        m_save->setEnabled(true);
        return;
    }
    ShowStatus(TLoginStatus::LoggedIn, m_capturedNick);
    // With auto-continue checked, Next runs at once and closes the dialog if the save succeeds.
    if (m_auto->isChecked())
        Next();
    else
        m_next->setEnabled(true);
}

void TLoginWang_TbFrm::CheckSolved()
{
    const QUrl at = m_page->url();
    // Still on the check page itself means the check is not passed yet.
    if (at.matches(QUrl(m_checkAddress), QUrl::StripTrailingSlash))
        return;
    // toHtml answers later; the QPointer, the mode and m_recognised are checked again because the
    // dialog may be gone, restarted or already satisfied by then.
    m_page->toHtml([this, window = QPointer<TLoginWang_TbFrm>(this), at](const QString& html) {
        if (!window || m_mode != TLoginMode::CheckCode || m_recognised)
            return;
        // The list's kind is that of the page the check led back to.
        const QString address = at.toString();
        QStringList records = ExtractListRecords(html, ClassifyAddress(address), false);
        KeepItemRecords(records, address);
        records.removeAll(QString());
        // No item records leave the status as awaiting; the next finished load tries again.
        if (records.isEmpty())
            return;
        m_recognised = true;
        m_solvedPage = html;
        const QString cookie = MarketplaceCookieHeader(m_cookies);
        // An empty header keeps any cookie CaptureLogin stored earlier.
        if (!cookie.isEmpty())
            m_capturedCookie = cookie;
        ShowStatus(TLoginStatus::Verified);
        if (m_auto->isChecked())
            Next();
        else
            m_next->setEnabled(true);
    });
}

bool TLoginWang_TbFrm::SaveLoginSection()
{
    // Only the login section is written; warnings are shown even when the save succeeds.
    const TConfigResult<> saved = m_settingsFile.Save(m_settings, kLoginSections);
    for (const QString& warning : saved.Warnings())
        m_frontend.Inform(warning);
    if (!saved) {
        m_frontend.Inform(kSaveSettingsFailedText.toString());
        return false;
    }
    return true;
}

void TLoginWang_TbFrm::Next()
{
    // Every mode stores the auto-continue choice. Login mode replaces cookie and nick; check mode
    // merges the new cookie into the stored one and leaves the nick; options mode writes only the
    // flag.
    m_settings.SetBool(TOption::IsAutoDownLoad, m_auto->isChecked());
    if (m_mode == TLoginMode::Login) {
        m_settings.SetText(TOption::LoginCookie, m_capturedCookie);
        m_settings.SetText(TOption::LoginNickName, m_capturedNick);
    } else if (m_mode == TLoginMode::CheckCode && !m_capturedCookie.isEmpty()) {
        m_settings.SetText(TOption::LoginCookie,
                           MergeCookies(m_settings.Text(TOption::LoginCookie), m_capturedCookie));
    }
    // On a failed save the dialog stays open, so the user can try again or cancel.
    if (SaveLoginSection())
        accept();
}

void TLoginWang_TbFrm::Save()
{
    // The captured pair replaces the stored one in memory before the section is written; the
    // status says Saved even if the write then fails.
    m_settings.SetText(TOption::LoginCookie, m_capturedCookie);
    m_settings.SetText(TOption::LoginNickName, m_capturedNick);
    ShowStatus(TLoginStatus::Saved, m_capturedNick);
    m_save->setEnabled(false);
    m_clear->setEnabled(true);
    if (SaveLoginSection())
        m_frontend.Inform(kSaveSettingsDoneText.toString());
}

void TLoginWang_TbFrm::Clear()
{
    // Loads the logout page, then deletes from the profile each marketplace cookie the mirror
    // holds; cookieRemoved then prunes m_cookies.
    m_browser->setUrl(QUrl(LogoutPageAddress()));
    for (const QNetworkCookie& cookie : std::as_const(m_cookies)) {
        if (IsMarketplaceHost(CookieHost(cookie)))
            m_profile->cookieStore()->deleteCookie(cookie);
    }
    TCookieStore store(*m_profile);
    // The store clears the whole HTTP cache, not only this host's entries.
    DeleteCachedUrls(store, ExpandHosts(u"⟨market⟩.com"));
    m_capturedCookie.clear();
    m_capturedNick.clear();
    // Resetting the counter gives the next login a fresh reload-then-advice cycle.
    m_recognised = false;
    m_emptyCaptures = 0;
    // The stored login is emptied in memory first, then the login section is written.
    m_settings.SetText(TOption::LoginCookie, QString());
    m_settings.SetText(TOption::LoginNickName, QString());
    ShowStatus(TLoginStatus::NotLoggedIn);
    m_save->setEnabled(false);
    m_clear->setEnabled(false);
    if (SaveLoginSection())
        m_frontend.Inform(u"清除成功！"_s);
}

void TLoginWang_TbFrm::done(int result)
{
    // Every close (accept, reject, done) passes here and leaves the view on a blank page.
    m_browser->setUrl(QUrl(u"about:blank"_s));
    QDialog::done(result);
}

} // namespace shopharvest
