#include "store/item_store.h"

#include <algorithm>
#include <atomic>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "store/store_messages.h"
#include "support/sql_keywords.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// Column names of table baby, spelled with the item word as stored.
const QString kNameColumn = QStringLiteral("宝贝名称");
const QString kPriceColumn = QStringLiteral("宝贝价格");
const QString kLinkColumn = QStringLiteral("宝贝链接");

// A busy database (another thread or process writing) is waited for this long.
constexpr int kBusyTimeoutMs = 10000;

struct TTableDefinition
{
    QString name;
    QString columns;
};

// The eight tables in creation order. BIT columns of the older files are SQLite booleans
// (0 or 1) now; the web address of an image is made unique by an index (see EnsureSchema).
const QList<TTableDefinition>& Tables()
{
    static const QList<TTableDefinition> kTables = {
        {u"baby"_s, u"(ID INTEGER PRIMARY KEY AUTOINCREMENT, "_s + kNameColumn +
                        u" varchar(255), "_s + kPriceColumn + u" DECIMAL(14,2), "_s + kLinkColumn +
                        u" text, FileName varchar(255), IsDL BOOLEAN NOT NULL DEFAULT 0)"_s},
        {u"images"_s, u"(ID INTEGER PRIMARY KEY AUTOINCREMENT, weburl text, localurl text, "
                      u"replaceurl text, IsSuccess BOOLEAN, IsReady BOOLEAN, DeleteWH BOOLEAN)"_s},
        {u"wapimages"_s,
         u"(ID INTEGER PRIMARY KEY AUTOINCREMENT, weburl text, localurl text, "
         u"replaceurl text, IsSuccess BOOLEAN, IsReady BOOLEAN, DeleteWH BOOLEAN)"_s},
        {u"SetApp"_s, u"(ID INTEGER PRIMARY KEY AUTOINCREMENT, Appkey varchar(255), "
                      u"AppSecret varchar(255), IsUsed Int Default 0)"_s},
        {u"ppcat"_s, u"(pid Integer, id Integer, name text, flag Integer, primary key (id))"_s},
        {u"ppattr"_s, u"(cid Integer, opid Integer, id Integer, name text, flag Integer, "
                      u"primary key (cid,opid,id))"_s},
        {u"ppoption"_s, u"(cid Integer, aid Integer, id Integer, name text, flag Integer, "
                        u"primary key (cid,aid,id))"_s},
        {u"DataID"_s, u"(ID INTEGER PRIMARY KEY AUTOINCREMENT)"_s},
    };
    return kTables;
}

// Columns that older files lack, per table, with the type they are added with.
struct TAddedColumn
{
    QString table;
    QString column;
    QString type;
};

const QList<TAddedColumn>& AddedColumns()
{
    static const QList<TAddedColumn> kColumns = {
        {u"baby"_s, kPriceColumn, u"DECIMAL(14,2)"_s}, {u"images"_s, u"IsReady"_s, u"BOOLEAN"_s},
        {u"images"_s, u"DeleteWH"_s, u"BOOLEAN"_s},    {u"wapimages"_s, u"IsReady"_s, u"BOOLEAN"_s},
        {u"wapimages"_s, u"DeleteWH"_s, u"BOOLEAN"_s},
    };
    return kColumns;
}

QString ImageTableName(TImageTable table)
{
    return table == TImageTable::Wireless ? u"wapimages"_s : u"images"_s;
}

std::atomic<quint64> gNextStoreSerial{1};
std::atomic<quint64> gNextThreadSerial{1};

void RemoveConnection(const QString& name)
{
    // removeDatabase closes the connection; no QSqlDatabase copy may be alive here.
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
}

// The connections one thread opened; they are removed when the thread ends, because a Qt SQL
// connection may be used only by the thread that opened it.
struct TThreadConnections
{
    const quint64 serial = gNextThreadSerial.fetch_add(1);
    QStringList names;

    ~TThreadConnections()
    {
        for (const QString& name : std::as_const(names))
            RemoveConnection(name);
    }
};

thread_local TThreadConnections tThreadConnections;

QString ErrorText(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (text.isEmpty())
        text = u"unknown database error"_s;
    return text;
}

// Prepares sql, binds values in order and runs it. On failure error gets the database's
// message.
bool Run(QSqlQuery& query, const QString& sql, const QVariantList& values, QString* error)
{
    if (!query.prepare(sql)) {
        *error = ErrorText(query.lastError());
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = ErrorText(query.lastError());
        return false;
    }
    return true;
}

