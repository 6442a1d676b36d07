// Storing list pages: one multi-row insert per page in one transaction, statements kept per
// connection, writers taking turns, the commit sync of a page, and a writer killed half-way.
#include "store/item_store.h"

#include <latch>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "store/store_messages.h"
#include "common/side_connection.h"
#include "list_page_rows.h"

using namespace shopharvest;
using shopharvest::test::kPageSaveFile;
using shopharvest::test::ListPageLink;
using shopharvest::test::ListPageRows;
using shopharvest::test::TSideConnection;

namespace {

class ListPagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_path = TItemDatabase::DatabasePathIn(m_dir.path());
        m_store = std::make_unique<TItemStore>(m_path);
        const TResult<qint64> opened = m_store->Open();
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
    }

    // The rows of every page, by page number, in ID order.
    std::map<int, QList<TItemRow>> RowsByPage()
    {
        static const QRegularExpression name(u"^page (\\d+) row \\d+$"_s);
        std::map<int, QList<TItemRow>> pages;
        const TResult<QList<TItemRow>> rows = m_store->List().ListAllRows({});
        EXPECT_TRUE(rows.Ok()) << rows.ErrorText().toStdString();
        for (const TItemRow& row : rows.ValueOr({})) {
            const QRegularExpressionMatch match = name.match(row.name);
            EXPECT_TRUE(match.hasMatch()) << row.name.toStdString();
            pages[match.captured(1).toInt()].append(row);
        }
        return pages;
    }

    // The page's rows are the ones it was stored with, in its order, under consecutive IDs.
    static void ExpectWholePage(int page, const QList<TItemRow>& stored, int rows)
    {
        SCOPED_TRACE("page " + std::to_string(page));
        const QList<TNewListRow> expected = ListPageRows(page, rows);
        ASSERT_EQ(stored.size(), expected.size());
        for (qsizetype i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(stored[i].name, expected[i].name);
            EXPECT_EQ(stored[i].link, expected[i].link);
            EXPECT_EQ(stored[i].price, expected[i].price);
            EXPECT_EQ(stored[i].fileName, u"pages"_s);
            if (i > 0) {
                EXPECT_EQ(stored[i].id, stored[i - 1].id + 1);
            }
        }
    }

    int Synchronous()
    {
        TResult<QSqlDatabase> db = m_store->Database().Connection();
        EXPECT_TRUE(db.Ok());
        QSqlQuery query(db.Value());
        EXPECT_TRUE(query.exec(u"PRAGMA synchronous"_s) && query.next());
        return query.value(0).toInt();
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<TItemStore> m_store;
};

// Pages of every size against the 100 rows one insert statement takes.
TEST_F(ListPagesTest, PagesOfEveryRowCountKeepTheirRowsAndOrder)
{
    const struct
    {
        const char* name;
        int rows;
    } cases[] = {
        {"one row", 1},
        {"a page", 20},
        {"a full statement", 100},
        {"one row past a statement", 101},
        {"three statements", 250},
        {"a page again, its statement kept", 20},
        {"no rows", 0},
    };
    int page = 0;
    for (const auto& [name, rows] : cases) {
        SCOPED_TRACE(name);
        ++page;
        const TResult<qint64> lastId =
            m_store->List().InsertListRows(kPageSaveFile, ListPageRows(page, rows));
        ASSERT_TRUE(lastId.Ok()) << lastId.ErrorText().toStdString();
        const std::map<int, QList<TItemRow>> pages = RowsByPage();
        if (rows == 0) {
            EXPECT_EQ(lastId.Value(), 0);
            EXPECT_EQ(pages.count(page), 0u);
            continue;
        }
        ASSERT_EQ(pages.count(page), 1u);
        ExpectWholePage(page, pages.at(page), rows);
        EXPECT_EQ(lastId.Value(), pages.at(page).last().id);
    }
}

