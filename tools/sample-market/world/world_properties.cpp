/*
 * Simulates a marketplace for tests: it writes a category's property file and sale-property page,
 * an item page's attribute list, and an open-platform gateway answer for one item. Brand, merchant
 * code, fabrics and stock rules are derived from the item id, and value ids from the category id,
 * so every generator agrees on them without shared state. ExpectedProperties turns a page into the
 * columns a correct reader should produce from the files and from the gateway. ItemAnswer builds
 * its XML from those same expected values. GatewayAnswer checks the key, MD5 signature, time stamp
 * and method before answering.
 */
#include "world_properties.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "world_text.h"

namespace shopharvest::market::world {

namespace {

using world_text::PriceWithCents;

std::string N(long long value)
{
    return std::to_string(value);
}

// Indexed by BrandOf; an index past the end stands for kUnlistedBrand.
constexpr const char* kBrands[] = {"禾木", "青岚", "朴素家"};
constexpr const char* kUnlistedBrand = "无名小铺"; // not in any property file: an input value
constexpr const char* kFabrics[] = {"棉", "涤纶", "真丝"};
constexpr long long kBrandPid = 20000;
constexpr long long kArticlePid = 13021751; // free input
constexpr long long kFabricPid = 20551;     // several values, separated by spaces
// Written as the vid of a pair whose value is not one of the file's listed values, such as the
// merchant code or an unlisted brand.
constexpr const char* kNoValue = "2147483647";

// A sale value as it appears in both property files: its vid as text and its display name.
struct TSaleValue
{
    const char* vid;
    const char* name;
};
constexpr TSaleValue kColourValues[] = {
    {"28320", "白色"}, {"28341", "黑色"}, {"3232480", "粉红色"}, {"28324", "黄色"}};
constexpr TSaleValue kSizeValues[] = {{"28314", "S"}, {"28315", "M"}, {"28316", "L"}};

// Value ids differ by category, so that a file of the wrong category gives wrong pairs.
long long BrandVid(long long categoryId, int index)
{
    // Example: category 50012345 gives 345, so index 1 is 3003451 and the "other" entry at index 9
    // is 3003459. Categories equal modulo 1000 share ids.
    return 3000000 + (categoryId % 1000) * 10 + index;
}
long long FabricVid(long long categoryId, int index)
{
    return 4000000 + (categoryId % 1000) * 10 + index;
}

int BrandOf(const TItemPage& page)
{
    // Example: item 10007 gives 3, which is past the three listed brands.
    return int(page.item.id % 4); // 3: the unlisted brand
}
// Example: item 123456 gives "HM-3456/4", because 123456 % 10000 is 3456 and 123456 % 7 is 4.
std::string ArticleOf(const TItemPage& page)
{
    // Merchant codes keep their "-" and "/".
    return "HM-" + N(page.item.id % 10000) + "/" + N(page.item.id % 7);
}
std::vector<int> FabricsOf(const TItemPage& page)
{
    // Indices into kFabrics: id % 3 == 1 gives two fabrics, so the multi-valued property is
    // exercised.
    switch (page.item.id % 3) {
    case 0:
        return {0};
    case 1:
        return {0, 1};
    default:
        return {2};
    }
}

bool HasAttributes(const TItemPage& page)
{
    // Only on-sale or delisted pages with a known category carry an attribute list and expected
    // properties; everything else yields empty results.
    return page.categoryId != 0 &&
           (page.kind == TItemPageKind::OnSale || page.kind == TItemPageKind::Delisted);
}

// The SKU's pairs with the colour first, without the final ";".
std::string ColourFirst(const TItemPage& page, const TItemPage::TSku& sku)
{
    // Mall items keep the page's order. For the others the text from the colour pair onward is
    // moved to the front. Example: "20509:28315;1627207:28320;" becomes
    // "1627207:28320;20509:28315".
    std::string pairs = sku.pairs;
    if (!page.item.mall) {
        const size_t colour = pairs.find("1627207:");
        pairs = pairs.substr(colour) + pairs.substr(0, colour);
    }
    if (!pairs.empty() && pairs.back() == ';')
        pairs.pop_back();
    return pairs;
}

std::string SkuCode(const TItemPage& page, size_t index)
{
    // SKU codes count from 1, so the first SKU of "HM-3456/4" is "HM-3456/4-1".
    return ArticleOf(page) + "-" + N(static_cast<long long>(index + 1));
}

int SkuQuantity(const TItemPage& page, const TItemPage::TSku& sku)
{
    // A mall SKU whose stock is not listed reports 0; other items always report their stock.
    return page.item.mall ? (sku.stockListed ? sku.stock : 0) : sku.stock;
}

// ---- MD5 (RFC 1321) ----

std::array<uint32_t, 4> Md5(const std::string& input)
{
    // Per-step additive constants of the MD5 standard, one for each of the 64 steps.
    static const uint32_t kK[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    // Left-rotation amounts for the 64 steps, four per round repeated.
    static const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                   5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                   4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                   6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    std::string message = input;
    // The length is taken before padding, in bits, and appended as 8 little-endian bytes.
    const uint64_t bits = uint64_t(input.size()) * 8;
    message += char(0x80);
    // Zero bytes until 8 bytes remain in the last 64-byte block. An empty input becomes a single
    // block: 0x80, 55 zeros and the length.
    while (message.size() % 64 != 56)
        message += char(0);
    for (int i = 0; i < 8; ++i)
        message += char((bits >> (8 * i)) & 0xff);
    std::array<uint32_t, 4> h = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t chunk = 0; chunk < message.size(); chunk += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            // Each block is read as 16 little-endian 32-bit words.
            const auto* p = reinterpret_cast<const unsigned char*>(message.data() + chunk + 4 * i);
            w[i] =
                uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            // The four rounds of 16 steps differ in the mixing function and in the order they
            // visit the 16 words.
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // The registers rotate a←d←c←b. Only b gets the new value: the sum rotated left by
            // this step's shift, plus the old b.
            const uint32_t rotated = a + f + kK[i] + w[g];
            a = d;
            d = c;
            c = b;
            b = b + ((rotated << kShift[i]) | (rotated >> (32 - kShift[i])));
        }
        // The block's result is added into the running state.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
    return h;
}

// ---- the gateway ----

std::string ErrorAnswer(int code, const std::string& message)
{
    // The gateway's error body: a numeric code and a message.
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response><code>" + N(code) +
           "</code><msg>" + message + "</msg></error_response>";
}

// "yyyy-mm-dd hh:mm:ss" in China time as seconds since the epoch; -1 when unreadable.
long long ChinaTimeToEpoch(const std::string& text)
{
    int year, month, day, hour, minute, second;
    // Exactly 19 characters with all six fields read; anything else gives -1, which callers treat
    // as unreadable.
    if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month,
                                         &day, &hour, &minute, &second) != 6)
        return -1;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC. Subtracting 8 hours (28800 s) turns UTC+8 wall time into the
    // epoch instant.
    return static_cast<long long>(timegm(&parts)) - 8 * 3600;
}

