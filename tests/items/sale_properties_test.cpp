// Sale properties and SKUs: the SKU lines of item pages and documents, the seller's SKU
// options, the price taken from the SKUs, and the aliases and custom values of the sale
// properties.
#include "items/sale_properties.h"

#include <gtest/gtest.h>

#include "items/item_record.h"
#include "common/deep_json.h"
#include "test_support.h"

using namespace shopharvest;
using F = TColumnField;

namespace {

// Without the flag a repeated key is ignored, so "b" keeps its first value 1 and keys stay in
// insertion order. Item on an absent key gives an empty string.
TEST(SkuMapsTest, HashMapKeepsOrderAndDuplicatesOnlyWhenAllowed)
{
    THashMap unique;
    unique.Add(u"b"_s, u"1"_s);
    unique.Add(u"a"_s, u"2"_s);
    unique.Add(u"b"_s, u"3"_s);
    EXPECT_EQ(unique.Keys(), QStringList({u"b"_s, u"a"_s}));
    EXPECT_EQ(unique.Item(u"b"), u"1"_s);
    EXPECT_EQ(unique.Item(u"missing"), QString());

    // Built with true, the map keeps repeated keys. HasPair needs both key and value to match, and
    // RemoveValue deletes entries by value.
    THashMap several(true);
    several.Add(u"1627207"_s, u"28320"_s);
    several.Add(u"1627207"_s, u"28321"_s);
    EXPECT_EQ(several.Count(), 2);
    EXPECT_TRUE(several.HasPair(u"1627207", u"28321"));
    EXPECT_FALSE(several.HasPair(u"1627207", u"28322"));
    several.RemoveValue(u"28320");
    EXPECT_EQ(several.Values(), QStringList({u"28321"_s}));
}

// The lowest number is returned in short form, so 9.90 gives "9.9". Non-numeric values are
// skipped. With a 0 among the values the result is empty rather than "5".
TEST(SkuMapsTest, LowestValue)
{
    struct TCase
    {
        const char* name;
        QStringList values;
        QString lowest;
    };
    const TCase cases[] = {
        {"numbers", {u"12.50"_s, u"9.90"_s, u"30"_s}, u"9.9"_s},
        {"text is skipped", {u"abc"_s, u"5"_s}, u"5"_s},
        {"zero counts as none", {u"0"_s, u"5"_s}, QString()},
        {"empty map", {}, QString()},
    };
    for (const TCase& c : cases) {
        TSaleMap map;
        // Keys "0:1;", "1:1;" and so on keep every value as its own entry.
        for (qsizetype i = 0; i < c.values.size(); ++i)
            map.Add(QString::number(i) + u":1;", c.values[i]);
        EXPECT_EQ(map.LowestValue(), c.lowest) << c.name;
    }
}

// An entry is "price:stock:code:" followed by pid:vid pairs. The colour pid 1627207 moves to the
// front and 20525 to the back, while others keep their order. Bare map keys are reordered the same
// way, and negative custom vids are kept.
TEST(SalePropertiesTest, NormaliseSkuOrder)
{
    struct TCase
    {
        const char* name;
        QString entry;
        QString normal;
    };
    const TCase cases[] = {
        {"colour moves first", u"10.00:3::20509:28383;1627207:28320;"_s,
         u"10.00:3::1627207:28320;20509:28383;"_s},
        {"20525 moves last", u"10.00:3::20525:1;1627207:2;5919063:3;"_s,
         u"10.00:3::1627207:2;5919063:3;20525:1;"_s},
        {"already in order", u"168.00:5::1627207:28320;20509:28383;"_s,
         u"168.00:5::1627207:28320;20509:28383;"_s},
        {"map key", u"20509:28383;1627207:28320;"_s, u"1627207:28320;20509:28383;"_s},
        {"custom colour keeps its sign", u"5.00:1:A-1:20509:1;1627207:-1001;"_s,
         u"5.00:1:A-1:1627207:-1001;20509:1;"_s},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NormaliseSkuOrder(c.entry), c.normal) << c.name;
}

// Each skuMap key becomes "price:stock::pairs" with its leading ';' dropped, in document order.
// withStock false writes stock 0. priceCent is used only when price is missing, so 16850 gives
// 168.50. The entity-encoded map found inside an attribute is read as well.
TEST(SalePropertiesTest, PageSkuEntries)
{
    struct TCase
    {
        const char* name;
        QString page;
        bool withStock;
        QStringList entries;
    };
    const TCase cases[] = {
        {"Taobao map",
         u"valItemInfo : {skuMap : {\";1627207:28320;20509:28383;\":{\"price\":\"168.00\","
         u"\"stock\":\"5\",\"skuId\":\"1\"}}}"_s,
         true,
         {u"168.00:5::1627207:28320;20509:28383;"_s}},
        {"stock after the SKU id",
         u"valItemInfo : {skuMap : {\";20509:1;1627207:2;\":{\"oversold\":false,\"price\":"
         u"\"59.00\",\"skuId\":\"3153477774689\",\"stock\":\"2\"}}}"_s,
         true,
         {u"59.00:2::20509:1;1627207:2;"_s}},
        {"Tmall map gives no stock",
         u"valItemInfo : {skuMap : {\";1627207:1;\":{\"price\":\"10.00\",\"stock\":\"7\"}}}"_s,
         false,
         {u"10.00:0::1627207:1;"_s}},
        {"cents beside yuan",
         u"valItemInfo : {skuMap : {\";1627207:1;\":{\"priceCent\":\"16800\",\"price\":"
         u"\"168.00\",\"stock\":\"1\"}}}"_s,
         true,
         {u"168.00:1::1627207:1;"_s}},
        {"cents only",
         u"valItemInfo : {skuMap : {\";1627207:1;\":{\"priceCent\":\"16850\",\"stock\":\"1\"}}}"_s,
         true,
         {u"168.50:1::1627207:1;"_s}},
        {"map inside an attribute",
         u"valItemInfo&quot;:{&quot;skuMap&quot;:{&quot;;1627207:60092;1630696:6536025;&quot;:"
         u"{&quot;skuId&quot; : &quot;16697670142&quot;,&quot;price&quot; : "
         u"&quot;4460.00&quot;,&quot;stock&quot; : &quot;97&quot;}}}"_s,
         true,
         {u"4460.00:97::1627207:60092;1630696:6536025;"_s}},
        {"document order kept",
         u"valItemInfo : {skuMap : {\";2:2;\":{\"price\":\"2.00\",\"stock\":\"1\"},\";1:1;\":"
         u"{\"price\":\"1.00\",\"stock\":\"1\"}}}"_s,
         true,
         {u"2.00:1::2:2;"_s, u"1.00:1::1:1;"_s}},
        {"no map", u"<html></html>"_s, true, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PageSkuEntries(c.page, c.withStock), c.entries) << c.name;
}

// Keys are put in normalised order. A pair with a negative pid is dropped, so
// ";1627207:-1001;-20509:-1;" becomes "1627207:-1001;". An SKU with empty stock is skipped, and
// the item-wide stock 9 is not stored.
TEST(SalePropertiesTest, DetailSkuStock)
{
    TSaleMap stock;
    ReadDetailSkuStock(u"{\"inventoryDO\":{\"stock\":\"9\",\"sku\":{\";20509:2;1627207:1;\":{"
                       u"\"stock\":\"4\"},\";1627207:-1001;-20509:-1;\":{\"stock\":\"3\"},"
                       u"\";1627207:5;\":{\"stock\":\"\"}}}}",
                       stock);
    EXPECT_EQ(stock.Keys(), QStringList({u"1627207:1;20509:2;"_s, u"1627207:-1001;"_s}));
    EXPECT_EQ(stock.Values(), QStringList({u"4"_s, u"3"_s}));
}

// PromoData takes, for each key, the first array element that has a price, and omits "def" when
// SKU keys exist. priceInfo prefers the promotionList price, keys SKUs by skuId through the page's
// skuMap or the open-platform XML, and sets directPrice. SKU 12 has no promotion and is left out.
TEST(SalePropertiesTest, PageSkuPrices)
{
    struct TCase
    {
        const char* name;
        QString page;
        QString detail;
        QString api;
        QStringList keys;
        QStringList prices;
        bool direct;
    };
    const QString skuMapPage =
        u"\"skuMap\":{\";1627207:1;\":{\"skuId\":\"11\",\"price\":\"10.00\"},\";1627207:2;\":"
        u"{\"skuId\":\"12\",\"price\":\"20.00\"},\";1627207:3;\":{\"skuId\":\"13\",\"price\":"
        u"\"30.00\"}}"_s;
    const TCase cases[] = {
        {"promotion data in document order",
         u""_s,
         u"asyncViewer {\"PromoData\":{\";20509:2;1627207:1;\":[{\"type\":\"x\"},{\"price\":"
         u"\"8.00\"}],\";1627207:2;\":[{\"price\":\"9.00\"}],\"def\":[{\"price\":\"7.00\"}]}}"_s,
         {},
         {u"1627207:1;20509:2;"_s, u"1627207:2;"_s},
         {u"8.00"_s, u"9.00"_s},
         false},
        {"promotion data with a default only",
         u""_s,
         u"PostageFee {\"PromoData\":{\"def\":[{\"price\":\"7.00\"}]}}"_s,
         {},
         {u"def"_s},
         {u"7.00"_s},
         false},
        {"page without a map",
         u"<html>"_s,
         u"{\"priceInfo\":{\"def\":{\"price\":\"10.00\",\"promotionList\":[{\"price\":"
         u"\"8.00\"}]}}}"_s,
         {},
         {u"def"_s},
         {u"8.00"_s},
         true},
        {"prices by SKU id",
         skuMapPage,
         u"{\"priceInfo\":{\"11\":{\"price\":\"10.00\",\"promotionList\":[{\"price\":\"8.00\"}]},"
         u"\"12\":{\"price\":\"20.00\"}}}"_s,
         {},
         {u"1627207:1;"_s},
         {u"8.00"_s},
         true},
        {"prices by the open-platform SKU ids",
         skuMapPage,
         u"{\"priceInfo\":{\"21\":{\"promotionList\":[{\"price\":\"5.00\"}]}}}"_s,
         u"<skus><sku><properties>1627207:9</properties><sku_id>21</sku_id></sku></skus>"_s,
         {u"1627207:9;"_s},
         {u"5.00"_s},
         true},
    };
    for (const TCase& c : cases) {
        TSaleMap prices;
        ASSERT_TRUE(ReadPageSkuPrices(c.page, c.detail, c.api, prices).Ok()) << c.name;
        EXPECT_EQ(prices.Keys(), c.keys) << c.name;
        EXPECT_EQ(prices.Values(), c.prices) << c.name;
        EXPECT_EQ(prices.directPrice, c.direct) << c.name;
    }
}

// A hostile document nested a hundred thousand deep fails its reader with the part named;
// a promotion block that is no JSON still only gives no prices.
TEST(SalePropertiesTest, DeepJsonFailsItsReader)
{
    // The nested document is placed inside the promotion block.
    const QString deep = test::NestedJsonObjects();
    const QString detail = u"asyncViewer {\"PromoData\":"_s + deep + u"}";
    TSaleMap prices;
    const TStatus promotion = ReadPageSkuPrices(u""_s, detail, {}, prices);
    ASSERT_FALSE(promotion.Ok());
    EXPECT_EQ(promotion.ErrorText(), u"宝贝详情数据的促销价格嵌套太深（超过 200 层），无法读取"_s);
    // The failed read leaves no partial prices in the map.
    EXPECT_EQ(prices.Count(), 0);
    // A promotion block that does not parse gives no prices but is not an error, unlike excessive
    // depth.
    EXPECT_TRUE(
        ReadPageSkuPrices(u""_s, u"asyncViewer {\"PromoData\":{\"def\":}}"_s, {}, prices).Ok());

    TItemRecord record;
    record[F::propAlias] = u"1627207:28320:红色;"_s;
    const QString file = u"x(\"colorData\":"_s + deep + u");";
    // The colour data of a sale property file faces the same depth limit, with its own message.
    const TStatus colours = ApplySalePropertyFileAliases(file, record);
    ASSERT_FALSE(colours.Ok());
    EXPECT_EQ(colours.ErrorText(), u"销售属性文件的颜色数据嵌套太深（超过 200 层），无法读取"_s);
}

// The third argument limits the search to SKUs in stock, and "x" is never a price. In stock, only
// 20 and 25 count. Over all SKUs the range is 10 to 30. An SKU list with nothing in stock gives an
// empty TMoney.
TEST(SalePropertiesTest, SkuPriceExtreme)
{
    const QStringList entries = {u"30.00:0::1:1;"_s, u"20.00:2::1:2;"_s, u"x:1::1:3;"_s,
                                 u"25.00:1::1:4;"_s, u"10.00:0::1:5;"_s};
    EXPECT_EQ(SkuPriceExtreme(entries, false, true), ParseMoney(u"20"));
    EXPECT_EQ(SkuPriceExtreme(entries, true, true), ParseMoney(u"25"));
    EXPECT_EQ(SkuPriceExtreme(entries, false, false), ParseMoney(u"10"));
    EXPECT_EQ(SkuPriceExtreme(entries, true, false), ParseMoney(u"30"));
    EXPECT_EQ(SkuPriceExtreme({u"5.00:0::1:1;"_s}, false, true), TMoney{});
}

// Builds a page holding an "initApi" line and a valItemInfo skuMap. Each pair supplies the key
// without its leading ';' and the inside of the SKU object.
QString TaobaoPage(std::initializer_list<std::pair<QString, QString>> skus, QString extra = {})
{
    QString map;
    for (const auto& [key, object] : skus)
        map += (map.isEmpty() ? u""_s : u","_s) + u"\";" + key + u"\":{" + object + u'}';
    return u"\"initApi\" : \"x\" valItemInfo : {skuMap : {"_s + map + u"}} " + extra;
}

struct TSkuCase
{
    const char* name;
    QString page;
    std::function<void(TItemRecord&, TSkuOptions&)> setUp;
    QString skuProps;
    QString price;
    QString barcode = {};
    bool tmall = false;
};

// The item price starts at 1.00, so a case can show whether BuildSkuList replaced it.
TItemRecord RecordFor(const TSkuCase& c, TSkuOptions& options)
{
    TItemRecord record;
    record.input.PageHtml = c.page;
    record[F::price] = u"1.00"_s;
    if (c.setUp)
        c.setUp(record, options);
    return record;
}

// Each case sets up a record and options, runs BuildSkuList and checks the SKU list, the item
// price and the barcodes. Unless changed, the item price becomes the lowest SKU price.
TEST(SalePropertiesTest, BuildSkuList)
{
    const QString two = TaobaoPage({{u"1627207:1;"_s, u"\"price\":\"100.00\",\"stock\":\"3\""_s},
                                    {u"1627207:2;"_s, u"\"price\":\"50.00\",\"stock\":\"4\""_s}});
    const QString fourColours =
        TaobaoPage({{u"1627207:1;20509:1;"_s, u"\"price\":\"1.00\",\"stock\":\"1\""_s},
                    {u"1627207:2;20509:1;"_s, u"\"price\":\"2.00\",\"stock\":\"1\""_s},
                    {u"1627207:3;20509:1;"_s, u"\"price\":\"3.00\",\"stock\":\"1\""_s},
                    {u"1627207:4;20509:1;"_s, u"\"price\":\"4.00\",\"stock\":\"1\""_s}});
    // Marks the record as carrying page SKU prices and fills PriceSkuMap, the input of the
    // discount cases.
    const auto pagePrices = [](std::initializer_list<std::pair<QString, QString>> prices) {
        return [prices](TItemRecord& record, TSkuOptions&) {
            record.work.SkuFlag = true;
            for (const auto& [key, price] : prices)
                record.work.PriceSkuMap.Add(key, price);
        };
    };
    // In the discount cases, 80/100 and 40/50 share the ratio 0.8, so every SKU is multiplied and
    // written in short form. 90/100 and 25/50 differ, so each SKU takes its page price as given. A
    // 0.00 SKU price is never divided by and takes its page price.
    const std::vector<TSkuCase> cases = {
        {"Taobao page, order normalised",
         TaobaoPage({{u"20509:28383;1627207:28320;"_s, u"\"price\":\"168.00\",\"stock\":\"5\""_s}}),
         {},
         u"168.00:5::1627207:28320;20509:28383;"_s,
         u"168.00"_s},
        {"Tmall page: stock from the detail data, unknown keys keep 0",
         u"valItemInfo : {skuMap : {\";1627207:1;\":{\"price\":\"10.00\",\"stock\":\"9\"},"
         u"\";1627207:2;\":{\"price\":\"12.00\",\"stock\":\"9\"}}}"_s,
         [](TItemRecord& record, TSkuOptions&) {
             // Only the first key has detail stock. The second SKU gets stock 0 instead of the
             // page's 9.
             record.work.DetailSkuMap.Add(u"1627207:1;"_s, u"6"_s);
         },
         u"10.00:6::1627207:1;12.00:0::1627207:2;"_s,
         u"10.00"_s,
         {},
         true},
        {"uniform discount multiplies every SKU", two,
         pagePrices({{u"1627207:1;"_s, u"80.00"_s}, {u"1627207:2;"_s, u"40.00"_s}}),
         u"80:3::1627207:1;40:4::1627207:2;"_s, u"40"_s},
        {"mixed discount sets each SKU's own price", two,
         pagePrices({{u"1627207:1;"_s, u"90.00"_s}, {u"1627207:2;"_s, u"25.00"_s}}),
         u"90.00:3::1627207:1;25.00:4::1627207:2;"_s, u"25.00"_s},
        {"zero-priced entry never divides",
         TaobaoPage({{u"1627207:1;"_s, u"\"price\":\"0.00\",\"stock\":\"3\""_s},
                     {u"1627207:2;"_s, u"\"price\":\"50.00\",\"stock\":\"4\""_s}}),
         pagePrices({{u"1627207:1;"_s, u"10.00"_s}, {u"1627207:2;"_s, u"40.00"_s}}),
         u"10.00:3::1627207:1;40.00:4::1627207:2;"_s, u"10.00"_s},
        {"page prices drop sold-out SKUs",
         TaobaoPage({{u"1627207:1;"_s, u"\"price\":\"10.00\",\"stock\":\"0\""_s},
                     {u"1627207:2;"_s, u"\"price\":\"20.00\",\"stock\":\"2\""_s}}),
         pagePrices({{u"def"_s, u"5.00"_s}}), u"20.00:2::1627207:2;"_s, u"20.00"_s},
        {"promotional ratio", two,
         [](TItemRecord& record, TSkuOptions& options) {
             // priceSource 2 multiplies each SKU by PriceRatio. For example, 100 × 0.855 = 85.5
             // and 50 × 0.855 = 42.75.
             options.priceSource = 2;
             record.work.PriceRatio = 0.855;
         },
         u"85.5:3::1627207:1;42.75:4::1627207:2;"_s, u"42.75"_s},
        {"barcodes of thirteen zeros",
         TaobaoPage({{u"1:1;"_s, u"\"price\":\"1.00\",\"stock\":\"1\""_s},
                     {u"1:2;"_s, u"\"price\":\"1.00\",\"stock\":\"1\""_s},
                     {u"1:3;"_s, u"\"price\":\"1.00\",\"stock\":\"1\""_s}}),
         [](TItemRecord&, TSkuOptions& options) { options.barcode = 1; },
         u"1.00:1::1:1;1.00:1::1:2;1.00:1::1:3;"_s, u"1.00"_s,
         u"0000000000000;0000000000000;0000000000000"_s},
        {"colour limit by the item's colours", fourColours,
         [](TItemRecord& record, TSkuOptions& options) {
             // The first two colours of cateProps, 4 and 3, are kept, but the SKUs keep their own
             // order, so colour 3 comes first.
             options.keepColours = 2;
             record[F::cateProps] = u"1627207:4;1627207:3;1627207:2;1627207:1;20000:1;"_s;
         },
         u"3.00:1::1627207:3;20509:1;4.00:1::1627207:4;20509:1;"_s, u"3.00"_s},
        {"colour limit by the SKUs' colours", fourColours,
         [](TItemRecord&, TSkuOptions& options) { options.keepColours = 2; },
         u"1.00:1::1627207:1;20509:1;2.00:1::1627207:2;20509:1;"_s, u"1.00"_s},
        {"count limit", fourColours,
         [](TItemRecord&, TSkuOptions& options) { options.keepSkus = 1; },
         u"1.00:1::1627207:1;20509:1;"_s, u"1.00"_s},
        {"sold-out SKUs dropped, fixed quantity first",
         TaobaoPage({{u"1:1;"_s, u"\"price\":\"1.00\",\"stock\":\"0\""_s}}),
         [](TItemRecord&, TSkuOptions& options) {
             // The fixed quantity 7 is set before the sold-out check, so the SKU with stock 0
             // survives.
             options.dropSoldOut = true;
             options.fixedQuantity = 7;
         },
         u"1.00:7::1:1;"_s, u"1.00"_s},
        {"sold-out SKUs dropped",
         TaobaoPage({{u"1:1;"_s, u"\"price\":\"1.00\",\"stock\":\"0\""_s},
                     {u"1:2;"_s, u"\"price\":\"3.00\",\"stock\":\"2\""_s}}),
         [](TItemRecord&, TSkuOptions& options) { options.dropSoldOut = true; }, u"3.00:2::1:2;"_s,
         u"3.00"_s},
        {"every SKU at the highest price", two,
         [](TItemRecord&, TSkuOptions& options) { options.uniformPrice = 2; },
         u"100:3::1627207:1;100:4::1627207:2;"_s, u"100"_s},
        {"item price the highest SKU price", two,
         [](TItemRecord&, TSkuOptions& options) { options.itemPriceHighest = true; },
         u"100.00:3::1627207:1;50.00:4::1627207:2;"_s, u"100.00"_s},
        {"item price from SKUs in stock first",
         TaobaoPage({{u"1:1;"_s, u"\"price\":\"5.00\",\"stock\":\"0\""_s},
                     {u"1:2;"_s, u"\"price\":\"9.00\",\"stock\":\"1\""_s}}),
         {},
         u"5.00:0::1:1;9.00:1::1:2;"_s,
         u"9.00"_s},
        {"open-platform SKUs keep codes and signs, lose line breaks", u""_s,
         [](TItemRecord& record, TSkuOptions&) {
             // Open-platform SKUs already in the record are used when the page has none. Codes
             // with '/' and negative vids stay, and the CRLF between entries is removed.
             record[F::skuProps] = u"12.00:3:AB-1/2:1627207:-1001;20509:28383;\r\n"
                                   u"15.00:1:C/3:1627207:28320;"_s;
         },
         u"12.00:3:AB-1/2:1627207:-1001;20509:28383;15.00:1:C/3:1627207:28320;"_s, u"12.00"_s},
        {"pairs of property 35422004 dropped with the two after them",
         TaobaoPage({{u"35422004:1;20000:2;20001:3;"_s, u"\"price\":\"1.00\",\"stock\":\"1\""_s}}),
         {},
         u"1.00:1::"_s,
         u"1.00"_s},
        {"sale properties off leaves page SKUs alone", two,
         [](TItemRecord&, TSkuOptions& options) { options.salePros = false; }, QString(),
         u"1.00"_s},
        {"no SKUs keeps the item price", u"<html></html>"_s, {}, QString(), u"1.00"_s},
    };
    // A fresh record and default options for each case, changed only by its setUp.
    for (const TSkuCase& c : cases) {
        TSkuOptions options;
        TItemRecord record = RecordFor(c, options);
        BuildSkuList(record, options, TSkuRules{}, c.tmall);
        EXPECT_EQ(record[F::skuProps], c.skuProps) << c.name;
        EXPECT_EQ(record[F::price], c.price) << c.name;
        EXPECT_EQ(record[F::sku_barcode], c.barcode) << c.name;
    }
}

// The price rule doubles and the quantity rule adds one, turning 10.00:3 into 20:4. The new price
// also replaces the 【价格】 token in the description.
TEST(SalePropertiesTest, SkuRulesAndThePriceToken)
{
    const QString page = TaobaoPage({{u"1627207:1;"_s, u"\"price\":\"10.00\",\"stock\":\"3\""_s}},
                                    u"<li data-value=\"1627207:1\">"_s);
    TSkuRules rules;
    rules.price = [](TMoney price) {
        return std::optional<TMoney>(TMoney::FromUnits(price.units * 2));
    };
    rules.quantity = [](qint64 quantity) { return std::optional<qint64>(quantity + 1); };
    TItemRecord record;
    record.input.PageHtml = page;
    record[F::description] = u"只要【价格】元"_s;
    BuildSkuList(record, TSkuOptions{}, rules, false);
    EXPECT_EQ(record[F::skuProps], u"20:4::1627207:1;"_s);
    EXPECT_TRUE(record.work.SalePriceRuleApplied);
    EXPECT_EQ(record[F::price], u"20"_s);
    EXPECT_EQ(record[F::description], u"只要20元"_s);

    // Without sale-property values on the page the price rule does not apply.
    TItemRecord plain;
    plain.input.PageHtml =
        TaobaoPage({{u"1627207:1;"_s, u"\"price\":\"10.00\",\"stock\":\"3\""_s}});
    // Without a data-value entry on the page only the quantity rule runs. The SKU keeps 10.00, and
    // SalePriceRuleApplied stays false.
    BuildSkuList(plain, TSkuOptions{}, rules, false);
    EXPECT_EQ(plain[F::skuProps], u"10.00:4::1627207:1;"_s);
    EXPECT_FALSE(plain.work.SalePriceRuleApplied);
}

// The cut counts two bytes per CJK character and one per letter, as these cases show, and never
// splits a character. Nine CJK characters (18 bytes) keep 8. The emoji counts four bytes, would
// pass 16 after 14, and is dropped along with everything after it.
TEST(SalePropertiesTest, CutToCodePageBytes)
{
    struct TCase
    {
        const char* name;
        QString text;
        QString cut;
    };
    const TCase cases[] = {
        {"short", u"红色"_s, u"红色"_s},
        {"nine characters", u"一二三四五六七八九"_s, u"一二三四五六七八"_s},
        {"a character never split", u"a一二三四五六七八"_s, u"a一二三四五六七"_s},
        {"letters", u"abcdefghijklmnopq"_s, u"abcdefghijklmnop"_s},
        {"four-byte character kept whole",
         u"一二三四五六七"_s + QString::fromUcs4(U"\U0001F600") + u"x"_s, u"一二三四五六七"_s},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CutToCodePageBytes(c.text, 16), c.cut) << c.name;
}

TEST(SalePropertiesTest, FixSalePropertyValues)
{
    const QString colourList =
        u"<ul data-property=\"颜色分类\"><li data-value=\"1627207:1\">"
        u"</ul><ul data-property=\"尺码\"><li data-value=\"20509:1\"></ul>"_s;
    struct TCase
    {
        const char* name;
        std::function<void(TItemRecord&, TSkuOptions&)> setUp;
        QString alias;
        QString custom;
        QString memo;
        QString cateProps;
        QString skuProps;
    };
    // Two file entries for colour and size with opposite settings. The cases below show colour
    // takes no alias while size keeps one, and size drops custom values while colour keeps them.
    const TSaleAllowInfo colour{u"1627207"_s, true, false, true};
    const TSaleAllowInfo size{u"20509"_s, false, true, false};
    const std::vector<TCase> cases = {
        {"known values the page renamed become custom values",
         [](TItemRecord& record, TSkuOptions&) {
             // 28320 and 28321 are in PropValueMap and carry aliases, so they become custom values
             // -1001 and -1002 in that order. cateProps and skuProps are rewritten to match, and
             // the note on 28320 is dropped.
             record[F::propAlias] = u"1627207:28320:酒红;1627207:28321:墨绿;20509:1:均码;"_s;
             record.work.PropValueMap.Add(u"1627207"_s, u"28320"_s);
             record.work.PropValueMap.Add(u"1627207"_s, u"28321"_s);
             record[F::cateProps] = u"1627207:28320;1627207:28321;"_s;
             record[F::skuProps] = u"1.00:1::1627207:28320;20509:1;1.00:1::1627207:28321;"_s;
             record[F::cpv_memo] = u"1627207:28320:备注;"_s;
         },
         u"20509:1:均码"_s, u"1627207:-1001:酒红;1627207:-1002:墨绿"_s, QString(),
         u"1627207:-1001;1627207:-1002;"_s,
         u"1.00:1::1627207:-1001;20509:1;1.00:1::1627207:-1002;"_s},
        {"properties the file does not list are dropped",
         [&](TItemRecord& record, TSkuOptions&) {
             // The file lists only colour, so size pairs leave cateProps and skuProps. An SKU made
             // only of size pairs disappears with them.
             record.input.PageHtml = colourList;
             record.work.SalePropFileList = {colour};
             record[F::propAlias] = u"20509:1:均码;"_s;
             record[F::cateProps] = u"1627207:1;20509:1;"_s;
             record[F::skuProps] = u"1.00:1::1627207:1;20509:1;2.00:1::20509:2;"_s;
         },
         QString(), QString(), QString(), u"1627207:1;"_s, u"1.00:1::1627207:1;"_s},
        {"aliases of a colour that takes none become notes",
         [&](TItemRecord& record, TSkuOptions&) {
             record.work.SalePropFileList = {colour, size};
             // The colour alias moves to cpv_memo, cut to 16 bytes (8 CJK characters), while the
             // size alias stays. Results lose their trailing ';'.
             record[F::propAlias] = u"1627207:1:很长很长的红色别名文字;20509:1:均码;"_s;
         },
         u"20509:1:均码"_s, QString(), u"1627207:1:很长很长的红色别"_s, QString(), QString()},
        {"custom values of a property with fixed values are dropped",
         [&](TItemRecord& record, TSkuOptions&) {
             record.work.SalePropFileList = {colour, size};
             // The size custom value and its SKU pair are dropped. The colour custom value is cut
             // to eight characters.
             record[F::input_custom_cpv] =
                 u"20509:-1001:特大号;1627207:-1001:一二三四五六七八九;"_s;
             record[F::skuProps] = u"1.00:1::1627207:-1001;20509:-1001;"_s;
         },
         QString(), u"1627207:-1001:一二三四五六七八"_s, QString(), QString(),
         u"1.00:1::1627207:-1001;"_s},
        {"every alias deleted",
         [](TItemRecord& record, TSkuOptions& options) {
             record[F::propAlias] = u"20509:1:均码;"_s;
             // deleteAlias 1 clears every alias.
             options.deleteAlias = 1;
         },
         QString(), QString(), QString(), QString(), QString()},
        {"aliases of listed properties deleted",
         [&](TItemRecord& record, TSkuOptions& options) {
             record.input.PageHtml = colourList;
             record[F::propAlias] = u"20509:1:均码;1627207:1:大红;"_s;
             // deleteAlias 2 removes aliases of the properties whose page names are listed. 尺码
             // names 20509 in colourList, so only the colour alias is left.
             options.deleteAlias = 2;
             options.aliasList = {u"尺码"_s};
         },
         u"1627207:1:大红"_s, QString(), QString(), QString(), QString()},
    };
    for (const TCase& c : cases) {
        TItemRecord record;
        TSkuOptions options;
        c.setUp(record, options);
        FixSalePropertyValues(record, options);
        EXPECT_EQ(record[F::propAlias], c.alias) << c.name;
        EXPECT_EQ(record[F::input_custom_cpv], c.custom) << c.name;
        EXPECT_EQ(record[F::cpv_memo], c.memo) << c.name;
        EXPECT_EQ(record[F::cateProps], c.cateProps) << c.name;
        EXPECT_EQ(record[F::skuProps], c.skuProps) << c.name;
    }
}

// One entry per data-pid block. A J_Alias_ class marks a property that accepts aliases, and a
// block without list items has no values. The colorData script is reflected in hasColourData,
// while a file without it reports none.
TEST(SalePropertiesTest, SalePropertiesOfFile)
{
    const QString file = u"<div data-pid=\"1627207\"><ul><li class=\"J_Alias_1\">红</li></ul></div>"
                         u"<div data-pid=\"20509\"><ul><li>S</li></ul></div>"
                         u"<div data-pid=\"122216343\"></div>"
                         u"<script>var x = {\"colorData\":1};</script>"_s;
    const TSalePropertyList list = SalePropertiesOfFile(file);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].propertyId, u"1627207"_s);
    EXPECT_TRUE(list[0].acceptsAlias);
    EXPECT_FALSE(list[0].hasNoValues);
    EXPECT_FALSE(list[1].acceptsAlias);
    EXPECT_TRUE(list[2].hasNoValues);
    EXPECT_TRUE(list[2].hasColourData);
    EXPECT_FALSE(SalePropertiesOfFile(u"<div data-pid=\"1\"><li>a</li></div>")[0].hasColourData);
}