QVariantList ToVariants(const QStringList& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const QString& value : values)
        list.append(value);
    return list;
}

// Prices are bound as numbers, rounded to the cent as the DECIMAL(14,2) column keeps them.
QVariant PriceValue(TMoney price)
{
    const qint64 cents = RoundToCent(price).units / (TMoney::kScale / 100);
    return QVariant(double(cents) / 100.0);
}

std::optional<TMoney> PriceFromValue(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double amount = value.toDouble(&ok);
    if (!ok)
        return TMoney{};
    return TMoney::FromUnits(qRound64(amount * 100.0) * (TMoney::kScale / 100));
}

// A SQLite write transaction taken at its start, so that it never fails half-way for a lock;
// rolled back unless committed.
class TWriteTransaction final
{
public:
    explicit TWriteTransaction(QSqlDatabase& db) : m_db(db)
    {
        QSqlQuery query(m_db);
        m_active = query.exec(u"BEGIN IMMEDIATE"_s);
        if (!m_active)
            m_error = ErrorText(query.lastError());
    }
    ~TWriteTransaction()
    {
        if (m_active) {
            QSqlQuery query(m_db);
            query.exec(u"ROLLBACK"_s);
        }
    }
    TWriteTransaction(const TWriteTransaction&) = delete;
    TWriteTransaction& operator=(const TWriteTransaction&) = delete;

    bool Active() const { return m_active; }
    const QString& Error() const { return m_error; }
    bool Commit(QString* error)
    {
        QSqlQuery query(m_db);
        if (!query.exec(u"COMMIT"_s)) {
            *error = ErrorText(query.lastError());
            return false;
        }
        m_active = false;
        return true;
    }

private:
    QSqlDatabase& m_db;
    bool m_active = false;
    QString m_error;
};

// "?,?,?" for n values.
QString Placeholders(qsizetype n)
{
    QString text;
    text.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        text += i ? u",?"_s : u"?"_s;
    return text;
}

// Statements with a list of IDs are run in chunks well below SQLite's limit of bound values.
constexpr qsizetype kIdsPerStatement = 500;

TItemRow RowFromQuery(const QSqlQuery& query)
{
    TItemRow row;
    row.id = query.value(0).toLongLong();
    row.name = query.value(1).toString();
    row.price = PriceFromValue(query.value(2));
    row.link = query.value(3).toString();
    row.fileName = query.value(4).toString();
    row.taken = query.value(5).toLongLong() != 0;
    return row;
}

} // namespace

TItemStore::TItemStore(QString databasePath)
    : m_path(std::move(databasePath)), m_serial(gNextStoreSerial.fetch_add(1))
{}

TItemStore::~TItemStore()
{
    // Connections of threads that already ended are gone; what is left belongs to this
    // thread or to threads that have stopped using the store.
    QMutexLocker locker(&m_namesMutex);
    for (const QString& name : std::as_const(m_connectionNames))
        RemoveConnection(name);
}

QString TItemStore::DatabasePathIn(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(u"DB1.MDB"_s);
}

QString TItemStore::SaveFileBaseName(QStringView saveFile)
{
    const qsizetype slash = std::max(saveFile.lastIndexOf(u'/'), saveFile.lastIndexOf(u'\\'));
    QStringView name = saveFile.mid(slash + 1);
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
        name = name.first(dot);
    return name.toString();
}

QString TItemStore::ConnectionName() const
{
    return u"shopharvest-store-%1-%2"_s.arg(m_serial).arg(tThreadConnections.serial);
}

QSqlDatabase TItemStore::Connection(QString* error)
{
    const QString name = ConnectionName();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() || db.open())
            return db;
        *error = ErrorText(db.lastError());
        return {};
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(m_path);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kBusyTimeoutMs));
        bool ready = db.open();
        QString failure;
        if (ready) {
            // Also the first read of the file: a file that is not an SQLite database (an old
            // Access file of the same name) fails here.
            QSqlQuery query(db);
            ready = Run(query, u"PRAGMA journal_mode=WAL"_s, {}, &failure);
        } else {
            failure = ErrorText(db.lastError());
        }
        if (!ready) {
            *error = failure;
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return {};
        }
    }
    tThreadConnections.names.append(name);
    {
        QMutexLocker locker(&m_namesMutex);
        m_connectionNames.append(name);
    }
    return QSqlDatabase::database(name, false);
}

