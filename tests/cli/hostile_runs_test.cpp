// Downloads as a hostile user runs them: killed half-way and resumed, two at once on one data
// folder, two data folders on one save file, a killed run's file merged into by another data
// folder. Every listed item ends up once: in a save file or waiting in its list, never in
// both and never in neither, and no run says it finished while its items are left.
#include <csignal>
#include <set>

#include <sys/types.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "common/cli_run.h"
#include "common/side_connection.h"
#include "store/item_database.h"
#include "test_support.h"

using namespace shopharvest;
using TJson = nlohmann::ordered_json;

namespace {

constexpr unsigned kSeed = 1;
const QString kShopA = u"http://yaya.taobao.com/"_s;
const QString kShopB = u"http://meili.taobao.com/"_s;
// Every process a test starts ends within this, or the test fails.
constexpr int kProcessBoundMs = 60000;

QString ItemId(const QString& link)
{
    const qsizetype at = link.indexOf(u"id="_s);
    return at < 0 ? QString() : link.mid(at + 3).section(u'&', 0, 0);
}

// The item ids of a save file's rows (its num_id column); a file that is not whole rows after
// the header fails the test.
std::multiset<QString> WrittenIds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(bytes.size() % 2, 0);
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.endsWith(u"\r\n"));
    QStringList lines = text.split(u"\r\n"_s);
    lines.removeLast();
    if (lines.size() < 3) {
        ADD_FAILURE() << "no header in " << path.toStdString();
        return {};
    }
    const QStringList keys = lines[1].split(u'\t');
    const qsizetype idColumn = keys.indexOf(u"num_id"_s);
    EXPECT_GE(idColumn, 0);
    std::multiset<QString> ids;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        EXPECT_EQ(cells.size(), keys.size()) << "not a whole row: " << lines[i].toStdString();
        if (idColumn >= 0 && idColumn < cells.size())
            ids.insert(cells[idColumn]);
    }
    return ids;
}

std::multiset<QString> Joined(std::initializer_list<std::multiset<QString>> parts)
{
    std::multiset<QString> all;
    for (const auto& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

// A data folder with its own item list, pointed at a shared sample marketplace.
class THome final
{
public:
    explicit THome(int marketPort)
    {
        EXPECT_TRUE(m_home.IsValid());
        const std::pair<QString, QString> proxy[] = {{u"UseProxy"_s, u"2"_s},
                                                     {u"PServer"_s, u"127.0.0.1"_s},
                                                     {u"PPort"_s, QString::number(marketPort)}};
        for (const auto& [key, value] : proxy)
            EXPECT_EQ(Run({u"settings"_s, u"set"_s, u"ProxyOption"_s, key, value}).status,
                      kExitDone);
    }

    TCliRun Run(const QStringList& arguments) const { return m_home.Run(arguments); }
    QString Path() const { return m_home.Path(); }

    // Lists a shop into the save file; gives the ids listed.
    std::multiset<QString> List(const QString& shop, const QString& saveFile)
    {
        const TCliRun listed = Run({u"list"_s, shop, u"--save"_s, saveFile, u"--yes"_s});
        EXPECT_EQ(listed.status, kExitDone) << listed.err.toStdString();
        return Waiting(saveFile);
    }

    // The ids of the rows the item list holds for the save file, all of them waiting: nothing
    // of a run that ended is left taken. Read without moving or releasing any row.
    std::multiset<QString> Waiting(const QString& saveFile) const
    {
        const TCliRun items = Run({u"--json"_s, u"items"_s, u"--yes"_s});
        EXPECT_EQ(items.status, kExitDone) << items.err.toStdString();
        const QString name = QFileInfo(saveFile).completeBaseName();
        std::multiset<QString> ids;
        for (const QString& line : items.out.split(u'\n', Qt::SkipEmptyParts)) {
            const TJson row = TJson::parse(line.toStdString(), nullptr, false);
            if (!row.is_object() || row.value("file", "") != name.toStdString())
                continue;
            EXPECT_FALSE(row.value("taken", true)) << row.dump();
            ids.insert(ItemId(QString::fromStdString(row.value("link", ""))));
        }
        return ids;
    }

    // The download command as a process of its own.
    std::unique_ptr<QProcess> StartDownload(const QString& saveFile, int threads) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"SHOPHARVEST_SECRET_STORE"_s, u"file"_s);
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(SHOPHARVEST_CLI_BINARY),
                       {u"--home"_s, m_home.Path(), u"--json"_s, u"download"_s, u"--save"_s,
                        saveFile, u"--threads"_s, QString::number(threads), u"--merge"_s,
                        u"--yes"_s});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    QString DatabasePath() const { return TItemDatabase::DatabasePathIn(m_home.Path()); }

private:
    TCliHome m_home;
};

