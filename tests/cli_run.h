#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "cli/cli.h"

// One run of the command-line program with its output captured.
struct TCliRun
{
    int status = -1;
    QString out;
    QString err;
};

inline TCliRun RunCliCaptured(const QStringList& arguments)
{
    TCliRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.status = shopharvest::RunCli(arguments, out, err);
    out.flush();
    err.flush();
    return run;
}
