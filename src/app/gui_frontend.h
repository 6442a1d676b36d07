#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "jobs/frontend.h"

namespace shopharvest {

// The desktop's answers to the run controller and the windows: message boxes titled with the
// main window's caption, the tips windows, and the system browser for pages.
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

private:
    QString Caption() const;

    QPointer<QWidget> m_window;
};

} // namespace shopharvest
