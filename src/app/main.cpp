#include <cstdio>

#include <QApplication>
#include <QStringList>

#include "app/app_start.h"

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
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ShopHarvest"));
    QApplication::setOrganizationName(QStringLiteral("ShopHarvest"));
    QApplication::setDesktopFileName(QStringLiteral("shopharvest"));
    return app.exec();
}
