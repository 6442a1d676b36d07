// Rows on their way into a save file when the program dies: the next start leaves each row
// either in the file or in the item list, never in both, and cuts nothing of the file that is
// not proven to be the batch's own.
#include "store/save_batches.h"

#include <sys/file.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "store/item_store.h"
#include "store/run_lease.h"
#include "support/file_write.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

const QByteArray kHeader(16, 'h');
const QByteArray kRows[] = {QByteArray(10, 'a'), QByteArray(20, 'b'), QByteArray(30, 'c')};
// What another program appended to the same file.
const QByteArray kOthers(110, 'x');

class SaveBatchesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_saveFile = m_dir.filePath(u"shop.csv"_s);
        Reopen();
        for (int i = 1; i <= 3; ++i) {
            const TResult<qint64> id = m_store->List().InsertListRow(
                u"宝贝"_s + QString::number(i), u"1"_s, m_saveFile,
                u"http://item.taobao.com/item.htm?id="_s + QString::number(i));
            ASSERT_TRUE(id.Ok()) << id.ErrorText().toStdString();
            m_ids.append(id.Value());
        }
        WriteFile(kHeader);
    }
    void TearDown() override { m_store.reset(); }

    // The three rows, taken by runId, are on their way into the file after its header.
    void BeginBatch(const QString& runId)
    {
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(m_store->List().TakeNextRow(m_saveFile, {}, runId).result,
                      TTakeResult::Taken);
        }
        QFile file(m_saveFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(TSaveBatches(m_store->Database())
                        .Begin(runId, m_saveFile, FileIdentity(file.handle()), kHeader.size(),
                               {{m_ids[0], kRows[0]}, {m_ids[1], kRows[1]}, {m_ids[2], kRows[2]}}));
    }

    // A new start of the program on the same data folder.
    qint64 Reopen()
    {
        m_store.reset();
        m_store = std::make_unique<TItemStore>(TItemDatabase::DatabasePathIn(m_dir.path()));
        const TResult<qint64> opened = m_store->Open();
        EXPECT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
        return opened.ValueOr(-1);
    }

    // The same file, written anew in place.
    void WriteFile(const QByteArray& bytes)
    {
        QFile file(m_saveFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Another file put in the save file's place.
    void ReplaceFile(const QByteArray& bytes) { ASSERT_TRUE(WriteFileWhole(m_saveFile, bytes)); }

    QByteArray FileBytes() const
    {
        QFile file(m_saveFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QList<qint64> WaitingIds()
    {
        QList<qint64> ids;
        const TResult<QList<TItemRow>> rows = m_store->List().ListAllRows({});
        EXPECT_TRUE(rows.Ok());
        for (const TItemRow& row : rows.ValueOr({})) {
            EXPECT_FALSE(row.taken) << row.id;
            ids.append(row.id);
        }
        return ids;
    }

    QTemporaryDir m_dir;
    QString m_saveFile;
    std::unique_ptr<TItemStore> m_store;
    QList<qint64> m_ids;
};

struct TReachedCase
{
    const char* name;
    QByteArray fileAfterHeader; // what follows the header when the next program starts
    bool replaced;              // another file was put in the save file's place
    int waiting;                // rows left waiting in the list (the last ones)
    QByteArray keptAfterHeader; // what follows the header afterwards
    bool toldLeftAlone;
};

class SaveBatchesReached : public SaveBatchesTest, public testing::WithParamInterface<TReachedCase>
{
};

TEST_P(SaveBatchesReached, WhatIsProvenInTheFileDecides)
{
    const TReachedCase& c = GetParam();
    BeginBatch(kEndedRun);
    if (c.replaced)
        ReplaceFile(kHeader + c.fileAfterHeader);
    else
        WriteFile(kHeader + c.fileAfterHeader);
    EXPECT_EQ(Reopen(), c.waiting);
    EXPECT_EQ(WaitingIds(), m_ids.mid(3 - c.waiting));
    EXPECT_EQ(FileBytes(), kHeader + c.keptAfterHeader);
    const QString notes = m_store->RecoveryNotes().join(u'\n');
    EXPECT_EQ(notes.contains(u"程序没有改动它"_s), c.toldLeftAlone) << notes.toStdString();

    // Settled once: the next start finds nothing to do.
    EXPECT_EQ(Reopen(), c.waiting);
    EXPECT_TRUE(m_store->RecoveryNotes().isEmpty());
}

const QByteArray kAll = kRows[0] + kRows[1] + kRows[2];

INSTANTIATE_TEST_SUITE_P(
    Kills, SaveBatchesReached,
    testing::Values(
        TReachedCase{"BeforeTheAppend", {}, false, 3, {}, false},
        TReachedCase{"AfterTheWholeAppend", kAll, false, 0, kAll, false},
        TReachedCase{"InsideTheFirstRow", kRows[0].first(4), false, 3, {}, false},
        TReachedCase{"InsideTheThirdRow", kRows[0] + kRows[1] + kRows[2].first(7), false, 1,
                     kRows[0] + kRows[1], false},
        // Another data folder merged into the file after the kill: its rows are not cut.
        TReachedCase{"OthersAppendedAfterTheKill", kOthers, false, 3, kOthers, true},
        // A copied data folder whose run went on and completed the file.
        TReachedCase{"TheFileWentOnAfterTheBatch", kAll + kOthers, false, 0, kAll + kOthers, false},
        TReachedCase{"OthersAfterACutRow", kRows[0] + kRows[2].first(7) + kOthers, false, 2,
                     kRows[0] + kRows[2].first(7) + kOthers, true},
        // The bytes look like the start of the row, but the file is another one now.
        TReachedCase{"AnotherFileInItsPlace", kRows[0].first(4), true, 3, kRows[0].first(4), true}),
    [](const auto& info) { return std::string(info.param.name); });

// A save file that another program holds is being written by it now: its batch is not
// touched.
TEST_F(SaveBatchesTest, AFileBeingWrittenIsLeftAlone)
{
    BeginBatch(kEndedRun);
    WriteFile(kHeader + kRows[0] + kRows[1].first(7));
    QFile holder(m_saveFile);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    ASSERT_EQ(flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Reopen(), 3);
    EXPECT_EQ(FileBytes().size(), kHeader.size() + 17);
    flock(holder.handle(), LOCK_UN);
    holder.close();

    // Once it is free, the next start settles it.
    EXPECT_EQ(Reopen(), 2);
    EXPECT_EQ(FileBytes(), kHeader + kRows[0]);
}

// The batch of a run that still lives is that run's own: no other program settles it, and
// neither its rows in the batch nor its other taken rows wait again before it ends.
TEST_F(SaveBatchesTest, ALivingRunKeepsItsBatchAndRows)
{
    TResult<std::unique_ptr<TRunLease>> lease = TRunLease::Take(m_dir.path());
    ASSERT_TRUE(lease.Ok()) << lease.ErrorText().toStdString();
    const QString run = lease.Value()->Id();
    ASSERT_TRUE(TRunLease::IsAlive(m_dir.path(), run));
    BeginBatch(run);
    WriteFile(kHeader + kRows[0].first(4));
    ASSERT_TRUE(m_store->List().InsertListRow(u"宝贝4"_s, u"1"_s, m_saveFile, u"l4"_s).Ok());
    ASSERT_EQ(m_store->List().TakeNextRow(m_saveFile, {}, run).result, TTakeResult::Taken);

    Reopen();
    EXPECT_EQ(FileBytes(), kHeader + kRows[0].first(4));
    ASSERT_TRUE(m_store->List().ReleaseRowsOfEndedRuns().Ok());
    TResult<qint64> waiting = m_store->List().CountWaitingRows(m_saveFile, {});
    EXPECT_EQ(waiting.ValueOr(-1), 0);

    // The run's own end gives back its rows but those of the batch.
    EXPECT_EQ(m_store->List().ReleaseRunRows(run).ValueOr(-1), 1);

    // Once the run is gone, its batch is settled like any other.
    lease.Value().reset();
    EXPECT_FALSE(TRunLease::IsAlive(m_dir.path(), run));
    EXPECT_EQ(Reopen(), 4);
    EXPECT_EQ(FileBytes(), kHeader);
    EXPECT_EQ(m_store->List().CountWaitingRows(m_saveFile, {}).ValueOr(-1), 4);
}

} // namespace
