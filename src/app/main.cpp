#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QStatusBar>
#include <QStringList>

#include "app/app_composition.h"
#include "app/app_start.h"
#include "app/file_chooser.h"
#include "app/gui_frontend.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "jobs/run_controller.h"
#include "store/item_store.h"
#include "support/data_folder.h"
#include "support/messages.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCreateWindowAdvice = u"请重新打开软件，如果仍然出现该问题，请联系我们协助解决！"_s;

// Qt ends the program when its display connection cannot be made; while the application
// object is made, a fatal message says so, and the program ends with the advice instead.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg) {
        std::fputs(shopharvest::NoDisplayText().toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

// The login window alone, in its options mode, until the user closes it.
int RunLoginOnly(QApplication& app, shopharvest::TGuiFrontend& frontend,
                 shopharvest::TSettings& settings, const shopharvest::TSettingsFile& settingsFile)
{
    if (const auto loaded = settingsFile.Load(settings); !loaded) {
        frontend.Inform(loaded.ErrorText());
        return 1;
    }
    shopharvest::TLoginWang_TbFrm window(settings, settingsFile, frontend);
    window.Start(shopharvest::TLoginMode::Options);
    QObject::connect(&window, &QDialog::finished, &app, &QApplication::quit);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // The command line is read before any window or display is touched: --help and --version
    // answer on a terminal without a desktop.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const shopharvest::TAppStart start = shopharvest::ParseAppArguments(arguments);
    switch (start.action) {
    case shopharvest::TAppStart::Help:
        std::fputs(shopharvest::AppUsageText().toLocal8Bit().constData(), stdout);
        return 0;
    case shopharvest::TAppStart::Version:
        std::fputs(shopharvest::AppVersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case shopharvest::TAppStart::UsageError:
        std::fprintf(stderr, "shopharvest: %s\nRun 'shopharvest --help' for usage.\n",
                     start.error.toLocal8Bit().constData());
        return 2;
    case shopharvest::TAppStart::Run:
    case shopharvest::TAppStart::Login:
        break;
    }

    if (!shopharvest::DisplayConfigured()) {
        std::fputs(shopharvest::NoDisplayText().toLocal8Bit().constData(), stderr);
        return 1;
    }
    shopharvest::PrepareWebEngine();
    const QtMessageHandler previousHandler = qInstallMessageHandler(NoDisplayHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    // Without Qt's translations its standard texts stay English and the program runs on.
    shopharvest::InstallQtTranslations(app);
    QApplication::setApplicationName(QStringLiteral("ShopHarvest"));
    QApplication::setOrganizationName(QStringLiteral("ShopHarvest"));
    QApplication::setDesktopFileName(QStringLiteral("shopharvest"));
    QApplication::setWindowIcon(QIcon::fromTheme(u"shopharvest"_s));
    // Hiding the window into the tray must not end the program; the window says when it
    // really closed.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString dataFolder = shopharvest::ResolveDataFolder(start.home);
    if (!QDir().mkpath(dataFolder)) {
        QMessageBox::critical(nullptr, QApplication::applicationName(),
                              u"无法创建数据文件夹："_s + QDir::toNativeSeparators(dataFolder));
        return 1;
    }
    shopharvest::TGuiFrontend frontend;
    QStringList secretWarnings;
    const shopharvest::TSettingsFile settingsFile(
        dataFolder, shopharvest::OpenSecretStore(
                        dataFolder, [&secretWarnings](const QString& w) { secretWarnings << w; }));
    shopharvest::TSettings settings;
    frontend.SetLoginSettings(settings, settingsFile);
    if (start.action == shopharvest::TAppStart::Login)
        return RunLoginOnly(app, frontend, settings, settingsFile);
    shopharvest::TItemStore store(shopharvest::TItemDatabase::DatabasePathIn(dataFolder));
    shopharvest::TDialogFileChooser files;
    const shopharvest::TAppParts parts{frontend, store, settings, settingsFile};

    std::unique_ptr<shopharvest::TMainFrm> window;
    try {
        window = std::make_unique<shopharvest::TMainFrm>(frontend, files, store, settings,
                                                         settingsFile, dataFolder,
                                                         shopharvest::MakeRunController(parts));
    } catch (const std::exception& error) {
        frontend.Inform(u"创建主程序窗口失败，错误信息：\r\n"_s +
                        QString::fromLocal8Bit(error.what()) + u"\r\n\r\n"_s + kCreateWindowAdvice +
                        shopharvest::kSupportContact);
        return 1;
    }
    frontend.SetWindow(window.get());
    QObject::connect(window.get(), &shopharvest::TMainFrm::Closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    if (!secretWarnings.isEmpty())
        frontend.Inform(secretWarnings.join(u"\r\n"_s));
    // The window shows at once and says what it is doing while the item list and the
    // settings are opened (a large list left from the last run takes a moment).
    window->show();
    window->statusBar()->showMessage(u"正在打开宝贝列表和设置，请稍候..."_s);
    QApplication::processEvents();
    if (!shopharvest::RunStartUp(parts, *window))
        return 1;
    window->statusBar()->clearMessage();
    const int status = app.exec();
    window.reset();
    return status;
}