struct TFinished
{
    int status = -1;
    QString err; // what the run said: its messages (JSON events) and standard error
    TJson summary;
};

TFinished Finish(QProcess& process)
{
    TFinished finished;
    EXPECT_TRUE(process.waitForFinished(kProcessBoundMs));
    finished.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    finished.err = QString::fromUtf8(process.readAllStandardError()) + out;
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        finished.summary = TJson::parse(lines.last().toStdString(), nullptr, false);
    return finished;
}

// The lines ended so far in a save file being written.
int LineEnds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count(QByteArray("\r\0\n\0", 4)));
}

// Waits (bounded) until the file holds rows lines after its three header lines.
bool WaitForRows(const QString& path, int rows)
{
    QElapsedTimer timer;
    timer.start();
    while (LineEnds(path) < 3 + rows) {
        if (timer.elapsed() > kProcessBoundMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

class HostileRunsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_files.isValid());
        QString error;
        ASSERT_TRUE(
            m_market.Start(QDir::tempPath(), error,
                           {u"--seed"_s, QString::number(kSeed), u"--latency-ms"_s, u"30"_s}))
            << error.toStdString();
    }

    QString File(const QString& name) const { return m_files.filePath(name); }

    TSampleMarket m_market;
    QTemporaryDir m_files;
};

// Killed with several items on their way, then resumed: the resume downloads every item the
// killed run left, those it had in progress included, and says so in its summary.
TEST_F(HostileRunsTest, AResumeAfterAKillTakesWhatTheKilledRunHadInProgress)
{
    THome home(m_market.Port());
    const QString saveFile = File(u"shop.csv"_s);
    const std::multiset<QString> listed = home.List(kShopA, saveFile);
    ASSERT_GE(listed.size(), 9u);

    std::unique_ptr<QProcess> killed = home.StartDownload(saveFile, 5);
    ASSERT_TRUE(WaitForRows(saveFile, 2));
    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(kProcessBoundMs));

    // No other command in between: the resume itself gives back what the killed run held.
    const std::multiset<QString> before = WrittenIds(saveFile);
    std::unique_ptr<QProcess> resume = home.StartDownload(saveFile, 5);
    const TFinished resumed = Finish(*resume);
    EXPECT_EQ(resumed.status, kExitDone) << resumed.err.toStdString();
    const size_t left = listed.size() - before.size();
    EXPECT_EQ(resumed.summary.value("items", -1), int(left)) << resumed.summary.dump();
    EXPECT_EQ(resumed.summary.value("written", -1), int(left)) << resumed.summary.dump();
    EXPECT_EQ(WrittenIds(saveFile), listed);
    EXPECT_TRUE(home.Waiting(saveFile).empty());
}

// Two downloads of one data folder into one save file, started together: the second is
// refused while the first holds the file (or finds nothing left once it ended).
TEST_F(HostileRunsTest, TwoRunsOnOneSaveFileOfOneDataFolder)
{
    THome home(m_market.Port());
    const QString saveFile = File(u"shop.csv"_s);
    const std::multiset<QString> listed = home.List(kShopA, saveFile);

    std::unique_ptr<QProcess> first = home.StartDownload(saveFile, 3);
    std::unique_ptr<QProcess> second = home.StartDownload(saveFile, 3);
    const TFinished runs[] = {Finish(*first), Finish(*second)};
    int done = 0;
    for (const TFinished& run : runs) {
        if (run.status == kExitDone) {
            ++done;
            continue;
        }
        EXPECT_EQ(run.status, kExitFailed);
        EXPECT_TRUE(run.err.contains(u"正被另一个下载"_s) || run.err.contains(u"请先下载"_s))
            << run.err.toStdString();
    }
    EXPECT_GE(done, 1);
    EXPECT_EQ(WrittenIds(saveFile), listed);
    EXPECT_TRUE(home.Waiting(saveFile).empty());
}

