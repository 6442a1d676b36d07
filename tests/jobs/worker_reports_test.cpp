// The workers' reports reach the main thread in the order they were made, the worker log's own
// lines only when someone shows it.
#include "jobs/worker_reports.h"

#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

#include "test_support.h"

using namespace shopharvest;

namespace {

// Reports made on another thread, as the main thread receives them.
QStringList Delivered(bool workerLogShown)
{
    TWorkerReports reports;
    reports.SetWorkerLogShown(workerLogShown);
    QStringList seen;
    const auto line = [&seen](int worker, const TWorkerLog& log) {
        seen.append(u"line %1 %2"_s.arg(worker).arg(int(log.event)));
    };
    QObject::connect(&reports, &TWorkerReports::LogLine, &reports, line);
    QObject::connect(&reports, &TWorkerReports::ItemEnded, &reports,
                     [&seen](bool written) { seen.append(u"ended %1"_s.arg(written)); });
    QObject::connect(&reports, &TWorkerReports::Fault, &reports,
                     [&seen](const QString& text) { seen.append(u"fault "_s + text); });
    QObject::connect(&reports, &TWorkerReports::RowsStored, &reports,
                     [&seen](int count) { seen.append(u"rows %1"_s.arg(count)); });
    QObject::connect(&reports, &TWorkerReports::AddressChanged, &reports,
                     [&seen](const QString& address) { seen.append(u"address "_s + address); });
    std::thread worker([&reports] {
        for (int item = 0; item < 50; ++item) {
            reports.ReportLogLine(1, TWorkerLog::ItemStarting(item, 50, 0, u"t"_s));
            reports.ReportLogLine(1, TWorkerLog::Of(TWorkerEvent::DetailFetching));
            reports.ReportLogLine(1, TWorkerLog::ImageEnded(true, u"ok"_s, TImageKind::Main,
                                                            u"http://img/a.jpg"_s));
            reports.ReportItemEnded(item % 2 == 0);
        }
        reports.ReportFault(u"f"_s);
        reports.ReportRowsStored(3);
        reports.ReportAddressChanged(u"http://shop"_s);
    });
    worker.join();
    const QDeadlineTimer bound(std::chrono::seconds(10));
    while (!seen.contains(u"address http://shop"_s) && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return seen;
}

TEST(WorkerReportsTest, DeliveredInOrderWithTheWorkerLogsLinesOnlyWhenShown)
{
    EnsureApplication();
    for (const bool shown : {true, false}) {
        QStringList expected;
        for (int item = 0; item < 50; ++item) {
            expected.append(u"line 1 %1"_s.arg(int(TWorkerEvent::ItemStarting)));
            if (shown)
                expected.append(u"line 1 %1"_s.arg(int(TWorkerEvent::DetailFetching)));
            expected.append(u"line 1 %1"_s.arg(int(TWorkerEvent::ImageStored))); // counted
            expected.append(u"ended %1"_s.arg(item % 2 == 0));
        }
        expected << u"fault f"_s << u"rows 3"_s << u"address http://shop"_s;
        EXPECT_EQ(Delivered(shown), expected) << "worker log shown: " << shown;
    }
}

// A slot may run an event loop that delivers again (a message box), or end the job and so
// destroy the mailbox while it delivers.
TEST(WorkerReportsTest, ASlotThatDeliversAgainOrDestroysTheMailboxIsSafe)
{
    EnsureApplication();
    {
        TWorkerReports reports;
        QList<int> seen;
        QObject::connect(&reports, &TWorkerReports::RowsStored, &reports, [&](int count) {
            seen.append(count);
            if (count == 1) {
                reports.ReportRowsStored(5); // made while the first is delivered
                reports.Deliver();           // nested: the older ones still come first
            }
        });
        for (int count = 1; count <= 4; ++count)
            reports.ReportRowsStored(count);
        reports.Deliver();
        EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5}));
    }
    auto* reports = new TWorkerReports;
    int seen = 0;
    QObject::connect(reports, &TWorkerReports::RowsStored, reports, [&](int) {
        ++seen;
        delete reports;
    });
    reports->ReportRowsStored(1);
    reports->ReportRowsStored(2);
    reports->Deliver(); // returns without touching the deleted mailbox
    EXPECT_EQ(seen, 1);
}

} // namespace
