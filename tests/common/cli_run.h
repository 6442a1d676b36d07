#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include "cli/cli.h"
#include "sample_market_launcher.h"
#include "test_support.h"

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

// A data folder of its own for command-line runs. Secrets go to the folder's file store, never
// to the desktop's secret service of whoever runs the tests; a sample marketplace, when
// started, is what the folder's proxy settings point at.
class TCliHome final
{
public:
    TCliHome()
    {
        EnsureApplication();
        qputenv("SHOPHARVEST_SECRET_STORE", "file");
    }

    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }

    // The command line with --home of this folder in front.
    TCliRun Run(const QStringList& arguments) const
    {
        return RunCliCaptured(QStringList{QStringLiteral("--home"), m_dir.path()} + arguments);
    }

    // Starts a sample marketplace serving root (and the generated world the arguments ask
    // for) and points the folder's proxy settings at it, as a user would with the settings
    // command. False with the reason in error.
    bool StartMarket(const QString& root, QString& error, const QStringList& arguments = {})
    {
        m_market = std::make_unique<TSampleMarket>();
        if (!m_market->Start(root, error, arguments))
            return false;
        const std::pair<QString, QString> settings[] = {
            {QStringLiteral("UseProxy"), QStringLiteral("2")},
            {QStringLiteral("PServer"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("PPort"), QString::number(m_market->Port())}};
        for (const auto& [key, value] : settings) {
            const TCliRun set = Run({QStringLiteral("settings"), QStringLiteral("set"),
                                     QStringLiteral("ProxyOption"), key, value});
            if (set.status != shopharvest::kExitDone) {
                error = set.err;
                return false;
            }
        }
        return true;
    }
    TSampleMarket& Market() { return *m_market; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TSampleMarket> m_market;
};
