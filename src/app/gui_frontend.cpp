/*
 * Implements the desktop front end, with three ways of answering. Message boxes and tips windows
 * are modal and answer at once. One reused login window answers an access block later, through a
 * callback. One help window shows the pages LocalHelpPage recognises; other addresses go to the
 * URL opener or the desktop. Everything is parented to m_window, a QPointer, so calls work before
 * SetWindow and after the main window is destroyed. SetLoginSettings must be called before a login
 * or check-code block can be answered with anything but a default answer.
 */
#include "app/gui_frontend.h"

#include <memory>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "app/help_window.h"
#include "app/login_window.h"
#include "app/tips_windows.h"
#include "config/settings.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

// m_login is a QPointer, so data() is null once the window was already destroyed elsewhere, and
// deleting null does nothing.
TGuiFrontend::~TGuiFrontend()
{
    // The login window may have no parent (the block came before the main window).
    delete m_login.data();
}

// QPointer reads null after the window is destroyed, so the title falls back to the application's
// display name both before SetWindow and after the window goes.
QString TGuiFrontend::Caption() const
{
    return m_window ? m_window->windowTitle() : QApplication::applicationDisplayName();
}

// Yes and Ok both map to Yes and No maps to No; every other result, such as Cancel or the close
// box, takes the default branch. For example, OkCancel closed by the close box answers Cancel,
// while YesNo closed the same way answers No.
TAnswer TGuiFrontend::Ask(const QString& text, TQuestion buttons)
{
    QMessageBox::StandardButtons shown;
    switch (buttons) {
    case TQuestion::YesNo:
        shown = QMessageBox::Yes | QMessageBox::No;
        break;
    case TQuestion::YesNoCancel:
        shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case TQuestion::OkCancel:
        shown = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(QMessageBox::Question, Caption(), text, shown, m_window);
    switch (box.exec()) {
    case QMessageBox::Yes:
    case QMessageBox::Ok:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    default:
        // Closing the box without a choice is the safe answer: No where there is no Cancel.
        return buttons == TQuestion::YesNo ? TAnswer::No : TAnswer::Cancel;
    }
}

void TGuiFrontend::Inform(const QString& text)
{
    QMessageBox box(QMessageBox::Information, Caption(), text, QMessageBox::Ok, m_window);
    box.exec();
}

// dontRemindAgain is read after exec, so it is set whether the window was accepted or rejected;
// only acceptance returns true.
bool TGuiFrontend::WelcomeTips(bool& dontRemindAgain)
{
    TWelcomeTipsFrm tips(*this, m_window);
    const bool goOn = tips.exec() == QDialog::Accepted;
    dontRemindAgain = tips.DontRemindAgain();
    return goOn;
}

// dataFormat goes in as the choice first shown and comes out as the user's final choice.
bool TGuiFrontend::DataFormatTips(int& dataFormat, bool& dontRemindAgain)
{
    TWelcome2TipsFrm tips(*this, dataFormat, m_window);
    const bool goOn = tips.exec() == QDialog::Accepted;
    // The choice is kept whichever button closed the window.
    dataFormat = tips.DataFormat();
    dontRemindAgain = tips.DontRemindAgain();
    return goOn;
}

// Pointers are stored, not copies: the finish handler reads m_settings when the login window
// closes, so both objects must outlive every block this front end resolves.
void TGuiFrontend::SetLoginSettings(TSettings& settings, const TSettingsFile& settingsFile)
{
    m_settings = &settings;
    m_settingsFile = &settingsFile;
}

TLoginWang_TbFrm* TGuiFrontend::LoginWindow() const
{
    return m_login.data();
}

void TGuiFrontend::ResolveAccessBlock(const TAccessBlock& block,
                                      std::function<void(const TBlockAnswer&)> done)
{
    if (block.kind == TAccessBlock::IpLimit || block.kind == TAccessBlock::PropertyIpLimit) {
        // The user changes the IP or waits, then continues with the pause button.
        Inform(block.message);
        done({TBlockResolution::StayPaused, std::nullopt, {}});
        return;
    }
    // Without settings the login window cannot be built, so done gets a default-constructed
    // answer.
    if (!m_settings || !m_settingsFile) {
        done({});
        return;
    }
    if (!m_login)
        m_login = new TLoginWang_TbFrm(*m_settings, *m_settingsFile, *this, m_window);
    // The window is still open for an earlier block: that one is resolved first, and this one
    // waits for the user to continue the run.
    if (m_login->isVisible()) {
        done({TBlockResolution::StayPaused, std::nullopt, {}});
        return;
    }
    // The mode is chosen here and also captured, because the finish handler only asks the window
    // for a solved page in check-code mode.
    const bool check = block.kind == TAccessBlock::CheckCode;
    m_login->Start(check ? TLoginMode::CheckCode : TLoginMode::Login, block.caption, block.message,
                   block.address);
    // One answer per block: the connection ends with the first finish.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        m_login, &QDialog::finished, m_login,
        [this, window = m_login.data(), check, connection, done = std::move(done)](int result) {
            // The answer is called through a local copy; disconnecting first keeps later finished
            // signals of the reused window from reaching this block's handler.
            const auto answer = done;
            QObject::disconnect(*connection);
            if (result != QDialog::Accepted) {
                answer({TBlockResolution::Cancelled, std::nullopt, {}});
                return;
            }
            // The cookie is read at finish time, after the login window had its chance to store
            // it; a plain login answers with an empty page.
            answer({TBlockResolution::Resolved, m_settings->Text(TOption::LoginCookie),
                    check ? window->SolvedPage() : QString()});
        });
    // open() shows the window modally but returns at once, so this method returns before the user
    // answers.
    m_login->open();
}

THelpFrm* TGuiFrontend::HelpWindow() const
{
    return m_help.data();
}

// The help window deletes itself on close; m_help then reads null, so the next help page builds a
// new one.
void TGuiFrontend::OpenPage(const QString& address)
{
    if (const std::optional<QUrl> page = LocalHelpPage(address)) {
        if (!m_help) {
            // The opener is copied into the help window when it is created, so a later
            // SetUrlOpener does not reach a window already open.
            const TUrlOpener open = m_openUrl ? m_openUrl : [](const QUrl& url) {
                return QDesktopServices::openUrl(url);
            };
            m_help = new THelpFrm(open, m_window);
            m_help->setAttribute(Qt::WA_DeleteOnClose);
        }
        m_help->ShowPage(*page);
        m_help->show();
        m_help->raise();
        m_help->activateWindow();
        return;
    }
    // fromUserInput also accepts an address without a scheme and turns it into a full URL.
    const QUrl url = QUrl::fromUserInput(address);
    const bool opened = m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        Inform(u"无法打开网页："_s + address +
               u"\r\n没有找到可以打开网页的程序（网页浏览器），请复制该地址到浏览器中打开。"_s);
}

} // namespace shopharvest
