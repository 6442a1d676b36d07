#include "store/item_database.h"

#include <array>
#include <atomic>
#include <memory>
#include <unordered_map>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "store/sql_statement.h"
#include "store/store_messages.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// A busy database (another thread or process writing) is waited for this long.
constexpr int kBusyTimeoutMs = 10000;

std::atomic<quint64> gNextDatabaseSerial{1};
std::atomic<quint64> gNextThreadSerial{1};

const QString kBeginSql = QStringLiteral("BEGIN IMMEDIATE");
const QString kCommitSql = QStringLiteral("COMMIT");
const QString kRollbackSql = QStringLiteral("ROLLBACK");

void RemoveConnection(const QString& name)
{
    // removeDatabase closes the connection; no QSqlDatabase copy may be alive here.
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
}

} // namespace

// One thread's connection to one database and what the thread keeps with it.
struct TThreadConnection
{
    QString name;
    // The statements prepared on the connection, by their text. They hold no QSqlDatabase, so
    // removing the connection (even from another thread) finalizes them; they are dropped
    // before it whenever this thread closes the connection.
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> statements;
    TCommitSync sync = TCommitSync::Full; // the connection's synchronous setting
    bool inTransaction = false;
};

namespace {

// The connections one thread opened, by the serial of their database; they are removed when
// the thread ends, because a Qt SQL connection may be used only by the thread that opened it.
struct TThreadConnections
{
    const quint64 serial = gNextThreadSerial.fetch_add(1);
    std::unordered_map<quint64, std::unique_ptr<TThreadConnection>> connections;
    bool closeHooked = false; // CloseWhenThreadFinishes has run on this thread

    // Drops the thread's state of one database: its statements first, then the connection.
    void Close(quint64 database)
    {
        const auto found = connections.find(database);
        if (found == connections.end())
            return;
        const QString name = found->second->name;
        connections.erase(found);
        RemoveConnection(name);
    }

