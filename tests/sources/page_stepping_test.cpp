/*
 * Tests stepping through a list's pages. ReadPageCount reads the current and total page from a
 * page's text for each address kind, and ChoosePageRange narrows the options' start and end to
 * those pages. DeriveNextPageTemplate then finds the next-page link and page size, and PageAddress
 * builds any page's address from that template. PlanPageWorkers and StoresFirstPage decide how
 * many workers fetch the remaining pages and whether the shown page is kept. The first-page
 * request helpers, fixed cookies, follow-up addresses and TPageCountCheck's per-page item count
 * are tested on their own; address kinds appear here as bare numbers.
 */
#include "sources/page_stepping.h"

#include <gtest/gtest.h>

#include "support/host_tokens.h"
#include "common/deep_json.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// Builds a paging with only the current and total page set.
TListPaging Paging(int current, int total)
{
    TListPaging paging;
    paging.currentPage = current;
    paging.totalPages = total;
    return paging;
}

// In each row counterStart is the last page already handled: the shown page when it is stored,
// else the page before the first. The worker count is the lesser of the threads and the pages
// after that one: pages 3 to 5 with 5 threads give counterStart 2 and 3 workers, and a one-page
// list gives no plan.
TEST(PageSteppingTest, RangeAndWorkers)
{
    struct TCase
    {
        const char* name;
        int current, total, start, end, threads;
        int first, last;
        bool storesFirst;
        int workers, counterStart; // 0 workers: no page workers
    };
    const TCase cases[] = {
        {"StartAfterShownPage", 1, 10, 3, 5, 5, 3, 5, false, 3, 2},
        {"ShownPageInsideRange", 4, 10, 3, 5, 5, 4, 5, true, 1, 4},
        {"WorkersCappedBySetting", 1, 10, 1, 10, 2, 1, 10, true, 2, 1},
        {"OnePageList", 1, 1, 1, 100000, 5, 1, 1, true, 0, 0},
        {"ShownPageBeforeOnePageRange", 1, 10, 10, 10, 5, 10, 10, false, 1, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TListPaging paging = Paging(c.current, c.total);
        paging.nextTemplate = u"http://x.taobao.com/search.htm?pageNo=1"_s;
        // Options are start page, end page and single-page mode.
        const TPageOptions options{c.start, c.end, false};
        QString error;
        ASSERT_TRUE(ChoosePageRange(paging, options, error)) << error.toStdString();
        EXPECT_EQ(paging.firstPage, c.first);
        EXPECT_EQ(paging.lastPage, c.last);
        EXPECT_EQ(StoresFirstPage(paging, options), c.storesFirst);
        const auto plan = PlanPageWorkers(paging, options, c.threads);
        // No plan counts as 0 workers.
        EXPECT_EQ(plan ? plan->workers : 0, c.workers);
        if (plan) {
            EXPECT_EQ(plan->counterStart, c.counterStart);
        }
    }
}

// Start page 8 lies beyond the list's 5 pages, so the range is empty and ChoosePageRange fails
// with its message for the user.
TEST(PageSteppingTest, EmptyRangeFails)
{
    TListPaging paging = Paging(1, 5);
    QString error;
    EXPECT_FALSE(ChoosePageRange(paging, {8, 100000, false}, error));
    EXPECT_EQ(error, u"开始页码大于结束页码，请检查输入的“淘宝地址”页码和选项的页区间设置！"_s);
}

// Single-page mode keeps only the shown page 3; even with a next link on the page, no template and
// no worker plan are made.
TEST(PageSteppingTest, SinglePageModeReadsOnlyTheShownPage)
{
    TListPaging paging = Paging(3, 10);
    const TPageOptions options{1, 100000, true};
    QString error;
    ASSERT_TRUE(ChoosePageRange(paging, options, error));
    EXPECT_EQ(paging.firstPage, 3);
    EXPECT_EQ(paging.lastPage, 3);
    QString page =
        u"<div \"pagination\"><a class=\"next\" href=\"/x?pageNo=4\">下一页</a></form>"_s;
    ASSERT_TRUE(DeriveNextPageTemplate(AddressKind::kShopSearch, u"http://x.taobao.com/search.htm",
                                       page, paging, options, {}, error));
    EXPECT_TRUE(paging.nextTemplate.isEmpty());
    EXPECT_FALSE(PlanPageWorkers(paging, options, 5).has_value());
}

// Worked rows: results of 4000 or 3990 give 100 pages and 39 gives 1; 40 love-tag items give 3
// pages; bx-config count 100 at size 44 gives 3 pages and offset s=44 gives page 2; pager
// totalCount 89 at pageSize 44 gives 3; a shown page 0 reads as 1; jump box value 3 gives current
// page 2; the bargain pager's last link 6 gives the total; a shop page without a pager gives 1 of
// 1.
TEST(PageSteppingTest, PageCounts)
{
    struct TCase
    {
        const char* name;
        TAddressKind kind;
        const char16_t* page;
        const char16_t* address;
        int current, total;
    };
    const TCase cases[] = {
        {"ShopPageInfo", 3, u"<b class=\"page-info\">2/17</b>", u"http://x", 2, 17},
        {"ShopUiPageFallback", 5, u"<b class=\"ui-page-s-len\">1/4</b>", u"http://x", 1, 4},
        {"ShopNoPagerKeepsStart", 5, u"<html>", u"http://x", 1, 1},
        {"WomenswearMany", 12, u"class=\"nowpage\"><span>1</span>\"结果 class=\"c_2\">4000<",
         u"http://x", 1, 100},
        {"WomenswearUnder", 12, u"class=\"nowpage\"><span>1</span>\"结果 class=\"c_2\">3990<",
         u"http://x", 1, 100},
        {"WomenswearFew", 12, u"class=\"nowpage\"><span>1</span>\"结果 class=\"c_2\">39<",
         u"http://x", 1, 1},
        {"LoveTag", 14, u"\"currentPage\":1,\"totalItemNum\":40", u"http://x", 1, 3},
        {"JsonList", 10, u"\"currentPage\":\"2\",\"totalPage\":\"9\"", u"http://x", 2, 9},
        {"JumpBoxMarketDefault", 9, u"到第<input value=\"3\">共12页",
         u"http://list.⟨market⟩.com/market/default.htm?x", 2, 12},
        {"PyjamasZeroIsOne", 13, u"class=\"nowpage\"><span>0</span>", u"http://x", 1, 1},
        {"WeddingPageFromAddress", 20, u"\"totalPage\":7,", u"http://x?page=3", 3, 7},
        {"SearchPageCur", 25, u"class=\"page-cur\">2<共8页", u"http://x", 2, 8},
        {"SearchBxConfig", 8,
         u"bx-name=\"pagination\" bx-config=\"count:'100',goToUrl: 'x&s=44',size:44,\"</div>",
         u"http://x", 2, 3},
        {"SearchPagerItemCountOnly", 8,
         u"\"pager\":{\"status\":\"show\",\"data\":{\"pageSize\":44,\"currentPage\":2,"
         u"\"totalCount\":89}}",
         u"http://x", 2, 3},
        {"HotSaleFixedTotal", 36, u"<b>", u"http://x", 1, 100},
        {"Bargain", 37, u"\"page-cur\">1<<div class=\"paginator\"><a>1</a><a>2</a><a>6</a></div>",
         u"http://x", 1, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TListPaging paging;
        QString error;
        ASSERT_TRUE(ReadPageCount(c.kind, c.page, ExpandHosts(c.address), paging, error))
            << error.toStdString();
        EXPECT_EQ(paging.currentPage, c.current);
        EXPECT_EQ(paging.totalPages, c.total);
    }
}

// A pager nested a hundred thousand deep is read as no pager, without a crash.
TEST(PageSteppingTest, DeepPagerJsonIsNoPager)
{
    TListPaging paging;
    QString error;
    const QString page = u"\"pager\":"_s + test::NestedJsonObjects();
    // Compared with the empty pager's result rather than a fixed value, so deep nesting only has
    // to behave as if no pager were there.
    EXPECT_EQ(ReadPageCount(8, page, u"http://x", paging, error),
              ReadPageCount(8, u"\"pager\":{}", u"http://x", paging, error));
}

// A totalPage marker with no number fails and leaves an error text, and a bx-config page size of 0
// fails as well.
TEST(PageSteppingTest, StrictCountsAndZeroPageSizeFail)
{
    TListPaging paging;
    QString error;
    EXPECT_FALSE(ReadPageCount(8, u"\"totalPage\" but no numbers", u"http://x", paging, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadPageCount(8, u"bx-name=\"pagination\" bx-config=\"count:'10',size:0,\"</div>",
                               u"http://x", paging, error));
}

// Shop kinds 3 and 5 read the pager's next link: the scheme-relative link gets http, kind 5 swaps
// the path for /tycategory.htm, and PageAddress puts the wanted number into pageNo.
TEST(PageSteppingTest, ShopTemplatesAndPageAddresses)
{
    const TPageOptions options{1, 100000, false};
    const QString pager =
        u"<div class=\"pagination\"><a href=\"//x.taobao.com/search.htm?pageNo=2\">2</a>"
        u"<a class=\"next\" href=\"//x.taobao.com/search.htm?pageNo=2\">下一页</a></form>"_s;
    for (TAddressKind kind : {TAddressKind(3), TAddressKind(5)}) {
        TListPaging paging = Paging(1, 5);
        QString error;
        ASSERT_TRUE(ChoosePageRange(paging, options, error));
        QString page = pager;
        ASSERT_TRUE(DeriveNextPageTemplate(kind, u"http://x.taobao.com/search.htm", page, paging,
                                           options, {}, error))
            << error.toStdString();
        const QString expectedPath = kind == 5 ? u"/tycategory.htm"_s : u"/search.htm"_s;
        EXPECT_EQ(paging.nextTemplate, u"http://x.taobao.com"_s + expectedPath + u"?pageNo=2");
        EXPECT_EQ(PageAddress(kind, paging, 3),
                  u"http://x.taobao.com"_s + expectedPath + u"?pageNo=3");
    }
}

TEST(PageSteppingTest, OffsetTemplatesAndRelativeLinks)
{
    const TPageOptions options{1, 100000, false};
    QString error;
    // A category list: the pager link is relative to the host; the offset gives the page size.
    TListPaging paging = Paging(1, 9);
    ASSERT_TRUE(ChoosePageRange(paging, options, error));
    QString page =
        u"page-bottom<a class=\"page-next\" href=\"/browse/x.htm?a=1&s=40\">下一页</a></div>"_s;
    ASSERT_TRUE(DeriveNextPageTemplate(9, u"http://list.taobao.com/browse/x.htm", page, paging,
                                       options, {}, error));
    EXPECT_EQ(paging.nextTemplate, u"http://list.taobao.com/browse/x.htm?a=1&s=40"_s);
    // The next link of page 1 holds s=40, and 40 / 1 gives the page size; page 3 is then at s=80.
    EXPECT_EQ(paging.pageSize, 40);
    EXPECT_EQ(PageAddress(9, paging, 3), u"http://list.taobao.com/browse/x.htm?a=1&s=80"_s);

    // An absolute pager link gets no second host in front.
    paging = Paging(1, 9);
    ASSERT_TRUE(ChoosePageRange(paging, options, error));
    page =
        u"page-bottom<a class=\"page-next\" href=\"http://list.taobao.com/b.htm?s=40\">下一页</a></div>"_s;
    ASSERT_TRUE(DeriveNextPageTemplate(9, u"http://list.taobao.com/browse/x.htm", page, paging,
                                       options, {}, error));
    EXPECT_EQ(paging.nextTemplate, u"http://list.taobao.com/b.htm?s=40"_s);

    // A current page read as 0 leaves the page size alone instead of dividing by zero.
    paging = Paging(0, 9);
    ASSERT_TRUE(ChoosePageRange(paging, options, error));
    ASSERT_TRUE(DeriveNextPageTemplate(9, u"http://list.taobao.com/browse/x.htm", page, paging,
                                       options, {}, error));
    EXPECT_EQ(paging.pageSize, 0);

    // The JSON search: &s=0 added, page size 44 gives &s=88 for page 3.
    paging = Paging(1, 9);
    ASSERT_TRUE(ChoosePageRange(paging, options, error));
    page = u"{\"totalPage\":9,\"pageSize\":44}"_s;
    ASSERT_TRUE(DeriveNextPageTemplate(8, u"http://s.taobao.com/search?q=a", page, paging, options,
                                       {}, error));
    EXPECT_EQ(PageAddress(8, paging, 3), u"http://s.taobao.com/search?q=a&s=88"_s);

    // No next link at all.
    paging = Paging(1, 9);
    ASSERT_TRUE(ChoosePageRange(paging, options, error));
    page = u"<html>no pager</html>"_s;
    EXPECT_FALSE(DeriveNextPageTemplate(3, u"http://x.taobao.com/search.htm", page, paging, options,
                                        {}, error));
    EXPECT_EQ(error, u"读取下一页链接失败"_s);
}

// FirstPageRequestAddress drops the fragment and adds the kind's query parameters; for kind 3 a
// #!pageNo= fragment replaces the query.
TEST(PageSteppingTest, FirstPageAddresses)
{
    EXPECT_EQ(
        FirstPageRequestAddress(10, u"http://list.taobao.com/itemlist/default.htm?nick=x#top"),
        u"http://list.taobao.com/itemlist/default.htm?nick=x&_input_charset=utf-8&json=on"_s);
    // A query in GBK percent-escapes is no UTF-8 text: the charset is not claimed.
    EXPECT_EQ(FirstPageRequestAddress(10, u"http://list.taobao.com/itemlist/default.htm?q=%C4%E3"),
              u"http://list.taobao.com/itemlist/default.htm?q=%C4%E3&json=on"_s);
    EXPECT_EQ(FirstPageRequestAddress(3, u"http://x.taobao.com/search.htm?a=1#!pageNo=2"),
              u"http://x.taobao.com/search.htm?pageNo=2"_s);
    // Kind 10 gets a fixed cookie of empty values; kind 3 gets none.
    EXPECT_EQ(FixedListCookie(10), u"mt=; cookie2=; _tb_token_="_s);
    EXPECT_TRUE(FixedListCookie(3).isEmpty());
    // Kind 15 takes the follow-up list address from the page's src attribute; kind 3 with an empty
    // page has none.
    EXPECT_EQ(FollowUpListAddress(15, u"http://koubei.mei.taobao.com/detail.htm?x",
                                  u"src=\"http://koubei.mei.taobao.com/json/good_list.htm?id=5\""),
              std::optional<QString>(u"http://koubei.mei.taobao.com/json/good_list.htm?id=5"_s));
    EXPECT_FALSE(FollowUpListAddress(3, u"http://x", u"").has_value());
}

// Once a full page of 40 settles the count, a short page that is not the last gives the shortage
// message, while the last page may be short.
TEST(PageSteppingTest, PerPageCountCheck)
{
    TPageCountCheck check;
    check.Expect(40);
    EXPECT_TRUE(check.Check(40, false, u"p2").isEmpty());
    EXPECT_TRUE(check.Settled());
    EXPECT_EQ(check.Check(38, false, u"p3"),
              u"读取宝贝列表数量不足，当前读取了 38 个，每页数量应该为 40 个，\r\n本页链接：p3"_s);
    EXPECT_TRUE(check.Check(7, true, u"last").isEmpty());

    // When the first page was short, a larger later count passes without settling; a later count
    // equal to the first then settles at 20, after which 40 is too many.
    TPageCountCheck growing;
    growing.Expect(20); // the first page showed fewer items than a full page
    EXPECT_TRUE(growing.Check(40, false, u"p2").isEmpty());
    EXPECT_FALSE(growing.Settled());
    EXPECT_TRUE(growing.Check(20, false, u"p3").isEmpty()); // an earlier count: settles at 20
    EXPECT_EQ(growing.Expected(), 20);
    EXPECT_TRUE(growing.Check(40, false, u"p4").startsWith(u"读取宝贝列表数量太多"_s));
}

} // namespace
