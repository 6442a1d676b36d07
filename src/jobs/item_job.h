#pragma once

#include <functional>
#include <optional>

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QReadWriteLock>
#include <QStringList>
#include <QWaitCondition>

#include "jobs/worker_reports.h"

namespace shopharvest {

class TItemList;
class TMyThread;
class TSaveFileWriter;

// One attempt at one item of the item list.
struct TItemAttempt
{
    qint64 rowId = 0;
    QString link;
    QString title;
    int ordinal = 0; // the item's number in the run, in claiming order
    int retry = 0;   // 0 on the first attempt
    QString message; // the reason of a failure
    bool retryAllowed = true;
};

// The per-item routine: downloads the item and gives its save-file row (with its line end),
// or nothing with the reason in the attempt (clearing retryAllowed when a retry cannot help).
// Runs on an item worker's thread; an exception counts as a failed attempt.
using TItemRoutine =
    std::function<std::optional<QString>(TMyThread& worker, TItemAttempt& attempt)>;

struct TItemJobOptions
{
    QString saveFile;
    QString keywords;
    int workers = 1;
    int babyError = 5;           // retries of an item
    int downIntervalSeconds = 0; // between item attempts, over all workers
    qint64 rowsToDownload = 0;
};

// The shared state of one item job: the claiming of rows, the attempts with their retries and
// download interval, the hand-over of finished rows to the writer, and the writer. Every value
// below is guarded by the engine lock; the gates are held across a claim or an attempt only.
class TItemJob final
{
public:
    TItemJob(TItemList& store, TItemJobOptions options, TItemRoutine routine,
             TWorkerReports& reports);

    // An item worker's whole run.
    void RunItemWorker(TMyThread& worker);
    // The save-file writer's whole run: appends what the workers hand over until every item
    // worker has ended and nothing is left; a row leaves the item list only once its line is in
    // the file. On a Stop it drains what was handed over before it closes the file.
    void RunWriter(TMyThread& worker, TSaveFileWriter& file);
    // Main thread: the run is being stopped; wakes whoever waits.
    void Stop();

    int ItemsTaken() const;
    int RowsWritten() const;
    int ItemsFailed() const;
    bool CompletedNormally() const;
    QStringList FailedLinks() const;
    QString WriterError() const;

private:
    bool TakeDownloadGate(TMyThread& worker);
    void ReleaseDownloadGate();
    bool HandOver(qint64 rowId, const QString& row, QString& error);
    void Log(TMyThread& worker, int code, const QString& text);

    TItemList& m_store;
    const TItemJobOptions m_options;
    const TItemRoutine m_routine;
    TWorkerReports& m_reports;

    mutable QReadWriteLock m_engineLock; // workers take it for writing only
    QWaitCondition m_bufferChanged;      // waited on with the engine lock
    int m_itemsTaken = 0;
    int m_rowsWritten = 0;
    int m_itemsFailed = 0;
    int m_workersFinished = 0;
    bool m_allDone = false;
    bool m_stopped = false;
    bool m_completedNormally = false;
    bool m_writerAlive = true;
    QString m_writerError;
    QList<std::pair<qint64, QString>> m_buffer; // rows handed over, not yet in the file
    QStringList m_failedLinks;

    QMutex m_nextRowGate;
    QMutex m_downloadGate;  // held across one attempt
    QMutex m_intervalMutex; // guards m_nextAttempt
    QWaitCondition m_intervalChanged;
    QDeadlineTimer m_nextAttempt{0}; // no attempt starts before this
};

} // namespace shopharvest
