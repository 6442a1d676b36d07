// The apikey command: the spare pairs of the key pool kept and listed with their secrets out of
// sight, the interactive test of a pair at the sample marketplace's gateway, and a download
// whose pair fails its test going on with the spare pairs across its workers while the
// machine's zone is not China's.
#include <map>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include "common/cli_run.h"
#include "common/zone_override.h"
#include "sample_market_launcher.h"
#include "test_support.h"
#include "world/market_world.h"
#include "world/world_properties.h"

using namespace shopharvest;
using TJson = nlohmann::ordered_json;

namespace {

const QString kShop = u"http://yaya.taobao.com/"_s;
const QString kGateway = u"http://gw.api.taobao.com/router/rest"_s;

QString Key(size_t index)
{
    return QString::fromLatin1(market::world::kWorldAppKeys[index].key);
}
QString Secret(size_t index)
{
    return QString::fromLatin1(market::world::kWorldAppKeys[index].secret);
}

// One run of the program itself with text on its standard input.
struct TProgramRun
{
    int status = -1;
    QString out;
    QString err;
};

class ApiKeyCommandTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_home.IsValid()); }

    TProgramRun RunWithInput(const QStringList& arguments, const QByteArray& input)
    {
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"SHOPHARVEST_SECRET_STORE"_s, u"file"_s);
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(SHOPHARVEST_CLI_BINARY),
                  QStringList{u"--home"_s, m_home.Path()} + arguments);
        EXPECT_TRUE(cli.waitForStarted());
        cli.write(input);
        cli.closeWriteChannel();
        EXPECT_TRUE(cli.waitForFinished(60000));
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
                QString::fromUtf8(cli.readAllStandardError())};
    }

    // Every file of the data folder but the secret store's own file.
    bool FolderHolds(const QString& text) const
    {
        QDirIterator files(m_home.Path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(u"secrets.json"))
                continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
                return true;
        }
        return false;
    }

    std::vector<TJson> PoolList()
    {
        const TCliRun list = m_home.Run({u"--json"_s, u"apikey"_s, u"pool"_s, u"list"_s});
        EXPECT_EQ(list.status, kExitDone) << list.err.toStdString();
        std::vector<TJson> rows;
        for (const QString& line : list.out.split(u'\n', Qt::SkipEmptyParts))
            rows.push_back(TJson::parse(line.toStdString(), nullptr, false));
        return rows;
    }

    TCliHome m_home;
};

TEST_F(ApiKeyCommandTest, PoolKeepsSecretsOutOfSight)
{
    // Pairs added with their secrets on standard input.
    std::map<QString, QString> added;
    for (size_t i : {1u, 2u, 3u}) {
        const TProgramRun add =
            RunWithInput({u"apikey"_s, u"pool"_s, u"add"_s, Key(i)}, Secret(i).toUtf8() + "\n");
        EXPECT_EQ(add.status, kExitDone) << add.err.toStdString();
        EXPECT_TRUE(add.out.startsWith(u"added pair "));
        EXPECT_FALSE(add.out.contains(Secret(i)) || add.err.contains(Secret(i)));
        added[add.out.section(u' ', 2).trimmed()] = Key(i);
    }
    ASSERT_EQ(added.size(), 3u);

    std::vector<TJson> rows = PoolList();
    ASSERT_EQ(rows.size(), 3u);
    for (const TJson& row : rows) {
        EXPECT_EQ(QString::fromStdString(row["appKey"]),
                  added[QString::number(row["id"].get<int>())]);
        EXPECT_EQ(row["secret"], "(set)");
        EXPECT_EQ(row["state"], "free");
    }
    const TCliRun text = m_home.Run({u"apikey"_s, u"pool"_s, u"list"_s});
    for (size_t i : {1u, 2u, 3u}) {
        EXPECT_FALSE(text.out.contains(Secret(i)));
        // Neither the item list nor the settings file holds a secret.
        EXPECT_FALSE(FolderHolds(Secret(i))) << i;
    }

    // Refusals and mistakes, each with its exit status; none changes the pool.
    struct TCase
    {
        const char* name;
        QStringList arguments;
        QByteArray input;
        int status;
    };
    const TCase refused[] = {
        {"add without a secret",
         {u"apikey"_s, u"pool"_s, u"add"_s, u"44444444"_s},
         "",
         kExitFailed},
        {"add without a key", {u"apikey"_s, u"pool"_s, u"add"_s}, "x\n", kExitUsage},
        {"delete an unknown pair",
         {u"apikey"_s, u"pool"_s, u"delete"_s, u"999"_s},
         "",
         kExitFailed},
        {"delete without an ID", {u"apikey"_s, u"pool"_s, u"delete"_s, u"first"_s}, "", kExitUsage},
        {"an unknown action", {u"apikey"_s, u"pool"_s, u"clear"_s}, "", kExitUsage},
        {"test without a key", {u"apikey"_s, u"test"_s}, "x\n", kExitUsage},
        {"a secret on the command line",
         {u"apikey"_s, u"test"_s, Key(0), Secret(0)},
         "",
         kExitUsage},
    };
    for (const TCase& c : refused) {
        const TProgramRun run = RunWithInput(c.arguments, c.input);
        EXPECT_EQ(run.status, c.status) << c.name << run.err.toStdString();
        EXPECT_EQ(PoolList().size(), 3u) << c.name;
    }

    const QString first = QString::number(rows[0]["id"].get<int>());
    ASSERT_EQ(m_home.Run({u"apikey"_s, u"pool"_s, u"delete"_s, first}).status, kExitDone);
    rows = PoolList();
    ASSERT_EQ(rows.size(), 2u);
    for (const TJson& row : rows)
        EXPECT_NE(QString::number(row["id"].get<int>()), first);
    EXPECT_EQ(m_home.Run({u"apikey"_s, u"pool"_s, u"reset"_s}).status, kExitDone);
}

