#include "jobs/run_controller.h"

#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include "sample_market_launcher.h"
#include "store/item_store.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

const QString kShop = u"http://shop1.taobao.com/search.htm?q=a"_s;

QString PageAddress(int page)
{
    return page == 1 ? kShop : kShop + u"&pageNo=" + QString::number(page);
}

// A shop search of pages x items, as its GBK pages.
void WriteShop(const QString& root, int pages, int items, const QSet<int>& missing = {})
{
    QDir().mkpath(root + u"/shop1.taobao.com");
    QStringEncoder gbk("GB18030");
    for (int page = 1; page <= pages; ++page) {
        if (missing.contains(page))
            continue;
        QString html = u"<div class=\"page-info\">"_s + QString::number(page) + u'/' +
                       QString::number(pages) + u"</div><ul class=\"shop-list\">";
        for (int i = 1; i <= items; ++i) {
            const QString id = QString::number(page * 100 + i);
            html +=
                u"<li class=\"item\"><a href=\"//x\"><img></a><a href=\"//item.taobao.com/item.htm?id="_s +
                id + u"\">宝贝 " + id + u"</a><strong>￥9.90</strong></li>";
        }
        html += u"</ul><div class=\"pagination\">";
        if (page < pages)
            html += u"<a class=\"next\" href=\"//shop1.taobao.com/search.htm?q=a&pageNo="_s +
                    QString::number(page + 1) + u"\">下一页</a>";
        html += u"</form>";
        QFile file(root + u"/shop1.taobao.com/" + PageAddress(page).section(u'/', 3));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gbk(html));
    }
}

class TFakeFrontend final : public TFrontend
{
public:
    TAnswer Ask(const QString& text, TQuestion) override
    {
        questions.append(text);
        return TAnswer::No;
    }
    void Inform(const QString& text) override { messages.append(text); }
    void RunLog(const QString& line) override { log.append(line); }
    void WorkerLog(int, const QString&) override {}
    void StateChanged(TRunState state) override { states.append(state); }
    void RowsAdded(int count) override { rows += count; }
    void AddressShown(const QString&) override {}
    void ClearRunLog() override { log.clear(); }
    bool WelcomeTips(bool&) override { return true; }
    void OpenPage(const QString&) override {}

    bool Logged(QStringView text) const
    {
        return std::any_of(log.cbegin(), log.cend(),
                           [text](const QString& line) { return line.contains(text); });
    }

    QStringList questions;
    QStringList messages;
    QStringList log;
    QList<TRunState> states;
    int rows = 0;
};

class RunControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(u"root"_s);
        QDir().mkpath(m_root);
    }

    void StartMarket()
    {
        QString error;
        ASSERT_TRUE(m_market.Start(m_root, error)) << error.toStdString();
        m_settings.SetInt(TOption::UseProxy, 2);
        m_settings.SetText(TOption::PServer, u"127.0.0.1"_s);
        m_settings.SetText(TOption::PPort, QString::number(m_market.Port()));
        m_settings.SetInt(TOption::DBListThreadNum, 3);
        m_settings.SetInt(TOption::ListError, 1);
        ASSERT_TRUE(m_store.Open().Ok());
    }

    // Runs the event loop until the job has ended, at most a bounded time; gives how often
    // the end was announced.
    int WaitForEnd(TRunController& controller)
    {
        int ended = 0;
        QEventLoop loop;
        QObject::connect(&controller, &TRunController::JobEnded, &loop, [&] {
            ++ended;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (controller.State() != TRunState::Idle)
            loop.exec();
        // Anything still queued would be a second end.
        QCoreApplication::processEvents();
        return ended;
    }

    QList<TItemRow> Rows()
    {
        const auto rows = m_store.List().ListRows(u"shop"_s, {});
        EXPECT_TRUE(rows.Ok());
        return rows.Value();
    }

    QTemporaryDir m_dir;
    QString m_root;
    TSampleMarket m_market;
    TSettings m_settings;
    TItemStore m_store{m_dir.filePath(u"DB1.MDB"_s)};
    TFakeFrontend m_frontend;
};

TEST_F(RunControllerTest, ListsEveryPageOnceWithSeveralWorkers)
{
    WriteShop(m_root, 7, 5);
    StartMarket();
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    ASSERT_TRUE(
        controller.StartListJob(u" shop1.taobao.com/search.htm?q=a "_s, u"/tmp/shop.csv"_s));
    EXPECT_EQ(controller.State(), TRunState::Listing);
    EXPECT_EQ(WaitForEnd(controller), 1);
    EXPECT_EQ(controller.State(), TRunState::Idle);

    const QList<TItemRow> rows = Rows();
    EXPECT_EQ(rows.size(), 35);
    QSet<QString> links;
    for (const TItemRow& row : rows)
        links.insert(row.link);
    EXPECT_EQ(links.size(), 35);
    EXPECT_TRUE(links.contains(u"http://item.taobao.com/item.htm?id=705"_s));
    EXPECT_EQ(m_frontend.rows, 35);
    EXPECT_TRUE(m_frontend.Logged(u" : 程序执行完毕，共提取了 35 个宝贝！"));
    EXPECT_TRUE(m_frontend.Logged(u" : 正在读取“普通店铺搜索地址”页面，提取宝贝列表，请稍候..."));
    EXPECT_TRUE(controller.FailedPages().isEmpty());
    EXPECT_EQ(m_settings.List(TWordList::AddressList), QStringList{kShop});
}

TEST_F(RunControllerTest, SinglePageModeAndPageRange)
{
    WriteShop(m_root, 7, 5);
    StartMarket();
    m_settings.SetBool(TOption::DownLoadMode, true);
    {
        TRunController controller(m_frontend, m_store, m_settings, nullptr);
        ASSERT_TRUE(controller.StartListJob(PageAddress(4), u"/tmp/shop.csv"_s));
        EXPECT_EQ(WaitForEnd(controller), 1);
    }
    QList<TItemRow> rows = Rows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.first().link, u"http://item.taobao.com/item.htm?id=401"_s);

    ASSERT_TRUE(m_store.List().ClearList());
    m_settings.SetBool(TOption::DownLoadMode, false);
    m_settings.SetInt(TOption::StartPage, 3);
    m_settings.SetInt(TOption::EndPage, 5);
    {
        TRunController controller(m_frontend, m_store, m_settings, nullptr);
        ASSERT_TRUE(controller.StartListJob(kShop, u"/tmp/shop.csv"_s));
        EXPECT_EQ(WaitForEnd(controller), 1);
    }
    rows = Rows();
    ASSERT_EQ(rows.size(), 15);
    QSet<QString> pages;
    for (const TItemRow& row : rows)
        pages.insert(row.link.right(3).left(1)); // the page digit of the id
    EXPECT_EQ(pages, (QSet<QString>{u"3"_s, u"4"_s, u"5"_s}));
}

