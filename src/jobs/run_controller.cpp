#include "jobs/run_controller.h"

#include <QDir>
#include <QFileInfo>

#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "engine/fetch_settings.h"
#include "engine/worker.h"
#include "jobs/list_worker_io.h"
#include "output/save_file.h"
#include "sources/address_entry.h"
#include "jobs/list_job.h"
#include "store/item_store.h"
#include "store/store_messages.h"
#include "support/messages.h"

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

// Log codes 2 and 4 (a page stored, the range read) are marked with two dots.
QString WorkerPrefix(int code)
{
    return code == 2 || code == 4 ? u" : ..线程 "_s : u" : 线程 "_s;
}

// Kinds whose pages the marketplace shows only to a logged-in user.
bool NeedsLogin(TAddressKind kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 10:
    case 24:
        return true;
    default:
        return false;
    }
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
      m_settingsFile(settingsFile)
{}

TRunController::~TRunController()
{
    // Workers must not outlive the job objects they use.
    m_control.Stop();
    if (m_itemJob)
        m_itemJob->Stop();
    m_workers.clear();
}

void TRunController::SetRunState(TRunState state)
{
    const bool starting = (state == TRunState::Listing || state == TRunState::Downloading) &&
                          (m_state == TRunState::Idle || m_state == TRunState::PausedListing ||
                           m_state == TRunState::PausedDownloading);
    if (starting)
        m_startTime = QDateTime::currentDateTime();
    m_state = state;
    m_frontend.StateChanged(state);
}

void TRunController::Log(const QString& text)
{
    m_frontend.RunLog(TimeStamp() + text);
}

bool TRunController::StartListJob(const QString& addressText, const QString& saveFile)
{
    if (m_state != TRunState::Idle)
        return false;
    // No update service is configured, so the update gate stays open.
    if (m_settings.Bool(TOption::WelcomeNotice)) {
        bool dontRemindAgain = false;
        const bool goOn = m_frontend.WelcomeTips(dontRemindAgain);
        if (dontRemindAgain) {
            m_settings.SetBool(TOption::WelcomeNotice, false);
            if (m_settingsFile) {
                const TSection section = OptionDef(TOption::WelcomeNotice).section;
                m_settingsFile->Save(m_settings, std::span(&section, 1));
            }
        }
        if (!goOn)
            return false;
    }
    if (saveFile.trimmed().isEmpty()) {
        m_frontend.Inform(u"请输入保存文件！"_s);
        return false;
    }
    const TAddressEntry entry = ReadAddressEntry(addressText);
    if (!entry.refusal.isEmpty()) {
        if (m_frontend.Ask(entry.refusal, TQuestion::YesNo) == TAnswer::Yes)
            m_frontend.OpenPage(AddressFormatHelpAddress());
        return false;
    }
    UpdateAddressHistory(entry.address);

    if (entry.kind == AddressKind::kSingleItem) {
        const TResult<qint64> added = m_store.List().InsertAddressRows(kPendingItemName.toString(),
                                                                       saveFile, {entry.address});
        if (!added) {
            m_frontend.Inform(added.ErrorText());
            return false;
        }
        m_frontend.RowsAdded(1);
        return true;
    }

    m_frontend.ClearRunLog();
    m_saveFile = saveFile;
    m_runSettings = m_settings;
    m_stopped = false;
    m_listedTotal = 0;
    m_pagesStored = 0;
    m_failedPages.clear();
    m_control.Reset();
    SetRunState(TRunState::Listing);
    Log(u" : "_s + ListStartLogText(entry.kind));

    const TPageOptions options{m_runSettings.Int(TOption::StartPage),
                               m_runSettings.Int(TOption::EndPage),
                               m_runSettings.Bool(TOption::DownLoadMode)};
    m_listJob = std::make_unique<TListJob>(entry.address, entry.kind, options,
                                           m_runSettings.Int(TOption::ListError));
    m_listReports = std::make_unique<TWorkerReports>();
    connect(m_listReports.get(), &TWorkerReports::LogLine, this, &TRunController::OnListLog);
    connect(m_listReports.get(), &TWorkerReports::RowsStored, this,
            [this](int count) { m_frontend.RowsAdded(count); });
    connect(m_listReports.get(), &TWorkerReports::AddressChanged, this,
            [this](const QString& address) { m_frontend.AddressShown(address); });

    TListJob* job = m_listJob.get();
    TMyThread* first = AddWorker(1, TWorkerRole::List, [this, job](TMyThread& worker) {
        TListWorkerIoImpl io(worker, m_store.List(), m_saveFile, *m_listReports);
        job->RunFirstPage(io);
        m_store.Database().CloseThreadConnection();
    });
    connect(first, &QThread::finished, this, &TRunController::OnFirstListWorkerEnded);
    first->start();
    return true;
}

