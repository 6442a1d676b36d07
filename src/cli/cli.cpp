#include "cli/cli.h"

#include "support/data_folder.h"

namespace shopharvest {

namespace {

const QString kProgram = QStringLiteral("shopharvest-cli");

bool IsHelp(const QString& arg)
{
    return arg == u"--help" || arg == u"-h";
}

void PrintMainHelp(QTextStream& out)
{
    out << "Usage: " << kProgram << " [--home DIR] [--json] COMMAND [ARGS...]\n\n"
        << "Lists marketplace shops and items and downloads them into seller-tool import files.\n\n"
        << "Options:\n"
        << "  --home DIR   data folder (item list, settings); default $SHOPHARVEST_HOME or the\n"
        << "               user's application data folder\n"
        << "  --json       print one JSON object per result or event\n"
        << "  --version    print the program's version\n"
        << "  -h, --help   show this help\n\n"
        << "Commands:\n";
    for (const TCliCommand& command : CliCommands())
        out << "  " << command.name.leftJustified(12) << ' ' << command.summary << '\n';
    out << "\nRun '" << kProgram << " COMMAND --help' for the options of a command.\n"
        << "Exit status: 0 done, 1 the command failed, 2 bad usage, 3 the job was stopped.\n";
}

const TCliCommand* FindCommand(const QString& name)
{
    for (const TCliCommand& command : CliCommands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace

void TCliContext::PrintJson(const nlohmann::ordered_json& object) const
{
    out << QString::fromStdString(object.dump()) << '\n';
    out.flush();
}

int TCliContext::UsageError(const QString& message) const
{
    err << kProgram << ": " << message << "\nRun '" << kProgram << " --help' for usage.\n";
    err.flush();
    return kExitUsage;
}

bool TakeValue(const QStringList& args, qsizetype& i, QStringView name, QString& value,
               QString& error)
{
    const QString& arg = args[i];
    if (arg == name) {
        if (i + 1 == args.size()) {
            error = QStringLiteral("%1 needs a value").arg(name);
            return true;
        }
        value = args[++i];
        return true;
    }
    if (arg.startsWith(name) && arg.size() > name.size() && arg[name.size()] == u'=') {
        value = arg.mid(name.size() + 1);
        return true;
    }
    return false;
}

int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    TCliContext context{out, err, {}, false, {}};
    QString explicitHome;
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (IsHelp(arg)) {
            PrintMainHelp(out);
            return kExitDone;
        }
        if (arg == u"--version") {
            // The same answer as the version command, without touching the data folder.
            if (i + 1 != arguments.size())
                return context.UsageError(QStringLiteral("--version takes no arguments"));
            return FindCommand(QStringLiteral("version"))->run(context);
        }
        if (arg == u"--json") {
            context.json = true;
        } else if (arg == u"--home" || arg.startsWith(u"--home=")) {
            if (arg == u"--home") {
                if (++i == arguments.size())
                    return context.UsageError(QStringLiteral("--home needs a folder"));
                explicitHome = arguments[i];
            } else {
                explicitHome = arg.mid(7);
            }
            if (explicitHome.isEmpty())
                return context.UsageError(QStringLiteral("--home needs a folder"));
        } else if (arg.startsWith(u'-')) {
            return context.UsageError(QStringLiteral("unknown option '%1'").arg(arg));
        } else {
            break;
        }
    }
    if (i == arguments.size()) {
        PrintMainHelp(err);
        return kExitUsage;
    }

    const QString name = arguments[i];
    if (name == u"help") {
        if (i + 1 < arguments.size()) {
            const TCliCommand* command = FindCommand(arguments[i + 1]);
            if (!command)
                return context.UsageError(
                    QStringLiteral("unknown command '%1'").arg(arguments[i + 1]));
            out << command->usage;
        } else {
            PrintMainHelp(out);
        }
        return kExitDone;
    }
    const TCliCommand* command = FindCommand(name);
    if (!command)
        return context.UsageError(QStringLiteral("unknown command '%1'").arg(name));

    context.args = arguments.mid(i + 1);
    if (std::any_of(context.args.cbegin(), context.args.cend(), IsHelp)) {
        out << command->usage;
        return kExitDone;
    }
    context.home = ResolveDataFolder(explicitHome);
    const int status = command->run(context);
    out.flush();
    err.flush();
    return status;
}

} // namespace shopharvest