// Two downloads of one data folder into their own save files: the one that ends first gives
// back only its own rows, never the other's rows in flight.
TEST_F(HostileRunsTest, TwoRunsOnOneDataFolderKeepToTheirOwnRows)
{
    THome home(m_market.Port());
    const QString longFile = File(u"long.csv"_s);
    const QString shortFile = File(u"short.csv"_s);
    const std::multiset<QString> longListed = home.List(kShopA, longFile);
    const std::multiset<QString> shortListed = home.List(kShopB, shortFile);

    std::unique_ptr<QProcess> longRun = home.StartDownload(longFile, 2);
    ASSERT_TRUE(WaitForRows(longFile, 1));
    std::unique_ptr<QProcess> shortRun = home.StartDownload(shortFile, 5);
    const TFinished shortEnd = Finish(*shortRun);
    const TFinished longEnd = Finish(*longRun);
    EXPECT_EQ(shortEnd.status, kExitDone) << shortEnd.err.toStdString();
    EXPECT_EQ(longEnd.status, kExitDone) << longEnd.err.toStdString();
    EXPECT_EQ(WrittenIds(longFile), longListed);
    EXPECT_EQ(WrittenIds(shortFile), shortListed);
    EXPECT_EQ(longEnd.summary.value("written", -1), int(longListed.size()));
    EXPECT_TRUE(home.Waiting(longFile).empty());
    EXPECT_TRUE(home.Waiting(shortFile).empty());
}

// Two data folders download into one new save file at once: one makes the file, the other
// finds it made and held, and no job writes into a file that lost its name.
TEST_F(HostileRunsTest, TwoDataFoldersOnOneNewSaveFile)
{
    THome first(m_market.Port());
    THome second(m_market.Port());
    const QString saveFile = File(u"shared.csv"_s);
    const std::multiset<QString> listedA = first.List(kShopA, saveFile);
    const std::multiset<QString> listedB = second.List(kShopB, saveFile);

    std::unique_ptr<QProcess> runA = first.StartDownload(saveFile, 3);
    std::unique_ptr<QProcess> runB = second.StartDownload(saveFile, 3);
    const TFinished ends[] = {Finish(*runA), Finish(*runB)};
    const THome* homes[] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        if (ends[i].status == kExitDone) {
            EXPECT_TRUE(homes[i]->Waiting(saveFile).empty()) << "a run said it finished";
        } else {
            EXPECT_EQ(ends[i].status, kExitFailed);
            EXPECT_TRUE(ends[i].err.contains(u"正被另一个下载"_s)) << ends[i].err.toStdString();
        }
    }
    EXPECT_EQ(Joined({WrittenIds(saveFile), first.Waiting(saveFile), second.Waiting(saveFile)}),
              Joined({listedA, listedB}));
}

