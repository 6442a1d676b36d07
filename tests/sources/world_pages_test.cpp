// The generated marketplace of sample-market read by the list reader: every list the world
// names in its expected output is read page by page with the reader's own steps, and what the
// reader finds must be what the world says a correct reader finds.

#include "world/market_world.h"

#include <set>

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QUrl>

#include "sources/address_kind.h"
#include "sources/list_extraction.h"
#include "sources/page_stepping.h"
#include "sources/shop_redirect.h"
#include "support/money.h"
#include "support/text.h"
#include "common/shop_pages.h"
#include "common/world_answer.h"
#include "test_support.h"

using namespace shopharvest;
using shopharvest::market::TFaultSetting;
using shopharvest::market::TMarketAnswer;
using shopharvest::market::TMarketRequest;
using shopharvest::market::TMarketWorld;
using shopharvest::market::TPageFault;
using shopharvest::test::AnswerFromWorld;
using shopharvest::test::ItemsOf;
using shopharvest::test::TWorldAnswer;
using shopharvest::test::WorldRequest;
using TJson = nlohmann::ordered_json;

namespace {

// A fixed seed makes the generated world, and so its expected output, the same on every run.
constexpr unsigned kSeed = 20240611;

// JSON strings are UTF-8 std::string; this turns them into QString for comparison.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// One page as the reader gets it, decoded the way the reader decodes the kind's list pages.
std::optional<TWorldAnswer> Fetch(TMarketWorld& world, const QString& address, TAddressKind kind)
{
    return AnswerFromWorld(world, address, ReadsListAsUtf8(kind));
}

// A list as the reader reads it with default options (all pages).
struct TReadList
{
    // Kind of the normalized entry address before any page is read; compared with the list's
    // expected kind.
    TAddressKind entryKind = 0;
    // Kind after reclassification, follow-up and redirect; it steers page counting, the next-page
    // template and item extraction.
    TAddressKind kind = 0;
    // Normalized entry address, replaced in turn by a follow-up list address and by the redirect's
    // address.
    QString address;
    // Filled in order by ReadPageCount, ChoosePageRange and DeriveNextPageTemplate.
    TListPaging paging;
    // Items of each page read, the first page first.
    QList<QList<TListRecord>> pages;
    // Empty while every step succeeds; otherwise the first failure's text, and reading stops
    // there.
    QString error;
};

// Repeats the reader's own order of steps: normalize and classify, read the first page,
// reclassify, follow a list address the page names, redirect shop addresses, then count pages and
// derive the next-page template, and read pages firstPage+1 through lastPage. Any failure returns
// early with out.error set and what was read so far.
TReadList ReadList(TMarketWorld& world, const QString& entry)
{
    TReadList out;
    out.address = NormalizeAddress(entry);
    out.entryKind = ClassifyAddress(out.address);
    out.kind = out.entryKind;

    // Serves the first page, the follow-up page, the redirect's reads and the template step. It
    // fails on no answer, a non-200 status or empty text, naming the address actually requested.
    const TFirstPageReader readFirst = [&world](const QString& address, TAddressKind kind,
                                                QString& error) -> std::optional<QString> {
        // The request goes to FirstPageRequestAddress for the kind, not to the address as given.
        const QString requested = FirstPageRequestAddress(kind, address);
        const std::optional<TWorldAnswer> fetch = Fetch(world, requested, kind);
        if (!fetch || fetch->status != 200 || fetch->text.isEmpty()) {
            error = u"no page at "_s + requested;
            return std::nullopt;
        }
        return fetch->text;
    };

    std::optional<QString> page = readFirst(out.address, out.kind, out.error);
    if (!page)
        return out;
    // The first page's content can change the kind decided from the address alone.
    out.kind = ReclassifyAfterFirstPage(out.kind, *page);
    // A first page that only names its list: the list's address governs the rest of the job.
    if (const std::optional<QString> list = FollowUpListAddress(out.kind, out.address, *page)) {
        out.address = *list;
        page = readFirst(out.address, out.kind, out.error);
        if (!page)
            return out;
        // The followed list page is reclassified from its own content.
        out.kind = ReclassifyAfterFirstPage(out.kind, *page);
    }
    TShopListStart start{out.address, out.kind, *page};
    // The redirect may replace address, kind and page together; on false out.error is set and the
    // read stops.
    if (!RedirectShopAddress(start, false, readFirst, {}, out.error))
        return out;
    // From here on the redirected address and kind govern page counting and later pages.
    out.address = start.address;
    out.kind = start.kind;
    QString first = start.page;

    // The order matters: the range needs the page count, and the template needs the range. Default
    // TPageOptions means all pages.
    if (!ReadPageCount(out.kind, first, out.address, out.paging, out.error) ||
        !ChoosePageRange(out.paging, TPageOptions{}, out.error) ||
        !DeriveNextPageTemplate(out.kind, out.address, first, out.paging, TPageOptions{}, readFirst,
                                out.error))
        return out;
    // The first page's items come from the text already read, not from a second fetch.
    out.pages.append(ItemsOf(first, out.kind));
    // Runs from firstPage+1 to lastPage inclusive; a one-page list skips the loop.
    for (int n = out.paging.firstPage + 1; n <= out.paging.lastPage; ++n) {
        const QString address = ListPageRequestAddress(PageAddress(out.kind, out.paging, n));
        // Later pages go straight to the world, without the first-page reader's empty-text check.
        const std::optional<TWorldAnswer> fetch = Fetch(world, address, out.kind);
        if (!fetch || fetch->status != 200) {
            out.error = u"page "_s + QString::number(n) + u" failed: " + address;
            return out;
        }
        QString text = fetch->text;
        // Only global-brand pages have named entities decoded before items are extracted.
        if (out.kind == AddressKind::kGlobalBrand)
            text = DecodeNamedEntities(text);
        // A shop-family page that is no list fails the whole read instead of adding zero items;
        // the notlist fault test relies on this.
        if (IsShopFamily(out.kind) && IsNotListPage(text)) {
            out.error = u"page "_s + QString::number(n) + u" is no list: " + address;
            return out;
        }
        out.pages.append(ItemsOf(text, out.kind));
    }
    return out;
}

// Checks counts first, then link, title and formatted price of each item in order; where names the
// list and page in failure messages.
void ExpectItems(const QList<TListRecord>& found, const TJson& expected, const std::string& where)
{
    // ASSERT leaves only this helper, so a count mismatch skips the item checks for this page but
    // not for later ones.
    ASSERT_EQ(size_t(found.size()), expected.size()) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        const TListRecord& item = found[qsizetype(i)];
        const TJson& want = expected[i];
        EXPECT_EQ(item.link, Q(want["link"])) << where << " item " << i;
        EXPECT_EQ(item.title, Q(want["title"])) << where << " item " << i;
        EXPECT_EQ(FormatMoney(item.price), Q(want["price"])) << where << " item " << i;
    }
}