TEST_F(RunControllerTest, UnreadablePagesEndInTheSummary)
{
    WriteShop(m_root, 5, 4, {4});
    StartMarket();
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    ASSERT_TRUE(controller.StartListJob(kShop, u"/tmp/shop.csv"_s));
    EXPECT_EQ(WaitForEnd(controller), 1);
    EXPECT_EQ(controller.FailedPages(), QStringList{PageAddress(4)});
    EXPECT_EQ(Rows().size(), 16);
    EXPECT_TRUE(m_frontend.Logged(u"读取失败的页面地址："));
}

TEST_F(RunControllerTest, UnreadableFirstPageEndsOnce)
{
    StartMarket(); // an empty marketplace
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    ASSERT_TRUE(controller.StartListJob(kShop, u"/tmp/shop.csv"_s));
    EXPECT_EQ(WaitForEnd(controller), 1);
    EXPECT_EQ(controller.FailedPages(), QStringList{kShop});
    EXPECT_TRUE(Rows().isEmpty());
}

TEST_F(RunControllerTest, StopDuringASlowPageReturnsToIdleWithTheSummary)
{
    WriteShop(m_root, 6, 3);
    StartMarket();
    ASSERT_TRUE(m_market.AddRoutes({{{"url", PageAddress(3).toStdString()}, {"no_answer", true}}}));
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    ASSERT_TRUE(controller.StartListJob(kShop, u"/tmp/shop.csv"_s));
    // Once the server holds page 3 the job is in the middle of a transfer: stop it there. The
    // wait runs beside the main thread, which must stay free to start the page workers.
    int held = 0;
    std::thread watcher([&] {
        held = m_market.HeldAnswersAfterWait(1, 30000);
        QMetaObject::invokeMethod(
            &controller, [&controller] { controller.StopJob(); }, Qt::QueuedConnection);
    });
    EXPECT_EQ(WaitForEnd(controller), 1);
    watcher.join();
    EXPECT_GE(held, 1);
    EXPECT_EQ(controller.State(), TRunState::Idle);
    EXPECT_TRUE(m_frontend.Logged(u"  正在终止程序..."));
    EXPECT_TRUE(m_frontend.Logged(u"程序执行完毕"));
    EXPECT_GE(m_market.HeldAnswers(), 1) << "the job ended while the page was still held";
}

TEST_F(RunControllerTest, PauseThenContinueListsEverythingOnce)
{
    WriteShop(m_root, 4, 3);
    StartMarket();
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    ASSERT_TRUE(controller.StartListJob(kShop, u"/tmp/shop.csv"_s));
    controller.PauseOrContinue();
    EXPECT_EQ(controller.State(), TRunState::PausedListing);
    QTimer::singleShot(0, &controller, [&] { controller.PauseOrContinue(); });
    EXPECT_EQ(WaitForEnd(controller), 1);
    EXPECT_EQ(Rows().size(), 12);
    EXPECT_TRUE(m_frontend.Logged(u"  正在暂停程序..."));
    EXPECT_TRUE(m_frontend.Logged(u"  正在恢复程序..."));
}

TEST_F(RunControllerTest, StartChecksAndSingleItems)
{
    StartMarket();
    TRunController controller(m_frontend, m_store, m_settings, nullptr);
    EXPECT_FALSE(controller.StartListJob(kShop, u"  "_s));
    EXPECT_EQ(m_frontend.messages, QStringList{u"请输入保存文件！"_s});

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
