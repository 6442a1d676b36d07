/*
 * Reads and writes the rows of table baby for the list and item jobs, always through the shared
 * TItemDatabase: single statements go through Change, RunSql or this thread's connection, and
 * multi-statement writes through InWriteTransaction so that they apply all or none. Every
 * save-file argument is cut to its base name by SaveFileBaseName before it is bound, so paths and
 * bare names match the same rows. Rows wait with IsDL = 0 and are claimed by setting IsDL = 1 and
 * TakenBy to a run ID, and releasing clears both again unless save_batch lists the row. Prices
 * cross the database boundary only through PriceValue and PriceFromValue.
 */
#include "store/item_list.h"

#include <algorithm>

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "store/item_database.h"
#include "store/run_lease.h"
#include "store/sql_statement.h"
#include "store/store_messages.h"
#include "support/sql_keywords.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// Column names of table baby, spelled with the item word as stored.
const QString kNameColumn = QStringLiteral("宝贝名称");
const QString kPriceColumn = QStringLiteral("宝贝价格");
const QString kLinkColumn = QStringLiteral("宝贝链接");

// Prices are bound as numbers, rounded to the cent as the DECIMAL(14,2) column keeps them.
QVariant PriceValue(TMoney price)
{
    // Units are divided by the units per cent to give whole cents, and the double is cents / 100,
    // so the bound number never carries more than two decimals.
    const qint64 cents = RoundToCent(price).units / (TMoney::kScale / 100);
    return QVariant(double(cents) / 100.0);
}

std::optional<TMoney> PriceFromValue(const QVariant& value)
{
    // A NULL price (a row added by address) stays absent, unlike a value that is not a number,
    // which becomes a default TMoney.
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double amount = value.toDouble(&ok);
    if (!ok)
        return TMoney{};
    // Rounds to the nearest cent before scaling back: a stored 19.99 gives 1999 cents, and 12.345
    // gives qRound64(1234.5) = 1235 cents.
    return TMoney::FromUnits(qRound64(amount * 100.0) * (TMoney::kScale / 100));
}

TItemRow RowFromQuery(const QSqlQuery& query)
{
    // Reads columns by position, so the order must match the SELECT in SelectRows: ID, name,
    // price, link, FileName, IsDL.
    TItemRow row;
    row.id = query.value(0).toLongLong();
    row.name = query.value(1).toString();
    row.price = PriceFromValue(query.value(2));
    row.link = query.value(3).toString();
    row.fileName = query.value(4).toString();
    // Any non-zero IsDL counts as taken, matching the IsDL <> 0 tests of the release statements.
    row.taken = query.value(5).toLongLong() != 0;
    return row;
}

// Rows are inserted by one statement per page; a page of more rows takes several, so that the
// statement stays well below SQLite's limit of bound values.
constexpr qsizetype kRowsPerInsert = 100;

// The insert of rowCount rows, four values each. The statements are kept per connection and
// thread (TItemDatabase::Statement), one per row count a job meets.
QString InsertSql(qsizetype rowCount)
{
    QString sql = u"INSERT INTO baby ("_s + kNameColumn + u", "_s + kPriceColumn + u", "_s +
                  kLinkColumn + u", FileName) VALUES "_s;
    // Each row after the first adds the ten characters of ",(?,?,?,?)", so eleven per row leaves
    // room for every group.
    sql.reserve(sql.size() + rowCount * 11);
    for (qsizetype i = 0; i < rowCount; ++i)
        sql += i ? u",(?,?,?,?)"_s : u"(?,?,?,?)"_s;
    return sql;
}

TError<TFailure> InsertFailure(const QString& reason)
{
    // The insert-failure heading is added here, once, so callers see one prefix before the
    // database's message.
    return DatabaseFailure(kInsertRowFailed.toString() + reason);
}

// Adds the keyword filter on the name column to a statement and its values.
void AddKeywords(const QString& keywords, QString& sql, QVariantList& values)
{
    const TSqlCondition condition = KeywordsToSql(keywords, kNameColumn);
    // An empty keyword filter adds nothing, leaving the statement and its values unchanged.
    if (!condition.IsEmpty()) {
        sql += u" AND "_s + condition.sql;
        values += ToVariants(condition.values);
    }
}

} // namespace

TItemList::TItemList(TItemDatabase& database) : m_database(database)
{}