void TItemStore::CloseThreadConnection()
{
    const QString name = ConnectionName();
    RemoveConnection(name);
    tThreadConnections.names.removeAll(name);
    QMutexLocker locker(&m_namesMutex);
    m_connectionNames.removeAll(name);
}

TOpenResult TItemStore::Open()
{
    TOpenResult result;
    const bool existed = QFileInfo::exists(m_path);
    if (!existed) {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(folder)) {
            result.heading = kCreateDatabaseFailed.toString();
            result.detail = u"cannot create the folder %1"_s.arg(QDir::toNativeSeparators(folder));
            return result;
        }
    }
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid()) {
        result.heading = (existed ? kOpenDatabaseFailed : kCreateDatabaseFailed).toString();
        result.detail = error;
        return result;
    }
    if (const TStoreStatus schema = EnsureSchema(); !schema) {
        result.heading = kCreateTablesFailed.toString();
        result.detail = schema.error;
        return result;
    }
    const TStoreResult<qint64> count = CountAllRows();
    if (!count) {
        result.heading = kOpenDatabaseFailed.toString();
        result.detail = count.error;
        return result;
    }
    result.ok = true;
    result.leftoverRows = count.value;
    return result;
}

TStoreStatus TItemStore::CompleteStartUp(const QString& saveFile, bool keepLeftoverRows)
{
    if (!keepLeftoverRows) {
        if (const TStoreResult<qint64> cleared = ClearList(); !cleared)
            return TStoreStatus::Failure(cleared.error);
    }
    if (const TStoreStatus assigned = AssignRowsToFile(saveFile, true); !assigned)
        return assigned;
    return ResetKeyPool();
}

TStoreStatus TItemStore::EnsureSchema()
{
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return TStoreStatus::Failure(error);
    // One write transaction: two programs starting at once must not both create a table.
    TWriteTransaction transaction(db);
    if (!transaction.Active())
        return TStoreStatus::Failure(transaction.Error());

    QSqlQuery query(db);
    if (!Run(query, u"SELECT name FROM sqlite_master WHERE type = 'table'"_s, {}, &error))
        return TStoreStatus::Failure(error);
    QStringList existing;
    while (query.next())
        existing.append(query.value(0).toString());
    query.finish();

    for (const TTableDefinition& table : Tables()) {
        if (existing.contains(table.name, Qt::CaseInsensitive))
            continue;
        QString sql = u"CREATE TABLE "_s + table.name + u' ' + table.columns;
        if (!Run(query, sql, {}, &error))
            return TStoreStatus::Failure(error);
    }

    for (const TAddedColumn& added : AddedColumns()) {
        if (!Run(query, u"SELECT name FROM pragma_table_info(?)"_s, {added.table}, &error))
            return TStoreStatus::Failure(error);
        bool present = false;
        while (query.next())
            present = present ||
                      query.value(0).toString().compare(added.column, Qt::CaseInsensitive) == 0;
        query.finish();
        if (present)
            continue;
        QString sql =
            u"ALTER TABLE "_s + added.table + u" ADD COLUMN "_s + added.column + u' ' + added.type;
        if (!Run(query, sql, {}, &error))
            return TStoreStatus::Failure(error);
    }

    // Claiming an image relies on one row per web address. Rows of an older file are of a
    // finished job (the tables are emptied at every job start): keep the first of each.
    for (const TImageTable table : {TImageTable::Description, TImageTable::Wireless}) {
        const QString name = ImageTableName(table);
        QString dedupe = u"DELETE FROM "_s + name + u" WHERE ID NOT IN (SELECT MIN(ID) FROM "_s +
                         name + u" GROUP BY weburl)"_s;
        QString index = u"CREATE UNIQUE INDEX IF NOT EXISTS "_s + name + u"_weburl ON "_s + name +
                        u" (weburl)"_s;
        if (!Run(query, dedupe, {}, &error) || !Run(query, index, {}, &error))
            return TStoreStatus::Failure(error);
    }
    query.finish();
    if (!transaction.Commit(&error))
        return TStoreStatus::Failure(error);
    return {};
}

// --- item list ---

