// A list job whose pages the marketplace replaces with a check page: the workers meet at the
// barrier, the user is asked once, and the page the solved check led to is taken by the
// worker that handled it without asking the marketplace for it again.
#include <gtest/gtest.h>

#include <QSet>

#include "common/fake_frontend.h"
#include "common/job_harness.h"
#include "common/market_fetch.h"
#include "jobs/run_controller.h"
#include "sample_market_launcher.h"
#include "store/item_store.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

const QString kSearchList = u"http://s.taobao.com/search?q=dress&commend=all"_s;

TEST(AccessBlockJobTest, SolvedCheckPageIsTakenWithoutFetchingAgain)
{
    EnsureApplication();
    TTempDataFolder dir;
    ASSERT_TRUE(dir.IsValid());
    TSampleMarket market;
    QString error;
    ASSERT_TRUE(
        market.Start(dir.Path(), error, {u"--seed"_s, u"1"_s, u"--block"_s, u"list:1:check"_s}))
        << error.toStdString();
    TSettings settings;
    PointAtMarket(settings, market.Port());
    settings.SetInt(TOption::DBListThreadNum, 2);
    settings.SetInt(TOption::ListError, 1);
    TItemStore store(dir.DatabasePath());
    ASSERT_TRUE(store.Open().Ok());

    // The user solves the check in the window, which reads the list page it leads to.
    TFakeFrontend frontend;
    std::string solvedAddress;
    frontend.resolveBlock = [&](const TAccessBlock& block) {
        const TSeen check = Fetch(market.Port(), block.address.toStdString() + "&checkcode=1");
        solvedAddress = check.location;
        TBlockAnswer answer;
        answer.resolution = TBlockResolution::Resolved;
        answer.solvedPage = Fetch(market.Port(), solvedAddress).text;
        return answer;
    };
    TRunController controller(frontend, store, settings, nullptr);
    frontend.Watch(controller);
    ASSERT_EQ(RunToEnd(controller,
                       [&] { return controller.StartListJob(kSearchList, u"/tmp/search.csv"_s); }),
              1);

    ASSERT_EQ(frontend.blocks.size(), 1);
    EXPECT_EQ(frontend.blocks[0].kind, TAccessBlock::CheckCode);
    EXPECT_TRUE(controller.LastSummary().failedPages.isEmpty());
    const auto rows = store.List().ListRows(u"search"_s, {});
    ASSERT_TRUE(rows.Ok());
    QSet<QString> links;
    for (const TItemRow& row : rows.Value())
        links.insert(row.link);
    EXPECT_EQ(rows.Value().size(), 11);
    EXPECT_EQ(links.size(), 11);
    // The solved page was asked for twice: by the worker that met the check and by the
    // window; never again.
    ASSERT_FALSE(solvedAddress.empty());
    int asked = 0;
    for (const nlohmann::json& request : market.Requests())
        asked += request["url"] == solvedAddress ? 1 : 0;
    EXPECT_EQ(asked, 2);
}

} // namespace
