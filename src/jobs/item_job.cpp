/*
 * Runs one item job: several item workers and one writer thread, sharing counters and a row buffer
 * under the engine lock. Each worker claims the next waiting row under the row gate and calls the
 * item routine up to babyError + 1 times. When a download interval is set, the download gate
 * spaces those attempts. A finished row is handed into the buffer. The writer swaps the buffer
 * out, appends it to the save file and only then deletes its rows from the item list. The last
 * worker to end sets m_allDone; Stop wakes both the writer and any worker waiting out the
 * interval.
 */
#include "jobs/item_job.h"

#include <exception>

#include "engine/run_control.h"
#include "engine/worker.h"
#include "output/save_file.h"
#include "store/item_database.h"
#include "store/item_list.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLogWorkerEnded = 8;
constexpr int kLogAttemptFailed = 36;
constexpr int kLogClaimFailed = 37;
// A claim that keeps failing (the database is gone) ends the worker instead of spinning.
constexpr int kClaimFailuresInARow = 3;

// When tried - succeeded differs from failed, the difference is reported as still downloading. For
// example, a worker stopped mid-item with tried 5, succeeded 3 and failed 1 gets the extra clause
// with 1.
QString WorkerSummary(int tried, int succeeded, int failed)
{
    QString text = u" 执行完毕，共下载 "_s + QString::number(tried) + u" 个宝贝, 成功 " +
                   QString::number(succeeded) + u" 个，失败 " + QString::number(failed);
    if (tried - succeeded != failed)
        return text + u" 个，正在下载 " + QString::number(tried - succeeded - failed) + u" 个";
    return text + u" 个";
}

} // namespace

TItemJob::TItemJob(TItemList& store, TItemJobOptions options, TItemRoutine routine,
                   TWorkerReports& reports)
    : m_store(store), m_options(std::move(options)), m_routine(std::move(routine)),
      m_reports(reports)
{}

void TItemJob::Log(TMyThread& worker, int code, const QString& text)
{
    emit m_reports.LogLine(worker.Number(), code, text);
}

void TItemJob::RunItemWorker(TMyThread& worker)
{
    int tried = 0;
    int succeeded = 0;
    int failed = 0;
    int claimFailures = 0;
    bool stopped = false;
    while (!stopped && worker.Control().SafePoint()) {
        TTakenRow row;
        {
            // Claims go one at a time under the row gate.
            QMutexLocker gate(&m_nextRowGate);
            row = m_store.TakeNextRow(m_options.saveFile, m_options.keywords);
        }
        if (row.result == TTakeResult::NoneLeft)
            break;
        if (row.result == TTakeResult::Failed) {
            Log(worker, kLogClaimFailed, u" ...失败: "_s + row.error);
            // Three failed claims in a row end the worker; any successful claim resets the count.
            if (++claimFailures >= kClaimFailuresInARow)
                break;
            continue;
        }
        claimFailures = 0;

        TItemAttempt attempt;
        attempt.rowId = row.id;
        attempt.link = row.link;
        attempt.title = row.name;
        {
            QWriteLocker lock(&m_engineLock);
            // The ordinal counts claims across all workers, so it is written under the engine
            // lock.
            attempt.ordinal = ++m_itemsTaken;
        }
        ++tried;
        bool done = false;
        // retry runs from 0 to babyError, so babyError 5 allows up to 6 attempts.
        for (attempt.retry = 0; attempt.retry <= m_options.babyError; ++attempt.retry) {
            // A stop here leaves the item counted as tried but neither succeeded nor failed, and
            // both loops end.
            if (!worker.Control().SafePoint() || !TakeDownloadGate(worker)) {
                stopped = true;
                break;
            }
            attempt.message.clear();
            std::optional<QString> saveRow;
            // The routine's own errors fail the attempt; they never end the worker.
            try {
                saveRow = m_routine(worker, attempt);
            } catch (const std::exception& error) {
                attempt.message = QString::fromUtf8(error.what());
            } catch (...) {
                attempt.message = u"unknown error"_s;
            }
            QString handOverError;
            // An attempt succeeds only once the writer has taken its row; after a write failure,
            // HandOver refuses and its error becomes the attempt's message.
            done = saveRow && HandOver(row.id, *saveRow, handOverError);
            if (saveRow && !done)
                attempt.message = handOverError;
            // The gate is released after the hand-over, so the next interval counts from the end
            // of this attempt.
            ReleaseDownloadGate();
            if (done)
                break;
            Log(worker, kLogAttemptFailed, u' ' + attempt.message);
            // The routine clears retryAllowed when another attempt cannot help, which ends the
            // retries early.
            if (!attempt.retryAllowed)
                break;
        }
        if (stopped)
            break;
        if (done) {
            ++succeeded;
        } else {
            ++failed;
            QWriteLocker lock(&m_engineLock);
            m_failedLinks.append(attempt.link);
        }
    }
    Log(worker, kLogWorkerEnded, WorkerSummary(tried, succeeded, failed));
    // Each thread closes its own database connection before it ends.
    m_store.Database().CloseThreadConnection();

    QWriteLocker lock(&m_engineLock);
    m_itemsFailed += failed;
    // Only the last worker to finish marks the job done; completedNormally is false when Stop came
    // first.
    if (++m_workersFinished == m_options.workers) {
        m_allDone = true;
        m_completedNormally = !m_stopped;
    }
    // Wakes the writer so it can drain the buffer and end.
    m_bufferChanged.wakeAll();
}