TStoreResult<qint64> TItemStore::InsertListRow(const QString& name, QStringView price,
                                               const QString& saveFile, const QString& link)
{
    TStoreResult<qint64> result;
    QString error;
    QSqlDatabase db = Connection(&error);
    if (db.isValid()) {
        QSqlQuery query(db);
        const QString sql = u"INSERT INTO baby ("_s + kNameColumn + u", "_s + kPriceColumn +
                            u", "_s + kLinkColumn +
                            u", FileName) VALUES (?, ?, ?, ?) RETURNING ID"_s;
        const TMoney amount = ParseMoney(price).value_or(TMoney{});
        if (Run(query, sql, {name, PriceValue(amount), link, SaveFileBaseName(saveFile)}, &error) &&
            query.next()) {
            result.value = query.value(0).toLongLong();
            query.finish();
            return result;
        }
        if (error.isEmpty())
            error = ErrorText(query.lastError());
    }
    result.ok = false;
    result.error = kInsertRowFailed.toString() + error;
    return result;
}

TStoreResult<qint64> TItemStore::InsertAddressRows(const QString& name, const QString& saveFile,
                                                   const QStringList& links)
{
    QList<TNewListRow> rows;
    rows.reserve(links.size());
    for (const QString& link : links)
        rows.append({name, std::nullopt, link});
    return InsertRows(saveFile, rows);
}

TStoreResult<qint64> TItemStore::InsertListRows(const QString& saveFile,
                                                const QList<TNewListRow>& rows)
{
    return InsertRows(saveFile, rows);
}

TStoreResult<qint64> TItemStore::InsertRows(const QString& saveFile, const QList<TNewListRow>& rows)
{
    TStoreResult<qint64> result;
    QString error;
    QSqlDatabase db = Connection(&error);
    if (db.isValid()) {
        TWriteTransaction transaction(db);
        if (!transaction.Active()) {
            error = transaction.Error();
        } else {
            QSqlQuery query(db);
            const QString sql = u"INSERT INTO baby ("_s + kNameColumn + u", "_s + kPriceColumn +
                                u", "_s + kLinkColumn +
                                u", FileName) VALUES (?, ?, ?, ?) RETURNING ID"_s;
            const QString fileName = SaveFileBaseName(saveFile);
            bool done = true;
            for (const TNewListRow& row : rows) {
                const QVariant price = row.price ? PriceValue(*row.price) : QVariant();
                if (!Run(query, sql, {row.name, price, row.link, fileName}, &error) ||
                    !query.next()) {
                    done = false;
                    break;
                }
                result.value = query.value(0).toLongLong();
                query.finish();
            }
            query.finish();
            if (done && transaction.Commit(&error))
                return result;
        }
    }
    result.ok = false;
    result.value = 0;
    result.error = kInsertRowFailed.toString() + error;
    return result;
}

TStoreResult<QList<TItemRow>> TItemStore::SelectRows(const std::optional<QString>& saveFile,
                                                     const QString& keywords)
{
    TStoreResult<QList<TItemRow>> result;
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return {false, {}, error};
    QString sql = u"SELECT ID, "_s + kNameColumn + u", "_s + kPriceColumn + u", COALESCE(CAST("_s +
                  kLinkColumn + u" AS TEXT), '') AS "_s + kLinkColumn +
                  u"1, FileName, IsDL FROM baby WHERE 1 = 1"_s;
    QVariantList values;
    if (saveFile) {
        sql += u" AND FileName = ?"_s;
        values.append(SaveFileBaseName(*saveFile));
    }
    const TSqlCondition condition = KeywordsToSql(keywords, kNameColumn);
    if (!condition.IsEmpty()) {
        sql += u" AND "_s + condition.sql;
        values += ToVariants(condition.values);
    }
    sql += u" ORDER BY ID"_s;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!Run(query, sql, values, &error))
        return {false, {}, error};
    while (query.next())
        result.value.append(RowFromQuery(query));
    return result;
}

TStoreResult<QList<TItemRow>> TItemStore::ListRows(const QString& saveFile, const QString& keywords)
{
    return SelectRows(saveFile, keywords);
}

TStoreResult<QList<TItemRow>> TItemStore::ListAllRows(const QString& keywords)
{
    return SelectRows(std::nullopt, keywords);
}

