// An item job over the generated sample world: every item on sale that its address reaches
// without a jump is added to the item list by its address and downloaded into the seller
// assistant's save file by 10 or 20 item workers, without images, from the sample marketplace,
// which holds every answer for a fixed latency. Counters:
//   vs_ideal          measured time over the ideal: the answers the marketplace gave during the
//                     job x latency / workers
//   answers_per_item  those answers per item
//   cpu_ms_per_item   the process's CPU time (every thread, user and system) over the job, per
//                     item; the marketplace runs in its own process and is not counted
//   peak_rss_mb       the process's peak resident memory since it started (ru_maxrss): run one
//                     worker count per process (--benchmark_filter) to see that count's own peak
//   rss_before_mb     the same peak before the job started: the program, the item list and the
//                     generated world the addresses come from
//   items             items written
#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include "common/fake_frontend.h"
#include "common/job_harness.h"
#include "jobs/item_pipeline.h"
#include "jobs/run_controller.h"
#include "output/seller_tool_layout.h"
#include "sample_market_launcher.h"
#include "store/item_store.h"
#include "store/store_messages.h"
#include "world/market_world.h"

using namespace shopharvest;

namespace {

constexpr unsigned kSeed = 1;
constexpr int kLatencyMs = 50;

// The world's items that download in one go: on sale, and reached without a jump (a jump
// costs answers of its own that no listed item needs).
QStringList WorldItemAddresses()
{
    const nlohmann::ordered_json expected = market::TMarketWorld(kSeed).Expected();
    QStringList addresses;
    for (const auto& item : expected.at("items")) {
        if (item.at("page") == "on_sale" && !item.contains("jump"))
            addresses.append(QString::fromStdString(item.at("address").get<std::string>()));
    }
    return addresses;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return double(time.tv_sec) + double(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double PeakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void ItemJobWithLatency(benchmark::State& state)
{
    const int workers = int(state.range(0));
    const QStringList addresses = WorldItemAddresses();
    QTemporaryDir root; // no files: the generated world answers
    TSampleMarket market;
    QString error;
    if (!market.Start(root.path(), error,
                      {QStringLiteral("--seed"), QString::number(kSeed),
                       QStringLiteral("--latency-ms"), QString::number(kLatencyMs)})) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    TSettings settings;
    test::PointAtMarket(settings, market.Port());
    settings.SetInt(TOption::DBThreadNum, workers);
    settings.SetBool(TOption::WelcomeNotice2, false); // no data-format tips before the job
    // The item work without images: no gallery, swatch or description image is fetched.
    settings.SetInt(TOption::DownLoadImageMode, 7);
    settings.SetInt(TOption::SaleImageMode, 1);
    settings.SetBool(TOption::DownLoadImage, false);
    settings.SetBool(TOption::DownLoadImage_Wap, false);

    for (auto _ : state) {
        test::TTempDataFolder home;
        TItemStore store(home.DatabasePath());
        if (!store.Open().Ok()) {
            state.SkipWithError("the item list could not be opened");
            return;
        }
        const QString saveFile = home.FilePath(QStringLiteral("world.csv"));
        if (!store.List().InsertAddressRows(kPendingItemName.toString(), saveFile, addresses)) {
            state.SkipWithError("the items could not be added to the item list");
            return;
        }
        test::TFakeFrontend frontend;
        frontend.answer = TAnswer::Yes; // an existing save file is written anew
        TRunController controller(frontend, store, settings, nullptr);
        controller.SetItemPipeline(MakeItemPipeline());
        frontend.Watch(controller);
        if (!market.Clear()) {
            state.SkipWithError("the marketplace's request log could not be emptied");
            return;
        }

        const double rssBeforeMb = PeakResidentMb();
        const double cpuBefore = ProcessCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        const int ended = test::RunToEnd(
            controller, [&] { return controller.StartItemJob(saveFile, QString()); });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMs = (ProcessCpuSeconds() - cpuBefore) * 1000.0;
        state.SetIterationTime(ms / 1000.0);

        const TJobSummary& summary = controller.LastSummary();
        if (ended != 1 || summary.rowsWritten != addresses.size() || summary.itemsFailed != 0) {
            const std::string problem =
                "the job did not write every item: ended " + std::to_string(ended) + ", " +
                std::to_string(summary.rowsWritten) + " of " + std::to_string(addresses.size()) +
                " written, " + std::to_string(summary.itemsFailed) + " failed; " +
                frontend.messages.join(u' ').toStdString();
            state.SkipWithError(problem.c_str());
            return;
        }
        const double items = summary.rowsWritten;
        const double answers = double(market.Requests().size());
        state.counters["items"] = items;
        state.counters["answers_per_item"] = answers / items;
        state.counters["vs_ideal"] = ms / (answers * kLatencyMs / workers);
        state.counters["cpu_ms_per_item"] = cpuMs / items;
        state.counters["peak_rss_mb"] = PeakResidentMb();
        state.counters["rss_before_mb"] = rssBeforeMb;
    }
}
BENCHMARK(ItemJobWithLatency)
    ->ArgName("workers")
    ->Arg(10)
    ->Arg(20)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
