// The item pages of the generated marketplace of sample-market read by the item page readers:
// every item the world names in its expected output is fetched from the world (through the
// jump its address makes, as the item job follows it), decoded from GBK, and what the readers
// find must be what the world says a correct reader finds.

#include "world/market_world.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <QStringDecoder>
#include <QUrl>

#include "engine/page_fetcher.h"
#include "imaging/image_type.h"
#include "imaging/main_images.h"
#include "items/description.h"
#include "items/item_page_fields.h"
#include "items/item_record.h"
#include "items/property_file.h"
#include "items/sale_properties.h"
#include "support/host_tokens.h"
#include "support/money.h"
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

// One of the three seeds the cross-world tests walk, and the only one the single-world tests build
// from.
constexpr unsigned kSeed = 20240611;

// Converts an expected-output value to a QString. nlohmann's get<std::string> throws on a value
// that is not a string, so every key read through it must hold text, empty where the item has
// nothing.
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

// How the item job gets from the address a user adds to the item page: the pattern that finds
// the next address on the entry page, and whether the entry's query goes along (a script that
// appends window.location.search).
struct TJumpRule
{
    // The jump's name as it stands under the expected item's "jump" key; ReachItemPage picks the
    // rule by comparing against it.
    const char* jump;
    QStringView pattern;
    // When true, the entry address from its '?' on is appended to the extracted address. For an
    // entry ending in ?id=5, "?id=5" is added to the scripted target.
    bool keepsQuery;
};
// The two script rules share one pattern. Only the item's jump name tells them apart, and the
// expected "jump_to" checks which page each leads to.
constexpr TJumpRule kJumpRules[] = {
    {"featured", u"class=\"featuredTitle\".*?href=\"(.*?)\"", false},
    {"ai_featured", u"id=\"aitaobao_featuredItem\".*?href=\"(.*?)\"", false},
    {"groupbuy", u"href=\"(http://item.⟨market⟩.com/item.htm\\?id=\\d+)\"", false},
    {"tmall_script", u"window.location.href='(.*?)'\\+window.location.search", true},
    {"meal_script", u"window.location.href='(.*?)'\\+window.location.search", true},
};

struct TReached
{
    // The address the page was finally fetched from. ReadItemId is given it, so for a jump it is
    // the target, not the entry.
    QString address;
    // Empty when no rule matches the jump; the caller's ASSERT_TRUE then stops that item.
    std::optional<TWorldAnswer> answer;
};

// The item page the item's address leads to.
TReached ReachItemPage(TMarketWorld& world, const TJson& item)
{
    const QString address = Q(item["address"]);
    // Items without a jump are fetched directly at their own address, with no entry page.
    if (!item.contains("jump"))
        return {address, Fetch(world, address)};
    const std::optional<TWorldAnswer> entry = Fetch(world, address);
    // A failed entry page is reported, and its answer is passed back so that the caller still sees
    // the status it got.
    if (!entry || entry->status != 200) {
        ADD_FAILURE() << "the jump's page does not answer";
        return {address, entry};
    }
    // Rules are searched by name, and the first rule whose name equals the item's jump is used.
    for (const TJumpRule& rule : kJumpRules) {
        if (item["jump"] != rule.jump)
            continue;
        // The rule's pattern goes through ExpandHostsInPattern before it is matched against the
        // entry page's text.
        QString next = ExtractByPattern(entry->text, ExpandHostsInPattern(rule.pattern));
        if (rule.keepsQuery)
            next += address.mid(address.indexOf(u'?'));
        // The target is checked before it is followed. The fetch below runs even when the target
        // differs, so the later expectations report on the page actually reached.
        EXPECT_EQ(next, Q(item["jump_to"]));
        return {next, Fetch(world, next)};
    }
    // An item naming a jump with no rule fails here, and the empty answer makes the caller stop.
    ADD_FAILURE() << "no rule for the jump " << item["jump"];
    return {address, std::nullopt};
}

// A pattern's text in the document at address; empty when the page names no document.
QString DocumentField(TMarketWorld& world, const QString& address, QStringView pattern)
{
    // An empty address means the page names no document. The empty result then matches items whose
    // expected value for the field is empty.
    if (address.isEmpty())
        return {};
    const std::optional<TWorldAnswer> document = Fetch(world, address);
    // A named document that does not answer 200 is a failure of its own, distinct from a page that
    // names none.
    if (!document || document->status != 200) {
        ADD_FAILURE() << "no document at " << address.toStdString();
        return {};
    }
    return ExtractByPattern(document->text, pattern);
}

// The prices a page names besides its regular one, each by the key of the expected item and
// the way the readers find it on the page or in the document the page names.
struct TFurtherField
{
    // Key in the expected item. Its value is compared as text and is empty for items whose page
    // shows no such price.
    const char* key;
    // Reads the value from the page's text. The world is passed so that a reader can fetch a
    // document the page names.
    std::function<QString(TMarketWorld& world, const QString& page)> read;
};
const TFurtherField kFurtherFields[] = {
    {"discount",
     [](TMarketWorld&, const QString& page) {
         return ExtractByPattern(page, u"valLimitPromInfo: \\{.*?\"discount\":(\\d+)");
     }},
    {"vip_price",
     [](TMarketWorld&, const QString& page) {
         return ExtractByPattern(page, u"valVipPrices:\\{\"V1会员价\": \"(.*?)\"");
     }},
    {"shop_vip_address",
     [](TMarketWorld&, const QString& page) {
         return AddressNamed(page, {u"shopVipUrl: \"(.*?)\""});
     }},
    {"shop_vip_price",
     [](TMarketWorld& world, const QString& page) {
         // Two steps: the address from the page, then the price from the document there. A page
         // naming no shop VIP address expects an empty price.
         return DocumentField(world, AddressNamed(page, {u"shopVipUrl: \"(.*?)\""}),
                              u"\"普通会员\",\"price\":\"(.*?)\"");
     }},
    {"subtitle_price",
     [](TMarketWorld&, const QString& page) {
         // The price is taken from the subtitle the reader returns, not from the raw page, so a
         // wrong subtitle read shows up here too.
         return ExtractByPattern(ReadSubtitle(page), u"仅售\\s*(\\d+(\\.\\d+)?)元");
     }},
    {"auction_address",
     [](TMarketWorld&, const QString& page) { return AuctionPriceAddress(page); }},
    {"auction_increment",
     [](TMarketWorld& world, const QString& page) {
         // The auction fields come from the document at AuctionPriceAddress. The doubled backslash
         // in the pattern matches markup whose quotes are backslash-escaped, as in J_AddPrice\">.
         return DocumentField(world, AuctionPriceAddress(page), u"J_AddPrice\\\\\">(.*?)元");
     }},
    {"auction_price",
     [](TMarketWorld& world, const QString& page) {
         return DocumentField(world, AuctionPriceAddress(page), u"J_InitPrice\\\\\">(.*?)元");
     }},
};

