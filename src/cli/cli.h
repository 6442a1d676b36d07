#pragma once

#include <functional>
#include <optional>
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

// Walks a command's arguments in order. A command matches each argument whole against its
// options; an option with a value takes the argument after it. The options named in
// inlineValueOptions may also be written "--name=VALUE": such an argument reads as "--name",
// and its value is the text after the '='.
class TArgReader final
{
public:
    explicit TArgReader(const QStringList& args, QStringList inlineValueOptions = {});

    // Moves to the next argument; false when none is left.
    bool Next();
    // The current argument (the option's name for "--name=VALUE").
    const QString& Arg() const { return m_arg; }
    // Takes the current option's value, moving past it; false when the arguments end first.
    bool TakeValue(QString& value);
    // The usage error for an option whose value is missing.
    QString ValueMissing() const;
    // The arguments after the current one (and after its value once taken).
    QStringList Rest() const;

private:
    const QStringList m_args;
    const QStringList m_inlineValueOptions;
    qsizetype m_index = -1;
    QString m_arg;
    std::optional<QString> m_inlineValue;
};

// Every command of the program, in the order the help lists them.
std::span<const TCliCommand> CliCommands();

// Runs the program with arguments (without the program name), writing to out and err.
int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace shopharvest
