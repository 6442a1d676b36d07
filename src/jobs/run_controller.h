#pragma once

#include <memory>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include "config/settings.h"
#include "engine/run_control.h"
#include "engine/worker.h"
#include "jobs/frontend.h"
#include "jobs/item_job.h"
#include "sources/address_kind.h"

namespace shopharvest {

class TItemStore;
class TListJob;
class TWorkerReports;
class TSaveFileWriter;
class TSettingsFile;

// Starts, pauses, continues and stops the jobs and handles their ends. Lives on the main
// thread; every method is called there. The workers report by queued signals, so nothing here
// ever waits for a worker and no worker ever waits for the main thread.
class TRunController final : public QObject
{
    Q_OBJECT

public:
    // settingsFile may be null (nothing is saved, e.g. the address history).
    TRunController(TFrontend& frontend, TItemStore& store, TSettings& settings,
                   const TSettingsFile* settingsFile, QObject* parent = nullptr);
    ~TRunController() override;

    // The list job from the address box; false when nothing was started (the reason was
    // shown). A single item address adds its row and starts nothing.
    bool StartListJob(const QString& addressText, const QString& saveFile);
    // The item job for the rows of the save file that match the keywords; false when nothing
    // was started (the reason was shown).
    bool StartItemJob(const QString& saveFile, const QString& keywords);
    // What an item job does per item, and the header its new save file starts with; the item
    // pipeline and the seller-tool formats provide them.
    void SetItemRoutine(TItemRoutine routine) { m_itemRoutine = std::move(routine); }
    void SetSaveFileHeader(std::function<QString(const TSettings&)> header)
    {
        m_saveFileHeader = std::move(header);
    }
    void PauseOrContinue();
    void StopJob();
    // Stops the running job the first time it is called, never again in this process.
    void StopOnce();

    TRunState State() const { return m_state; }
    // The last list job's results, for the front ends' summaries.
    int ListedTotal() const { return m_listedTotal; }
    const QStringList& FailedPages() const { return m_failedPages; }
    // The last item job's counts: taken, written, failed, and the links given up.
    int ItemsTaken() const { return m_itemsTaken; }
    int RowsWritten() const { return m_rowsWritten; }
    int ItemsFailed() const { return m_itemsFailed; }
    const QStringList& FailedLinks() const { return m_failedLinks; }
    bool CompletedNormally() const { return m_completedNormally; }

signals:
    // A job has ended and the controller is idle again.
    void JobEnded();

private:
    void SetRunState(TRunState state);
    void Log(const QString& text);
    // The run's start and end times and its failures under their heading.
    void LogRunEnd(const QString& failuresHeading, const QStringList& failures);
    void OnListLog(int worker, int code, const QString& text);
    void OnFirstListWorkerEnded();
    void OnPageWorkerEnded();
    void ListJobEnded();
    void OnItemLog(int worker, int code, const QString& text);
    void OnItemWorkerEnded();
    void ItemJobEnded();
    TMyThread* AddWorker(int number, TWorkerRole role, std::function<void(TMyThread&)> body);
    void UpdateAddressHistory(const QString& address);

    TFrontend& m_frontend;
    TItemStore& m_store;
    TSettings& m_settings;
    const TSettingsFile* m_settingsFile;

    TRunState m_state = TRunState::Idle;
    TRunControl m_control;
    QDateTime m_startTime;
    QString m_saveFile;
    TSettings m_runSettings; // the snapshot the running job's workers use
    std::unique_ptr<TListJob> m_listJob;
    std::unique_ptr<TWorkerReports> m_listReports;
    std::vector<std::unique_ptr<TMyThread>> m_workers;
    int m_runningWorkers = 0;
    bool m_stopped = false;
    bool m_stopOnceUsed = false;
    int m_listedTotal = 0;
    QStringList m_failedPages;

    TItemRoutine m_itemRoutine;
    std::function<QString(const TSettings&)> m_saveFileHeader;
    std::function<bool()> m_openPlatformCheck;
    int m_pagesStored = 0;
    std::unique_ptr<TItemJob> m_itemJob;
    std::unique_ptr<TWorkerReports> m_itemReports;
    std::unique_ptr<TSaveFileWriter> m_saveFileWriter;
    QString m_imageFolder;
    int m_itemsTaken = 0;
    int m_rowsWritten = 0;
    int m_itemsFailed = 0;
    QStringList m_failedLinks;
    bool m_completedNormally = false;
};

} // namespace shopharvest