TMyThread* TRunController::AddWorker(int number, TWorkerRole role,
                                     std::function<void(TMyThread&)> body)
{
    TListJob* job = m_listJob.get();
    auto worker = std::make_unique<TMyThread>(
        number, role,
        FetchSettingsFrom(m_runSettings, [job] { return job && NeedsLogin(job->Kind()); }),
        m_control, std::move(body));
    TMyThread* raw = worker.get();
    // An error that escaped a worker's loop is shown once the worker has ended.
    connect(raw, &QThread::finished, this, [this, raw] {
        if (!raw->MessageText().isEmpty())
            m_frontend.Inform(raw->MessageText());
    });
    m_workers.push_back(std::move(worker));
    ++m_runningWorkers;
    return raw;
}

void TRunController::OnListLog(int worker, int code, const QString& text)
{
    m_frontend.RunLog(TimeStamp() + WorkerPrefix(code) + QString::number(worker) + text);
    if (code == 2 && m_listJob) {
        const TListPaging& paging = m_listJob->Paging();
        m_frontend.ListProgress(++m_pagesStored,
                                std::max(paging.lastPage - paging.firstPage + 1, 1),
                                m_listJob->ListedTotal());
    }
}

void TRunController::OnFirstListWorkerEnded()
{
    --m_runningWorkers;
    const auto plan = m_stopped ? std::nullopt
                                : PlanPageWorkers(m_listJob->Paging(), m_listJob->Options(),
                                                  m_runSettings.Int(TOption::DBListThreadNum));
    if (!plan) {
        ListJobEnded();
        return;
    }
    m_listJob->SetPageCounter(plan->counterStart);
    TListJob* job = m_listJob.get();
    std::vector<TMyThread*> started;
    for (int number = 1; number <= plan->workers; ++number) {
        TMyThread* worker = AddWorker(number, TWorkerRole::List, [this, job](TMyThread& self) {
            TListWorkerIoImpl io(self, m_store.List(), m_saveFile, *m_listReports);
            job->RunPageWorker(io);
            m_store.Database().CloseThreadConnection();
        });
        connect(worker, &QThread::finished, this, &TRunController::OnPageWorkerEnded);
        started.push_back(worker);
    }
    for (TMyThread* worker : started)
        worker->start();
}

void TRunController::OnPageWorkerEnded()
{
    // Every page worker reports its end; the job ends when the last one has, however the
    // others ended.
    if (--m_runningWorkers == 0)
        ListJobEnded();
}

void TRunController::PauseOrContinue()
{
    if (m_state == TRunState::Listing || m_state == TRunState::Downloading) {
        Log(u"  正在暂停程序..."_s);
        m_control.Pause();
        SetRunState(m_state == TRunState::Listing ? TRunState::PausedListing
                                                  : TRunState::PausedDownloading);
        Log(u" : 成功..."_s);
    } else if (m_state == TRunState::PausedListing) {
        Log(u"  正在恢复程序..."_s);
        SetRunState(TRunState::Listing);
        m_control.Continue();
    } else if (m_state == TRunState::PausedDownloading) {
        Log(u" : 正在恢复程序..."_s);
        SetRunState(TRunState::Downloading);
        m_control.Continue();
    }
}

void TRunController::StopJob()
{
    if (m_state == TRunState::Idle || m_stopped)
        return;
    Log(u"  正在终止程序..."_s);
    m_stopped = true;
    m_control.Stop();
    if (m_itemJob)
        m_itemJob->Stop();
    Log(u" : 成功..."_s);
    // The end of the job runs once the last worker has left; Stop aborted their transfers and
    // the writer drains what was handed over.
    if (m_runningWorkers == 0) {
        if (m_itemJob)
            ItemJobEnded();
        else
            ListJobEnded();
    }
}

void TRunController::StopOnce()
{
    if (m_stopOnceUsed || m_state == TRunState::Idle)
        return;
    m_stopOnceUsed = true;
    StopJob();
}

void TRunController::ListJobEnded()
{
    if (m_state == TRunState::Idle)
        return;
    m_workers.clear(); // every worker has finished
    m_listedTotal = m_listJob->ListedTotal();
    m_failedPages = m_listJob->FailedPages();

    if (m_runSettings.Bool(TOption::AutoDetectMul) && m_store.List().HasDuplicateLinks()) {
        m_frontend.Inform(
            u"程序检测到下载的“宝贝列表”中有重复的宝贝，如果一起下载再上传可能会被判为“重复铺货”，"
            u"程序将自动去除重复的宝贝，请稍候一段时间..."_s);
        const TResult<qint64> removed = m_store.List().RemoveDuplicates(TDuplicateKey::Link);
        if (!removed)
            m_frontend.Inform(kOperationFailed.toString() + removed.ErrorText());
    }
    Log(u" : 程序执行完毕，共提取了 "_s + QString::number(m_listedTotal) + u" 个宝贝！");
    LogRunEnd(u"读取失败的页面地址："_s, m_failedPages);
    m_frontend.RunLog(QString());
    m_listJob.reset();
    m_listReports.reset();
    SetRunState(TRunState::Idle);
    emit JobEnded();
}