QString TItemList::SaveFileBaseName(QStringView saveFile)
{
    // Taking the larger index of either separator handles Windows and POSIX paths alike; with no
    // separator, slash is -1 and mid(0) keeps the whole text.
    const qsizetype slash = std::max(saveFile.lastIndexOf(u'/'), saveFile.lastIndexOf(u'\\'));
    QStringView name = saveFile.mid(slash + 1);
    // Only the last dot is cut, so "out.v1.csv" keeps "out.v1"; a name without a dot is kept
    // whole, and ".csv" becomes empty.
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
        name = name.first(dot);
    return name.toString();
}

TStatus TItemList::CompleteStartUp(const QString& saveFile, bool keepLeftoverRows)
{
    // Clearing comes before assigning, so with keepLeftoverRows false the assignment meets an
    // empty table.
    if (!keepLeftoverRows) {
        if (const TResult<qint64> cleared = ClearList(); !cleared)
            return cleared.Error();
    }
    return AssignRowsToFile(saveFile, true);
}

TResult<qint64> TItemList::InsertListRow(const QString& name, QStringView price,
                                         const QString& saveFile, const QString& link)
{
    // Runs outside a write transaction on the cached one-row insert, so the row is stored on its
    // own.
    const TResult<QSqlQuery*> statement = m_database.Statement(InsertSql(1));
    if (!statement)
        return InsertFailure(statement.ErrorText());
    QSqlQuery& query = *statement.Value();
    // A price ParseMoney cannot read is stored as a default TMoney rather than refused.
    const TMoney amount = ParseMoney(price).value_or(TMoney{});
    query.bindValue(0, name);
    query.bindValue(1, PriceValue(amount));
    query.bindValue(2, link);
    query.bindValue(3, SaveFileBaseName(saveFile));
    if (!query.exec())
        return InsertFailure(SqlErrorText(query.lastError()));
    return query.lastInsertId().toLongLong();
}

TResult<qint64> TItemList::InsertAddressRows(const QString& name, const QString& saveFile,
                                             const QStringList& links)
{
    QList<TNewListRow> rows;
    rows.reserve(links.size());
    for (const QString& link : links)
        rows.append({name, std::nullopt, link});
    return InsertRows(saveFile, rows, TCommitSync::Full);
}

TResult<qint64> TItemList::InsertListRows(const QString& saveFile, const QList<TNewListRow>& rows)
{
    return InsertRows(saveFile, rows, TCommitSync::Deferred);
}

TResult<qint64> TItemList::InsertRows(const QString& saveFile, const QList<TNewListRow>& rows,
                                      TCommitSync sync)
{
    // Computed once outside the transaction, since every row of the call gets the same file name.
    const QString fileName = SaveFileBaseName(saveFile);
    const TResult<qint64> inserted = m_database.InWriteTransaction(
        [&](QSqlDatabase&) -> TResult<qint64> {
            qint64 lastId = 0;
            // Pages are cut into statements of at most kRowsPerInsert rows: 250 rows run as 100,
            // 100 and 50, each chunk reusing the cached statement for its count. An empty list
            // runs no statement and gives 0.
            for (qsizetype start = 0; start < rows.size(); start += kRowsPerInsert) {
                const qsizetype count = std::min(kRowsPerInsert, rows.size() - start);
                const TResult<QSqlQuery*> statement = m_database.Statement(InsertSql(count));
                if (!statement)
                    return statement.Error();
                QSqlQuery& query = *statement.Value();
                // Positions run across the whole statement, four per row: the third row of a chunk
                // binds positions 8 to 11.
                int at = 0;
                for (qsizetype i = start; i < start + count; ++i) {
                    const TNewListRow& row = rows[i];
                    query.bindValue(at++, row.name);
                    query.bindValue(at++, row.price ? PriceValue(*row.price) : QVariant());
                    query.bindValue(at++, row.link);
                    query.bindValue(at++, fileName);
                }
                if (!query.exec())
                    return DatabaseFailure(SqlErrorText(query.lastError()));
                // The rows of one statement get consecutive IDs; the last is the page's last.
                lastId = query.lastInsertId().toLongLong();
            }
            return lastId;
        },
        sync);
    if (!inserted)
        return InsertFailure(inserted.ErrorText());
    return inserted;
}