// Aliases are compared with the names in the colour data, or with the sku-item titles when the
// file has them. Custom values the file does not list are added to PropValueMap as pid:vid.
// input_custom_cpv is cleared in every case.
TEST(SalePropertiesTest, SalePropertyFileAliases)
{
    const QString colourData =
        u"TShop.setData(\"colorData\", {\"group\":[{\"items\":[{\"pid\":\"1627207\",\"vid\":"
        u"\"28320\",\"text\":\"红色\"},{\"pid\":\"1627207\",\"vid\":\"28341\",\"text\":"
        u"\"黑色\"}]}]});"_s;
    const QString skuItems =
        u"<li class=\"sku-item J_SKU\" value=\"1627207:28320\" title=\"大红\"></li>"_s;
    struct TCase
    {
        const char* name;
        QString file;
        QString alias;
        QString custom;
        QString aliasAfter;
        QStringList mapped; // PropValueMap as pid:vid
    };
    const TCase cases[] = {
        {"alias repeating the name is dropped",
         colourData,
         u"1627207:28320:红色;"_s,
         QString(),
         QString(),
         {}},
        {"alias with another name stays",
         colourData,
         u"1627207:28341:乌黑;"_s,
         QString(),
         u"1627207:28341:乌黑;"_s,
         {}},
        {"sku-item titles replace the colour data",
         colourData + skuItems,
         u"1627207:28320:红色;"_s,
         QString(),
         u"1627207:28320:红色;"_s,
         {}},
        {"custom value the file lists is not mapped",
         colourData,
         QString(),
         u"1627207:28341:墨黑;1627207:-1001:荧光绿;"_s,
         QString(),
         {u"1627207:-1001"_s}},
        {"without colour data every custom value is mapped",
         u"<div></div>"_s,
         u"1627207:28320:红色;"_s,
         u"1627207:28341:墨黑;20509:-1:特大;"_s,
         u"1627207:28320:红色;"_s,
         {u"1627207:28341"_s, u"20509:-1"_s}},
    };
    // The mapped pairs are rebuilt as "pid:vid" text to compare PropValueMap in insertion order.
    for (const TCase& c : cases) {
        TItemRecord record;
        record[F::propAlias] = c.alias;
        record[F::input_custom_cpv] = c.custom;
        ASSERT_TRUE(ApplySalePropertyFileAliases(c.file, record).Ok()) << c.name;
        EXPECT_EQ(record[F::propAlias], c.aliasAfter) << c.name;
        EXPECT_TRUE(record[F::input_custom_cpv].isEmpty()) << c.name;
        QStringList mapped;
        for (qsizetype i = 0; i < record.work.PropValueMap.Count(); ++i)
            mapped.append(record.work.PropValueMap.Keys()[i] + u':' +
                          record.work.PropValueMap.Values()[i]);
        EXPECT_EQ(mapped, c.mapped) << c.name;
    }
}

} // namespace
