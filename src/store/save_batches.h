#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "support/result.h"

namespace shopharvest {

class TItemDatabase;

// Rows on their way from the item list into a save file. A batch is recorded (with the file's
// length before it and the length of every row) before its rows are appended, and dropped
// together with those rows of the item list once the rows are in the file. A batch still
// recorded at start-up belongs to a program that ended between the two, killed or cut off:
// the rows whose lines are whole in the file leave the item list, a line cut short is removed
// from the file, and the other rows wait in the list for the next run. So a row is never both
// in the file and in the list, and never in neither.
//
// Thread contract: any thread, through that thread's connection.
class TSaveBatches final
{
public:
    explicit TSaveBatches(TItemDatabase& database) : m_database(database) {}

    struct TRow
    {
        qint64 id = 0;
        qint64 bytes = 0; // the row's length in the file
    };

    // Records the rows about to be appended to saveFile at offset.
    TStatus Begin(const QString& saveFile, qint64 offset, const QList<TRow>& rows);
    // The rows are in the file, synced to the disk: they leave the item list, and the batch is
    // done.
    TStatus Complete(const QString& saveFile);
    // The append failed and left the file as it was: the rows stay in the list.
    TStatus Cancel(const QString& saveFile);

    // Settles the batches a program left behind, except those of a save file another program
    // is writing now. Gives a line for the user per save file that was settled.
    TResult<QStringList> Recover();

private:
    TItemDatabase& m_database;
};

} // namespace shopharvest
