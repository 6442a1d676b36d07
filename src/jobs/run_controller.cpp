#include "jobs/run_controller.h"

#include <ctime>

#include <QMetaMethod>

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

// The local time of a log line. localtime_r keeps the time zone it read first, where
// QTime::currentTime reads it again for every line.
QString TimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return QString::asprintf("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

QString DateTimeText(const QDateTime& when)
{
    return when.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// What the user is told of an access block: the login window's caption and explanation, or
// the IP-limit notice of the job.
TAccessBlock AccessBlockFor(const TBlockRequest& request, bool listJob, const QString& kindName)
{
    static const QString kRetries =
        u"失败重试次数”调到10以上(更换IP或者隔段时间再尝试下载都有可能因下载失败而经常需要重试，"
        u"将次数调高可提高下载成功率)；"_s;
    static const QString kGoOn = u"\r\n\r\n满足上面两个条件之后再点击“继续”下载！"_s;
    TAccessBlock block;
    block.listJob = listJob;
    block.address = request.checkAddress;
    switch (request.kind) {
    case TAccessBlockKind::Login:
        block.kind = TAccessBlock::Login;
        block.caption = u"登陆模式下载(窗口下方提示“已经成功登陆”才可以点击“继续下载宝贝”)"_s;
        block.message =
            u"下载“"_s + kindName +
            u"”的过程自动跳转到淘宝登陆页面，需要开启“登陆模式”，旺旺成功登陆后才能继续下载列表"
            u"(如果上次已经登陆过旺旺，登陆信息可能已经过期，需要重新登陆)，请尽量使用不常用的小号"
            u"登陆，登陆成功后点击“继续下载宝贝”。\r\n目前登陆一次只能成功下载几页，每下载几页需要"
            u"重新登陆一次，建议别开太多线程，失败重试次数可调大些！"_s;
        break;
    case TAccessBlockKind::CheckCode:
        block.kind = TAccessBlock::CheckCode;
        block.caption = u"输入验证码下载(请提交验证码成功后才可以点击“继续下载宝贝”)"_s;
        block.message = u"下载“"_s + kindName +
                        u"”的过程自动跳转到验证页面，需要提交验证码成功后才可以点击“继续下载宝贝”。"
                        u"\r\n目前输入一次验证码只能成功下载几页，每下载几页需要输入验证码一次，"
                        u"建议别开太多线程，失败重试次数可调大些！"_s;
        break;
    case TAccessBlockKind::None:
    case TAccessBlockKind::IpLimit:
        if (request.propertyFiles) {
            block.kind = TAccessBlock::PropertyIpLimit;
            block.message = u"“下载宝贝属性文件”过程遇到了淘宝限制了IP访问量，无法下载属性文件，"
                            u"因此也无法下载宝贝属性，程序将自动暂停运行。\r\n1、请更换IP或者隔一段"
                            u"时间(大概1个小时)再试；\r\n2、请将“选项->下载宝贝 "_s +
                            kRetries + kGoOn;
            break;
        }
        block.kind = TAccessBlock::IpLimit;
        block.message = (listJob ? u"“下载列表”"_s : u"“下载宝贝”"_s) +
                        u"过程遇到了淘宝限制了IP访问量，无法继续下载，程序将自动暂停运行。\r\n1、"
                        u"请更换IP或者隔一段时间(大约10分钟之后)；\r\n2、请将“选项->"_s +
                        (listJob ? u"下载列表 "_s : u"下载宝贝 "_s) + kRetries + kGoOn;
        break;
    }
    return block;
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
    if (EndsAnImage(line.event))
        emit ImageEnded(line.event == TWorkerEvent::ImageStored, line.detail);
    if (target != TLogTarget::RunLog && WorkerLogShown())
        emit WorkerLogLine(worker, time + WorkerLogText(line, TLogTarget::WorkerLog, time));
    if (target != TLogTarget::WorkerLog)
        emit RunLogLine(time + prefix + QString::number(worker) +
                        WorkerLogText(line, TLogTarget::RunLog, time));
}

bool TRunController::WorkerLogShown() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TRunController::WorkerLogLine));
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
    // A worker that meets a block asks from its own thread; the user is asked on this one.
    // The check handler waits for the others at most as long as a page may take.
    m_accessGate.Start(
        [this](const TBlockRequest& request) {
            QMetaObject::invokeMethod(
                this, [this, request] { OnAccessBlock(request); }, Qt::QueuedConnection);
        },
        m_runSettings.Text(TOption::LoginCookie), !m_runSettings.Bool(TOption::IpLimit),
        FetchSettingsFrom(m_runSettings, {}).pageTimeout + std::chrono::seconds(5));
    m_job = std::move(job);
    SetRunState(state);
    m_job->Start(*this);
}