std::string ItemAnswer(const TItemPage& page)
{
    // The answer uses the same derivation as the expected values, so reader and gateway agree by
    // construction.
    const TExpectedProperties expected = ExpectedProperties(page);
    std::string props = expected.apiCateProps;
    // The answer's props list carries no trailing ";".
    if (!props.empty() && props.back() == ';')
        props.pop_back();
    std::string skus;
    for (size_t i = 0; i < page.skus.size(); ++i) {
        const TItemPage::TSku& sku = page.skus[i];
        // Each SKU shows its merchant code, price with cents, colour-first pairs and SkuQuantity.
        // Example: 1999 cents shows as "19.99".
        skus += "<sku><outer_id>" + SkuCode(page, i) + "</outer_id><price>" +
                PriceWithCents(sku.cents) + "</price><properties>" + ColourFirst(page, sku) +
                "</properties><quantity>" + N(SkuQuantity(page, sku)) + "</quantity></sku>";
    }
    // approve_status is always "onsale", even for a delisted page.
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item>"
                      "<approve_status>onsale</approve_status><cid>" +
                      N(page.categoryId) + "</cid><input_pids>" + expected.apiInputPids +
                      "</input_pids><input_str>" + expected.apiInputValues +
                      "</input_str><location><city>" + page.city + "</city><state>" +
                      page.province + "</state></location><num>" + N(page.quantity) +
                      "</num><outer_id>" + expected.outerId + "</outer_id><props>" + props +
                      "</props>";
    // property_alias and skus appear only when there is something to list.
    if (!expected.apiAnswerAlias.empty())
        out += "<property_alias>" + expected.apiAnswerAlias + "</property_alias>";
    if (!skus.empty())
        out += "<skus>" + skus + "</skus>";
    // Free shipping means the seller pays the freight; otherwise the buyer does.
    out += "<freight_payer>" + std::string(page.freeShipping ? "seller" : "buyer") +
           "</freight_payer></item></item_get_response>";
    return out;
}

} // namespace

