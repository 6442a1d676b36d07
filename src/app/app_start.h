#pragma once

#include <QString>
#include <QStringList>

namespace shopharvest {

// What the desktop program was asked on its command line. --help and --version answer on the
// terminal without a window (and without a display).
struct TAppStart
{
    enum TAction
    {
        Run,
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

} // namespace shopharvest