TStoreStatus TItemStore::CountRows(const QString& saveFile, const QString& keywords,
                                   qint64& runningMaximum)
{
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return TStoreStatus::Failure(error);
    QString sql = u"SELECT COUNT(*) FROM baby WHERE FileName = ?"_s;
    QVariantList values{SaveFileBaseName(saveFile)};
    const TSqlCondition condition = KeywordsToSql(keywords, kNameColumn);
    if (!condition.IsEmpty()) {
        sql += u" AND "_s + condition.sql;
        values += ToVariants(condition.values);
    }
    QSqlQuery query(db);
    if (!Run(query, sql, values, &error) || !query.next())
        return TStoreStatus::Failure(error.isEmpty() ? ErrorText(query.lastError()) : error);
    runningMaximum = std::max(runningMaximum, query.value(0).toLongLong());
    return {};
}

TStoreResult<qint64> TItemStore::CountAllRows()
{
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return {false, 0, error};
    QSqlQuery query(db);
    if (!Run(query, u"SELECT COUNT(*) FROM baby"_s, {}, &error) || !query.next())
        return {false, 0, error.isEmpty() ? ErrorText(query.lastError()) : error};
    return {true, query.value(0).toLongLong(), {}};
}

namespace {

// Runs one statement on the thread's connection; gives the number of rows it changed.
template <typename TConnect>
TStoreResult<qint64> Change(TConnect&& connect, const QString& sql, const QVariantList& values)
{
    QString error;
    QSqlDatabase db = connect(&error);
    if (!db.isValid())
        return {false, 0, error};
    QSqlQuery query(db);
    if (!Run(query, sql, values, &error))
        return {false, 0, error};
    return {true, query.numRowsAffected(), {}};
}

TStoreStatus ToStatus(const TStoreResult<qint64>& result)
{
    return {result.ok, result.error};
}

} // namespace

TStoreStatus TItemStore::AssignRowsToFile(const QString& saveFile, bool resetTaken)
{
    const QString sql = resetTaken ? u"UPDATE baby SET IsDL = 0, FileName = ?"_s
                                   : u"UPDATE baby SET FileName = ?"_s;
    return ToStatus(
        Change([this](QString* e) { return Connection(e); }, sql, {SaveFileBaseName(saveFile)}));
}

TTakenRow TItemStore::TakeNextRow(const QString& saveFile, const QString& keywords)
{
    TTakenRow taken;
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid()) {
        taken.error = error;
        return taken;
    }
    // One statement finds and marks the row, so concurrent callers never get the same row.
    QString sql = u"UPDATE baby SET IsDL = 1 WHERE ID = (SELECT ID FROM baby WHERE FileName = ? "
                  u"AND IsDL = 0"_s;
    QVariantList values{SaveFileBaseName(saveFile)};
    const TSqlCondition condition = KeywordsToSql(keywords, kNameColumn);
    if (!condition.IsEmpty()) {
        sql += u" AND "_s + condition.sql;
        values += ToVariants(condition.values);
    }
    sql += u" ORDER BY ID LIMIT 1) RETURNING ID, "_s + kLinkColumn + u", "_s + kNameColumn;
    QSqlQuery query(db);
    if (!Run(query, sql, values, &taken.error))
        return taken;
    if (query.next()) {
        taken.result = TTakeResult::Taken;
        taken.id = query.value(0).toLongLong();
        taken.link = query.value(1).toString();
        taken.name = query.value(2).toString();
    } else {
        taken.result = TTakeResult::NoneLeft;
    }
    query.finish(); // ends the statement, which commits the claim
    return taken;
}

TStoreStatus TItemStore::DeleteRow(qint64 id)
{
    return ToStatus(Change([this](QString* e) { return Connection(e); },
                           u"DELETE FROM baby WHERE ID = ?"_s, {id}));
}

TStoreResult<qint64> TItemStore::ReleaseTakenRows()
{
    return Change([this](QString* e) { return Connection(e); },
                  u"UPDATE baby SET IsDL = 0 WHERE IsDL <> 0"_s, {});
}

TStoreResult<qint64> TItemStore::ClearList()
{
    return Change([this](QString* e) { return Connection(e); }, u"DELETE FROM baby"_s, {});
}

bool TItemStore::HasDuplicateLinks()
{
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return false;
    QSqlQuery query(db);
    const QString sql =
        u"SELECT 1 FROM baby GROUP BY "_s + kLinkColumn + u" HAVING COUNT(*) > 1 LIMIT 1"_s;
    return Run(query, sql, {}, &error) && query.next();
}

