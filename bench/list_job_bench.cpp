// A list job of 200 pages read by 5 page workers from the sample marketplace, which holds
// every answer for a fixed latency. The ideal time is pages x latency / workers; the counter
// "vs_ideal" is the measured time over it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include "jobs/run_controller.h"
#include "sample_market_launcher.h"
#include "store/item_store.h"

using namespace shopharvest;

namespace {

constexpr int kPages = 200;
constexpr int kItemsPerPage = 20;
constexpr int kLatencyMs = 50;
constexpr int kWorkers = 5;

const QString kShop = QStringLiteral("http://bench.taobao.com/search.htm?q=a");

QString PageAddress(int page)
{
    return page == 1 ? kShop : kShop + QStringLiteral("&pageNo=") + QString::number(page);
}

void WriteShop(const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/bench.taobao.com"));
    QStringEncoder gbk("GB18030");
    for (int page = 1; page <= kPages; ++page) {
        QString html =
            QStringLiteral("<div class=\"page-info\">%1/%2</div><ul class=\"shop-list\">")
                .arg(page)
                .arg(kPages);
        for (int i = 1; i <= kItemsPerPage; ++i) {
            html += QStringLiteral(
                        "<li class=\"item\"><a href=\"//x\"><img></a><a href=\"//item.taobao.com/"
                        "item.htm?id=%1\">宝贝 %1</a><strong>￥9.90</strong></li>")
                        .arg(page * 1000 + i);
        }
        html += QStringLiteral("</ul><div class=\"pagination\">");
        if (page < kPages) {
            html +=
                QStringLiteral("<a class=\"next\" "
                               "href=\"//bench.taobao.com/search.htm?q=a&pageNo=%1\">下一页</a>")
                    .arg(page + 1);
        }
        html += QStringLiteral("</form>");
        QFile file(root + QStringLiteral("/bench.taobao.com/") +
                   PageAddress(page).section(u'/', 3));
        if (file.open(QIODevice::WriteOnly))
            file.write(gbk(html));
    }
}

class TSilentFrontend final : public TFrontend
{
public:
    TAnswer Ask(const QString&, TQuestion) override { return TAnswer::No; }
    void Inform(const QString&) override {}
    void RunLog(const QString&) override {}
    void WorkerLog(int, const QString&) override {}
    void StateChanged(TRunState) override {}
    void RowsAdded(int count) override { rows += count; }
    void AddressShown(const QString&) override {}
    void ClearRunLog() override {}
    bool WelcomeTips(bool&) override { return true; }
    void OpenPage(const QString&) override {}
    int rows = 0;
};

void ListJobWithLatency(benchmark::State& state)
{
    QTemporaryDir dir;
    WriteShop(dir.filePath(QStringLiteral("root")));
    TSampleMarket market;
    QString error;
    if (!market.Start(dir.filePath(QStringLiteral("root")), error,
                      {QStringLiteral("--latency-ms"), QString::number(kLatencyMs)})) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    TSettings settings;
    settings.SetInt(TOption::UseProxy, 2);
    settings.SetText(TOption::PServer, QStringLiteral("127.0.0.1"));
    settings.SetText(TOption::PPort, QString::number(market.Port()));
    settings.SetInt(TOption::DBListThreadNum, kWorkers);
    settings.SetBool(TOption::AutoDetectMul, false);

    for (auto _ : state) {
        QTemporaryDir home;
        TItemStore store(home.filePath(QStringLiteral("DB1.MDB")));
        if (const TResult<qint64> opened = store.Open(); !opened) {
            state.SkipWithError(opened.ErrorText().toStdString());
            break;
        }
        TSilentFrontend frontend;
        TRunController controller(frontend, store, settings, nullptr);
        QEventLoop loop;
        QObject::connect(&controller, &TRunController::JobEnded, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        controller.StartListJob(kShop, QStringLiteral("/tmp/bench.csv"));
        loop.exec();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        state.counters["rows"] = frontend.rows;
        state.counters["vs_ideal"] = ms / (double(kPages) * kLatencyMs / kWorkers);
        store.Database().CloseThreadConnection();
    }
}
BENCHMARK(ListJobWithLatency)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