TMyThread& TRunController::StartWorker(int number, TWorkerRole role, TMyThread::TBody body)
{
    // The login cookie is decided per request from the address kind of the current list,
    // which item jobs share with the list job that filled the item list, and goes with every
    // request once the user logged in during the run.
    auto worker = std::make_unique<TMyThread>(
        number, role,
        FetchSettingsFrom(
            m_runSettings,
            [this] { return NeedsLoginCookie(m_currentKind.load()) || m_accessGate.LoginDone(); }),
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
    // What the worker reported comes before its end.
    if (m_job)
        m_job->DeliverReports();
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
    m_job->DeliverReports(); // the workers' lines so far come before the pause's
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
        m_accessGate.Rearm();
        m_control.Continue();
    } else if (m_state == TRunState::PausedDownloading) {
        LogEveryLog(u" : 正在恢复程序..."_s);
        SetRunState(TRunState::Downloading);
        m_accessGate.Rearm();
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
    m_job->DeliverReports(); // the workers' lines so far come before the stop's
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

void TRunController::OnAccessBlock(const TBlockRequest& request)
{
    // The lines that led to the block come before its question.
    if (m_job)
        m_job->DeliverReports();
    if (!m_job || m_stopped) {
        if (request.kind == TAccessBlockKind::CheckCode)
            m_accessGate.CheckReleased({});
        return;
    }
    const bool listJob = m_state == TRunState::Listing || m_state == TRunState::PausedListing;
    const TAccessBlock block =
        AccessBlockFor(request, listJob, AddressKindName(m_currentKind.load()));
    if (request.kind != TAccessBlockKind::CheckCode &&
        (m_state == TRunState::Listing || m_state == TRunState::Downloading)) {
        // The gate has paused the workers already; the window says so.
        LogEveryLog(u"  正在暂停程序..."_s);
        SetRunState(listJob ? TRunState::PausedListing : TRunState::PausedDownloading);
        LogEveryLog(u" : 成功..."_s);
    }
    m_frontend.ResolveAccessBlock(block, [this, kind = request.kind](const TBlockAnswer& answer) {
        OnBlockAnswered(kind, answer);
    });
}

void TRunController::OnBlockAnswered(TAccessBlockKind kind, const TBlockAnswer& answer)
{
    if (!m_job || m_stopped)
        return;
    switch (answer.resolution) {
    case TBlockResolution::Cancelled:
        Log(u" : ..取消下载！"_s);
        StopJob();
        return;
    case TBlockResolution::StayPaused:
        // A check left for later lets its handler go: the page is simply read again.
        if (kind == TAccessBlockKind::CheckCode)
            m_accessGate.CheckReleased({});
        return;
    case TBlockResolution::Resolved:
        break;
    }
    // A login comes into use from a login block, or from a check page whose window changed
    // the login; an answer to an IP limit leaves the login as it is. The workers read the
    // run's snapshot, which stays untouched: the gate hands the login to their clients, and
    // the program's settings give it to the next job.
    const bool bringsLogin =
        answer.loginCookie && !answer.loginCookie->isEmpty() &&
        (kind == TAccessBlockKind::Login || (kind == TAccessBlockKind::CheckCode &&
                                             *answer.loginCookie != m_accessGate.LoginCookie()));
    if (bringsLogin) {
        m_settings.SetText(TOption::LoginCookie, *answer.loginCookie);
        m_accessGate.LoginResolved(*answer.loginCookie);
    }
    if (kind == TAccessBlockKind::CheckCode) {
        m_accessGate.CheckReleased(answer.solvedPage);
        return;
    }
    if (m_state == TRunState::PausedListing || m_state == TRunState::PausedDownloading)
        PauseOrContinue();
}

void TRunController::UpdateAddressHistory(const QStringList& addresses)
{
    QStringList history = m_settings.List(TWordList::AddressList);
    if (!PutAddressesFirst(history, addresses))
        return;
    m_settings.SetList(TWordList::AddressList, history);
    if (m_settingsFile && !m_settingsFile->SaveList(TWordList::AddressList, m_settings).Ok())
        m_frontend.Inform(HistorySaveFailedMessage());
}

} // namespace shopharvest
