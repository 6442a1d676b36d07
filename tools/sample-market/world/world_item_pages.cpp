/*
 * Builds the item pages of the generated marketplace and renders them as HTML and JSON.
 * ItemPagesOf gives each distinct list item a seller and a page from PageOf, then calls
 * AddItemImages last. PageOf sets page sources and price and quantity forms in cycles by position,
 * and draws the other values from a random stream seeded separately from the lists. ItemPagesOf
 * also marks chosen first-page items of one list as delisted, snapshot or missing, and builds the
 * special items of kSpecials through MakeSpecial. The TItemPage methods derive each page's
 * addresses and side documents from its fields, and the pages namespace renders Taobao, Tmall,
 * snapshot and jump pages plus the documents their scripts point at.
 */
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "world_model.h"
#include "world_properties.h"
#include "world_text.h"

namespace shopharvest::market::world {

namespace {

using world_text::HtmlEscape;
using world_text::JsonEntityEscape;
using world_text::PriceWithCents;

// Address picks between these two forms by the item's mall flag. Jumps entered at the Taobao form
// use the first one.
constexpr char kTaobaoItem[] = "http://item.taobao.com/item.htm?id=";
constexpr char kTmallItem[] = "http://detail.tmall.com/item.htm?id=";

// The list whose first page holds the items with a special page, at these positions.
constexpr char kSpecialList[] = "search-html";
// index is a position within the first page of kSpecialList. Items at other positions keep the
// kind PageOf gave them.
constexpr struct
{
    size_t index;
    TItemPageKind kind;
} kSpecialItems[] = {
    {1, TItemPageKind::Delisted},
    {2, TItemPageKind::Snapshot},
    {3, TItemPageKind::Missing},
};

// ItemPagesOf makes one seller per nick, in this order.
constexpr const char* kNicks[] = {"小雅的衣橱",    "美丽 小铺",  "汉服旗舰店",   "博峰数码专营店",
                                  "tb_家居生活馆", "猫咪用品屋", "运动户外之家", "西湖龙井茶庄"};

// The location text after 所在地区 and the province and city a reader splits it into; an
// empty text is a page without a location, which the reader takes as 北京.
constexpr struct
{
    const char* text;
    const char* province;
    const char* city;
} kLocations[] = {
    {"浙江杭州", "浙江", "杭州"},
    {"黑龙江哈尔滨", "黑龙江", "哈尔滨"},
    {"上海", "上海", "上海"},
    {"广东 广州", "广东", "广州"},
    {"内蒙古呼和浩特", "内蒙古", "呼和浩特"},
    {"", "北京", "北京"},
};

// Drawn only for non-mall pages. An empty condition leaves out the 宝贝类型 line.
constexpr const char* kConditions[] = {"全新", "全新", "二手", "闲置", ""};
// An empty subtitle writes no subtitle paragraph at all.
constexpr const char* kSubtitles[] = {"限时包邮", "新品上市 买二送一", "", "", "店长推荐"};
constexpr const char* kDescriptionLines[] = {"实物拍摄，颜色以实物为准。", "七天无理由退换。",
                                             "现货当天发出。", "支持货到付款。"};
constexpr long long kCategories[] = {50010850,  50000671, 162104,   50012027,
                                     121434004, 50013228, 50025135, 1512};
constexpr const char* kWirelessSummaries[] = {"精选好物", "店铺热销", "新品首发"};

// The jump target of Foreign items; ForeignPage renders the page served there.
constexpr char kForeignPage[] = "http://www.example.com/landing.htm";

// A price a special item's page names besides its regular one.
enum class TPriceExtra
{
    None,
    Discount, // valLimitPromInfo
    Vip,      // valVipPrices
    ShopVip,  // shopVipUrl and its document
    Subtitle, // 仅售 ...元 in the subtitle
    Auction,  // the auction document
};

// The items the world adds beside its lists: every jump, then the pages with further prices.
// Their locations, fees and quantities cycle by position (see MakeSpecial).
constexpr struct
{
    TItemJump jump;
    bool mall;
    TPriceExtra price;
} kSpecials[] = {
    {TItemJump::Featured, false, TPriceExtra::None},
    {TItemJump::Featured, true, TPriceExtra::None},
    {TItemJump::AiFeatured, false, TPriceExtra::None},
    {TItemJump::AiFeatured, true, TPriceExtra::None},
    {TItemJump::GroupBuy, false, TPriceExtra::None},
    {TItemJump::GroupBuyTg, false, TPriceExtra::None},
    {TItemJump::TmallScript, true, TPriceExtra::None},
    {TItemJump::TmallScript, true, TPriceExtra::None},
    {TItemJump::MealScript, false, TPriceExtra::None},
    {TItemJump::MealScript, false, TPriceExtra::None},
    {TItemJump::Foreign, false, TPriceExtra::None},
    {TItemJump::Foreign, false, TPriceExtra::None},
    {TItemJump::None, false, TPriceExtra::Discount},
    {TItemJump::None, false, TPriceExtra::Discount},
    {TItemJump::None, false, TPriceExtra::Discount},
    {TItemJump::None, false, TPriceExtra::Vip},
    {TItemJump::None, false, TPriceExtra::Vip},
    {TItemJump::None, false, TPriceExtra::ShopVip},
    {TItemJump::None, false, TPriceExtra::ShopVip},
    {TItemJump::None, false, TPriceExtra::Subtitle},
    {TItemJump::None, true, TPriceExtra::Subtitle},
    {TItemJump::None, false, TPriceExtra::Auction},
    {TItemJump::None, false, TPriceExtra::Auction},
};

// The locations the special items cycle through: a three-character province, a two-character
// location, and none (read as 北京).
constexpr struct
{
    const char* text;
    const char* province;
    const char* city;
} kSpecialLocations[] = {
    {"黑龙江哈尔滨", "黑龙江", "哈尔滨"},
    {"内蒙古包头", "内蒙古", "包头"},
    {"上海", "上海", "上海"},
    {"", "北京", "北京"},
};

// The discounted items' prices and discounts: the first two show the rounding (849.15 cents
// down, 841.5 cents up); 0 cents keeps the drawn price.
constexpr struct
{
    // DiscountPrice turns these into prices. For example, 999 cents at 850 gives (849150 + 500) /
    // 1000 = 849 cents, and 990 at 850 gives 842 cents.
    long long cents;
    int discount;
} kDiscounts[] = {{999, 850}, {990, 850}, {0, 880}};

std::string N(long long value)
{
    return std::to_string(value);
}

// Shows the low price, or "low - high" when the page has a high price. The strong price,
// defaultItemPrice, the Tmall price panel and the snapshot all use it.
std::string PriceShown(const TItemPage& page)
{
    std::string text = PriceWithCents(page.item.cents);
    if (page.highCents > 0)
        text += " - " + PriceWithCents(page.highCents);
    return text;
}

std::string DescriptionHtml(const TItem& item, unsigned line)
{
    // The image address must stay equal to the desc_1 address AddItemImages registers. line
    // chooses one of the four sentences by modulo.
    return "<p>" + HtmlEscape(item.Title()) + "</p><p>" +
           kDescriptionLines[line % std::size(kDescriptionLines)] +
           "</p><p><img src=\"http://img.alicdn.com/imgextra/i" + N(item.id % 4 + 1) + "/" +
           N(item.id) + "/desc_1.jpg\"></p>";
}

// Slashes as a script writes them inside a JSON string: the reader removes the backslashes.
std::string EscapedSlashes(const std::string& address)
{
    std::string out;
    for (char c : address) {
        if (c == '/')
            out += '\\';
        out += c;
    }
    return out;
}

// The colours and sizes the items with sale properties choose from.
constexpr struct
{
    const char* vid;
    const char* name;
} kColours[] = {{"28320", "白色"}, {"28341", "黑色"}, {"3232480", "粉红色"}, {"28324", "黄色"}},
  kSizes[] = {{"28314", "S"}, {"28315", "M"}, {"28316", "L"}};

// Colours a seller typed instead of choosing them: one that fits the 16 bytes a colour note
// may hold, one that does not (nine Chinese characters), one that mixes Latin letters and
// Chinese characters past the limit, and a short one.
constexpr const char* kTypedColours[] = {"天空蓝", "雾霾蓝渐变色系列款式", "Morandi灰蓝色经典款",
                                         "奶茶色"};

// Two to four colours and two or three sizes, one SKU for each pair. The first colour costs
// the item's price and is in stock in every size, so that the item's price is its lowest SKU
// price; the others cost more and some are sold out. Taobao maps write the size before the
// colour; a reader puts the colour first. Two of three items add one or two colours the
// seller typed, which the marketplace numbers with value ids of its own; every other item
// shows a swatch image with each colour.
void AddSkus(TItemPage& page, unsigned k)
{
    // AddSkus is called only for positions with k % 5 == 3 (3, 8, 13, ...). chosen is 2 + k % 3,
    // so k = 3 picks two colours, k = 8 four and k = 13 three.
    std::vector<std::pair<std::string, std::string>> colours;
    const size_t chosen = 2 + k % 3;
    for (size_t c = 0; c < chosen; ++c)
        colours.push_back({kColours[c].vid, kColours[c].name});
    // round = k / 5 gives 0, 1, 2, 3, ... for k = 3, 8, 13, 18, so typed colours number 0, 1, 2,
    // 0, ... in turn.
    const unsigned round = k / 5;
    for (unsigned t = 0; t < round % 3; ++t) {
        // A typed value id is 1100000000 plus the item id's last seven digits times ten plus t,
        // e.g. item 123456789, t = 1 gives 1234567891.
        const long long vid = 1100000000LL + page.item.id % 10000000 * 10 + t;
        colours.push_back({N(vid), kTypedColours[(round + t) % std::size(kTypedColours)]});
        page.customValues.push_back("1627207:" + N(vid));
    }
    // Only items with an even id show colour swatches.
    page.colourImages = page.item.id % 2 == 0;
    const size_t sizes = 2 + (k / 5) % 2;
    for (size_t c = 0; c < colours.size(); ++c) {
        for (size_t s = 0; s < sizes; ++s) {
            const std::string colour = "1627207:" + colours[c].first + ";";
            const std::string size = std::string("20509:") + kSizes[s].vid + ";";
            TItemPage::TSku sku;
            sku.pairs = page.item.mall ? colour + size : size + colour;
            // Each later colour adds 10 yuan and each later size adds 1 yuan, e.g. c = 1, s = 2
            // adds 1200 cents.
            sku.cents = page.item.cents + (long long)(c * 1000 + s * 100);
            // The first colour's stock runs 1 to 9 and is never 0. Other colours cycle through 0
            // to 3, so some are sold out.
            sku.stock = c == 0 ? int(1 + (k + s) % 9) : int((k + c * 3 + s) % 4);
            page.skus.push_back(sku);
        }
    }
    if (page.item.mall) {
        page.centPrices = (k / 5) % 2 == 0;
        // The detail document leaves out the last SKU: its quantity stays 0.
        page.skus.back().stockListed = (k / 10) % 2 == 0;
    }
    // Colours are pushed before sizes, so saleValues stays grouped by property id, which
    // SalePropertyLists relies on.
    for (const auto& [vid, name] : colours)
        page.saleValues.push_back({"1627207:" + vid, name});
    for (size_t s = 0; s < sizes; ++s)
        page.saleValues.push_back({std::string("20509:") + kSizes[s].vid, kSizes[s].name});
}

TItemPage PageOf(const TItem& item, const TSeller& seller, int ordinal, std::mt19937& random)
{
    // Draws below a bound from the shared stream. The number and order of draws here decide every
    // later page, so adding or moving a draw changes all pages after this one.
    const auto next = [&random](unsigned below) { return unsigned(random() % below); };
    TItemPage page;
    page.item = item;
    page.seller = seller;
    const unsigned k = unsigned(ordinal);
    // The sources cycle by the item's position with moduli that share no factor, so that
    // every few dozen items show every combination a reader must get through.
    if (item.mall) {
        constexpr TTitleSource kTitles[] = {TTitleSource::ScriptJson, TTitleSource::DetailHeader,
                                            TTitleSource::MainTitle};
        // For mall pages, titles cycle by k % 3, price by (k / 3) % 2, quantity by k % 2, and nick
        // by (k / 2) % 3.
        page.titleSource = kTitles[k % 3];
        page.priceSource = (k / 3) % 2 == 0 ? TPriceSource::DefaultPrice : TPriceSource::AvgPrice;
        page.quantitySource = k % 2 == 0 ? TQuantitySource::Json : TQuantitySource::None;
        constexpr TNickSource kNicks[] = {TNickSource::ScriptQuoted, TNickSource::SellerObject,
                                          TNickSource::WangWang};
        page.nickSource = kNicks[(k / 2) % 3];
        page.categoryForm = 2;
    } else {
        // The cast takes the first four enumerators of TTitleSource in order.
        page.titleSource = TTitleSource(k % 4);
        constexpr TPriceSource kPrices[] = {TPriceSource::DefaultPrice, TPriceSource::StrPrice,
                                            TPriceSource::StrPriceRange, TPriceSource::AvgPrice,
                                            TPriceSource::StrPrice};
        // A list item that has its own high price always shows the string range form.
        page.priceSource = item.highCents > 0 ? TPriceSource::StrPriceRange : kPrices[k % 5];
        constexpr TQuantitySource kQuantities[] = {
            TQuantitySource::Json,         TQuantitySource::SpanStock, TQuantitySource::None,
            TQuantitySource::SingleQuoted, TQuantitySource::Json,      TQuantitySource::SpanStock,
            TQuantitySource::None};
        page.quantitySource = kQuantities[k % 7];
        page.nickSource = TNickSource((k / 2) % 4);
        page.categoryForm = int(k % 3);
        page.condition = kConditions[next(std::size(kConditions))];
    }
    // An average price of 0 means none to the reader.
    if (page.priceSource == TPriceSource::AvgPrice && item.cents == 0)
        page.priceSource = TPriceSource::DefaultPrice;
    // For example, k = 1 on a mall page: (1 / 3) % 2 == 0 picks DefaultPrice and 1 % 4 == 1, so
    // the page gets a range.
    const bool mallRange =
        item.mall && page.priceSource == TPriceSource::DefaultPrice && k % 4 == 1;
    if (item.highCents > 0)
        page.highCents = item.highCents;
    else if (page.priceSource == TPriceSource::StrPriceRange || mallRange)
        page.highCents = item.cents + 300 + next(2000);
    page.headerLink = (k / 4) % 2 == 1;
    page.idForm = int(k % 3);
    page.shopIdInScript = k % 5 == 2;
    page.quantity = 1 + int(next(999));
    page.categoryId = kCategories[next(std::size(kCategories))];
    const auto& location = kLocations[next(std::size(kLocations))];
    page.locationText = location.text;
    page.province = location.province;
    page.city = location.city;
    page.subtitle = kSubtitles[next(std::size(kSubtitles))];
    page.wrappedDescription = k % 2 == 0;
    page.description = DescriptionHtml(item, next(std::size(kDescriptionLines)));
    page.sold = int(next(500));
    // One page in three (by draw) ships free. The others pay 500 to 2000 cents; that second draw
    // happens only when the first is not 0.
    page.expressCents = next(3) == 0 ? 0 : 500 + 100 * next(16);
    page.freeShipping = page.expressCents == 0;
    page.stock = page.quantity;
    // The wireless parts follow the position, so that the stream above stays as it was.
    page.wirelessSummary = k % 3 == 1 ? "" : kWirelessSummaries[k % 3];
    if (k % 5 == 0)
        page.wirelessVoice = "http://img.alicdn.com/voice/" + N(item.id) + ".mp3";
    const std::string image =
        "http://img.alicdn.com/imgextra/i" + N(item.id % 4 + 1) + "/" + N(item.id) + "/wap_1.jpg";
    // The second part's size attribute is written with backslash-escaped quotes, so the part can
    // sit unchanged inside WirelessDocument's JSON string.
    page.wirelessPages = {"<txt>" + std::string(kDescriptionLines[k % 4]) + "</txt>",
                          (k % 3 == 2 ? "<img size=\\\"750x1000\\\">" : "<img>") + image +
                              "</img>"};
    // SKUs are added only on every fifth position and only for priced items.
    if (k % 5 == 3 && item.cents > 0)
        AddSkus(page, k);
    return page;
}

// The special pages keep to the markers a snapshot has: a header title, the fixed price,
// the chat button's nick and the description inline.
void MakeSnapshot(TItemPage& page)
{
    // Resets every field that would write a marker a snapshot page does not have. The category id
    // becomes 0, so CategoryLink writes nothing.
    page.kind = TItemPageKind::Snapshot;
    page.titleSource = TTitleSource::DetailHeader;
    page.headerLink = false;
    page.priceSource = TPriceSource::FixedPrice;
    page.highCents = 0;
    page.quantitySource = TQuantitySource::None;
    page.nickSource = TNickSource::WangWang;
    page.shopIdInScript = false;
    page.categoryId = 0;
    page.condition.clear();
    page.subtitle.clear();
}

// The special item whose Taobao page shows an express fee of 0: the first item without a jump
// whose page shows its fee.
constexpr size_t ZeroFeeSpecial()
{
    // Walking kSpecials, the first index that has no jump, is not mall and has s % 3 == 2 is 14,
    // the third discounted item.
    for (size_t s = 0; s < std::size(kSpecials); ++s) {
        if (kSpecials[s].jump == TItemJump::None && !kSpecials[s].mall && s % 3 == 2)
            return s;
    }
    return std::size(kSpecials);
}

// Turns a page made by PageOf into special item number s (of kSpecials); nth counts the
// earlier items of the same price kind.
void MakeSpecial(TItemPage& page, size_t s, int nth, std::mt19937& random)
{
    const auto& special = kSpecials[s];
    // Special items never carry SKUs or sale properties, whatever PageOf added.
    page.skus.clear();
    page.saleValues.clear();
    page.customValues.clear();
    page.colourImages = false;
    page.centPrices = false;
    page.jump = special.jump;
    if (special.jump == TItemJump::Foreign)
        page.kind = TItemPageKind::Foreign;
    if (special.jump == TItemJump::Featured || special.jump == TItemJump::AiFeatured)
        page.jumpCode = 0x3a000000LL + (long long)(s * 0x10000 + random() % 0x10000);
    if (special.jump == TItemJump::GroupBuy || special.jump == TItemJump::GroupBuyTg)
        page.jumpCode = 10000000000LL + (long long)(s * 1000000 + random() % 1000000);

    // One regular price per page, so that every further price is read against it.
    page.highCents = 0;
    if (page.priceSource == TPriceSource::StrPriceRange)
        page.priceSource = TPriceSource::StrPrice;
    // Every fourth special (s = 3, 7, 11, ...) shows no quantity.
    if (s % 4 == 3)
        page.quantitySource = TQuantitySource::None;
    const auto& location = kSpecialLocations[s % std::size(kSpecialLocations)];
    page.locationText = location.text;
    page.province = location.province;
    page.city = location.city;
    // Free shipping, a fee, and a fee that the Taobao page shows too; on one of those
    // (ZeroFeeSpecial) the fee is 0 without free shipping.
    page.freeShipping = s % 3 == 0;
    page.expressCents = page.freeShipping ? 0 : 600 + 100 * (long long)(s % 7);
    if (s % 3 == 2 && !page.item.mall) {
        page.feeOnPage = true;
        if (s == ZeroFeeSpecial())
            page.expressCents = 0;
    }

    switch (special.price) {
    case TPriceExtra::Discount: {
        // nth runs 0, 1, 2 across the three discount specials, so they take the rows of kDiscounts
        // in order.
        const auto& discount = kDiscounts[size_t(nth) % std::size(kDiscounts)];
        if (discount.cents > 0)
            page.item.cents = discount.cents;
        page.discount = discount.discount;
        break;
    }
    case TPriceExtra::Vip:
        // max keeps the price at 1 cent or more when the item costs very little.
        page.vipCents = std::max(1LL, page.item.cents * 95 / 100);
        break;
    case TPriceExtra::ShopVip:
        page.shopVipCents = std::max(1LL, page.item.cents * 9 / 10);
        break;
    case TPriceExtra::Subtitle:
        // The first subtitle special gets a fixed price of 110 yuan with 88 in the subtitle. The
        // second states 80% of its price.
        if (nth == 0) {
            page.item.cents = 11000;
            page.subtitlePrice = "88";
        } else {
            page.subtitlePrice = PriceWithCents(std::max(1LL, page.item.cents * 8 / 10));
        }
        page.subtitle = "限时特惠 仅售 " + page.subtitlePrice + "元";
        break;
    case TPriceExtra::Auction:
        page.auction = true;
        // The first auction writes whole-yuan figures ("100" and "5"). The second writes its price
        // through StoredAmount and a fractional increment.
        page.auctionIncrement = nth == 0 ? "5" : "2.50";
        page.auctionPrice = nth == 0 ? "100" : world_text::StoredAmount(page.item.cents);
        break;
    case TPriceExtra::None:
        break;
    }
}

std::string Hex(long long value)
{
    // Lower-case hex with no prefix, e.g. 0x3a000001 gives "3a000001".
    char code[32];
    std::snprintf(code, sizeof code, "%llx", static_cast<unsigned long long>(value));
    return code;
}

} // namespace

std::string TItemPage::Address() const
{
    return (item.mall ? kTmallItem : kTaobaoItem) + N(item.id);
}

std::string TItemPage::EntryAddress() const
{
    // Script and foreign jumps are entered at the Taobao address even for mall items. Items
    // without a jump are entered at their own address.
    switch (jump) {
    case TItemJump::Featured:
        return "http://re.taobao.com/eauction?e=" + Hex(jumpCode) + "&ptype=100";
    case TItemJump::AiFeatured:
        return "http://detail.ai.taobao.com/iauction?e=" + Hex(jumpCode) + "&pid=mm_10011550_0_0";
    case TItemJump::GroupBuy:
        return "http://detail.ju.taobao.com/home.htm?id=" + N(jumpCode);
    case TItemJump::GroupBuyTg:
        return "http://ju.taobao.com/tg/home.htm?id=" + N(jumpCode);
    case TItemJump::TmallScript:
    case TItemJump::MealScript:
    case TItemJump::Foreign:
        return kTaobaoItem + N(item.id);
    case TItemJump::None:
        break;
    }
    return Address();
}

std::string TItemPage::JumpTarget() const
{
    // Featured, group-buy and Tmall-script jumps lead to the item's own address; a mall item's is
    // the Tmall one, which matches ScriptPage's redirect.
    switch (jump) {
    case TItemJump::None:
        return {};
    case TItemJump::MealScript:
        return "http://meal.taobao.com/item.htm?id=" + N(item.id);
    case TItemJump::Foreign:
        return kForeignPage;
    default:
        return Address();
    }
}

std::string TItemPage::DiscountPrice() const
{
    if (discount == 0)
        return {};
    // Rounds the discounted cents to the nearest cent with +500 before dividing by 1000.
    return PriceWithCents((item.cents * discount + 500) / 1000);
}

std::string TItemPage::ShopVipAddress() const
{
    if (shopVipCents == 0)
        return {};
    return "http://vip.taobao.com/json/shop_vip_price.htm?itemId=" + N(item.id);
}

std::string TItemPage::AuctionAddress() const
{
    if (!auction)
        return {};
    return "http://paimai.taobao.com/module/get_auction_basic.htm?itemId=" + N(item.id) +
           "&sellerId=" + N(seller.userId);
}

std::string TItemPage::WirelessAddress() const
{
    // The query is a percent-encoded JSON object holding the item id as a string.
    return "http://hws.alicdn.com/cache/mtop.wdetail.getItemDescx/4.1/"
           "?data=%7B%22item_num_id%22%3A%22" +
           N(item.id) + "%22%7D";
}

std::string TItemPage::Wireless() const
{
    std::string out = "<wapDesc>";
    if (!wirelessVoice.empty())
        out += "<voice>" + wirelessVoice + "</voice>";
    if (!wirelessSummary.empty())
        out += "<shortDesc>" + wirelessSummary + "</shortDesc>";
    for (const std::string& part : wirelessPages)
        out += part;
    return out + "</wapDesc>";
}

std::string TItemPage::PageTitle() const
{
    return titleSource == TTitleSource::ScriptJson ? JsonEntityEscape(item.Title())
                                                   : HtmlEscape(item.Title());
}

std::string TItemPage::DescriptionAddress() const
{
    // Snapshot, missing and foreign pages have no separate description document.
    if (kind == TItemPageKind::Snapshot || kind == TItemPageKind::Missing ||
        kind == TItemPageKind::Foreign)
        return {};
    // The ?var=desc form is the one DescriptionDocument wraps in a script variable.
    return "http://dsc.taobaocdn.com/i" + N(item.id % 4 + 1) + "/" + N(item.id) + "/desc.htm" +
           (wrappedDescription ? "?var=desc" : "");
}

std::string TItemPage::DetailAddress() const
{
    if (kind == TItemPageKind::Snapshot || kind == TItemPageKind::Missing ||
        kind == TItemPageKind::Foreign)
        return {};
    if (item.mall) {
        return "http://mdskip.taobao.com/core/initItemDetail.htm?itemId=" + N(item.id) +
               "&sellerId=" + N(seller.userId);
    }
    return "http://detailskip.taobao.com/json/sib.htm?itemId=" + N(item.id) +
           "&sellerId=" + N(seller.userId) + "&p=1";
}

std::string TItemPage::DescriptionDocument() const
{
    // A wrapped description is returned as a JavaScript assignment; otherwise as bare HTML.
    return wrappedDescription ? "var desc='" + description + "';" : description;
}

std::string TItemPage::SkuProps() const
{
    if (kind == TItemPageKind::Snapshot || kind == TItemPageKind::Missing ||
        kind == TItemPageKind::Foreign)
        return {};
    std::string out;
    for (const TSku& sku : skus) {
        // Colour first: the Taobao maps write it second.
        std::string pairs = sku.pairs;
        if (!item.mall) {
            const size_t colour = pairs.find("1627207:");
            pairs = pairs.substr(colour) + pairs.substr(0, colour);
        }
        // An unlisted mall SKU reads 0, matching the stock DetailDocument leaves out for it.
        const int quantity = item.mall ? (sku.stockListed ? sku.stock : 0) : sku.stock;
        // Each SKU adds "price:quantity::pairs" with no separator between SKUs, because every
        // pairs string ends in ";".
        out += PriceWithCents(sku.cents) + ":" + N(quantity) + "::" + pairs;
    }
    return out;
}

std::string TItemPage::ColourImageAddress(const std::string& value) const
{
    // The value must be one of the page's sale values, the page must show swatches, and the value
    // must be a colour.
    const bool listed = std::any_of(saleValues.begin(), saleValues.end(),
                                    [&value](const auto& sale) { return sale.first == value; });
    if (!colourImages || !listed || value.rfind("1627207:", 0) != 0)
        return {};
    // For example, "1627207:28320" gives ".../colour_28320.jpg".
    return "http://img.alicdn.com/imgextra/i" + N(item.id % 4 + 1) + "/" + N(item.id) + "/colour_" +
           value.substr(value.find(':') + 1) + ".jpg";
}

std::string TItemPage::ColourImageShown(const std::string& value) const
{
    const std::string address = ColourImageAddress(value);
    // substr(5) drops "http:", so the page writes a scheme-less address with a 30x30 tail.
    return address.empty() ? address : address.substr(5) + "_30x30.jpg";
}

size_t SpecialItemCount()
{
    return std::size(kSpecials);
}

std::vector<TItemPage> ItemPagesOf(const std::vector<TList>& lists,
                                   const std::vector<TItem>& specialItems, unsigned seed)
{
    // A stream of its own: the lists were drawn from the world's stream and must not change.
    std::mt19937 random(seed ^ 0x9e3779b9u);
    std::vector<TSeller> sellers;
    // Each seller takes two draws: a user id from 100000000 to 999999999 and a shop id from
    // 1000000 to 9999999.
    for (const char* nick : kNicks) {
        sellers.push_back({nick, 100000000 + (long long)(random() % 900000000),
                           1000000 + (long long)(random() % 9000000)});
    }
    std::map<std::string, size_t> shopSellers;
    std::set<long long> seen;
    std::vector<TItemPage> out;
    for (const TList& list : lists) {
        std::optional<size_t> shopSeller;
        if (list.id.starts_with("shop-")) {
            // A shop list id such as "shop-abc-2" names shop "abc"; an id with no second dash
            // takes the rest of the string.
            const std::string shop = list.id.substr(5, list.id.find('-', 5) - 5);
            // emplace keeps the seller of a shop already seen. A new shop takes the next seller in
            // turn, counted by how many shops came before.
            shopSeller =
                shopSellers.emplace(shop, shopSellers.size() % sellers.size()).first->second;
        }
        for (size_t p = 0; p < list.pages.size(); ++p) {
            for (size_t i = 0; i < list.pages[p].size(); ++i) {
                const TItem& item = list.pages[p][i];
                // An item in several lists keeps the page made where it first appeared.
                if (!seen.insert(item.id).second)
                    continue;
                const TSeller& seller =
                    sellers[shopSeller ? *shopSeller : size_t(random() % sellers.size())];
                // The ordinal is the page's final index in out, the same index AddItemImages later
                // passes to AddGallery.
                TItemPage page = PageOf(item, seller, int(out.size()), random);
                if (list.id == kSpecialList && p == 0) {
                    for (const auto& special : kSpecialItems) {
                        if (special.index == i)
                            page.kind = special.kind;
                    }
                    // Only the snapshot kind changes the page's sources; delisted and missing
                    // pages keep theirs.
                    if (page.kind == TItemPageKind::Snapshot)
                        MakeSnapshot(page);
                }
                out.push_back(std::move(page));
            }
        }
    }
    // Drawn after every list item, so that the list items' pages stay as they were.
    std::map<TPriceExtra, int> priceKinds;
    for (size_t s = 0; s < specialItems.size() && s < std::size(kSpecials); ++s) {
        TItem item = specialItems[s];
        item.mall = kSpecials[s].mall;
        item.style = TLinkStyle::Plain;
        item.highCents = 0;
        // A special whose id is already taken is skipped before any draw, so it uses no randomness
        // and does not count towards nth.
        if (!seen.insert(item.id).second)
            continue;
        const TSeller& seller = sellers[size_t(random() % sellers.size())];
        TItemPage page = PageOf(item, seller, int(out.size()), random);
        // The map counts the specials of each price kind seen so far, so nth is 0 for the first
        // discount, 1 for the second, and so on.
        MakeSpecial(page, s, priceKinds[kSpecials[s].price]++, random);
        out.push_back(std::move(page));
    }
    // Images are added last because they depend on the final kinds and jumps.
    AddItemImages(out);
    return out;
}

namespace pages {

namespace {

std::string Head(const std::string& title, const TItemPage& page)
{
    // The page id runs from 1000 to 9999. The shop id goes here only when the script does not
    // carry it.
    std::string microscope = "pageId=" + N(page.item.id % 9000 + 1000) + ";prototypeId=2;";
    if (!page.shopIdInScript)
        microscope += "shopId=" + N(page.seller.shopId) + ";";
    // Tmall pages spell the user id in lower case, which the reader does not take: it falls
    // back to the sellerId of the detail address.
    microscope += (page.item.mall ? "userid=" : "userId=") + N(page.seller.userId) + ";";
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>" + title +
           "</title>\n<meta name=\"microscope-data\" content=\"" + microscope +
           "\">\n</head>\n<body>\n";
}

// The sale-property lists a shopper picks from: one list per property, each value with its
// pid:vid.
std::string SalePropertyLists(const TItemPage& page)
{
    std::string out;
    std::string open;
    for (size_t i = 0; i < page.saleValues.size(); ++i) {
        const std::string& value = page.saleValues[i].first;
        const std::string name = ShownSaleName(page, i);
        const std::string pid = value.substr(0, value.find(':'));
        // A new list opens whenever the property id changes, which depends on saleValues being
        // grouped by property.
        if (pid != open) {
            if (!open.empty())
                out += "</ul>\n";
            out += std::string("<ul data-property=\"") + (pid == "1627207" ? "颜色分类" : "尺码") +
                   "\" class=\"J_TSaleProp\">\n";
            open = pid;
        }
        // Only colours of swatch-showing pages get a background image.
        const std::string swatch = page.ColourImageShown(value);
        out += "<li data-value=\"" + value + "\" title=\"" + name + "\"><a href=\"#\"" +
               (swatch.empty() ? std::string()
                               : " style=\"background:url(" + swatch + ") center no-repeat;\"") +
               "><span>" + name + "</span></a></li>\n";
    }
    if (!open.empty())
        out += "</ul>\n";
    return out;
}

// The page's SKU map: Taobao writes price and stock; Tmall the price (in cents as well on
// newer pages, before the yuan) and no stock.
std::string SkuMap(const TItemPage& page)
{
    std::string out;
    // SKU ids count up from the item id's last six digits times 1000. For example, item 123456789
    // gives 456789001 for its first SKU.
    long long skuId = page.item.id % 1000000 * 1000;
    for (const TItemPage::TSku& sku : page.skus) {
        out += out.empty() ? "" : ",";
        // Keys start with ";" before the pairs, and entries are comma-separated after the first.
        out += "\";" + sku.pairs + "\":{";
        if (page.item.mall) {
            // On newer pages the cent price comes before the yuan price.
            if (page.centPrices)
                out += "\"priceCent\":\"" + N(sku.cents) + "\",";
            out +=
                "\"price\":\"" + PriceWithCents(sku.cents) + "\",\"skuId\":\"" + N(++skuId) + "\"}";
        } else {
            out += "\"oversold\":false,\"price\":\"" + PriceWithCents(sku.cents) +
                   "\",\"skuId\":\"" + N(++skuId) + "\",\"stock\":\"" + N(sku.stock) + "\"}";
        }
    }
    return "{" + out + "}";
}

std::string TitleBlock(const TItemPage& page)
{
    const std::string shown = HtmlEscape(page.item.Title());
    const std::string subtitle =
        page.subtitle.empty() ? "" : "<p class=\"tb-subtitle\">" + page.subtitle + "</p>\n";
    // BidForm and ScriptJson titles still get the plain h1 heading below. Their own title markers
    // are written elsewhere.
    switch (page.titleSource) {
    case TTitleSource::DetailHeader: {
        const std::string inner =
            page.headerLink ? "<a href=\"" + page.Address() + "\">" + shown + "</a>" : shown;
        return "<div class=\"tb-detail-hd\">\n<h3 data-spm=\"1000983\">" + inner + "</h3>\n" +
               (page.subtitle.empty() ? "" : "<p>" + page.subtitle + "</p>\n") + "</div>\n";
    }
    case TTitleSource::MainTitle:
        return "<h3 class=\"tb-main-title\" data-title=\"" + shown + "\">" + shown + "</h3>\n" +
               subtitle;
    case TTitleSource::BidForm:
    case TTitleSource::ScriptJson:
        break;
    }
    return "<h1 class=\"tb-item-name\">" + shown + "</h1>\n" + subtitle;
}

std::string LocationLine(const TItemPage& page, const std::string& tag)
{
    if (page.locationText.empty())
        return {};
    return "<li class=\"tb-location\">所在地区：<" + tag + ">" + page.locationText + "</" + tag +
           "></li>\n";
}

std::string CategoryLink(const TItemPage& page)
{
    if (page.categoryId == 0)
        return {};
    // Indexed by categoryForm: a percent-encoded underscore, a plain underscore, or no prefix.
    // Mall pages always use the last form.
    constexpr const char* kForms[] = {"item%5f", "item_", ""};
    const std::string host = page.item.mall ? "list.tmall.com/search_product.htm"
                                            : "list.taobao.com/browse/search_auction.htm";
    return "<div class=\"tb-crumb\"><a href=\"//" + host +
           "?from=itemtop&amp;category=" + kForms[page.categoryForm] + N(page.categoryId) +
           "\">同类宝贝</a></div>\n";
}

std::string WangWang(const TItemPage& page)
{
    // The chat button appears only when the nick is to be read from it.
    if (page.nickSource != TNickSource::WangWang)
        return {};
    return "<div class=\"tb-shop-seller\"><a class=\"J_WangWang\" data-nick=\"" + page.seller.nick +
           "\" href=\"#\">和我联系</a></div>\n";
}

std::string Delisted(const TItemPage& page)
{
    if (page.kind != TItemPageKind::Delisted)
        return {};
    return "<div class=\"tb-off-sale\"><p>此宝贝已下架</p></div>\n";
}

std::string ScriptPrice(const TItemPage& page)
{
    // String, fixed and range prices write nothing into the script; their price appears in the
    // page body.
    if (page.priceSource == TPriceSource::DefaultPrice)
        return "\"defaultItemPrice\":\"" + PriceShown(page) + "\",\n";
    if (page.priceSource == TPriceSource::AvgPrice)
        return "\"avgPrice\":" + N(page.item.cents) + ",\n";
    return {};
}

std::string ScriptQuantity(const TItemPage& page)
{
    if (page.quantitySource == TQuantitySource::Json)
        return "\"quantity\":" + N(page.quantity) + ",\n";
    if (page.quantitySource == TQuantitySource::SingleQuoted)
        return "'quantity':" + N(page.quantity) + ",\n";
    return {};
}

std::string ScriptNick(const TItemPage& page)
{
    switch (page.nickSource) {
    case TNickSource::ScriptQuoted:
        return "sellerNick:\"" + page.seller.nick + "\",\n";
    case TNickSource::ScriptSpaced:
        return "sellerNick : '" + page.seller.nick + "',\n";
    case TNickSource::SellerObject:
        return "\"seller\":{\"id\":" + N(page.seller.userId) + ",\"n\":\"" + page.seller.nick +
               "\"},\n";
    default:
        return {};
    }
}

std::string TaobaoPage(const TItemPage& page)
{
    std::string out = Head(HtmlEscape(page.item.Title()) + "-淘宝网", page);
    out += Delisted(page);
    out += "<div id=\"detail\" class=\"tb-detail\">\n" + TitleBlock(page) + Gallery(page);
    out += "<ul class=\"tb-meta\">\n";
    // The strong price is written only for the two string price sources.
    if (page.priceSource == TPriceSource::StrPrice ||
        page.priceSource == TPriceSource::StrPriceRange) {
        out += "<li><strong id=\"J_StrPrice\"><em class=\"tb-rmb\">&yen;</em><em "
               "class=\"tb-rmb-num\">" +
               PriceShown(page) + "</em></strong></li>\n";
    }
    out += LocationLine(page, "em");
    if (page.quantitySource == TQuantitySource::SpanStock) {
        out += "<li>库存<span id=\"J_SpanStock\" class=\"tb-count\">" + N(page.quantity) +
               "</span>件</li>\n";
    }
    if (!page.condition.empty())
        out += "<li><span>宝贝类型：</span><em>" + page.condition + "</em></li>\n";
    if (page.feeOnPage) {
        out += "<li class=\"tb-postage\">运费：<span>快递：</span>" +
               PriceWithCents(page.expressCents) + "元</li>\n";
    }
    out += "</ul>\n" + AttributeList(page) + SalePropertyLists(page) + CategoryLink(page) +
           WangWang(page);
    out += "<form id=\"J_FrmBid\" action=\"//buy.taobao.com/auction/buy_now.jhtml\" "
           "method=\"post\">\n";
    if (page.titleSource == TTitleSource::BidForm)
        out += "<input type=\"hidden\" name=\"title\" value=\"" + page.PageTitle() + "\">\n";
    if (page.nickSource == TNickSource::BidInput)
        out +=
            "<input type=\"hidden\" name=\"seller_nickname\" value=\"" + page.seller.nick + "\">\n";
    out += "<input type=\"hidden\" name=\"buy_param\" value=\"\">\n</form>\n</div>\n";

    // The three spellings follow idForm; the "%" placeholder takes the item id.
    constexpr const char* kIdForms[] = {"itemId:\"%\"", "\"itemId\":\"%\"", "'itemId':'%'"};
    std::string id = kIdForms[page.idForm];
    id.replace(id.find('%'), 1, N(page.item.id));
    out += "<script>\nvar g_config = {\n" + id + ",\n";
    if (page.shopIdInScript)
        out += "shopId:\"" + N(page.seller.shopId) + "\",\n";
    out += ScriptNick(page);
    if (page.titleSource == TTitleSource::ScriptJson)
        out += "\"title\":\"" + page.PageTitle() + "\",\n";
    out += ScriptQuantity(page) + ScriptPrice(page);
    if (page.shopVipCents > 0)
        out += "shopVipUrl: \"" + EscapedSlashes(page.ShopVipAddress()) + "\",\n";
    if (page.auction)
        out += "auctionBasicApi: \"" + page.AuctionAddress() + "\",\n";
    // Both spellings of the description address occur on Taobao pages.
    out += page.wrappedDescription
               ? "\"apiItemDesc\":\"" + EscapedSlashes(page.DescriptionAddress()) + "\"\n"
               : "apiItemDesc:\"" + page.DescriptionAddress() + "\"\n";
    // Each optional block below begins with ",\n", so the object stays well formed whichever
    // blocks appear.
    out += "};\nHub.config.set('sku', {\n\"initApi\" : \"" + page.DetailAddress() + "\"";
    if (!page.skus.empty())
        out += ",\nvalItemInfo      : {\n defSelected: -1,\n skuMap     : " + SkuMap(page) +
               "\n ,propertyMemoMap: {}\n}";
    if (page.discount > 0) {
        out += ",\nvalLimitPromInfo: {\"promName\":\"限时打折\",\"discount\":" + N(page.discount) +
               ",\"timeLeft\":86400}";
    }
    if (page.vipCents > 0) {
        // Lower levels take 95% and 90% of the VIP price with integer division, e.g. 950 cents
        // gives 902 and 855.
        out += ",\nvalVipPrices:{\"V1会员价\": \"" + PriceWithCents(page.vipCents) +
               "\", \"V2会员价\": \"" + PriceWithCents(page.vipCents * 95 / 100) +
               "\", \"V3会员价\": \"" + PriceWithCents(page.vipCents * 90 / 100) + "\"}";
    }
    out += "\n});\n</script>\n</body>\n</html>\n";
    return out;
}

std::string TmallPage(const TItemPage& page)
{
    std::string out = Head(HtmlEscape(page.item.Title()) + "-tmall.com天猫", page);
    out += Delisted(page);
    out +=
        "<div id=\"J_DetailMeta\" class=\"tm-detail-meta\">\n" + TitleBlock(page) + Gallery(page);
    out += "<ul class=\"tm-meta\">\n<li><dl class=\"tm-price-panel\"><dt>价格</dt><dd><span "
           "class=\"tm-price\">" +
           PriceShown(page) + "</span></dd></dl></li>\n";
    out += LocationLine(page, "span") + "</ul>\n" + AttributeList(page) + SalePropertyLists(page) +
           CategoryLink(page) + WangWang(page) + "</div>\n";
    out += "<script>\nTShop.Setup({\n\"itemDO\":{\"itemId\":" + N(page.item.id) + "},\n";
    if (page.titleSource == TTitleSource::ScriptJson)
        out += "\"title\":\"" + page.PageTitle() + "\",\n";
    out += ScriptNick(page) + ScriptQuantity(page) + ScriptPrice(page);
    if (!page.skus.empty())
        out += "\"valItemInfo\":{\"skuList\":[],\"skuMap\":" + SkuMap(page) + "},\n";
    // The detail address is written with escaped slashes; the description address is not.
    out += "\"descUrl\":\"" + page.DescriptionAddress() + "\",\n\"wholeSibUrl\":\"" +
           EscapedSlashes(page.DetailAddress()) + "\"\n});\n";
    if (page.shopIdInScript)
        out += "var shop_config = {shopId:\"" + N(page.seller.shopId) + "\", type:\"B\"};\n";
    out += "</script>\n</body>\n</html>\n";
    return out;
}

std::string SnapshotPage(const TItemPage& page)
{
    // A snapshot page shows the description inline and has no gallery, script or separate
    // documents.
    std::string out = Head("交易快照", page);
    out += "<div class=\"snap\"><p>您查看的是交易快照，不是宝贝的当前页面。</p></div>\n";
    out += TitleBlock(page);
    out += "<ul class=\"tb-meta\">\n<li><span>一口价：</span><em>" + PriceShown(page) +
           "</em></li>\n" + LocationLine(page, "em") + "</ul>\n" + WangWang(page);
    out += "<div class=\"content\" id=\"J_DivItemDesc\">" + page.description +
           "</div>\n</body>\n</html>\n";
    return out;
}

std::string JumpHead(const std::string& title)
{
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>" + title +
           "</title>\n";
}

// A page that shows the item under a heading and links it.
std::string FeaturedPage(const TItemPage& page)
{
    const std::string title = HtmlEscape(page.item.Title());
    // For featured jumps this is the item's own address.
    const std::string href = page.JumpTarget();
    const std::string picture = "<img src=\"http://img.alicdn.com/bao/uploaded/i" +
                                N(page.item.id % 4 + 1) + "/" + N(page.item.id) + "/main.jpg\">";
    const std::string price = "<p class=\"price\">&yen;" + PriceWithCents(page.item.cents) + "</p>";
    if (page.jump == TItemJump::AiFeatured) {
        return JumpHead("爱淘宝") +
               "</head>\n<body>\n<div class=\"ai-hd\"><a "
               "href=\"http://ai.taobao.com/\">爱淘宝</a></div>\n<div id=\"aitaobao_featuredItem\" "
               "class=\"item\">\n<a class=\"pic\" href=\"" +
               href + "\" target=\"_blank\">" + picture + "</a>\n<p class=\"title\">" + title +
               "</p>\n" + price + "\n</div>\n</body>\n</html>\n";
    }
    return JumpHead("淘宝热卖") +
           "</head>\n<body>\n<div class=\"hd\"><a "
           "href=\"http://re.taobao.com/\">淘宝热卖</a></div>\n<div class=\"featured\">\n<h2 "
           "class=\"featuredTitle\">掌柜推荐</h2>\n<div class=\"featuredItem\"><a href=\"" +
           href + "\" target=\"_blank\">" + picture + "</a>\n<p class=\"title\">" + title +
           "</p>\n" + price + "</div>\n</div>\n" +
           "<div class=\"more\"><a href=\"http://re.taobao.com/search?keyword=hot\">更多热卖</a>" +
           "</div>\n</body>\n</html>\n";
}

std::string GroupBuyPage(const TItemPage& page)
{
    // The group-buy price is 80% of the item price, rounded down to the cent.
    return JumpHead(HtmlEscape(page.item.Title()) + "-聚划算") +
           "</head>\n<body>\n<div class=\"ju-hd\"><a "
           "href=\"http://ju.taobao.com/\">聚划算</a></div>\n"
           "<div class=\"main-box\">\n<h2 class=\"name\">" +
           HtmlEscape(page.item.Title()) + "</h2>\n<div class=\"price\">团购价<em>" +
           PriceWithCents(page.item.cents * 8 / 10) +
           "</em></div>\n<a class=\"J_BuyLink\" href=\"" + page.JumpTarget() +
           "\" target=\"_blank\">查看宝贝详情</a>\n</div>\n</body>\n</html>\n";
}

// The page at the Taobao address of an item that lives elsewhere: the browser is sent on
// with the same query.
std::string ScriptPage(const TItemPage& page)
{
    // The redirect keeps the query string, so the target receives the same item id.
    const std::string target = page.jump == TItemJump::MealScript
                                   ? "http://meal.taobao.com/item.htm"
                                   : "http://detail.tmall.com/item.htm";
    return JumpHead("淘宝网 - 淘！我喜欢") + "<script>window.location.href='" + target +
           "'+window.location.search;</script>\n</head>\n<body>\n<p>正在跳转，请稍候。</p>\n"
           "</body>\n</html>\n";
}

} // namespace

std::string JumpPage(const TItemPage& page)
{
    // Foreign jumps and items without a jump fall through to the regular item page.
    switch (page.jump) {
    case TItemJump::Featured:
    case TItemJump::AiFeatured:
        return FeaturedPage(page);
    case TItemJump::GroupBuy:
    case TItemJump::GroupBuyTg:
        return GroupBuyPage(page);
    case TItemJump::TmallScript:
    case TItemJump::MealScript:
        return ScriptPage(page);
    case TItemJump::Foreign:
    case TItemJump::None:
        break;
    }
    return ItemPage(page);
}

std::string ShopVipDocument(const TItemPage& page)
{
    const long long cents = page.shopVipCents;
    // Four tiers at 100%, 95%, 90% and 85% of the shop-VIP price, each rounded down to the cent.
    return "{\"success\":true,\"vipPrices\":[{\"name\":\"普通会员\",\"price\":\"" +
           PriceWithCents(cents) + "\"},{\"name\":\"高级会员\",\"price\":\"" +
           PriceWithCents(cents * 95 / 100) + "\"},{\"name\":\"VIP会员\",\"price\":\"" +
           PriceWithCents(cents * 90 / 100) + "\"},{\"name\":\"至尊VIP会员\",\"price\":\"" +
           PriceWithCents(cents * 85 / 100) + "\"}]}";
}

// The auction module's answer: its HTML inside a JSON string, quotes escaped.
std::string AuctionDocument(const TItemPage& page)
{
    return "{\"success\":true,\"html\":\"<ul class=\\\"auction-basic\\\"><li>起拍价：<em "
           "id=\\\"J_InitPrice\\\">" +
           page.auctionPrice + "元</em></li><li>加价幅度：<em id=\\\"J_AddPrice\\\">" +
           page.auctionIncrement +
           "元</em></li><li>保证金：<em id=\\\"J_Deposit\\\">50元</em></li>"
           "</ul>\"}";
}

std::string WirelessDocument(const TItemPage& page)
{
    std::string data;
    if (!page.wirelessSummary.empty())
        data += "\"summary\":\"" + page.wirelessSummary + "\",";
    if (!page.wirelessVoice.empty())
        data += "\"voices\":[\"" + page.wirelessVoice + "\"],";
    std::string parts;
    for (const std::string& part : page.wirelessPages)
        parts += (parts.empty() ? "\"" : ",\"") + part + "\"";
    return "{\"api\":\"mtop.wdetail.getItemDescx\",\"v\":\"4.1\",\"ret\":[\"SUCCESS::调用成功\"],"
           "\"data\":{" +
           data + "\"pages\":[" + parts + "]}}";
}

std::string ForeignPage()
{
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Example "
           "Domain</title>\n</head>\n<body>\n<h1>Example Domain</h1>\n<p>This domain is for use "
           "in illustrative examples.</p>\n</body>\n</html>\n";
}

std::string ItemPage(const TItemPage& page)
{
    // Snapshots take precedence; otherwise the mall flag picks the Tmall or Taobao layout.
    if (page.kind == TItemPageKind::Snapshot)
        return SnapshotPage(page);
    return page.item.mall ? TmallPage(page) : TaobaoPage(page);
}

std::string DetailDocument(const TItemPage& page)
{
    const std::string fee = PriceWithCents(page.expressCents);
    if (page.item.mall) {
        std::string skuStock;
        for (const TItemPage::TSku& sku : page.skus) {
            // Only listed SKUs report stock. If none are listed, the page still writes an empty
            // "sku" object.
            if (sku.stockListed)
                skuStock += (skuStock.empty() ? "" : ",") + std::string("\";") + sku.pairs +
                            "\":{\"stock\":\"" + N(sku.stock) + "\"}";
        }
        if (!page.skus.empty())
            skuStock = ",\"sku\":{" + skuStock + "}";
        const std::string service =
            page.freeShipping
                ? "{\"list\":[{\"name\":\"运费\",\"value\":\"免运费\"}]}"
                : "{\"list\":[{\"name\":\"快递\",\"value\":\"<span>快递:</span>" + fee + "\"}]}";
        return "{\"isSuccess\":true,\"defaultModel\":{\"inventoryDO\":{\"icTotalQuantity\":" +
               N(page.stock) + ",\"stock\":\"" + N(page.stock) + "\"" + skuStock +
               "},\"sellCountDO\":{\"sellCount\":" + N(page.sold) +
               "},\"deliveryDO\":{\"sendCity\":\"" + page.city + "\"}},\"serviceInfo\":" + service +
               "}";
    }
    // Non-mall pages state an EMS fee 15 yuan above the express fee; free shipping writes 0.00 and
    // a flag.
    const std::string postage = page.freeShipping
                                    ? "\"postage\":\"快递: 0.00\",\"postageFree\":true"
                                    : "\"postage\":\"快递: " + fee +
                                          " EMS: " + PriceWithCents(page.expressCents + 1500) +
                                          "\",\"postageFree\":false";
    return "{\"defaultModel\":{\"sellCountDO\":{\"sellCount\":" + N(page.sold) +
           "},\"deliveryDO\":{\"deliveryAddress\":\"" + page.locationText +
           "\",\"deliverySkuMap\":{\"default\":[{" + postage +
           ",\"money\":\"null\"}]}},\"inventoryDO\":{\"totalQuantity\":" + N(page.quantity) + "}}}";
}

} // namespace pages

} // namespace shopharvest::market::world
