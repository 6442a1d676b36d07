#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "support/result.h"

namespace shopharvest {

class TItemDatabase;

// Rows on their way from the item list into a save file. A batch is recorded (with the run
// that writes it, the file's identity and length before it, and the bytes of every row) before
// its rows are appended, and dropped together with those rows of the item list once the rows
// are in the file. A batch still recorded at start-up whose run no longer lives belongs to a
// program that ended between the two, killed or cut off: the rows whose bytes are in the file
// where the batch put them leave the item list, a line cut short is removed from the file, and
// the other rows wait in the list for the next run. Nothing else of the file is ever cut: bytes
// that are not proven to be the batch's own (another program appended to the file, or it is
// another file now) are left alone, and the rows wait. So a row is never both in the file and
// in the list, and never in neither.
//
// Thread contract: any thread, through that thread's connection.
class TSaveBatches final
{
public:
    explicit TSaveBatches(TItemDatabase& database) : m_database(database) {}

    struct TRow
    {
        qint64 id = 0;
        QByteArray bytes; // the row as it is written into the file
    };

    // Records the rows the run is about to append to saveFile at offset; fileId is the open
    // file's identity (support's FileIdentity).
    TStatus Begin(const QString& runId, const QString& saveFile, const QString& fileId,
                  qint64 offset, const QList<TRow>& rows);
    // The rows are in the file, synced to the disk: they leave the item list, and the batch is
    // done.
    TStatus Complete(const QString& runId, const QString& saveFile);
    // The append failed and left the file as it was: the rows stay in the list.
    TStatus Cancel(const QString& runId, const QString& saveFile);

    // Settles the batches of runs that no longer live, except those of a save file another
    // program is writing now. Gives a line for the user per save file that was settled or
    // left alone.
    TResult<QStringList> Recover();

private:
    TItemDatabase& m_database;
};

} // namespace shopharvest
