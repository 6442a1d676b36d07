/*
 * Keeps per-run records of description-image downloads in the images or wapimages table, so that
 * concurrent workers download each web address once. ClaimImage answers Download, Reuse or
 * NotReady by trying an insert, then a reclaim of a settled row, then a read of the row. A
 * Download owner must later call SettleImage or FailImage; both mark the row ready and wake
 * threads blocked in WaitForRelease. Every statement matches the owner's run id through COALESCE,
 * so a missing run id matches the empty one.
 */
#include "store/image_ledger.h"

#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QVariant>

#include "store/item_database.h"
#include "store/run_lease.h"
#include "store/sql_statement.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

QString ImageTableName(TImageTable table)
{
    return table == TImageTable::Wireless ? u"wapimages"_s : u"images"_s;
}

// Keeps only whether the change ran and drops the count of changed rows, so an update that matched
// no row still succeeds.
TStatus ToStatus(const TResult<qint64>& changed)
{
    if (!changed)
        return changed.Error();
    return {};
}

} // namespace

TImageLedger::TImageLedger(TItemDatabase& database) : m_database(database)
{}

TImageClaim TImageLedger::ClaimImage(const QString& webAddress, TImageTable table, bool reuseKnown,
                                     const TImageOwner& owner)
{
    // kind stays Failed, its default, when no connection can be had.
    TImageClaim claim;
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db) {
        claim.error = db.ErrorText();
        return claim;
    }
    const QString name = ImageTableName(table);
    QSqlQuery query(db.Value());
    // Marks the claim Failed with the statement's error and hands back a copy for the caller to
    // return.
    auto failed = [&claim](const TStatus& status) {
        claim.kind = TImageClaim::Failed;
        claim.error = status.ErrorText();
        return claim;
    };

    // A new address of the run: the unique index lets exactly one caller insert it.
    const QString insert = u"INSERT OR IGNORE INTO "_s + name +
                           u" (weburl, RunId, Worker, IsSuccess, IsReady, DeleteWH) "
                           u"VALUES (?, COALESCE(?, ''), ?, 1, 0, 0)"_s;
    // A settled address is claimed again when it is to be downloaded again: always without
    // reuse, and with reuse when it succeeded without a local file.
    const QString reclaim =
        u"UPDATE "_s + name +
        u" SET IsReady = 0, Worker = ? WHERE weburl = ? AND RunId = COALESCE(?, '') "
        u"AND COALESCE(IsReady, 0) <> 0 "
        u"AND (? = 0 OR (COALESCE(IsSuccess, 0) <> 0 AND COALESCE(localurl, '') = '')) "
        u"RETURNING ID"_s;
    const QString select = u"SELECT IsReady, DeleteWH, localurl, replaceurl, IsSuccess FROM "_s +
                           name + u" WHERE weburl = ? AND RunId = COALESCE(?, '') LIMIT 1"_s;

    // A row can change between the statements (settled, or the table emptied); a few rounds
    // settle that, and a caller told NotReady asks again anyway.
    for (int round = 0; round < 3; ++round) {
        if (TStatus ran = RunSql(query, insert, {webAddress, owner.runId, owner.worker}); !ran)
            return failed(ran);
        // One affected row means this call inserted the address; zero means a row of this run
        // already holds it.
        if (query.numRowsAffected() == 1) {
            claim.kind = TImageClaim::Download;
            claim.succeeded = true;
            return claim;
        }
        // reuseKnown is bound as the last value: with 0 the reclaim takes any settled row, with 1
        // only a row that succeeded yet has no local file.
        if (TStatus ran = RunSql(query, reclaim,
                                 {owner.worker, webAddress, owner.runId, reuseKnown ? 1 : 0});
            !ran)
            return failed(ran);
        const bool reclaimed = query.next();
        // Releases the RETURNING statement before the query is reused for the select.
        query.finish();
        if (reclaimed) {
            claim.kind = TImageClaim::Download;
            claim.succeeded = true;
            return claim;
        }
        if (TStatus ran = RunSql(query, select, {webAddress, owner.runId}); !ran)
            return failed(ran);
        // No row now means it was deleted after the insert was ignored, so the next round may
        // insert it.
        if (!query.next())
            continue;
        const bool ready = query.value(0).toLongLong() != 0;
        if (!ready) {
            claim.kind = TImageClaim::NotReady;
            return claim;
        }
        const bool succeeded = query.value(4).toLongLong() != 0;
        const QString localName = query.value(2).toString();
        // A row the reclaim should have taken means the row changed between the statements, so the
        // round starts again.
        if (!reuseKnown || (succeeded && localName.isEmpty()))
            continue;
        // For example, with reuseKnown set, a row FailImage settled (IsSuccess 0, empty localurl)
        // is not reclaimed and lands here, reused with succeeded false.
        claim.kind = TImageClaim::Reuse;
        claim.deleteWidthHeight = query.value(1).toLongLong() != 0;
        claim.localName = localName;
        claim.replacement = query.value(3).toString();
        claim.succeeded = succeeded;
        return claim;
    }
    // Three rounds without a clear outcome end as NotReady, so the caller asks again.
    claim.kind = TImageClaim::NotReady;
    return claim;
}

