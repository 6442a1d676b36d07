/*
 * Runs the command-line program. RunCli reads the global options up to the first argument that is
 * not an option, takes that argument as the command's name, and hands the rest to the matching
 * entry of CliCommands. TArgReader walks the arguments, for RunCli and for the commands, and
 * splits "--name=VALUE" for the options it is told of. TCliContext carries the streams, the
 * resolved data folder, the JSON switch and the command's arguments into each run.
 */
#include "cli/cli.h"

#include <utility>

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
    // A linear search of the table. The pointer returned points into the table's static array, so
    // it stays valid for the whole run.
    for (const TCliCommand& command : CliCommands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace

void TCliContext::PrintJson(const nlohmann::ordered_json& object) const
{
    // The flush after each object lets a reader at the other end of a pipe act on every event as
    // it comes.
    out << QString::fromStdString(object.dump()) << '\n';
    out.flush();
}

int TCliContext::UsageError(const QString& message) const
{
    err << kProgram << ": " << message << "\nRun '" << kProgram << " --help' for usage.\n";
    err.flush();
    return kExitUsage;
}

TArgReader::TArgReader(const QStringList& args, QStringList inlineValueOptions)
    : m_args(args), m_inlineValueOptions(std::move(inlineValueOptions))
{}

bool TArgReader::Next()
{
    m_inlineValue.reset();
    if (++m_index >= m_args.size())
        return false;
    m_arg = m_args[m_index];
    for (const QString& name : m_inlineValueOptions) {
        // The length check and the '=' test keep "--homes" and a bare "--home" from matching.
        // "--home=/data" becomes "--home" with the value "/data", and "--home=" gives an empty
        // value.
        if (m_arg.size() > name.size() && m_arg.startsWith(name) && m_arg[name.size()] == u'=') {
            m_inlineValue = m_arg.mid(name.size() + 1);
            m_arg = name;
            break;
        }
    }
    return true;
}

bool TArgReader::TakeValue(QString& value)
{
    if (m_inlineValue) {
        // The inline value is used up, so a second TakeValue reads the next argument instead.
        value = *std::exchange(m_inlineValue, std::nullopt);
        return true;
    }
    if (m_index + 1 >= m_args.size())
        return false;
    value = m_args[++m_index];
    return true;
}

QString TArgReader::ValueMissing() const
{
    return m_arg + u" needs a value";
}

QStringList TArgReader::Rest() const
{
    return m_args.mid(m_index + 1);
}

int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    TCliContext context{out, err, {}, false, {}};
    QString explicitHome;
    // The global options end at the command's name.
    TArgReader reader(arguments, {QStringLiteral("--home")});
    std::optional<QString> name;
    // The loop stops as soon as a name is set, so in "--json items --json" the second --json is
    // left among the arguments of items.
    while (!name && reader.Next()) {
        const QString& arg = reader.Arg();
        if (IsHelp(arg)) {
            PrintMainHelp(out);
            return kExitDone;
        }
        if (arg == u"--version") {
            // The same answer as the version command, without touching the data folder.
            if (!reader.Rest().isEmpty())
                return context.UsageError(QStringLiteral("--version takes no arguments"));
            return FindCommand(QStringLiteral("version"))->run(context);
        }
        if (arg == u"--json") {
            context.json = true;
        } else if (arg == u"--home") {
            // "--home DIR" and "--home=DIR" both land here; an empty folder is refused.
            if (!reader.TakeValue(explicitHome) || explicitHome.isEmpty())
                return context.UsageError(QStringLiteral("--home needs a folder"));
        } else if (arg.startsWith(u'-')) {
            return context.UsageError(QStringLiteral("unknown option '%1'").arg(arg));
        } else {
            name = arg;
        }
    }
    if (!name) {
        PrintMainHelp(err);
        return kExitUsage;
    }

    context.args = reader.Rest();
    // help is not in the table. "help CMD" prints that command's usage, and plain "help" prints
    // the main help.
    if (*name == u"help") {
        if (!context.args.isEmpty()) {
            const TCliCommand* command = FindCommand(context.args.first());
            if (!command)
                return context.UsageError(
                    QStringLiteral("unknown command '%1'").arg(context.args.first()));
            out << command->usage;
        } else {
            PrintMainHelp(out);
        }
        return kExitDone;
    }
    const TCliCommand* command = FindCommand(*name);
    if (!command)
        return context.UsageError(QStringLiteral("unknown command '%1'").arg(*name));

    // --help or -h anywhere among the command's arguments wins over the rest, before the data
    // folder is resolved.
    if (std::any_of(context.args.cbegin(), context.args.cend(), IsHelp)) {
        out << command->usage;
        return kExitDone;
    }
    // The data folder is resolved only here, so RunCli's own help and usage errors never depend on
    // it.
    context.home = ResolveDataFolder(explicitHome);
    const int status = command->run(context);
    out.flush();
    err.flush();
    return status;
}

} // namespace shopharvest
