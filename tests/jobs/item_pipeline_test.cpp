// The item pipeline as the factory puts it together, with a stand-in for every seam: a run
// downloads a sample item through each of them and writes what they gave into the save file.
#include "jobs/item_pipeline.h"

#include <atomic>

#include <gtest/gtest.h>

#include <QDir>

#include "common/fake_frontend.h"
#include "common/files.h"
#include "common/job_harness.h"
#include "config/settings.h"
#include "items/item_record.h"
#include "jobs/run_controller.h"
#include "sample_market_launcher.h"
#include "store/item_store.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;
using F = TColumnField;

namespace {

QString ItemPage(int id, QStringView extra = {})
{
    return u"<html><head><meta charset=\"gbk\"></head><body><script>var g_config={"
           u"\"itemId\":\""_s +
           QString::number(id) +
           u"\",sellerNick:\"店主\"};</script><div>\"title\":\"页面标题\"</div>"
           u"<span>所在地区</span>浙江杭州<br><div>\"defaultItemPrice\":\"9.00\"</div>"
           u"<div>\"quantity\":3,</div><div id=\"J_DivItemDesc\">描述</div>" +
           extra + u"</body></html>";
}

// Every call of a seam, counted across the workers.
struct TSeamCalls
{
    // The counters are atomic because the run has two item workers, which the test checks, and
    // they can call the same double at once.
    std::atomic<int> title = 0, price = 0, properties = 0, skus = 0, description = 0, images = 0,
                     blocks = 0;
};

// Puts a fixed marker before the page's title, so the saved row holds "规则标题 页面标题". It sets the
// item's price to 12.34 and gives no rule for any other target, so the row shows 12.34 and not the
// page's 9.00.
class TRulesDouble final : public TItemRules
{
public:
    explicit TRulesDouble(TSeamCalls& calls) : m_calls(calls) {}
    QString RewriteTitle(TItemContext&, const QString& title) override
    {
        ++m_calls.title;
        return u"规则标题 "_s + title;
    }
    // The method is const, yet it still counts, because only the object behind the reference
    // member changes. The test asks only for one call or more, since other targets also come
    // through here.
    std::optional<TMoney> PriceRule(const TItemContext&, TRuleTarget target, TMoney) const override
    {
        ++m_calls.price;
        return target == TRuleTarget::Item ? ParseMoney(u"12.34") : std::nullopt;
    }

private:
    TSeamCalls& m_calls;
};

// Writes fixed category-property and SKU strings into the record and reports success, so the test
// can find each string verbatim in the saved row.
class TPropertiesDouble final : public TPropertySteps
{
public:
    explicit TPropertiesDouble(TSeamCalls& calls) : m_calls(calls) {}
    bool ItemProperties(TItemContext& item) override
    {
        ++m_calls.properties;
        item.Record()[F::cateProps] = u"20000:3;"_s;
        return true;
    }
    bool Skus(TItemContext& item, const TItemRules&) override
    {
        ++m_calls.skus;
        item.Record()[F::skuProps] = u"9:1:code:1:2;"_s;
        return true;
    }

private:
    TSeamCalls& m_calls;
};

// Changes the description in place by adding a marker paragraph; that marker is what the row is
// searched for.
class TDescriptionDouble final : public TDescriptionStep
{
public:
    explicit TDescriptionDouble(TSeamCalls& calls) : m_calls(calls) {}
    bool ProcessDescription(TItemContext&, QString& description) override
    {
        ++m_calls.description;
        description += u"<p>接缝</p>"_s;
        return true;
    }

private:
    TSeamCalls& m_calls;
};

// Writes a fixed value into the picture column instead of handling any images.
class TImagesDouble final : public TImageStep
{
public:
    explicit TImagesDouble(TSeamCalls& calls) : m_calls(calls) {}
    bool Images(TItemContext& item, const QString&) override
    {
        ++m_calls.images;
        item.Record()[F::picture] = u"seam-picture:1:0:|;"_s;
        return true;
    }

private:
    TSeamCalls& m_calls;
};

// Only counts the calls and resolves nothing, so item 2's block stays in place and that item
// fails.
class TBlocksDouble final : public TAccessBlockResolver
{
public:
    explicit TBlocksDouble(TSeamCalls& calls) : m_calls(calls) {}
    void AccessBlocked(TItemContext&, const TAccessCheck&) override { ++m_calls.blocks; }

private:
    TSeamCalls& m_calls;
};

TEST(ItemPipelineTest, EverySeamOfTheFactorysPipelineActsInARun)
{
    EnsureApplication();
    TTempDataFolder dir;
    ASSERT_TRUE(dir.IsValid());
    const QString root = dir.FilePath(u"root"_s);
    ASSERT_TRUE(QDir().mkpath(root));
    TSampleMarket market;
    QString error;
    ASSERT_TRUE(market.Start(root, error)) << error.toStdString();
    nlohmann::json routes = nlohmann::json::array();
    routes.push_back({{"url", "http://"}, {"prefix", true}, {"body", "var desc='<p>d</p>';"}});
    routes.push_back(GbkPageRoute(MarketItemAddress(1), ItemPage(1)));
    // The second item's page is an access block: the resolver hears of it, the item fails.
    routes.push_back(
        GbkPageRoute(MarketItemAddress(2), ItemPage(2, u"<form action=\"checkcode\"></form>")));
    ASSERT_TRUE(market.AddRoutes(routes));

    TSettings settings;
    PointAtMarket(settings, market.Port());
    settings.SetBool(TOption::WelcomeNotice2, false);
    // Two item workers; the ItemWorkersStarting signal must report this count.
    settings.SetInt(TOption::DBThreadNum, 2);
    settings.SetInt(TOption::BabyError, 1);
    settings.SetBool(TOption::IsSalePros, false);
    TItemStore store(dir.DatabasePath());
    ASSERT_TRUE(store.Open().Ok());
    const QString saveFile = dir.FilePath(u"out/shop.csv"_s);
    // Both links go into the list under the same save file, so one item job started for that file
    // covers both.
    for (int id : {1, 2})
        ASSERT_TRUE(store.List().InsertListRow(u"宝贝"_s, u"1", saveFile, MarketItemAddress(id)));

    TSeamCalls calls;
    TFakeFrontend frontend;
    // Every question the run puts to the front end is answered yes.
    frontend.answer = TAnswer::Yes;
    TRunController controller(frontend, store, settings, nullptr);
    controller.SetItemPipeline(MakeItemPipeline({
        .rules = std::make_shared<TRulesDouble>(calls),
        .properties = std::make_shared<TPropertiesDouble>(calls),
        .descriptions = std::make_shared<TDescriptionDouble>(calls),
        .images = std::make_shared<TImagesDouble>(calls),
        .accessBlocks = std::make_shared<TBlocksDouble>(calls),
    }));
    int workers = 0;
    QObject::connect(&controller, &TRunController::ItemWorkersStarting,
                     [&workers](int count) { workers = count; });
    frontend.Watch(controller);
    EXPECT_EQ(RunToEnd(controller, [&] { return controller.StartItemJob(saveFile, {}); }), 1);

    EXPECT_EQ(workers, 2);
    const TJobSummary summary = controller.LastSummary();
    EXPECT_EQ(summary.rowsWritten, 1);
    // Only item 1 gives a row; item 2, whose page is blocked, is the only failed link.
    EXPECT_EQ(summary.failedLinks, QStringList{MarketItemAddress(2)});
    EXPECT_EQ(calls.blocks, 2); // the first attempt and its one retry
    // Each remaining seam is called exactly once, which shows that only item 1 reaches them and
    // item 2 stops at the block.
    EXPECT_EQ(calls.title, 1);
    EXPECT_EQ(calls.properties, 1);
    EXPECT_EQ(calls.skus, 1);
    EXPECT_EQ(calls.description, 1);
    EXPECT_EQ(calls.images, 1);
    EXPECT_GE(calls.price, 1);

    const QByteArray saved = ReadBytes(saveFile); // UTF-16LE
    // The file's bytes are read as UTF-16 code units, so a byte count of N gives N/2 characters.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(saved.constData()), saved.size() / 2);
    // Rows end in CRLF, and empty pieces are dropped. The first line is a header, so there must be
    // at least two lines, and the last one is item 1's row.
    const QStringList lines = text.split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    const QString row = lines.last();
    for (const QString& given : {u"规则标题 页面标题"_s, u"12.34"_s, u"20000:3;"_s,
                                 u"9:1:code:1:2;"_s, u"<p>接缝</p>"_s, u"seam-picture:1:0:|;"_s}) {
        EXPECT_TRUE(row.contains(given)) << given.toStdString() << " in " << row.toStdString();
    }
}

} // namespace