// A row the database refuses takes its whole page back, in any statement of the page; the
// writer's turn, transaction and kept statements are then free for the page's retry.
TEST_F(ListPagesTest, RefusedRowTakesBackItsWholePage)
{
    // Stored first, so that the insert statements are kept before the trigger exists.
    ASSERT_TRUE(m_store->List().InsertListRows(kPageSaveFile, ListPageRows(1, 20)).Ok());
    TSideConnection side(m_path);
    side.Exec(u"CREATE TRIGGER refuse BEFORE INSERT ON baby WHEN NEW.\"宝贝名称\" = 'refused' "
              u"BEGIN SELECT RAISE(ABORT, 'row refused'); END"_s);

    const struct
    {
        const char* name;
        int rows;
        int refused;
    } cases[] = {
        {"first row", 20, 0},
        {"last row", 20, 19},
        {"second statement of a page", 150, 120},
    };
    int page = 1;
    for (const auto& [name, rows, refused] : cases) {
        SCOPED_TRACE(name);
        ++page;
        QList<TNewListRow> pageRows = ListPageRows(page, rows);
        pageRows[refused].name = u"refused"_s;
        const TResult<qint64> failed = m_store->List().InsertListRows(kPageSaveFile, pageRows);
        ASSERT_FALSE(failed.Ok());
        EXPECT_EQ(failed.ErrorKind(), TFailure::Database);
        EXPECT_TRUE(failed.ErrorText().startsWith(kInsertRowFailed))
            << failed.ErrorText().toStdString();
        EXPECT_TRUE(failed.ErrorText().contains(u"row refused"))
            << failed.ErrorText().toStdString();
        EXPECT_EQ(RowsByPage().count(page), 0u);

        ASSERT_TRUE(m_store->List().InsertListRows(kPageSaveFile, ListPageRows(page, rows)).Ok());
        ExpectWholePage(page, RowsByPage().at(page), rows);
    }
    EXPECT_EQ(RowsByPage().size(), 4u);
}

// Deferred sync holds for its own transaction only: every other write of the connection, in a
// transaction or not, is committed with full sync.
TEST_F(ListPagesTest, CommitSyncLastsOneTransaction)
{
    constexpr int kFull = 2;
    constexpr int kNormal = 1;
    const struct
    {
        const char* name;
        TCommitSync sync;
        int level;
    } cases[] = {
        {"deferred", TCommitSync::Deferred, kNormal},
        {"full after deferred", TCommitSync::Full, kFull},
        {"deferred again", TCommitSync::Deferred, kNormal},
        {"deferred twice in a row", TCommitSync::Deferred, kNormal},
    };
    EXPECT_EQ(Synchronous(), kFull);
    for (const auto& [name, sync, level] : cases) {
        SCOPED_TRACE(name);
        const TResult<int> inside = m_store->Database().InWriteTransaction(
            [](QSqlDatabase& db) -> TResult<int> {
                QSqlQuery query(db);
                if (!query.exec(u"PRAGMA synchronous"_s) || !query.next())
                    return Fail(u"no answer"_s);
                const int answer = query.value(0).toInt();
                query.finish();
                return answer;
            },
            sync);
        ASSERT_TRUE(inside.Ok()) << inside.ErrorText().toStdString();
        EXPECT_EQ(inside.Value(), level);
        EXPECT_EQ(Synchronous(), kFull);
    }
    ASSERT_TRUE(m_store->List().InsertListRows(kPageSaveFile, ListPageRows(1, 5)).Ok());
    EXPECT_EQ(Synchronous(), kFull);
}

// A write transaction started inside another fails at once instead of waiting for its own
// turn; the outer one still commits.
TEST_F(ListPagesTest, NestedWriteTransactionFailsInsteadOfWaiting)
{
    TItemDatabase& database = m_store->Database();
    const TStatus outer = database.InWriteTransaction([&](QSqlDatabase& db) -> TStatus {
        QSqlQuery query(db);
        if (!query.exec(u"INSERT INTO baby (FileName) VALUES ('outer')"_s))
            return Fail(query.lastError().text());
        const TStatus inner = database.InWriteTransaction(
            [](QSqlDatabase&) -> TStatus { return {}; }, TCommitSync::Deferred);
        EXPECT_FALSE(inner.Ok());
        EXPECT_EQ(inner.ErrorKind(), TFailure::Database);
        return {};
    });
    ASSERT_TRUE(outer.Ok()) << outer.ErrorText().toStdString();
    TSideConnection side(m_path);
    EXPECT_EQ(side.Column(u"SELECT COUNT(*) FROM baby WHERE FileName = 'outer'"_s),
              QVariantList{1});
    // The turn was given back: the next transaction of another thread is not kept waiting.
    std::thread other([this] {
        EXPECT_TRUE(m_store->List().InsertListRows(kPageSaveFile, ListPageRows(1, 3)).Ok());
    });
    other.join();
}

