#include "jobs/shared_item_work.h"

#include <utility>

#include <exception>

#include <QDir>
#include <QFile>

#include "engine/access_gate.h"
#include "engine/run_control.h"
#include "engine/worker.h"
#include "items/property_service.h"
#include "output/save_file.h"
#include "store/image_ledger.h"
#include "store/item_database.h"
#include "store/item_list.h"
#include "store/save_batches.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// A claim that keeps failing (the database is gone) ends the worker instead of spinning.
constexpr int kClaimFailuresInARow = 3;

// Rows are claimed this many at a time (at least one per worker): a claim is a write
// transaction, and one per item cost more than the item's parsing. Rows claimed and not yet
// tried are given back at the job's end, or by the next start when the run was killed.
constexpr int kRowsPerClaim = 16;

// The writer gathers rows for this long after the first one arrives, or until this many bytes
// wait: every batch costs two syncs to the disk. A killed run tries the rows it had not written
// once more, from the item list.
constexpr auto kWriterGathering = std::chrono::milliseconds(250);
constexpr qint64 kWriterBatchBytes = 1 << 20;

} // namespace

TSharedItemWork::TSharedItemWork(TItemList& list, TImageLedger& images, TItemWorkOptions options,
                                 TItemRoutine routine, std::shared_ptr<const TCsvLayout> layout,
                                 const TSettings& settings, TWorkerReports& reports, TClock& clock)
    : m_list(list), m_images(images), m_options(std::move(options)), m_routine(std::move(routine)),
      m_layout(std::move(layout)), m_settings(settings), m_reports(reports), m_clock(clock)
{}

void TSharedItemWork::Log(TMyThread& worker, const TWorkerLog& line)
{
    m_reports.ReportLogLine(worker.Number(), line);
}

void TSharedItemWork::RunItemWorker(TMyThread& worker)
{
    int tried = 0;
    int succeeded = 0;
    int failed = 0;
    int claimFailures = 0;
    bool stopped = false;
    // The worker's pair and whether the open platform still serves it, for its whole run.
    TApiWorkerState apiState;
    if (m_properties) {
        apiState.key = m_properties->Api().mainKey;
        apiState.available = m_properties->Api().use;
    }
    while (!stopped && worker.Control().SafePoint()) {
        TTakenRow row = NextRow();
        if (row.result == TTakeResult::NoneLeft)
            break;
        if (row.result == TTakeResult::Failed) {
            Log(worker, TWorkerLog::ClaimFailed(row.error));
            if (++claimFailures >= kClaimFailuresInARow)
                break;
            continue;
        }
        claimFailures = 0;

        TItemAttempt attempt;
        attempt.rowId = row.id;
        attempt.link = row.link;
        attempt.title = row.name;
        attempt.total = int(m_options.rowsToDownload);
        {
            QWriteLocker lock(&m_engineLock);
            attempt.ordinal = ++m_itemsTaken;
        }
        ++tried;
        bool done = false;
        for (attempt.retry = 0; attempt.retry <= m_options.babyError; ++attempt.retry) {
            if (!worker.Control().SafePoint() || !TakeDownloadGate(worker)) {
                stopped = true;
                break;
            }
            done = Attempt(worker, attempt, apiState);
            ReleaseDownloadGate();
            if (done)
                break;
            Log(worker, TWorkerLog::ItemAttemptFailed(attempt.message));
            if (std::exchange(attempt.uncounted, false))
                --attempt.retry; // an access block the run paused for uses up no retry
            else if (!attempt.retryAllowed)
                break;
        }
        if (stopped)
            break;
        m_reports.ReportItemEnded(done);
        if (done) {
            ++succeeded;
        } else {
            ++failed;
            QWriteLocker lock(&m_engineLock);
            m_failedLinks.append(attempt.link);
        }
    }
    Log(worker, TWorkerLog::ItemWorkerEnded(tried, succeeded, failed));

    QWriteLocker lock(&m_engineLock);
    m_itemsFailed += failed;
    if (++m_workersFinished == m_options.workers) {
        m_allDone = true;
        m_completedNormally = !m_stopped;
    }
    m_bufferChanged.wakeAll();
}

TTakenRow TSharedItemWork::NextRow()
{
    QMutexLocker gate(&m_nextRowGate);
    if (m_claimedRows.isEmpty()) {
        TTakenRows claimed =
            m_list.TakeNextRows(m_options.saveFile, m_options.keywords, m_options.runId,
                                std::max(kRowsPerClaim, m_options.workers));
        if (claimed.result != TTakeResult::Taken) {
            TTakenRow none;
            none.result = claimed.result;
            none.error = claimed.error;
            return none;
        }
        m_claimedRows = std::move(claimed.rows);
    }
    return m_claimedRows.takeFirst();
}