bool TRunController::StartItemJob(const QString& saveFileText, const QString& keywords)
{
    if (m_state != TRunState::Idle)
        return false;
    if (!m_itemRoutine) {
        m_frontend.Inform(u"下载宝贝的功能尚未提供。"_s);
        return false;
    }
    // No update service is configured, so the update gate stays open.
    if (m_settings.Bool(TOption::WelcomeNotice2)) {
        int dataFormat = m_settings.Int(TOption::SaveDataType);
        bool dontRemindAgain = false;
        const bool goOn = m_frontend.DataFormatTips(dataFormat, dontRemindAgain);
        m_settings.SetInt(TOption::SaveDataType, dataFormat);
        if (dontRemindAgain)
            m_settings.SetBool(TOption::WelcomeNotice2, false);
        if (m_settingsFile) {
            const TSection sections[] = {OptionDef(TOption::SaveDataType).section,
                                         OptionDef(TOption::WelcomeNotice2).section};
            if (!m_settingsFile->Save(m_settings, sections).ok)
                m_frontend.Inform(kSaveSettingsFailedText.toString() + kSupportContact);
        }
        if (!goOn)
            return false;
    }

    const TSaveFileCheck check = CheckSaveFilePath(saveFileText);
    for (const QString& notice : check.notices)
        m_frontend.Inform(notice);
    if (!check.ok) {
        m_frontend.Inform(check.message);
        return false;
    }
    const QString saveFile = check.path;
    if (saveFile != saveFileText.trimmed())
        m_frontend.SaveFileShown(saveFile);

    qint64 rows = 0;
    if (const TStatus counted = m_store.List().CountRows(saveFile, keywords, rows); !counted) {
        m_frontend.Inform(counted.ErrorText());
        return false;
    }
    if (rows == 0) {
        m_frontend.Inform(u"请先下载(或添加)宝贝列表再执行下载！"_s);
        return false;
    }
    if (m_openPlatformCheck && !m_openPlatformCheck())
        return false;

    bool merge = false;
    if (QFileInfo::exists(saveFile)) {
        const TAnswer answer =
            m_frontend.Ask(u"当前保存文件已经存在，继续下载将重写或者合并该文件！\r\n下载之前，建议"
                           u"将该文件转移到其它位置或者重命名该名件。"
                           u"\r\n\r\n选择“是”：将重写已有文件，该文件原有内容将丢失。\r\n选择“否”："
                           u"将合并已有文件，数据将会追加到该文件末尾。"
                           u"\r\n选择“取消”：暂时退出不下载。"_s,
                           TQuestion::YesNoCancel);
        if (answer == TAnswer::Cancel)
            return false;
        merge = answer == TAnswer::No;
        QString inUse;
        if (SaveFileInUse(saveFile, inUse)) {
            m_frontend.Inform(inUse);
            return false;
        }
    }
    for (TImageTable table : {TImageTable::Description, TImageTable::Wireless}) {
        if (const TStatus cleared = m_store.Images().ClearImages(table); !cleared) {
            m_frontend.Inform(cleared.ErrorText());
            return false;
        }
    }
    // The secret service answers only on this thread: the workers' keys are read here, once.
    if (const TStatus prepared = m_store.Keys().PrepareForJob(); !prepared) {
        m_frontend.Inform(kKeyPoolResetFailed.toString() + prepared.ErrorText() + u"\r\n\r\n"_s +
                          kRetryAdvice.toString());
        return false;
    }
    m_runSettings = m_settings;
    if (!merge) {
        QString error;
        const QString header = m_saveFileHeader ? m_saveFileHeader(m_runSettings) : QString();
        if (!CreateSaveFile(saveFile, header, error)) {
            m_frontend.Inform(error);
            return false;
        }
    }
    const QFileInfo saveInfo(saveFile);
    m_imageFolder =
        saveInfo.absolutePath() + u'/' +
        (m_runSettings.Int(TOption::ImageDirName) != 0 ? u"images"_s : saveInfo.completeBaseName());
    QDir().mkpath(m_imageFolder);

    auto writer = std::make_unique<TSaveFileWriter>();
    QString openError;
    if (!writer->Open(saveFile, openError)) {
        m_frontend.Inform(openError);
        return false;
    }
    m_saveFileWriter = std::move(writer);
    m_saveFile = saveFile;
    m_stopped = false;
    m_control.Reset();
    m_itemsTaken = m_rowsWritten = m_itemsFailed = 0;
    m_failedLinks.clear();
    m_completedNormally = false;

    TItemJobOptions options;
    options.saveFile = saveFile;
    options.keywords = keywords;
    options.workers = int(std::min<qint64>(m_runSettings.Int(TOption::DBThreadNum), rows));
    options.babyError = m_runSettings.Int(TOption::BabyError);
    options.downIntervalSeconds = m_runSettings.Int(TOption::DownInterval);
    options.rowsToDownload = rows;
    m_itemReports = std::make_unique<TWorkerReports>();
    connect(m_itemReports.get(), &TWorkerReports::LogLine, this, &TRunController::OnItemLog);
    m_itemJob = std::make_unique<TItemJob>(m_store.List(), options, m_itemRoutine, *m_itemReports);
    SetRunState(TRunState::Downloading);

    TItemJob* job = m_itemJob.get();
    std::vector<TMyThread*> started;
    for (int number = 1; number <= options.workers; ++number) {
        started.push_back(AddWorker(number, TWorkerRole::Item,
                                    [job](TMyThread& worker) { job->RunItemWorker(worker); }));
    }
    TSaveFileWriter* file = m_saveFileWriter.get();
    started.push_back(AddWorker(options.workers + 1, TWorkerRole::Writer,
                                [job, file](TMyThread& worker) { job->RunWriter(worker, *file); }));
    for (TMyThread* worker : started) {
        connect(worker, &QThread::finished, this, &TRunController::OnItemWorkerEnded);
        worker->start();
    }
    return true;
}