TResult<QList<TItemRow>> TItemList::SelectRows(const std::optional<QString>& saveFile,
                                               const QString& keywords)
{
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return db.Error();
    // Missing links come back as empty text, so RowFromQuery never sees NULL there. WHERE 1 = 1
    // lets each filter be appended as " AND ...".
    QString sql = u"SELECT ID, "_s + kNameColumn + u", "_s + kPriceColumn + u", COALESCE(CAST("_s +
                  kLinkColumn + u" AS TEXT), '') AS "_s + kLinkColumn +
                  u"1, FileName, IsDL FROM baby WHERE 1 = 1"_s;
    QVariantList values;
    if (saveFile) {
        sql += u" AND FileName = ?"_s;
        values.append(SaveFileBaseName(*saveFile));
    }
    AddKeywords(keywords, sql, values);
    sql += u" ORDER BY ID"_s;
    QSqlQuery query(db.Value());
    // A forward-only query is read once from start to end, which is all the loop below needs.
    query.setForwardOnly(true);
    if (TStatus ran = RunSql(query, sql, values); !ran)
        return ran.Error();
    QList<TItemRow> rows;
    while (query.next())
        rows.append(RowFromQuery(query));
    return rows;
}

TResult<QList<TItemRow>> TItemList::ListRows(const QString& saveFile, const QString& keywords)
{
    return SelectRows(saveFile, keywords);
}

TResult<QList<TItemRow>> TItemList::ListAllRows(const QString& keywords)
{
    return SelectRows(std::nullopt, keywords);
}

TResult<qint64> TItemList::Count(const QString& where, QVariantList values, const QString& keywords)
{
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return db.Error();
    QString sql = u"SELECT COUNT(*) FROM baby WHERE "_s + where;
    AddKeywords(keywords, sql, values);
    QSqlQuery query(db.Value());
    if (TStatus ran = RunSql(query, sql, values); !ran)
        return ran.Error();
    // COUNT(*) always yields one row, so no row here means the query failed and its last error is
    // reported.
    if (!query.next())
        return DatabaseFailure(SqlErrorText(query.lastError()));
    return query.value(0).toLongLong();
}

TStatus TItemList::CountRows(const QString& saveFile, const QString& keywords,
                             qint64& runningMaximum)
{
    const TResult<qint64> counted =
        Count(u"FileName = ?"_s, {SaveFileBaseName(saveFile)}, keywords);
    if (!counted)
        return counted.Error();
    // Only raises: a running maximum of 40 and a count of 25 leave 40. On an error the maximum is
    // left as it was.
    runningMaximum = std::max(runningMaximum, counted.Value());
    return {};
}

TResult<qint64> TItemList::CountAllRows()
{
    return Count(u"1 = 1"_s, {}, {});
}

TResult<qint64> TItemList::CountWaitingRows(const QString& saveFile, const QString& keywords)
{
    return Count(u"FileName = ? AND IsDL = 0"_s, {SaveFileBaseName(saveFile)}, keywords);
}

TStatus TItemList::AssignRowsToFile(const QString& saveFile, bool resetTaken)
{
    // Rows of ended runs are released first, so that they too wait again and are taken by the
    // update below.
    if (resetTaken) {
        if (const TResult<qint64> released = ReleaseRowsOfEndedRuns(); !released)
            return released.Error();
    }
    // With resetTaken only waiting rows move, so rows a living run still holds keep their file.
    const QString sql = resetTaken ? u"UPDATE baby SET FileName = ? WHERE IsDL = 0"_s
                                   : u"UPDATE baby SET FileName = ?"_s;
    if (const TResult<qint64> changed = m_database.Change(sql, {SaveFileBaseName(saveFile)});
        !changed)
        return changed.Error();
    return {};
}

TResult<qint64> TItemList::MoveRowsToFile(const QString& fromSaveFile, const QString& toSaveFile)
{
    return m_database.Change(u"UPDATE baby SET FileName = ? WHERE FileName = ?"_s,
                             {SaveFileBaseName(toSaveFile), SaveFileBaseName(fromSaveFile)});
}

TTakenRow TItemList::TakeNextRow(const QString& saveFile, const QString& keywords,
                                 const QString& runId)
{
    // Taken comes only with at least one row, so first() below always has a row.
    TTakenRows taken = TakeNextRows(saveFile, keywords, runId, 1);
    if (taken.result != TTakeResult::Taken) {
        TTakenRow none;
        none.result = taken.result;
        none.error = taken.error;
        return none;
    }
    return taken.rows.first();
}