    ~TThreadConnections();
};

thread_local TThreadConnections tThreadConnections;
// Set once the thread's connections are gone with the thread: a thread Qt adopted emits
// finished only after that.
thread_local bool tThreadConnectionsGone = false;

TThreadConnections::~TThreadConnections()
{
    while (!connections.empty())
        Close(connections.begin()->first);
    tThreadConnectionsGone = true;
}

// A QThread other than the application's closes its connections as it finishes, in the thread
// itself and before QThread::finished reaches anyone else: whoever waits for the thread or
// sees its end may then drop the database. The thread's end would close them too, but only
// after wait() has returned. The main thread's connections close with their database.
void CloseWhenThreadFinishes()
{
    if (tThreadConnections.closeHooked)
        return;
    tThreadConnections.closeHooked = true;
    QThread* thread = QThread::currentThread();
    if (QCoreApplication::instance() && thread == QCoreApplication::instance()->thread())
        return;
    QObject::connect(
        thread, &QThread::finished, thread,
        [] {
            if (tThreadConnectionsGone)
                return;
            while (!tThreadConnections.connections.empty())
                tThreadConnections.Close(tThreadConnections.connections.begin()->first);
        },
        Qt::DirectConnection);
}

// Set on the connection, outside any transaction. Never a kept statement: SQLite applies this
// pragma when it prepares it, not when it runs it.
TStatus SetSynchronous(QSqlDatabase& db, TCommitSync sync)
{
    QSqlQuery query(db);
    return RunSql(query, sync == TCommitSync::Full ? u"PRAGMA synchronous = FULL"_s
                                                   : u"PRAGMA synchronous = NORMAL"_s);
}

// --- schema steps ---
//
// A step takes the file from its version to the next one. Steps are never changed once
// released: a file that had a step keeps what it made, so a later change of the layout is a
// new step at the end.

struct TTableDefinition
{
    QString name;
    QString columns;
};

struct TAddedColumn
{
    QString table;
    QString column;
    QString type;
};

// Version 0 to 1: the layout of the files of the first releases, whatever part of it a file
// has. Creates the missing tables of the item list (baby), the description images (images,
// wapimages), the key pool (SetApp), the property cache of earlier releases (ppcat, ppattr,
// ppoption: unused, kept as files hold them) and DataID, adds the columns older files lack,
// and makes an image's web address unique, which claiming an image relies on. BIT columns of the
// oldest files are SQLite booleans (0 or 1).
TStatus StepToVersion1(QSqlDatabase& db)
{
    const QString name = u"宝贝名称"_s;
    const QString price = u"宝贝价格"_s;
    const QString link = u"宝贝链接"_s;
    const QString imageColumns = u"(ID INTEGER PRIMARY KEY AUTOINCREMENT, weburl text, "
                                 u"localurl text, replaceurl text, IsSuccess BOOLEAN, "
                                 u"IsReady BOOLEAN, DeleteWH BOOLEAN)"_s;
    const TTableDefinition tables[] = {
        {u"baby"_s, u"(ID INTEGER PRIMARY KEY AUTOINCREMENT, "_s + name + u" varchar(255), "_s +
                        price + u" DECIMAL(14,2), "_s + link +
                        u" text, FileName varchar(255), IsDL BOOLEAN NOT NULL DEFAULT 0)"_s},
        {u"images"_s, imageColumns},
        {u"wapimages"_s, imageColumns},
        {u"SetApp"_s, u"(ID INTEGER PRIMARY KEY AUTOINCREMENT, Appkey varchar(255), "
                      u"AppSecret varchar(255), IsUsed Int Default 0)"_s},
        {u"ppcat"_s, u"(pid Integer, id Integer, name text, flag Integer, primary key (id))"_s},
        {u"ppattr"_s, u"(cid Integer, opid Integer, id Integer, name text, flag Integer, "
                      u"primary key (cid,opid,id))"_s},
        {u"ppoption"_s, u"(cid Integer, aid Integer, id Integer, name text, flag Integer, "
                        u"primary key (cid,aid,id))"_s},
        {u"DataID"_s, u"(ID INTEGER PRIMARY KEY AUTOINCREMENT)"_s},
    };
    const TAddedColumn addedColumns[] = {
        {u"baby"_s, price, u"DECIMAL(14,2)"_s},        {u"images"_s, u"IsReady"_s, u"BOOLEAN"_s},
        {u"images"_s, u"DeleteWH"_s, u"BOOLEAN"_s},    {u"wapimages"_s, u"IsReady"_s, u"BOOLEAN"_s},
        {u"wapimages"_s, u"DeleteWH"_s, u"BOOLEAN"_s},
    };

    QSqlQuery query(db);
    if (TStatus listed = RunSql(query, u"SELECT name FROM sqlite_master WHERE type = 'table'"_s);
        !listed)
        return listed;
    QStringList existing;
    while (query.next())
        existing.append(query.value(0).toString());
    query.finish();

    // Table and column names cannot be bound; every one of them is a constant above.
    for (const TTableDefinition& table : tables) {
        if (existing.contains(table.name, Qt::CaseInsensitive))
            continue;
        if (TStatus created = RunSql(query, u"CREATE TABLE "_s + table.name + u' ' + table.columns);
            !created)
            return created;
    }

    for (const TAddedColumn& added : addedColumns) {
        if (TStatus read = RunSql(query, u"SELECT name FROM pragma_table_info(?)"_s, {added.table});
            !read)
            return read;
        bool present = false;
        while (query.next())
            present = present ||
                      query.value(0).toString().compare(added.column, Qt::CaseInsensitive) == 0;
        query.finish();
        if (present)
            continue;
        if (TStatus altered = RunSql(query, u"ALTER TABLE "_s + added.table + u" ADD COLUMN "_s +
                                                added.column + u' ' + added.type);
            !altered)
            return altered;
    }

    // Rows of an older file are of a finished job (the tables are emptied at every job start):
    // the first of each address is kept.
    for (const QString& table : {u"images"_s, u"wapimages"_s}) {
        const QString dedupe = u"DELETE FROM "_s + table +
                               u" WHERE ID NOT IN (SELECT MIN(ID) FROM "_s + table +
                               u" GROUP BY weburl)"_s;
        const QString index = u"CREATE UNIQUE INDEX IF NOT EXISTS "_s + table + u"_weburl ON "_s +
                              table + u" (weburl)"_s;
        if (TStatus deduped = RunSql(query, dedupe); !deduped)
            return deduped;
        if (TStatus indexed = RunSql(query, index); !indexed)
            return indexed;
    }
    query.finish();
    return {};
}

// Rows on their way into a save file (TSaveBatches).
TStatus StepToVersion2(QSqlDatabase& db)
{
    QSqlQuery query(db);
    return RunSql(query, u"CREATE TABLE IF NOT EXISTS save_batch (SaveFile TEXT NOT NULL, "
                         u"FileOffset INTEGER NOT NULL, Seq INTEGER NOT NULL, "
                         u"RowId INTEGER NOT NULL, Bytes INTEGER NOT NULL)"_s);
}

// Rows and save batches carry the run that owns them (TRunLease), so that one run never gives
// back or settles what another that still runs holds; a batch keeps what it wrote and the
// file's identity, so that settling it cuts only bytes proven to be its own.
TStatus StepToVersion3(QSqlDatabase& db)
{
    QSqlQuery query(db);
    for (const QString& sql : {u"ALTER TABLE baby ADD COLUMN TakenBy TEXT"_s,
                               u"ALTER TABLE save_batch ADD COLUMN RunId TEXT"_s,
                               u"ALTER TABLE save_batch ADD COLUMN FileId TEXT"_s,
                               u"ALTER TABLE save_batch ADD COLUMN Content BLOB"_s}) {
        if (TStatus altered = RunSql(query, sql); !altered)
            return altered;
    }
    return {};
}

// Image rows carry the run and the worker that claimed them: each run keeps its own rows, so an
// address is unique within its run.
TStatus StepToVersion4(QSqlDatabase& db)
{
    QSqlQuery query(db);
    for (const QString& table : {u"images"_s, u"wapimages"_s}) {
        for (const QString& sql : QStringList{
                 u"ALTER TABLE "_s + table + u" ADD COLUMN RunId TEXT NOT NULL DEFAULT ''"_s,
              u"ALTER TABLE "_s + table + u" ADD COLUMN Worker INTEGER NOT NULL DEFAULT 0"_s,
              u"DROP INDEX IF EXISTS "_s + table + u"_weburl"_s,
              u"CREATE UNIQUE INDEX "_s + table + u"_run_weburl ON "_s + table +
                  u" (RunId, weburl)"_s}) {
            if (TStatus altered = RunSql(query, sql); !altered)
                return altered;
        }
    }
    return {};
}

using TSchemaStep = TStatus (*)(QSqlDatabase&);

// Step i takes a file from version i to version i + 1.
constexpr std::array<TSchemaStep, 4> kSchemaSteps = {&StepToVersion1, &StepToVersion2,
                                                     &StepToVersion3, &StepToVersion4};

TResult<int> FileVersion(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (TStatus read = RunSql(query, u"PRAGMA user_version"_s); !read)
        return read.Error();
    if (!query.next())
        return DatabaseFailure(SqlErrorText(query.lastError()));
    return query.value(0).toInt();
}

TError<TFailure> StartUpFailure(TFailure kind, QStringView heading, const QString& reason)
{
    return Fail(kind, heading.toString() + u'\n' + reason);
}

} // namespace