// Workers storing pages at once, each page over two statements: no page is interleaved with
// another and every row is there once.
TEST_F(ListPagesTest, PagesOfConcurrentWorkersStayWhole)
{
    constexpr int kWorkers = 8;
    constexpr int kPagesEach = 15;
    constexpr int kRows = 130;
    std::latch start(kWorkers);
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kWorkers; ++worker) {
        workers.emplace_back([&, worker] {
            start.arrive_and_wait();
            for (int i = 0; i < kPagesEach; ++i) {
                const int page = worker * kPagesEach + i + 1;
                const TResult<qint64> stored =
                    m_store->List().InsertListRows(kPageSaveFile, ListPageRows(page, kRows));
                EXPECT_TRUE(stored.Ok()) << stored.ErrorText().toStdString();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    const std::map<int, QList<TItemRow>> pages = RowsByPage();
    ASSERT_EQ(pages.size(), std::size_t(kWorkers * kPagesEach));
    for (const auto& [page, rows] : pages)
        ExpectWholePage(page, rows, kRows);
}

// The store_page_writer program runs the list workers' store path in a process of its own.
class TPageWriter final
{
public:
    TPageWriter(const QString& database, int firstPage, int lastPage, int rows)
    {
        m_process.start(QStringLiteral(STORE_PAGE_WRITER),
                        {database, QString::number(firstPage), QString::number(lastPage),
                         QString::number(rows)});
    }

    // Once the writer has committed `pages` pages, kills it outright (SIGKILL, as a crash or
    // the system would) the moment it reports handing a page over, so that the kill lands
    // while that page is being stored. Gives the last page it committed; 0 when it ended or
    // fell silent before.
    int KillWhileStoring(int pages)
    {
        int committed = 0;
        int lastCommitted = 0;
        for (;;) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(30000))
                return 0;
            bool storing = false;
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                storing = line.startsWith(u"storing ");
                if (line.startsWith(u"stored ")) {
                    lastCommitted = line.mid(7).toInt();
                    ++committed;
                } else {
                    EXPECT_TRUE(storing) << line.toStdString();
                }
            }
            if (committed >= pages && storing)
                break;
        }
        m_process.kill();
        EXPECT_TRUE(m_process.waitForFinished(30000));
        EXPECT_EQ(m_process.exitStatus(), QProcess::CrashExit);
        return lastCommitted;
    }

    bool Finish()
    {
        return m_process.waitForFinished(120000) &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// A writer killed at any moment leaves every page whole or absent and keeps every page it
// committed, though list pages commit with deferred sync; reading the pages again and removing
// duplicate links completes the list with each item once.
TEST_F(ListPagesTest, KilledWriterLeavesWholePagesAndARerunCompletesTheList)
{
    constexpr int kRows = 250; // three statements a page, so that a kill often lands inside one
    m_store.reset();           // the writers alone hold the file
    int nextPage = 1;
    for (const int pagesBeforeKill : {2, 5, 9, 14, 20, 27}) {
        SCOPED_TRACE("killed after " + std::to_string(pagesBeforeKill) + " pages");
        TPageWriter writer(m_path, nextPage, 0, kRows);
        const int committed = writer.KillWhileStoring(pagesBeforeKill);
        ASSERT_GT(committed, 0) << writer.Errors().toStdString();
        EXPECT_EQ(writer.Errors(), QString());

        m_store = std::make_unique<TItemStore>(m_path);
        ASSERT_TRUE(m_store->Open().Ok());
        TSideConnection side(m_path);
        EXPECT_EQ(side.Column(u"PRAGMA integrity_check"_s), QVariantList{u"ok"_s});
        const std::map<int, QList<TItemRow>> pages = RowsByPage();
        for (int page = nextPage; page <= committed; ++page)
            EXPECT_EQ(pages.count(page), 1u) << "committed page " << page << " is missing";
        for (const auto& [page, rows] : pages)
            ExpectWholePage(page, rows, kRows);
        ASSERT_FALSE(pages.empty());
        nextPage = pages.rbegin()->first + 1;
        m_store.reset();
    }

    const int lastPage = nextPage - 1;
    TPageWriter rerun(m_path, 1, lastPage, kRows);
    ASSERT_TRUE(rerun.Finish()) << rerun.Errors().toStdString();
    m_store = std::make_unique<TItemStore>(m_path);
    ASSERT_TRUE(m_store->Open().Ok());
    const TResult<qint64> removed =
        m_store->List().RemoveDuplicates(TDuplicateKey::Link, kPageSaveFile);
    ASSERT_TRUE(removed.Ok()) << removed.ErrorText().toStdString();
    EXPECT_EQ(removed.Value(), qint64(lastPage) * kRows);
    const std::map<int, QList<TItemRow>> pages = RowsByPage();
    ASSERT_EQ(pages.size(), std::size_t(lastPage));
    for (const auto& [page, rows] : pages)
        ExpectWholePage(page, rows, kRows);
    EXPECT_EQ(pages.begin()->second.first().link, ListPageLink(1, 0));
}

} // namespace
