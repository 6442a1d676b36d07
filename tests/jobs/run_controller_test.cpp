#include "jobs/run_controller.h"

#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include "common/fake_frontend.h"
#include "engine/page_fetcher.h"
#include "common/job_harness.h"
#include "common/shop_pages.h"
#include "sample_market_launcher.h"
#include "store/item_store.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

const QString kHost = u"shop1.taobao.com"_s;
const QString kShop = ShopSearchAddress(kHost, 1);

QString PageAddress(int page)
{
    return ShopSearchAddress(kHost, page);
}

class RunControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.IsValid());
        m_root = m_dir.FilePath(u"root"_s);
        QDir().mkpath(m_root);
    }

    void StartMarket()
    {
        QString error;
        ASSERT_TRUE(m_market.Start(m_root, error)) << error.toStdString();
        PointAtMarket(m_settings, m_market.Port());
        m_settings.SetInt(TOption::DBListThreadNum, 3);
        m_settings.SetInt(TOption::ListError, 1);
        ASSERT_TRUE(m_store.Open().Ok());
    }

    void WriteShop(int pages, int items, const QSet<int>& missing = {})
    {
        ASSERT_TRUE(WriteShopPages(m_root, kHost, pages, items, missing));
    }

    // Lists address to the job's end; gives how often the end was announced.
    int List(TRunController& controller, const QString& address,
             const std::function<void()>& whileRunning = {})
    {
        return RunToEnd(
            controller, [&] { return controller.StartListJob(address, u"/tmp/shop.csv"_s); },
            whileRunning);
    }

    QList<TItemRow> Rows()
    {
        const auto rows = m_store.List().ListRows(u"shop"_s, {});
        EXPECT_TRUE(rows.Ok());
        return rows.Value();
    }

    TTempDataFolder m_dir;
    QString m_root;
    TSampleMarket m_market;
    TSettings m_settings;
    TItemStore m_store{m_dir.DatabasePath()};
    TFakeFrontend m_frontend;
};

TEST_F(RunControllerTest, ListsEveryPageOnceWithSeveralWorkers)
{
    WriteShop(7, 5);
    StartMarket();
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    m_frontend.Watch(controller);
    EXPECT_EQ(List(controller, u" shop1.taobao.com/search.htm?q=a "_s,
                   [&] { EXPECT_EQ(controller.State(), TRunState::Listing); }),
              1);
    EXPECT_EQ(controller.State(), TRunState::Idle);

    const QList<TItemRow> rows = Rows();
    EXPECT_EQ(rows.size(), 35);
    QSet<QString> links;
    for (const TItemRow& row : rows)
        links.insert(row.link);
    EXPECT_EQ(links.size(), 35);
    EXPECT_TRUE(links.contains(u"http://item.taobao.com/item.htm?id=7005"_s));
    EXPECT_EQ(m_frontend.rowsAdded, 35);
    EXPECT_TRUE(m_frontend.Logged(u" : 程序执行完毕，共提取了 35 个宝贝！"));
    EXPECT_TRUE(m_frontend.Logged(u" : 正在读取“普通店铺搜索地址”页面，提取宝贝列表，请稍候..."));
    EXPECT_TRUE(controller.LastSummary().failedPages.isEmpty());
    EXPECT_EQ(m_settings.List(TWordList::AddressList), QStringList{kShop});
}

// The seller's character replacement for item titles reaches the titles a list job stores.
TEST_F(RunControllerTest, ListedTitlesFollowTheTitleReplacement)
{
    WriteShop(2, 2);
    StartMarket();
    const TPairListDef& replacement = PairListDef(TPairList::ItemTitle);
    m_settings.SetBool(replacement.enabled, true);
    m_settings.SetList(replacement.findList, {u"宝贝"_s});
    m_settings.SetList(replacement.replaceList, {u"商品"_s});
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    m_frontend.Watch(controller);
    List(controller, PageAddress(1));
    const QList<TItemRow> rows = Rows();
    ASSERT_EQ(rows.size(), 4);
    for (const TItemRow& row : rows)
        EXPECT_TRUE(row.name.startsWith(u"商品 "_s)) << row.name.toStdString();
}

