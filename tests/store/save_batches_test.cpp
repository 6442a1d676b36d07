// Rows on their way into a save file when the program dies: the next start leaves each row
// either in the file or in the item list, never in both.
#include "store/save_batches.h"

#include <sys/file.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "store/item_store.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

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
        // Rows of 10, 20 and 30 bytes are on their way into the file after its header.
        ASSERT_TRUE(TSaveBatches(m_store->Database())
                        .Begin(m_saveFile, kHeader.size(),
                               {{m_ids[0], 10}, {m_ids[1], 20}, {m_ids[2], 30}}));
    }
    void TearDown() override { m_store.reset(); }

    // A new start of the program on the same data folder.
    qint64 Reopen()
    {
        m_store.reset();
        m_store = std::make_unique<TItemStore>(TItemDatabase::DatabasePathIn(m_dir.path()));
        const TResult<qint64> opened = m_store->Open();
        EXPECT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
        return opened.ValueOr(-1);
    }

    void WriteFile(const QByteArray& bytes)
    {
        QFile file(m_saveFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    qint64 FileSize() const { return QFileInfo(m_saveFile).size(); }

    QList<qint64> ListedIds()
    {
        QList<qint64> ids;
        const TResult<QList<TItemRow>> rows = m_store->List().ListAllRows({});
        EXPECT_TRUE(rows.Ok());
        for (const TItemRow& row : rows.ValueOr({}))
            ids.append(row.id);
        return ids;
    }

    const QByteArray kHeader = QByteArray(16, 'h');
    QTemporaryDir m_dir;
    QString m_saveFile;
    std::unique_ptr<TItemStore> m_store;
    QList<qint64> m_ids;
};

// Killed in the middle of the third row: the two whole rows leave the list, the cut line
// leaves the file, and the third row waits for the next run.
TEST_F(SaveBatchesTest, WholeLinesLeaveTheListAndACutLineLeavesTheFile)
{
    WriteFile(kHeader + QByteArray(10 + 20 + 7, 'r'));
    EXPECT_EQ(Reopen(), 1);
    EXPECT_EQ(ListedIds(), QList<qint64>{m_ids[2]});
    EXPECT_EQ(FileSize(), kHeader.size() + 30);
    ASSERT_EQ(m_store->RecoveryNotes().size(), 1);
    EXPECT_TRUE(m_store->RecoveryNotes()[0].contains(u" 2 个宝贝"_s));

    // Settled once: the next start finds nothing to do.
    EXPECT_EQ(Reopen(), 1);
    EXPECT_TRUE(m_store->RecoveryNotes().isEmpty());
}

struct TReachedCase
{
    const char* name;
    qint64 appended; // bytes after the header when the program died
    int listed;      // rows left in the list
    qint64 kept;     // bytes after the header afterwards
};

class SaveBatchesReached : public SaveBatchesTest, public testing::WithParamInterface<TReachedCase>
{
};

TEST_P(SaveBatchesReached, WhatReachedTheFileDecides)
{
    WriteFile(kHeader + QByteArray(GetParam().appended, 'r'));
    EXPECT_EQ(Reopen(), GetParam().listed);
    EXPECT_EQ(ListedIds().size(), GetParam().listed);
    EXPECT_EQ(FileSize() - kHeader.size(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Kills, SaveBatchesReached,
                         testing::Values(TReachedCase{"BeforeTheAppend", 0, 3, 0},
                                         TReachedCase{"AfterTheWholeAppend", 60, 0, 60},
                                         TReachedCase{"InsideTheFirstRow", 4, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save file that another program holds is being written by it now: its batch is not
// touched.
TEST_F(SaveBatchesTest, AFileBeingWrittenIsLeftAlone)
{
    WriteFile(kHeader + QByteArray(10 + 20 + 7, 'r'));
    QFile holder(m_saveFile);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    ASSERT_EQ(flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Reopen(), 3);
    EXPECT_EQ(FileSize(), kHeader.size() + 37);
    flock(holder.handle(), LOCK_UN);
    holder.close();

    // Once it is free, the next start settles it.
    EXPECT_EQ(Reopen(), 1);
}

} // namespace
