/*
 * Runs an item-download job under the run controller: the constructor turns the plan and the
 * settings snapshot into work options and gives the shared item work a property service. Start
 * relays the workers' reports to the host, then starts the item workers and one save-file writer.
 * End runs only after every worker has left. It drops the writer, fills the summary, gives rows
 * back to the item list, resets the key pool, writes the closing log lines and removes image
 * folders that stayed empty.
 */
#include "jobs/item_run.h"

#include <QDir>
#include <QFileInfo>

#include "config/settings.h"
#include "jobs/item_pipeline.h"
#include "store/item_database.h"
#include "store/item_store.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Copies what the workers need from the plan. The worker count comes from ItemWorkerCount, which
// is given the rows to download. The image folders are packed in a fixed order: item folder, then
// the description folder's path and name, then the wireless folder's path and name.
TItemWorkOptions OptionsOf(const TItemJobPlan& plan, const TSettings& runSettings)
{
    TItemWorkOptions options;
    options.runId = plan.lease->Id();
    options.saveFile = plan.saveFile;
    options.keywords = plan.keywords;
    options.workers = ItemWorkerCount(runSettings, plan.rowsToDownload);
    options.babyError = runSettings.Int(TOption::BabyError);
    options.downIntervalSeconds = runSettings.Int(TOption::DownInterval);
    options.rowsToDownload = plan.rowsToDownload;
    options.imageFolders = {plan.imageFolder, plan.descImageFolder.path,
                            plan.descImageFolder.folderName, plan.wirelessImageFolder.path,
                            plan.wirelessImageFolder.folderName};
    options.descTemplates = plan.descTemplates;
    return options;
}

} // namespace

// Member order matters here: m_options is built from m_plan, which has already been moved in,
// never from the moved-from parameter. m_reports is declared before m_work, so it exists before
// m_work keeps a reference to it.
TItemRun::TItemRun(TItemStore& store, TItemJobPlan plan, TItemRoutine routine,
                   const TSettings& runSettings, TClock& clock, TOpenPlatformUse api)
    : m_store(store), m_plan(std::move(plan)), m_options(OptionsOf(m_plan, runSettings)),
      m_work(store.List(), store.Images(), m_options, std::move(routine), m_plan.layout,
             runSettings, m_reports, clock)
{
    // The local copies of the property files live in the data folder, beside the item list.
    const QDir dataFolder = QFileInfo(store.Database().Path()).absoluteDir();
    const QString server = runSettings.Text(TOption::PropFileServer);
    // One service is shared by every item worker. It reads the key pool through a pointer, so the
    // store must outlive the run.
    m_work.SetPropertyService(std::make_shared<TItemPropertyService>(
        PropertyFileOptionsFrom(runSettings, dataFolder.filePath(u"ItemCatalog"_s), server),
        SalePropertyFileOptionsFrom(runSettings, dataFolder.filePath(u"ItemCatalog2"_s), server),
        std::move(api), &store.Keys()));
}

TItemRun::~TItemRun() = default;

void TItemRun::Start(TJobHost& host)
{
    // Set before any worker starts, so lines that only the worker log shows are not built when
    // nobody reads them.
    m_reports.SetWorkerLogShown(host.WorkerLogShown());
    QObject::connect(&m_reports, &TWorkerReports::LogLine, &m_reports,
                     [&host](int worker, const TWorkerLog& line) { host.WorkerLog(worker, line); });
    // The counters are touched only here, on the main thread. For example, 3 ended with 1 not
    // written, out of 10 rows, reports (3, 1, 10).
    QObject::connect(
        &m_reports, &TWorkerReports::ItemEnded, &m_reports, [this, &host](bool written) {
            ++m_itemsEnded;
            m_itemsFailedSoFar += written ? 0 : 1;
            host.ReportItemProgress(m_itemsEnded, m_itemsFailedSoFar, int(m_plan.rowsToDownload));
        });
    // Told from the event loop, never from inside a delivery: a message box runs a loop of its
    // own, in which the job may end.
    QObject::connect(
        &m_reports, &TWorkerReports::Fault, &m_reports,
        [&host](const QString& text) { host.Inform(text); }, Qt::QueuedConnection);
    // The gate is set before the first worker starts, so every worker reports blocks to the run's
    // gate.
    m_work.SetAccessGate(&host.AccessGate());
    // Item workers are numbered 1 to workers. The writer takes the next number, so with 4 item
    // workers it is worker 5.
    for (int number = 1; number <= m_options.workers; ++number) {
        host.StartWorker(number, TWorkerRole::Item,
                         [this](TMyThread& worker) { m_work.RunItemWorker(worker); });
    }
    // A raw pointer is enough: the plan keeps the writer until End resets it, and End runs only
    // after every worker, the writer too, has left.
    TSaveFileWriter* file = m_plan.writer.get();
    host.StartWorker(m_options.workers + 1, TWorkerRole::Writer,
                     [this, file](TMyThread& worker) { m_work.RunWriter(worker, *file); });
}

