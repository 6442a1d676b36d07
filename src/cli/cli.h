#pragma once

#include <functional>
#include <span>

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace shopharvest {

// Exit status of the command-line program.
enum TExitCode : int
{
    kExitDone = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitStopped = 3, // a job was stopped (Ctrl-C) before it ended by itself
};

// What one command run sees: its streams, the global options and its own arguments.
struct TCliContext
{
    QTextStream& out;
    QTextStream& err;
    QString home;      // the data folder, resolved
    bool json = false; // one JSON object per result or event instead of text
    QStringList args;  // the command's arguments, its name excluded

    // Writes one JSON object as one line of out.
    void PrintJson(const nlohmann::ordered_json& object) const;
    // A usage error: the message and the hint, exit status 2.
    int UsageError(const QString& message) const;
};

struct TCliCommand
{
    QString name;
    QString summary; // one line for the command list
    QString usage;   // the command's own --help text
    std::function<int(TCliContext&)> run;
};

// Reads "--name VALUE" or "--name=VALUE" at args[i] (moving i past the value); false when it
// is another argument. A missing value sets error.
bool TakeValue(const QStringList& args, qsizetype& i, QStringView name, QString& value,
               QString& error);

// Every command of the program, in the order the help lists them.
std::span<const TCliCommand> CliCommands();

// Runs the program with arguments (without the program name), writing to out and err.
int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace shopharvest
