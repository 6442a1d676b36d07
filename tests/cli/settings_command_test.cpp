/*
 * Drives the settings command against a fresh data folder per test and checks the INI file it
 * writes. The first set fills in every writable default, and secrets stay out of the INI and out
 * of every output. Refused keys and values leave no file, and restore brings the defaults back.
 * Most checks read the command's out and err; some read settings_tb.ini directly through
 * ReadIniFile or its raw bytes.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/ini_file.h"
#include "config/option_registry.h"
#include "common/cli_run.h"
#include "common/files.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

class SettingsCommandTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_home.IsValid()); }

    // When json is true, --json goes before all other arguments, the same place the other command
    // tests give it.
    TCliRun Run(QStringList arguments, bool json = false)
    {
        if (json)
            arguments.prepend(u"--json"_s);
        return m_home.Run(arguments);
    }
    QString IniPath() const { return m_home.FilePath(u"settings/settings_tb.ini"_s); }
    QByteArray Ini() const { return shopharvest::test::ReadBytes(IniPath()); }

    TCliHome m_home;
};

// Section and key are matched regardless of case: updateinfo pagetimeout is echoed as
// UPDATEINFO/PageTimeout.
TEST_F(SettingsCommandTest, FirstSetWritesEveryDefault)
{
    const TCliRun set = Run({u"settings"_s, u"set"_s, u"updateinfo"_s, u"pagetimeout"_s, u"30"_s});
    ASSERT_EQ(set.status, kExitDone) << set.err.toStdString();
    EXPECT_EQ(set.out, u"UPDATEINFO/PageTimeout=30\n"_s);

    // The read must succeed and must find a file: the outer check is the read's success, the inner
    // one the optional's presence.
    const TResult<std::optional<TIniDocument>, TConfigError> read = ReadIniFile(IniPath());
    ASSERT_TRUE(read);
    ASSERT_TRUE(read.Value());
    const TIniDocument& document = *read.Value();
    int written = 0;
    // Only options of main-scope sections that are neither secret nor read-only are expected in
    // the file, and every one of them must have a value.
    for (const TOptionDef& def : AllOptions()) {
        if (SectionDef(def.section).scope != TSectionScope::Main || def.IsSecret() ||
            def.IsReadOnly())
            continue;
        ++written;
        EXPECT_TRUE(document.Value(SectionDef(def.section).Name(), def.Key()))
            << def.Key().toString().toStdString();
    }
    // The count fails the test if the registry or the filter left the loop almost nothing to
    // check.
    EXPECT_GT(written, 400);
    EXPECT_EQ(document.Value(u"UPDATEINFO", u"PageTimeout"), u"30"_s);
    // DBListThreadNum was never set, so its 5 is the default written by the first set.
    EXPECT_EQ(document.Value(u"UPDATEINFO", u"DBListThreadNum"), u"5"_s);

    EXPECT_EQ(Run({u"settings"_s, u"get"_s, u"UPDATEINFO"_s, u"PageTimeout"_s}).out, u"30\n"_s);
    EXPECT_EQ(Run({u"settings"_s, u"path"_s}).out, IniPath() + u'\n');
}

// Where the passwords are kept is said when the first one goes into the secrets file and by
// "settings path", and by no command that stores no secret.
TEST_F(SettingsCommandTest, SecretsFileIsNamedOnceWhenTheFirstSecretIsStored)
{
    // err prints the path with the platform's separators, so the expected text is converted the
    // same way.
    const QString secretsFile =
        QDir::toNativeSeparators(m_home.FilePath(u"settings/secrets.json"_s));
    struct TStep
    {
        QStringList args;
        bool named;
    };
    const TStep steps[] = {
        {{u"settings"_s, u"set"_s, u"UPDATEINFO"_s, u"PageTimeout"_s, u"30"_s}, false},
        {{u"settings"_s, u"list"_s, u"ProxyOption"_s}, false},
        {{u"settings"_s, u"set"_s, u"ProxyOption"_s, u"PPassW"_s, u"first"_s}, true},
        {{u"settings"_s, u"set"_s, u"ProxyOption"_s, u"PPassW"_s, u"second"_s}, false},
        {{u"settings"_s, u"get"_s, u"ProxyOption"_s, u"PPassW"_s}, false},
        {{u"settings"_s, u"set"_s, u"UPDATEINFO"_s, u"PageTimeout"_s, u"40"_s}, false},
        {{u"settings"_s, u"path"_s}, true},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.args.join(u' ').toStdString());
        const TCliRun run = Run(step.args);
        ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
        // Each step expects exactly one mention where named and none elsewhere. The first PPassW
        // set and settings path name the file; the second set, the get and the other commands
        // never do.
        EXPECT_EQ(run.err.count(secretsFile), step.named ? 1 : 0) << run.err.toStdString();
    }
    EXPECT_TRUE(QFile::exists(secretsFile));
    const TCliRun json = Run({u"settings"_s, u"path"_s}, true);
    EXPECT_EQ(nlohmann::ordered_json::parse(json.out.toStdString()).at("secrets"),
              secretsFile.toStdString());
}

TEST_F(SettingsCommandTest, BadKeysAndValuesAreUsageErrors)
{
    struct TCase
    {
        QStringList args;
        const char16_t* message;
    };
    const TCase cases[] = {
        {{u"set"_s, u"UPDATEINFO"_s, u"DBThreadNum"_s, u"50"_s}, u"an integer from 1 to 20"},
        {{u"set"_s, u"UPDATEINFO"_s, u"AutoDetectMul"_s, u"maybe"_s}, u"1 or 0"},
        {{u"set"_s, u"NOSECTION"_s, u"x"_s, u"1"_s}, u"unknown section 'NOSECTION'"},
        {{u"get"_s, u"UPDATEINFO"_s, u"PServer"_s}, u"section UPDATEINFO has no key 'PServer'"},
        {{u"set"_s, u"UPDATEINFO"_s, u"MessAll"_s, u"0"_s}, u"never written"},
        {{u"list"_s, u"DESCEDIT"_s}, u"description-editing template"},
        {{u"frob"_s}, u"unknown settings action 'frob'"},
        {{}, u"settings needs one of"},
    };
    for (const TCase& c : cases) {
        const TCliRun run = Run(QStringList{u"settings"_s} + c.args);
        EXPECT_EQ(run.status, kExitUsage) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringView(c.message))) << run.err.toStdString();
    }
    // No case may create the INI file: every refusal comes before anything is written.
    EXPECT_FALSE(QFile::exists(IniPath()));
}

TEST_F(SettingsCommandTest, SecretsShowOnlyWhetherTheyAreSet)
{
    EXPECT_EQ(Run({u"settings"_s, u"get"_s, u"ProxyOption"_s, u"PPassW"_s}).out, u"(not set)\n"_s);
    const TCliRun set = Run({u"settings"_s, u"set"_s, u"ProxyOption"_s, u"PPassW"_s, u"hunter2"_s});
    ASSERT_EQ(set.status, kExitDone) << set.err.toStdString();

    // The set run itself is checked too, along with get and list in plain and JSON form; the JSON
    // list names the section in lower case.
    const TCliRun runs[] = {
        set,
        Run({u"settings"_s, u"get"_s, u"ProxyOption"_s, u"PPassW"_s}),
        Run({u"settings"_s, u"get"_s, u"ProxyOption"_s, u"PPassW"_s}, true),
        Run({u"settings"_s, u"list"_s}),
        Run({u"settings"_s, u"list"_s, u"proxyoption"_s}, true),
    };
    for (const TCliRun& run : runs) {
        EXPECT_FALSE(run.out.contains(u"hunter2"_s)) << run.out.toStdString();
        EXPECT_FALSE(run.err.contains(u"hunter2"_s)) << run.err.toStdString();
    }
    EXPECT_TRUE(runs[1].out.contains(u"(set)"_s));
    EXPECT_TRUE(runs[2].out.contains(u"\"set\":true"_s));
    EXPECT_TRUE(runs[3].out.contains(u"PPassW=(set)"_s));
    // Neither the value nor even the key name reaches the INI, so the secret is kept outside it.
    EXPECT_FALSE(Ini().contains("hunter2"));
    EXPECT_FALSE(Ini().contains("PPassW"));
}

TEST_F(SettingsCommandTest, RestoreAndJsonList)
{
    // A comma decimal 1,5 is accepted and read back as 1.5.
    ASSERT_EQ(Run({u"settings"_s, u"set"_s, u"PRICE"_s, u"NormalPrice"_s, u"1,5"_s}).status,
              kExitDone);
    EXPECT_EQ(Run({u"settings"_s, u"get"_s, u"PRICE"_s, u"NormalPrice"_s}).out, u"1.5\n"_s);

    const TCliRun restore = Run({u"settings"_s, u"restore"_s});
    ASSERT_EQ(restore.status, kExitDone) << restore.err.toStdString();
    // Restore names the backup file settings_bak_tb.ini and removes the INI, so the next get falls
    // back to the default 0.
    EXPECT_TRUE(restore.out.contains(u"settings_bak_tb.ini"_s));
    EXPECT_FALSE(QFile::exists(IniPath()));
    EXPECT_EQ(Run({u"settings"_s, u"get"_s, u"PRICE"_s, u"NormalPrice"_s}).out, u"0\n"_s);

    const TCliRun list = Run({u"settings"_s, u"list"_s, u"PRICE"_s}, true);
    ASSERT_EQ(list.status, kExitDone);
    const QStringList lines = list.out.split(u'\n', Qt::SkipEmptyParts);
    // The PRICE section lists four options, one JSON object per line; the first is PriceOperate,
    // with its value given as the string 0.
    ASSERT_EQ(lines.size(), 4);
    const auto first = nlohmann::ordered_json::parse(lines[0].toStdString());
    EXPECT_EQ(first.at("section"), "PRICE");
    EXPECT_EQ(first.at("key"), "PriceOperate");
    EXPECT_EQ(first.at("value"), "0");
}

} // namespace