// An amount as plain decimal text, whatever its trailing zeros.
QString Amount(const QString& text)
{
    // A text that does not parse comes back prefixed with a marker and its input, so the
    // comparison fails and shows the offending text.
    const std::optional<TMoney> amount = ParseMoney(text);
    return amount ? FormatMoney(*amount) : u"not an amount: "_s + text;
}

// The limited-time price: the page price times the discount in thousandths, to the cent.
QString Discounted(const QString& price, const QString& thousandths)
{
    const std::optional<TMoney> regular = ParseMoney(price);
    bool ok = false;
    // The discount is integer thousandths: 850 keeps 85 percent of the price. A non-numeric text
    // leaves ok false.
    const qint64 discount = thousandths.toLongLong(&ok);
    if (!regular || !ok)
        return u"no price or discount"_s;
    // The units are scaled with integer division before RoundToCent rounds to the cent, so the
    // world's discount_price must come out of the same steps. The failure text never equals
    // anything Amount returns.
    return FormatMoney(RoundToCent(TMoney::FromUnits(regular->units * discount / 1000)));
}

// An address that leaves the marketplace: a redirect to a harmless page of another host.
void ExpectForeignRedirect(TMarketWorld& world, const TJson& item)
{
    // Asks the world directly for the raw answer, so the 302 status and its headers are what gets
    // checked.
    const std::optional<TMarketAnswer> moved =
        world.Answer(shopharvest::test::WorldRequest(Q(item["address"])));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 302);
    QString location;
    // Header names are matched exactly, and a later Location overrides an earlier one.
    for (const auto& [name, value] : moved->headers) {
        if (name == "Location")
            location = QString::fromStdString(value);
    }
    EXPECT_EQ(location, Q(item["jump_to"]));
    // The target must be off the marketplace hosts, and its landing page must give the readers
    // neither an item id nor a title.
    EXPECT_FALSE(IsMarketplaceHost(QUrl(location).host()));
    const std::optional<TWorldAnswer> landing = AnswerFromWorld(world, location, true);
    ASSERT_TRUE(landing);
    EXPECT_EQ(landing->status, 200);
    EXPECT_TRUE(ReadItemId(landing->text, location).isEmpty());
    EXPECT_TRUE(ReadTitle(landing->text).isEmpty());
}

// Checks one expected item end to end. It reaches the page as the item job would, reads each field
// with the readers, then follows the detail and description documents the page names. Foreign and
// missing items stop early, and trade snapshots stop after their inline description.
void ExpectItemReadAsExpected(TMarketWorld& world, const TJson& item)
{
    SCOPED_TRACE(item["address"].get<std::string>());
    if (item["page"] == "foreign") {
        ExpectForeignRedirect(world, item);
        return;
    }
    const TReached reached = ReachItemPage(world, item);
    const QString& address = reached.address;
    const std::optional<TWorldAnswer>& fetch = reached.answer;
    ASSERT_TRUE(fetch);
    // A missing item only needs its 404, since every check after this assumes a real page.
    if (item["page"] == "missing") {
        EXPECT_EQ(fetch->status, 404);
        return;
    }
    // ASSERT rather than EXPECT, because every read below would otherwise run against an error
    // page.
    ASSERT_EQ(fetch->status, 200);
    const QString& page = fetch->text;
    EXPECT_EQ(ReadItemId(page, address), Q(item["id"]));
    EXPECT_EQ(ReadTitle(page), Q(item["title"]));
    EXPECT_EQ(ReadSubtitle(page), Q(item["subtitle"]));
    EXPECT_EQ(ReadPagePrice(page), Q(item["price"]));
    EXPECT_EQ(ReadPageQuantity(page), Q(item["quantity"]));
    EXPECT_EQ(ReadLocationText(page), Q(item["location"]));
    // PageLocation splits the location text into province and city, and the expected item gives
    // both parts separately.
    EXPECT_EQ(PageLocation(page), (TLocation{Q(item["province"]), Q(item["city"])}));
    EXPECT_EQ(ReadStuffStatusWord(page), Q(item["condition"]));
    EXPECT_EQ(ReadSellerNick(page, TEscapeCharset::Utf8OrGbk), Q(item["nick"]));
    const TShopIds ids = ReadShopIds(page);
    EXPECT_EQ(ids.shopId, Q(item["shop_id"]));
    EXPECT_EQ(ids.userId, Q(item["user_id"]));
    EXPECT_EQ(ReadCategoryId(page), Q(item["category_id"]));
    // Each page kind drives exactly one flag, so a page may be detected as delisted or as a
    // snapshot only when the world made it so.
    EXPECT_EQ(IsDelistedPage(page), item["page"] == "delisted");
    EXPECT_EQ(IsTradeSnapshot(page), item["page"] == "snapshot");
    EXPECT_EQ(IsAuctionPage(page), item["auction"].get<bool>());
    // Every item is checked against every further field, so expected items carry each key, empty
    // when the page has no such price. The field's key is printed on failure.
    for (const TFurtherField& field : kFurtherFields)
        EXPECT_EQ(field.read(world, page), Q(item[field.key])) << field.key;
    // Only items with a discount check the arithmetic: the page price scaled by the discount must
    // equal the world's discount_price.
    if (!item["discount"].get<std::string>().empty()) {
        EXPECT_EQ(Discounted(ReadPagePrice(page), Q(item["discount"])),
                  Amount(Q(item["discount_price"])));
    }

    if (item["page"] == "snapshot") {
        // A snapshot carries its description inline in the J_DivItemDesc element instead of at a
        // description address.
        EXPECT_EQ(ExtractByPattern(page, u"J_DivItemDesc\">(.*?)</div>"), Q(item["description"]));
        return;
    }
    // The variants name their detail data differently. Only non-"tmall" pages may carry "initApi",
    // only "tmall" pages may carry "wholeSibUrl", and each address is taken from the member its
    // variant uses.
    const bool tmall = item["variant"] == "tmall";
    EXPECT_EQ(page.contains(u"\"initApi\""), !tmall);
    EXPECT_EQ(page.contains(u"\"wholeSibUrl\""), tmall);
    const QString detailAddress = tmall ? AddressNamed(page, {u"\"wholeSibUrl\":\"(.*?)\""})
                                        : AddressNamed(page, {u"\"initApi\"\\s*:\\s*\"(.*?)\""});
    EXPECT_EQ(detailAddress, Q(item["detail_address"]));
    const std::optional<TWorldAnswer> detail = Fetch(world, detailAddress);
    ASSERT_TRUE(detail && detail->status == 200);
    // The detail document is parsed as JSON, and the sold count sits at the same path for both
    // variants.
    const TJson document = TJson::parse(detail->text.toStdString());
    EXPECT_EQ(document["defaultModel"]["sellCountDO"]["sellCount"], item["sold"]);
    if (tmall) {
        // Stock comes from the first quoted stock number only. Free shipping is judged by whether
        // the detail text holds the free-shipping phrase anywhere.
        EXPECT_EQ(ExtractByPattern(detail->text, u"\"stock\":\\s*\"(\\d+)\"", u"$1", kFirstOnly),
                  Q(item["stock"]));
        EXPECT_EQ(detail->text.contains(u"免运费"), item["free_shipping"].get<bool>());
    } else {
        // Non-"tmall" detail documents give postage under the default delivery SKU, which must
        // hold exactly one entry. Its postage text yields the express fee.
        const TJson& postage = document["defaultModel"]["deliveryDO"]["deliverySkuMap"]["default"];
        ASSERT_EQ(postage.size(), 1u);
        EXPECT_EQ(postage[0]["postageFree"], item["free_shipping"]);
        EXPECT_EQ(ExtractByPattern(Q(postage[0]["postage"]), u"快递.*?(\\d+(.\\d+)?)"),
                  Q(item["express_fee"]));
    }
    // Both variants compare the express fee shown on the page itself, which is empty when the page
    // shows none.
    EXPECT_EQ(ExtractByPattern(page, u"<span>快递：</span>(.*?)元"), Q(item["page_express_fee"]));

    // The SKUs with the default options: Taobao stock from the page's map, Tmall stock from
    // the detail document; the item's price is its lowest SKU price in stock.
    TItemRecord skus;
    // BuildSkuList runs on a record holding only the page HTML and the expected price. The price
    // is set before the build and compared after it, so any change the build makes to it fails.
    skus.input.PageHtml = page;
    skus[TColumnField::price] = Q(item["price"]);
    if (tmall)
        ReadDetailSkuStock(detail->text, skus.work.DetailSkuMap);
    BuildSkuList(skus, TSkuOptions{}, TSkuRules{}, tmall);
    EXPECT_EQ(skus[TColumnField::skuProps], Q(item["page_sku_props"]));
    EXPECT_EQ(skus[TColumnField::price], Q(item["price"]));

    // Three forms are tried in turn: the quoted apiItemDesc member, the unquoted one, then any dsc
    // host address up to a quote or comma.
    const QString descriptionAddress =
        AddressNamed(page, {u"\"apiItemDesc\":\"(.*?)\"", u"apiItemDesc:\"(.*?)\"",
                            u"(http://dsc(\\d+)?.taobao(cdn)?.com.*?)[',\"]"});
    EXPECT_EQ(descriptionAddress, Q(item["description_address"]));
    const std::optional<TWorldAnswer> description = Fetch(world, descriptionAddress);
    ASSERT_TRUE(description && description->status == 200);
    const QString fragment = Q(item["description"]);
    // The description document is either the bare fragment or a script assigning it to desc, as
    // description_wrapped says.
    EXPECT_EQ(description->text, item["description_wrapped"].get<bool>()
                                     ? u"var desc='"_s + fragment + u"';"_s
                                     : fragment);
}

