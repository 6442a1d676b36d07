// The items command on a temporary data folder.
#include "cli/cli.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "store/item_store.h"
#include "store/run_lease.h"
#include "common/cli_run.h"
#include "common/side_connection.h"

using namespace shopharvest;

namespace {

// Keeps standard input away from a terminal, so that no question is asked on it.
class TNoTerminalInput final
{
public:
    // Duplicates the current standard input first, so the destructor can put it back after
    // /dev/null has replaced it.
    TNoTerminalInput() : m_saved(dup(STDIN_FILENO))
    {
        // The open descriptor is copied onto standard input by dup2 and then closed, because
        // standard input now holds its own reference to /dev/null.
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        close(null);
    }
    // Restores the saved standard input and closes the duplicate, so each guarded run leaves the
    // process's descriptors as it found them.
    ~TNoTerminalInput()
    {
        dup2(m_saved, STDIN_FILENO);
        close(m_saved);
    }
    // Copying is deleted because two copies would both restore and close the same saved
    // descriptor.
    TNoTerminalInput(const TNoTerminalInput&) = delete;
    TNoTerminalInput& operator=(const TNoTerminalInput&) = delete;

private:
    // The duplicate of standard input taken before the redirect, owned by this guard until the
    // destructor closes it.
    int m_saved;
};

class ItemsCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_home.IsValid());
    }

    // Every command in these tests runs with standard input on /dev/null, so a prompt for leftover
    // rows cannot wait on a terminal; the guard restores input when Run returns.
    TCliRun Run(const QStringList& arguments)
    {
        const TNoTerminalInput noTerminal;
        return m_home.Run(arguments);
    }

    // Adds rows through the store, as a list job would.
    void AddRows(const QList<std::pair<QString, QString>>& rows, const QString& saveFile)
    {
        // Writes straight into the database of the home folder, the same one the items command
        // opens, so rows added here show up in the next run.
        TItemStore store(TItemDatabase::DatabasePathIn(m_home.Path()));
        ASSERT_TRUE(store.Open().Ok());
        for (const auto& [name, link] : rows)
            ASSERT_TRUE(store.List().InsertListRow(name, u"12.5", saveFile, link));
    }

    // Runs the listing with --yes and reads each output line as one JSON row; the ids come back as
    // strings in output order, and a line that is not JSON makes parse throw.
    QStringList ListedIds(const QStringList& extra = {})
    {
        const TCliRun run = Run(QStringList{u"--json"_s, u"items"_s, u"--yes"_s} + extra);
        EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
        QStringList ids;
        for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts))
            ids.append(QString::number(
                nlohmann::ordered_json::parse(line.toStdString()).at("id").get<qint64>()));
        return ids;
    }

    TCliHome m_home;
};

// On an empty folder the command creates DB1.MDB and prints only the header and a total of zero.
TEST_F(ItemsCommandTest, FreshDataFolderGetsTheDatabase)
{
    const TCliRun run = Run({u"items"_s});
    EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(m_home.FilePath(u"DB1.MDB"_s)));
    EXPECT_EQ(run.out, u"ID\tname\tprice\tlink\ttaken\n宝贝总数：0\n"_s);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_F(ItemsCommandTest, ListsRowsAsTheGridShowsThem)
{
    // The list keeps a voiced katakana as its code; a person reads the shop's own letters.
    AddRows({{u"red\tdress"_s, u"http://a"_s},
             {u"it's \"blue\""_s, u"http://b"_s},
             {u"韩版 j30D6ラウス"_s, u"http://c"_s}},
            u"old.csv"_s);

    // The save path /tmp/new.csv becomes the file name "new" in the JSON row, the tab inside
    // "red\tdress" is printed as a space, and the price 12.5 is printed as 12.50.
    const TCliRun text = Run({u"items"_s, u"--yes"_s, u"--save"_s, u"/tmp/new.csv"_s});
    EXPECT_EQ(text.status, kExitDone) << text.err.toStdString();
    EXPECT_EQ(text.out, u"ID\tname\tprice\tlink\ttaken\n"
                        u"1\tred dress\t12.50\thttp://a\tno\n"
                        u"2\tit's \"blue\"\t12.50\thttp://b\tno\n"
                        u"3\t韩版 ブラウス\t12.50\thttp://c\tno\n"
                        u"宝贝总数：3\n"_s);

    const TCliRun json = Run({u"--json"_s, u"items"_s, u"--yes"_s, u"--keywords"_s, u"blue"_s});
    ASSERT_EQ(json.status, kExitDone) << json.err.toStdString();
    const auto row = nlohmann::ordered_json::parse(json.out.trimmed().toStdString());
    EXPECT_EQ(row.at("id"), 2);
    EXPECT_EQ(row.at("name"), "it's \"blue\"");
    EXPECT_EQ(row.at("price"), "12.50");
    EXPECT_EQ(row.at("link"), "http://b");
    EXPECT_EQ(row.at("file"), "new");
    EXPECT_EQ(row.at("taken"), false);
}