bool TItemJob::TakeDownloadGate(TMyThread& worker)
{
    // With no interval, attempts of all workers run side by side without the gate.
    if (m_options.downIntervalSeconds <= 0)
        return true;
    // The download gate stays held until ReleaseDownloadGate, so with an interval only one attempt
    // runs at a time over all workers.
    m_downloadGate.lock();
    QMutexLocker lock(&m_intervalMutex);
    // Waits until the deadline passes or Stop wakes m_intervalChanged.
    while (!m_nextAttempt.hasExpired() && !worker.Control().IsStopped())
        m_intervalChanged.wait(&m_intervalMutex, m_nextAttempt);
    if (worker.Control().IsStopped()) {
        m_downloadGate.unlock();
        return false;
    }
    return true;
}

void TItemJob::ReleaseDownloadGate()
{
    if (m_options.downIntervalSeconds <= 0)
        return;
    {
        // No other attempt starts until the interval after this one has passed.
        QMutexLocker lock(&m_intervalMutex);
        // For example, 3 seconds sets the deadline 3000 ms after this attempt ended.
        m_nextAttempt = QDeadlineTimer(qint64(m_options.downIntervalSeconds) * 1000);
    }
    m_downloadGate.unlock();
}

bool TItemJob::HandOver(qint64 rowId, const QString& row, QString& error)
{
    QWriteLocker lock(&m_engineLock);
    // After a failed append the writer is dead, and every later hand-over fails with its error.
    if (!m_writerAlive) {
        error = m_writerError;
        return false;
    }
    m_buffer.append({rowId, row});
    ++m_rowsWritten;
    m_bufferChanged.wakeAll();
    return true;
}

void TItemJob::RunWriter(TMyThread& worker, TSaveFileWriter& file)
{
    for (;;) {
        QList<std::pair<qint64, QString>> batch;
        {
            QWriteLocker lock(&m_engineLock);
            // Waits while the buffer is empty, unless the job is done or it was stopped and every
            // worker has finished.
            while (m_buffer.isEmpty() && !m_allDone &&
                   !(m_stopped && m_workersFinished == m_options.workers))
                m_bufferChanged.wait(&m_engineLock);
            // An empty buffer after the wait ends the writer; a non-empty one is still written,
            // even after a stop.
            if (m_buffer.isEmpty())
                break;
            // The swap takes the whole buffer at once, so workers can keep handing over while the
            // file is written without the lock.
            batch.swap(m_buffer);
        }
        QStringList rows;
        rows.reserve(batch.size());
        for (const auto& [rowId, row] : std::as_const(batch))
            rows.append(row);
        QString error;
        if (!file.Append(rows, error)) {
            // The rows stay in the item list (still taken); the job's end gives them back.
            QWriteLocker lock(&m_engineLock);
            m_writerAlive = false;
            m_writerError = error;
            // The failed batch moves from the written count to the failed count.
            m_rowsWritten -= int(batch.size());
            m_itemsFailed += int(batch.size());
            worker.SetMessageText(error);
            break;
        }
        // Only now is the item safe in the save file.
        for (const auto& [rowId, row] : std::as_const(batch))
            (void)m_store.DeleteRow(rowId);
    }
    file.Close();
    m_store.Database().CloseThreadConnection();
}

void TItemJob::Stop()
{
    QWriteLocker lock(&m_engineLock);
    m_stopped = true;
    m_bufferChanged.wakeAll();
    // The interval mutex is taken while the engine lock is held, and both waits are woken.
    QMutexLocker interval(&m_intervalMutex);
    m_intervalChanged.wakeAll();
}

int TItemJob::ItemsTaken() const
{
    QReadLocker lock(&m_engineLock);
    return m_itemsTaken;
}

int TItemJob::RowsWritten() const
{
    QReadLocker lock(&m_engineLock);
    return m_rowsWritten;
}

int TItemJob::ItemsFailed() const
{
    QReadLocker lock(&m_engineLock);
    return m_itemsFailed;
}

bool TItemJob::CompletedNormally() const
{
    QReadLocker lock(&m_engineLock);
    return m_completedNormally;
}

QStringList TItemJob::FailedLinks() const
{
    QReadLocker lock(&m_engineLock);
    return m_failedLinks;
}

QString TItemJob::WriterError() const
{
    QReadLocker lock(&m_engineLock);
    return m_writerError;
}

} // namespace shopharvest