// Runs the whole walk for three seeds, so no check leans on one generated world. The pages map
// counts items by page kind and variant, for example "on_sale tmall".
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
        // Each world must hold at least 400 items and exactly one delisted, one snapshot and one
        // missing page of the "taobao" variant. It must also hold at least 50 on-sale "tmall"
        // pages.
        EXPECT_GE(expected["items"].size(), 400u);
        EXPECT_EQ(pages["delisted taobao"], 1);
        EXPECT_EQ(pages["snapshot taobao"], 1);
        EXPECT_EQ(pages["missing taobao"], 1);
        EXPECT_GE(pages["on_sale tmall"], 50);
    }
}

// Reads a string key with an empty default, so kinds can test keys that only some items carry
// without failing on their absence.
std::string Text(const TJson& item, const char* key)
{
    return item.value(key, std::string());
}

// Every world holds each kind of item the item job must get through, so that the expectations
// above cover them whatever the seed.
TEST(WorldItemsTest, EveryWorldHoldsEveryKindOfItem)
{
    struct TKind
    {
        const char* name;
        std::function<bool(const TJson& item)> is;
    };
    // Matches items behind the named jump whose target page is of the given variant.
    const auto jump = [](const char* name, const char* variant) {
        return [name, variant](const TJson& item) {
            return Text(item, "jump") == name && item["variant"] == variant;
        };
    };
    // Matches items whose key holds non-empty text.
    const auto shows = [](const char* key) {
        return [key](const TJson& item) { return !Text(item, key).empty(); };
    };
    // Matches on-sale items by their raw location text and the province a reader must derive from
    // it. The "no location" kind pairs empty text with a non-empty province.
    const auto located = [](const char* text, const char* province) {
        return [text, province](const TJson& item) {
            return item["page"] == "on_sale" && Text(item, "location") == text &&
                   Text(item, "province") == province;
        };
    };
    // A missing free_shipping key defaults to the opposite of the wanted value, so items without
    // it never count. For example, shipping("taobao", true) needs the key present and true.
    const auto shipping = [](const char* variant, bool free) {
        return [variant, free](const TJson& item) {
            return item["variant"] == variant && item.value("free_shipping", !free) == free;
        };
    };
    const TKind kinds[] = {
        {"featured jump to a Taobao item", jump("featured", "taobao")},
        {"featured jump to a Tmall item", jump("featured", "tmall")},
        {"featured jump of the ai host to a Taobao item", jump("ai_featured", "taobao")},
        {"featured jump of the ai host to a Tmall item", jump("ai_featured", "tmall")},
        {"group buy on its detail host",
         [](const TJson& item) {
             return Text(item, "address").starts_with("http://detail.ju.taobao.com/home.htm?id=");
         }},
        {"group buy on its tg path",
         [](const TJson& item) {
             return Text(item, "address").starts_with("http://ju.taobao.com/tg/home.htm?id=");
         }},
        {"script to the Tmall page", jump("tmall_script", "tmall")},
        {"script to the meal page", jump("meal_script", "taobao")},
        {"redirect to a foreign host",
         [](const TJson& item) {
             return item["page"] == "foreign" && Text(item, "failure") == "foreign_host";
         }},
        {"limited-time discount", shows("discount_price")},
        {"limited-time discount on half a cent",
         [](const TJson& item) {
             // A missing price or discount reads as an empty string, and ParseMoney's nullopt or
             // toLongLong's 0 then rules the item out.
             const std::optional<TMoney> price = ParseMoney(Q(item.value("price", "")));
             const qint64 discount = Q(item.value("discount", "")).toLongLong();
             // Picks items where units/100 times the discount leaves exactly 500 modulo 1000. That
             // is the halfway case the kind's name refers to, which the rounding in Discounted
             // must settle.
             return price && discount > 0 && price->units / 100 * discount % 1000 == 500;
         }},
        {"member price", shows("vip_price")},
        {"shop VIP price", shows("shop_vip_price")},
        {"price in the subtitle", shows("subtitle_price")},
        {"auction", [](const TJson& item) { return item.value("auction", false); }},
        {"three-character province", located("黑龙江哈尔滨", "黑龙江")},
        {"three-character province, two-character city", located("内蒙古包头", "内蒙古")},
        {"two-character location", located("上海", "上海")},
        {"no location", located("", "北京")},
        {"no quantity",
         [](const TJson& item) {
             // The default "-" keeps items without a quantity key out, so only an explicitly empty
             // quantity counts.
             return item["page"] == "on_sale" && item.value("quantity", "-") == "";
         }},
        {"free shipping on Taobao", shipping("taobao", true)},
        {"free shipping on Tmall", shipping("tmall", true)},
        {"express fee on Taobao", shipping("taobao", false)},
        {"express fee on Tmall", shipping("tmall", false)},
        {"express fee on the page", shows("page_express_fee")},
        {"express fee of 0 on the page without free shipping",
         [](const TJson& item) {
             // Defaulting free_shipping to true rules out items that lack the key.
             return Text(item, "page_express_fee") == "0.00" && !item.value("free_shipping", true);
         }},
        {"wireless with voice and summary",
         [](const TJson& item) {
             // Both the voice element and the short-description element must occur in the same
             // wireless text.
             const std::string wireless = Text(item, "wireless");
             return wireless.find("<voice>") != std::string::npos &&
                    wireless.find("<shortDesc>") != std::string::npos;
         }},
        {"SKUs on a Taobao page",
         [](const TJson& item) {
             return item["variant"] == "taobao" && !Text(item, "sku_props").empty();
         }},
        {"SKUs on a Tmall page",
         [](const TJson& item) {
             return item["variant"] == "tmall" && !Text(item, "sku_props").empty();
         }},
        {"Tmall SKU prices in cents beside yuan",
         [](const TJson& item) { return item.value("cent_sku_prices", false); }},
        {"Tmall SKU the detail document gives no stock",
         [](const TJson& item) { return item.value("sku_stock_missing", false); }},
        {"wireless with a quote",
         [](const TJson& item) { return Text(item, "wireless").find('"') != std::string::npos; }},
    };
    // The same seeds as the page walk, so every kind is present in each world that walk checks.
    for (unsigned seed : {kSeed, 1u, 77u}) {
        SCOPED_TRACE(seed);
        const TJson expected = TMarketWorld(seed).Expected();
        for (const TKind& kind : kinds) {
            EXPECT_TRUE(std::any_of(expected["items"].begin(), expected["items"].end(), kind.is))
                << kind.name;
        }
    }
}