TEST_F(RunControllerTest, SinglePageModeAndPageRange)
{
    WriteShop(7, 5);
    StartMarket();
    m_settings.SetBool(TOption::DownLoadMode, true);
    {
        TRunController controller(m_frontend, m_store, m_settings, nullptr);
        EXPECT_EQ(List(controller, PageAddress(4)), 1);
    }
    QList<TItemRow> rows = Rows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.first().link, u"http://item.taobao.com/item.htm?id=4001"_s);

    ASSERT_TRUE(m_store.List().ClearList());
    m_settings.SetBool(TOption::DownLoadMode, false);
    m_settings.SetInt(TOption::StartPage, 3);
    m_settings.SetInt(TOption::EndPage, 5);
    {
        TRunController controller(m_frontend, m_store, m_settings, nullptr);
        EXPECT_EQ(List(controller, kShop), 1);
    }
    rows = Rows();
    ASSERT_EQ(rows.size(), 15);
    QSet<QString> pages;
    for (const TItemRow& row : rows)
        pages.insert(row.link.right(4).left(1)); // the page digit of the id
    EXPECT_EQ(pages, (QSet<QString>{u"3"_s, u"4"_s, u"5"_s}));
}

TEST_F(RunControllerTest, UnreadablePagesEndInTheSummary)
{
    WriteShop(5, 4, {4});
    StartMarket();
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    m_frontend.Watch(controller);
    EXPECT_EQ(List(controller, kShop), 1);
    EXPECT_EQ(controller.LastSummary().failedPages, QStringList{PageAddress(4)});
    EXPECT_EQ(Rows().size(), 16);
    EXPECT_TRUE(m_frontend.Logged(u"读取失败的页面地址："));
}