TStoreResult<qint64> TItemStore::RemoveDuplicates(TDuplicateKey by)
{
    const QString& column = by == TDuplicateKey::Link ? kLinkColumn : kNameColumn;
    const QString sql =
        u"DELETE FROM baby WHERE ID NOT IN (SELECT MIN(ID) FROM baby GROUP BY "_s + column + u')';
    return Change([this](QString* e) { return Connection(e); }, sql, {});
}

TStoreResult<qint64> TItemStore::DeleteRows(const QList<qint64>& ids)
{
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return {false, 0, error};
    TWriteTransaction transaction(db);
    if (!transaction.Active())
        return {false, 0, transaction.Error()};
    qint64 deleted = 0;
    QSqlQuery query(db);
    for (qsizetype start = 0; start < ids.size(); start += kIdsPerStatement) {
        const QList<qint64> chunk = ids.mid(start, kIdsPerStatement);
        QVariantList values;
        for (qint64 id : chunk)
            values.append(id);
        QString sql = u"DELETE FROM baby WHERE ID IN ("_s + Placeholders(chunk.size()) + u')';
        if (!Run(query, sql, values, &error))
            return {false, 0, error};
        deleted += query.numRowsAffected();
    }
    query.finish();
    if (!transaction.Commit(&error))
        return {false, 0, error};
    return {true, deleted, {}};
}

TStoreResult<QString> TItemStore::CopyRows(TCopyFields fields,
                                           const std::optional<QList<qint64>>& ids)
{
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return {false, {}, error};
    const QString select = u"SELECT "_s + kNameColumn + u", "_s + kPriceColumn + u", "_s +
                           kLinkColumn + u" FROM baby"_s;
    auto line = [fields](const QSqlQuery& query) -> QString {
        const QString name = query.value(0).toString();
        const QString link = query.value(2).toString();
        if (fields == TCopyFields::Name)
            return name + u"\r\n"_s;
        if (fields == TCopyFields::Link)
            return link + u"\r\n"_s;
        const std::optional<TMoney> price = PriceFromValue(query.value(1));
        const QString priceText = price ? FormatMoney(*price) : QString();
        return name + u" | "_s + priceText + u" | "_s + link + u"\r\n"_s;
    };

    TStoreResult<QString> result;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!ids) {
        if (!Run(query, select + u" ORDER BY ID"_s, {}, &error))
            return {false, {}, error};
        while (query.next())
            result.value += line(query);
        return result;
    }
    QList<qint64> sorted = *ids;
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype start = 0; start < sorted.size(); start += kIdsPerStatement) {
        const QList<qint64> chunk = sorted.mid(start, kIdsPerStatement);
        QVariantList values;
        for (qint64 id : chunk)
            values.append(id);
        QString sql =
            select + u" WHERE ID IN ("_s + Placeholders(chunk.size()) + u") ORDER BY ID"_s;
        if (!Run(query, sql, values, &error))
            return {false, {}, error};
        while (query.next())
            result.value += line(query);
    }
    return result;
}

// --- key pool ---

namespace {

QString KeySecretName(qint64 id)
{
    return u"SetApp/"_s + QString::number(id);
}

} // namespace

TStoreStatus TItemStore::SetSecretStore(std::shared_ptr<TSecretStore> secrets)
{
    m_secrets = std::move(secrets);
    if (!m_secrets)
        return {};
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return TStoreStatus::Failure(error);
    QSqlQuery query(db);
    if (!Run(query, u"SELECT ID, AppSecret FROM SetApp WHERE COALESCE(AppSecret, '') <> ''"_s, {},
             &error))
        return TStoreStatus::Failure(error);
    QList<std::pair<qint64, QString>> inClear;
    while (query.next())
        inClear.append({query.value(0).toLongLong(), query.value(1).toString()});
    query.finish();
    for (const auto& [id, secret] : std::as_const(inClear)) {
        if (!m_secrets->Write(KeySecretName(id), secret, error))
            return TStoreStatus::Failure(error);
        const TStoreStatus cleared =
            ToStatus(Change([this](QString* e) { return Connection(e); },
                            u"UPDATE SetApp SET AppSecret = '' WHERE ID = ?"_s, {id}));
        if (!cleared)
            return cleared;
    }
    return {};
}

QString TItemStore::KeySecret(qint64 id, const QString& column, QString* error)
{
    if (!column.isEmpty() || !m_secrets)
        return column;
    QString secret;
    QString readError;
    if (!m_secrets->Read(KeySecretName(id), secret, readError) && error)
        *error = readError;
    return secret;
}