std::string Md5Hex(const std::string& bytes)
{
    // The 32 digits follow the state words in order, each word low byte first, as the MD5 digest
    // is conventionally printed.
    const std::array<uint32_t, 4> h = Md5(bytes);
    std::string out;
    char digits[3];
    for (uint32_t word : h) {
        for (int i = 0; i < 4; ++i) {
            std::snprintf(digits, sizeof digits, "%02X", unsigned((word >> (8 * i)) & 0xff));
            out += digits;
        }
    }
    return out;
}

std::string PropertyFileText(long long categoryId)
{
    const std::string cid = N(categoryId);
    // One item_prop entry. The flags decide whether the property is a sale property, has
    // enumerated values, or takes several values.
    const auto prop = [](long long pid, const char* name, bool sale, bool isEnum, bool multi) {
        return "{\"pid\":" + N(pid) + ",\"name\":\"" + name +
               "\",\"parent_pid\":0,\"child_template\":\"\",\"is_sale_prop\":" +
               (sale ? "true" : "false") + ",\"is_enum_prop\":" + (isEnum ? "true" : "false") +
               ",\"multi\":" + (multi ? "true" : "false") + "}";
    };
    // One prop_value entry; name_alias repeats the name.
    const auto value = [](long long pid, const std::string& vid, const std::string& name) {
        return "{\"pid\":" + N(pid) + ",\"vid\":" + vid + ",\"name\":\"" + name +
               "\",\"name_alias\":\"" + name + "\",\"parent_pid\":0,\"parent_vid\":0}";
    };
    // Five properties: brand, the free-input merchant code, multi-valued fabric, and the two sale
    // properties colour (1627207) and size (20509).
    std::string out = "var cid=" + cid + ";\nvar props={\"item_prop\":[" +
                      prop(kBrandPid, "品牌", false, true, false) + "," +
                      prop(kArticlePid, "货号", false, false, false) + "," +
                      prop(kFabricPid, "面料", false, true, true) + "," +
                      prop(1627207, "颜色分类", true, true, false) + "," +
                      prop(20509, "尺码", true, true, false) +
                      "]};\nvar propvalues={\"prop_value\":[";
    std::vector<std::string> values;
    for (int i = 0; i < int(std::size(kBrands)); ++i)
        values.push_back(value(kBrandPid, N(BrandVid(categoryId, i)), kBrands[i]));
    // An extra brand value at index 9. No item's brand maps to it, because BrandOf only reaches 0
    // to 3.
    values.push_back(value(kBrandPid, N(BrandVid(categoryId, 9)), "其他"));
    for (int i = 0; i < int(std::size(kFabrics)); ++i)
        values.push_back(value(kFabricPid, N(FabricVid(categoryId, i)), kFabrics[i]));
    for (const TSaleValue& colour : kColourValues)
        values.push_back(value(1627207, colour.vid, colour.name));
    for (const TSaleValue& size : kSizeValues)
        values.push_back(value(20509, size.vid, size.name));
    // 14 values joined by commas: four brands, three fabrics, four colours, three sizes.
    for (size_t i = 0; i < values.size(); ++i)
        out += (i == 0 ? "" : ",") + values[i];
    out += "]};\n";
    return out;
}

