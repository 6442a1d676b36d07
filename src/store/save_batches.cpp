#include "store/save_batches.h"

#include <sys/file.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "store/item_database.h"
#include "store/sql_statement.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Inside a write transaction of this thread.
TStatus DropBatch(TItemDatabase& database, const QString& saveFile, bool deleteRows)
{
    if (deleteRows) {
        if (const auto deleted = database.RunStatement(
                u"DELETE FROM baby WHERE ID IN (SELECT RowId FROM save_batch WHERE SaveFile = ?)"_s,
                {saveFile});
            !deleted)
            return deleted.Error();
    }
    if (const auto dropped =
            database.RunStatement(u"DELETE FROM save_batch WHERE SaveFile = ?"_s, {saveFile});
        !dropped)
        return dropped.Error();
    return {};
}

struct TLeftBatch
{
    qint64 offset = -1;
    QList<TSaveBatches::TRow> rows;
};

} // namespace

TStatus TSaveBatches::Begin(const QString& saveFile, qint64 offset, const QList<TRow>& rows)
{
    return m_database.InWriteTransaction([&](QSqlDatabase&) -> TStatus {
        if (TStatus dropped = DropBatch(m_database, saveFile, false); !dropped)
            return dropped;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (const auto added = m_database.RunStatement(
                    u"INSERT INTO save_batch (SaveFile, FileOffset, Seq, RowId, Bytes) "
                    u"VALUES (?, ?, ?, ?, ?)"_s,
                    {saveFile, offset, qint64(i), rows[i].id, rows[i].bytes});
                !added)
                return added.Error();
        }
        return {};
    });
}

TStatus TSaveBatches::Complete(const QString& saveFile)
{
    // The rows are on the disk by now and the batch's record was: should a power loss undo
    // this commit, the next start finds the batch and settles it from the file.
    return m_database.InWriteTransaction(
        [&](QSqlDatabase&) -> TStatus { return DropBatch(m_database, saveFile, true); },
        TCommitSync::Deferred);
}

TStatus TSaveBatches::Cancel(const QString& saveFile)
{
    return m_database.InWriteTransaction(
        [&](QSqlDatabase&) -> TStatus { return DropBatch(m_database, saveFile, false); });
}

TResult<QStringList> TSaveBatches::Recover()
{
    std::map<QString, TLeftBatch> batches;
    {
        TResult<QSqlDatabase> db = m_database.Connection();
        if (!db)
            return db.Error();
        QSqlQuery query(db.Value());
        if (TStatus read = RunSql(query, u"SELECT SaveFile, FileOffset, RowId, Bytes FROM "
                                         u"save_batch ORDER BY SaveFile, Seq"_s);
            !read)
            return read.Error();
        while (query.next()) {
            TLeftBatch& batch = batches[query.value(0).toString()];
            batch.offset = query.value(1).toLongLong();
            batch.rows.append({query.value(2).toLongLong(), query.value(3).toLongLong()});
        }
    }

    QStringList notes;
    for (const auto& [saveFile, batch] : batches) {
        QFile file(saveFile);
        // A save file another program holds is being written now: its batch is its own.
        const bool opened = file.exists() && file.open(QIODevice::ReadWrite);
        if (opened && flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // The rows whose lines are whole in the file made it; the first one that did not ends
        // what is kept.
        const qint64 size = opened ? file.size() : 0;
        qint64 end = batch.offset;
        QList<qint64> written;
        for (const TSaveBatches::TRow& row : batch.rows) {
            if (end + row.bytes > size)
                break;
            end += row.bytes;
            written.append(row.id);
        }
        if (opened && size > end && end >= batch.offset && !file.resize(end)) {
            notes.append(u"保存文件“%1”末尾留有不完整的一行，导入前请删除它（%2）。"_s.arg(
                QDir::toNativeSeparators(saveFile), file.errorString()));
        }
        if (opened)
            flock(file.handle(), LOCK_UN);
        const TStatus settled = m_database.InWriteTransaction([&](QSqlDatabase& db) -> TStatus {
            QSqlQuery query(db);
            for (qsizetype start = 0; start < written.size(); start += kIdsPerStatement) {
                const QList<qint64> chunk = written.mid(start, kIdsPerStatement);
                if (TStatus deleted = RunSql(query,
                                             u"DELETE FROM baby WHERE ID IN ("_s +
                                                 Placeholders(chunk.size()) + u')',
                                             ToVariants(chunk));
                    !deleted)
                    return deleted;
            }
            query.finish();
            return DropBatch(m_database, saveFile, false);
        });
        if (!settled)
            return settled.Error();
        if (!written.isEmpty()) {
            notes.append(u"上次下载中断时已写入保存文件“%1”的 %2 个宝贝已从宝贝列表中删除。"_s
                             .arg(QDir::toNativeSeparators(saveFile))
                             .arg(written.size()));
        }
    }
    return notes;
}

} // namespace shopharvest
