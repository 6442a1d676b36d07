#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "jobs/frontend.h"

namespace shopharvest {

class THelpFrm;
class TLoginWang_TbFrm;
class TSettings;
class TSettingsFile;

// The desktop's answers to the run controller and the windows: message boxes titled with the
// main window's caption, the tips windows, the program's help window for help pages and the
// desktop's browser for other pages (a page that cannot be opened is said in a box).
class TGuiFrontend final : public TFrontend
{
public:
    TGuiFrontend() = default;
    ~TGuiFrontend() override;
    TGuiFrontend(const TGuiFrontend&) = delete;
    TGuiFrontend& operator=(const TGuiFrontend&) = delete;

    // The window the boxes belong to and take their title from; it may be set later (the
    // front end exists before the main window) and may go away before the front end.
    void SetWindow(QWidget* window) { m_window = window; }
    // The settings the login window reads and stores the login in; until they are given, a
    // login or check-code block is cancelled.
    void SetLoginSettings(TSettings& settings, const TSettingsFile& settingsFile);

    TAnswer Ask(const QString& text, TQuestion buttons) override;
    void Inform(const QString& text) override;
    bool WelcomeTips(bool& dontRemindAgain) override;
    void OpenPage(const QString& address) override;
    bool DataFormatTips(int& dataFormat, bool& dontRemindAgain) override;
    // A login or check-code block opens the login window (one, reused) without blocking; an
    // IP limit is said in a box and the run stays paused.
    void ResolveAccessBlock(const TAccessBlock& block,
                            std::function<void(const TBlockAnswer&)> done) override;

    // How a web page is handed to the desktop (tests give one that answers without a browser).
    using TUrlOpener = std::function<bool(const QUrl& url)>;
    void SetUrlOpener(TUrlOpener open) { m_openUrl = std::move(open); }
    // The help window while it is open (one at a time), else null.
    THelpFrm* HelpWindow() const;
    // The login window once a block opened it, else null.
    TLoginWang_TbFrm* LoginWindow() const;

private:
    QString Caption() const;

    QPointer<QWidget> m_window;
    QPointer<THelpFrm> m_help;
    QPointer<TLoginWang_TbFrm> m_login;
    TSettings* m_settings = nullptr;
    const TSettingsFile* m_settingsFile = nullptr;
    TUrlOpener m_openUrl;
};

} // namespace shopharvest
