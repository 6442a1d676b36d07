/*
 * Checks the command-line front end: the help text naming every command from CliCommands, each
 * command's own usage text, usage errors with their exit status and message, the argument reader's
 * handling of option values, and the version command and option. Most cases go through RunCommand,
 * which hands back the exit status with standard output and error as text. The last test instead
 * starts the built binary with QProcess so that its standard output can be pointed at a device.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "common/cli_run.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// Thin wrapper over RunCliCaptured; the returned run carries status, out and err for the checks
// below.
TCliRun RunCommand(const QStringList& arguments)
{
    return RunCliCaptured(arguments);
}

TEST(CliTest, HelpListsCommands)
{
    const TCliRun run = RunCommand({u"--help"_s});
    EXPECT_EQ(run.status, kExitDone);
    for (const TCliCommand& command : CliCommands())
        EXPECT_TRUE(run.out.contains(u"  "_s + command.name)) << command.name.toStdString();
    EXPECT_TRUE(run.out.contains(u"--home DIR"_s));
}

TEST(CliTest, EveryCommandHasItsOwnHelp)
{
    for (const TCliCommand& command : CliCommands()) {
        const TCliRun run = RunCommand({command.name, u"--help"_s});
        EXPECT_EQ(run.status, kExitDone);
        // A command's --help must print exactly its usage text, and "help NAME" must print the
        // same text.
        EXPECT_EQ(run.out, command.usage);
        EXPECT_EQ(RunCommand({u"help"_s, command.name}).out, command.usage);
    }
}

TEST(CliTest, UsageErrorsExitWithTwo)
{
    struct TCase
    {
        QStringList args;
        const char16_t* message;
    };
    // Each case pairs arguments with a piece of the expected standard-error message; the empty
    // argument list shows that no command at all prints the usage.
    const TCase cases[] = {
        {{}, u"Usage:"},
        {{u"frobnicate"_s}, u"unknown command 'frobnicate'"},
        {{u"--bogus"_s, u"version"_s}, u"unknown option '--bogus'"},
        {{u"--home"_s}, u"--home needs a folder"},
        {{u"version"_s, u"extra"_s}, u"version takes no arguments"},
        {{u"list"_s, u"x"_s, u"--save"_s, u"f.csv"_s, u"--on-block"_s, u"later"_s},
         u"--on-block takes stop, wait or ask"},
        {{u"login"_s, u"--clear"_s, u"--status"_s}, u"login does one of"},
    };
    for (const TCase& c : cases) {
        const TCliRun run = RunCommand(c.args);
        EXPECT_EQ(run.status, kExitUsage) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringView(c.message))) << run.err.toStdString();
    }
}

// Each argument as the reader gives it, with "[value]" after an option that took one and the
// usage error after one whose value is missing.
TEST(CliTest, ArgReaderTakesValuesAfterTheirOptions)
{
    struct TCase
    {
        const char* name;
        QStringList args;
        QStringList inlineValueOptions;
        QString read;
    };
    // Traced example for "missing value": "x" is neither --save nor --by, so it is kept as is;
    // "--by" has nothing after it, TakeValue fails, and the entry becomes "--by: " plus
    // ValueMissing(), joined as "x --by: --by needs a value". In "value taken whole", --by takes
    // "--save=x" as its value even though it looks like an option.
    const TCase cases[] = {
        {"value after its option", {u"--save"_s, u"a.csv"_s, u"x"_s}, {}, u"--save[a.csv] x"_s},
        {"inline value where taken", {u"--save=a.csv"_s}, {u"--save"_s}, u"--save[a.csv]"_s},
        {"inline form stays whole elsewhere", {u"--save=a.csv"_s}, {}, u"--save=a.csv"_s},
        {"empty inline value", {u"--save="_s}, {u"--save"_s}, u"--save[]"_s},
        {"longer name is another option", {u"--saves=x"_s}, {u"--save"_s}, u"--saves=x"_s},
        {"value taken whole", {u"--by"_s, u"--save=x"_s}, {u"--save"_s}, u"--by[--save=x]"_s},
        {"missing value", {u"x"_s, u"--by"_s}, {}, u"x --by: --by needs a value"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TArgReader reader(c.args, c.inlineValueOptions);
        QStringList read;
        while (reader.Next()) {
            QString value;
            // Only --save and --by are read as options that take a value; every other argument is
            // recorded exactly as the reader returns it.
            if (reader.Arg() != u"--save" && reader.Arg() != u"--by")
                read << reader.Arg();
            else if (reader.TakeValue(value))
                read << reader.Arg() + u'[' + value + u']';
            else
                read << reader.Arg() + u": " + reader.ValueMissing();
        }
        EXPECT_EQ(read.join(u' '), c.read);
    }
}

TEST(CliTest, VersionTextAndJson)
{
    const TCliRun text = RunCommand({u"version"_s});
    EXPECT_EQ(text.status, kExitDone);
    EXPECT_TRUE(text.out.startsWith(u"shopharvest-cli "_s + QStringLiteral(SHOPHARVEST_VERSION)));
    // The option answers as the command does.
    const TCliRun option = RunCommand({u"--version"_s});
    EXPECT_EQ(option.status, kExitDone) << option.err.toStdString();
    EXPECT_EQ(option.out, text.out);
    // --version followed by a command is refused as a usage error rather than ignored.
    EXPECT_EQ(RunCommand({u"--version"_s, u"list"_s}).status, kExitUsage);

    // With --json the version command prints one JSON object, whose "version" field must equal the
    // built-in version string.
    const TCliRun json = RunCommand({u"--json"_s, u"--home"_s, QDir::tempPath(), u"version"_s});
    EXPECT_EQ(json.status, kExitDone);
    const auto object = nlohmann::ordered_json::parse(json.out.toStdString());
    EXPECT_EQ(object.at("version"), SHOPHARVEST_VERSION);
}

// The real program: output that cannot be written is a failure with the system's reason.
TEST(CliTest, UnwritableOutputFails)
{
    EnsureApplication();
    struct TCase
    {
        const char* name;
        QStringList arguments;
        QString output;
        int status;
    };
    const TCase cases[] = {
        {"full device", {u"version"_s}, u"/dev/full"_s, kExitFailed},
        {"writable", {u"version"_s}, u"/dev/null"_s, kExitDone},
        {"usage error keeps its status", {u"no-such-command"_s}, u"/dev/full"_s, kExitUsage},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess program;
        // Writes to /dev/full fail with "No space left on device" while /dev/null accepts them;
        // the third case shows that a failed write does not replace a usage error's status.
        program.setStandardOutputFile(c.output);
        program.start(QStringLiteral(SHOPHARVEST_CLI_BINARY), c.arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), c.status);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // Only the failing case checks standard error for the system's reason.
        if (c.status == kExitFailed) {
            EXPECT_TRUE(err.contains(u"the output could not be written: No space left on device"_s))
                << err.toStdString();
        }
    }
}

} // namespace
