/*
 * Records each save batch before its rows are appended to a save file and settles the batches that
 * a killed run left. Begin writes the row bytes and their file offset under the run's ID. Complete
 * deletes the saved rows together with the record, and Cancel drops only the record. At start-up,
 * Recover compares each dead run's recorded bytes with the file. Rows found in place are deleted
 * from the list, the others wait again, and a half-written last row is cut off when the file is
 * provably the same one.
 */
#include "store/save_batches.h"

#include <map>

#include <sys/file.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "store/item_database.h"
#include "store/run_lease.h"
#include "store/sql_statement.h"
#include "support/file_write.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Inside a write transaction of this thread.
TStatus DropBatch(TItemDatabase& database, const QString& runId, const QString& saveFile,
                  bool deleteRows)
{
    // An empty runId also matches batches whose RunId is NULL, through COALESCE.
    if (deleteRows) {
        if (const auto deleted = database.RunStatement(
                u"DELETE FROM baby WHERE ID IN (SELECT RowId FROM save_batch WHERE SaveFile = ? "
                u"AND COALESCE(RunId, '') = ?)"_s,
                {saveFile, runId});
            !deleted)
            return deleted.Error();
    }
    if (const auto dropped = database.RunStatement(
            u"DELETE FROM save_batch WHERE SaveFile = ? AND COALESCE(RunId, '') = ?"_s,
            {saveFile, runId});
        !dropped)
        return dropped.Error();
    return {};
}

// One row of a left batch: its list ID and the bytes it was to write.
struct TLeftRow
{
    qint64 id = 0;
    QByteArray bytes;
    bool known = false; // recorded by a program that kept the row's bytes
};

// One left batch: the run that wrote it, its save file, the file's identity and the offset of its
// first row.
struct TLeftBatch
{
    QString runId;
    QString saveFile;
    QString fileId;
    qint64 offset = -1;
    QList<TLeftRow> rows;
};

// What of a left batch is in its file.
struct TSettlement
{
    QList<qint64> written; // rows whose bytes are in the file where the batch put them
    QList<qint64> waiting; // rows that wait again
    qint64 cutAt = -1;     // the file is cut here: the rest is the start of the batch's next row
    bool foreign = false;  // the file holds bytes after the batch that are not proven its own
};

// Example: offset 100, rows of 10 and 20 bytes, file size 125. Row 1 matches bytes 100 to 110 and
// is written, so end becomes 110. Row 2 needs 130, which exceeds 125, so it waits. The same file's
// 15-byte tail equals row 2's first 15 bytes, so cutAt is 110.
TSettlement Settle(const TLeftBatch& batch, QFile* file)
{
    TSettlement settlement;
    // Without a file, size is -1, so the scan is skipped and every row waits again.
    const qint64 size = file ? file->size() : -1;
    qint64 end = batch.offset;
    qsizetype next = 0;
    if (file && end <= size && file->seek(end)) {
        for (; next < batch.rows.size(); ++next) {
            const TLeftRow& row = batch.rows[next];
            if (!row.known || end + row.bytes.size() > size)
                break;
            if (file->read(row.bytes.size()) != row.bytes)
                break;
            settlement.written.append(row.id);
            end += row.bytes.size();
        }
    }
    for (qsizetype i = next; i < batch.rows.size(); ++i)
        settlement.waiting.append(batch.rows[i].id);
    // There is nothing to cut when the file ends exactly where the matched rows end or every row
    // matched.
    if (!file || size == end || next == batch.rows.size())
        return settlement;
    // A tail that reaches the end of the file and is the beginning of the batch's next row is
    // the row the program was writing when it died: cut only from the same file.
    const TLeftRow& cut = batch.rows[next];
    const bool sameFile = !batch.fileId.isEmpty() && batch.fileId == FileIdentity(file->handle());
    if (sameFile && cut.known && end < size && size - end < cut.bytes.size() && file->seek(end) &&
        file->read(size - end) == cut.bytes.first(size - end)) {
        settlement.cutAt = end;
        return settlement;
    }
    settlement.foreign = true;
    return settlement;
}

} // namespace

TStatus TSaveBatches::Begin(const QString& runId, const QString& saveFile, const QString& fileId,
                            qint64 offset, const QList<TRow>& rows)
{
    return m_database.InWriteTransaction([&](QSqlDatabase&) -> TStatus {
        // A batch of the same run and file that was still recorded is replaced, not appended to.
        if (TStatus dropped = DropBatch(m_database, runId, saveFile, false); !dropped)
            return dropped;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Seq keeps the rows in file order, which Recover reads back to compare them one after
            // another.
            if (const auto added = m_database.RunStatement(
                    u"INSERT INTO save_batch (SaveFile, FileOffset, Seq, RowId, Bytes, RunId, "
                    u"FileId, Content) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    {saveFile, offset, qint64(i), rows[i].id, qint64(rows[i].bytes.size()), runId,
                     fileId, rows[i].bytes});
                !added)
                return added.Error();
        }
        return {};
    });
}

