/*
 * Turns the desktop program's command line into a TAppStart and supplies the texts it prints for
 * help, version and a missing display. It also prepares the environment and translations around
 * the application object. Parsing returns as soon as help or version is seen, so those can be
 * answered before any window or display is needed. PrepareWebEngine only sets environment
 * variables and an application attribute, so it must run before the QCoreApplication exists.
 * InstallQtTranslations needs that object already made.
 */
#include "app/app_start.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shopharvest {

TAppStart ParseAppArguments(const QStringList& arguments)
{
    TAppStart start;
    // Arguments are read left to right, and each parse ends at the first help, version or bad
    // argument. For example, "--login --home /d" gives Login with home "/d". A trailing "--home"
    // gives UsageError. The loop starts at index 0, so the list must not hold the program's own
    // name, or that name is refused as an unknown argument.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == u"--help" || arg == u"-h") {
            start.action = TAppStart::Help;
            return start;
        }
        if (arg == u"--version") {
            start.action = TAppStart::Version;
            return start;
        }
        // Login does not end the scan, so a later --home still applies and a later --help still
        // takes over.
        if (arg == u"--login") {
            start.action = TAppStart::Login;
            continue;
        }
        if (arg == u"--home" || arg.startsWith(u"--home=")) {
            // The spaced form consumes the next argument through ++i, so "--home --login" takes
            // "--login" as the folder. The "=" form takes everything after the 7 characters of
            // "--home=".
            start.home = arg == u"--home" ? (i + 1 < arguments.size() ? arguments[++i] : QString())
                                          : arg.mid(7);
            // An empty folder, from a trailing --home or a bare "--home=", is refused rather than
            // read as the default folder.
            if (start.home.isEmpty()) {
                start.action = TAppStart::UsageError;
                start.error = QStringLiteral("--home needs a folder");
                return start;
            }
            continue;
        }
        start.action = TAppStart::UsageError;
        start.error = QStringLiteral("unknown argument: ") + arg;
        return start;
    }
    return start;
}

QString AppUsageText()
{
    return QStringLiteral(
        "Usage: shopharvest [--home DIR]\n\n"
        "The desktop program of ShopHarvest: lists marketplace shops and items and downloads\n"
        "them into seller-tool import files.\n\n"
        "Options:\n"
        "  --home DIR   data folder (item list, settings); default $SHOPHARVEST_HOME or the\n"
        "               user's application data folder\n"
        "  --login      open only the login window, to store or clear the marketplace login\n"
        "  --version    print the program's version\n"
        "  -h, --help   show this help\n\n"
        "The same jobs run without a window through shopharvest-cli.\n");
}

QString AppVersionText()
{
    // The program's version is pasted in from the SHOPHARVEST_VERSION macro when compiling. The Qt
    // version comes from qVersion, the library loaded at run time.
    return QStringLiteral("shopharvest " SHOPHARVEST_VERSION " (Qt ") +
           QString::fromLatin1(qVersion()) + QStringLiteral(")\n");
}

bool DisplayConfigured()
{
    // One non-empty variable is enough. QT_QPA_PLATFORM counts too, so an offscreen run passes
    // even with no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    return false;
}

QString NoDisplayText()
{
    return QStringLiteral(
        "shopharvest: no display was found (neither DISPLAY nor WAYLAND_DISPLAY names one), so\n"
        "the window cannot open. shopharvest-cli does the same jobs without a window: run\n"
        "'shopharvest-cli --help'.\n");
}

void PrepareWebEngine()
{
    const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
    if (::geteuid() == 0 || offscreen)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Chromium flags the user has already set are left as they are, so on offscreen the GPU is
    // switched off only when no flags were given.
    if (offscreen && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // The browser shares its graphics context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool InstallQtTranslations(QCoreApplication& app)
{
    // The translator is a child of app, so the application owns it once installed. A failed load
    // deletes it at once.
    auto* translator = new QTranslator(&app);
    translator->setObjectName(QStringLiteral("QtTranslations"));
    // The locale is fixed to Chinese (China), whatever the system locale. The file is looked up as
    // "qtbase" plus "_" and the locale's names in Qt's translations folder.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // The result is then whatever installTranslator reports.
    return QCoreApplication::installTranslator(translator);
}

} // namespace shopharvest
