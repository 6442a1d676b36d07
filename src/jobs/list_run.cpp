/*
 * Runs a list job: a single first worker reads the first page. When it ends, the main thread takes
 * the list's possibly changed address kind and, unless the run was stopped, plans the page workers
 * that read the rest of the range. The workers' reports reach the host through queued signals, and
 * stored pages drive the progress count. End fills the summary, removes duplicate links of this
 * save file when the settings ask, and writes the closing lines.
 */
#include "jobs/list_run.h"

#include "config/settings.h"
#include "jobs/list_worker_io.h"
#include "rules/title_rules.h"
#include "sources/address_entry.h"
#include "store/item_store.h"
#include "store/store_messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

TListRun::TListRun(TItemStore& store, QString address, TAddressKind kind, QString saveFile,
                   const TSettings& runSettings)
    : m_store(store), m_saveFile(std::move(saveFile)),
      m_listThreads(runSettings.Int(TOption::DBListThreadNum)),
      m_removeDuplicates(runSettings.Bool(TOption::AutoDetectMul)),
      m_work(std::move(address), kind,
             TPageOptions{runSettings.Int(TOption::StartPage), runSettings.Int(TOption::EndPage),
                          runSettings.Bool(TOption::DownLoadMode),
                          runSettings.Bool(TOption::ForbidCheckCode)},
             runSettings.Int(TOption::ListError))
{
    // Given before any worker starts, so each page's titles pass the same rule.
    m_work.SetTitleRule(ListTitleRule(runSettings));
}

TListRun::~TListRun() = default;

void TListRun::Start(TJobHost& host)
{
    m_reports.SetWorkerLogShown(host.WorkerLogShown());
    // The pages-stored count lives on the main thread. The range is lastPage - firstPage + 1, but
    // never less than 1: pages 3 to 7 give 5, and an inverted range gives 1.
    QObject::connect(&m_reports, &TWorkerReports::LogLine, &m_reports,
                     [this, &host](int worker, const TWorkerLog& line) {
                         host.WorkerLog(worker, line);
                         if (line.event != TWorkerEvent::PageStored)
                             return;
                         const TListPaging& paging = m_work.Paging();
                         host.ReportListProgress(
                             ++m_pagesStored, std::max(paging.lastPage - paging.firstPage + 1, 1),
                             m_work.ListedTotal());
                     });
    QObject::connect(&m_reports, &TWorkerReports::RowsStored, &m_reports,
                     [&host](int count) { host.ReportRowsAdded(count); });
    QObject::connect(&m_reports, &TWorkerReports::AddressChanged, &m_reports,
                     [&host](const QString& address) { host.ReportAddress(address); });
    host.Log(u" : "_s + ListStartLogText(m_work.Kind()));
    // Set before the first worker starts, so its requests use the right login-cookie decision for
    // this kind of list.
    host.SetCurrentAddressKind(m_work.Kind());
    // The first worker is number 1 and reads only the first page.
    StartWorker(host, 1, true);
}

void TListRun::StartWorker(TJobHost& host, int number, bool firstPage)
{
    // The body runs on the worker thread and builds its I/O there. WorkerStarted and WorkerEnded
    // bracket the whole read so the gate knows how many workers are live.
    TMyThread& worker =
        host.StartWorker(number, TWorkerRole::List, [this, &host, firstPage](TMyThread& self) {
            TAccessGate& gate = host.AccessGate();
            TListWorkerIoImpl io(self, m_store.List(), m_saveFile, m_reports, gate);
            gate.WorkerStarted();
            if (firstPage)
                m_work.RunFirstPage(io);
            else
                m_work.RunPageWorker(io);
            gate.WorkerEnded();
        });
    // Only the first worker's address is kept; WorkerEnded uses it to tell that worker's end from
    // a page worker's.
    if (firstPage)
        m_firstWorker = &worker;
}

void TListRun::Stop()
{
    // Only a flag: it stops the page workers from being started once the first worker ends.
    // Workers see the stop through their own control.
    m_stopped = true;
}

void TListRun::WorkerEnded(TJobHost& host, TMyThread& worker)
{
    // A page worker's end needs nothing here; the controller ends the job once none is left.
    if (&worker != m_firstWorker)
        return;
    // The first page may have led to another list of another kind.
    host.SetCurrentAddressKind(m_work.Kind());
    if (!m_stopped)
        StartPageWorkers(host);
}

void TListRun::StartPageWorkers(TJobHost& host)
{
    // With no plan, no page worker starts, and the job ends with the first worker's end.
    const auto plan = PlanPageWorkers(m_work.Paging(), m_work.Options(), m_listThreads);
    if (!plan)
        return;
    // The shared page counter is set before any page worker starts, so they all take pages from
    // the same starting point. The page workers are numbered from 1 again.
    m_work.SetPageCounter(plan->counterStart);
    for (int number = 1; number <= plan->workers; ++number)
        StartWorker(host, number, false);
}

void TListRun::End(TJobHost& host, bool stopped)
{
    m_summary.stopped = stopped;
    m_summary.listedTotal = m_work.ListedTotal();
    m_summary.failedPages = m_work.FailedPages();
    // The unread pages matter only for a stopped job.
    if (stopped)
        m_summary.unreadPages = m_work.UnreadPages();
    m_summary.emptyRange = m_work.EmptyRange();
    // Only this job's save file: rows listed for another save file are that file's, whatever
    // links they share with these.
    if (m_removeDuplicates && m_store.List().HasDuplicateLinks(m_saveFile)) {
        host.Inform(kDuplicatesFound.toString());
        const TResult<qint64> removed =
            m_store.List().RemoveDuplicates(TDuplicateKey::Link, m_saveFile);
        // The user was already told that duplicates were found; a failed removal adds the store's
        // error text.
        if (!removed)
            host.Inform(kOperationFailed.toString() + removed.ErrorText());
    }
    // The total counts every item the job listed, whether or not duplicates were later removed.
    host.Log(u" : 程序执行完毕，共提取了 "_s + QString::number(m_summary.listedTotal) +
             u" 个宝贝！");
    host.LogRunEnd(u"读取失败的页面地址："_s, m_summary.failedPages);
    host.LogRaw(QString());
}

TJobSummary TListRun::Summary() const
{
    return m_summary;
}

} // namespace shopharvest
