// Every list of the generated sample world listed by the run controller with several page
// workers, through the sample marketplace, and compared with what the world says a correct
// reader must find.
#include "jobs/run_controller.h"

#include <gtest/gtest.h>

#include <QSet>

#include "common/fake_frontend.h"
#include "common/job_harness.h"
#include "sample_market_launcher.h"
#include "store/item_store.h"
#include "support/money.h"
#include "test_support.h"
#include "world/market_world.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

// Each row becomes one string of link, title and price joined by " | ", so listed and expected
// rows compare as plain strings. Both sides must write the price in the same form.
QString RowText(const QString& link, const QString& title, const QString& price)
{
    return link + u" | " + title + u" | " + price;
}

// One sample market, started with seed 1, serves every test of the suite that does not bring its
// own market.
class WorldListsTest : public testing::Test
{
protected:
    // Seed 1 matches the TMarketWorld(1) the tests build, so the pages served and the expected
    // lists come from the same world.
    static void SetUpTestSuite()
    {
        EnsureApplication();
        s_market = new TSampleMarket;
        QString error;
        ASSERT_TRUE(s_market->Start(QDir::tempPath(), error, {u"--seed"_s, u"1"_s}))
            << error.toStdString();
    }
    // The pointer is set back to null after the delete, so nothing later sees the freed market.
    static void TearDownTestSuite()
    {
        delete s_market;
        s_market = nullptr;
    }

    // Lists one entry address and gives the rows and the failed pages.
    QStringList ListRows(const QString& entry, QStringList& failedPages,
                         TSampleMarket* market = s_market, QStringList* log = nullptr)
    {
        // Each call gets a new temporary database, so rows of one list can never count toward the
        // next list.
        TTempDataFolder dir;
        TItemStore store(dir.DatabasePath());
        EXPECT_TRUE(store.Open().Ok());
        TSettings settings;
        PointAtMarket(settings, market->Port());
        // Three page workers list concurrently, so the comparison also shows whether parallel
        // fetching lost or repeated a row.
        settings.SetInt(TOption::DBListThreadNum, 3);
        settings.SetInt(TOption::ListError, 1);
        settings.SetBool(TOption::AutoDetectMul, false); // duplicates must show
        TFakeFrontend frontend;
        TRunController controller(frontend, store, settings, nullptr);
        frontend.Watch(controller);
        // The run must end with RunToEnd giving 1; on any other result the frontend's collected
        // messages are printed for diagnosis.
        EXPECT_EQ(RunToEnd(controller,
                           [&] { return controller.StartListJob(entry, u"/tmp/world.csv"_s); }),
                  1)
            << frontend.messages.join(u'\n').toStdString();
        // The failed pages are read from the summary of the run that just ended.
        failedPages = controller.LastSummary().failedPages;
        // The frontend's log is copied only when the caller passes somewhere to put it.
        if (log)
            *log = frontend.log;
        QStringList rows;
        // Rows are read back from the store's "world" list. A missing price is formatted as a zero
        // TMoney, so it is still compared as text.
        for (const TItemRow& row : store.List().ListRows(u"world"_s, {}).Value())
            rows.append(RowText(row.link, row.name, FormatMoney(row.price.value_or(TMoney{}))));
        return rows;
    }

    static inline TSampleMarket* s_market = nullptr;
};

// Every item of every page is gathered and then sorted, so the order in which pages are listed
// does not matter. Duplicates in the expectation are kept.
QStringList ExpectedRows(const nlohmann::ordered_json& list)
{
    QStringList wanted;
    for (const auto& page : list.at("page_items"))
        for (const auto& item : page.at("items"))
            wanted.append(RowText(QString::fromStdString(item.at("link").get<std::string>()),
                                  QString::fromStdString(item.at("title").get<std::string>()),
                                  QString::fromStdString(item.at("price").get<std::string>())));
    wanted.sort();
    return wanted;
}