std::string SalePropertyFileText(long long categoryId)
{
    // An HTML page whose script always carries the colour data, while the colour list itself
    // depends on the category.
    std::string out =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>发布宝贝 " +
        N(categoryId) + "</title>\n</head>\n<body>\n<script>\n";
    std::string group = "{\"group\":[{\"name\":\"常用\",\"items\":[";
    // Colour data lists every colour vid with its name under one group.
    for (size_t i = 0; i < std::size(kColourValues); ++i) {
        group += std::string(i == 0 ? "" : ",") + "{\"pid\":\"1627207\",\"vid\":\"" +
                 kColourValues[i].vid + "\",\"text\":\"" + kColourValues[i].name + "\"}";
    }
    group += "]}]}";
    out += "KISSY.use(\"colorData\", " + group + ");\n</script>\n";
    out += "<div class=\"sku-group\" data-pid=\"1627207\"><ul>";
    // Even categories list the colour values; odd ones leave the colour list empty, so the seller
    // must type colours. Sizes are always listed.
    if (ColourListsValues(categoryId)) {
        for (const TSaleValue& colour : kColourValues)
            out += std::string("<li class=\"sku-item J_Alias_1627207\" value=\"1627207:") +
                   colour.vid + "\" title=\"" + colour.name + "\">" + colour.name + "</li>";
    }
    out += "</ul></div>\n<div class=\"sku-group\" data-pid=\"20509\"><ul>";
    for (const TSaleValue& size : kSizeValues)
        out += std::string("<li class=\"sku-item\" value=\"20509:") + size.vid + "\" title=\"" +
               size.name + "\">" + size.name + "</li>";
    out += "</ul></div>\n</body>\n</html>\n";
    return out;
}

bool ColourListsValues(long long categoryId)
{
    // Example: 50012345 is odd, so its file lists no colour values.
    return categoryId % 2 == 0;
}

std::string CutToGbkBytes(const std::string& text, size_t maxBytes)
{
    size_t bytes = 0;
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The UTF-8 length comes from the lead byte. Any non-ASCII character counts 2 toward the
        // budget, whatever its UTF-8 length.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        // GBK writes an ASCII character in one byte and a Chinese character in two.
        const size_t size = length == 1 ? 1 : 2;
        // Stops before a character that would overflow, so the cut never splits one. Example:
        // "ab中文" with 5 bytes keeps "ab中", since 文 would bring the count to 6.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        at += length;
    }
    return text.substr(0, at);
}

std::string ShownSaleName(const TItemPage& page, size_t saleIndex)
{
    // saleValues holds (pid:vid, name) pairs in page order.
    const std::string& name = page.saleValues[saleIndex].second;
    // Every third item renames its first colour.
    if (saleIndex == 0 && page.item.id % 3 == 0)
        return "经典" + name;
    return name;
}

std::string AttributeList(const TItemPage& page)
{
    // Pages without attributes give an empty string, not an empty list.
    if (!HasAttributes(page))
        return {};
    const int brand = BrandOf(page);
    std::string out =
        page.item.mall ? "<ul id=\"J_AttrUL\">\n" : "<ul class=\"attributes-list\">\n";
    // An unlisted brand shows kUnlistedBrand, which no property file contains.
    out += std::string("<li title=\"品牌\">品牌:&nbsp;") +
           (brand < int(std::size(kBrands)) ? kBrands[brand] : kUnlistedBrand) + "</li>\n";
    out += "<li>货号: " + ArticleOf(page) + "</li>\n<li>面料: ";
    const std::vector<int> fabrics = FabricsOf(page);
    for (size_t i = 0; i < fabrics.size(); ++i)
        out += std::string(i == 0 ? "" : " ") + kFabrics[fabrics[i]];
    out += "</li>\n";
    std::string colours;
    // rfind(prefix, 0) == 0 tests for a prefix; only colour values join the colour line, separated
    // by spaces.
    for (const auto& [value, name] : page.saleValues) {
        if (value.rfind("1627207:", 0) == 0)
            colours += (colours.empty() ? "" : " ") + name;
    }
    // A line of a sale property the page lists: the reader leaves it to the SKUs.
    if (!colours.empty())
        out += "<li>颜色分类: " + colours + "</li>\n";
    out += "</ul>\n";
    return out;
}