bool TSharedItemWork::Attempt(TMyThread& worker, TItemAttempt& attempt, TApiWorkerState& apiState)
{
    attempt.message.clear();
    TItemRecord record;
    TItemContext item(
        worker.Client(), worker.Control(),
        [this, &worker](const TWorkerLog& line) { Log(worker, line); }, m_images, m_settings,
        attempt, record, m_options.imageFolders);
    item.SetPropertyService(m_properties.get(), &apiState);
    item.SetImageOwner({m_options.runId, worker.Number()});
    item.SetDescTemplates(&m_options.descTemplates);
    if (m_accessGate) {
        attempt.blockResolutions = m_accessGate->RefreshClient(worker.Client());
        item.SetAccessGate(m_accessGate);
    }
    // A failed attempt takes back the picture files it made: a retry names its own.
    QStringList createdFiles;
    const auto failed = [&createdFiles] {
        for (const QString& file : std::as_const(createdFiles))
            QFile::remove(file);
        return false;
    };
    // Errors raised inside the item's steps fail the attempt; they never end the worker. The
    // user is told of them as of a fault, not only in the log.
    // The description images an item written without them could not store, under a line
    // naming the item (a failed attempt's are told again by the attempt that succeeds).
    const auto noteFailedImages = [this, &record, &attempt] {
        if (record.work.FailedImages.isEmpty())
            return;
        QWriteLocker lock(&m_engineLock);
        m_failedImages.append(u"宝贝链接："_s + attempt.link);
        m_failedImages.append(record.work.FailedImages);
    };
    try {
        const bool done = m_routine(item);
        createdFiles = record.work.CreatedFiles;
        if (!done)
            return failed();
        noteFailedImages();
        record.work.RowText = m_layout->Row(record);
        ClearItemRecord(record);
    } catch (const std::exception& error) {
        attempt.message = QString::fromUtf8(error.what());
        m_reports.ReportFault(attempt.message);
        createdFiles = record.work.CreatedFiles;
        return failed();
    } catch (...) {
        attempt.message = u"unknown error"_s;
        m_reports.ReportFault(attempt.message);
        createdFiles = record.work.CreatedFiles;
        return failed();
    }
    Log(worker, TWorkerLog::Of(TWorkerEvent::ItemWriting));
    QString handOverError;
    if (!HandOver(attempt, record.work.RowText, handOverError)) {
        // Nothing more reaches the save file in this run: no further attempt.
        attempt.message = handOverError;
        attempt.retryAllowed = false;
        return failed();
    }
    Log(worker, TWorkerLog::Of(TWorkerEvent::ItemSucceeded));
    return true;
}

bool TSharedItemWork::TakeDownloadGate(TMyThread& worker)
{
    if (m_options.downIntervalSeconds <= 0)
        return true;
    m_downloadGate.lock();
    QMutexLocker lock(&m_intervalMutex);
    while (m_clock.Now() < m_nextAttempt && !worker.Control().IsStopped())
        m_clock.WaitUntil(m_intervalChanged, m_intervalMutex, m_nextAttempt);
    if (worker.Control().IsStopped()) {
        m_downloadGate.unlock();
        return false;
    }
    return true;
}

void TSharedItemWork::ReleaseDownloadGate()
{
    if (m_options.downIntervalSeconds <= 0)
        return;
    {
        // No other attempt starts until the interval after this one has passed.
        QMutexLocker lock(&m_intervalMutex);
        m_nextAttempt = m_clock.Now() + std::chrono::seconds(m_options.downIntervalSeconds);
    }
    m_downloadGate.unlock();
}

bool TSharedItemWork::HandOver(const TItemAttempt& attempt, const QString& row, QString& error)
{
    QWriteLocker lock(&m_engineLock);
    if (!m_writerAlive) {
        error = m_writerError;
        return false;
    }
    const bool first = m_buffer.isEmpty();
    if (first)
        m_bufferDue.setRemainingTime(kWriterGathering);
    const qint64 before = m_bufferBytes;
    m_buffer.append({attempt.rowId, attempt.link, row});
    m_bufferBytes += row.size() * qint64(sizeof(QChar));
    ++m_rowsWritten;
    // The writer is woken by the first row of a batch and when the batch fills up.
    if (first || (before < kWriterBatchBytes && m_bufferBytes >= kWriterBatchBytes))
        m_bufferChanged.wakeAll();
    return true;
}

