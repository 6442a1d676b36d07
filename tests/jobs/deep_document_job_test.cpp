// The item job with the real item routine against the sample marketplace's scripted answers:
// an item whose detail document nests a hundred thousand deep fails with what was too deep,
// and the job goes on to the next item.
#include "jobs/run_controller.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QDir>

#include "common/deep_json.h"
#include "common/fake_frontend.h"
#include "common/files.h"
#include "common/job_harness.h"
#include "config/settings.h"
#include "jobs/item_pipeline.h"
#include "sample_market_launcher.h"
#include "store/item_store.h"
#include "support/host_tokens.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

// The smallest page the readers find everything on; with detailAddress it names its detail
// data there.
QString ItemPage(int id, const QString& detailAddress = {})
{
    QString page = u"<html><head><meta charset=\"gbk\"></head><body><script>var g_config={"
                   u"\"itemId\":\""_s +
                   QString::number(id) + u"\",sellerNick:\"店主\"};</script>";
    if (!detailAddress.isEmpty())
        page += u"<script>\"initApi\" : \""_s + detailAddress + u"\"</script>";
    return page + u"<div>\"title\":\"宝贝 "_s + QString::number(id) +
           u"\"</div><span>所在地区</span>浙江杭州<br><div>\"defaultItemPrice\":\"9.00\"</div>"
           u"<div>\"quantity\":3,</div><div id=\"J_DivItemDesc\">描述</div></body></html>";
}

TEST(DeepDocumentJobTest, TheItemFailsAndTheJobGoesOn)
{
    EnsureApplication();
    TTempDataFolder dir;
    ASSERT_TRUE(dir.IsValid());
    const QString root = dir.FilePath(u"root"_s);
    ASSERT_TRUE(QDir().mkpath(root));
    TSampleMarket market;
    QString error;
    ASSERT_TRUE(market.Start(root, error)) << error.toStdString();
    const QString detail = ExpandHosts(u"http://detail.⟨market⟩.com/api?id=1"_s);
    nlohmann::json routes = nlohmann::json::array();
    // The newest route wins: the catch-all for every other document goes first.
    routes.push_back({{"url", "http://"}, {"prefix", true}, {"body", "var desc='<p>d</p>';"}});
    routes.push_back(GbkPageRoute(detail, NestedJsonObjects()));
    routes.push_back(GbkPageRoute(MarketItemAddress(1), ItemPage(1, detail)));
    routes.push_back(GbkPageRoute(MarketItemAddress(2), ItemPage(2)));
    ASSERT_TRUE(market.AddRoutes(routes));

    TSettings settings;
    PointAtMarket(settings, market.Port());
    settings.SetBool(TOption::WelcomeNotice2, false);
    settings.SetInt(TOption::DBThreadNum, 1);
    settings.SetInt(TOption::BabyError, 1);
    settings.SetBool(TOption::IsSalePros, false); // the pages name no category
    TItemStore store(dir.DatabasePath());
    ASSERT_TRUE(store.Open().Ok());
    const QString saveFile = dir.FilePath(u"out/shop.csv"_s);
    for (int id : {1, 2})
        ASSERT_TRUE(store.List().InsertListRow(u"宝贝 "_s + QString::number(id), u"1", saveFile,
                                               MarketItemAddress(id)));

    TFakeFrontend frontend;
    frontend.answer = TAnswer::Yes;
    TRunController controller(frontend, store, settings, nullptr);
    controller.SetItemPipeline(MakeItemPipeline({.layouts = LinkLayouts()}));
    frontend.Watch(controller);
    EXPECT_EQ(RunToEnd(controller, [&] { return controller.StartItemJob(saveFile, {}); }), 1);

    const TJobSummary summary = controller.LastSummary();
    EXPECT_EQ(summary.itemsTaken, 2);
    EXPECT_EQ(summary.rowsWritten, 1);
    EXPECT_EQ(summary.itemsFailed, 1);
    EXPECT_EQ(summary.failedLinks, QStringList{MarketItemAddress(1)});
    const QString tooDeep = u"宝贝详情数据嵌套太深（超过 200 层），无法读取"_s;
    const bool said = std::any_of(frontend.workerLog.cbegin(), frontend.workerLog.cend(),
                                  [&](const auto& line) { return line.second.contains(tooDeep); });
    EXPECT_TRUE(said || frontend.Logged(tooDeep));
    // The failed item waits in the list for the next run; the other is in the save file.
    const auto rows = store.List().ListRows(saveFile, {});
    ASSERT_TRUE(rows.Ok());
    ASSERT_EQ(rows.Value().size(), 1);
    EXPECT_EQ(rows.Value().first().link, MarketItemAddress(1));
    const QByteArray saved = ReadBytes(saveFile); // UTF-16LE
    const QString savedText =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(saved.constData()), saved.size() / 2);
    EXPECT_TRUE(savedText.contains(MarketItemAddress(2)));
    EXPECT_FALSE(savedText.contains(MarketItemAddress(1)));
}

} // namespace