TExpectedProperties ExpectedProperties(const TItemPage& page)
{
    // A page without attributes returns every column empty.
    TExpectedProperties expected;
    if (!HasAttributes(page))
        return expected;
    const long long cid = page.categoryId;
    const int brand = BrandOf(page);
    const bool listedBrand = brand < int(std::size(kBrands));
    const std::string article = ArticleOf(page);
    std::string fabricPairs;
    for (int fabric : FabricsOf(page))
        fabricPairs += N(kFabricPid) + ":" + N(FabricVid(cid, fabric)) + ";";
    std::string salePairs;
    std::set<std::string> seen;
    // A sale value repeated on the page is listed once, at its first position.
    for (const auto& sale : page.saleValues) {
        if (seen.insert(sale.first).second)
            salePairs += sale.first + ";";
    }
    // An unlisted brand has no vid in the file, so it gets kNoValue.
    const std::string brandPair =
        N(kBrandPid) + ":" + (listedBrand ? N(BrandVid(cid, brand)) : std::string(kNoValue)) + ";";

    // The file's columns always carry a merchant-code pair with kNoValue; the actual code travels
    // in the input columns.
    expected.fileCateProps =
        brandPair + N(kArticlePid) + ":" + kNoValue + ";" + fabricPairs + salePairs;
    // An unlisted brand also becomes free input. Example: pids "20000,13021751" with values
    // "<unlisted brand>,<code>".
    expected.fileInputPids = listedBrand ? N(kArticlePid) : N(kBrandPid) + "," + N(kArticlePid);
    expected.fileInputValues = listedBrand ? article : std::string(kUnlistedBrand) + "," + article;

    // The gateway's props omit the merchant-code pair, and omit the brand pair when the brand is
    // unlisted.
    expected.apiCateProps = (listedBrand ? brandPair : std::string()) + fabricPairs + salePairs;
    expected.apiInputPids = expected.fileInputPids;
    expected.apiInputValues = expected.fileInputValues;
    // A value counts as typed when its pid:vid pair is among the page's custom values.
    const auto isTyped = [&page](const std::string& pair) {
        return std::find(page.customValues.begin(), page.customValues.end(), pair) !=
               page.customValues.end();
    };
    // The aliases the page shows, the seller's typed values with their names among them.
    std::vector<std::pair<std::string, std::string>> aliases; // (pid:vid, name)
    // A sale value becomes an alias when it is typed or when the page renames it.
    for (size_t i = 0; i < page.saleValues.size(); ++i) {
        const std::string shown = ShownSaleName(page, i);
        if (isTyped(page.saleValues[i].first) || shown != page.saleValues[i].second)
            aliases.push_back({page.saleValues[i].first, shown});
    }
    // Odd categories are open: their file lists no colour values.
    const bool openColours = !ColourListsValues(cid);
    const auto join = [](const std::vector<std::string>& entries) {
        std::string out;
        for (const std::string& entry : entries)
            out += (out.empty() ? "" : ";") + entry;
        return out;
    };
    std::vector<std::string> apiAlias;
    std::vector<std::string> apiKeptAlias;
    std::vector<std::string> apiMemo;
    std::vector<std::string> fileAlias;
    std::vector<std::string> fileCustom;
    std::vector<std::string> fileMemo;
    // Typed values become -1001, -1002, ... in page order; where the category's file lists
    // the colour values they leave every column instead (empty replacement).
    std::vector<std::pair<std::string, std::string>> renumbered;
    // The counter advances for every typed value, even in categories where the value is dropped
    // rather than renumbered.
    long long nextCustom = -1001;
    for (const auto& [pair, name] : aliases) {
        const std::string entry = pair + ":" + name;
        // The gateway answers every alias, whatever the category.
        apiAlias.push_back(entry);
        const bool colour = pair.rfind("1627207:", 0) == 0;
        // A category whose file lists no colour values takes no colour aliases: the alias is
        // kept as a note of at most 16 bytes.
        if (colour && openColours)
            apiMemo.push_back(pair + ":" + CutToGbkBytes(name, 16));
        else
            apiKeptAlias.push_back(entry);
        // Each alias lands in exactly one file column: a typed value goes to custom values (or is
        // dropped), an untyped colour of an open category to the memo, and anything else stays an
        // alias.
        if (isTyped(pair)) {
            // The custom id always uses the colour pid 1627207.
            const std::string custom = "1627207:" + N(nextCustom--);
            // In a category that lists colour values the replacement is empty, so the typed pair
            // disappears from every column.
            renumbered.push_back({pair + ";", openColours ? custom + ";" : std::string()});
            if (openColours)
                fileCustom.push_back(custom + ":" + CutToGbkBytes(name, 16));
        } else if (colour && openColours) {
            fileMemo.push_back(pair + ":" + CutToGbkBytes(name, 16));
        } else {
            fileAlias.push_back(entry);
        }
    }
    const auto renumber = [&renumbered](std::string text) {
        for (const auto& [from, to] : renumbered) {
            // After a replacement the search resumes past the new text, so an inserted custom pair
            // is not rescanned. With an empty replacement it resumes at the same spot.
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
                // Only whole pairs: after a ";" or the SKU's merchant code ":".
                if (at == 0 || text[at - 1] == ';' || text[at - 1] == ':') {
                    text.replace(at, from.size(), to);
                    at += to.size();
                } else {
                    at += from.size();
                }
            }
        }
        return text;
    };
    expected.fileCateProps = renumber(expected.fileCateProps);
    expected.filePropAlias = join(fileAlias);
    expected.fileCustomValues = join(fileCustom);
    expected.fileMemo = join(fileMemo);
    // The SKU column gets the same renumbering, so SKUs name the same custom ids as the category
    // column.
    expected.fileSkuProps = renumber(page.SkuProps());
    expected.apiAnswerAlias = join(apiAlias);
    expected.apiPropAlias = join(apiKeptAlias);
    expected.apiMemo = join(apiMemo);
    for (size_t i = 0; i < page.skus.size(); ++i) {
        const TItemPage::TSku& sku = page.skus[i];
        // Each entry is price:quantity:code:pairs and ends in ";". Example:
        // "19.99:5:HM-3456/4-1:1627207:28320;20509:28315;".
        expected.apiSkuProps += PriceWithCents(sku.cents) + ":" + N(SkuQuantity(page, sku)) + ":" +
                                SkuCode(page, i) + ":" + ColourFirst(page, sku) + ";";
    }
    expected.outerId = article;
    return expected;
}

