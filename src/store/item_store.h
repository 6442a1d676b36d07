#pragma once

#include <optional>

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "config/secret_store.h"
#include "support/money.h"

class QSqlDatabase;

namespace shopharvest {

// Outcome of an operation that returns nothing: ok, or an error text the user can act on.
struct TStoreStatus
{
    bool ok = true;
    QString error;

    static TStoreStatus Failure(QString text) { return {false, std::move(text)}; }
    explicit operator bool() const { return ok; }
};

// Outcome of an operation that returns a value; value is meaningful only when ok.
template <typename T> struct TStoreResult
{
    bool ok = true;
    T value{};
    QString error;

    explicit operator bool() const { return ok; }
};

// What the start-up steps found. On a failure heading is one of the three start-up failure
// texts and detail the database's message; the caller shows both and ends the program.
struct TOpenResult
{
    bool ok = false;
    QString heading;
    QString detail;
    qint64 leftoverRows = 0; // rows left from the last run: the caller asks whether to keep them
};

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

// One open-platform key of the pool (table SetApp).
struct TAppKey
{
    enum TState : int
    {
        Free = 0,
        InUse = 1,
        UsedUp = 2,
    };
    qint64 id = 0;
    QString appKey;
    QString appSecret;
    TState state = Free;
};

struct TKeyClaim
{
    TTakeResult result = TTakeResult::Failed;
    TAppKey key; // id 0 and empty texts unless Taken
    QString error;
};

// The description images of an item job (images) or of its wireless description (wapimages).
enum class TImageTable
{
    Description,
    Wireless,
};

struct TImageClaim
{
    enum TKind
    {
        Download, // the caller owns the address now: download, then SettleImage or FailImage
        NotReady, // another worker is downloading it: ask again later
        Reuse,    // settled before: use localName, replacement and deleteWidthHeight
        Failed,   // database error in error
    };
    TKind kind = Failed;
    QString localName;   // empty for an image that failed before
    QString replacement; // the address to put into the description instead
    bool deleteWidthHeight = false;
    bool succeeded = false;
    QString error;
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

// The item list database "DB1.MDB" (an SQLite file) in the data folder: the item list, the
// description-image bookkeeping of the running item job and the open-platform key pool.
//
// Thread contract: every method may be called from any thread. Each thread gets its own
// connection, opened on first use and closed when the thread ends or on
// CloseThreadConnection(); the store must outlive every thread that used it. TakeNextRow,
// TakeKey and ClaimImage are single atomic statements, so concurrent callers (threads or
// processes) never take the same row or image, and never make two keys current at once.
//
// saveFile parameters are the save file's path (or name); rows store its base name, the
// name without folder and extension.
class TItemStore final
{
public:
    explicit TItemStore(QString databasePath);
    ~TItemStore();
    TItemStore(const TItemStore&) = delete;
    TItemStore& operator=(const TItemStore&) = delete;

    // The database file of a data folder: folder + "/DB1.MDB".
    static QString DatabasePathIn(const QString& dataFolder);
    // "C:\shop\out.v1.csv" and "/shop/out.v1.csv" both give "out.v1".
    static QString SaveFileBaseName(QStringView saveFile);
    const QString& DatabasePath() const { return m_path; }

    // Start-up, first part: creates the file (and its folder) when missing, opens it, brings
    // the schema up to date and counts the rows left from the last run.
    TOpenResult Open();
    // Start-up, second part, once the caller has asked about the leftover rows: drops them
    // unless kept, gives every row to the current save file as waiting, frees every key.
    TStoreStatus CompleteStartUp(const QString& saveFile, bool keepLeftoverRows);
    // Creates missing tables and adds the columns older files lack.
    TStoreStatus EnsureSchema();
    // Closes this thread's connection now instead of at the thread's end.
    void CloseThreadConnection();

