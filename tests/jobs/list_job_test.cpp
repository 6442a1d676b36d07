/*
 * Covers the shared list job. RunFirstPage reads the shop's first page to learn its paging, then
 * PlanPageWorkers picks the worker count and the page counter's start. Each RunPageWorker then
 * takes the next pages through TListWorkerIo. The fake io serves pages from a map, answers 404 for
 * any other address, collects log lines, and stores rows all or none per page; it can also fail a
 * set number of stores. The tests check rows, failed pages, empty ranges and log lines for short,
 * missing, failing and out-of-range pages.
 */
#include "jobs/shared_list_work.h"

#include <gtest/gtest.h>

#include <QMap>

#include "common/shop_pages.h"
#include "support/pattern.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

const QString kHost = u"shop1.taobao.com"_s;
// The shop's own address is the address of page 1 of its search list.
const QString kShop = ShopSearchAddress(kHost, 1);

// Builds page page of pages with items entries. Titles and links follow the page and index, so the
// last entry of page 3 is "宝贝 3004" with id 3004.
QString PageOf(int page, int pages, int items)
{
    return ShopSearchPage(kHost, page, pages, items);
}

QString PageAddressOf(int page)
{
    return ShopSearchAddress(kHost, page);
}

// Serves pages from a map and stores rows in a list, all or none per page.
class TFakeIo final : public TListWorkerIo
{
public:
    QMap<QString, QString> pages;
    QList<TListRecord> rows;
    QStringList lines;
    // Each failed store uses up one count and adds none of the page's rows, so a retry can't
    // duplicate a row.
    int failStores = 0;
    bool stopped = false;

    TPageResult Fetch(const QString& address, TPageEncoding) override
    {
        TPageResult answer;
        answer.finalUrl = address;
        if (!pages.contains(address)) {
            answer.status = 404;
            answer.error = {TFetchError::Status, u"404 Not Found"_s};
            return answer;
        }
        answer.status = 200;
        answer.text = pages.value(address);
        return answer;
    }
    void SetCookie(const QString&) override {}
    void SetReferer(const QString&) override {}
    // Blocks and IP limits are always reported as counted, and no failure is ever left uncounted.
    TBlockOutcome AccessBlocked(const TAccessCheck&, TAddressKind, bool, QString&) override
    {
        return TBlockOutcome::Counted;
    }
    TBlockOutcome ReportIpLimit() override { return TBlockOutcome::Counted; }
    bool TakeUncountedFailure() override { return false; }
    bool Stopped() override { return stopped; }
    void Log(const TWorkerLog& line) override { lines.append(WorkerLogText(line)); }
    void ShowAddress(const QString&) override {}
    bool StoreRows(const QList<TListRecord>& page, QString& error) override
    {
        if (failStores > 0) {
            --failStores;
            error = u"添加宝贝列表失败: disk I/O error"_s;
            return false;
        }
        rows += page;
        return true;
    }
};

// A failed first read ends only this helper through ASSERT. Without a plan only the first page is
// listed. The counter is set before the first worker starts, so workers take pages from
// counterStart on. The workers run one after another on this thread, so threads only bounds the
// plan.
void RunJob(TSharedListWork& job, TFakeIo& io, int threads)
{
    ASSERT_TRUE(job.RunFirstPage(io)) << io.lines.join(u'\n').toStdString();
    const auto plan = PlanPageWorkers(job.Paging(), job.Options(), threads);
    if (!plan)
        return;
    job.SetPageCounter(plan->counterStart);
    for (int worker = 0; worker < plan->workers; ++worker)
        job.RunPageWorker(io);
}

TEST(ListJobTest, ListsEveryPageOnce)
{
    TFakeIo io;
    for (int page = 1; page <= 3; ++page)
        io.pages[PageAddressOf(page)] = PageOf(page, 3, 4);
    TSharedListWork job(kShop, AddressKind::kShopSearch, {}, 2);
    RunJob(job, io, 5);
    // Three pages of four items each, every row stored once: 12 rows.
    EXPECT_EQ(io.rows.size(), 12);
    EXPECT_EQ(job.ListedTotal(), 12);
    EXPECT_TRUE(job.FailedPages().isEmpty());
    EXPECT_EQ(io.rows.first().link, u"http://item.taobao.com/item.htm?id=1001"_s);
    EXPECT_EQ(io.rows.last().title, u"宝贝 3004"_s);
    EXPECT_EQ(io.rows.last().price.units, 35000);
    EXPECT_TRUE(
        io.lines.contains(u" 读取成功，宝贝页码从第 1 页到第 3 页下载，总页码数是 3 页！"_s));
    EXPECT_TRUE(io.lines.contains(u" 读取成功， 共提取了 12 个宝贝！"_s));
}

TEST(ListJobTest, FailedAndShortPagesEndInFailedPages)
{
    TFakeIo io;
    io.pages[PageAddressOf(1)] = PageOf(1, 5, 4);
    io.pages[PageAddressOf(2)] = PageOf(2, 5, 4);
    // The rows come to 4 + 4 + 2 = 10, from pages 1, 2 and 5. Page 3 has only 3 of the 4 entries
    // settled by page 2, so it fails and keeps no rows, and page 4 answers 404.
    io.pages[PageAddressOf(3)] = PageOf(3, 5, 3); // short: the count is settled at 4 by page 2
    // page 4 is missing
    io.pages[PageAddressOf(5)] = PageOf(5, 5, 2); // the last page may be short
    TSharedListWork job(kShop, AddressKind::kShopSearch, {}, 1);
    // One worker reads the pages in order, so page 2 settles the count before page 3.
    RunJob(job, io, 1);
    EXPECT_EQ(job.FailedPages(), (QStringList{PageAddressOf(3), PageAddressOf(4)}));
    EXPECT_EQ(io.rows.size(), 10);
    EXPECT_TRUE(io.lines.contains(
        u" 读取宝贝列表数量不足，当前读取了 3 个，每页数量应该为 4 个，\r\n本页链接："_s +
        PageAddressOf(3)));
    EXPECT_TRUE(io.lines.contains(u" 重新读取宝贝列表的第 4/5 页(重试次数：1)..."_s));
}