TEST_F(RunControllerTest, UnreadableFirstPageEndsOnce)
{
    StartMarket(); // an empty marketplace
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    EXPECT_EQ(List(controller, kShop), 1);
    EXPECT_EQ(controller.LastSummary().failedPages, QStringList{kShop});
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(RunControllerTest, StopDuringASlowPageReturnsToIdleWithTheSummary)
{
    WriteShop(6, 3);
    StartMarket();
    ASSERT_TRUE(m_market.AddRoutes({{{"url", PageAddress(3).toStdString()}, {"no_answer", true}}}));
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    m_frontend.Watch(controller);
    // Once the server holds page 3 the job is in the middle of a transfer: stop it there. The
    // wait runs beside the main thread, which must stay free to start the page workers.
    int held = 0;
    std::thread watcher;
    EXPECT_EQ(List(controller, kShop,
                   [&] {
                       watcher = std::thread([&] {
                           held = m_market.HeldAnswersAfterWait(1, 30000);
                           QMetaObject::invokeMethod(
                               &controller, [&controller] { controller.StopJob(); },
                               Qt::QueuedConnection);
                       });
                   }),
              1);
    watcher.join();
    EXPECT_TRUE(controller.LastSummary().stopped);
    // The page held when the job stopped is among the pages a later run still has to read.
    EXPECT_TRUE(controller.LastSummary().unreadPages.contains(PageAddress(3)))
        << controller.LastSummary().unreadPages.join(u' ').toStdString();
    EXPECT_FALSE(controller.LastSummary().unreadPages.contains(PageAddress(1)));
    EXPECT_GE(held, 1);
    EXPECT_EQ(controller.State(), TRunState::Idle);
    EXPECT_TRUE(m_frontend.Logged(u"  正在终止程序..."));
    EXPECT_TRUE(m_frontend.Logged(u"程序执行完毕"));
    EXPECT_GE(m_market.HeldAnswers(), 1) << "the job ended while the page was still held";
}

TEST_F(RunControllerTest, PauseThenContinueListsEverythingOnce)
{
    WriteShop(4, 3);
    StartMarket();
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    m_frontend.Watch(controller);
    EXPECT_EQ(List(controller, kShop,
                   [&] {
                       controller.PauseOrContinue();
                       EXPECT_EQ(controller.State(), TRunState::PausedListing);
                       QTimer::singleShot(0, &controller, [&] { controller.PauseOrContinue(); });
                   }),
              1);
    EXPECT_EQ(Rows().size(), 12);
    EXPECT_TRUE(m_frontend.Logged(u"  正在暂停程序..."));
    EXPECT_TRUE(m_frontend.Logged(u"  正在恢复程序..."));
}

// The login cookie goes with every request to the marketplace while the current list is of a
// kind that needs the login: the list job's pages, and the item pages of the item job that
// downloads what it listed.
TEST_F(RunControllerTest, LoginCookieReachesListAndItemWorkers)
{
    WriteShop(2, 2);
    StartMarket();
    m_settings.SetText(TOption::LoginCookie, u"login=secret"_s);
    m_settings.SetBool(TOption::WelcomeNotice2, false);
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    EXPECT_EQ(List(controller, kShop), 1);
    EXPECT_EQ(controller.CurrentAddressKind(), AddressKind::kShopSearch);

    const QString saveFile = m_dir.FilePath(u"out/shop.csv"_s);
    ASSERT_TRUE(m_store.List().AssignRowsToFile(saveFile, true));
    controller.SetItemPipeline({[](TItemContext& item) {
                                    item.Record().link = item.Attempt().link;
                                    return GetPage(item.Client(), item.Attempt().link).Ok();
                                },
                                LinkLayouts()});
    EXPECT_EQ(RunToEnd(controller, [&] { return controller.StartItemJob(saveFile, {}); }), 1);

    int itemPages = 0;
    for (const nlohmann::json& request : m_market.Requests()) {
        const std::string url = request.at("url").get<std::string>();
        SCOPED_TRACE(url);
        EXPECT_EQ(request.at("cookie").get<std::string>(), "login=secret");
        itemPages += url.find("item.htm") != std::string::npos;
    }
    EXPECT_GE(itemPages, 4); // every item, with its retries (the pages are not there)
}

// A time filter that no item can satisfy without the open-platform dates is said in the run log
// when the item job starts, whichever front end started it.
TEST_F(RunControllerTest, ItemStartSaysWhichRulesWillNotAct)
{
    WriteShop(1, 2);
    StartMarket();
    m_settings.SetInt(TOption::Createtime_op1, 1);
    m_settings.SetBool(TOption::IsTbInterface, false);
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    m_frontend.Watch(controller);
    List(controller, PageAddress(1));
    controller.SetItemPipeline({[](TItemContext&) { return true; }, LinkLayouts()});
    EXPECT_EQ(RunToEnd(controller,
                       [&] { return controller.StartItemJob(m_dir.FilePath(u"shop.csv"_s), {}); }),
              1);
    EXPECT_TRUE(m_frontend.Logged(u"时间过滤（发布时间）只对淘宝API接口提供了时间的宝贝生效"));
}

// The options' pair is tested on its own thread while the started run waits: the controller
// is downloading meanwhile, the run log has the test's lines before the job's, and a stop
// asked during the test stops the job as soon as it runs.
TEST_F(RunControllerTest, AnItemStartWaitsForThePairsTest)
{
    WriteShop(1, 2);
    StartMarket();
    m_settings.SetBool(TOption::Isproperty, true);
    m_settings.SetBool(TOption::IsTbInterface, true);
    m_settings.SetText(TOption::ApiGateway, u"http://gw.api.taobao.com/router/rest"_s);
    m_settings.SetText(TOption::App_Key, u"12345678"_s);
    m_settings.SetText(TOption::App_Secret, u"wrong"_s);
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    m_frontend.Watch(controller);
    controller.SetItemPipeline({[](TItemContext&) { return true; }, LinkLayouts()});
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped during the test" : "runs");
        List(controller, PageAddress(1));
        EXPECT_EQ(RunToEnd(
                      controller,
                      [&] { return controller.StartItemJob(m_dir.FilePath(u"shop.csv"_s), {}); },
                      [&] {
                          EXPECT_EQ(controller.State(), TRunState::Downloading);
                          EXPECT_TRUE(
                              m_frontend.log.last().endsWith(u" : 正在测试App参数，请稍候..."_s));
                          if (stop)
                              controller.StopJob();
                      }),
                  1);
        EXPECT_EQ(controller.LastSummary().stopped, stop);
        EXPECT_EQ(controller.LastSummary().completedNormally, !stop);
        // Failed, the pair is tested again at the next start.
        EXPECT_TRUE(m_frontend.Logged(u" : 测试失败，"))
            << m_frontend.log.join(u'\n').toStdString();
    }
}

