#include "cli/cli.h"

#include <gtest/gtest.h>

#include <QDir>

#include "common/cli_run.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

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
    const TCase cases[] = {
        {{}, u"Usage:"},
        {{u"frobnicate"_s}, u"unknown command 'frobnicate'"},
        {{u"--bogus"_s, u"version"_s}, u"unknown option '--bogus'"},
        {{u"--home"_s}, u"--home needs a folder"},
        {{u"version"_s, u"extra"_s}, u"version takes no arguments"},
    };
    for (const TCase& c : cases) {
        const TCliRun run = RunCommand(c.args);
        EXPECT_EQ(run.status, kExitUsage) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringView(c.message))) << run.err.toStdString();
    }
}

TEST(CliTest, VersionTextAndJson)
{
    const TCliRun text = RunCommand({u"version"_s});
    EXPECT_EQ(text.status, kExitDone);
    EXPECT_TRUE(text.out.startsWith(u"shopharvest-cli "_s + QStringLiteral(SHOPHARVEST_VERSION)));

    const TCliRun json = RunCommand({u"--json"_s, u"--home"_s, QDir::tempPath(), u"version"_s});
    EXPECT_EQ(json.status, kExitDone);
    const auto object = nlohmann::ordered_json::parse(json.out.toStdString());
    EXPECT_EQ(object.at("version"), SHOPHARVEST_VERSION);
}

} // namespace