// A linear search by id. An unknown id gives a static null JSON value, which the caller must check
// with is_null.
const nlohmann::ordered_json& ListById(const nlohmann::ordered_json& expected,
                                       const std::string& id)
{
    for (const auto& list : expected.at("lists"))
        if (list.at("id") == id)
            return list;
    static const nlohmann::ordered_json none;
    return none;
}

TEST_F(WorldListsTest, EveryListGivesExactlyItsItems)
{
    // This world has the same seed as the suite's market, so its expected lists describe exactly
    // the pages being served.
    const market::TMarketWorld world(1);
    const nlohmann::ordered_json expected = world.Expected();
    // At least 30 lists are required, so a world that produced almost nothing cannot pass by
    // comparing empty sets.
    ASSERT_GE(expected.at("lists").size(), 30u);
    for (const auto& list : expected.at("lists")) {
        const QString id = QString::fromStdString(list.at("id").get<std::string>());
        SCOPED_TRACE(id.toStdString());
        const QStringList wanted = ExpectedRows(list);
        QStringList failedPages;
        QStringList rows =
            ListRows(QString::fromStdString(list.at("entry").get<std::string>()), failedPages);
        EXPECT_TRUE(failedPages.isEmpty()) << failedPages.join(u'\n').toStdString();
        // The set is smaller than the list only when some row appears twice. Automatic duplicate
        // detection is off in ListRows, so such repeats stay visible here.
        EXPECT_EQ(QSet<QString>(rows.cbegin(), rows.cend()).size(), rows.size()) << "duplicates";
        // Sorting is needed before the comparison because the three workers can finish pages in
        // any order.
        rows.sort();
        EXPECT_EQ(rows, wanted);
    }
}

// A page answering with an error status is retried and ends in the failed pages; a later shop
// page that is no list fails at once. Everything else of both lists is listed.
TEST_F(WorldListsTest, FaultyPagesEndInTheFailedPages)
{
    // Each fault names a list id, a page number and a kind. The world gets the same faults as the
    // market's --fault arguments below, so its expected items agree with what the faulty market
    // serves.
    const std::vector<market::TFaultSetting> faults{
        {"search-json", 3, market::TPageFault::ErrorStatus},
        {"shop-yaya-search", 2, market::TPageFault::NotAList}};
    const market::TMarketWorld world(1, faults);
    const nlohmann::ordered_json expected = world.Expected();
    // This test uses its own market, so the suite's shared market stays free of faults.
    TSampleMarket faulty;
    QString error;
    ASSERT_TRUE(faulty.Start(QDir::tempPath(), error,
                             {u"--seed"_s, u"1"_s, u"--fault"_s, u"search-json:3:error"_s,
                              u"--fault"_s, u"shop-yaya-search:2:notlist"_s}))
        << error.toStdString();
    for (const std::string id : {"search-json", "shop-yaya-search"}) {
        SCOPED_TRACE(id);
        const auto& list = ListById(expected, id);
        ASSERT_FALSE(list.is_null());
        QStringList failedPages;
        QStringList log;
        QStringList rows = ListRows(QString::fromStdString(list.at("entry").get<std::string>()),
                                    failedPages, &faulty, &log);
        // Exactly one failed page per list: the single page given a fault.
        EXPECT_EQ(failedPages.size(), 1) << failedPages.join(u'\n').toStdString();
        rows.sort();
        EXPECT_EQ(rows, ExpectedRows(list));
        if (id == "shop-yaya-search") {
            // Counts the log lines carrying the message for a page that is no list. A count of one
            // means that page was read only once.
            const qsizetype notAList =
                std::count_if(log.cbegin(), log.cend(), [](const QString& line) {
                    return line.contains(u"该页面自动跳转到其它页面");
                });
            EXPECT_EQ(notAList, 1) << "a page that is no list is not read again";
        }
    }
}

} // namespace