// The duplicate removal at a list job's end stays within that job's save file: listing the
// same shop for a second save file gives that file all its rows and leaves the first file's.
TEST_F(RunControllerTest, DuplicateRemovalStaysWithinTheSaveFile)
{
    WriteShop(2, 3);
    StartMarket();
    m_settings.SetBool(TOption::AutoDetectMul, true);
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    for (const QString& saveFile : {u"/tmp/a.csv"_s, u"/tmp/b.csv"_s}) {
        EXPECT_EQ(RunToEnd(controller, [&] { return controller.StartListJob(kShop, saveFile); }),
                  1);
    }
    for (const QString& name : {u"a"_s, u"b"_s}) {
        const auto rows = m_store.List().ListRows(name, {});
        ASSERT_TRUE(rows.Ok());
        EXPECT_EQ(rows.Value().size(), 6) << name.toStdString();
    }
    // Within one save file, listing again removes the repeated links.
    EXPECT_EQ(RunToEnd(controller, [&] { return controller.StartListJob(kShop, u"/tmp/a.csv"_s); }),
              1);
    EXPECT_EQ(m_store.List().ListRows(u"a"_s, {}).Value().size(), 6);
    EXPECT_EQ(m_store.List().ListRows(u"b"_s, {}).Value().size(), 6);
}

// A proxy that was asked for but has no server or port never lets a job go straight to the
// marketplace.
TEST_F(RunControllerTest, ChosenProxyWithoutServerRefusesToStart)
{
    StartMarket();
    for (const auto& [server, port] :
         {std::pair{u""_s, u"8080"_s}, std::pair{u"127.0.0.1"_s, u""_s}}) {
        m_settings.SetText(TOption::PServer, server);
        m_settings.SetText(TOption::PPort, port);
        m_frontend.messages.clear();
        TRunController controller(m_frontend, m_store, m_settings, nullptr);
        EXPECT_FALSE(controller.StartListJob(kShop, u"/tmp/shop.csv"_s));
        ASSERT_EQ(m_frontend.messages.size(), 1);
        EXPECT_TRUE(m_frontend.messages.first().contains(u"代理服务器的地址或端口"_s));
        EXPECT_EQ(controller.State(), TRunState::Idle);
    }
}

TEST_F(RunControllerTest, StartChecksAndSingleItems)
{
    StartMarket();
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    EXPECT_FALSE(controller.StartListJob(kShop, u"  "_s));
    EXPECT_EQ(m_frontend.messages, QStringList{u"请输入保存文件！"_s});
    // Paths that name no file would list the rows under an empty name.
    for (const QString& noFile : {u"/tmp/shop/"_s, u"/tmp/.csv"_s, u"/tmp/x.csv/"_s}) {
        m_frontend.messages.clear();
        EXPECT_FALSE(controller.StartListJob(kShop, noFile)) << noFile.toStdString();
        ASSERT_EQ(m_frontend.messages.size(), 1) << noFile.toStdString();
        EXPECT_TRUE(m_frontend.messages.first().startsWith(u"保存文件路径不合法"_s));
    }
    EXPECT_EQ(controller.State(), TRunState::Idle);
    m_frontend.messages.clear();

    EXPECT_FALSE(controller.StartListJob(u"http://www.example.com/"_s, u"/tmp/shop.csv"_s));
    ASSERT_EQ(m_frontend.questions.size(), 1);
    EXPECT_TRUE(m_frontend.questions.first().startsWith(u"请输入正确的淘宝地址"_s));

    EXPECT_TRUE(controller.StartListJob(u"//item.taobao.com/item.htm?id=9"_s, u"/tmp/shop.csv"_s));
    EXPECT_EQ(controller.State(), TRunState::Idle);
    const QList<TItemRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().name, u"待定"_s);
    EXPECT_EQ(rows.first().link, u"http://item.taobao.com/item.htm?id=9"_s);
}

} // namespace