TItemDatabase::TItemDatabase(QString path)
    : m_path(std::move(path)), m_serial(gNextDatabaseSerial.fetch_add(1))
{}

TItemDatabase::~TItemDatabase()
{
    // Connections of threads that already ended are gone; what is left belongs to this
    // thread or to threads that have stopped using the database.
    tThreadConnections.Close(m_serial);
    QMutexLocker locker(&m_namesMutex);
    for (const QString& name : std::as_const(m_connectionNames))
        RemoveConnection(name);
}

QString TItemDatabase::DatabasePathIn(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(u"DB1.MDB"_s);
}

int TItemDatabase::SchemaVersion()
{
    return int(kSchemaSteps.size());
}

TResult<TThreadConnection*> TItemDatabase::OpenThreadConnection()
{
    std::unique_ptr<TThreadConnection>& slot = tThreadConnections.connections[m_serial];
    if (slot) {
        QSqlDatabase db = QSqlDatabase::database(slot->name, false);
        if (db.isOpen() || db.open())
            return slot.get();
        return DatabaseFailure(SqlErrorText(db.lastError()));
    }
    CloseWhenThreadFinishes();
    auto connection = std::make_unique<TThreadConnection>();
    connection->name = u"shopharvest-store-%1-%2"_s.arg(m_serial).arg(tThreadConnections.serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection->name);
        db.setDatabaseName(m_path);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kBusyTimeoutMs));
        TStatus ready = db.open() ? TStatus() : DatabaseFailure(SqlErrorText(db.lastError()));
        if (ready) {
            // Also the first read of the file: a file that is not an SQLite database (an old
            // Access file of the same name) fails here.
            QSqlQuery query(db);
            ready = RunSql(query, u"PRAGMA journal_mode=WAL"_s);
        }
        if (ready)
            ready = SetSynchronous(db, TCommitSync::Full);
        if (!ready) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection->name);
            tThreadConnections.connections.erase(m_serial);
            return ready.Error();
        }
    }
    {
        QMutexLocker locker(&m_namesMutex);
        m_connectionNames.append(connection->name);
    }
    slot = std::move(connection);
    return slot.get();
}

