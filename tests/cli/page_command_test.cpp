/*
 * Runs the page command in a fresh data folder whose proxy settings point at a sample marketplace
 * serving the test data's market folder. It checks the full tab-separated report of one shop
 * search page, then two addresses that must fail.
 */
#include <gtest/gtest.h>

#include "common/cli_run.h"
#include "sample_market_launcher.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// The page command reads a GBK shop search page through the sample marketplace.
TEST(PageCommandTest, ReadsNumbersTemplateAndItems)
{
    TCliHome home;
    ASSERT_TRUE(home.IsValid());
    QString error;
    ASSERT_TRUE(home.StartMarket(QStringLiteral(SHOPHARVEST_TEST_DATA "/cli/market"), error))
        << error.toStdString();

    const TCliRun run = home.Run(QStringList{u"page"_s, u"shop1.taobao.com/search.htm?q=a"_s});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_EQ(run.out, u"address\thttp://shop1.taobao.com/search.htm?q=a\n"
                       u"kind\t3\t普通店铺搜索地址\n"
                       u"pages\t1/3\tread 1-3\n"
                       u"next\thttp://shop1.taobao.com/search.htm?q=a&pageNo=2\n"
                       u"http://item.taobao.com/item.htm?id=101\t1.5\t宝贝 101 & j30AC\n"
                       u"http://item.taobao.com/item.htm?id=102\t1.5\t宝贝 102 & j30AC\n"
                       u"http://item.taobao.com/item.htm?id=103\t1.5\t宝贝 103 & j30AC\n"_s);

    const TCliRun missing =
        home.Run(QStringList{u"page"_s, u"http://shop2.taobao.com/search.htm?q=b"_s});
    EXPECT_EQ(missing.status, kExitFailed);
    EXPECT_TRUE(missing.err.contains(u"读取宝贝列表失败"_s)) << missing.err.toStdString();

    // An item address rather than a shop search must fail too; only the status is checked here.
    const TCliRun item =
        home.Run(QStringList{u"page"_s, u"http://item.taobao.com/item.htm?id=1"_s});
    EXPECT_EQ(item.status, kExitFailed);
}

} // namespace
