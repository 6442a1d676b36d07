// A list job of 200 pages read by 5 page workers from the sample marketplace, which holds
// every answer for a fixed latency. The ideal time is pages x latency / workers; the counter
// "vs_ideal" is the measured time over it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "jobs/run_controller.h"
#include "common/fake_frontend.h"
#include "common/job_harness.h"
#include "common/shop_pages.h"
#include "sample_market_launcher.h"
#include "store/item_store.h"

using namespace shopharvest;

namespace {

// With these numbers the ideal is 200 pages x 50 ms / 5 workers = 2000 ms; kItemsPerPage only sets
// how large each written page is.
constexpr int kPages = 200;
constexpr int kItemsPerPage = 20;
constexpr int kLatencyMs = 50;
constexpr int kWorkers = 5;

const QString kHost = QStringLiteral("bench.taobao.com");

void ListJobWithLatency(benchmark::State& state)
{
    // The pages are written under "root" in this folder, and the marketplace serves that same
    // folder, so both calls use the same path.
    QTemporaryDir dir;
    if (!test::WriteShopPages(dir.filePath(QStringLiteral("root")), kHost, kPages, kItemsPerPage)) {
        state.SkipWithError("the shop pages could not be written");
        return;
    }
    TSampleMarket market;
    QString error;
    if (!market.Start(dir.filePath(QStringLiteral("root")), error,
                      {QStringLiteral("--latency-ms"), QString::number(kLatencyMs)})) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    TSettings settings;
    test::PointAtMarket(settings, market.Port());
    // The worker count given to the job must equal kWorkers, or the vs_ideal divisor would not
    // match the run.
    settings.SetInt(TOption::DBListThreadNum, kWorkers);
    settings.SetBool(TOption::AutoDetectMul, false);

    // Each iteration gets a fresh data folder and item store, so rows from the previous iteration
    // cannot change the next one.
    for (auto _ : state) {
        test::TTempDataFolder home;
        TItemStore store(home.DatabasePath());
        if (!store.Open().Ok()) {
            state.SkipWithError("the item list could not be opened");
            return;
        }
        test::TFakeFrontend frontend;
        TRunController controller(frontend, store, settings, nullptr);
        frontend.Watch(controller);
        QElapsedTimer timer;
        // The timer covers only the job from its start to its end; starting the marketplace and
        // opening the store stay outside it.
        timer.start();
        test::RunToEnd(controller, [&] {
            return controller.StartListJob(test::ShopSearchAddress(kHost, 1),
                                           QStringLiteral("/tmp/bench.csv"));
        });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        state.counters["rows"] = frontend.rowsAdded;
        // A value of 1.0 would mean no cost beyond the latency. For example, 2400 ms measured over
        // the 2000 ms ideal gives 1.2.
        state.counters["vs_ideal"] = ms / (double(kPages) * kLatencyMs / kWorkers);
    }
}
// Manual time reports the value given to SetIterationTime, not the time of the whole loop body;
// two iterations are run.
BENCHMARK(ListJobWithLatency)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

// The Qt application object is made before any benchmark runs and lives until all of them end.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