TResult<TThreadConnection*> TItemDatabase::FullSyncConnection()
{
    TResult<TThreadConnection*> connection = OpenThreadConnection();
    if (!connection)
        return connection;
    TThreadConnection& state = *connection.Value();
    if (state.sync != TCommitSync::Full && !state.inTransaction) {
        QSqlDatabase db = QSqlDatabase::database(state.name, false);
        if (TStatus set = SetSynchronous(db, TCommitSync::Full); !set)
            return set.Error();
        state.sync = TCommitSync::Full;
    }
    return connection;
}

TResult<QSqlDatabase> TItemDatabase::Connection()
{
    const TResult<TThreadConnection*> connection = FullSyncConnection();
    if (!connection)
        return connection.Error();
    return QSqlDatabase::database(connection.Value()->name, false);
}

TResult<qint64> TItemDatabase::Change(const QString& sql, const QVariantList& values)
{
    TResult<QSqlDatabase> db = Connection();
    if (!db)
        return db.Error();
    QSqlQuery query(db.Value());
    if (TStatus ran = RunSql(query, sql, values); !ran)
        return ran.Error();
    return qint64(query.numRowsAffected());
}

TResult<QSqlQuery*> TItemDatabase::PreparedOn(TThreadConnection& connection, const QString& sql)
{
    std::unique_ptr<QSqlQuery>& slot = connection.statements[sql];
    if (slot)
        return slot.get();
    auto query = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection.name, false));
    if (!query->prepare(sql)) {
        const QString error = SqlErrorText(query->lastError());
        connection.statements.erase(sql);
        return DatabaseFailure(error);
    }
    slot = std::move(query);
    return slot.get();
}

TResult<QSqlQuery*> TItemDatabase::RunStatement(const QString& sql, const QVariantList& values)
{
    TResult<QSqlQuery*> statement = Statement(sql);
    if (!statement)
        return statement;
    QSqlQuery& query = *statement.Value();
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        return DatabaseFailure(SqlErrorText(query.lastError()));
    return statement;
}

TResult<QSqlQuery*> TItemDatabase::Statement(const QString& sql)
{
    const TResult<TThreadConnection*> connection = FullSyncConnection();
    if (!connection)
        return connection.Error();
    return PreparedOn(*connection.Value(), sql);
}

TStatus TItemDatabase::CheckOutsideTransaction()
{
    const auto found = tThreadConnections.connections.find(m_serial);
    if (found != tThreadConnections.connections.end() && found->second->inTransaction)
        return DatabaseFailure(u"a write transaction is already open on this thread"_s);
    return {};
}

