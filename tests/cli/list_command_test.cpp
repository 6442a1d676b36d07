#include <gtest/gtest.h>

#include <QDir>

#include "common/cli_run.h"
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
