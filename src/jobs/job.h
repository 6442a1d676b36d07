#pragma once

#include <QString>
#include <QStringList>

#include "engine/access_gate.h"
#include "engine/worker.h"
#include "jobs/shared_list_work.h"
#include "items/worker_log.h"
#include "sources/address_kind.h"

namespace shopharvest {

class TSettings;

// What a job's end tells the front ends; each job fills its own part.
struct TJobSummary
{
    bool stopped = false; // the user stopped the job
    // A list job.
    int listedTotal = 0;
    QStringList failedPages;
    QStringList unreadPages; // of a stopped list job
    // A list whose chosen page range holds none of its pages: how many it has, and the range.
    std::optional<TEmptyRange> emptyRange;
    // An item job.
    bool itemJob = false; // the summary is an item job's (the finish tasks follow only those)
    int itemsTaken = 0;
    int rowsWritten = 0;
    int itemsFailed = 0;
    QStringList failedLinks;
    // The description images that could not be stored, each item's after a line naming it.
    QStringList failedImages;
    bool completedNormally = false;
    QString writerError;
};

// The run log and the user, as a running job reaches them. Main thread only.
class TRunLog
{
public:
    virtual ~TRunLog() = default;

    // A run-log line with the time in front.
    virtual void Log(const QString& text) = 0;
    // A run-log line as it stands (the run's end lines, an empty line).
    virtual void LogRaw(const QString& line) = 0;
    // The run's start and end times, then the failures under their heading when there are any.
    virtual void LogRunEnd(const QString& failuresHeading, const QStringList& failures) = 0;
    // A worker's progress line, in the logs the event belongs to.
    virtual void WorkerLog(int worker, const TWorkerLog& line) = 0;
    // Whether anyone reads the worker log: the lines that only it shows need not be made.
    virtual bool WorkerLogShown() const = 0;
    virtual void Inform(const QString& text) = 0;
};

// What a running job reports of its progress. Main thread only.
class TRunProgress
{
public:
    virtual ~TRunProgress() = default;

    // Rows were added to the item list.
    virtual void ReportRowsAdded(int count) = 0;
    // The job's address changed (shop redirection).
    virtual void ReportAddress(const QString& address) = 0;
    // A list job's progress: pages stored of the range, items listed.
    virtual void ReportListProgress(int pagesDone, int pagesToRead, int itemsListed) = 0;
    // An item job's progress: items ended (written or given up), of them failed, of the run.
    virtual void ReportItemProgress(int itemsEnded, int itemsFailed, int itemsToDownload) = 0;
};

// What a running job may ask of the run controller: its workers and its settings, besides
// the log and the progress. Main thread only.
class TJobHost : public TRunLog, public TRunProgress
{
public:
    // Creates, counts and starts a worker of the job; the job learns of its end through
    // TJob::WorkerEnded.
    virtual TMyThread& StartWorker(int number, TWorkerRole role, TMyThread::TBody body) = 0;
    // The address kind that decides whether requests carry the login cookie; it outlives the
    // list job that set it, as item jobs read the marketplace for the same list.
    virtual void SetCurrentAddressKind(TAddressKind kind) = 0;
    // The run's access blocks, which the workers report to.
    virtual TAccessGate& AccessGate() = 0;
    // The settings snapshot the job's workers use.
    virtual const TSettings& RunSettings() const = 0;
};

// One kind of job under the run controller. The controller keeps the run state, the pause and
// stop control and the workers' lives; the job decides which workers run, what they do and
// what its end writes. Every method runs on the main thread.
class TJob
{
public:
    virtual ~TJob() = default;

    // Starts the job's first workers.
    virtual void Start(TJobHost& host) = 0;
    // The run is being stopped (its control already is): wake whatever the workers wait on.
    virtual void Stop() = 0;
    // Emits what the workers reported and the main thread has not yet heard; the controller
    // calls it before it acts on a worker's end.
    virtual void DeliverReports() = 0;
    // One of the job's workers has ended; the job may start others. The controller ends the
    // job once no worker of it is left.
    virtual void WorkerEnded(TJobHost& host, TMyThread& worker) = 0;
    // Every worker has left: the end-of-job work and its lines.
    virtual void End(TJobHost& host, bool stopped) = 0;
    virtual TJobSummary Summary() const = 0;
};

} // namespace shopharvest
