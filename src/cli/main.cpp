#include <cstdio>

#include <QCoreApplication>
#include <QTextStream>

#include "cli/cli.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ShopHarvest"));
    QCoreApplication::setOrganizationName(QStringLiteral("ShopHarvest"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return shopharvest::RunCli(QCoreApplication::arguments().mid(1), out, err);
}
