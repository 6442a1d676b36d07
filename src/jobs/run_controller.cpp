#include "jobs/run_controller.h"

#include "config/settings_file.h"
#include "engine/fetch_settings.h"
#include "jobs/item_preflight.h"
#include "jobs/item_run.h"
#include "jobs/list_run.h"
#include "jobs/settings_save.h"
#include "output/save_file.h"
#include "rules/rule_warnings.h"
#include "sources/address_entry.h"
#include "store/item_store.h"
#include "store/store_messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

QString TimeStamp()
{
    return QTime::currentTime().toString(u"HH:mm:ss"_s);
}

QString DateTimeText(const QDateTime& when)
{
    return when.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

int RunningValue(TRunState state)
{
    switch (state) {
    case TRunState::Idle:
        return 0;
    case TRunState::Listing:
    case TRunState::PausedListing:
        return 1;
    case TRunState::Downloading:
    case TRunState::PausedDownloading:
        return 2;
    }
    return 0;
}

TRunController::TRunController(TFrontend& frontend, TItemStore& store, TSettings& settings,
                               const TSettingsFile* settingsFile, QObject* parent)
    : QObject(parent), m_frontend(frontend), m_store(store), m_settings(settings),
      m_settingsFile(settingsFile), m_apiCheck(frontend, store.Keys())
{}

TRunController::~TRunController()
{
    // Workers must not outlive the job they work for.
    m_control.Stop();
    if (m_job)
        m_job->Stop();
    m_workers.clear();
}

void TRunController::SetItemPipeline(TItemPipeline pipeline)
{
    m_pipeline = std::move(pipeline);
}

void TRunController::SetRunState(TRunState state)
{
    const bool starting = (state == TRunState::Listing || state == TRunState::Downloading) &&
                          (m_state == TRunState::Idle || m_state == TRunState::PausedListing ||
                           m_state == TRunState::PausedDownloading);
    if (starting)
        m_startTime = QDateTime::currentDateTime();
    m_state = state;
    emit StateChanged(state);
}

void TRunController::Log(const QString& text)
{
    emit RunLogLine(TimeStamp() + text);
}

void TRunController::LogRaw(const QString& line)
{
    emit RunLogLine(line);
}

void TRunController::Inform(const QString& text)
{
    m_frontend.Inform(text);
}

void TRunController::ReportRowsAdded(int count)
{
    emit RowsAdded(count);
}

void TRunController::ReportAddress(const QString& address)
{
    emit AddressShown(address);
}

void TRunController::ReportListProgress(int pagesDone, int pagesToRead, int itemsListed)
{
    emit ListProgress(pagesDone, pagesToRead, itemsListed);
}

void TRunController::ReportItemProgress(int itemsEnded, int itemsFailed, int itemsToDownload)
{
    emit ItemProgress(itemsEnded, itemsFailed, itemsToDownload);
}

void TRunController::WorkerLog(int worker, const TWorkerLog& line)
{
    const QString time = TimeStamp();
    const QString prefix = MarkedWithDots(line.event) ? u" : ..线程 "_s : u" : 线程 "_s;
    const TLogTarget target = LogTarget(line.event);
    if (line.event == TWorkerEvent::ImageStored || line.event == TWorkerEvent::ImageFailed)
        emit ImageEnded(line.event == TWorkerEvent::ImageStored, line.detail);
    if (target != TLogTarget::RunLog)
        emit WorkerLogLine(worker, time + WorkerLogText(line, TLogTarget::WorkerLog, time));
    if (target != TLogTarget::WorkerLog)
        emit RunLogLine(time + prefix + QString::number(worker) +
                        WorkerLogText(line, TLogTarget::RunLog, time));
}

void TRunController::LogRunEnd(const QString& failuresHeading, const QStringList& failures)
{
    emit RunLogLine(u"程序起始于 "_s + DateTimeText(m_startTime));
    emit RunLogLine(u"程序结束于 "_s + DateTimeText(QDateTime::currentDateTime()));
    if (failures.isEmpty())
        return;
    emit RunLogLine(failuresHeading);
    for (const QString& failure : failures)
        emit RunLogLine(failure);
}

bool TRunController::CheckListStart(const QString& saveFile)
{
    if (m_state != TRunState::Idle)
        return false;
    // No update service is configured, so the update gate stays open.
    if (m_settings.Bool(TOption::WelcomeNotice)) {
        bool dontRemindAgain = false;
        const bool goOn = m_frontend.WelcomeTips(dontRemindAgain);
        if (dontRemindAgain) {
            m_settings.SetBool(TOption::WelcomeNotice, false);
            const TSection section = OptionDef(TOption::WelcomeNotice).section;
            SaveStartSettings(m_frontend, m_settingsFile, m_settings, std::span(&section, 1));
        }
        if (!goOn)
            return false;
    }
    if (saveFile.trimmed().isEmpty()) {
        m_frontend.Inform(u"请输入保存文件！"_s);
        return false;
    }
    if (const QString refusal = SaveFileNameRefusal(saveFile); !refusal.isEmpty()) {
        m_frontend.Inform(refusal);
        return false;
    }
    return true;
}

std::optional<TAddressEntry> TRunController::ReadAddress(const QString& addressText)
{
    TAddressEntry entry = ReadAddressEntry(addressText);
    if (!entry.refusal.isEmpty()) {
        if (m_frontend.Ask(entry.refusal, TQuestion::YesNo) == TAnswer::Yes)
            m_frontend.OpenPage(AddressFormatHelpAddress());
        return std::nullopt;
    }
    return entry;
}

bool TRunController::AddItemAddresses(const QStringList& addressTexts, const QString& saveFile)
{
    if (!CheckListStart(saveFile))
        return false;
    QStringList addresses;
    for (const QString& text : addressTexts) {
        const std::optional<TAddressEntry> entry = ReadAddress(text);
        if (!entry)
            return false;
        if (entry->kind != AddressKind::kSingleItem) {
            m_frontend.Inform(u"“"_s + text + u"”不是单个宝贝的地址。"_s);
            return false;
        }
        addresses.append(entry->address);
    }
    UpdateAddressHistory(addresses);
    return AddItemRows(addresses, saveFile);
}

bool TRunController::AddItemRows(const QStringList& addresses, const QString& saveFile)
{
    // One transaction for all of them: one wait for the disk, however many items.
    const TResult<qint64> added =
        m_store.List().InsertAddressRows(kPendingItemName.toString(), saveFile, addresses);
    if (!added) {
        m_frontend.Inform(added.ErrorText());
        return false;
    }
    emit RowsAdded(int(addresses.size()));
    return true;
}

bool TRunController::StartListJob(const QString& addressText, const QString& saveFile)
{
    if (!CheckListStart(saveFile))
        return false;
    const std::optional<TAddressEntry> read = ReadAddress(addressText);
    if (!read)
        return false;
    const TAddressEntry& entry = *read;
    UpdateAddressHistory({entry.address});

    if (entry.kind == AddressKind::kSingleItem)
        return AddItemRows({entry.address}, saveFile);

    if (const QString problem = ProxySettingsProblem(m_settings); !problem.isEmpty()) {
        m_frontend.Inform(problem);
        return false;
    }
    emit RunLogCleared();
    m_runSettings = m_settings;
    StartJob(
        std::make_unique<TListRun>(m_store, entry.address, entry.kind, saveFile, m_runSettings),
        TRunState::Listing);
    return true;
}

bool TRunController::StartItemJob(const QString& saveFileText, const QString& keywords)
{
    if (m_state != TRunState::Idle)
        return false;
    if (!m_pipeline) {
        m_frontend.Inform(kItemDownloadUnavailable.toString());
        return false;
    }
    TItemJobPreflight preflight(m_frontend, m_store, m_settings, m_settingsFile);
    preflight.SetTemplateFile(m_templateFile);
    bool ownApiCheck = false;
    if (m_openPlatformCheck) {
        preflight.SetOpenPlatformCheck(m_openPlatformCheck);
    } else {
        preflight.SetOpenPlatformCheck([this, &ownApiCheck] {
            ownApiCheck = true;
            return m_apiCheck.Run(m_settings);
        });
    }
    preflight.SetLayoutFactory(m_pipeline->layouts);
    preflight.SetSaveFileMaker(m_saveFileMaker);
    preflight.SetSaveFileCorrected([this](const QString& path) { emit SaveFileShown(path); });
    std::optional<TItemJobPlan> plan = preflight.Run(saveFileText, keywords, m_runSettings);
    if (!plan)
        return false;
    if (!ownApiCheck || !m_apiCheck.TestPending()) {
        StartItemRun(std::move(*plan), ownApiCheck);
        return true;
    }
    // The options' pair is tested on a thread of its own; the run counts as started meanwhile
    // and its workers start once the answer is in. A stop asked before then stops the job as
    // soon as it runs.
    m_planAwaitingTest = std::move(plan);
    m_stopWhenStarted = false;
    SetRunState(TRunState::Downloading);
    m_apiCheck.TestPendingPair(
        FetchSettingsFrom(m_settings, [] { return false; }),
        [this](const QString& text) { Log(text); }, [this](const QString& line) { LogRaw(line); },
        this,
        [this] {
            TItemJobPlan tested = std::move(*m_planAwaitingTest);
            m_planAwaitingTest.reset();
            StartItemRun(std::move(tested), true);
            if (m_stopWhenStarted)
                StopJob();
        });
    return true;
}

void TRunController::StartItemRun(TItemJobPlan plan, bool ownApiCheck)
{
    // Rules that will not act as the seller may expect are said before the first item.
    for (const QString& warning : RuleWarnings(m_runSettings))
        Log(u" : "_s + warning);
    TOpenPlatformUse api = ownApiCheck ? m_apiCheck.Use() : TOpenPlatformUse{};
    api.gateway = m_runSettings.Text(TOption::ApiGateway);
    auto run = std::make_unique<TItemRun>(m_store, std::move(plan), m_pipeline->routine,
                                          m_runSettings, *m_clock, std::move(api));
    emit ItemWorkersStarting(run->WorkerCount());
    StartJob(std::move(run), TRunState::Downloading);
}

void TRunController::StartJob(std::unique_ptr<TJob> job, TRunState state)
{
    m_stopped = false;
    m_summary = {};
    m_control.Reset();
    m_job = std::move(job);
    SetRunState(state);
    m_job->Start(*this);
}

TMyThread& TRunController::StartWorker(int number, TWorkerRole role, TMyThread::TBody body)
{
    // The login cookie is decided per request from the address kind of the current list,
    // which item jobs share with the list job that filled the item list.
    auto worker = std::make_unique<TMyThread>(
        number, role,
        FetchSettingsFrom(m_runSettings, [this] { return NeedsLoginCookie(m_currentKind.load()); }),
        m_control, std::move(body));
    TMyThread* raw = worker.get();
    connect(raw, &QThread::finished, this, [this, raw] { OnWorkerEnded(raw); });
    m_workers.push_back(std::move(worker));
    ++m_runningWorkers;
    raw->start();
    return *raw;
}

void TRunController::OnWorkerEnded(TMyThread* worker)
{
    // An error that escaped a worker's loop is shown once the worker has ended.
    if (!worker->MessageText().isEmpty())
        m_frontend.Inform(worker->MessageText());
    if (!m_job)
        return;
    // The job may start further workers before the count is looked at.
    m_job->WorkerEnded(*this, *worker);
    if (--m_runningWorkers == 0)
        EndJob();
}

void TRunController::LogEveryLog(const QString& text)
{
    const QString line = TimeStamp() + text;
    emit RunLogLine(line);
    for (const std::unique_ptr<TMyThread>& worker : m_workers) {
        if (worker->Role() == TWorkerRole::Item)
            emit WorkerLogLine(worker->Number(), line);
    }
}

void TRunController::PauseOrContinue()
{
    if (!m_job) // an item start waits for its pair's test
        return;
    // While downloading, the item workers' own logs say it too.
    if (m_state == TRunState::Listing || m_state == TRunState::Downloading) {
        LogEveryLog(u"  正在暂停程序..."_s);
        m_control.Pause();
        SetRunState(m_state == TRunState::Listing ? TRunState::PausedListing
                                                  : TRunState::PausedDownloading);
        LogEveryLog(u" : 成功..."_s);
    } else if (m_state == TRunState::PausedListing) {
        Log(u"  正在恢复程序..."_s);
        SetRunState(TRunState::Listing);
        m_control.Continue();
    } else if (m_state == TRunState::PausedDownloading) {
        LogEveryLog(u" : 正在恢复程序..."_s);
        SetRunState(TRunState::Downloading);
        m_control.Continue();
    }
}

void TRunController::StopJob()
{
    if (m_state == TRunState::Idle || m_stopped)
        return;
    if (!m_job) { // an item start waits for its pair's test
        m_stopWhenStarted = true;
        return;
    }
    LogEveryLog(u"  正在终止程序..."_s);
    m_stopped = true;
    m_control.Stop();
    m_job->Stop();
    LogEveryLog(u" : 成功..."_s);
    // The end of the job runs once the last worker has left; Stop aborted their transfers and
    // the writer drains what was handed over.
    if (m_runningWorkers == 0)
        EndJob();
}

void TRunController::StopOnce()
{
    if (m_stopOnceUsed || m_state == TRunState::Idle)
        return;
    m_stopOnceUsed = true;
    StopJob();
}

void TRunController::EndJob()
{
    if (m_state == TRunState::Idle || !m_job)
        return;
    m_workers.clear(); // every worker has finished
    m_job->End(*this, m_stopped);
    m_summary = m_job->Summary();
    m_job.reset();
    SetRunState(TRunState::Idle);
    emit JobEnded();
}

void TRunController::UpdateAddressHistory(const QStringList& addresses)
{
    QStringList history = m_settings.List(TWordList::AddressList);
    bool changed = false;
    for (const QString& address : addresses)
        changed = PutAddressFirst(history, address) || changed;
    if (!changed)
        return;
    m_settings.SetList(TWordList::AddressList, history);
    if (m_settingsFile && !m_settingsFile->SaveList(TWordList::AddressList, m_settings).Ok())
        m_frontend.Inform(HistorySaveFailedMessage());
}

} // namespace shopharvest