// One expected list: no error, the entry's kind before reclassification, current and last page,
// and the items of every page.
void ExpectListReadAsExpected(TMarketWorld& world, const TJson& list)
{
    const std::string id = list["id"];
    SCOPED_TRACE(id);
    const TReadList read = ReadList(world, Q(list["entry"]));
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(int(read.entryKind), list["kind"].get<int>());
    // With default options reading starts at page 1.
    EXPECT_EQ(read.paging.currentPage, 1);
    EXPECT_EQ(read.paging.lastPage, list["pages"].get<int>());
    // The number of pages read must equal the number of expected page entries.
    ASSERT_EQ(size_t(read.pages.size()), list["page_items"].size());
    for (size_t n = 0; n < list["page_items"].size(); ++n)
        ExpectItems(read.pages[qsizetype(n)], list["page_items"][n]["items"],
                    id + " page " + std::to_string(n + 1));
}

// Linear search by id. A missing id records a test failure and returns a static null value, so the
// caller still gets a reference that outlives the call.
const TJson& ListById(const TJson& expected, const std::string& id)
{
    for (const TJson& list : expected["lists"]) {
        if (list["id"] == id)
            return list;
    }
    static const TJson none;
    ADD_FAILURE() << "no list " << id;
    return none;
}

// Besides reading every list, totals the expected items so the world is known to be large: at
// least 40 lists and 400 items.
TEST(WorldPagesTest, EveryListReadsAsTheWorldExpects)
{
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    size_t items = 0;
    for (const TJson& list : expected["lists"]) {
        ExpectListReadAsExpected(world, list);
        for (const TJson& page : list["page_items"])
            items += page["items"].size();
    }
    EXPECT_GE(expected["lists"].size(), 40u);
    EXPECT_GE(items, 400u);
}

