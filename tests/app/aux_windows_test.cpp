/*
 * Widget tests for the auxiliary option windows: proxy, other options, the spare App key pool, the
 * address list and the update page. AuxWindowsTest builds each window from a TWindowContext. That
 * context holds a temporary settings file, an item store whose keys use the file's secret store, a
 * fake frontend that records messages and opened pages, and a scripted file chooser. Tests find
 * controls by object name, click them, and then check both the window and what reached the file,
 * the store or the settings. The proxy tests run loopback HTTP pages and proxies, and pump the
 * event loop with WaitFor until the asynchronous connection test ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QValidator>
#include <QWebEngineView>

#include "app/aux_windows.h"
#include "app/option_window_list.h"
#include "app/scripted_file_chooser.h"
#include "common/changed_options.h"
#include "common/fake_frontend.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "rules/rule_models.h"
#include "store/item_database.h"
#include "store/item_store.h"

#include "test_support.h"

using namespace Qt::StringLiterals;

namespace shopharvest {
namespace {

// Runs the event loop until done says so or the bound is reached.
bool WaitFor(const std::function<bool()>& done)
{
    // The 30-second bound makes a hung wait fail the test instead of blocking the run.
    QDeadlineTimer bound(std::chrono::seconds(30));
    while (!done() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // done is asked once more after the loop, so the result reflects the final state even when the
    // bound ran out.
    return done();
}

// The head of an HTTP request once it is complete, else nothing.
std::optional<QByteArray> RequestHead(QByteArray& buffer)
{
    // The head ends at the first blank line. Any body is left in the buffer.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    QByteArray head = buffer.left(end);
    // The head and its blank line are removed from the buffer, so data that follows starts clean.
    buffer.remove(0, end + 4);
    return head;
}

QByteArray HeaderValue(const QByteArray& head, const QByteArray& name)
{
    // Splitting on "\n" leaves a "\r" on each line, which trimmed() removes. Header names are
    // compared case-insensitively.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    // A missing header gives an empty array. For Proxy-Authorization, that never equals the
    // expected "Basic ..." value.
    return {};
}

// A page on loopback that answers every request with status (a 302 points elsewhere).
class TTestPage final
{
public:
    explicit TTestPage(int status) : m_status(status)
    {
        // Listening without a port lets the system pick a free one, and Address reads it back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // Data may arrive in pieces, so the shared per-connection buffer collects it
                    // until RequestHead finds a complete head.
                    if (!RequestHead(*buffer))
                        return;
                    // A request is counted only once its head is complete.
                    ++requests;
                    socket->write(Answer());
                    // The connection closes after one answer, matching the Connection: close
                    // header sent.
                    socket->disconnectFromHost();
                });
                // The socket deletes itself after the peer is gone, and with it the captured
                // buffer.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString Address() const
    {
        return u"http://127.0.0.1:%1/check.htm"_s.arg(m_server.serverPort());
    }

    int requests = 0;

private:
    QByteArray Answer() const
    {
        switch (m_status) {
        case 200:
            return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        case 302:
            // Nowhere to go: a test that followed it would fail.
            return "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/gone\r\n"
                   "Content-Length: 0\r\nConnection: close\r\n\r\n";
        default:
            // Any other status gets an empty body with the reason "Refused", for example "HTTP/1.1
            // 404 Refused".
            return "HTTP/1.1 " + QByteArray::number(m_status) +
                   " Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
    }

    int m_status;
    QTcpServer m_server;
};

// A forwarding HTTP proxy on loopback. With a user set it asks for that user and password
// (Basic) and answers 407 to a request without them; with the right ones it passes the
// request on to its address and the answer back.
class TTestProxy final
{
public:
    TTestProxy()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                Serve(socket);
        });
    }

    int Port() const { return m_server.serverPort(); }

    QString user;
    QString password;
    int requests = 0;  // requests that reached the proxy
    int forwarded = 0; // requests passed on

private:
    void Serve(QTcpSocket* client)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, buffer] {
            buffer->append(client->readAll());
            const std::optional<QByteArray> head = RequestHead(*buffer);
            if (!head)
                return;
            ++requests;
            const QList<QByteArray> requestLine = head->left(head->indexOf('\r')).split(' ');
            // Basic credentials are the base64 of "user:password", here "bob:pa55".
            const QByteArray expected = "Basic " + (user + u':' + password).toUtf8().toBase64();
            // An empty user means no authentication is demanded. Otherwise a missing or wrong
            // header gets a 407, which is still counted in requests but not in forwarded.
            if (!user.isEmpty() && HeaderValue(*head, "Proxy-Authorization") != expected) {
                client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                              "Proxy-Authenticate: Basic realm=\"test\"\r\n"
                              "Content-Length: 0\r\nConnection: close\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            ++forwarded;
            const QUrl target(QString::fromLatin1(requestLine.value(1)));
            // The upstream socket is parented to the client, so it is deleted along with the
            // client.
            auto* upstream = new QTcpSocket(client);
            QObject::connect(upstream, &QTcpSocket::connected, upstream, [upstream, target] {
                // Only the path goes upstream, with a fresh Host and Connection: close header. The
                // client's other headers are not passed on.
                upstream->write("GET " + target.path().toUtf8() + " HTTP/1.1\r\nHost: " +
                                target.authority().toUtf8() + "\r\nConnection: close\r\n\r\n");
            });
            // The page's answer is relayed to the client byte for byte as it arrives.
            QObject::connect(upstream, &QTcpSocket::readyRead, client,
                             [client, upstream] { client->write(upstream->readAll()); });
            // When the page closes its side, the client connection is closed too, which ends the
            // answer for the window under test.
            QObject::connect(upstream, &QTcpSocket::disconnected, client,
                             [client] { client->disconnectFromHost(); });
            upstream->connectToHost(target.host(), quint16(target.port()));
        });
    }

    QTcpServer m_server;
};

// Sets an environment variable for the life of the object.
class TScopedVariable final
{
public:
    TScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        // A null QByteArray, such as QByteArray(), unsets the variable. An empty but non-null
        // value sets it empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~TScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

class AuxWindowsTest : public ::testing::Test
{
protected:
    AuxWindowsTest()
        : settingsFile(folder.path(), MakeFileSecretStore(folder.filePath(u"secrets.json"_s))),
          store(TItemDatabase::DatabasePathIn(folder.path()))
    {}

    void SetUp() override
    {
        // The store is opened before any window uses it. Pointing its keys at the file's secret
        // store makes secrets saved by a window land there.
        ASSERT_TRUE(store.Open().Ok());
        ASSERT_TRUE(store.Keys().SetSecretStore(settingsFile.Secrets()));
    }

    TWindowContext Context()
    {
        // The window-opening callback records each requested name and gives no window. The
        // key-test callback records "key|secret" and keeps done, so a test can finish the check
        // whenever it chooses.
        return TWindowContext{settings,
                              settingsFile,
                              frontend,
                              chooser,
                              [] { return QString(); },
                              [this](const QString& name) -> TOptionWindow* {
                                  opened << name;
                                  return nullptr;
                              },
                              &store.Keys(),
                              [this](const QString& key, const QString& secret, QObject*,
                                     std::function<void()> done) {
                                  testedPairs << key + u'|' + secret;
                                  pendingTest = std::move(done);
                              }};
    }

    // Keeps the settings both in the file and as the program's settings.
    void Store(const TSettings& stored)
    {
        // The settings are written to disk first, so a window that reads the file and one that
        // reads settings both see the same values.
        ASSERT_TRUE(settingsFile.Save(stored).Ok());
        settings = stored;
    }
    TSettings Reread()
    {
        TSettings reread;
        // EXPECT instead of ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(settingsFile.Load(reread).Ok());
        return reread;
    }

    template <typename TWindow> TWindow& Show(std::unique_ptr<TWindow>& window)
    {
        window->show();
        return *window;
    }
    template <typename T> static T* Child(QWidget& window, const QString& name)
    {
        T* child = window.findChild<T*>(name);
        // A missing control fails the test with its object name, which tells a renamed control
        // from a broken window.
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }
    static void Click(QWidget& window, const QString& name)
    {
        // The click goes through QAbstractButton, so radio buttons and push buttons alike can be
        // clicked by name.
        Child<QAbstractButton>(window, name)->click();
    }

    QTemporaryDir folder;
    TSettingsFile settingsFile;
    TItemStore store;
    TSettings settings;
    test::TFakeFrontend frontend;
    TScriptedFileChooser chooser;
    QStringList opened;
    QStringList testedPairs;
    std::function<void()> pendingTest;
};

// ---- registry ----

TEST_F(AuxWindowsTest, EachWindowIsRegisteredUnderItsName)
{
    // No parent is given to the window list.
    TOptionWindows windows(Context(), nullptr);
    AddOptionWindows(windows);
    struct TCase
    {
        QString name;
        QString caption;
    };
    const TCase cases[] = {
        {u"Button5"_s, u"设置代理服务器"_s},
        {u"Button9"_s, u"其它选项设置"_s},
        {u"bakBtn"_s, u"添加备用App参数"_s},
        {kAddressListWindow.toString(), u"淘宝地址列表管理"_s},
    };
    for (const TCase& c : cases) {
        // Window builds the named window, so its title can only be checked after it is built.
        TOptionWindow* window = windows.Window(c.name);
        ASSERT_NE(window, nullptr) << c.name.toStdString();
        EXPECT_EQ(window->windowTitle(), c.caption) << c.name.toStdString();
    }
    // Not created here: it would load the maker's page.
    EXPECT_TRUE(windows.Has(kUpdateSoftWindow.toString()));
}

// ---- proxy ----

class SetProxyFrmTest : public AuxWindowsTest
{
protected:
    // The default check page is a loopback address that no test page serves. The window is built
    // on first use and kept, so tests reset window to rebuild it with another page.
    TSetProxyFrm& Window(const QString& checkPage = u"http://127.0.0.1:1/"_s)
    {
        if (!window) {
            window = std::make_unique<TSetProxyFrm>(Context(), checkPage);
            window->show();
        }
        return *window;
    }
    QLineEdit* Edit(const QString& name) { return Child<QLineEdit>(Window(), name); }
    QString Result() { return Child<QLabel>(Window(), u"lblResult"_s)->text(); }

    void Choose(int useProxy, const QString& server, int port, const QString& user,
                const QString& password)
    {
        // Index 0, 1 and 2 select no proxy, the system proxy and a custom proxy, the same values
        // stored as UseProxy (2 shows rbCustomProxy checked).
        const QString buttons[] = {u"rbNoProxy"_s, u"rbSystemProxy"_s, u"rbCustomProxy"_s};
        Click(Window(), buttons[useProxy]);
        Edit(u"PServerEdt"_s)->setText(server);
        // A port of 0 or less leaves the edit empty.
        Edit(u"PPortEdt"_s)->setText(port > 0 ? QString::number(port) : QString());
        Edit(u"PUserEdt"_s)->setText(user);
        Edit(u"PPassWEdt"_s)->setText(password);
    }
    // Runs the connection test to its end; the result line then.
    QString RunTest()
    {
        QPushButton* test = Child<QPushButton>(Window(), u"btnTest"_s);
        test->click();
        // Some cases are decided without any request, such as a custom proxy with no server. The
        // button then stays enabled and the result is already shown.
        if (test->isEnabled())
            return Result(); // decided at once
        EXPECT_EQ(Result(), u"正在测试网络连接..."_s);
        // The button becomes enabled again when the test ends, so its state marks the end of the
        // wait.
        EXPECT_TRUE(WaitFor([test] { return test->isEnabled(); }));
        return Result();
    }

    std::unique_ptr<TSetProxyFrm> window;
};

// This is the result line after a successful connection test.
const QString kReached = u"网络连接成功，软件可以正常使用！"_s;
// This is the result line after a failed connection test.
const QString kNotReached = u"网络连接失败，请尝试使用其它方式！"_s;

TEST_F(SetProxyFrmTest, ShowsTheStoredValuesAndItsControls)
{
    TSettings stored;
    stored.SetInt(TOption::UseProxy, 2);
    stored.SetText(TOption::PServer, u"proxy.lan"_s);
    stored.SetText(TOption::PPort, u"3128"_s);
    stored.SetText(TOption::PUser, u"bob"_s);
    stored.SetText(TOption::PPassW, u"pa55"_s);
    Store(stored);

    EXPECT_EQ(Window().windowTitle(), u"设置代理服务器"_s);
    EXPECT_TRUE(Child<QRadioButton>(Window(), u"rbCustomProxy"_s)->isChecked());
    EXPECT_EQ(Edit(u"PServerEdt"_s)->text(), u"proxy.lan"_s);
    EXPECT_EQ(Edit(u"PPortEdt"_s)->text(), u"3128"_s);
    EXPECT_EQ(Edit(u"PUserEdt"_s)->text(), u"bob"_s);
    QLineEdit* password = Edit(u"PPassWEdt"_s);
    EXPECT_EQ(password->text(), u"pa55"_s);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // Masking with "*" is set through the style hint, not only through the echo mode.
    EXPECT_EQ(
        password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
        int(u'*'));
    EXPECT_EQ(Child<QLabel>(Window(), u"lblNote"_s)->text(),
              u"如果您使用代理上网，请在这里设置代理服务器\n才能正常使用！"_s);
    EXPECT_EQ(Child<QPushButton>(Window(), u"btnTest"_s)->text(), u"&T测 试"_s);
    EXPECT_EQ(Child<QPushButton>(Window(), u"btnSave"_s)->text(), u"&S保 存"_s);
    EXPECT_TRUE(Result().isEmpty());
}

TEST_F(SetProxyFrmTest, TheServerEditsFollowTheThirdChoice)
{
    // The labels are disabled along with the edits, so both have to follow the choice.
    const QString controls[] = {u"PServerEdt"_s, u"PPortEdt"_s,      u"PUserEdt"_s,
                                u"PPassWEdt"_s,  u"PServerEdtLbl"_s, u"PPassWEdtLbl"_s};
    // The order system, custom, no proxy makes every step flip the enabled state of all the
    // controls at once.
    const std::pair<QString, bool> choices[] = {
        {u"rbSystemProxy"_s, false}, {u"rbCustomProxy"_s, true}, {u"rbNoProxy"_s, false}};
    for (const auto& [choice, enabled] : choices) {
        Click(Window(), choice);
        for (const QString& control : controls)
            EXPECT_EQ(Child<QWidget>(Window(), control)->isEnabled(), enabled)
                << choice.toStdString() << ' ' << control.toStdString();
    }
}

TEST_F(SetProxyFrmTest, ThePortTakesDigitsOnly)
{
    const QValidator* digits = Edit(u"PPortEdt"_s)->validator();
    ASSERT_NE(digits, nullptr);
    // Letters, a sign and six digits are all rejected, and four digits are accepted.
    const std::pair<QString, QValidator::State> cases[] = {
        {u"8080"_s, QValidator::Acceptable},
        {u"80a"_s, QValidator::Invalid},
        {u"-1"_s, QValidator::Invalid},
        {u"123456"_s, QValidator::Invalid},
    };
    for (auto [text, state] : cases) {
        int position = 0;
        EXPECT_EQ(digits->validate(text, position), state) << text.toStdString();
    }
}

TEST_F(SetProxyFrmTest, SaveStoresTheTrimmedValuesAndNothingElse)
{
    TSettings stored;
    stored.SetText(TOption::SoundPath, u"/kept/sound.wav"_s);
    Store(stored);
    // before is read back from the file, so the comparison is between two states of the disk.
    const TSettings before = Reread();
    // The spaces around the server and the user check that the values are trimmed before saving.
    Choose(2, u" proxy.lan "_s, 3128, u" bob "_s, u"pa55"_s);
    Click(Window(), u"btnSave"_s);

    EXPECT_EQ(frontend.messages, QStringList{kSaveSettingsDoneText.toString()});
    EXPECT_FALSE(Window().isVisible());
    const TSettings after = Reread();
    // Only the five proxy options change. SoundPath, set beforehand, must stay as it was.
    EXPECT_EQ(
        ChangedOptions(before, after),
        (QStringList{u"ProxyOption/PPassW"_s, u"ProxyOption/PPort"_s, u"ProxyOption/PServer"_s,
                     u"ProxyOption/PUser"_s, u"ProxyOption/UseProxy"_s}));
    EXPECT_EQ(after.Int(TOption::UseProxy), 2);
    EXPECT_EQ(after.Text(TOption::PServer), u"proxy.lan"_s);
    EXPECT_EQ(after.Text(TOption::PPort), u"3128"_s);
    EXPECT_EQ(after.Text(TOption::PUser), u"bob"_s);
    EXPECT_EQ(after.Text(TOption::PPassW), u"pa55"_s);
    // The program's own settings are updated to match the file.
    EXPECT_EQ(settings, after);
    // The password is kept in the secret store, never in the settings file.
    QFile file(settingsFile.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes of the file are searched, so no encoding of the password can slip through
    // unseen.
    EXPECT_FALSE(file.readAll().contains("pa55"));
}

// The test asks for the page the way a job would: through the chosen proxy, with its user name
// and password; a 200 or a 302 is a success.
TEST_F(SetProxyFrmTest, TheConnectionTestUsesTheChosenProxyWithItsCredentials)
{
    TTestProxy proxy;
    proxy.user = u"bob"_s;
    proxy.password = u"pa55"_s;
    // The open proxy, which has no user, plays the system proxy through http_proxy. Requests
    // counted there show that the system choice used it.
    TTestProxy openProxy;
    const TScopedVariable lower("http_proxy",
                                "http://127.0.0.1:" + QByteArray::number(openProxy.Port()));
    // The upper-case variable is unset, so only the lower-case one decides the system proxy.
    const TScopedVariable upper("HTTP_PROXY", QByteArray());

    struct TCase
    {
        const char* name;
        int pageStatus;
        int useProxy;
        bool withProxy; // the credential proxy's address in the edits
        QString user;
        QString password;
        bool reached;
        int proxyRequests;     // requests the credential proxy saw
        int openProxyRequests; // requests the system's proxy saw
    };
    // Requests made directly never touch either proxy. Rejected requests (without credentials, or
    // with a wrong password) still count at the credential proxy. With no server, no request is
    // made at all.
    const TCase cases[] = {
        {"direct, page answers", 200, 0, true, {}, {}, true, 0, 0},
        {"direct, page redirects", 302, 0, true, {}, {}, true, 0, 0},
        {"direct, page refuses", 404, 0, true, {}, {}, false, 0, 0},
        {"proxy with its credentials", 200, 2, true, u"bob"_s, u"pa55"_s, true, 1, 0},
        {"proxy with its credentials, redirect", 302, 2, true, u"bob"_s, u"pa55"_s, true, 1, 0},
        {"proxy without credentials", 200, 2, true, {}, {}, false, 1, 0},
        {"proxy with a wrong password", 200, 2, true, u"bob"_s, u"nope"_s, false, 1, 0},
        {"proxy chosen but no server", 200, 2, false, {}, {}, false, 0, 0},
        {"system proxy", 200, 1, true, {}, {}, true, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own page, on its own port and with a fresh request count.
        TTestPage page(c.pageStatus);
        proxy.requests = 0;
        openProxy.requests = 0;
        // The window is rebuilt so it checks this case's page.
        window.reset();
        Window(page.Address());
        Choose(c.useProxy, c.withProxy ? u"127.0.0.1"_s : QString(), c.withProxy ? proxy.Port() : 0,
               c.user, c.password);
        const QString result = RunTest();
        EXPECT_EQ(result, c.reached ? kReached : kNotReached);
        EXPECT_EQ(proxy.requests, c.proxyRequests);
        EXPECT_EQ(openProxy.requests, c.openProxyRequests);
        // The page is reached once on success, and once with 404, where it answers but the test
        // fails. Behind a 407, or with no server, the page is never reached. The 302 points to an
        // address no test page serves, so a followed redirect could not have succeeded.
        EXPECT_EQ(page.requests, c.reached ? 1 : (c.pageStatus == 404 ? 1 : 0));
        EXPECT_TRUE(Child<QPushButton>(Window(), u"btnTest"_s)->isEnabled());
    }
    // The connection test reports only in its result line, never as a message.
    EXPECT_TRUE(frontend.messages.isEmpty());
}

TEST_F(SetProxyFrmTest, ShowingAgainEmptiesTheResultLine)
{
    // A custom proxy without a server fails at once, which gives a filled result line without any
    // network traffic.
    Choose(2, {}, 0, {}, {});
    EXPECT_EQ(RunTest(), kNotReached);
    Window().hide();
    Window().show();
    // Showing the window again clears the previous result.
    EXPECT_TRUE(Result().isEmpty());
    EXPECT_TRUE(Child<QPushButton>(Window(), u"btnTest"_s)->isEnabled());
}

// ---- other options ----

class SetOptionFrmTest : public AuxWindowsTest
{
protected:
    TSetOptionFrm& Window()
    {
        if (!window) {
            window = std::make_unique<TSetOptionFrm>(Context());
            window->show();
        }
        return *window;
    }
    bool Checked(const QString& name) { return Child<QRadioButton>(Window(), name)->isChecked(); }

    std::unique_ptr<TSetOptionFrm> window;
};

TEST_F(SetOptionFrmTest, ShowsTheStoredChoices)
{
    TSettings stored;
    stored.SetInt(TOption::SaveDataType, 2);
    stored.SetInt(TOption::SoftUpdate, 1);
    stored.SetBool(TOption::MinWhenClose, true);
    Store(stored);
    EXPECT_EQ(Window().windowTitle(), u"其它选项设置"_s);
    EXPECT_TRUE(Checked(u"SaveDataTypeRG2"_s));
    // This also checks the caption of the third data-type choice.
    EXPECT_EQ(Child<QRadioButton>(Window(), u"SaveDataTypeRG2"_s)->text(), u"拍拍助理数据格式"_s);
    EXPECT_TRUE(Checked(u"SoftUpdateRG1"_s));
    EXPECT_TRUE(Checked(u"MinWhenCloseRG0"_s));
    EXPECT_EQ(Child<QRadioButton>(Window(), u"MinWhenCloseRG1"_s)->text(), u"退出程序"_s);
}

TEST_F(SetOptionFrmTest, SaveStoresTheThreeChoicesOnly)
{
    struct TCase
    {
        const char* name;
        QString dataType;
        QString softUpdate;
        QString close;
        int savedDataType;
        int savedSoftUpdate;
        bool minWhenClose;
    };
    const TCase cases[] = {
        {"quit on close", u"SaveDataTypeRG3"_s, u"SoftUpdateRG2"_s, u"MinWhenCloseRG1"_s, 3, 2,
         false},
        {"hide on close", u"SaveDataTypeRG1"_s, u"SoftUpdateRG0"_s, u"MinWhenCloseRG0"_s, 1, 0,
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings stored;
        stored.SetInt(TOption::SaveDataType, 0);
        stored.SetInt(TOption::SoftUpdate, 1);
        // MinWhenClose is stored as the opposite of the case's choice, and the stored data type
        // and update choice differ from both cases, so every case changes all three options.
        stored.SetBool(TOption::MinWhenClose, !c.minWhenClose);
        // PServer lies in another section. The exact list of changed options proves that section
        // is left alone.
        stored.SetText(TOption::PServer, u"kept.lan"_s);
        Store(stored);
        // A new window per case reads the settings just stored.
        window.reset();
        // Messages from the previous case are cleared, so each case checks only its own.
        frontend.messages.clear();
        for (const QString& choice : {c.dataType, c.softUpdate, c.close})
            Click(Window(), choice);
        Click(Window(), u"btnSave"_s);
        const TSettings after = Reread();
        EXPECT_EQ(after.Int(TOption::SaveDataType), c.savedDataType);
        EXPECT_EQ(after.Int(TOption::SoftUpdate), c.savedSoftUpdate);
        EXPECT_EQ(after.Bool(TOption::MinWhenClose), c.minWhenClose);
        EXPECT_EQ(ChangedOptions(stored, after),
                  (QStringList{u"CLOSEINFO/MinWhenClose"_s, u"OtherINFO/SaveDataType"_s,
                               u"OtherINFO/SoftUpdate"_s}));
        EXPECT_EQ(settings, after);
        EXPECT_EQ(frontend.messages, QStringList{kSaveSettingsDoneText.toString()});
    }
}

// ---- App-pair pool ----

class AppSetFrmTest : public AuxWindowsTest
{
protected:
    TAppSetFrm& Window()
    {
        if (!window) {
            window = std::make_unique<TAppSetFrm>(Context());
            window->show();
        }
        return *window;
    }
    QTableWidget* Grid() { return Child<QTableWidget>(Window(), u"DBGrid1"_s); }
    QString Total() { return Child<QLabel>(Window(), u"lblTotal"_s)->text(); }
    // The pool as stored: "key|secret" per row in ID order.
    QStringList Pool()
    {
        QStringList pairs;
        // A failed listing gives an empty pool, so the comparison fails instead of the test
        // crashing.
        for (const TAppKey& key : store.Keys().ListKeys().ValueOr({}))
            pairs << key.appKey + u'|' + key.appSecret;
        return pairs;
    }
    // Types a secret into the masked editor of row and commits it with Enter.
    void TypeSecret(int row, const QString& secret)
    {
        Grid()->setCurrentCell(row, 1);
        // The secret is edited only through its masked editor, which this opens on column 1 of the
        // row.
        Grid()->editItem(Grid()->item(row, 1));
        auto* editor = Grid()->findChild<QLineEdit*>(u"AppSecretEdit"_s);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
        editor->setText(secret);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Enter in the editor commits the secret, which is what writes the row to the store.
        QApplication::sendEvent(editor, &enter);
        // The delegate commits and closes on a queued call; the closed editor then goes, so
        // the next one found is the next row's.
        QCoreApplication::processEvents();
        // The posted deletion of the closed editor is carried out now. Otherwise findChild could
        // return it instead of the next row's editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TAppSetFrm> window;
};

TEST_F(AppSetFrmTest, ShowsThePoolWithTheSecretsMasked)
{
    ASSERT_TRUE(store.Keys().AddKey(u"key-1"_s, u"secret-one"_s));
    ASSERT_TRUE(store.Keys().AddKey(u"key-2"_s, u"secret-two"_s));
    EXPECT_EQ(Window().windowTitle(), u"添加备用App参数"_s);
    ASSERT_EQ(Grid()->rowCount(), 2);
    EXPECT_EQ(Grid()->item(0, 0)->text(), u"key-1"_s);
    EXPECT_EQ(Grid()->item(1, 0)->text(), u"key-2"_s);
    for (int row = 0; row < 2; ++row) {
        // The secret column shows a non-empty mask instead of the secret itself.
        EXPECT_FALSE(Grid()->item(row, 1)->text().contains(u"secret"_s));
        EXPECT_FALSE(Grid()->item(row, 1)->text().isEmpty());
    }
    EXPECT_EQ(Total(), u"合计：2"_s);
    // The captions are compared exactly, including the trailing space of the edit button.
    const std::pair<QString, QString> buttons[] = {
        {u"btnAdd"_s, u"&A添 加"_s},    {u"btnEdit"_s, u"&E修 改 "_s},
        {u"btnDelete"_s, u"&D删 除"_s}, {u"btnRefresh"_s, u"&R刷 新"_s},
        {u"btnTest"_s, u"&T测 试"_s},   {u"btnHelp"_s, u"&H帮 助"_s},
    };
    for (const auto& [name, caption] : buttons)
        EXPECT_EQ(Child<QPushButton>(Window(), name)->text(), caption);
}

TEST_F(AppSetFrmTest, AddEditAndDeleteAreWrittenAtOnce)
{
    ASSERT_TRUE(store.Keys().AddKey(u"key-1"_s, u"secret-one"_s));
    Window();
    Click(Window(), u"btnAdd"_s);
    EXPECT_EQ(Grid()->rowCount(), 2);
    EXPECT_EQ(Total(), u"合计：2"_s);
    // The added row becomes the current row.
    EXPECT_EQ(Grid()->currentRow(), 1);
    EXPECT_EQ(Pool().size(), 1); // an empty row is not written

    // The key goes straight into the cell. The row appears in the pool only after its secret is
    // committed.
    Grid()->item(1, 0)->setText(u"key-2"_s);
    TypeSecret(1, u"secret-two"_s);
    EXPECT_EQ(Pool(), (QStringList{u"key-1|secret-one"_s, u"key-2|secret-two"_s}));
    // After it is committed, the new secret is shown masked as well.
    EXPECT_FALSE(Grid()->item(1, 1)->text().contains(u"secret"_s));

    // Edited in place: the same row, its key in the table and its secret in the store.
    Grid()->item(0, 0)->setText(u"key-1b"_s);
    TypeSecret(0, u"secret-1b"_s);
    EXPECT_EQ(Pool(), (QStringList{u"key-1b|secret-1b"_s, u"key-2|secret-two"_s}));

    // Delete acts on the current row, here the first one.
    Grid()->setCurrentCell(0, 0);
    Click(Window(), u"btnDelete"_s);
    EXPECT_EQ(Pool(), QStringList{u"key-2|secret-two"_s});
    EXPECT_EQ(Grid()->rowCount(), 1);
    EXPECT_EQ(Total(), u"合计：1"_s);
    EXPECT_TRUE(frontend.messages.isEmpty());
    // A new list shows the same.
    Click(Window(), u"btnRefresh"_s);
    ASSERT_EQ(Grid()->rowCount(), 1);
    EXPECT_EQ(Grid()->item(0, 0)->text(), u"key-2"_s);
}

TEST_F(AppSetFrmTest, DeletingWithNoRowsDoesNothing)
{
    Click(Window(), u"btnDelete"_s);
    EXPECT_EQ(Grid()->rowCount(), 0);
    EXPECT_EQ(Total(), u"合计：0"_s);
    EXPECT_TRUE(frontend.messages.isEmpty());
}

TEST_F(AppSetFrmTest, NavigationMovesTheCurrentRow)
{
    for (const QString& key : {u"a"_s, u"b"_s, u"c"_s})
        ASSERT_TRUE(store.Keys().AddKey(key, u"s"_s));
    // After loading, the first row is current.
    EXPECT_EQ(Grid()->currentRow(), 0);
    // Next at the last row and Prior at the first row show that navigation stops at the ends.
    const std::pair<QString, int> steps[] = {
        {u"btnNext"_s, 1},  {u"btnLast"_s, 2},  {u"btnNext"_s, 2},
        {u"btnPrior"_s, 1}, {u"btnFirst"_s, 0}, {u"btnPrior"_s, 0},
    };
    for (const auto& [button, row] : steps) {
        Click(Window(), button);
        EXPECT_EQ(Grid()->currentRow(), row) << button.toStdString();
    }
}

TEST_F(AppSetFrmTest, TestChecksTheCurrentPairWithTheButtonDisabledMeanwhile)
{
    ASSERT_TRUE(store.Keys().AddKey(u"key-1"_s, u"secret-one"_s));
    ASSERT_TRUE(store.Keys().AddKey(u"key-2"_s, u"secret-two"_s));
    Window();
    Grid()->setCurrentCell(1, 0);
    QPushButton* test = Child<QPushButton>(Window(), u"btnTest"_s);
    test->click();
    // Only the current row's pair is handed to the key test.
    EXPECT_EQ(testedPairs, QStringList{u"key-2|secret-two"_s});
    EXPECT_FALSE(test->isEnabled());
    ASSERT_TRUE(pendingTest);
    // Calling the stored done stands for the check ending, and it enables the button again.
    pendingTest();
    EXPECT_TRUE(test->isEnabled());
}

TEST_F(AppSetFrmTest, HelpOpensTheSparePairsPage)
{
    Click(Window(), u"btnHelp"_s);
    ASSERT_EQ(frontend.openedPages.size(), 1);
    // Only the end of the address, the help page's anchor, is checked.
    EXPECT_TRUE(frontend.openedPages.first().endsWith(u"/help/#AppBack"_s));
}

TEST_F(AppSetFrmTest, ClosingPostsAnOpenEdit)
{
    ASSERT_TRUE(store.Keys().AddKey(u"key-1"_s, u"secret-one"_s));
    // Edit opens an editor on the current row. With one row, the only line edit found is the key
    // editor, which the pool then shows changed.
    Click(Window(), u"btnEdit"_s);
    auto* editor = Grid()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(u"key-1b"_s);
    // Hiding the window commits the open edit before the list is dropped.
    Window().hide();
    EXPECT_EQ(Pool(), QStringList{u"key-1b|secret-one"_s});
}

TEST_F(AppSetFrmTest, ClosingDropsTheListAndShowingReadsItAgain)
{
    ASSERT_TRUE(store.Keys().AddKey(u"key-1"_s, u"secret-one"_s));
    Window();
    EXPECT_EQ(Grid()->rowCount(), 1);
    Window().hide();
    // A hidden window empties its grid. Showing it again reads the store afresh, so the key added
    // in between appears.
    EXPECT_EQ(Grid()->rowCount(), 0);
    ASSERT_TRUE(store.Keys().AddKey(u"key-2"_s, u"secret-two"_s));
    Window().show();
    EXPECT_EQ(Grid()->rowCount(), 2);
}

// ---- address list ----

class AddrMgrFrmTest : public AuxWindowsTest
{
protected:
    TAddrMgrFrm& Window()
    {
        if (!window) {
            window = std::make_unique<TAddrMgrFrm>(Context());
            window->show();
        }
        return *window;
    }
    QPlainTextEdit* Memo() { return Child<QPlainTextEdit>(Window(), u"AddressListMemo"_s); }

    std::unique_ptr<TAddrMgrFrm> window;
};

TEST_F(AddrMgrFrmTest, ShowsTheListFileAndSavesTheMemo)
{
    TSettings onDisk;
    onDisk.SetList(TWordList::AddressList,
                   {u"https://shop1.example/"_s, u"https://shop2.example/"_s});
    // The list is saved in its own file, apart from the main settings file.
    ASSERT_TRUE(settingsFile.SaveList(TWordList::AddressList, onDisk));
    TSettings stored;
    stored.SetText(TOption::PServer, u"kept.lan"_s);
    // The main file holds only the proxy section, and its bytes are kept to show that saving the
    // memo leaves them alone.
    ASSERT_TRUE(settingsFile.Save(stored, std::vector{TSection::ProxyOption}).Ok());
    const QByteArray mainFile = [this] {
        QFile file(settingsFile.FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    EXPECT_EQ(Window().windowTitle(), u"淘宝地址列表管理"_s);
    // The memo shows the list one line per entry, with no trailing newline.
    EXPECT_EQ(Memo()->toPlainText(), u"https://shop1.example/\nhttps://shop2.example/"_s);
    bool saved = false;
    QObject::connect(&Window(), &TOptionWindow::Saved, [&saved] { saved = true; });
    // The blank middle line tests how the memo is split. The expected list comes from MemoLines,
    // so the test follows whatever MemoLines does with blank lines.
    Memo()->setPlainText(u"https://shop3.example/\n\nhttps://shop1.example/"_s);
    Click(Window(), u"btnSave"_s);

    EXPECT_TRUE(saved);
    const QStringList expected = MemoLines(u"https://shop3.example/\n\nhttps://shop1.example/"_s);
    EXPECT_EQ(settings.List(TWordList::AddressList), expected);
    TSettings reread;
    ASSERT_TRUE(settingsFile.LoadList(TWordList::AddressList, reread));
    EXPECT_EQ(reread.List(TWordList::AddressList), expected);
    QFile file(settingsFile.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Saving the address list must not touch the main settings file.
    EXPECT_EQ(file.readAll(), mainFile); // the list is kept apart from the sections
    EXPECT_EQ(frontend.messages, QStringList{kSaveSettingsDoneText.toString()});
}

TEST_F(AddrMgrFrmTest, ExitKeepsTheList)
{
    TSettings onDisk;
    onDisk.SetList(TWordList::AddressList, {u"https://shop1.example/"_s});
    ASSERT_TRUE(settingsFile.SaveList(TWordList::AddressList, onDisk));
    // Memo builds the window, which loads the list first, and only then is the text changed.
    Memo()->setPlainText(u"changed"_s);
    Click(Window(), u"btnExit"_s);
    // Exit leaves both the program's settings and the list file as they were.
    EXPECT_EQ(settings.List(TWordList::AddressList), QStringList{u"https://shop1.example/"_s});
    TSettings reread;
    ASSERT_TRUE(settingsFile.LoadList(TWordList::AddressList, reread));
    EXPECT_EQ(reread.List(TWordList::AddressList), QStringList{u"https://shop1.example/"_s});
}

TEST_F(AddrMgrFrmTest, ExportAddsTxtAndImportOfAMissingFileIsTold)
{
    Memo()->setPlainText(u"https://shop1.example/"_s);
    // The chosen path has no extension and its folder "out" does not exist yet, so the export both
    // adds ".txt" and creates the folder.
    const QString chosen = folder.filePath(u"out/list"_s);
    chooser.answers = {chosen};
    Click(Window(), u"AddressListExport"_s);
    EXPECT_TRUE(QFile::exists(chosen + u".txt"_s));

    // The file chosen for import was never created.
    chooser.answers = {folder.filePath(u"deleted.txt"_s)};
    Click(Window(), u"AddressListImport"_s);
    ASSERT_FALSE(frontend.messages.isEmpty());
    EXPECT_EQ(frontend.messages.last(), u"文件不存在，请重新选择！"_s);
    // A failed import leaves the memo unchanged.
    EXPECT_EQ(Memo()->toPlainText(), u"https://shop1.example/"_s);
}

TEST_F(AddrMgrFrmTest, AnUnreadableListIsTold)
{
    // A folder is made where the list file should be, so reading the list fails.
    ASSERT_TRUE(QDir().mkpath(settingsFile.WordListPath(TWordList::AddressList)));
    Window();
    ASSERT_FALSE(frontend.messages.isEmpty());
    // The failure is reported with the common load-failure prefix.
    EXPECT_TRUE(frontend.messages.first().startsWith(kLoadSettingsFailedText));
}

// ---- software update ----

TEST_F(AuxWindowsTest, UpdateWindowShowsItsPageOpensItOutsideAndIsFreedOnClose)
{
    const QString page = u"about:blank"_s;
    // The window is created without an owner and is expected to delete itself on close. QPointer
    // becomes null once that happens.
    QPointer<TUpdateSoftFrm> window = new TUpdateSoftFrm(Context(), page);
    window->show();
    EXPECT_EQ(window->windowTitle(), u"软件升级"_s);
    // The embedded browser is pointed at the page the window was given.
    EXPECT_EQ(window->Browser()->url(), QUrl(page));
    EXPECT_EQ(Child<QPushButton>(*window, u"btnOpenInBrowser"_s)->text(), u"通过IE查看"_s);
    Click(*window, u"btnOpenInBrowser"_s);
    // The same page is opened outside the program through the frontend.
    EXPECT_EQ(frontend.openedPages, QStringList{page});
    EXPECT_EQ(Child<QPushButton>(*window, u"btnClose"_s)->text(), u"关闭"_s);
    Click(*window, u"btnClose"_s);
    EXPECT_TRUE(WaitFor([&window] {
        // Deferred deletions are delivered explicitly each round, so the window's own deletion
        // happens within the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
}

TEST(UpdatePageTest, IsTheMakersUpdatePage)
{
    // Only the end of the address is fixed, not its host.
    EXPECT_TRUE(UpdatePageAddress().endsWith(u"/help/shopharvest_update.asp"_s));
}

} // namespace
} // namespace shopharvest
