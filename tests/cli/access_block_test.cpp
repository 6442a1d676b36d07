// A marketplace that blocks a run after some requests: the run pauses once, the user resolves
// the block elsewhere (logs in, solves the check, changes the IP) and presses Enter, and the
// job goes on where it stopped, listing and writing every item once. The command runs as a
// process of its own, as a user runs it, and reads the Enter from its stdin.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include "common/cli_run.h"
#include "common/market_fetch.h"
#include "support/host_tokens.h"
#include "world/market_world.h"

using namespace shopharvest;
using TJson = nlohmann::ordered_json;

namespace {

// This bound limits each wait for an event and the wait for the process to end.
constexpr int kBoundMs = 90'000;
// Both URLs must equal an "entry" of the world's expected lists exactly, because ListedItemsOf
// compares strings.
const QString kSearchList = u"http://s.taobao.com/search?q=dress&commend=all"_s;
const QString kShop = u"http://yaya.taobao.com/"_s;

// The items a correct reader lists from the world's list at entry.
int ListedItemsOf(const QString& entry)
{
    // Seed 1 matches the "--seed 1" that StartMarketWith passes to the market, so these counts
    // describe the world being served.
    const TJson expected = market::TMarketWorld(1).Expected();
    for (const TJson& list : expected["lists"]) {
        if (QString::fromStdString(list["entry"].get<std::string>()) != entry)
            continue;
        int items = 0;
        // The items of every page of the list are added together.
        for (const TJson& page : list["page_items"])
            items += int(page["items"].size());
        return items;
    }
    // -1 means the entry is not in the world, and the tests' ASSERT_GT catches that.
    return -1;
}

// One command run as a process: its JSON events as they come, Enter written on request.
class TCommandProcess final
{
public:
    TCommandProcess(const TCliHome& home, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child process is told to use the file secret store.
        environment.insert(u"SHOPHARVEST_SECRET_STORE"_s, u"file"_s);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(SHOPHARVEST_CLI_BINARY),
                        QStringList{u"--home"_s, home.Path(), u"--json"_s} + arguments);
        // EXPECT is used because ASSERT cannot be used in a constructor.
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~TCommandProcess()
    {
        // A process still running after a failed assertion is killed and then awaited, so it does
        // not outlive the test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The next event named name; an empty object when the process ended or the bound passed.
    TJson WaitFor(const std::string& name)
    {
        const QDeadlineTimer bound(kBoundMs);
        for (;;) {
            // m_next makes WaitFor resume after the last event it looked at. Each event is
            // returned at most once, and the skipped ones stay visible to Events.
            while (m_next < m_events.size()) {
                const TJson& event = m_events[m_next++];
                if (event.value("event", "") == name)
                    return event;
            }
            // An empty object is returned on timeout or process end, so callers check is_object.
            if (bound.hasExpired() || !ReadMore(bound))
                return {};
        }
    }
    // The command waits on its stdin during a pause. This newline lets it go on.
    void PressEnter() { m_process.write("\n"); }
    // The exit status and every event, once the process ended.
    int Finish()
    {
        // All remaining output is read after the end. A crash gives -1, which can never equal an
        // exit code such as kExitDone.
        EXPECT_TRUE(m_process.waitForFinished(kBoundMs));
        Take(m_process.readAllStandardOutput());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Events scans all events from the start, regardless of where WaitFor stopped.
    std::vector<TJson> Events(const std::string& name) const
    {
        std::vector<TJson> found;
        for (const TJson& event : m_events) {
            if (event.value("event", "") == name)
                found.push_back(event);
        }
        return found;
    }
    // Reading stderr consumes it, so a second call gives only what came after the first.
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    bool ReadMore(const QDeadlineTimer& bound)
    {
        // Once the process has ended, its last output is drained, and false stops WaitFor.
        if (m_process.state() == QProcess::NotRunning) {
            Take(m_process.readAllStandardOutput());
            return false;
        }
        // Each wait lasts at most 500 ms or the time left, so WaitFor checks the bound often. true
        // is returned even when nothing arrived.
        m_process.waitForReadyRead(int(std::min<qint64>(bound.remainingTime(), 500)));
        Take(m_process.readAllStandardOutput());
        return true;
    }
    // Bytes are kept until a newline, so only whole lines are parsed. Parsing without exceptions
    // turns a non-JSON line into a value that is not an object, and it is dropped.
    void Take(const QByteArray& bytes)
    {
        m_pending += bytes;
        qsizetype end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const TJson event = TJson::parse(m_pending.left(end).toStdString(), nullptr, false);
            if (event.is_object())
                m_events.push_back(event);
            m_pending.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    std::vector<TJson> m_events;
    size_t m_next = 0;
};

class AccessBlockTest : public testing::Test
{
protected:
    void StartMarket(TCliHome& home, const QString& block)
    {
        // A block is given as "job:number:kind", for example "list:1:login".
        StartMarketWith(home, {u"--block"_s, block});
    }
    void StartMarketWith(TCliHome& home, const QStringList& arguments)
    {
        ASSERT_TRUE(home.IsValid());
        QString error;
        ASSERT_TRUE(
            home.StartMarket(QDir::tempPath(), error, QStringList{u"--seed"_s, u"1"_s} + arguments))
            << error.toStdString();
        // Each triple is section, key and value, set with the CLI's own settings command. The
        // first points the CLI at the market's CA file.
        const QStringList sets[] = {
            {u"ProxyOption"_s, u"CaFile"_s, home.Market().CaFile()},
            // The item work without images, which the blocks do not concern.
            {u"UPDATEINFO"_s, u"DownLoadImageMode"_s, u"7"_s},
            {u"SaleOption"_s, u"SaleImageMode"_s, u"1"_s},
            {u"UPDATEINFO"_s, u"DownLoadImage"_s, u"0"_s},
            {u"UPDATEINFO"_s, u"DownLoadImage_Wap"_s, u"0"_s},
        };
        // Each setting is a separate CLI run and must finish with kExitDone.
        for (const QStringList& set : sets) {
            const TCliRun run = home.Run(QStringList{u"settings"_s, u"set"_s} + set);
            ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
        }
    }

    // What the user does elsewhere about the block before pressing Enter.
    void Resolve(TCliHome& home, const std::string& kind)
    {
        // Every kind except login is resolved by the market's Solve.
        if (kind != "login") {
            ASSERT_TRUE(home.Market().Solve());
            return;
        }
        const std::string session = test::LogIn(home.Market().Port(), "tester");
        ASSERT_NE(session, "<none>");
        const QString cookieFile = home.FilePath(u"cookie.txt"_s);
        QFile file(cookieFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The session goes in as a Cookie header line, and the login command then stores it for
        // the waiting job.
        file.write("Cookie: _nk_=tester; cookie2=" + QByteArray::fromStdString(session) + "\r\n");
        file.close();
        const TCliRun stored = home.Run({u"login"_s, u"--cookie-file"_s, cookieFile});
        ASSERT_EQ(stored.status, kExitDone) << stored.err.toStdString();
        // The session is kept, so the host check below can find the requests that carried it.
        m_session = session;
    }

    // The login went to the marketplace's hosts only.
    void ExpectLoginSentOnlyToTheMarketplace(TCliHome& home)
    {
        // Without a login there is no session to look for.
        if (m_session.empty())
            return;
        int carried = 0;
        for (const nlohmann::json& request : home.Market().Requests()) {
            // Only requests whose cookie holds this session count.
            if (request.value("cookie", "").find(m_session) == std::string::npos)
                continue;
            ++carried;
            const QString host =
                QUrl(QString::fromStdString(request["url"].get<std::string>())).host();
            // Each such request must go to a host under one of the two marketplace domains, after
            // ExpandHosts fills in their names.
            EXPECT_TRUE(host.endsWith(ExpandHosts(u".⟨market⟩.com")) ||
                        host.endsWith(ExpandHosts(u".⟨mall⟩.com")))
                << host.toStdString();
        }
        // At least one request carried the session, so the resumed job did use the login.
        EXPECT_GT(carried, 0);
    }

    std::string m_session;
};

TEST_F(AccessBlockTest, ListJobPausesOnceAndListsEveryItemAfterTheUserResolvedIt)
{
    const int items = ListedItemsOf(kSearchList);
    ASSERT_GT(items, 0);
    for (const std::string kind : {"login", "check", "pagecheck", "iplimit"}) {
        SCOPED_TRACE(kind);
        TCliHome home;
        m_session.clear();
        // The first page answers; the later ones meet the block.
        StartMarket(home, u"list:1:"_s + QString::fromStdString(kind));
        const QString saveFile = home.FilePath(u"search.csv"_s);
        // Two threads check that parallel requests meeting the block still give one pause. With
        // "--on-block wait", the job waits for Enter.
        TCommandProcess command(home, {u"list"_s, kSearchList, u"--save"_s, saveFile,
                                       u"--threads"_s, u"2"_s, u"--on-block"_s, u"wait"_s});
        const TJson block = command.WaitFor("block");
        ASSERT_TRUE(block.is_object()) << command.Errors().toStdString();
        // A page check is reported as the "check" kind.
        EXPECT_EQ(block["kind"], kind == "pagecheck" ? "check" : kind);
        // The block is resolved before Enter, so the resumed requests meet a market that no longer
        // blocks.
        Resolve(home, kind);
        command.PressEnter();
        ASSERT_EQ(command.Finish(), kExitDone) << command.Errors().toStdString();

        EXPECT_EQ(command.Events("block").size(), 1u) << "one pause for the whole block";
        const std::vector<TJson> summaries = command.Events("summary");
        ASSERT_EQ(summaries.size(), 1u);
        // Every item is listed once, and no page is left failed.
        EXPECT_EQ(summaries[0]["listed"], items);
        EXPECT_TRUE(summaries[0]["failedPages"].empty()) << summaries[0].dump();
        ExpectLoginSentOnlyToTheMarketplace(home);
    }
}

TEST_F(AccessBlockTest, ItemJobPausesOnceAndWritesEveryItemAfterTheUserResolvedIt)
{
    const int items = ListedItemsOf(kShop);
    ASSERT_GT(items, 0);
    for (const std::string kind : {"login", "iplimit"}) {
        SCOPED_TRACE(kind);
        TCliHome home;
        m_session.clear();
        // The block starts after three item requests, with three threads running.
        StartMarket(home, u"item:3:"_s + QString::fromStdString(kind));
        const QString saveFile = home.FilePath(u"yaya.csv"_s);
        TCommandProcess command(home, {u"download"_s, kShop, u"--save"_s, saveFile, u"--threads"_s,
                                       u"3"_s, u"--on-block"_s, u"wait"_s, u"--yes"_s});
        const TJson block = command.WaitFor("block");
        ASSERT_TRUE(block.is_object()) << command.Errors().toStdString();
        EXPECT_EQ(block["kind"], kind);
        Resolve(home, kind);
        command.PressEnter();
        ASSERT_EQ(command.Finish(), kExitDone) << command.Errors().toStdString();

        EXPECT_EQ(command.Events("block").size(), 1u) << "one pause for the whole block";
        const std::vector<TJson> summaries = command.Events("summary");
        ASSERT_EQ(summaries.size(), 1u);
        // Every item is written, and none failed or is left over.
        EXPECT_EQ(summaries[0]["written"], items) << summaries[0].dump();
        EXPECT_EQ(summaries[0]["failed"], 0);
        EXPECT_EQ(summaries[0]["left"], 0);
        ExpectLoginSentOnlyToTheMarketplace(home);
    }
}

TEST_F(AccessBlockTest, StoppingAtABlockSaysWhyAndWhatIsLeft)
{
    // A list page's check page: the pages not read are named.
    {
        TCliHome home;
        StartMarket(home, u"list:1:check"_s);
        const QString saveFile = home.FilePath(u"search.csv"_s);
        TCommandProcess command(home, {u"list"_s, kSearchList, u"--save"_s, saveFile,
                                       u"--threads"_s, u"2"_s, u"--on-block"_s, u"stop"_s});
        // With "--on-block stop", the command ends by itself with kExitStopped, and no Enter is
        // needed.
        EXPECT_EQ(command.Finish(), kExitStopped) << command.Errors().toStdString();
        const std::vector<TJson> summaries = command.Events("summary");
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(summaries[0]["blocked"], "check");
        EXPECT_TRUE(summaries[0]["stopped"].get<bool>());
        // The unread pages are named, so the user knows what the stop left out.
        EXPECT_FALSE(summaries[0]["unreadPages"].empty()) << summaries[0].dump();
    }
    // The sale-property files limited by the marketplace (the other service has none): the
    // property files' own notice, and every item waits for the next download.
    {
        TCliHome home;
        // One service's sale files come back empty and the other's are limited, so only the
        // limited one shows as a block.
        StartMarketWith(home,
                        {u"--fault"_s, u"sale1:0:empty"_s, u"--fault"_s, u"sale2:0:iplimit"_s});
        const QString saveFile = home.FilePath(u"yaya.csv"_s);
        TCommandProcess command(home, {u"download"_s, kShop, u"--save"_s, saveFile, u"--threads"_s,
                                       u"3"_s, u"--on-block"_s, u"stop"_s, u"--yes"_s});
        EXPECT_EQ(command.Finish(), kExitStopped) << command.Errors().toStdString();
        const std::vector<TJson> blocks = command.Events("block");
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0]["kind"], "iplimit");
        // The notice names the property files, the files that met the limit.
        EXPECT_NE(blocks[0]["text"].get<std::string>().find("属性文件"), std::string::npos);
        const std::vector<TJson> summaries = command.Events("summary");
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(summaries[0]["blocked"], "iplimit");
        EXPECT_EQ(summaries[0]["written"], 0);
        // Nothing is written, and every listed item is counted as left for the next download.
        EXPECT_EQ(summaries[0]["left"], ListedItemsOf(kShop)) << summaries[0].dump();
    }
}

} // namespace
