#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include "config/settings.h"
#include "engine/run_control.h"
#include "engine/worker.h"
#include "items/item_context.h"
#include "jobs/frontend.h"
#include "jobs/item_preflight.h"
#include "jobs/job.h"
#include "jobs/open_platform_check.h"
#include "jobs/item_pipeline.h"
#include "output/csv_layout.h"
#include "output/save_file.h"
#include "sources/address_entry.h"
#include "sources/address_kind.h"
#include "support/clock.h"

namespace shopharvest {

class TItemStore;
class TSettingsFile;

// Starts, pauses, continues and stops the jobs, keeps the run state and the workers' lives, and
// ends a job once every worker of it has left. Lives on the main thread; every method is
// called there. The workers report by queued signals, so nothing here ever waits for a worker
// and no worker ever waits for the main thread. It asks the user through its frontend and
// tells the front ends everything else through its signals.
class TRunController final : public QObject, private TJobHost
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
    // Single item addresses added to the item list in one step (one transaction, one save of
    // the address history), as the address box adds one; false when nothing was added (the
    // reason was shown): every address must be a single item's.
    bool AddItemAddresses(const QStringList& addressTexts, const QString& saveFile);
    // The item job for the rows of the save file that match the keywords; false when nothing
    // was started (the reason was shown).
    bool StartItemJob(const QString& saveFile, const QString& keywords);
    // What an item job does per item and the seller-tool layout its rows are written in
    // (MakeItemPipeline); without one an item job is refused.
    // Where item jobs read the batch-editing templates when no settings are saved (a run
    // with settings given for it alone); otherwise the settings file.
    void SetTemplateFile(const TSettingsFile* file) { m_templateFile = file; }
    void SetItemPipeline(TItemPipeline pipeline);
    // Asked by the item start after the rows are counted; false ends the start. Without one
    // the item start's own open-platform check runs (questions, the pair's test once per
    // program run, the spare pairs prepared); a check given here replaces it and the run then
    // does not use the open platform.
    void SetOpenPlatformCheck(std::function<bool()> check)
    {
        m_openPlatformCheck = std::move(check);
    }
    // Makes the save file the item job's writer opens (tests give one that refuses writes).
    void SetSaveFileMaker(TSaveFileMaker make) { m_saveFileMaker = std::move(make); }
    // The clock of the item job's download interval (tests run it on their own).
    void SetClock(TClock& clock) { m_clock = &clock; }
    void PauseOrContinue();
    void StopJob();
    // Stops the running job the first time it is called, never again in this process.
    void StopOnce();

    TRunState State() const { return m_state; }
    // The last job's results, for the front ends' summaries.
    const TJobSummary& LastSummary() const { return m_summary; }
    // The address kind that decides whether requests carry the login cookie.
    TAddressKind CurrentAddressKind() const { return m_currentKind.load(); }
    // The open-platform check of item starts; the front end's test of a pair goes through it,
    // so that a pair that passed there is not tested again at the start.
    TOpenPlatformCheck& OpenPlatformCheck() { return m_apiCheck; }

signals:
    // One line of the run log; the time is already in front.
    void RunLogLine(const QString& line);
    // One line of an item worker's own log.
    void WorkerLogLine(int worker, const QString& line);
    // The run log is emptied at the start of a list job.
    void RunLogCleared();
    void StateChanged(shopharvest::TRunState state);
    // Rows were added to the item list (the grid refreshes).
    void RowsAdded(int count);
    // The job's address changed (shop redirection): the address box shows it.
    void AddressShown(const QString& address);
    // The save-file box shows a path the item start has corrected.
    void SaveFileShown(const QString& path);
    // A list job's progress after every stored page: pages stored of the range, items listed.
    void ListProgress(int pagesDone, int pagesToRead, int itemsListed);
    // An item job's progress after every item that ended: written or given up, of them
    // failed, of the items of the run.
    void ItemProgress(int itemsEnded, int itemsFailed, int itemsToDownload);
    // An item worker stored the image of address (stored true) or gave it up.
    void ImageEnded(bool stored, const QString& address);
    // A job has ended and the controller is idle again.
    void JobEnded();
    // An item job starts with this many item workers (their logs are numbered from 1).
    void ItemWorkersStarting(int count);

private:
    // TJobHost
    TMyThread& StartWorker(int number, TWorkerRole role, TMyThread::TBody body) override;
    void Log(const QString& text) override;
    void LogRaw(const QString& line) override;
    void LogRunEnd(const QString& failuresHeading, const QStringList& failures) override;
    void WorkerLog(int worker, const TWorkerLog& line) override;
    bool WorkerLogShown() const override;
    void Inform(const QString& text) override;
    void ReportRowsAdded(int count) override;
    void ReportAddress(const QString& address) override;
    void ReportListProgress(int pagesDone, int pagesToRead, int itemsListed) override;
    void ReportItemProgress(int itemsEnded, int itemsFailed, int itemsToDownload) override;
    void SetCurrentAddressKind(TAddressKind kind) override { m_currentKind = kind; }
    TAccessGate& AccessGate() override { return m_accessGate; }
    const TSettings& RunSettings() const override { return m_runSettings; }

    void SetRunState(TRunState state);
    // A line for the run log and, during an item job, every item worker's log.
    void LogEveryLog(const QString& text);
    void StartJob(std::unique_ptr<TJob> job, TRunState state);
    void OnWorkerEnded(TMyThread* worker);
    void EndJob();
    // The welcome tips and the save file's checks before a list job or added items.
    bool CheckListStart(const QString& saveFile);
    // The address read from the box; nothing when it was refused (the user was asked).
    std::optional<TAddressEntry> ReadAddress(const QString& addressText);
    bool AddItemRows(const QStringList& addresses, const QString& saveFile);
    void StartItemRun(TItemJobPlan plan, bool ownApiCheck);
    void UpdateAddressHistory(const QStringList& addresses);
    // A worker met an access block: the run is paused (the gate did it) and the user asked.
    void OnAccessBlock(const TBlockRequest& request);
    void OnBlockAnswered(TAccessBlockKind kind, const TBlockAnswer& answer);

    TFrontend& m_frontend;
    TItemStore& m_store;
    TSettings& m_settings;
    const TSettingsFile* m_settingsFile;
    const TSettingsFile* m_templateFile = nullptr;

    TRunState m_state = TRunState::Idle;
    TRunControl m_control;
    TAccessGate m_accessGate{m_control};
    QDateTime m_startTime;
    TSettings m_runSettings; // the snapshot the running job's workers use
    std::unique_ptr<TJob> m_job;
    std::vector<std::unique_ptr<TMyThread>> m_workers;
    int m_runningWorkers = 0;
    bool m_stopped = false;
    bool m_stopOnceUsed = false;
    TJobSummary m_summary;
    std::atomic<TAddressKind> m_currentKind{0};

    std::optional<TItemPipeline> m_pipeline;
    std::function<bool()> m_openPlatformCheck;
    TOpenPlatformCheck m_apiCheck;
    // An item start's plan while its pair's test runs, and whether a stop came meanwhile.
    std::optional<TItemJobPlan> m_planAwaitingTest;
    bool m_stopWhenStarted = false;
    TSaveFileMaker m_saveFileMaker;
    TClock* m_clock = &SystemClock();
};

} // namespace shopharvest
