#pragma once

#include <type_traits>

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "support/result.h"

class QSqlQuery;

namespace shopharvest {

struct TThreadConnection;

// How the commit of a write transaction reaches the disk.
enum class TCommitSync
{
    // The commit returns once the disk has the log (SQLite's synchronous FULL): nothing that
    // was committed is lost, not even to a power loss.
    Full,
    // The commit returns once the log is in the operating system's cache (synchronous NORMAL
    // in WAL mode): a killed or crashed program loses nothing; a power loss or a crash of the
    // system may roll back the last whole transactions, those committed since the log was last
    // synced (by a checkpoint or by a Full commit of any connection), never part of one. For
    // data that can be read again, such as the rows of a list page.
    Deferred,
};

// The item list database "DB1.MDB" (an SQLite file in WAL mode) in the data folder: its file,
// its start-up, the connections of the threads that use it, write transactions and the
// versions of its schema.
//
// Thread contract: every method may be called from any thread. Each thread gets its own
// connection, opened on first use and closed when the thread ends (a QThread's as it emits
// finished); the connection of the thread that destroys the database closes with it. The
// database must outlive every thread that used it.
//
// Schema versions: the file's PRAGMA user_version says which steps of the schema it has had.
// A file of the first releases has version 0; Open runs the missing steps in order, each in
// its own write transaction that also raises the version, so a failed step leaves the file at
// the version before it. A file of a version this program does not know is refused.
class TItemDatabase final
{
public:
    explicit TItemDatabase(QString path);
    ~TItemDatabase();
    TItemDatabase(const TItemDatabase&) = delete;
    TItemDatabase& operator=(const TItemDatabase&) = delete;

    // The database file of a data folder: folder + "/DB1.MDB".
    static QString DatabasePathIn(const QString& dataFolder);
    // The schema version this program brings every file to.
    static int SchemaVersion();
    const QString& Path() const { return m_path; }

    // Start-up: creates the file (and its folder) when missing, opens it, brings the schema up
    // to date and counts the rows left from the last run. The error text is one of the three
    // start-up failure headings, a line break and the reason; its kind is TFailure::Io for the
    // folder, TFailure::Refused for a file of a newer version, else TFailure::Database.
    TResult<qint64> Open();

    // This thread's connection, opened on first use.
    TResult<QSqlDatabase> Connection();

    // Runs one statement on this thread's connection; gives the number of rows it changed.
    TResult<qint64> Change(const QString& sql, const QVariantList& values = {});

    // This thread's statement for sql, prepared on its connection at the first call and kept
    // until the connection closes, so that a statement run again and again is parsed once.
    // Every value is bound anew (QSqlQuery::bindValue by position) before each exec; a
    // statement that gives rows is read to its end or finished before its transaction ends.
    TResult<QSqlQuery*> Statement(const QString& sql);
    // Statement(sql) with values bound in order and run; the query is left on its first row.
    TResult<QSqlQuery*> RunStatement(const QString& sql, const QVariantList& values = {});

    // Runs work(QSqlDatabase&) inside one write transaction on this thread's connection, all or
    // none: committed when work's result is Ok, rolled back otherwise. The transaction is taken
    // at its start (BEGIN IMMEDIATE), so it never fails half-way for another writer's lock;
    // the write transactions of this process's threads take turns before that (see
    // m_writeTurn). work's QSqlQuery objects must be finished before it returns, and work must
    // not start another write transaction.
    template <typename TWork>
    auto InWriteTransaction(TWork&& work, TCommitSync sync = TCommitSync::Full)
        -> std::invoke_result_t<TWork, QSqlDatabase&>
    {
        using TOutcome = std::invoke_result_t<TWork, QSqlDatabase&>;
        // Checked before the turn is taken: a nested transaction would wait for itself.
        if (TStatus outside = CheckOutsideTransaction(); !outside)
            return TOutcome(outside.Error());
        QMutexLocker turn(&m_writeTurn);
        TResult<QSqlDatabase> db = Begin(sync);
        if (!db)
            return TOutcome(db.Error());
        TOutcome outcome = work(db.Value());
        if (outcome) {
            if (TStatus committed = Commit(); !committed)
                outcome = TOutcome(committed.Error());
        }
        if (!outcome)
            Rollback();
        return outcome;
    }

private:
    // This thread's connection with its statements, opened on first use.
    TResult<TThreadConnection*> OpenThreadConnection();
    // As OpenThreadConnection, and outside a transaction the connection commits with full
    // sync again, so that a Deferred transaction never lends its setting to other writes.
    TResult<TThreadConnection*> FullSyncConnection();
    TResult<QSqlQuery*> PreparedOn(TThreadConnection& connection, const QString& sql);
    TStatus CheckOutsideTransaction();
    // Sets the commit sync and begins; gives the connection.
    TResult<QSqlDatabase> Begin(TCommitSync sync);
    TStatus Commit();
    void Rollback();
    // Runs the schema steps the file lacks.
    TStatus Migrate();

    const QString m_path;
    const quint64 m_serial;
    // Held from BEGIN to COMMIT or ROLLBACK by this process's writers. A thread waiting here
    // wakes as soon as the writer before it ends, where SQLite's busy handler would poll with
    // sleeps of growing length; a writer of another process is still waited for by the busy
    // timeout.
    QMutex m_writeTurn;
    QMutex m_namesMutex;
    QStringList m_connectionNames; // every thread's connection of this database
};

} // namespace shopharvest
