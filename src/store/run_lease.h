#pragma once

#include <memory>

#include <QString>

#include "support/result.h"

namespace shopharvest {

// The mark of one item run on the rows and save batches it owns in a data folder. A run takes
// its lease before it claims a row and holds it until its end; the lease is a lock on a file
// of the folder's "runs" folder, which the system drops when the process ends in any way, so
// another process can tell a run that still lives from one that was killed and give back
// what a dead run left.
//
// Thread contract: any thread.
class TRunLease final
{
public:
    ~TRunLease();
    TRunLease(const TRunLease&) = delete;
    TRunLease& operator=(const TRunLease&) = delete;

    // A new lease in the data folder.
    [[nodiscard]] static TResult<std::unique_ptr<TRunLease>> Take(const QString& dataFolder);
    // True while the process that took the run's lease runs and has not let it go. An empty
    // id (rows of an older program) is never alive.
    static bool IsAlive(const QString& dataFolder, const QString& runId);
    // Removes the lease files of runs that ended without taking theirs away (killed).
    static void SweepEnded(const QString& dataFolder);

    const QString& Id() const { return m_id; }

private:
    TRunLease(QString id, QString path, int handle);

    QString m_id;
    QString m_path;
    int m_handle = -1;
};

} // namespace shopharvest
