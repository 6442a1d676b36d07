#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QStringView>
#include <QUrl>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWebEngineCookieStore;
class QWebEngineProfile;
class QWebEngineView;

namespace shopharvest {

class TFrontend;
class TSettings;
class TSettingsFile;

// What the login window is opened for (its Tag).
enum class TLoginMode
{
    CheckCode = -1, // a check-code block: solve the check page
    Login = 0,      // a login block: log in
    Options = 1     // the options page's login mode: store or clear a login
};

// The status line of the login window.
enum class TLoginStatus
{
    NotLoggedIn = 0,
    LoggedIn = 1,
    Expired = 2,
    Saved = 3,
    NotSaved = 4,
    Verified = 5,
    AwaitingCode = 6
};

struct TLoginStatusLine
{
    QString text;
    QColor colour;
};

// The status text for nick (the account name) and its colour.
TLoginStatusLine LoginStatusLine(TLoginStatus status, const QString& nick);
// The account page ("我的淘宝") the window watches for a finished login, and the login page
// that leads there.
QString LoginAccountPage();
QString LoginPageAddress();
QString LogoutPageAddress();
// Whether a page is the account page, by any scheme.
bool IsLoginAccountPage(const QUrl& url);
// Whether an address is the marketplace's home page, which the window replaces by the account
// page (the marketplace sends a finished login there).
bool IsMarketHomePage(QStringView address);
// The Cookie header of the cookies that belong to marketplace hosts, "name=value; name=value",
// in the order given; the login window's capture of a login.
QString MarketplaceCookieHeader(const QList<QNetworkCookie>& cookies);
// The message shown when a page loaded after a login or check but gave no login to capture.
QString LoginNotDetectedText();
// The explanation of the options-page mode.
QString LoginOptionsExplanation();
// What "检测方式" tells: how the login is read on this system.
QString LoginDetectMethodText();

// The login window: an embedded browser on a private, memory-only profile in which the user
// logs in to the marketplace or solves its check page. The captured login is kept in the
// settings (its cookie in the secret store) and saved at once. Main thread only.
class TLoginWang_TbFrm final : public QDialog
{
    Q_OBJECT

public:
    TLoginWang_TbFrm(TSettings& settings, const TSettingsFile& settingsFile, TFrontend& frontend,
                     QWidget* parent = nullptr);
    ~TLoginWang_TbFrm() override;

    // Prepares the window for mode and loads its first page. caption and notice come from the
    // access block (the options mode has its own); checkAddress is the check page
    // (CheckCode). The caller shows the window.
    void Start(TLoginMode mode, const QString& caption = {}, const QString& notice = {},
               const QString& checkAddress = {});
    TLoginMode Mode() const { return m_mode; }

    // The Cookie header and nick captured from the browser, empty until a login was seen.
    const QString& CapturedCookie() const { return m_capturedCookie; }
    const QString& CapturedNick() const { return m_capturedNick; }
    // CheckCode: the document of the page the solved check led to.
    const QString& SolvedPage() const { return m_solvedPage; }

    QWebEngineView* Browser() const { return m_browser; }

protected:
    void done(int result) override;

private:
    class TPage;
    class TCookieStore;

    void ShowStatus(TLoginStatus status, const QString& nick = {});
    void PageLoaded(bool ok);
    void CaptureLogin();
    void CheckSolved();
    void LoginRecognised();
    void Next();
    void Save();
    void Clear();
    bool SaveLoginSection();

    TSettings& m_settings;
    const TSettingsFile& m_settingsFile;
    TFrontend& m_frontend;
    TLoginMode m_mode = TLoginMode::Login;

    QWebEngineProfile* m_profile = nullptr;
    TPage* m_page = nullptr;
    // Every cookie the profile holds now, as its store reported them.
    QList<QNetworkCookie> m_cookies;

    QWebEngineView* m_browser = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QCheckBox* m_auto = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_exit = nullptr;
    QWidget* m_blockButtons = nullptr;  // modes 0 and -1
    QWidget* m_optionButtons = nullptr; // mode 1

    QString m_capturedCookie;
    QString m_capturedNick;
    QString m_solvedPage;
    QString m_checkAddress;
    bool m_recognised = false;
    int m_emptyCaptures = 0;
};

} // namespace shopharvest
