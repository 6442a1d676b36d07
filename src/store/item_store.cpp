/*
 * Opens the database and runs a two-step start-up. Open settles the save batches of killed runs,
 * releases rows of ended runs and sweeps dead leases. CompleteStartUp, called after the user has
 * decided about leftover rows, settles the list for the current save file and frees every key.
 */
#include "store/item_store.h"

#include <QFileInfo>

#include "store/run_lease.h"

namespace shopharvest {

TItemStore::TItemStore(QString databasePath)
    : m_database(std::move(databasePath)), m_list(m_database), m_keys(m_database),
      m_images(m_database)
{}

TResult<qint64> TItemStore::Open()
{
    TResult<qint64> rows = m_database.Open();
    if (!rows)
        return rows;
    TResult<QStringList> notes = TSaveBatches(m_database).Recover();
    if (!notes)
        return notes.Error();
    m_recoveryNotes = std::move(notes).Value();
    // Rows a killed run had taken wait again; a run that still lives keeps its own.
    if (const TResult<qint64> released = m_list.ReleaseRowsOfEndedRuns(); !released)
        return released.Error();
    TRunLease::SweepEnded(QFileInfo(m_database.Path()).absolutePath());
    // With no recovery notes, no row left the list, so the count from the database open still
    // holds; otherwise the rows are counted again.
    if (m_recoveryNotes.isEmpty())
        return rows;
    return m_list.CountAllRows();
}

TStatus TItemStore::CompleteStartUp(const QString& saveFile, bool keepLeftoverRows)
{
    if (TStatus listed = m_list.CompleteStartUp(saveFile, keepLeftoverRows); !listed)
        return listed;
    return m_keys.ResetKeyPool();
}

} // namespace shopharvest
