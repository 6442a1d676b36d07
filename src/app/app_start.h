#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace shopharvest {

// What the desktop program was asked on its command line. --help and --version answer on the
// terminal without a window (and without a display).
struct TAppStart
{
    enum TAction
    {
        Run,
        Login, // only the login window, in its options mode (the command line's login)
        Help,
        Version,
        UsageError
    };
    TAction action = Run;
    QString home;  // --home DIR, empty for the default data folder
    QString error; // what was wrong, for UsageError
};

TAppStart ParseAppArguments(const QStringList& arguments);
QString AppUsageText();
QString AppVersionText();

// Whether the environment names a display (X11, Wayland) or a Qt platform to draw on.
bool DisplayConfigured();
// Said on the terminal when the window cannot open for want of a display.
QString NoDisplayText();

// Prepares the login window's browser engine; called before the application object is made.
// Chromium's sandbox cannot start for root nor on the offscreen platform (tests, servers), so
// it is switched off there; on offscreen the GPU is left alone as well.
void PrepareWebEngine();

// Installs Qt's own Chinese texts (standard buttons, file dialogs), so that they match the
// program's, from Qt's translations folder; false when they are not there. The translator
// belongs to the application.
bool InstallQtTranslations(QCoreApplication& app);

} // namespace shopharvest