void TRunController::OnItemLog(int worker, int code, const QString& text)
{
    const QString time = TimeStamp();
    m_frontend.WorkerLog(worker, time + u" :" + text);
    const bool runLog = (code >= 5 && code <= 8) || (code >= 35 && code <= 38);
    if (runLog)
        m_frontend.RunLog(time + (code == 6 ? u" : ..线程 "_s : u" : 线程 "_s) +
                          QString::number(worker) + text);
}

void TRunController::OnItemWorkerEnded()
{
    // The job ends when every item worker and the writer have reported their end, however
    // each of them ended.
    if (--m_runningWorkers == 0)
        ItemJobEnded();
}

void TRunController::ItemJobEnded()
{
    if (m_state == TRunState::Idle || !m_itemJob)
        return;
    m_workers.clear();
    m_saveFileWriter.reset();
    m_itemsTaken = m_itemJob->ItemsTaken();
    m_rowsWritten = m_itemJob->RowsWritten();
    m_itemsFailed = m_itemJob->ItemsFailed();
    m_failedLinks = m_itemJob->FailedLinks();
    m_completedNormally = m_itemJob->CompletedNormally() && !m_stopped;

    // Failed and abandoned items wait again, so that a later run downloads them.
    if (const TResult<qint64> released = m_store.List().ReleaseTakenRows(); !released)
        m_frontend.Inform(released.ErrorText());
    (void)m_store.Keys().ResetKeyPool();

    QString summary = u" : 程序执行完毕，共下载 "_s + QString::number(m_itemsTaken) +
                      u" 个宝贝, 成功 " + QString::number(m_rowsWritten) + u" 个，失败 " +
                      QString::number(m_itemsFailed);
    const int running = m_itemsTaken - m_rowsWritten - m_itemsFailed;
    summary += running != 0 ? u" 个，正在下载 "_s + QString::number(running) + u" 个" : u" 个"_s;
    Log(summary);
    LogRunEnd(u"读取失败的宝贝页面地址："_s, m_failedLinks);
    if (const QString writerError = m_itemJob->WriterError(); !writerError.isEmpty())
        m_frontend.RunLog(writerError);
    m_frontend.RunLog(QString());
    QDir().rmdir(m_imageFolder); // only when it stayed empty
    m_itemJob.reset();
    m_itemReports.reset();
    SetRunState(TRunState::Idle);
    emit JobEnded();
}

void TRunController::LogRunEnd(const QString& failuresHeading, const QStringList& failures)
{
    m_frontend.RunLog(u"程序起始于 "_s + DateTimeText(m_startTime));
    m_frontend.RunLog(u"程序结束于 "_s + DateTimeText(QDateTime::currentDateTime()));
    if (failures.isEmpty())
        return;
    m_frontend.RunLog(failuresHeading);
    for (const QString& failure : failures)
        m_frontend.RunLog(failure);
}

void TRunController::UpdateAddressHistory(const QString& address)
{
    QStringList history = m_settings.List(TWordList::AddressList);
    if (!PutAddressFirst(history, address))
        return;
    m_settings.SetList(TWordList::AddressList, history);
    if (m_settingsFile && !m_settingsFile->SaveList(TWordList::AddressList, m_settings).ok)
        m_frontend.Inform(HistorySaveFailedMessage());
}

} // namespace shopharvest