TStatus TImageLedger::SettleImage(const QString& webAddress, const QString& localName,
                                  TImageTable table, bool deleteWidthHeight,
                                  const QString& replacement, const TImageOwner& owner)
{
    // IsSuccess is left as it is; only FailImage clears it.
    const QString sql = u"UPDATE "_s + ImageTableName(table) +
                        u" SET IsReady = 1, DeleteWH = ?, localurl = ?, replaceurl = ? "
                        u"WHERE weburl = ? AND RunId = COALESCE(?, '')"_s;
    const TStatus settled = ToStatus(m_database.Change(
        sql, {deleteWidthHeight ? 1 : 0, localName, replacement, webAddress, owner.runId}));
    // Wakes waiters even when the update failed, so they look at the row again.
    m_released.wakeAll();
    return settled;
}

TStatus TImageLedger::FailImage(const QString& webAddress, TImageTable table,
                                const TImageOwner& owner)
{
    const QString sql = u"UPDATE "_s + ImageTableName(table) +
                        u" SET IsReady = 1, DeleteWH = 0, localurl = '', replaceurl = '', "
                        u"IsSuccess = 0 WHERE weburl = ? AND RunId = COALESCE(?, '')"_s;
    const TStatus failed = ToStatus(m_database.Change(sql, {webAddress, owner.runId}));
    m_released.wakeAll();
    return failed;
}

void TImageLedger::WaitForRelease(std::chrono::milliseconds timeout)
{
    QMutexLocker lock(&m_releaseMutex);
    // Returns on a wake or when the deadline passes, without saying which; the caller claims again
    // either way.
    m_released.wait(&m_releaseMutex, QDeadlineTimer(timeout));
}

TStatus TImageLedger::ClearEndedRuns(const QString& dataFolder)
{
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return db.Error();
    QStringList ended;
    {
        QSqlQuery query(db.Value());
        if (TStatus ran = RunSql(query, u"SELECT RunId FROM images UNION "
                                        u"SELECT RunId FROM wapimages"_s);
            !ran)
            return ran;
        while (query.next()) {
            const QString runId = query.value(0).toString();
            // Each distinct run id from either table is checked once against its lease in
            // dataFolder.
            if (!TRunLease::IsAlive(dataFolder, runId))
                ended.append(runId);
        }
    }
    // A failed delete stops the loop and returns its error, leaving the rows of later runs in
    // place.
    for (const QString& runId : std::as_const(ended)) {
        for (const QString& table : {u"images"_s, u"wapimages"_s}) {
            // An earlier program's rows name no run.
            if (TStatus removed = ToStatus(m_database.Change(
                    u"DELETE FROM "_s + table + u" WHERE COALESCE(RunId, '') = COALESCE(?, '')"_s, {runId}));
                !removed)
                return removed;
        }
    }
    return {};
}

} // namespace shopharvest
