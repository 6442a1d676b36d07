#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>

#include "common/cli_run.h"
#include "common/shop_pages.h"
#include "sample_market_launcher.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// The list command runs a list job against the generated sample marketplace.
TEST(ListCommandTest, ListsAShopAndSummarises)
{
    TCliHome home;
    ASSERT_TRUE(home.IsValid());
    QString error;
    ASSERT_TRUE(home.StartMarket(QDir::tempPath(), error, {u"--seed"_s, u"1"_s}))
        << error.toStdString();

    const QString saveFile = home.FilePath(u"yaya.csv"_s);
    const TCliRun run =
        home.Run(QStringList{u"--json"_s, u"list"_s, u"http://yaya.taobao.com/"_s, u"--save"_s,
                             saveFile, u"--threads"_s, u"2"_s, u"--yes"_s});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    const auto summary = nlohmann::ordered_json::parse(lines.last().toStdString());
    EXPECT_EQ(summary.at("event"), "summary");
    EXPECT_EQ(summary.at("listed"), 11);
    EXPECT_TRUE(summary.at("failedPages").empty());
    EXPECT_EQ(summary.at("saveFile"), "yaya");
    EXPECT_TRUE(run.out.contains(u"程序执行完毕，共提取了 11 个宝贝！"_s));

    const TCliRun items = home.Run({u"items"_s, u"--save"_s, saveFile, u"--yes"_s});
    EXPECT_TRUE(items.out.contains(u"宝贝总数：11"_s)) << items.out.toStdString();
}

// A data folder whose sample marketplace serves a generated shop search of pages x items.
const QString kHost = u"shop1.taobao.com"_s;

void ServeShop(TCliHome& home, int pages, int items)
{
    ASSERT_TRUE(home.IsValid());
    const QString root = home.FilePath(u"market"_s);
    ASSERT_TRUE(shopharvest::test::WriteShopPages(root, kHost, pages, items));
    QString error;
    ASSERT_TRUE(home.StartMarket(root, error)) << error.toStdString();
}

// Ctrl-C stops the job as the Stop button does: the summary says so and names the pages not
// read, and the exit status is that of a stopped job, never that of a finished one.
TEST(ListCommandTest, StoppedJobIsReportedAsStopped)
{
    TCliHome home;
    ASSERT_NO_FATAL_FAILURE(ServeShop(home, 6, 3));
    const QString held = shopharvest::test::ShopSearchAddress(kHost, 3);
    ASSERT_TRUE(home.Market().AddRoutes({{{"url", held.toStdString()}, {"no_answer", true}}}));

    // Once the server holds page 3 the job is in the middle of a transfer: interrupt it there.
    std::thread interrupt([&home] {
        if (home.Market().HeldAnswersAfterWait(1, 30000) >= 1)
            std::raise(SIGINT);
    });
    const TCliRun run =
        home.Run({u"list"_s, shopharvest::test::ShopSearchAddress(kHost, 1), u"--save"_s,
                  home.FilePath(u"shop.csv"_s), u"--threads"_s, u"2"_s, u"--yes"_s});
    interrupt.join();
    EXPECT_EQ(run.status, kExitStopped) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(u"stopped: listed "_s)) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(u"pages were not read:\n"_s)) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(u"  "_s + held + u'\n')) << run.out.toStdString();
}

// A start page past the list's end is said as such, not as an entry page that failed.
TEST(ListCommandTest, RangePastTheEnd)
{
    TCliHome home;
    ASSERT_NO_FATAL_FAILURE(ServeShop(home, 2, 3));
    const TCliRun run = home.Run({u"list"_s, shopharvest::test::ShopSearchAddress(kHost, 1),
                                  u"--save"_s, home.FilePath(u"shop.csv"_s), u"--start"_s, u"5"_s,
                                  u"--end"_s, u"9"_s, u"--yes"_s});
    EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(u"the page range 5-9 holds no page: the list has 2 pages\n"_s))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(u"could not be read"_s)) << run.out.toStdString();
}

TEST(ListCommandTest, RefusalsAndUsage)
{
    TCliHome home;
    const TCliRun unrecognised = home.Run(
        QStringList{u"list"_s, u"http://www.example.com/"_s, u"--save"_s, u"/tmp/x.csv"_s});
    EXPECT_EQ(unrecognised.status, kExitFailed);
    EXPECT_TRUE(unrecognised.err.contains(u"请输入正确的淘宝地址"_s))
        << unrecognised.err.toStdString();

    EXPECT_EQ(home.Run({u"list"_s, u"http://yaya.taobao.com/"_s}).status, kExitUsage);
    const TCliRun badThreads =
        home.Run(QStringList{u"list"_s, u"http://yaya.taobao.com/"_s, u"--save"_s, u"/tmp/x.csv"_s,
                             u"--threads"_s, u"99"_s});
    EXPECT_EQ(badThreads.status, kExitUsage);
    EXPECT_TRUE(badThreads.err.contains(u"DBListThreadNum"_s)) << badThreads.err.toStdString();
}

} // namespace
