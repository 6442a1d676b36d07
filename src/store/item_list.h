#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include "support/money.h"
#include "support/result.h"

namespace shopharvest {

class TItemDatabase;
enum class TCommitSync;

// One row of the item list (table baby).
struct TItemRow
{
    qint64 id = 0;
    QString name;
    std::optional<TMoney> price; // none for rows added by address without a price
    QString link;                // empty when the row has no link
    QString fileName;            // base name of the save file the row belongs to
    bool taken = false;          // claimed by an item worker
};

// One item a list page showed, to be added to the item list.
struct TNewListRow
{
    QString name;
    std::optional<TMoney> price; // none for rows added by address
    QString link;
};

// TakeNextRow and TakeKey answer with one of these; the numbers are the ones the workers log.
enum class TTakeResult : int
{
    Taken = 0,
    NoneLeft = 1,
    Failed = 2,
};

struct TTakenRow
{
    TTakeResult result = TTakeResult::Failed;
    qint64 id = 0;
    QString link;
    QString name;
    QString error; // set with TTakeResult::Failed
};

// The rows one claim took, in ID order; result Taken with at least one row.
struct TTakenRows
{
    TTakeResult result = TTakeResult::Failed;
    QList<TTakenRow> rows;
    QString error; // set with TTakeResult::Failed
};

enum class TDuplicateKey
{
    Link,
    Name,
};

enum class TCopyFields
{
    Name,
    Link,
    NamePriceLink,
};

// The item list (table baby): the items a list job found, waiting for the item job.
//
// Thread contract: every method may be called from any thread, on that thread's connection
// of the database. A claim (TakeNextRow, TakeNextRows) is one atomic statement, so concurrent
// callers (threads or processes) never take the same row.
//
// saveFile parameters are the save file's path (or name); rows store its base name, the
// name without folder and extension. Database failures are of kind TFailure::Database.
class TItemList final
{
public:
    explicit TItemList(TItemDatabase& database);
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;

    TItemDatabase& Database() const { return m_database; }

    // "C:\shop\out.v1.csv" and "/shop/out.v1.csv" both give "out.v1".
    static QString SaveFileBaseName(QStringView saveFile);

    // The item-list part of start-up, once the caller has asked about the leftover rows:
    // drops them unless kept and gives every row to the current save file as waiting.
    TStatus CompleteStartUp(const QString& saveFile, bool keepLeftoverRows);

    // Adds one listed item; a price that is not a plain number is stored as 0. Gives the new
    // row's ID. Error: "添加宝贝列表失败: " + the database's message.
    TResult<qint64> InsertListRow(const QString& name, QStringView price, const QString& saveFile,
                                  const QString& link);
    // Adds one row per address without a price, all or none; gives the last new ID.
    TResult<qint64> InsertAddressRows(const QString& name, const QString& saveFile,
                                      const QStringList& links);
    // Adds the items of one list page, all or none, so that a page retried after a failure
    // is never stored twice; gives the last new ID. The page is committed with deferred sync
    // (TCommitSync::Deferred): a killed job keeps every page it stored; a power loss may take
    // back the last whole pages, which the next list job reads again from the marketplace.
    TResult<qint64> InsertListRows(const QString& saveFile, const QList<TNewListRow>& rows);
    // The rows of one save file matching the keyword filter, in ID order (the grid's list).
    TResult<QList<TItemRow>> ListRows(const QString& saveFile, const QString& keywords);
    // The same over every save file.
    TResult<QList<TItemRow>> ListAllRows(const QString& keywords);
    // Counts the save file's rows matching the keywords and raises runningMaximum to the
    // count when it is larger.
    TStatus CountRows(const QString& saveFile, const QString& keywords, qint64& runningMaximum);
    TResult<qint64> CountAllRows();
    // The save file's waiting rows matching the keywords: the rows an item job can take.
    TResult<qint64> CountWaitingRows(const QString& saveFile, const QString& keywords);
    // Gives every row to the save file. With resetTaken, the rows of runs that ended wait
    // again first, and rows a living run holds keep their file.
    TStatus AssignRowsToFile(const QString& saveFile, bool resetTaken);
    // Gives the rows of one save file to another (the start renamed the file); gives the number
    // of rows moved.
    TResult<qint64> MoveRowsToFile(const QString& fromSaveFile, const QString& toSaveFile);
    // Claims the lowest waiting row of the save file matching the keywords for the run
    // (TRunLease::Id).
    TTakenRow TakeNextRow(const QString& saveFile, const QString& keywords, const QString& runId);
    // The same for the lowest `limit` waiting rows at once (limit >= 1).
    TTakenRows TakeNextRows(const QString& saveFile, const QString& keywords, const QString& runId,
                            int limit);
    TStatus DeleteRow(qint64 id);
    // The rows the run took wait again, but for those on their way into a save file (a batch
    // the next start settles); gives the number of rows released.
    TResult<qint64> ReleaseRunRows(const QString& runId);
    // The same for every run of the data folder that no longer lives (TRunLease::IsAlive),
    // and for rows taken by older programs, which recorded no run.
    TResult<qint64> ReleaseRowsOfEndedRuns();
    // Deletes every row; gives the number deleted.
    TResult<qint64> ClearList();
    // True when two rows (of the save file, when one is given) share a link; false also on an
    // error.
    bool HasDuplicateLinks(const std::optional<QString>& saveFile = std::nullopt);
    // Keeps the lowest ID of every group of equal links or names, over all save files or
    // within the one given; gives the number of rows removed.
    TResult<qint64> RemoveDuplicates(TDuplicateKey by,
                                     const std::optional<QString>& saveFile = std::nullopt);
    // Deletes the rows with these IDs (the grid's selection), all or none; gives the number
    // deleted.
    TResult<qint64> DeleteRows(const QList<qint64>& ids);
    // One line per row in ID order, each ending "\r\n": the name, the link, or name, price and
    // link joined by " | ". Without ids every row. shownName, when given, turns a stored name
    // into the one a person reads.
    TResult<QString> CopyRows(TCopyFields fields, const std::optional<QList<qint64>>& ids,
                              const std::function<QString(const QString&)>& shownName = {});

private:
    // The rows matching where (its values bound in order) and the keywords.
    TResult<qint64> Count(const QString& where, QVariantList values, const QString& keywords);
    TResult<qint64> InsertRows(const QString& saveFile, const QList<TNewListRow>& rows,
                               TCommitSync sync);
    TResult<QList<TItemRow>> SelectRows(const std::optional<QString>& saveFile,
                                        const QString& keywords);

    TItemDatabase& m_database;
};

} // namespace shopharvest