TTakenRows TItemList::TakeNextRows(const QString& saveFile, const QString& keywords,
                                   const QString& runId, int limit)
{
    TTakenRows taken;
    // One statement finds and marks the rows, so concurrent callers never get the same row.
    QString sql = u"UPDATE baby SET IsDL = 1, TakenBy = ? WHERE ID IN (SELECT ID FROM baby WHERE "
                  u"FileName = ? AND IsDL = 0"_s;
    QVariantList values{runId, SaveFileBaseName(saveFile)};
    AddKeywords(keywords, sql, values);
    sql += u" ORDER BY ID LIMIT ?) RETURNING ID, "_s + kLinkColumn + u", "_s + kNameColumn;
    // A limit below 1 is raised to 1, so a call with limit 0 still claims one row.
    values.append(std::max(limit, 1));
    // A claim need not reach the disk before the item is tried: a claim lost to a power loss
    // leaves its row waiting, and every start gives back the rows of runs that ended.
    const TStatus claimed = m_database.InWriteTransaction(
        [&](QSqlDatabase&) -> TStatus {
            // The text changes with the keyword filter, so each filter gets its own cached
            // statement on this thread.
            const TResult<QSqlQuery*> ran = m_database.RunStatement(sql, values);
            if (!ran)
                return ran.Error();
            QSqlQuery& query = *ran.Value();
            while (query.next()) {
                TTakenRow row;
                row.result = TTakeResult::Taken;
                row.id = query.value(0).toLongLong();
                row.link = query.value(1).toString();
                row.name = query.value(2).toString();
                taken.rows.append(std::move(row));
            }
            // The cached statement must be finished before the transaction commits.
            query.finish();
            return {};
        },
        TCommitSync::Deferred);
    if (!claimed) {
        // On failure any rows read are dropped and result stays Failed, so callers never see a
        // partial claim.
        taken = {};
        taken.error = claimed.ErrorText();
        return taken;
    }
    // RETURNING gives the rows in no promised order.
    std::sort(taken.rows.begin(), taken.rows.end(),
              [](const TTakenRow& a, const TTakenRow& b) { return a.id < b.id; });
    // An empty claim is not an error: no waiting row matched, so the answer is NoneLeft.
    taken.result = taken.rows.isEmpty() ? TTakeResult::NoneLeft : TTakeResult::Taken;
    return taken;
}

TStatus TItemList::DeleteRow(qint64 id)
{
    // Deleting an ID that no longer exists changes no rows and still succeeds.
    if (const TResult<qint64> deleted = m_database.Change(u"DELETE FROM baby WHERE ID = ?"_s, {id});
        !deleted)
        return deleted.Error();
    return {};
}

TResult<qint64> TItemList::ReleaseRunRows(const QString& runId)
{
    // Rows listed in save_batch stay taken, since a batch holds them for a save file.
    return m_database.Change(u"UPDATE baby SET IsDL = 0, TakenBy = NULL WHERE IsDL <> 0 AND "
                             u"TakenBy = ? AND ID NOT IN (SELECT RowId FROM save_batch)"_s,
                             {runId});
}

TResult<qint64> TItemList::ReleaseRowsOfEndedRuns()
{
    QStringList runs;
    {
        TResult<QSqlDatabase> db = m_database.Connection();
        if (!db)
            return db.Error();
        QSqlQuery query(db.Value());
        // COALESCE groups rows with no TakenBy under the empty run ID, so they are checked and
        // released like any run.
        if (TStatus read = RunSql(query, u"SELECT DISTINCT COALESCE(TakenBy, '') FROM baby WHERE "
                                         u"IsDL <> 0"_s);
            !read)
            return read.Error();
        while (query.next())
            runs.append(query.value(0).toString());
    }
    // Run leases are looked up in the folder that holds the database file.
    const QString dataFolder = QFileInfo(m_database.Path()).absolutePath();
    qint64 released = 0;
    for (const QString& run : std::as_const(runs)) {
        if (TRunLease::IsAlive(dataFolder, run))
            continue;
        // Each ended run is released by its own statement, so an error leaves the runs before it
        // released.
        const TResult<qint64> changed = m_database.Change(
            u"UPDATE baby SET IsDL = 0, TakenBy = NULL WHERE IsDL <> 0 AND COALESCE(TakenBy, '') "
            u"= ? AND ID NOT IN (SELECT RowId FROM save_batch)"_s,
            {run});
        if (!changed)
            return changed;
        released += changed.Value();
    }
    return released;
}

TResult<qint64> TItemList::ClearList()
{
    return m_database.Change(u"DELETE FROM baby"_s);
}

bool TItemList::HasDuplicateLinks(const std::optional<QString>& saveFile)
{
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return false;
    QSqlQuery query(db.Value());
    const QString where = saveFile ? u" WHERE FileName = ?"_s : QString();
    // One group of equal links with more than one row is enough, so LIMIT 1 stops at the first.
    const QString sql = u"SELECT 1 FROM baby"_s + where + u" GROUP BY "_s + kLinkColumn +
                        u" HAVING COUNT(*) > 1 LIMIT 1"_s;
    QVariantList values;
    if (saveFile)
        values.append(SaveFileBaseName(*saveFile));
    // A failed statement gives false, the same as finding no duplicates.
    return RunSql(query, sql, values).Ok() && query.next();
}