TResult<QSqlDatabase> TItemDatabase::Begin(TCommitSync sync)
{
    const TResult<TThreadConnection*> connection = OpenThreadConnection();
    if (!connection)
        return connection.Error();
    TThreadConnection& state = *connection.Value();
    QSqlDatabase db = QSqlDatabase::database(state.name, false);
    if (state.sync != sync) {
        if (TStatus set = SetSynchronous(db, sync); !set)
            return set.Error();
        state.sync = sync;
    }
    const TResult<QSqlQuery*> begin = PreparedOn(state, kBeginSql);
    if (!begin)
        return begin.Error();
    if (!begin.Value()->exec())
        return DatabaseFailure(SqlErrorText(begin.Value()->lastError()));
    state.inTransaction = true;
    return db;
}

TStatus TItemDatabase::Commit()
{
    const TResult<TThreadConnection*> connection = OpenThreadConnection();
    if (!connection)
        return connection.Error();
    TThreadConnection& state = *connection.Value();
    const TResult<QSqlQuery*> commit = PreparedOn(state, kCommitSql);
    if (!commit)
        return commit.Error();
    if (!commit.Value()->exec())
        return DatabaseFailure(SqlErrorText(commit.Value()->lastError()));
    state.inTransaction = false;
    return {};
}

void TItemDatabase::Rollback()
{
    const TResult<TThreadConnection*> connection = OpenThreadConnection();
    if (!connection)
        return;
    TThreadConnection& state = *connection.Value();
    state.inTransaction = false;
    // Fails only when SQLite already rolled the transaction back itself.
    if (const TResult<QSqlQuery*> rollback = PreparedOn(state, kRollbackSql); rollback)
        (void)rollback.Value()->exec();
}

TStatus TItemDatabase::Migrate()
{
    for (;;) {
        // The version is read inside the step's transaction: of two programs starting at once,
        // the second finds the step done.
        const TResult<bool> stepped = InWriteTransaction([this](QSqlDatabase& db) -> TResult<bool> {
            const TResult<int> version = FileVersion(db);
            if (!version)
                return version.Error();
            if (version.Value() < 0 || version.Value() > SchemaVersion()) {
                return Fail(TFailure::Refused, kDatabaseTooNew.arg(QDir::toNativeSeparators(m_path))
                                                   .arg(version.Value())
                                                   .arg(SchemaVersion()));
            }
            if (version.Value() == SchemaVersion())
                return false;
            if (TStatus done = kSchemaSteps[size_t(version.Value())](db); !done)
                return done.Error();
            // PRAGMA takes no bound values; the version is a number of our own.
            QSqlQuery query(db);
            if (TStatus set = RunSql(query, u"PRAGMA user_version = %1"_s.arg(version.Value() + 1));
                !set)
                return set.Error();
            return true;
        });
        if (!stepped)
            return stepped.Error();
        if (!stepped.Value())
            return {};
    }
}

TResult<qint64> TItemDatabase::Open()
{
    const bool existed = QFileInfo::exists(m_path);
    if (!existed) {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(folder)) {
            return StartUpFailure(
                TFailure::Io, kCreateDatabaseFailed,
                u"cannot create the folder %1"_s.arg(QDir::toNativeSeparators(folder)));
        }
    }
    if (const TResult<QSqlDatabase> db = Connection(); !db) {
        return StartUpFailure(TFailure::Database,
                              existed ? kOpenDatabaseFailed : kCreateDatabaseFailed,
                              db.ErrorText());
    }
    if (const TStatus migrated = Migrate(); !migrated) {
        const bool refused = migrated.ErrorKind() == TFailure::Refused;
        return StartUpFailure(migrated.ErrorKind(),
                              refused ? kOpenDatabaseFailed : kCreateTablesFailed,
                              migrated.ErrorText());
    }
    TResult<QSqlDatabase> db = Connection();
    if (!db)
        return StartUpFailure(TFailure::Database, kOpenDatabaseFailed, db.ErrorText());
    QSqlQuery query(db.Value());
    if (TStatus counted = RunSql(query, u"SELECT COUNT(*) FROM baby"_s); !counted)
        return StartUpFailure(TFailure::Database, kOpenDatabaseFailed, counted.ErrorText());
    if (!query.next()) {
        return StartUpFailure(TFailure::Database, kOpenDatabaseFailed,
                              SqlErrorText(query.lastError()));
    }
    return query.value(0).toLongLong();
}

} // namespace shopharvest