TEST(ListJobTest, FailedStoreIsRetriedWithoutDuplicates)
{
    TFakeIo io;
    for (int page = 1; page <= 2; ++page)
        io.pages[PageAddressOf(page)] = PageOf(page, 2, 4);
    // Two stores fail and still eight rows are kept, so each failed page was stored again in full,
    // exactly once.
    io.failStores = 2; // the first page's first attempt and then page 2's
    TSharedListWork job(kShop, AddressKind::kShopSearch, {}, 3);
    RunJob(job, io, 5);
    EXPECT_EQ(io.rows.size(), 8);
    EXPECT_TRUE(job.FailedPages().isEmpty());
}

// A pattern that runs into its limits on one page fails that page only; the worker goes on.
TEST(ListJobTest, PatternErrorFailsThePageNotTheWorker)
{
    TFakeIo io;
    for (int page = 1; page <= 3; ++page)
        io.pages[PageAddressOf(page)] = PageOf(page, 3, 4);
    TSharedListWork job(kShop, AddressKind::kShopSearch, {}, 1);
    // Only the titles of page 2 start with "宝贝 2", so only that page throws.
    job.SetTitleRule([](const QString& title) {
        if (title.startsWith(u"宝贝 2"))
            throw TPatternError(u"Pattern error: match limit exceeded"_s);
        return title;
    });
    RunJob(job, io, 1);
    EXPECT_EQ(job.FailedPages(), QStringList{PageAddressOf(2)});
    EXPECT_EQ(io.lines.count(u" Pattern error: match limit exceeded"_s), 2); // with its retry
    // Pages 1 and 3 give 4 + 4 rows.
    EXPECT_EQ(io.rows.size(), 8);
    EXPECT_EQ(io.rows.last().title, u"宝贝 3004"_s);
}

TEST(ListJobTest, RangeAndSinglePage)
{
    TFakeIo io;
    for (int page = 1; page <= 4; ++page)
        io.pages[PageAddressOf(page)] = PageOf(page, 4, 4);

    // Range 3..4: page 1 is read only for the paging, and the stored rows start at id 3001.
    TSharedListWork ranged(kShop, AddressKind::kShopSearch, {3, 4, false}, 0);
    RunJob(ranged, io, 5);
    EXPECT_EQ(io.rows.size(), 8); // pages 3 and 4; page 1 read for its numbers only
    EXPECT_EQ(io.rows.first().link, u"http://item.taobao.com/item.htm?id=3001"_s);

    io.rows.clear();
    // With the last flag set only the first page is stored, even though the range runs to 100000;
    // its paging also keeps no next-page template.
    TSharedListWork single(kShop, AddressKind::kShopSearch, {1, 100000, true}, 0);
    RunJob(single, io, 5);
    EXPECT_EQ(io.rows.size(), 4);
    EXPECT_TRUE(single.Paging().nextTemplate.isEmpty());
}

// A start page past the list's end is no failed page: the range holds none of its pages.
TEST(ListJobTest, RangePastTheEndIsNoFailedPage)
{
    TFakeIo io;
    for (int page = 1; page <= 4; ++page)
        io.pages[PageAddressOf(page)] = PageOf(page, 4, 4);
    // Start page 101 lies past the four pages. The first read fails without a failed page, and the
    // range is kept with listPages 4 and startPage 101.
    TSharedListWork job(kShop, AddressKind::kShopSearch, {101, 200, false}, 2);
    EXPECT_FALSE(job.RunFirstPage(io));
    EXPECT_TRUE(job.FailedPages().isEmpty());
    ASSERT_TRUE(job.EmptyRange());
    EXPECT_EQ(job.EmptyRange()->listPages, 4);
    EXPECT_EQ(job.EmptyRange()->startPage, 101);
    EXPECT_TRUE(io.rows.isEmpty());
    // Read once: an empty range is final.
    EXPECT_EQ(io.lines.count(u" 正在读取宝贝列表的页码和分页链接..."_s), 1);
}

TEST(ListJobTest, UnreadableFirstPageAndStop)
{
    TFakeIo io;
    // No pages are served, so the first page answers 404 and stays failed after its retries; the
    // retry log line carries count 2.
    TSharedListWork job(kShop, AddressKind::kShopSearch, {}, 2);
    EXPECT_FALSE(job.RunFirstPage(io));
    EXPECT_EQ(job.FailedPages(), QStringList{kShop});
    EXPECT_EQ(io.lines.count(u" 正在读取宝贝列表的页码和分页链接..."_s), 1);
    EXPECT_TRUE(io.lines.contains(u" 正在重新读取宝贝列表的页码和分页链接(重试次数：2)..."_s));

    TFakeIo stoppedIo;
    // A stopped io ends the first read without recording a failed page.
    stoppedIo.stopped = true;
    TSharedListWork stopped(kShop, AddressKind::kShopSearch, {}, 2);
    EXPECT_FALSE(stopped.RunFirstPage(stoppedIo));
    EXPECT_TRUE(stopped.FailedPages().isEmpty());
}

} // namespace