bool TSharedItemWork::NoMoreRows() const
{
    return m_allDone || (m_stopped && m_workersFinished == m_options.workers);
}

void TSharedItemWork::RunWriter(TMyThread& worker, TSaveFileWriter& file)
{
    TSaveBatches batches(m_list.Database());
    const QString fileId = file.Identity();
    for (;;) {
        QList<THandedRow> batch;
        {
            QWriteLocker lock(&m_engineLock);
            while (m_buffer.isEmpty() && !NoMoreRows())
                m_bufferChanged.wait(&m_engineLock);
            if (m_buffer.isEmpty())
                break;
            while (!NoMoreRows() && m_bufferBytes < kWriterBatchBytes && !m_bufferDue.hasExpired())
                m_bufferChanged.wait(&m_engineLock, m_bufferDue);
            batch.swap(m_buffer);
            m_bufferBytes = 0;
        }
        QByteArray bytes;
        QList<TSaveBatches::TRow> recorded;
        recorded.reserve(batch.size());
        for (const THandedRow& handed : std::as_const(batch)) {
            recorded.append({handed.rowId, TSaveFileWriter::RowBytes(handed.row)});
            bytes.append(recorded.last().bytes);
        }
        // Recorded first, with what is written, so that a run killed between the append and
        // the rows' deletion leaves them in the file or in the list, never in both (settled
        // at the next start).
        TStatusOf<TSaveFileError> appended;
        if (const TStatus begun =
                batches.Begin(m_options.runId, m_options.saveFile, fileId, file.End(), recorded);
            !begun) {
            appended = Fail(TSaveFileError::Io,
                            u"无法在宝贝列表数据库“"_s +
                                QDir::toNativeSeparators(m_list.Database().Path()) +
                                u"”中记录要写入保存文件的宝贝（"_s + begun.ErrorText() +
                                u"），下载停止；未写入的宝贝仍在宝贝列表中。"_s);
        } else if (appended = file.AppendBytes(bytes); !appended) {
            (void)batches.Cancel(m_options.runId, m_options.saveFile);
        }
        if (!appended) {
            const QString error = appended.ErrorText();
            // The rows stay in the item list (still taken); the job's end gives them back.
            // Rows handed over while this batch was being written never reach the file either.
            QWriteLocker lock(&m_engineLock);
            m_writerAlive = false;
            m_writerError = error;
            batch.append(m_buffer);
            m_buffer.clear();
            m_bufferBytes = 0;
            for (const THandedRow& handed : std::as_const(batch))
                m_failedLinks.append(handed.link);
            const int lost = int(batch.size());
            m_rowsWritten -= lost;
            m_itemsFailed += lost;
            worker.SetMessageText(error);
            break;
        }
        // Only now is the item safe in the save file. Rows that cannot leave the list now are
        // tried again at the job's end, so that a later run does not write them twice.
        if (const TStatus done = batches.Complete(m_options.runId, m_options.saveFile); !done) {
            QWriteLocker lock(&m_engineLock);
            for (const THandedRow& handed : std::as_const(batch))
                m_rowsLeftInList.append(handed.rowId);
        }
    }
    file.Close();
}

void TSharedItemWork::Stop()
{
    QWriteLocker lock(&m_engineLock);
    m_stopped = true;
    m_bufferChanged.wakeAll();
    QMutexLocker interval(&m_intervalMutex);
    m_intervalChanged.wakeAll();
}

int TSharedItemWork::ItemsTaken() const
{
    QReadLocker lock(&m_engineLock);
    return m_itemsTaken;
}

int TSharedItemWork::RowsWritten() const
{
    QReadLocker lock(&m_engineLock);
    return m_rowsWritten;
}

int TSharedItemWork::ItemsFailed() const
{
    QReadLocker lock(&m_engineLock);
    return m_itemsFailed;
}

bool TSharedItemWork::CompletedNormally() const
{
    QReadLocker lock(&m_engineLock);
    return m_completedNormally;
}

QStringList TSharedItemWork::FailedLinks() const
{
    QReadLocker lock(&m_engineLock);
    return m_failedLinks;
}

QStringList TSharedItemWork::FailedImages() const
{
    QReadLocker lock(&m_engineLock);
    return m_failedImages;
}

QList<qint64> TSharedItemWork::RowsLeftInList() const
{
    QReadLocker lock(&m_engineLock);
    return m_rowsLeftInList;
}

QString TSharedItemWork::WriterError() const
{
    QReadLocker lock(&m_engineLock);
    return m_writerError;
}

} // namespace shopharvest
