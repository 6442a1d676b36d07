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

inline TCliRun RunCliCaptured(const QStringList& arguments);

// Points the data folder's proxy settings at a sample marketplace on this port, as a user
// would with the settings command; false when a setting was refused.
inline bool PointAtMarket(const QString& home, int port)
{
    const std::pair<QString, QString> settings[] = {
        {QStringLiteral("UseProxy"), QStringLiteral("2")},
        {QStringLiteral("PServer"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("PPort"), QString::number(port)}};
    for (const auto& [key, value] : settings) {
        if (RunCliCaptured({QStringLiteral("--home"), home, QStringLiteral("settings"),
                            QStringLiteral("set"), QStringLiteral("ProxyOption"), key, value})
                .status != shopharvest::kExitDone)
            return false;
    }
    return true;
}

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
