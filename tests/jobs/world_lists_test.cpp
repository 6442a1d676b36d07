// Every list of the generated sample world listed by the run controller with several page
// workers, through the sample marketplace, and compared with what the world says a correct
// reader must find.
#include "jobs/run_controller.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include "sample_market_launcher.h"
#include "store/item_store.h"
#include "support/money.h"
#include "test_support.h"
#include "world/market_world.h"

using namespace shopharvest;

namespace {

class TQuietFrontend final : public TFrontend
{
public:
    TAnswer Ask(const QString&, TQuestion) override { return TAnswer::No; }
    void Inform(const QString& text) override { messages.append(text); }
    void RunLog(const QString& line) override { log.append(line); }
    void WorkerLog(int, const QString&) override {}
    void StateChanged(TRunState) override {}
    void RowsAdded(int) override {}
    void AddressShown(const QString&) override {}
    void ClearRunLog() override { log.clear(); }
    bool WelcomeTips(bool&) override { return true; }
    void OpenPage(const QString&) override {}

    QStringList messages;
    QStringList log;
};

QString RowText(const QString& link, const QString& title, const QString& price)
{
    return link + u" | " + title + u" | " + price;
}

class WorldListsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureApplication();
        s_market = new TSampleMarket;
        QString error;
        ASSERT_TRUE(s_market->Start(QDir::tempPath(), error, {u"--seed"_s, u"1"_s}))
            << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_market;
        s_market = nullptr;
    }

    // Lists one entry address and gives the rows and the failed pages.
    QStringList ListRows(const QString& entry, QStringList& failedPages)
    {
        QTemporaryDir dir;
        TItemStore store(dir.filePath(u"DB1.MDB"_s));
        EXPECT_TRUE(store.Open().ok);
        TSettings settings;
        settings.SetInt(TOption::UseProxy, 2);
        settings.SetText(TOption::PServer, u"127.0.0.1"_s);
        settings.SetText(TOption::PPort, QString::number(s_market->Port()));
        settings.SetInt(TOption::DBListThreadNum, 3);
        settings.SetInt(TOption::ListError, 1);
        settings.SetBool(TOption::AutoDetectMul, false); // duplicates must show
        TQuietFrontend frontend;
        TRunController controller(frontend, store, settings, nullptr);
        QEventLoop loop;
        QObject::connect(&controller, &TRunController::JobEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        EXPECT_TRUE(controller.StartListJob(entry, u"/tmp/world.csv"_s))
            << frontend.messages.join(u'\n').toStdString();
        if (controller.State() != TRunState::Idle)
            loop.exec();
        EXPECT_EQ(controller.State(), TRunState::Idle) << "the job did not end";
        failedPages = controller.FailedPages();
        QStringList rows;
        for (const TItemRow& row : store.ListRows(u"world"_s, {}).value)
            rows.append(RowText(row.link, row.name, FormatMoney(row.price.value_or(TMoney{}))));
        store.CloseThreadConnection();
        return rows;
    }

    static inline TSampleMarket* s_market = nullptr;
};

TEST_F(WorldListsTest, EveryListGivesExactlyItsItems)
{
    const market::TMarketWorld world(1);
    const nlohmann::ordered_json expected = world.Expected();
    ASSERT_GE(expected.at("lists").size(), 30u);
    for (const auto& list : expected.at("lists")) {
        const QString id = QString::fromStdString(list.at("id").get<std::string>());
        SCOPED_TRACE(id.toStdString());
        QStringList wanted;
        for (const auto& page : list.at("page_items"))
            for (const auto& item : page.at("items"))
                wanted.append(RowText(QString::fromStdString(item.at("link").get<std::string>()),
                                      QString::fromStdString(item.at("title").get<std::string>()),
                                      QString::fromStdString(item.at("price").get<std::string>())));
        QStringList failedPages;
        QStringList rows =
            ListRows(QString::fromStdString(list.at("entry").get<std::string>()), failedPages);
        EXPECT_TRUE(failedPages.isEmpty()) << failedPages.join(u'\n').toStdString();
        EXPECT_EQ(QSet<QString>(rows.cbegin(), rows.cend()).size(), rows.size()) << "duplicates";
        rows.sort();
        wanted.sort();
        EXPECT_EQ(rows, wanted);
    }
}

} // namespace