// A data folder killed while a batch of rows was on its way into the file, then another data
// folder merging its rows into the same file, then any command of the first: the start-up
// settles the killed batch from what it can prove is its own and cuts nothing of the other's
// rows.
TEST_F(HostileRunsTest, ARecoveryNeverCutsAnotherRunsRows)
{
    THome killedHome(m_market.Port());
    THome otherHome(m_market.Port());
    const QString saveFile = File(u"shared.csv"_s);
    const std::multiset<QString> listedA = killedHome.List(kShopA, saveFile);
    const std::multiset<QString> listedB = otherHome.List(kShopB, saveFile);

    // Stopped and looked at until a batch is recorded, then killed there. When the run is not
    // seen in a batch, it is killed where it is and what follows must hold all the same (the
    // settling of every kind of left batch is proven case by case in the store's tests).
    std::unique_ptr<QProcess> killed = killedHome.StartDownload(saveFile, 5);
    const pid_t pid = pid_t(killed->processId());
    bool caughtInABatch = false;
    {
        test::TSideConnection side(killedHome.DatabasePath());
        for (int tries = 0; tries < 3000 && !caughtInABatch; ++tries) {
            ::kill(pid, SIGSTOP);
            caughtInABatch =
                side.Column(u"SELECT COUNT(*) FROM save_batch"_s).value(0).toLongLong() > 0;
            if (!caughtInABatch) {
                ::kill(pid, SIGCONT);
                QThread::msleep(1);
            }
        }
    }
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(kProcessBoundMs));
    RecordProperty("caughtInABatch", caughtInABatch ? 1 : 0);

    std::unique_ptr<QProcess> merge = otherHome.StartDownload(saveFile, 3);
    const TFinished merged = Finish(*merge);
    const bool cutLineLeft = merged.err.contains(u"最后一行不完整"_s);
    if (!cutLineLeft) {
        EXPECT_EQ(merged.status, kExitDone) << merged.err.toStdString();
    }

    // Any command of the killed data folder settles what its killed run left.
    const std::multiset<QString> waitingA = killedHome.Waiting(saveFile);
    const std::multiset<QString> written = WrittenIds(saveFile);
    std::multiset<QString> writtenA;
    std::multiset<QString> writtenB;
    for (const QString& id : written)
        (listedA.contains(id) ? writtenA : writtenB).insert(id);
    if (!cutLineLeft) {
        EXPECT_EQ(writtenB, listedB);
    }
    EXPECT_EQ(Joined({writtenA, waitingA}), listedA);

    // Both data folders complete the file: every item once.
    for (THome* home : {&killedHome, &otherHome}) {
        std::unique_ptr<QProcess> rest = home->StartDownload(saveFile, 3);
        const TFinished finished = Finish(*rest);
        EXPECT_TRUE(finished.status == kExitDone || finished.err.contains(u"请先下载"_s))
            << finished.err.toStdString();
    }
    EXPECT_EQ(WrittenIds(saveFile), Joined({listedA, listedB}));
}

// The start of a download of many single items waits for the disk a few times, not once per
// address.
TEST_F(HostileRunsTest, ManyItemAddressesAreAddedWithFewDiskSyncs)
{
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    ASSERT_FALSE(strace.isEmpty()) << "strace is installed by the setup script";
    THome home(m_market.Port());
    // The item job is refused right after the addresses are in: no proxy address.
    ASSERT_EQ(home.Run({u"settings"_s, u"set"_s, u"ProxyOption"_s, u"PServer"_s, QString()}).status,
              kExitDone);
    QStringList arguments = {u"-f"_s,
                             u"-qq"_s,
                             u"-e"_s,
                             u"trace=fsync,fdatasync"_s,
                             u"-o"_s,
                             File(u"syncs"_s),
                             QStringLiteral(SHOPHARVEST_CLI_BINARY),
                             u"--home"_s,
                             home.Path(),
                             u"download"_s};
    for (int id = 1; id <= 600; ++id)
        arguments.append(u"http://item.taobao.com/item.htm?id="_s + QString::number(100000 + id));
    arguments += {u"--save"_s, File(u"many.csv"_s), u"--yes"_s};
    QProcess traced;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"SHOPHARVEST_SECRET_STORE"_s, u"file"_s);
    traced.setProcessEnvironment(environment);
    traced.start(strace, arguments);
    ASSERT_TRUE(traced.waitForFinished(kProcessBoundMs));
    EXPECT_EQ(traced.exitCode(), kExitFailed) << traced.readAllStandardError().toStdString();

    QFile log(File(u"syncs"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    int syncs = 0;
    for (const QByteArray& line : log.readAll().split('\n'))
        syncs += line.contains("fsync(") || line.contains("fdatasync(") ? 1 : 0;
    EXPECT_EQ(home.Waiting(File(u"many.csv"_s)).size(), 600u);
    EXPECT_LE(syncs, 40) << "disk syncs at the start of a 600-address download";
}

} // namespace