void TItemRun::Stop()
{
    // Wakes whatever the shared work's workers wait on; the run's control is already stopped.
    m_work.Stop();
}

// An item job starts no further workers as others end.
void TItemRun::WorkerEnded(TJobHost&, TMyThread&)
{}

void TItemRun::End(TJobHost& host, bool stopped)
{
    // Dropped first, before the summary and the list work below.
    m_plan.writer.reset();
    m_summary.stopped = stopped;
    m_summary.itemJob = true;
    m_summary.itemsTaken = m_work.ItemsTaken();
    m_summary.rowsWritten = m_work.RowsWritten();
    m_summary.itemsFailed = m_work.ItemsFailed();
    m_summary.failedLinks = m_work.FailedLinks();
    m_summary.failedImages = m_work.FailedImages();
    // A stopped run never counts as completed normally, whatever the work reports.
    m_summary.completedNormally = m_work.CompletedNormally() && !stopped;
    m_summary.writerError = m_work.WriterError();

    // Rows already in the save file that the writer could not drop: once more, or the user is
    // told before a later run writes them again.
    if (const QList<qint64> left = m_work.RowsLeftInList(); !left.isEmpty()) {
        // When the delete fails, the user is told how many rows are affected, along with the
        // store's error text.
        if (const TResult<qint64> deleted = m_store.List().DeleteRows(left); !deleted) {
            host.Inform(QString::number(left.size()) +
                        u" 个宝贝已经写入保存文件，但无法从宝贝列表中删除（"_s +
                        deleted.ErrorText() + u"），再次下载之前请先删除它们，以免重复。");
        }
    }
    // Failed and abandoned items of this run wait again, so that a later run downloads them;
    // another run's rows stay its own.
    if (const TResult<qint64> released = m_store.List().ReleaseRunRows(m_options.runId); !released)
        host.Inform(released.ErrorText());
    // Ran for every item run; a failure only informs the user, and the end lines still follow.
    if (const TStatus reset = m_store.Keys().ResetKeyPool(); !reset)
        host.Inform(reset.ErrorText());

    const int taken = m_summary.itemsTaken;
    const int written = m_summary.rowsWritten;
    const int failed = m_summary.itemsFailed;
    QString line = u" : 程序执行完毕，共下载 "_s + QString::number(taken) + u" 个宝贝, 成功 " +
                   QString::number(written) + u" 个，失败 " + QString::number(failed);
    // Items taken but neither written nor failed. For example, 10 taken, 7 written and 2 failed
    // gives 1, so the line ends with the count still downloading; at 0 the line just closes with
    // its unit.
    const int running = taken - written - failed;
    line += running != 0 ? u" 个，正在下载 "_s + QString::number(running) + u" 个" : u" 个"_s;
    host.Log(line);
    // The start and end times, then the page links that could not be read.
    host.LogRunEnd(u"读取失败的宝贝页面地址："_s, m_summary.failedLinks);
    if (!m_summary.failedImages.isEmpty()) {
        host.LogRaw(u"下载失败的宝贝描述图片地址(提示：这类图片要么是不符合软件选项设置的某些条件，"
                    u"要么是链接在浏览器无法访问、已经失效的图片)："_s);
        for (const QString& line : std::as_const(m_summary.failedImages))
            host.LogRaw(line);
    }
    if (!m_summary.writerError.isEmpty())
        host.LogRaw(m_summary.writerError);
    // An empty line closes the run's block in the log.
    host.LogRaw(QString());
    // Folders that stayed empty are not left behind (rmdir removes only an empty one).
    for (const QString& folder :
         {m_plan.imageFolder, m_plan.descImageFolder.path, m_plan.wirelessImageFolder.path}) {
        // An unset folder is skipped, because rmdir would be given an empty path.
        if (!folder.isEmpty())
            QDir().rmdir(folder);
    }
}

TJobSummary TItemRun::Summary() const
{
    return m_summary;
}

} // namespace shopharvest
