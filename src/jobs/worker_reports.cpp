#include "jobs/worker_reports.h"

#include <utility>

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
    const bool imageEnded =
        line.event == TWorkerEvent::ImageStored || line.event == TWorkerEvent::ImageFailed;
    if (!imageEnded && LogTarget(line.event) == TLogTarget::WorkerLog && !m_workerLogShown.load())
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
    std::vector<TReport> reports;
    {
        QMutexLocker lock(&m_mailboxMutex);
        reports.swap(m_mailbox);
    }
    for (const TReport& report : reports) {
        std::visit(TOverloaded{
                       [this](const TLogLineReport& r) { emit LogLine(r.worker, r.line); },
                       [this](const TRowsStoredReport& r) { emit RowsStored(r.count); },
                       [this](const TAddressReport& r) { emit AddressChanged(r.address); },
                       [this](const TItemEndedReport& r) { emit ItemEnded(r.written); },
                       [this](const TFaultReport& r) { emit Fault(r.text); },
                   },
                   report);
    }
}

} // namespace shopharvest
