// The item pages of the generated marketplace of sample-market read by the item page readers:
// every item the world names in its expected output is fetched from the world, decoded from
// GBK, and what the readers find must be what the world says a correct reader finds.

#include "world/market_world.h"

#include <map>
#include <optional>

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QUrl>

#include "items/item_page_fields.h"
#include "support/pattern.h"
#include "common/world_answer.h"
#include "test_support.h"

using namespace shopharvest;
using shopharvest::market::TMarketAnswer;
using shopharvest::market::TMarketRequest;
using shopharvest::market::TMarketWorld;
using shopharvest::test::AnswerFromWorld;
using shopharvest::test::TWorldAnswer;
using TJson = nlohmann::ordered_json;

namespace {

constexpr unsigned kSeed = 20240611;

QString Q(const TJson& text)
{
    return QString::fromStdString(text.get<std::string>());
}

// The answer as the item job reads it: GBK, which the answer must announce.
std::optional<TWorldAnswer> Fetch(TMarketWorld& world, const QString& address)
{
    return AnswerFromWorld(world, address, false);
}

// The first address the patterns give, backslashes removed, as the item job takes the
// addresses of the documents a page names.
QString AddressNamed(const QString& page, std::initializer_list<QStringView> patterns)
{
    for (QStringView pattern : patterns) {
        QString found = ExtractByPattern(page, pattern);
        if (!found.isEmpty())
            return found.remove(u'\\');
    }
    return {};
}

void ExpectItemReadAsExpected(TMarketWorld& world, const TJson& item)
{
    const QString address = Q(item["address"]);
    SCOPED_TRACE(address.toStdString());
    const std::optional<TWorldAnswer> fetch = Fetch(world, address);
    ASSERT_TRUE(fetch);
    if (item["page"] == "missing") {
        EXPECT_EQ(fetch->status, 404);
        return;
    }
    ASSERT_EQ(fetch->status, 200);
    const QString& page = fetch->text;
    EXPECT_EQ(ReadItemId(page, address), Q(item["id"]));
    EXPECT_EQ(ReadTitle(page), Q(item["title"]));
    EXPECT_EQ(ReadSubtitle(page), Q(item["subtitle"]));
    EXPECT_EQ(ReadPagePrice(page), Q(item["price"]));
    EXPECT_EQ(ReadPageQuantity(page), Q(item["quantity"]));
    EXPECT_EQ(ReadLocationText(page), Q(item["location"]));
    EXPECT_EQ(PageLocation(page), (TLocation{Q(item["province"]), Q(item["city"])}));
    EXPECT_EQ(ReadStuffStatusWord(page), Q(item["condition"]));
    EXPECT_EQ(ReadSellerNick(page), Q(item["nick"]));
    const TShopIds ids = ReadShopIds(page);
    EXPECT_EQ(ids.shopId, Q(item["shop_id"]));
    EXPECT_EQ(ids.userId, Q(item["user_id"]));
    EXPECT_EQ(ReadCategoryId(page), Q(item["category_id"]));
    EXPECT_EQ(IsDelistedPage(page), item["page"] == "delisted");
    EXPECT_EQ(IsTradeSnapshot(page), item["page"] == "snapshot");
    EXPECT_FALSE(IsAuctionPage(page));

    if (item["page"] == "snapshot") {
        EXPECT_EQ(ExtractByPattern(page, u"J_DivItemDesc\">(.*?)</div>"), Q(item["description"]));
        return;
    }
    const bool tmall = item["variant"] == "tmall";
    EXPECT_EQ(page.contains(u"\"initApi\""), !tmall);
    EXPECT_EQ(page.contains(u"\"wholeSibUrl\""), tmall);
    const QString detailAddress = tmall ? AddressNamed(page, {u"\"wholeSibUrl\":\"(.*?)\""})
                                        : AddressNamed(page, {u"\"initApi\"\\s*:\\s*\"(.*?)\""});
    EXPECT_EQ(detailAddress, Q(item["detail_address"]));
    const std::optional<TWorldAnswer> detail = Fetch(world, detailAddress);
    ASSERT_TRUE(detail && detail->status == 200);
    const TJson document = TJson::parse(detail->text.toStdString());
    EXPECT_EQ(document["defaultModel"]["sellCountDO"]["sellCount"], item["sold"]);
    if (tmall) {
        EXPECT_EQ(ExtractByPattern(detail->text, u"\"stock\":\\s*\"(\\d+)\"", u"$1", kFirstOnly),
                  Q(item["stock"]));
        EXPECT_EQ(detail->text.contains(u"免运费"), item["free_shipping"].get<bool>());
    } else {
        const TJson& postage = document["defaultModel"]["deliveryDO"]["deliverySkuMap"]["default"];
        ASSERT_EQ(postage.size(), 1u);
        EXPECT_EQ(postage[0]["postageFree"], item["free_shipping"]);
        EXPECT_EQ(ExtractByPattern(Q(postage[0]["postage"]), u"快递.*?(\\d+(.\\d+)?)"),
                  Q(item["express_fee"]));
    }

    const QString descriptionAddress =
        AddressNamed(page, {u"\"apiItemDesc\":\"(.*?)\"", u"apiItemDesc:\"(.*?)\"",
                            u"(http://dsc(\\d+)?.taobao(cdn)?.com.*?)[',\"]"});
    EXPECT_EQ(descriptionAddress, Q(item["description_address"]));
    const std::optional<TWorldAnswer> description = Fetch(world, descriptionAddress);
    ASSERT_TRUE(description && description->status == 200);
    const QString fragment = Q(item["description"]);
    EXPECT_EQ(description->text, item["description_wrapped"].get<bool>()
                                     ? u"var desc='"_s + fragment + u"';"_s
                                     : fragment);
}

TEST(WorldItemsTest, EveryItemPageReadsAsTheWorldExpects)
{
    for (unsigned seed : {kSeed, 1u, 77u}) {
        SCOPED_TRACE(seed);
        TMarketWorld world(seed);
        const TJson expected = world.Expected();
        std::map<std::string, int> pages;
        for (const TJson& item : expected["items"]) {
            ExpectItemReadAsExpected(world, item);
            ++pages[item["page"].get<std::string>() + " " + item["variant"].get<std::string>()];
        }
        EXPECT_GE(expected["items"].size(), 400u);
        EXPECT_EQ(pages["delisted taobao"], 1);
        EXPECT_EQ(pages["snapshot taobao"], 1);
        EXPECT_EQ(pages["missing taobao"], 1);
        EXPECT_GE(pages["on_sale tmall"], 50);
    }
}

// Each marker of the readers' fallback orders is the one a page uses for its field on some
// item of the world, so the expectations above cover every source a reader tries.
TEST(WorldItemsTest, ItemPagesUseEveryMarkerTheReadersTry)
{
    struct TMarker
    {
        const char* name;
        QStringView text;
    };
    static constexpr TMarker kMarkers[] = {
        {"id as a script member", u"itemId:\""},
        {"id as a quoted member", u"\"itemId\":\""},
        {"id single-quoted", u"'itemId':'"},
        {"id as a number", u"\"itemId\":5"},
        {"title in the bid form", u"name=\"title\" value=\""},
        {"title in the script", u"\"title\":\""},
        {"title in the header", u"class=\"tb-detail-hd\">\n<h3 data-spm=\"1000983\">"},
        {"title in a header link", u"<h3 data-spm=\"1000983\"><a href="},
        {"title on the main title", u"class=\"tb-main-title\" data-title="},
        {"default price", u"\"defaultItemPrice\":\""},
        {"price in J_StrPrice", u"class=\"tb-rmb-num\">"},
        {"price range", u".00 - "},
        {"average price", u"\"avgPrice\":"},
        {"fixed price", u"一口价"},
        {"quantity", u"\"quantity\":"},
        {"quantity single-quoted", u"'quantity':"},
        {"stock element", u"J_SpanStock"},
        {"location", u"所在地区"},
        {"new/used word", u"宝贝类型："},
        {"subtitle element", u"<p class=\"tb-subtitle\">"},
        {"nick in the bid form", u"seller_nickname\" value=\""},
        {"nick in the script", u"sellerNick:\""},
        {"nick with spaces", u"sellerNick : '"},
        {"nick on the chat button", u"class=\"J_WangWang\" data-nick="},
        {"nick in the seller object", u"\"seller\":{"},
        {"shop id outside the microscope data", u"shopId:\""},
        {"user id in lower case", u";userid="},
        {"category with an escaped underscore", u"category=item%5f"},
        {"category with an underscore", u"category=item_"},
        {"plain category", u"category=5"},
        {"description address quoted", u"\"apiItemDesc\":\""},
        {"description address unquoted", u"apiItemDesc:\""},
        {"description address of Tmall", u"\"descUrl\":\"http://dsc."},
        {"inline description", u"J_DivItemDesc"},
        {"Taobao detail data", u"\"initApi\" : \""},
        {"Tmall detail data", u"\"wholeSibUrl\":\""},
        {"delisted notice", u"此宝贝已下架"},
        {"trade snapshot", u"class=\"snap\""},
    };
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    std::map<const char*, int> seen;
    for (const TJson& item : expected["items"]) {
        const std::optional<TWorldAnswer> fetch = Fetch(world, Q(item["address"]));
        ASSERT_TRUE(fetch);
        for (const TMarker& marker : kMarkers)
            seen[marker.name] += fetch->text.contains(marker.text) ? 1 : 0;
    }
    for (const TMarker& marker : kMarkers)
        EXPECT_GT(seen[marker.name], 0) << marker.name;
}

TEST(WorldItemsTest, AddressesWithoutAPageAnswerNotFound)
{
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    QString taobao;
    QString tmall;
    for (const TJson& item : expected["items"]) {
        if (item["page"] != "on_sale")
            continue;
        (item["variant"] == "tmall" ? tmall : taobao) = Q(item["address"]);
    }
    ASSERT_FALSE(taobao.isEmpty() || tmall.isEmpty());
    QString hall;
    for (const TJson& list : expected["lists"]) {
        if (list["id"] == "phone-hall")
            hall = Q(list["page_items"][0]["items"][0]["link"]);
    }
    struct TCase
    {
        const char* name;
        QString address;
        int status;
    };
    const TCase cases[] = {
        {"Taobao item", taobao, 200},
        {"Taobao item with a tracking parameter", taobao + u"&spm=a1z10.3-c.w4002.1", 200},
        {"Tmall item with tbpm", tmall + u"&tbpm=3", 200},
        {"phone hall item at the hall's detail path", hall, 200},
        {"Taobao item on the Tmall host",
         u"http://detail.tmall.com/item.htm?id="_s + AddressItemId(taobao), 404},
        {"Tmall item on the Taobao host",
         u"http://item.taobao.com/item.htm?id="_s + AddressItemId(tmall), 404},
        {"no such item", u"http://item.taobao.com/item.htm?id=1"_s, 404},
        {"no id", u"http://item.taobao.com/item.htm"_s, 404},
    };
    for (const TCase& c : cases) {
        const std::optional<TWorldAnswer> fetch = Fetch(world, c.address);
        ASSERT_TRUE(fetch) << c.name;
        EXPECT_EQ(fetch->status, c.status) << c.name;
    }
}

} // namespace
