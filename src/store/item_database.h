#pragma once

#include <type_traits>

#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "support/result.h"

namespace shopharvest {

// The item list database "DB1.MDB" (an SQLite file in WAL mode) in the data folder: its file,
// its start-up, the connections of the threads that use it, write transactions and the
// versions of its schema.
//
// Thread contract: every method may be called from any thread. Each thread gets its own
// connection, opened on first use and closed when the thread ends or on
// CloseThreadConnection(); the database must outlive every thread that used it.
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
    // Closes this thread's connection now instead of at the thread's end.
    void CloseThreadConnection();

    // Runs one statement on this thread's connection; gives the number of rows it changed.
    TResult<qint64> Change(const QString& sql, const QVariantList& values = {});

    // Runs work(QSqlDatabase&) inside one write transaction on this thread's connection, all or
    // none: committed when work's result is Ok, rolled back otherwise. The transaction is taken
    // at its start (BEGIN IMMEDIATE), so it never fails half-way for another writer's lock.
    // work's QSqlQuery objects must be finished before it returns.
    template <typename TWork>
    auto InWriteTransaction(TWork&& work) -> std::invoke_result_t<TWork, QSqlDatabase&>
    {
        using TOutcome = std::invoke_result_t<TWork, QSqlDatabase&>;
        TResult<QSqlDatabase> db = Connection();
        if (!db)
            return TOutcome(db.Error());
        if (TStatus begun = Begin(db.Value()); !begun)
            return TOutcome(begun.Error());
        TOutcome outcome = work(db.Value());
        if (outcome) {
            if (TStatus committed = Commit(db.Value()); !committed)
                outcome = TOutcome(committed.Error());
        }
        if (!outcome)
            Rollback(db.Value());
        return outcome;
    }

private:
    QString ConnectionName() const;
    TStatus Begin(QSqlDatabase& db);
    TStatus Commit(QSqlDatabase& db);
    void Rollback(QSqlDatabase& db);
    // Runs the schema steps the file lacks.
    TStatus Migrate();

    const QString m_path;
    const quint64 m_serial;
    QMutex m_namesMutex;
    QStringList m_connectionNames; // every thread's connection of this database
};

} // namespace shopharvest