TEST(WorldPagesTest, OtherSeedsGiveOtherWorldsThatReadAsExpected)
{
    // Seeds 1 and 77 give different worlds, and each must still read as its own expected output.
    for (unsigned seed : {1u, 77u}) {
        TMarketWorld world(seed);
        const TJson expected = world.Expected();
        for (const TJson& list : expected["lists"])
            ExpectListReadAsExpected(world, list);
    }
}

TEST(WorldPagesTest, SameSeedGivesTheSameWorld)
{
    TMarketWorld first(kSeed);
    TMarketWorld second(kSeed);
    EXPECT_EQ(first.Expected(), second.Expected());
    // A neighbouring seed must give different expected output.
    EXPECT_NE(first.Expected(), TMarketWorld(kSeed + 1).Expected());
    const TMarketRequest request =
        WorldRequest(u"http://list.taobao.com/browse/cat-50010850.htm"_s);
    // The same request gets byte-equal bodies from two worlds of one seed.
    EXPECT_EQ(first.Answer(request)->body, second.Answer(request)->body);
}

TEST(WorldPagesTest, CoversTheListKinds)
{
    TMarketWorld world(kSeed);
    std::set<int> kinds;
    const TJson expected = world.Expected();
    for (const TJson& list : expected["lists"])
        kinds.insert(list["kind"].get<int>());
    // Every kind number listed must occur among the lists' entry kinds; numbers not listed are not
    // required.
    for (int kind : {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                     17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 34, 35, 36, 37})
        EXPECT_TRUE(kinds.contains(kind)) << "kind " << kind;
}

// The items exercise what the reader must get right: entities, katakana, quotes, tracking
// wrappers and range prices.
TEST(WorldPagesTest, ItemsCarryTheHardCases)
{
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    // Each flag turns true once any item anywhere shows that case, and all four must be found.
    bool entity = false, katakana = false, oddQuote = false, zeroRange = false;
    for (const TJson& list : expected["lists"]) {
        for (const TJson& page : list["page_items"]) {
            for (const TJson& item : page["items"]) {
                const QString title = Q(item["title"]);
                entity = entity || title.contains(u" & ");
                katakana = katakana || title.contains(u"j30");
                oddQuote = oddQuote || title.contains(u"\"\"");
                zeroRange = zeroRange || item["price"] == "0";
            }
        }
    }
    EXPECT_TRUE(entity && katakana && oddQuote && zeroRange);

    // A tracked link on the page, the bare item address in the result.
    const std::optional<TMarketAnswer> page =
        world.Answer(WorldRequest(u"http://list.taobao.com/browse/cat-50010850.htm"_s));
    ASSERT_TRUE(page);
    // The raw page body carries the tracked link, while the expected items checked elsewhere hold
    // bare addresses.
    EXPECT_NE(page->body.find("http://s.click.taobao.com/t?e="), std::string::npos);
    // On a 3C list the lower end of a range is stored.
    bool lowerBound = false;
    // At least one item of the 3C list must have a non-zero price.
    for (const TJson& page : ListById(expected, "mall-3c-category")["page_items"]) {
        for (const TJson& item : page["items"])
            lowerBound = lowerBound || item["price"] != "0";
    }
    EXPECT_TRUE(lowerBound);
}