// The world on a loopback port as an HTTP proxy, for the readers that fetch through a client.
class TWorldProxy final
{
public:
    // Serves every GET by handing the request target to the world. A client going through a proxy
    // sends absolute addresses, so the target is the full address the world answers. The world is
    // captured by reference and must outlive the proxy.
    explicit TWorldProxy(TMarketWorld& world)
    {
        // One request per connection, so each client request opens a connection of its own.
        m_server.set_keep_alive_max_count(1);
        m_server.Get(".*", [&world](const httplib::Request& request, httplib::Response& response) {
            const std::optional<TMarketAnswer> answer = world.Answer(
                shopharvest::test::WorldRequest(QString::fromStdString(request.target)));
            // Addresses the world has no answer for become a bare 404.
            if (!answer) {
                response.status = 404;
                return;
            }
            response.status = answer->status;
            for (const auto& [name, value] : answer->headers)
                response.set_header(name, value);
            response.set_content(answer->body, answer->contentType);
        });
        // Binds a free loopback port before the thread starts, so the port is known here and the
        // probe can connect at once.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind runs the accept loop on its own thread until stop. The thread captures
        // this, which is why the proxy cannot be copied.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Answered only once the server accepts, so that Stop in the destructor finds it
        // running.
        httplib::Client probe("127.0.0.1", m_port);
        // Ready is true when the probe got any HTTP answer at all, a 404 included.
        m_ready = bool(probe.Get("/"));
    }
    ~TWorldProxy()
    {
        // stop ends listen_after_bind so the thread can be joined; joining first would block for
        // good.
        m_server.stop();
        m_thread.join();
    }
    TWorldProxy(const TWorldProxy&) = delete;
    TWorldProxy& operator=(const TWorldProxy&) = delete;

    bool Ready() const { return m_ready; }
    TFetchSettings ClientSettings() const
    {
        TFetchSettings settings;
        // Routes the client's requests through the proxy at the bound loopback port.
        settings.proxy = {2, u"127.0.0.1"_s, m_port, {}, {}};
        return settings;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_ready = false;
};

// Builds the wireless description of every item that has a "wireless" key, through a real HTTP
// client and the proxy. It then checks that an unknown id fails with the Wireless error kind.
TEST(WorldItemsTest, WirelessDescriptionsReadAsTheWorldExpects)
{
    TMarketWorld world(kSeed);
    // Declared after the world, so it is destroyed first and its handler never outlives the world
    // it captures.
    TWorldProxy proxy(world);
    ASSERT_TRUE(proxy.Ready());
    THttpClient client(proxy.ClientSettings());
    const TDescriptionOptions options{.customArea = false, .wireless = true};
    // Discards the builder's log entries.
    const TDescriptionLog quiet = [](const TWorkerLog&) {};
    const TJson expected = world.Expected();
    size_t read = 0;
    for (const TJson& item : expected["items"]) {
        if (!item.contains("wireless"))
            continue;
        SCOPED_TRACE(item["address"].get<std::string>());
        const TResult<QString, TDescriptionError> wireless =
            BuildWirelessDescription(client, options, quiet, Q(item["id"]));
        // Stops at the first failing item and prints the builder's error text.
        ASSERT_TRUE(wireless.Ok()) << wireless.ErrorText().toStdString();
        // Raw: the save file's layout doubles the quotes of its wireless column.
        EXPECT_EQ(wireless.Value(), Q(item["wireless"]));
        ++read;
    }
    // At least 400 items must carry a wireless description, so the loop cannot pass by skipping
    // most of them.
    EXPECT_GE(read, 400u);
    const TResult<QString, TDescriptionError> unknown =
        BuildWirelessDescription(client, options, quiet, u"1");
    ASSERT_FALSE(unknown.Ok());
    EXPECT_EQ(unknown.ErrorKind(), TDescriptionError::Wireless);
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
    // Each marker is a literal piece of text that some reader looks for; the name says which field
    // and which form.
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
        {"featured item", u"class=\"featuredTitle\""},
        {"featured item of the ai host", u"id=\"aitaobao_featuredItem\""},
        {"group buy's item link", u"查看宝贝详情"},
        {"script to the Tmall page",
         u"window.location.href='http://detail.tmall.com/item.htm'+window.location.search"},
        {"script to the meal page",
         u"window.location.href='http://meal.taobao.com/item.htm'+window.location.search"},
        {"limited-time discount", u"valLimitPromInfo: {"},
        {"member prices", u"valVipPrices:{\"V1会员价\": \""},
        {"shop VIP document", u"shopVipUrl: \"http:\\/\\/"},
        {"price in the subtitle", u" 仅售 "},
        {"auction document", u"\"http://paimai.taobao.com/module/get_auction_basic.htm?"},
        {"express fee on the page", u"<span>快递：</span>"},
        {"SKU map", u"skuMap     : {\";20509:"},
        {"SKU map in cents", u"\"priceCent\":\""},
        {"sale-property values", u"<li data-value=\"1627207:"},
    };
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    // Keyed by the name pointers of kMarkers. Both loops walk the same array, so each entry always
    // reaches the same counter.
    std::map<const char*, int> seen;
    for (const TJson& item : expected["items"]) {
        // Pages are fetched at the item's own address, so jump entry pages and the missing item's
        // answer are scanned too. This is how the featured and script markers can occur.
        const std::optional<TWorldAnswer> fetch = Fetch(world, Q(item["address"]));
        ASSERT_TRUE(fetch);
        for (const TMarker& marker : kMarkers)
            seen[marker.name] += fetch->text.contains(marker.text) ? 1 : 0;
    }
    for (const TMarker& marker : kMarkers)
        EXPECT_GT(seen[marker.name], 0) << marker.name;
}

