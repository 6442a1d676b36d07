#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "jobs/frontend.h"

namespace shopharvest {

class THelpFrm;

// The desktop's answers to the run controller and the windows: message boxes titled with the
// main window's caption, the tips windows, the program's help window for help pages and the
// desktop's browser for other pages (a page that cannot be opened is said in a box).
class TGuiFrontend final : public TFrontend
{
public:
    // The window the boxes belong to and take their title from; it may be set later (the
    // front end exists before the main window) and may go away before the front end.
    void SetWindow(QWidget* window) { m_window = window; }

    TAnswer Ask(const QString& text, TQuestion buttons) override;
    void Inform(const QString& text) override;
    bool WelcomeTips(bool& dontRemindAgain) override;
    void OpenPage(const QString& address) override;
    bool DataFormatTips(int& dataFormat, bool& dontRemindAgain) override;

    // How a web page is handed to the desktop (tests give one that answers without a browser).
    using TUrlOpener = std::function<bool(const QUrl& url)>;
    void SetUrlOpener(TUrlOpener open) { m_openUrl = std::move(open); }
    // The help window while it is open (one at a time), else null.
    THelpFrm* HelpWindow() const;

private:
    QString Caption() const;

    QPointer<QWidget> m_window;
    QPointer<THelpFrm> m_help;
    TUrlOpener m_openUrl;
};

} // namespace shopharvest