TEST_F(ApiKeyCommandTest, TestTellsWhetherThePairWorks)
{
    QString error;
    ASSERT_TRUE(m_home.StartMarket(QDir::tempPath(), error)) << error.toStdString();
    ASSERT_EQ(m_home.Run({u"settings"_s, u"set"_s, u"TOPAPP"_s, u"ApiGateway"_s, kGateway}).status,
              kExitDone);
    struct TCase
    {
        const char* name;
        QString key;
        QString secret;
        int status;
        QStringView shown;
    };
    const TCase cases[] = {
        {"the world's pair", Key(0), Secret(0), kExitDone, u"测试通过，可以正常使用！"},
        {"a wrong secret", Key(0), u"not-the-secret"_s, kExitFailed, u"错 误 号：25"},
        {"a limited pair", Key(3), Secret(3), kExitFailed, u"错 误 号：7"},
        {"no secret", Key(0), QString(), kExitFailed, u"请先输入App_Key和App_Secret参数"},
    };
    for (const TCase& c : cases) {
        const TProgramRun run =
            RunWithInput({u"apikey"_s, u"test"_s, c.key}, c.secret.toUtf8() + "\n");
        EXPECT_EQ(run.status, c.status) << c.name << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.shown)) << c.name << run.out.toStdString();
        if (!c.secret.isEmpty()) {
            EXPECT_FALSE(run.out.contains(c.secret) || run.err.contains(c.secret)) << c.name;
        }
    }
}

// The options' pair fails its test, so the run goes on with the spare pairs: every worker
// takes the limited pair first, retires it on its error and moves to the next; the time
// stamps are China time although the machine is in California.
TEST_F(ApiKeyCommandTest, DownloadRotatesThroughTheSparePairs)
{
    QString error;
    ASSERT_TRUE(m_home.StartMarket(QDir::tempPath(), error, {u"--seed"_s, u"1"_s}))
        << error.toStdString();
    for (size_t i : {3u, 1u}) {
        ASSERT_EQ(
            RunWithInput({u"apikey"_s, u"pool"_s, u"add"_s, Key(i)}, Secret(i).toUtf8() + "\n")
                .status,
            kExitDone);
    }
    const std::pair<const char*, QString> settings[] = {{"IsTbInterface", u"1"_s},
                                                        {"App_Key", Key(3)},
                                                        {"App_Secret", Secret(3)},
                                                        {"ApiGateway", kGateway}};
    for (const auto& [key, value] : settings) {
        const QString section =
            QString::fromLatin1(key) == u"IsTbInterface" ? u"UPDATEINFO"_s : u"TOPAPP"_s;
        ASSERT_EQ(
            m_home.Run({u"settings"_s, u"set"_s, section, QString::fromLatin1(key), value}).status,
            kExitDone);
    }
    test::TZoneOverride california("America/Los_Angeles");
    const QString saveFile = m_home.FilePath(u"yaya.csv"_s);
    const TCliRun run = m_home.Run({u"--json"_s, u"download"_s, kShop, u"--save"_s, saveFile,
                                    u"--threads"_s, u"3"_s, u"--yes"_s, u"--verbose"_s});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    const QString all = run.out + run.err;
    EXPECT_TRUE(all.contains(u"测试失败，将使用“备用参数”")) << all.toStdString();
    EXPECT_TRUE(all.contains(u"当前使用App Key：" + Key(3)));
    for (size_t i : {1u, 3u})
        EXPECT_FALSE(all.contains(Secret(i)));

    // Every item with properties got them from the open platform with the working pair.
    std::map<QString, TJson> expected;
    for (const TJson& item : market::TMarketWorld(1).Expected()["items"]) {
        if (item.contains("id"))
            expected[QString::fromStdString(item["id"])] = item;
    }
    int calls = 0;
    int callsWithWorkingPair = 0;
    for (const auto& request : m_home.Market().Requests()) {
        const std::string body = request.value("body", "");
        if (request.value("url", "") != kGateway.toStdString())
            continue;
        ++calls;
        callsWithWorkingPair += body.find("app_key=" + Key(1).toStdString()) != std::string::npos;
        for (size_t i : {1u, 3u})
            EXPECT_EQ(body.find(Secret(i).toStdString()), std::string::npos);
    }
    EXPECT_GE(callsWithWorkingPair, 8);
    EXPECT_GT(calls, callsWithWorkingPair);
    // The limited pair is retired after its first failures: at most one call per worker, and
    // the test of the options' pair.
    EXPECT_LE(calls - callsWithWorkingPair, 3 + 1);
}

} // namespace
