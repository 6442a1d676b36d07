#include "jobs/worker_reports.h"

#include <utility>

#include <QPointer>

namespace shopharvest {

namespace {

template <class... Ts>
struct TOverloaded : Ts...
{
    using Ts::operator()...;
};

// How often the main thread takes what the workers reported: often enough for a progress
// display, rarely enough that twenty busy workers cost it nothing.
constexpr auto kDeliveryInterval = std::chrono::milliseconds(100);

} // namespace

TWorkerReports::TWorkerReports(QObject* parent) : QObject(parent)
{
    connect(&m_delivery, &QTimer::timeout, this, &TWorkerReports::Deliver);
    m_delivery.start(kDeliveryInterval);
}

void TWorkerReports::ReportLogLine(int worker, const TWorkerLog& line)
{
    // Image lines are counted by the run even when no log shows them.
    if (!EndsAnImage(line.event) && LogTarget(line.event) == TLogTarget::WorkerLog &&
        !m_workerLogShown.load())
        return;
    Post(TLogLineReport{worker, line});
}

void TWorkerReports::ReportRowsStored(int count)
{
    Post(TRowsStoredReport{count});
}

void TWorkerReports::ReportAddressChanged(const QString& address)
{
    Post(TAddressReport{address});
}

void TWorkerReports::ReportItemEnded(bool written)
{
    Post(TItemEndedReport{written});
}

void TWorkerReports::ReportFault(const QString& text)
{
    Post(TFaultReport{text});
}

void TWorkerReports::Post(TReport report)
{
    QMutexLocker lock(&m_mailboxMutex);
    m_mailbox.push_back(std::move(report));
}

void TWorkerReports::Deliver()
{
    const QPointer<TWorkerReports> alive(this);
    // Only what is here now: workers reporting all the time do not keep the main thread here.
    qsizetype count = 0;
    {
        QMutexLocker lock(&m_mailboxMutex);
        count = qsizetype(m_mailbox.size());
    }
    for (; count > 0; --count) {
        TReport report;
        {
            QMutexLocker lock(&m_mailboxMutex);
            if (m_mailbox.empty())
                return;
            report = std::move(m_mailbox.front());
            m_mailbox.pop_front();
        }
        std::visit(TOverloaded{
                       [this](const TLogLineReport& r) { emit LogLine(r.worker, r.line); },
                       [this](const TRowsStoredReport& r) { emit RowsStored(r.count); },
                       [this](const TAddressReport& r) { emit AddressChanged(r.address); },
                       [this](const TItemEndedReport& r) { emit ItemEnded(r.written); },
                       [this](const TFaultReport& r) { emit Fault(r.text); },
                   },
                   report);
        if (!alive)
            return;
    }
}

} // namespace shopharvest