std::string GatewayAnswer(const std::string& form,
                          const std::function<const TItemPage*(const std::string&)>& item,
                          std::time_t now)
{
    std::map<std::string, std::string> parameters;
    std::string sign;
    size_t start = 0;
    // Splits on '&'. Using <= makes a trailing empty segment get read too; it has no name and is
    // ignored. Values are taken as they stand, without percent decoding.
    while (start <= form.size()) {
        size_t end = form.find('&', start);
        if (end == std::string::npos)
            end = form.size();
        const std::string pair = form.substr(start, end - start);
        const size_t equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        // sign is kept out of the map, so it is not part of the signed text. A repeated name keeps
        // its last value.
        if (name == "sign")
            sign = value;
        else if (!name.empty())
            parameters[name] = value;
        start = end + 1;
    }
    const auto key = parameters.find("app_key");
    if (key == parameters.end() || key->second.empty())
        return ErrorAnswer(28, "Missing app key");
    const TWorldAppKey* known = nullptr;
    // The loop does not stop at a match, so the last matching entry wins.
    for (const TWorldAppKey& pair : kWorldAppKeys) {
        if (key->second == pair.key)
            known = &pair;
    }
    if (!known)
        return ErrorAnswer(29, "Invalid app Key");
    // The names in ascending order, each followed by its value, between the secret twice.
    std::string signed_ = known->secret;
    // std::map yields names in ascending byte order. Example: the signed text is
    // secret+"app_key12345678"+"fields…"+…+secret.
    for (const auto& [name, value] : parameters)
        signed_ += name + value;
    signed_ += known->secret;
    // Compared with the upper-case digest exactly, so a lower-case sign fails.
    if (sign != Md5Hex(signed_))
        return ErrorAnswer(25, "Invalid signature");
    // A missing timestamp reads as empty and counts as unreadable. The check comes after the
    // signature, so an unsigned call gets 25 even with a bad time.
    const long long stamp = ChinaTimeToEpoch(parameters["timestamp"]);
    // More than 600 seconds either side of now is rejected.
    if (stamp < 0 || std::llabs(stamp - static_cast<long long>(now)) > 600)
        return ErrorAnswer(43, "Invalid timestamp");
    // Per-key errors come only after the key, signature and time have passed.
    if (known->error == 7)
        return ErrorAnswer(7, "App Call Limited");
    if (known->error != 0)
        return ErrorAnswer(known->error, "Remote service error");
    if (parameters["method"] != "taobao.item.get")
        return ErrorAnswer(22, "Invalid method");
    // fields=iid is answered without looking up the item, echoing num_iid.
    if (parameters["fields"] == "iid") {
        return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item><iid>" +
               parameters["num_iid"] + "</iid></item></item_get_response>";
    }
    // The lookup may return nullptr; that gives error 15 with sub_code isv.item-not-exist.
    const TItemPage* page = item(parameters["num_iid"]);
    if (!page)
        return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response><code>15</code>"
               "<msg>Remote service error</msg><sub_code>isv.item-not-exist</sub_code>"
               "<sub_msg>宝贝不存在</sub_msg></error_response>";
    return ItemAnswer(*page);
}

} // namespace shopharvest::market::world