    // --- item list ---
    // Adds one listed item; a price that is not a plain number is stored as 0. Gives the new
    // row's ID. Error: "添加宝贝列表失败: " + the database's message.
    TStoreResult<qint64> InsertListRow(const QString& name, QStringView price,
                                       const QString& saveFile, const QString& link);
    // Adds one row per address without a price, all or none; gives the last new ID.
    TStoreResult<qint64> InsertAddressRows(const QString& name, const QString& saveFile,
                                           const QStringList& links);
    // Adds the items of one list page, all or none, so that a page retried after a failure
    // is never stored twice; gives the last new ID.
    TStoreResult<qint64> InsertListRows(const QString& saveFile, const QList<TNewListRow>& rows);
    // The rows of one save file matching the keyword filter, in ID order (the grid's list).
    TStoreResult<QList<TItemRow>> ListRows(const QString& saveFile, const QString& keywords);
    // The same over every save file.
    TStoreResult<QList<TItemRow>> ListAllRows(const QString& keywords);
    // Counts the save file's rows matching the keywords and raises runningMaximum to the
    // count when it is larger.
    TStoreStatus CountRows(const QString& saveFile, const QString& keywords,
                           qint64& runningMaximum);
    TStoreResult<qint64> CountAllRows();
    // Gives every row to the save file; with resetTaken every row waits again.
    TStoreStatus AssignRowsToFile(const QString& saveFile, bool resetTaken);
    // Claims the lowest waiting row of the save file matching the keywords.
    TTakenRow TakeNextRow(const QString& saveFile, const QString& keywords);
    TStoreStatus DeleteRow(qint64 id);
    // Every taken row waits again; gives the number of rows released.
    TStoreResult<qint64> ReleaseTakenRows();
    // Deletes every row; gives the number deleted.
    TStoreResult<qint64> ClearList();
    // True when two rows share a link; false also on an error.
    bool HasDuplicateLinks();
    // Keeps the lowest ID of every group of equal links or names, over all save files; gives
    // the number of rows removed.
    TStoreResult<qint64> RemoveDuplicates(TDuplicateKey by);
    // Deletes the rows with these IDs (the grid's selection), all or none; gives the number
    // deleted.
    TStoreResult<qint64> DeleteRows(const QList<qint64>& ids);
    // One line per row in ID order, each ending "\r\n": the name, the link, or name, price and
    // link joined by " | ". Without ids every row.
    TStoreResult<QString> CopyRows(TCopyFields fields, const std::optional<QList<qint64>>& ids);

    // --- open-platform key pool ---
    // Where the App secrets of the pool are kept: never in the database file. Secrets an
    // older file still holds in clear move there now. Without it AddKey refuses a secret.
    TStoreStatus SetSecretStore(std::shared_ptr<TSecretStore> secrets);
    TStoreStatus ResetKeyPool();
    // The key in use, else the next free key, now in use.
    TKeyClaim TakeKey();
    TStoreStatus RetireKey(qint64 id);
    TStoreResult<QList<TAppKey>> ListKeys();
    TStoreResult<qint64> AddKey(const QString& appKey, const QString& appSecret);
    TStoreStatus RemoveKey(qint64 id);

    // --- description-image bookkeeping of the running item job ---
    // reuseKnown: the no-repeat option of the table (NoRepeatImage / NoRepeatImage_Wap).
    TImageClaim ClaimImage(const QString& webAddress, TImageTable table, bool reuseKnown);
    TStoreStatus SettleImage(const QString& webAddress, const QString& localName, TImageTable table,
                             bool deleteWidthHeight, const QString& replacement);
    TStoreStatus FailImage(const QString& webAddress, TImageTable table);
    TStoreStatus ClearImages(TImageTable table);
    // True when a stored local name contains name, ignoring ASCII letter case; true also on
    // an error, so that a name is never given twice.
    bool LocalNameTaken(const QString& name, TImageTable table);

private:
    // This thread's connection, opened on first use; an invalid one with the error when it
    // cannot be opened.
    QSqlDatabase Connection(QString* error);
    QString ConnectionName() const;
    TStoreResult<qint64> InsertRows(const QString& saveFile, const QList<TNewListRow>& rows);
    TStoreResult<QList<TItemRow>> SelectRows(const std::optional<QString>& saveFile,
                                             const QString& keywords);

    // The secret of a pool key: from the secret store, or from an older file's column.
    QString KeySecret(qint64 id, const QString& column, QString* error);

    const QString m_path;
    std::shared_ptr<TSecretStore> m_secrets;
    const quint64 m_serial;
    QMutex m_namesMutex;
    QStringList m_connectionNames; // every thread's connection of this store
};

} // namespace shopharvest