TStatus TSaveBatches::Complete(const QString& runId, const QString& saveFile)
{
    // The rows are on the disk by now and the batch's record was: should a power loss undo
    // this commit, the next start finds the batch and settles it from the file.
    return m_database.InWriteTransaction(
        [&](QSqlDatabase&) -> TStatus { return DropBatch(m_database, runId, saveFile, true); },
        TCommitSync::Deferred);
}

TStatus TSaveBatches::Cancel(const QString& runId, const QString& saveFile)
{
    // The rows stay in the list and the record goes.
    return m_database.InWriteTransaction(
        [&](QSqlDatabase&) -> TStatus { return DropBatch(m_database, runId, saveFile, false); });
}

TResult<QStringList> TSaveBatches::Recover()
{
    std::map<std::pair<QString, QString>, TLeftBatch> batches;
    {
        TResult<QSqlDatabase> db = m_database.Connection();
        if (!db)
            return db.Error();
        QSqlQuery query(db.Value());
        query.setForwardOnly(true);
        if (TStatus read = RunSql(query, u"SELECT COALESCE(RunId, ''), SaveFile, FileOffset, "
                                         u"COALESCE(FileId, ''), RowId, Content FROM save_batch "
                                         u"ORDER BY RunId, SaveFile, Seq"_s);
            !read)
            return read.Error();
        while (query.next()) {
            const QString runId = query.value(0).toString();
            const QString saveFile = query.value(1).toString();
            // Rows are grouped by run and save file; offset and file identity are the same on
            // every row of a batch, as Begin wrote them.
            TLeftBatch& batch = batches[{runId, saveFile}];
            batch.runId = runId;
            batch.saveFile = saveFile;
            batch.offset = query.value(2).toLongLong();
            batch.fileId = query.value(3).toString();
            const QVariant content = query.value(5);
            batch.rows.append(
                {query.value(4).toLongLong(), content.toByteArray(), !content.isNull()});
        }
    }

    const QString dataFolder = QFileInfo(m_database.Path()).absolutePath();
    QStringList notes;
    for (const auto& [key, batch] : batches) {
        // The rows of a run that still lives stay its own.
        if (TRunLease::IsAlive(dataFolder, batch.runId))
            continue;
        const QString shownFile = QDir::toNativeSeparators(batch.saveFile);
        QFile file(batch.saveFile);
        // A save file another program holds is being written now: it is settled once free.
        const bool opened = QFileInfo(batch.saveFile).isFile() && file.open(QIODevice::ReadWrite);
        // An exclusive lock that fails means another program holds the file; the batch stays
        // recorded for a later start.
        if (opened && flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        const TSettlement settlement = Settle(batch, opened ? &file : nullptr);
        // When the cut fails, the batch is still settled and the user is told to remove the
        // partial line.
        if (settlement.cutAt >= 0 && !file.resize(settlement.cutAt)) {
            notes.append(u"保存文件“%1”末尾留有不完整的一行，导入前请删除它（%2）。"_s.arg(
                shownFile, file.errorString()));
        }
        if (opened)
            flock(file.handle(), LOCK_UN);
        // One transaction per batch: written rows are deleted, waiting rows are released and the
        // record is dropped together. IDs go in chunks of kIdsPerStatement.
        const TStatus settled = m_database.InWriteTransaction([&](QSqlDatabase& db) -> TStatus {
            QSqlQuery query(db);
            for (qsizetype start = 0; start < settlement.written.size();
                 start += kIdsPerStatement) {
                const QList<qint64> chunk = settlement.written.mid(start, kIdsPerStatement);
                if (TStatus deleted = RunSql(query,
                                             u"DELETE FROM baby WHERE ID IN ("_s +
                                                 Placeholders(chunk.size()) + u')',
                                             ToVariants(chunk));
                    !deleted)
                    return deleted;
            }
            for (qsizetype start = 0; start < settlement.waiting.size();
                 start += kIdsPerStatement) {
                const QList<qint64> chunk = settlement.waiting.mid(start, kIdsPerStatement);
                if (TStatus released = RunSql(query,
                                              u"UPDATE baby SET IsDL = 0, TakenBy = NULL WHERE "
                                              u"ID IN ("_s +
                                                  Placeholders(chunk.size()) + u')',
                                              ToVariants(chunk));
                    !released)
                    return released;
            }
            query.finish();
            return DropBatch(m_database, batch.runId, batch.saveFile, false);
        });
        // Batches settled before a failure stay committed; their notes are lost with the error.
        if (!settled)
            return settled.Error();
        if (!settlement.written.isEmpty()) {
            notes.append(
                u"上次下载中断时已写入保存文件“%1”的 %2 个宝贝已从宝贝列表中删除。"_s.arg(shownFile)
                    .arg(settlement.written.size()));
        }
        if (settlement.foreign) {
            notes.append(
                u"保存文件“%1”在上次下载中断之后已被改动或替换，程序没有改动它；上次未能确认写入"
                u"的 %2 个宝贝仍在宝贝列表中等待下载，导入前请检查该文件末尾是否有重复或不完整的"
                u"一行。"_s.arg(shownFile)
                    .arg(settlement.waiting.size()));
        }
    }
    return notes;
}

} // namespace shopharvest