// The world must answer 200 only where an item page exists. Wrong hosts, unknown or absent ids,
// and jump pages of no item must answer 404.
TEST(WorldItemsTest, AddressesWithoutAPageAnswerNotFound)
{
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    QString taobao;
    QString tmall;
    for (const TJson& item : expected["items"]) {
        // Direct on-sale items only; the last one found of each variant wins.
        if (item["page"] != "on_sale" || item.contains("jump"))
            continue;
        (item["variant"] == "tmall" ? tmall : taobao) = Q(item["address"]);
    }
    ASSERT_FALSE(taobao.isEmpty() || tmall.isEmpty());
    QString hall;
    for (const TJson& list : expected["lists"]) {
        // The first item link on the first page of the phone-hall list. It stays empty if the list
        // is absent, and its case then fails.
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
        {"Taobao item without a meal page on the meal host",
         u"http://meal.taobao.com/item.htm?id="_s + AddressItemId(taobao), 404},
        {"featured page of no item", u"http://re.taobao.com/eauction?e=1&ptype=100"_s, 404},
        {"group buy of no item", u"http://detail.ju.taobao.com/home.htm?id=1"_s, 404},
        {"group buy id that is an item id",
         u"http://ju.taobao.com/tg/home.htm?id="_s + AddressItemId(taobao), 404},
    };
    // ASSERT_TRUE only needs some answer; the status is what each case checks.
    for (const TCase& c : cases) {
        const std::optional<TWorldAnswer> fetch = Fetch(world, c.address);
        ASSERT_TRUE(fetch) << c.name;
        EXPECT_EQ(fetch->status, c.status) << c.name;
    }
}

} // namespace