TStoreStatus TItemStore::ResetKeyPool()
{
    return ToStatus(Change([this](QString* e) { return Connection(e); },
                           u"UPDATE SetApp SET IsUsed = 0"_s, {}));
}

TKeyClaim TItemStore::TakeKey()
{
    TKeyClaim claim;
    QString error;
    QSqlDatabase db = Connection(&error);
    if (db.isValid()) {
        // The key in use when there is one, else the lowest free key, which becomes the key
        // in use, in one statement: callers racing for the first key all end up with it.
        const QString sql =
            u"UPDATE SetApp SET IsUsed = 1 WHERE ID = (SELECT ID FROM SetApp "
            u"WHERE COALESCE(IsUsed, 0) IN (0, 1) ORDER BY COALESCE(IsUsed, 0) DESC, ID LIMIT 1) "
            u"RETURNING ID, Appkey, AppSecret"_s;
        QSqlQuery query(db);
        if (Run(query, sql, {}, &error)) {
            if (query.next()) {
                claim.result = TTakeResult::Taken;
                claim.key.id = query.value(0).toLongLong();
                claim.key.appKey = query.value(1).toString();
                claim.key.appSecret = KeySecret(claim.key.id, query.value(2).toString(), &error);
                claim.key.state = TAppKey::InUse;
            } else {
                claim.result = TTakeResult::NoneLeft;
            }
            query.finish();
            return claim;
        }
    }
    claim.result = TTakeResult::Failed;
    claim.error = kTakeKeyFailed.toString() + error;
    return claim;
}

TStoreStatus TItemStore::RetireKey(qint64 id)
{
    TStoreStatus status = ToStatus(Change([this](QString* e) { return Connection(e); },
                                          u"UPDATE SetApp SET IsUsed = 2 WHERE ID = ?"_s, {id}));
    if (!status)
        status.error = kRetireKeyFailed.toString() + status.error;
    return status;
}

TStoreResult<QList<TAppKey>> TItemStore::ListKeys()
{
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return {false, {}, error};
    QSqlQuery query(db);
    if (!Run(query, u"SELECT ID, Appkey, AppSecret, IsUsed FROM SetApp ORDER BY ID"_s, {}, &error))
        return {false, {}, error};
    TStoreResult<QList<TAppKey>> result;
    while (query.next()) {
        const int state = query.value(3).toInt();
        const qint64 id = query.value(0).toLongLong();
        result.value.append({id, query.value(1).toString(),
                             KeySecret(id, query.value(2).toString(), nullptr),
                             state == 1   ? TAppKey::InUse
                             : state == 2 ? TAppKey::UsedUp
                                          : TAppKey::Free});
    }
    return result;
}

TStoreResult<qint64> TItemStore::AddKey(const QString& appKey, const QString& appSecret)
{
    if (!m_secrets)
        return {false, 0, u"没有可保存App Secret的安全存储"_s};
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return {false, 0, error};
    QSqlQuery query(db);
    if (!Run(query,
             u"INSERT INTO SetApp (Appkey, AppSecret, IsUsed) VALUES (?, '', 0) RETURNING ID"_s,
             {appKey}, &error) ||
        !query.next())
        return {false, 0, error.isEmpty() ? ErrorText(query.lastError()) : error};
    const qint64 id = query.value(0).toLongLong();
    query.finish();
    if (!m_secrets->Write(KeySecretName(id), appSecret, error)) {
        RemoveKey(id);
        return {false, 0, error};
    }
    return {true, id, {}};
}

TStoreStatus TItemStore::RemoveKey(qint64 id)
{
    const TStoreStatus removed = ToStatus(Change([this](QString* e) { return Connection(e); },
                                                 u"DELETE FROM SetApp WHERE ID = ?"_s, {id}));
    QString error;
    if (removed && m_secrets && !m_secrets->Write(KeySecretName(id), {}, error))
        return TStoreStatus::Failure(error);
    return removed;
}

// --- images ---