TResult<qint64> TItemList::RemoveDuplicates(TDuplicateKey by,
                                            const std::optional<QString>& saveFile)
{
    // GROUP BY treats NULLs as equal, so rows without a link (or name) form one group of their
    // own.
    const QString& column = by == TDuplicateKey::Link ? kLinkColumn : kNameColumn;
    if (!saveFile) {
        // Keeps the lowest ID of each group: if IDs 3, 7 and 9 share a link, 7 and 9 are deleted.
        return m_database.Change(u"DELETE FROM baby WHERE ID NOT IN (SELECT MIN(ID) FROM baby "
                                 u"GROUP BY "_s +
                                 column + u')');
    }
    const QString fileName = SaveFileBaseName(*saveFile);
    // The file name is bound twice, because both the delete and the subquery that picks the kept
    // IDs are limited to the file.
    return m_database.Change(u"DELETE FROM baby WHERE FileName = ? AND ID NOT IN (SELECT MIN(ID) "
                             u"FROM baby WHERE FileName = ? GROUP BY "_s +
                                 column + u')',
                             {fileName, fileName});
}

TResult<qint64> TItemList::DeleteRows(const QList<qint64>& ids)
{
    // Uses the default Full sync, since deletions chosen by a person should survive a power loss.
    return m_database.InWriteTransaction([&ids](QSqlDatabase& db) -> TResult<qint64> {
        qint64 deleted = 0;
        QSqlQuery query(db);
        // IDs go in chunks of kIdsPerStatement, and each chunk has its own placeholder list; an
        // empty list runs nothing and gives 0.
        for (qsizetype start = 0; start < ids.size(); start += kIdsPerStatement) {
            const QList<qint64> chunk = ids.mid(start, kIdsPerStatement);
            const QString sql =
                u"DELETE FROM baby WHERE ID IN ("_s + Placeholders(chunk.size()) + u')';
            if (TStatus ran = RunSql(query, sql, ToVariants(chunk)); !ran)
                return ran.Error();
            // Affected rows are summed per chunk; IDs not present add nothing.
            deleted += query.numRowsAffected();
        }
        query.finish();
        return deleted;
    });
}

TResult<QString> TItemList::CopyRows(TCopyFields fields, const std::optional<QList<qint64>>& ids,
                                     const std::function<QString(const QString&)>& shownName)
{
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return db.Error();
    const QString select = u"SELECT "_s + kNameColumn + u", "_s + kPriceColumn + u", "_s +
                           kLinkColumn + u" FROM baby"_s;
    // The lambda formats one line from the current row; shownName applies only to the name, never
    // to the link.
    auto line = [fields, &shownName](const QSqlQuery& query) -> QString {
        const QString stored = query.value(0).toString();
        const QString name = shownName ? shownName(stored) : stored;
        const QString link = query.value(2).toString();
        if (fields == TCopyFields::Name)
            return name + u"\r\n"_s;
        if (fields == TCopyFields::Link)
            return link + u"\r\n"_s;
        const std::optional<TMoney> price = PriceFromValue(query.value(1));
        // A row without a price leaves an empty field, giving "name |  | link".
        const QString priceText = price ? FormatMoney(*price) : QString();
        return name + u" | "_s + priceText + u" | "_s + link + u"\r\n"_s;
    };

    QString text;
    QSqlQuery query(db.Value());
    query.setForwardOnly(true);
    if (!ids) {
        if (TStatus ran = RunSql(query, select + u" ORDER BY ID"_s); !ran)
            return ran.Error();
        while (query.next())
            text += line(query);
        return text;
    }
    // Sorting the IDs makes the chunks follow each other in ID order, so joining them in turn
    // keeps the whole text in ID order.
    QList<qint64> sorted = *ids;
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype start = 0; start < sorted.size(); start += kIdsPerStatement) {
        const QList<qint64> chunk = sorted.mid(start, kIdsPerStatement);
        const QString sql =
            select + u" WHERE ID IN ("_s + Placeholders(chunk.size()) + u") ORDER BY ID"_s;
        // One query is reused; running the next chunk replaces the rows of the last, which were
        // fully read.
        if (TStatus ran = RunSql(query, sql, ToVariants(chunk)); !ran)
            return ran.Error();
        while (query.next())
            text += line(query);
    }
    return text;
}

} // namespace shopharvest