TEST(WorldPagesTest, FaultsSetPerPage)
{
    // Each setting is list-id:page:fault, with pages counted from 1, so page 2 is page_items[1].
    std::vector<TFaultSetting> faults;
    for (const char* text :
         {"category:2:error", "shop-yaya-category:2:notlist", "shop-meili-search:2:short"}) {
        TFaultSetting fault;
        std::string error;
        ASSERT_TRUE(market::ParseFaultSetting(text, fault, error)) << error;
        faults.push_back(fault);
    }
    TMarketWorld world(kSeed, faults);
    const TJson expected = world.Expected();

    const std::optional<TMarketAnswer> failed = world.Answer(
        WorldRequest(u"http://list.taobao.com/browse/cat-50010850.htm?cat=50010850&s=4"_s));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    // The expected output marks the faulty page and lists no items for it.
    EXPECT_EQ(ListById(expected, "category")["page_items"][1]["fault"], "error");
    EXPECT_TRUE(ListById(expected, "category")["page_items"][1]["items"].empty());

    // A later shop page that is no list: the reader's later-page test catches it.
    const TReadList notList = ReadList(world, Q(ListById(expected, "shop-yaya-category")["entry"]));
    // The reader's later-page check reports the notlist page as an error rather than reading on.
    EXPECT_TRUE(notList.error.contains(u"is no list")) << notList.error.toStdString();

    // A short page yields fewer items, the ones the expected output names.
    const TJson& shortList = ListById(expected, "shop-meili-search");
    EXPECT_EQ(shortList["page_items"][1]["fault"], "short");
    EXPECT_LT(shortList["page_items"][1]["items"].size(),
              shortList["page_items"][0]["items"].size());
    // The short page still reads as expected, because the expected output names only the items it
    // holds.
    ExpectListReadAsExpected(world, shortList);
}

TEST(WorldPagesTest, FaultAskedInTheAddress)
{
    TMarketWorld world(kSeed);
    const QString base = u"http://tejia.taobao.com/tejia_list.htm?c=1&p=2"_s;
    // A fault can also be asked for per request, with a fault= parameter on the address.
    EXPECT_EQ(world.Answer(WorldRequest(base + u"&fault=error"))->status, 500);
    const std::optional<TWorldAnswer> notList =
        Fetch(world, base + u"&fault=notlist", AddressKind::kDailyBargain);
    ASSERT_TRUE(notList);
    // A notlist page still answers, but no items are found in it.
    EXPECT_TRUE(ItemsOf(notList->text, AddressKind::kDailyBargain).isEmpty());
    const std::optional<TWorldAnswer> full = Fetch(world, base, AddressKind::kDailyBargain);
    const std::optional<TWorldAnswer> shortPage =
        Fetch(world, base + u"&fault=short", AddressKind::kDailyBargain);
    ASSERT_TRUE(full && shortPage);
    // A short page yields fewer items than the same page without the fault.
    EXPECT_LT(ItemsOf(shortPage->text, AddressKind::kDailyBargain).size(),
              ItemsOf(full->text, AddressKind::kDailyBargain).size());
}

TEST(WorldPagesTest, UnknownAddressesAreLeftToTheServer)
{
    TMarketWorld world(kSeed);
    // An unknown host, an unknown shop path, a page number the world does not serve and an unknown
    // store all get no answer.
    for (const char16_t* address : {u"http://nowhere.example.com/", u"http://yaya.taobao.com/x.htm",
                                    u"http://tejia.taobao.com/tejia_list.htm?c=1&p=9",
                                    u"http://store.taobao.com/shop/view_shop.htm?user_number_id=1"})
        EXPECT_FALSE(world.Answer(WorldRequest(QString::fromUtf16(address))))
            << QString::fromUtf16(address).toStdString();
}

TEST(WorldPagesTest, ParseFaultSetting)
{
    struct TCase
    {
        const char* text;
        bool ok;
        TPageFault fault;
    };
    // Only error, notlist and short parse; a page that is not a number or a setting with a missing
    // part fails. The page may have more than one digit, as in 12.
    for (const TCase& c :
         {TCase{"hot-sale:3:error", true, TPageFault::ErrorStatus},
          TCase{"a:1:notlist", true, TPageFault::NotAList},
          TCase{"a:12:short", true, TPageFault::Short}, TCase{"a:1:slow", false, TPageFault::None},
          TCase{"a:x:error", false, TPageFault::None}, TCase{"a:error", false, TPageFault::None}}) {
        TFaultSetting setting;
        std::string error;
        EXPECT_EQ(market::ParseFaultSetting(c.text, setting, error), c.ok) << c.text;
        // On failure only the error text is checked, since the fault field is not meaningful then.
        if (c.ok)
            EXPECT_EQ(setting.fault, c.fault) << c.text;
        else
            EXPECT_FALSE(error.empty()) << c.text;
    }
}

} // namespace