namespace {

// Every item with attribute lines gets, from its page, its category's property file as the
// marketplace's property tool serves it and its category's sale-property file, the
// properties the world says a reader finds: the property step, the sale-property-file step,
// the SKU list and the sale-value checks in the order the item job runs them. The sale
// values the seller typed become user-defined values where the category's file lists no
// values of their property (cut to 16 GBK bytes) and leave every column where it does.
TEST(WorldItemsTest, ItemPropertiesFromThePropertyFileAreTheWorldsExpected)
{
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    int checked = 0;
    int withInput = 0;
    int userDefined = 0;
    int typedButListed = 0;
    int cut = 0;
    int notes = 0;
    // Counters for the paths that each must occur at least once in this world.
    for (const TJson& item : expected["items"]) {
        // Items behind a jump are read at the page the jump leads to, as the item job does.
        if (!item.contains("properties") || item.contains("jump") ||
            Q(item["properties"]["file"]["cate_props"]).isEmpty())
            continue;
        const QString id = Q(item["id"]);
        SCOPED_TRACE(id.toStdString());
        const bool tmall = Q(item["variant"]) == u"tmall";
        // The page is fetched at its variant's canonical address built from the id, not at the
        // listed address.
        const std::optional<TWorldAnswer> page =
            Fetch(world, ExpandHosts(tmall ? u"http://detail.⟨mall⟩.com/item.htm?id="
                                           : u"http://item.⟨market⟩.com/item.htm?id=") +
                             id);
        ASSERT_TRUE(page);
        const QString category = Q(item["category_id"]);
        // The category's property file comes from the property tool for the item's category. A
        // parse failure stops the test with its error text.
        const std::optional<TWorldAnswer> fileText = AnswerFromWorld(
            world, u"http://api.taobao.com/apitools/ajax_props.do?act=props&cid="_s + category,
            true);
        ASSERT_TRUE(fileText);
        const TResult<TPropertyFile> file = ParsePropertyFile(fileText->text);
        ASSERT_TRUE(file.Ok()) << file.ErrorText().toStdString();
        // The sale-property file is fetched from a separate service for the same category.
        const std::optional<TWorldAnswer> saleFile = AnswerFromWorld(
            world, u"http://props.shopharvest.invalid/tbcat2.aspx?cid="_s + category, true);
        ASSERT_TRUE(saleFile);

        TItemRecord record;
        record.input.PageHtml = page->text;
        record[TColumnField::price] = Q(item["price"]);
        // The page's sale values follow the attribute lines' pairs, as the property step
        // appends them.
        record[TColumnField::cateProps] =
            PropertiesFromFile(file.Value(), record, 0) +
            ExtractByPattern(page->text, u"data-value=\"(\\d+:\\d+)\"", u"$1;");
        // The sale-property list must be on the record before the aliases and the SKU list use it.
        record.work.SalePropFileList = SalePropertiesOfFile(saleFile->text);
        // Aliases from the sale-property file are applied before the SKU list is built, in the
        // item job's order.
        ASSERT_TRUE(ApplySalePropertyFileAliases(saleFile->text, record).Ok());
        if (tmall) {
            const std::optional<TWorldAnswer> detail = Fetch(world, Q(item["detail_address"]));
            ASSERT_TRUE(detail);
            ReadDetailSkuStock(detail->text, record.work.DetailSkuMap);
        }
        // The SKU list is built before the sale values are fixed. Swapping the two steps would
        // test an order other than the item job's.
        BuildSkuList(record, TSkuOptions{}, TSkuRules{}, tmall);
        FixSalePropertyValues(record, TSkuOptions{});

        const TJson& want = item["properties"]["file"];
        // Maps each key of the expected property block to the record column it must match.
        const struct
        {
            const char* key;
            TColumnField field;
        } kColumns[] = {
            {"cate_props", TColumnField::cateProps},
            {"input_pids", TColumnField::inputPids},
            {"input_values", TColumnField::inputValues},
            {"prop_alias", TColumnField::propAlias},
            {"input_custom_cpv", TColumnField::input_custom_cpv},
            {"cpv_memo", TColumnField::cpv_memo},
            {"sku_props", TColumnField::skuProps},
        };
        for (const auto& column : kColumns)
            EXPECT_EQ(record[column.field], Q(want[column.key])) << column.key;
        // The property block's SKUs must equal the item-level sku_props, so both expectations
        // describe one result.
        EXPECT_EQ(Q(want["sku_props"]), Q(item["sku_props"]));
        ++checked;
        // A comma in input_pids means more than one input property.
        withInput += Q(want["input_pids"]).contains(u',') ? 1 : 0;
        const QString custom = Q(want["input_custom_cpv"]);
        // An input_custom_cpv containing ":-1001:" counts as a user-defined value.
        userDefined += custom.contains(u":-1001:") ? 1 : 0;
        // Counts items whose user-defined text holds one of these fixed fragments, which this test
        // takes as the cut forms of long typed values.
        cut += custom.contains(u"雾霾蓝渐变色系列;") || custom.endsWith(u"雾霾蓝渐变色系列") ||
                       custom.contains(u"Morandi灰蓝色经")
                   ? 1
                   : 0;
        notes += Q(want["cpv_memo"]).isEmpty() ? 0 : 1;
        // A typed value the category's sale-property file lists values for leaves every
        // column: the page names it, the expected columns do not.
        typedButListed += custom.isEmpty() && Q(item["page_sku_props"]).contains(u"1627207:11") &&
                                  !Q(want["sku_props"]).contains(u"1627207:11")
                              ? 1
                              : 0;
    }
    // Every counter must be non-zero, so input properties, user-defined values, listed typed
    // values, cutting and notes each occur in this seed's world.
    EXPECT_GT(checked, 20);
    EXPECT_GT(withInput, 0); // some brands are not in the file
    EXPECT_GT(userDefined, 0);
    EXPECT_GT(typedButListed, 0);
    EXPECT_GT(cut, 0);
    EXPECT_GT(notes, 0);
}

// The colour values of the sale-property list carry their swatch images as marketplace item
// pages write them (a background of the value's link); the image list a reader takes from
// the colour list, and each value's pair beside its image, are the world's, and the world
// serves each image as a JPEG, as the file and at the thumbnail size the page asks for.
TEST(WorldItemsTest, ColourValuesCarryTheirSwatchImages)
{
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    int withImages = 0;
    for (const TJson& item : expected["items"]) {
        // Only direct items that show sale properties on their page.
        if (item.value("page_sku_props", std::string()).empty() || item.contains("jump"))
            continue;
        const QString id = Q(item["id"]);
        SCOPED_TRACE(id.toStdString());
        const std::optional<TWorldAnswer> page =
            Fetch(world, ExpandHosts(Q(item["variant"]) == u"tmall"
                                         ? u"http://detail.⟨mall⟩.com/item.htm?id="
                                         : u"http://item.⟨market⟩.com/item.htm?id=") +
                             id);
        ASSERT_TRUE(page);
        // The colour list runs from a data-property whose value holds the colour word within ten
        // characters, up to the list's closing </ul>. kFirstOnly keeps the first such list, and a
        // page without one fails the assert.
        const QString block = ExtractByPattern(
            page->text, u"data-property=\".{0,10}?颜色(.*?)</ul>", u"$1", kFirstOnly);
        ASSERT_FALSE(block.isEmpty());
        // Matches both background and background-image, with optional quotes around the url. The
        // url is the third group of the combined pattern below.
        const QString background = u"background(-image)?:\\s*url\\(['\"]?(.*?)['\"]?\\)"_s;
        QStringList shown;
        QStringList pairs;
        for (const QString& value :
             ExtractPieces(block, QString(u"data-value=\"(.*?)\".*?"_s + background), u"$1\t$3")) {
            pairs.append(value.section(u'\t', 0, 0));
            shown.append(value.section(u'\t', 1));
        }
        QStringList wantShown;
        QStringList wantPairs;
        for (const TJson& image : item["colour_images"]) {
            wantShown.append(Q(image["shown"]));
            wantPairs.append(Q(image["value"]));
            // The file the thumbnail is made of: the size suffix dropped, the scheme added.
            EXPECT_EQ(u"http:"_s + ReplaceByPattern(Q(image["shown"]), u"_\\d+x\\d+(q\\d+)?(.jpg)?",
                                                    u"", false),
                      Q(image["address"]));
            // Both the full file and the thumbnail must answer as a JPEG. The status, the content
            // type and the JPEG start-of-image bytes are checked.
            for (const QString& address :
                 QStringList{Q(image["address"]), u"http:"_s + Q(image["shown"])}) {
                const std::optional<TMarketAnswer> file = world.Answer(test::WorldRequest(address));
                ASSERT_TRUE(file) << address.toStdString();
                EXPECT_EQ(file->status, 200);
                EXPECT_EQ(file->contentType, "image/jpeg");
                EXPECT_TRUE(file->body.starts_with("\xff\xd8\xff")) << address.toStdString();
            }
        }
        // The images and pairs must come in the page's order, matching the world's list entry for
        // entry.
        EXPECT_EQ(shown, wantShown);
        EXPECT_EQ(pairs, wantPairs);
        withImages += wantShown.isEmpty() ? 0 : 1;
    }
    // More than five items in this seed must carry swatch images.
    EXPECT_GT(withImages, 5);
    // An image the page does not show is not there.
    const std::optional<TMarketAnswer> none =
        world.Answer(test::WorldRequest(u"http://img.alicdn.com/imgextra/i1/1/colour_28320.jpg"_s));
    // Either no answer at all or a 404 is accepted.
    EXPECT_TRUE(!none || none->status == 404);
}

// The size an image file's header states (JPEG: its first frame header); nullopt when the
// bytes are none of the four seller-tool types.
std::optional<std::pair<int, int>> HeaderSize(const std::string& bytes)
{
    // Reads a byte as unsigned, so values above 127 do not sign-extend when shifted.
    const auto at = [&bytes](size_t i) { return unsigned(static_cast<unsigned char>(bytes[i])); };
    // At least 26 bytes, enough for every fixed-offset read below.
    if (bytes.size() < 26)
        return std::nullopt;
    // The type is decided from the first two bytes alone.
    switch (ImageTypeOf(QByteArrayView(bytes.data(), 2))) {
    case TImageType::Png:
        // PNG: big-endian width then height at bytes 16 to 23, inside the IHDR chunk that follows
        // the signature.
        return std::pair(int(at(16) << 24 | at(17) << 16 | at(18) << 8 | at(19)),
                         int(at(20) << 24 | at(21) << 16 | at(22) << 8 | at(23)));
    case TImageType::Gif:
        // GIF: little-endian 16-bit width and height right after the six-byte signature.
        return std::pair(int(at(6) | at(7) << 8), int(at(8) | at(9) << 8));
    case TImageType::Bmp:
        // BMP: width and height from the low two bytes of the little-endian fields at offsets 18
        // and 22.
        return std::pair(int(at(18) | at(19) << 8), int(at(22) | at(23) << 8));
    case TImageType::Jpeg:
        // JPEG: walks segments from just after the start-of-image marker. Each segment starts with
        // 0xFF, a marker byte, then a big-endian length that counts itself. Any other byte where a
        // segment should start ends the search.
        for (size_t i = 2; i + 8 < bytes.size();) {
            if (at(i) != 0xff)
                return std::nullopt;
            // SOF0 or SOF2, baseline or progressive: height at offset 5, width at offset 7, and
            // the result stays width first.
            if (at(i + 1) == 0xc0 || at(i + 1) == 0xc2)
                return std::pair(int(at(i + 7) << 8 | at(i + 8)), int(at(i + 5) << 8 | at(i + 6)));
            // Skips the two marker bytes plus the stated length; a segment at 2 of length 16 moves
            // the walk to 20. The loop guard stops before any read could pass the end.
            i += 2 + (at(i + 2) << 8 | at(i + 3));
        }
        return std::nullopt;
    case TImageType::Other:
        break;
    }
    return std::nullopt;
}

// The gallery of every item page, as the main-image reader finds it and normalises it, is
// the world's "main" list; every written form occurs, and each picture answers as "rung" and
// "failsOnce" say: the original or, when it is missing, the 720x720 file, whose first request
// fails when the picture fails once.
TEST(WorldItemsTest, GalleriesAnswerAsTheWorldExpects)
{
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    std::set<QString> forms;
    std::set<QString> schemes;
    std::map<std::string, int> answers;
    for (const TJson& item : expected["items"]) {
        const TJson& main = item["images"]["main"];
        // Only on-sale and delisted pages have a gallery; every other item's main list must be
        // empty.
        if (item["page"] != "on_sale" && item["page"] != "delisted") {
            EXPECT_TRUE(main.empty());
            continue;
        }
        if (item.contains("jump"))
            continue;
        SCOPED_TRACE(Text(item, "id"));
        const std::optional<TWorldAnswer> page =
            Fetch(world, ExpandHosts(Q(item["variant"]) == u"tmall"
                                         ? u"http://detail.⟨mall⟩.com/item.htm?id="
                                         : u"http://item.⟨market⟩.com/item.htm?id=") +
                             Q(item["id"]));
        ASSERT_TRUE(page && page->status == 200);
        // The reader's list needs one entry per expected picture, and every gallery holds one to
        // six.
        const QStringList found = ExtractMainImages(page->text, 0);
        ASSERT_EQ(found.size(), qsizetype(main.size()));
        ASSERT_TRUE(main.size() >= 1 && main.size() <= 6);
        const QString& text = page->text;
        // Records which written forms of the gallery occur on this page. The final check needs all
        // six across the world.
        for (const auto& [form, marker] :
             {std::pair(u"thumpic"_s, u"id=\"J_thumpic\""_s),
              {u"lazyload"_s, u"data-ks-lazyload=\""_s},
              {u"data-src"_s, u"<img data-src=\""_s},
              {u"background"_s, u"style=\"background: url("_s},
              {u"background-image"_s, u"style=\"background-image:url("_s},
              {u"src"_s, u"<a href=\"#\"><img src=\""_s}}) {
            if (text.contains(marker))
                forms.insert(form);
        }
        for (qsizetype n = 0; n < found.size(); ++n) {
            const TJson& picture = main[size_t(n)];
            // The text before "//" is the scheme with its colon, or empty for a scheme-relative
            // address.
            schemes.insert(found[n].section(u"//"_s, 0, 0));
            const TResult<QString> address = NormalizeImageAddress(found[n]);
            ASSERT_TRUE(address);
            EXPECT_EQ(address.Value(), Q(picture["address"]));
            // The "720x720" rung means the original is missing, and the picture is fetched at the
            // normalised address with the 720x720 suffix appended.
            const bool missing = picture["rung"] == "720x720";
            const QString last = missing ? address.Value() + u"_720x720.jpg"_s : address.Value();
            if (missing) {
                // The missing original must answer 404, so a reader has to step down to the
                // smaller file.
                const auto original = world.Answer(test::WorldRequest(address.Value()));
                EXPECT_TRUE(original && original->status == 404);
            }
            // The world keeps state between requests. The first request for a failing picture gets
            // 503, so this must run before the successful request below.
            if (picture["failsOnce"].get<bool>()) {
                const auto failed = world.Answer(test::WorldRequest(last));
                ASSERT_TRUE(failed);
                EXPECT_EQ(failed->status, 503);
            }
            const auto file = world.Answer(test::WorldRequest(last));
            ASSERT_TRUE(file);
            EXPECT_EQ(file->status, 200);
            EXPECT_EQ(file->contentType, "image/jpeg");
            // The header size must be readable, and for the 720x720 file it must be exactly 720 by
            // 720.
            const auto size = HeaderSize(file->body);
            ASSERT_TRUE(size);
            if (missing) {
                EXPECT_EQ(*size, std::pair(720, 720));
            }
            // Answered once, every later request succeeds.
            EXPECT_EQ(world.Answer(test::WorldRequest(last))->status, 200);
            // Counts pictures by rung and failure. The keys are "" for an original that answers at
            // once, "720x720", " fails once" and "720x720 fails once", each needed at least five
            // times.
            ++answers[picture["rung"].get<std::string>() +
                      (picture["failsOnce"].get<bool>() ? " fails once" : "")];
        }
    }
    EXPECT_EQ(forms.size(), 6u);
    EXPECT_EQ(schemes, (std::set<QString>{u""_s, u"http:"_s, u"https:"_s}));
    for (const char* kind : {"", "720x720", " fails once", "720x720 fails once"})
        EXPECT_GE(answers[kind], 5) << kind;
}

// The images of the descriptions and wireless descriptions stand in them as the world lists
// them, and answer with the type and size it gives; every case a description-image download
// must get through occurs, a few items carry them and most keep one picture.
TEST(WorldItemsTest, DescriptionImagesAnswerAsTheWorldExpects)
{
    TMarketWorld world(kSeed);
    const TJson expected = world.Expected();
    std::set<std::string> types;
    std::map<std::string, int> itemsOfAddress;
    int rich = 0;
    int withPage = 0;
    bool offMarket = false;
    bool secure = false;
    bool large = false;
    for (const TJson& item : expected["items"]) {
        if (!item.contains("description"))
            continue;
        SCOPED_TRACE(Text(item, "address"));
        const TJson& images = item["images"];
        // Counts items with a wireless description, and items whose description holds more than
        // one image.
        withPage += item.contains("wireless") ? 1 : 0;
        rich += images["description"].size() > 1 ? 1 : 0;
        for (const char* part : {"description", "wireless"}) {
            for (const TJson& image : images[part]) {
                const std::string address = image["address"];
                SCOPED_TRACE(address);
                if (std::string(part) == "description") {
                    // Each description image must appear in the description text, and the
                    // per-address count finds addresses shared between items.
                    EXPECT_NE(Text(item, "description").find(address), std::string::npos);
                    ++itemsOfAddress[address];
                } else {
                    // Wireless images must appear wrapped in bare <img> elements.
                    EXPECT_NE(Text(item, "wireless").find("<img>" + address + "</img>"),
                              std::string::npos);
                }
                types.insert(image["type"]);
                // An address on neither of the two image hosts counts as off the market. An https
                // address and the 790 by 1000 size must each occur too.
                offMarket |= address.find("alicdn.com") == std::string::npos &&
                             address.find("taobaocdn.com") == std::string::npos;
                secure |= address.starts_with("https://");
                large |= image["width"] == 790 && image["height"] == 1000;
                const auto file = world.Answer(test::WorldRequest(QString::fromStdString(address)));
                ASSERT_TRUE(file);
                // Images the world marks as not served must answer 404 and are checked no further.
                if (!image["served"].get<bool>()) {
                    EXPECT_EQ(file->status, 404);
                    continue;
                }
                EXPECT_EQ(file->status, 200);
                // Served bodies stay small: under 20000 bytes for 790-wide images and under 4000
                // otherwise.
                EXPECT_LT(file->body.size(), image["width"] == 790 ? 20000u : 4000u);
                const std::string type = image["type"];
                const TImageType content = ImageTypeOf(QByteArrayView(file->body.data(), 2));
                // HeaderSize has no WebP case, so WebP is checked by its RIFF container and its
                // WEBP tag instead.
                if (type == "webp") {
                    EXPECT_TRUE(file->body.starts_with("RIFF"));
                    EXPECT_EQ(file->body.substr(8, 4), "WEBP");
                    continue;
                }
                // The type each listed kind's first two bytes must show. "none", "bad" and "jpg"
                // all start like a JPEG, and "huge" like a PNG. kContent.at throws for a type
                // missing from the map.
                const std::map<std::string, TImageType> kContent = {
                    {"jpg", TImageType::Jpeg}, {"none", TImageType::Jpeg},
                    {"bad", TImageType::Jpeg}, {"png", TImageType::Png},
                    {"huge", TImageType::Png}, {"gif", TImageType::Gif},
                    {"bmp", TImageType::Bmp}};
                EXPECT_EQ(content, kContent.at(type));
                // A "bad" body starts like a JPEG, but HeaderSize must find no frame header in it.
                if (type == "bad") {
                    EXPECT_FALSE(HeaderSize(file->body));
                    continue;
                }
                EXPECT_EQ(HeaderSize(file->body),
                          std::pair(image["width"].get<int>(), image["height"].get<int>()));
            }
        }
        // Only "<img>address</img>" is a wireless image; "<img size=...>" is not.
        EXPECT_EQ(QString::fromStdString(Text(item, "wireless")).count(u"<img>"_s),
                  qsizetype(images["wireless"].size()));
    }
    // All eight types must occur across the world's descriptions.
    EXPECT_EQ(types,
              (std::set<std::string>{"jpg", "png", "gif", "bmp", "webp", "none", "bad", "huge"}));
    EXPECT_TRUE(offMarket);
    EXPECT_TRUE(secure);
    EXPECT_TRUE(large);
    // Exactly one description address is shared, and by exactly two items.
    EXPECT_EQ(std::count_if(itemsOfAddress.begin(), itemsOfAddress.end(),
                            [](const auto& address) { return address.second == 2; }),
              1);
    EXPECT_GE(rich, 8);
    // Fewer than one in eight items with a wireless description may carry more than one
    // description image; with 100 such items, at most 12.
    EXPECT_LT(rich * 8, withPage);
}

// The property services answer their faults on request, each in the form a reader knows.
TEST(WorldItemsTest, PropertyServicesAnswerTheirFaults)
{
    TMarketWorld world(kSeed);
    struct TCase
    {
        const char* name;
        QString address;
        QStringView marker; // empty: the answer holds no property file
    };
    // Faults are requested through a fault parameter in the address, and a missing category id is
    // a case of its own.
    const TCase cases[] = {
        {"limited",
         u"http://api.taobao.com/apitools/ajax_props.do?act=props&cid=1512&fault=limited"_s,
         u"error_code_invalid_request"},
        {"fatal",
         u"http://dev.open.taobao.com/api_tool/props/ajaxProps.php?action=props&cid=1512&fault=fatal"_s,
         u"Fatal error"},
        {"error_response",
         u"http://api.taobao.com/apitools/ajax_props.do?act=props&cid=1512&fault=error_response"_s,
         u"\"code\":7"},
        {"empty", u"http://props.shopharvest.invalid/cat.aspx?cid=1512&fault=empty"_s, u""},
        {"no category", u"http://props.shopharvest.invalid/cat.aspx?cid="_s, u""},
    };
    for (const TCase& c : cases) {
        const std::optional<TMarketAnswer> answer = world.Answer(test::WorldRequest(c.address));
        ASSERT_TRUE(answer) << c.name;
        // The body is decoded as UTF-8 for these checks.
        const QString text = QString::fromUtf8(answer->body);
        // No fault answer may parse as a property file, and where a marker is given the answer
        // must carry it.
        EXPECT_FALSE(IsPropertyFileText(text)) << c.name;
        if (!c.marker.isEmpty()) {
            EXPECT_TRUE(text.contains(c.marker)) << c.name;
        }
    }
    const std::optional<TMarketAnswer> sale = world.Answer(
        test::WorldRequest(u"http://props.shopharvest.invalid/tbcat2.aspx?cid=1512"_s));
    ASSERT_TRUE(sale);
    // The sale-property file of the same category must list exactly two sale properties.
    EXPECT_EQ(SalePropertiesOfFile(QString::fromUtf8(sale->body)).size(), 2);
}

} // namespace