TEST_F(ItemsCommandTest, LeftoverRowsQuestion)
{
    struct TCase
    {
        const char* name;
        QStringList answer;
        qsizetype rowsAfter;
        bool notice;
    };
    // Each case starts from an empty list: the run with --no deletes any rows left by the case
    // before, and then two fresh rows are added.
    const TCase cases[] = {
        {"--yes keeps the rows", {u"--yes"_s}, 2, false},
        {"no answer and no terminal keeps them and says so", {}, 2, true},
        {"--no deletes them", {u"--no"_s}, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run({u"items"_s, u"--no"_s});
        AddRows({{u"a"_s, u"l1"_s}, {u"b"_s, u"l2"_s}}, u"s.csv"_s);
        const TCliRun run = Run(QStringList{u"items"_s} + c.answer);
        EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
        EXPECT_TRUE(run.out.endsWith(u"宝贝总数：%1\n"_s.arg(c.rowsAfter)))
            << run.out.toStdString();
        // The notice on stderr appears only when neither --yes nor --no is given and input is not
        // a terminal.
        EXPECT_EQ(run.err.contains(u"2 rows left from the last run are kept"_s), c.notice)
            << run.err.toStdString();
    }
}

TEST_F(ItemsCommandTest, EditingActions)
{
    // Rows 1 and 2 share link L1, and rows 1 and 3 share name "a". Deduping by link deletes row 2,
    // then deduping by name deletes row 3; the lowest id of each group stays, which leaves 1 and
    // 4.
    AddRows({{u"a"_s, u"L1"_s}, {u"b"_s, u"L1"_s}, {u"a"_s, u"L3"_s}, {u"d"_s, u"L4"_s}},
            u"s.csv"_s);

    TCliRun run = Run({u"items"_s, u"dedupe"_s, u"--by"_s, u"link"_s, u"--yes"_s});
    EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_EQ(run.out, u"操作成功，已将重复宝贝删除 (1)\n"_s);
    EXPECT_EQ(ListedIds(), (QStringList{u"1"_s, u"3"_s, u"4"_s}));

    run = Run({u"--json"_s, u"items"_s, u"dedupe"_s, u"--by=name"_s, u"--yes"_s});
    EXPECT_EQ(run.out, u"{\"deleted\":1}\n"_s);
    EXPECT_EQ(ListedIds(), (QStringList{u"1"_s, u"4"_s}));

    {
        // A row of a run that still lives stays its own; one of a run that ended waits again,
        // already at the start of the next command.
        TResult<std::unique_ptr<TRunLease>> living = TRunLease::Take(m_home.Path());
        // The lease stays held until the end of this block, so its run counts as living for every
        // command run inside it.
        ASSERT_TRUE(living.Ok());
        {
            TItemStore store(TItemDatabase::DatabasePathIn(m_home.Path()));
            // Each call takes the next waiting row of s.csv: the first goes to the living lease's
            // id and the second to kEndedRun.
            ASSERT_EQ(store.List().TakeNextRow(u"s.csv"_s, {}, living.Value()->Id()).result,
                      TTakeResult::Taken);
            ASSERT_EQ(store.List().TakeNextRow(u"s.csv"_s, {}, kEndedRun).result,
                      TTakeResult::Taken);
        }
        run = Run({u"--json"_s, u"items"_s, u"--yes"_s});
        // Only the living run's row is still taken; the ended run's row was released when this
        // command started.
        EXPECT_EQ(run.out.count(u"\"taken\":true"_s), 1) << run.out.toStdString();
        run = Run({u"items"_s, u"release"_s, u"--yes"_s});
        // Release finds nothing to free: the ended run's row is already waiting, and the living
        // run's row is not released.
        EXPECT_EQ(run.out, u"released 0 rows\n"_s);
        EXPECT_EQ(Run({u"--json"_s, u"items"_s, u"--yes"_s}).out.count(u"\"taken\":true"_s), 1);
    }
    // Once that run has ended, its row waits again too.
    EXPECT_EQ(Run({u"--json"_s, u"items"_s, u"--yes"_s}).out.count(u"\"taken\":true"_s), 0);

    // Id 99 matches no row and is ignored without an error, so only row 4 is counted.
    run = Run({u"items"_s, u"delete"_s, u"4"_s, u"99"_s, u"--yes"_s});
    EXPECT_EQ(run.out, u"deleted 1 rows\n"_s);
    EXPECT_EQ(ListedIds(), QStringList{u"1"_s});

    run = Run({u"items"_s, u"clear"_s, u"--yes"_s});
    EXPECT_EQ(run.out, u"deleted 1 rows\n"_s);
    EXPECT_TRUE(ListedIds().isEmpty());
}

TEST_F(ItemsCommandTest, AddItemsByAddress)
{
    // An address without a scheme gains http:, the #desc fragment is dropped, and the save path
    // /tmp/shop.csv files the rows under "shop".
    TCliRun run =
        Run({u"items"_s, u"add"_s, u"--save"_s, u"/tmp/shop.csv"_s, u"--yes"_s,
             u"//item.taobao.com/item.htm?id=1"_s, u"detail.tmall.com/item.htm?id=2#desc"_s});
    EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_EQ(run.out, u"添加成功！\n"_s);
    TItemStore store(TItemDatabase::DatabasePathIn(m_home.Path()));
    const auto rows = store.List().ListRows(u"shop"_s, {});
    ASSERT_TRUE(rows.Ok());
    ASSERT_EQ(rows.Value().size(), 2);
    // An added row has a placeholder name and no price until it is downloaded.
    EXPECT_EQ(rows.Value()[0].name, u"待定"_s);
    EXPECT_EQ(rows.Value()[0].link, u"http://item.taobao.com/item.htm?id=1"_s);
    EXPECT_EQ(rows.Value()[1].link, u"http://detail.tmall.com/item.htm?id=2"_s);
    EXPECT_FALSE(rows.Value()[1].price.has_value());

    // One address that is no item address adds nothing and names the bad line.
    run = Run({u"items"_s, u"add"_s, u"--save"_s, u"/tmp/shop.csv"_s, u"--yes"_s,
               u"http://item.taobao.com/item.htm?id=3"_s, u"http://shop1.taobao.com/"_s});
    // One bad address fails the whole command: the good address before it is not added either, so
    // the count stays at 2. The message names the second address with the number 1.
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_TRUE(
        run.err.contains(u"当前错误的行内容：http://shop1.taobao.com/\r\n当前错误的行 号：1"_s))
        << run.err.toStdString();
    EXPECT_EQ(store.List().ListRows(u"shop"_s, {}).Value().size(), 2);
}

TEST_F(ItemsCommandTest, UsageErrors)
{
    const struct
    {
        QStringList args;
        QString message;
    } cases[] = {
        {{u"items"_s, u"dedupe"_s}, u"dedupe needs --by link or --by name"_s},
        {{u"items"_s, u"dedupe"_s, u"--by"_s, u"price"_s}, u"--by must be link or name"_s},
        {{u"items"_s, u"delete"_s}, u"delete needs the IDs"_s},
        {{u"items"_s, u"delete"_s, u"3"_s, u"x"_s}, u"'x' is not a row ID"_s},
        {{u"items"_s, u"frob"_s}, u"unknown items action 'frob'"_s},
        {{u"items"_s, u"clear"_s, u"extra"_s}, u"unexpected argument 'extra'"_s},
        {{u"items"_s, u"--yes"_s, u"--no"_s}, u"--yes and --no exclude each other"_s},
        {{u"items"_s, u"--save"_s}, u"--save needs a value"_s},
        {{u"items"_s, u"clear"_s, u"--keywords"_s, u"a"_s}, u"--keywords belongs to the list"_s},
        {{u"items"_s, u"--by"_s, u"link"_s}, u"--by belongs to dedupe"_s},
        {{u"items"_s, u"--bogus"_s}, u"unknown option '--bogus'"_s},
        {{u"items"_s, u"add"_s, u"--save"_s, u"s.csv"_s}, u"add needs at least one item address"_s},
        {{u"items"_s, u"add"_s, u"http://item.taobao.com/item.htm?id=1"_s},
         u"add needs --save FILE"_s},
    };
    // Each case must exit with kExitUsage and its own message on stderr.
    for (const auto& c : cases) {
        const TCliRun run = Run(c.args);
        EXPECT_EQ(run.status, kExitUsage) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // Checked after every case: arguments are rejected before the database is opened, so no
    // DB1.MDB is created.
    EXPECT_FALSE(QFile::exists(m_home.FilePath(u"DB1.MDB"_s)))
        << "a usage error touches no database";
}

TEST_F(ItemsCommandTest, UnreadableDatabaseFails)
{
    // 4096 bytes of 'x' are not a database the store can open, so the listing fails with
    // kExitFailed and reports the open error.
    QFile file(m_home.FilePath(u"DB1.MDB"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const TCliRun run = Run({u"items"_s});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_TRUE(run.err.contains(u"打开数据库失败，错误信息："_s)) << run.err.toStdString();
}

} // namespace