TImageClaim TItemStore::ClaimImage(const QString& webAddress, TImageTable table, bool reuseKnown)
{
    TImageClaim claim;
    QSqlDatabase db = Connection(&claim.error);
    if (!db.isValid())
        return claim;
    const QString name = ImageTableName(table);
    QSqlQuery query(db);

    // A new address: the unique index lets exactly one caller insert it.
    const QString insert = u"INSERT OR IGNORE INTO "_s + name +
                           u" (weburl, IsSuccess, IsReady, DeleteWH) VALUES (?, 1, 0, 0)"_s;
    // A settled address is claimed again when it is to be downloaded again: always without
    // reuse, and with reuse when it succeeded without a local file.
    const QString reclaim =
        u"UPDATE "_s + name +
        u" SET IsReady = 0 WHERE weburl = ? AND COALESCE(IsReady, 0) <> 0 "
        u"AND (? = 0 OR (COALESCE(IsSuccess, 0) <> 0 AND COALESCE(localurl, '') = '')) "
        u"RETURNING ID"_s;
    const QString select = u"SELECT IsReady, DeleteWH, localurl, replaceurl, IsSuccess FROM "_s +
                           name + u" WHERE weburl = ? LIMIT 1"_s;

    // A row can change between the statements (settled, or the table emptied); a few rounds
    // settle that, and a caller told NotReady asks again anyway.
    for (int round = 0; round < 3; ++round) {
        if (!Run(query, insert, {webAddress}, &claim.error)) {
            claim.kind = TImageClaim::Failed;
            return claim;
        }
        if (query.numRowsAffected() == 1) {
            claim.kind = TImageClaim::Download;
            claim.succeeded = true;
            return claim;
        }
        if (!Run(query, reclaim, {webAddress, reuseKnown ? 1 : 0}, &claim.error)) {
            claim.kind = TImageClaim::Failed;
            return claim;
        }
        const bool reclaimed = query.next();
        query.finish();
        if (reclaimed) {
            claim.kind = TImageClaim::Download;
            claim.succeeded = true;
            return claim;
        }
        if (!Run(query, select, {webAddress}, &claim.error)) {
            claim.kind = TImageClaim::Failed;
            return claim;
        }
        if (!query.next())
            continue;
        const bool ready = query.value(0).toLongLong() != 0;
        if (!ready) {
            claim.kind = TImageClaim::NotReady;
            return claim;
        }
        const bool succeeded = query.value(4).toLongLong() != 0;
        const QString localName = query.value(2).toString();
        if (!reuseKnown || (succeeded && localName.isEmpty()))
            continue;
        claim.kind = TImageClaim::Reuse;
        claim.deleteWidthHeight = query.value(1).toLongLong() != 0;
        claim.localName = localName;
        claim.replacement = query.value(3).toString();
        claim.succeeded = succeeded;
        return claim;
    }
    claim.kind = TImageClaim::NotReady;
    return claim;
}

TStoreStatus TItemStore::SettleImage(const QString& webAddress, const QString& localName,
                                     TImageTable table, bool deleteWidthHeight,
                                     const QString& replacement)
{
    const QString sql = u"UPDATE "_s + ImageTableName(table) +
                        u" SET IsReady = 1, DeleteWH = ?, localurl = ?, replaceurl = ? "
                        u"WHERE weburl = ?"_s;
    return ToStatus(Change([this](QString* e) { return Connection(e); }, sql,
                           {deleteWidthHeight ? 1 : 0, localName, replacement, webAddress}));
}

TStoreStatus TItemStore::FailImage(const QString& webAddress, TImageTable table)
{
    const QString sql = u"UPDATE "_s + ImageTableName(table) +
                        u" SET IsReady = 1, DeleteWH = 0, localurl = '', replaceurl = '', "
                        u"IsSuccess = 0 WHERE weburl = ?"_s;
    return ToStatus(Change([this](QString* e) { return Connection(e); }, sql, {webAddress}));
}

TStoreStatus TItemStore::ClearImages(TImageTable table)
{
    return ToStatus(Change([this](QString* e) { return Connection(e); },
                           u"DELETE FROM "_s + ImageTableName(table), {}));
}

bool TItemStore::LocalNameTaken(const QString& name, TImageTable table)
{
    QString error;
    QSqlDatabase db = Connection(&error);
    if (!db.isValid())
        return true;
    const QString sql = u"SELECT EXISTS (SELECT 1 FROM "_s + ImageTableName(table) +
                        u" WHERE instr(lower(localurl), lower(?)) <> 0)"_s;
    QSqlQuery query(db);
    if (!Run(query, sql, {name}, &error) || !query.next())
        return true;
    return query.value(0).toLongLong() != 0;
}

} // namespace shopharvest
