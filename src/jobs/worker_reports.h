#pragma once

#include <atomic>
#include <variant>
#include <deque>

#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include "items/worker_log.h"

namespace shopharvest {

// What the workers of a job report, delivered on the main thread, in the order the reports
// were made; a worker never waits for the main thread. The reports gather in a mailbox that the
// main thread empties every tenth of a second, so a busy job does not wake it per report.
//
// Thread contract: made and destroyed on the main thread, which Deliver runs on; the Report
// methods may be called from any thread.
class TWorkerReports : public QObject
{
    Q_OBJECT

public:
    explicit TWorkerReports(QObject* parent = nullptr);

    // Main thread: emits the signals of the reports gathered so far, oldest first. A job calls
    // it before it acts on a worker's end, so that everything the worker reported comes first.
    // A slot may run an event loop (a message box) that delivers again, or ends the job and
    // destroys this mailbox: the reports still keep their order, and nothing touches a mailbox
    // that is gone.
    void Deliver();

    // Before the workers start: whether the worker log is shown. Lines that only it shows are
    // dropped on the worker's side when it is not.
    void SetWorkerLogShown(bool shown) { m_workerLogShown.store(shown); }

    // Any thread.
    void ReportLogLine(int worker, const TWorkerLog& line);
    void ReportRowsStored(int count);
    void ReportAddressChanged(const QString& address);
    void ReportItemEnded(bool written);
    void ReportFault(const QString& text);

signals:
    // One progress line of a worker.
    void LogLine(int worker, const shopharvest::TWorkerLog& line);
    // A list worker stored the rows of a page.
    void RowsStored(int count);
    // The job's address changed (shop redirection).
    void AddressChanged(const QString& address);
    // An item worker is done with an item: written, or given up after its attempts.
    void ItemEnded(bool written);
    // A step raised an error it should not have: the user is told with the error's text.
    void Fault(const QString& text);

private:
    struct TLogLineReport
    {
        int worker = 0;
        TWorkerLog line;
    };
    struct TRowsStoredReport
    {
        int count = 0;
    };
    struct TAddressReport
    {
        QString address;
    };
    struct TItemEndedReport
    {
        bool written = false;
    };
    struct TFaultReport
    {
        QString text;
    };
    using TReport = std::variant<TLogLineReport, TRowsStoredReport, TAddressReport,
                                 TItemEndedReport, TFaultReport>;

    void Post(TReport report);

    std::atomic<bool> m_workerLogShown{true};
    QTimer m_delivery;
    QMutex m_mailboxMutex;
    std::deque<TReport> m_mailbox; // guarded by m_mailboxMutex
};

} // namespace shopharvest
