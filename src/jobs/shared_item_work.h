#pragma once

#include <memory>

#include <QList>
#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QStringList>
#include <QWaitCondition>

#include "items/item_context.h"
#include "jobs/worker_reports.h"
#include "output/csv_layout.h"
#include "store/item_list.h"
#include "support/clock.h"

namespace shopharvest {

class TImageLedger;
class TItemPropertyService;
struct TApiWorkerState;
class TMyThread;
class TSaveFileWriter;
class TSettings;

struct TItemWorkOptions
{
    QString runId; // the run's lease (TRunLease): the rows and save batches it owns
    QString saveFile;
    QString keywords;
    int workers = 1;
    int babyError = 5;           // retries of an item
    int downIntervalSeconds = 0; // between item attempts, over all workers
    qint64 rowsToDownload = 0;
    TRunImageFolders imageFolders; // where the run stores images
    QList<TDescTemplate> descTemplates; // the seller's batch-editing templates
};

// The shared state of one item job: the claiming of rows, the attempts with their retries and
// download interval, the hand-over of finished rows to the writer, and the writer. Every value
// below is guarded by the engine lock; the gates are held across a claim or an attempt only.
class TSharedItemWork final
{
public:
    // settings is the run's snapshot; layout turns each record into its row. clock times the
    // download interval.
    TSharedItemWork(TItemList& list, TImageLedger& images, TItemWorkOptions options,
                    TItemRoutine routine, std::shared_ptr<const TCsvLayout> layout,
                    const TSettings& settings, TWorkerReports& reports,
                    TClock& clock = SystemClock());

    // The run's property service, before the workers start (none: the property steps do
    // nothing).
    void SetPropertyService(std::shared_ptr<TItemPropertyService> service)
    {
        m_properties = std::move(service);
    }
    // The run's access blocks, before the workers start (none: a block only fails).
    void SetAccessGate(TAccessGate* gate) { m_accessGate = gate; }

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
    QStringList FailedImages() const;
    QString WriterError() const;
    // Rows whose line is in the save file but that the writer could not delete from the list.
    QList<qint64> RowsLeftInList() const;

private:
    // One attempt at the item: the routine, then the layout's row handed to the writer.
    bool Attempt(TMyThread& worker, TItemAttempt& attempt, TApiWorkerState& apiState);
    bool TakeDownloadGate(TMyThread& worker);
    void ReleaseDownloadGate();
    bool HandOver(const TItemAttempt& attempt, const QString& row, QString& error);
    // The next row for a worker from the run's claimed rows, claiming more when none is left.
    TTakenRow NextRow();
    // With the engine lock: no item worker will hand over another row.
    bool NoMoreRows() const;
    void Log(TMyThread& worker, const TWorkerLog& line);

    TItemList& m_list;
    TImageLedger& m_images;
    const TItemWorkOptions m_options;
    const TItemRoutine m_routine;
    TAccessGate* m_accessGate = nullptr;
    std::shared_ptr<TItemPropertyService> m_properties;
    const std::shared_ptr<const TCsvLayout> m_layout;
    const TSettings& m_settings;
    TWorkerReports& m_reports;
    TClock& m_clock;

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
    struct THandedRow
    {
        qint64 rowId = 0;
        QString link;
        QString row;
    };
    QList<THandedRow> m_buffer; // rows handed over, not yet in the file
    qint64 m_bufferBytes = 0;
    QDeadlineTimer m_bufferDue; // when the writer writes what the buffer holds
    QStringList m_failedLinks;
    QStringList m_failedImages;
    QList<qint64> m_rowsLeftInList;

    QMutex m_nextRowGate;       // guards m_claimedRows
    QList<TTakenRow> m_claimedRows; // claimed for this run, not yet given to a worker
    QMutex m_downloadGate;  // held across one attempt
    QMutex m_intervalMutex; // guards m_nextAttempt
    QWaitCondition m_intervalChanged;
    TClock::TTime m_nextAttempt{}; // no attempt starts before this
};

} // namespace shopharvest
