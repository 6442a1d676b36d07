// The download and item commands against the generated sample marketplace: a listed shop
// downloaded into the seller-tool CSV file field by field as the world expects, every item of
// the world read by the item command, and a run stopped or killed half-way that loses and
// doubles no item.
#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "common/cli_run.h"
#include "common/files.h"
#include "sample_market_launcher.h"
#include "sources/address_kind.h"
#include "store/item_store.h"
#include "support/money.h"
#include "support/pattern.h"
#include "test_support.h"
#include "world/market_world.h"

using namespace shopharvest;
using TJson = nlohmann::ordered_json;

namespace {

constexpr unsigned kSeed = 1;
const QString kShop = u"http://yaya.taobao.com/"_s;
// A shop search of eleven items, some with colours their seller typed and colour aliases of
// a category that takes none.
const QString kTypedValuesShop = u"http://hanfu.tmall.com/search.htm?q=hanfu"_s;

QString Q(const TJson& text)
{
    return QString::fromStdString(text.get<std::string>());
}

// A cell as the seller tool reads it: a quoted cell loses its quotes and its doubled quotes.
QString CellValue(const QString& cell)
{
    if (cell.size() >= 2 && cell.startsWith(u'"') && cell.endsWith(u'"'))
        return cell.mid(1, cell.size() - 2).replace(u"\"\""_s, u"\""_s);
    return cell;
}

// The rows of a save file in the seller assistant's layout, each as key -> value.
std::vector<std::map<QString, QString>> SaveFileRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.endsWith(u"\r\n"));
    QStringList lines = text.split(u"\r\n"_s);
    lines.removeLast();
    EXPECT_GE(lines.size(), 3);
    if (lines.size() < 3)
        return {};
    const QStringList keys = lines[1].split(u'\t');
    std::vector<std::map<QString, QString>> rows;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        EXPECT_EQ(cells.size(), keys.size()) << lines[i].toStdString();
        std::map<QString, QString> row;
        for (qsizetype c = 0; c < std::min(cells.size(), keys.size()); ++c)
            row[keys[c]] = CellValue(cells[c]);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::map<QString, TJson> ExpectedItems()
{
    std::map<QString, TJson> items;
    const TJson expected = market::TMarketWorld(kSeed).Expected();
    for (const TJson& item : expected["items"]) {
        if (item.contains("id"))
            items[Q(item["id"])] = item;
    }
    return items;
}

// What a correct download writes for an item of the world.
void ExpectRowOfItem(const std::map<QString, QString>& row, const TJson& item)
{
    SCOPED_TRACE(Q(item["address"]).toStdString());
    EXPECT_EQ(row.at(u"title"_s), Q(item["plain_title"]));
    EXPECT_EQ(row.at(u"cid"_s), Q(item["category_id"]));
    EXPECT_EQ(row.at(u"price"_s), Q(item["price"]));
    const bool tmall = item["variant"] == "tmall";
    QString quantity = tmall ? Q(item["stock"]) : Q(item["quantity"]);
    EXPECT_EQ(row.at(u"num"_s), quantity.isEmpty() ? u"100"_s : quantity);
    EXPECT_EQ(row.at(u"location_state"_s), Q(item["province"]));
    EXPECT_EQ(row.at(u"location_city"_s), Q(item["city"]));
    EXPECT_EQ(row.at(u"freight_payer"_s), item["free_shipping"].get<bool>() ? u"1"_s : u"2"_s);
    QString description = Q(item["description"]);
    description.remove(u'\r').remove(u'\n').replace(u'\t', u' ');
    EXPECT_EQ(row.at(u"description"_s), description);
    const std::map<QString, QString> kStatusCodes = {{u"二手"_s, u"3"_s}, {u"闲置"_s, u"2"_s}};
    const auto code = kStatusCodes.find(Q(item["condition"]));
    EXPECT_EQ(row.at(u"stuff_status"_s), code == kStatusCodes.end() ? u"1"_s : code->second);
    EXPECT_EQ(row.at(u"skuProps"_s), Q(item.value("sku_props", "")));
}

class DownloadCommandTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_home.IsValid()); }

    void StartMarket(const QStringList& extra = {})
    {
        QString error;
        ASSERT_TRUE(m_home.StartMarket(QDir::tempPath(), error,
                                       QStringList{u"--seed"_s, QString::number(kSeed)} + extra))
            << error.toStdString();
        // Image hosts answer over HTTPS, under the market's test authority.
        const TCliRun trust = m_home.Run(
            {u"settings"_s, u"set"_s, u"ProxyOption"_s, u"CaFile"_s, m_home.Market().CaFile()});
        ASSERT_EQ(trust.status, kExitDone) << trust.err.toStdString();
    }

    // The record tests compare descriptions with the page's: their images stay on the web.
    void KeepDescriptionImagesOnTheWeb()
    {
        for (const QString& key : {u"DownLoadImage"_s, u"DownLoadImage_Wap"_s}) {
            const TCliRun run = m_home.Run({u"settings"_s, u"set"_s, u"UPDATEINFO"_s, key, u"0"_s});
            ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
        }
    }

    TJson Summary(const TCliRun& run)
    {
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        if (lines.isEmpty())
            return {};
        return TJson::parse(lines.last().toStdString(), nullptr, false);
    }

    // The item ids of the rows the item list holds for the save file.
    std::multiset<QString> ListedIds(const QString& saveFile)
    {
        const TCliRun items =
            m_home.Run({u"--json"_s, u"items"_s, u"--save"_s, saveFile, u"--yes"_s});
        EXPECT_EQ(items.status, kExitDone) << items.err.toStdString();
        std::multiset<QString> ids;
        for (const QString& line : items.out.split(u'\n', Qt::SkipEmptyParts)) {
            const TJson row = TJson::parse(line.toStdString(), nullptr, false);
            if (row.is_object() && row.contains("link"))
                ids.insert(ExtractId(Q(row["link"])));
        }
        return ids;
    }

    static std::multiset<QString> WrittenIds(const QString& saveFile)
    {
        std::multiset<QString> ids;
        for (const auto& row : SaveFileRows(saveFile))
            ids.insert(row.at(u"num_id"_s));
        return ids;
    }

    // The lines ended so far in a save file being written.
    static int LineEnds(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(file.readAll().count(QByteArray("\r\0\n\0", 4)));
    }

    static QString ExtractId(const QString& link)
    {
        const qsizetype at = link.indexOf(u"id="_s);
        return at < 0 ? QString() : link.mid(at + 3).section(u'&', 0, 0);
    }

    TCliHome m_home;
};

TEST_F(DownloadCommandTest, DownloadsAListedShopAsTheWorldExpects)
{
    StartMarket();
    KeepDescriptionImagesOnTheWeb();
    const QString saveFile = m_home.FilePath(u"yaya.csv"_s);
    const TCliRun run = m_home.Run({u"--json"_s, u"download"_s, kShop, u"--save"_s, saveFile,
                                    u"--threads"_s, u"3"_s, u"--yes"_s});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString() << run.out.toStdString();
    const TJson summary = Summary(run);
    EXPECT_EQ(summary["listed"], 11);
    EXPECT_EQ(summary["written"], 11);
    EXPECT_EQ(summary["failed"], 0);
    EXPECT_EQ(summary["stopped"], false);

    const std::map<QString, TJson> expected = ExpectedItems();
    const auto rows = SaveFileRows(saveFile);
    ASSERT_EQ(rows.size(), 11u);
    std::set<QString> seen;
    // The picture column names every gallery image, then every colour swatch, each a file of
    // the folder named like the save file.
    const QDir pictures(m_home.FilePath(u"yaya"_s));
    qsizetype named = 0;
    for (const auto& row : rows) {
        const auto item = expected.find(row.at(u"num_id"_s));
        ASSERT_NE(item, expected.end()) << row.at(u"num_id"_s).toStdString();
        ExpectRowOfItem(row, item->second);
        seen.insert(item->first);
        const QStringList entries = row.at(u"picture"_s).split(u"|;"_s, Qt::SkipEmptyParts);
        const size_t gallery = item->second["images"]["main"].size();
        const size_t swatches = item->second["images"]["sale"].size();
        ASSERT_EQ(size_t(entries.size()), gallery + swatches) << row.at(u"picture"_s).toStdString();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QStringList parts = entries[i].split(u':');
            ASSERT_GE(parts.size(), 3) << entries[i].toStdString();
            EXPECT_TRUE(pictures.exists(parts[0] + u".tbi")) << entries[i].toStdString();
            // Gallery images are numbered in order; swatches carry their property pair.
            if (size_t(i) < gallery)
                EXPECT_EQ(entries[i], parts[0] + u":1:" + QString::number(i) + u':');
            else
                EXPECT_EQ(parts[1], u"2"_s) << entries[i].toStdString();
        }
        named += entries.size();
    }
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_TRUE(ListedIds(saveFile).empty());
    EXPECT_EQ(pictures.entryList(QDir::Files).size(), named) << "no picture is left over";
    EXPECT_EQ(Summary(run)["imagesStored"], named);
    // No description image was downloaded, so no empty image folder is left beside the file.
    EXPECT_FALSE(QFileInfo::exists(m_home.FilePath(u"yaya_描述图片"_s)));

    // A second download finds nothing left to do and leaves the file as it was.
    const TCliRun again =
        m_home.Run({u"download"_s, u"--save"_s, saveFile, u"--merge"_s, u"--yes"_s});
    EXPECT_EQ(again.status, kExitFailed);
    EXPECT_EQ(SaveFileRows(saveFile).size(), 11u);
}

// The seller's batch-editing templates edit every description in their order, with the
// item's tokens: a title holding pattern characters is matched and inserted as it is.
TEST_F(DownloadCommandTest, TemplatesEditEveryDescriptionInTheirOrder)
{
    StartMarket();
    KeepDescriptionImagesOnTheWeb();
    const QStringList templates[] = {
        {u"--mode"_s, u"add"_s, u"--start"_s, u"<h1>【标题】</h1>"_s, u"--end"_s, u"<i>end</i>"_s},
        {u"--mode"_s, u"plain"_s, u"--find"_s, u"七天 无理由"_s, u"--replace"_s, u"包退"_s,
         u"--find-flags"_s, u"spaces"_s},
        // Runs after the first: the title it put in front is found literally.
        {u"--mode"_s, u"regex"_s, u"--find"_s, u"<h1>【标题】</h1>"_s, u"--replace"_s,
         u"<h2>【标题】$0</h2>"_s},
    };
    for (const QStringList& added : templates) {
        const TCliRun run = m_home.Run(QStringList{u"templates"_s, u"add"_s} + added);
        ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    }
    const QString saveFile = m_home.FilePath(u"edited.csv"_s);
    const TCliRun run = m_home.Run({u"--json"_s, u"download"_s, kShop, u"--save"_s, saveFile,
                                    u"--threads"_s, u"2"_s, u"--yes"_s});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();

    const std::map<QString, TJson> expected = ExpectedItems();
    const auto rows = SaveFileRows(saveFile);
    ASSERT_EQ(rows.size(), 11u);
    for (const auto& row : rows) {
        const TJson& item = expected.at(row.at(u"num_id"_s));
        SCOPED_TRACE(Q(item["address"]).toStdString());
        const QString title = row.at(u"title"_s);
        QString description = Q(item["description"]);
        description.remove(u'\r').remove(u'\n').replace(u'\t', u' ');
        description.replace(u"七天无理由"_s, u"包退"_s);
        const QString heading = u"<h1>"_s + title + u"</h1>";
        EXPECT_EQ(row.at(u"description"_s),
                  u"<h2>"_s + title + heading + u"</h2>" + description + u"<i>end</i>");
    }
}

// A shop downloaded with a set of the seller's rules: titles replaced and cut, a forbidden
// title and prices above a bound skipped, prices doubled, quantities raised; nick lists of
// blank lines keep every item.
TEST_F(DownloadCommandTest, RulesShapeEveryRowOfADownload)
{
    StartMarket();
    const QString saveFile = m_home.FilePath(u"yaya.csv"_s);
    ASSERT_EQ(m_home.Run({u"list"_s, kShop, u"--save"_s, saveFile, u"--yes"_s}).status, kExitDone);
    const std::multiset<QString> listed = ListedIds(saveFile);
    ASSERT_EQ(listed.size(), 11u);
    const std::map<QString, TJson> expected = ExpectedItems();

    // The forbidden word is the first word of one item's title; the price bound is the median.
    const QString forbidden = Q(expected.at(*listed.begin())["title"]).section(u' ', 0, 0);
    std::vector<TMoney> prices;
    for (const QString& id : listed)
        prices.push_back(ParseMoney(Q(expected.at(id)["price"])).value());
    std::sort(prices.begin(), prices.end());
    const TMoney bound = prices[prices.size() / 2];

    const QStringList sets[] = {
        {u"RENAMEBABYTITLE"_s, u"BabyTITLEcharReplace"_s, u"1"_s},
        {u"RENAMETITLE"_s, u"BabyTitlechar_QBJ"_s, u"0"_s},
        {u"RENAMETITLE"_s, u"BabyTitlechar_KG"_s, u"0"_s},
        {u"TITLEORDEROPTION"_s, u"TitleCutDown"_s, u"1"_s},
        {u"TITLEORDEROPTION"_s, u"TitleCutDownNum11"_s, u"1"_s},
        {u"TITLEORDEROPTION"_s, u"TitleCutDownNum12"_s, u"1"_s},
        {u"TITLEORDEROPTION"_s, u"TitleCutDownNum21"_s, u"4"_s},
        {u"TITLEORDEROPTION"_s, u"TitleCutDownNum22"_s, u"4"_s},
        {u"PRICE"_s, u"PriceOperate"_s, u"3"_s},
        {u"PRICE"_s, u"NormalPrice"_s, u"2"_s},
        {u"SALEPRICE"_s, u"SalePriceOperate"_s, u"3"_s},
        {u"SALEPRICE"_s, u"SalePrice"_s, u"2"_s},
        {u"NUMBER"_s, u"NumberOperate"_s, u"1"_s},
        {u"NUMBER"_s, u"NormalNumber"_s, u"5"_s},
        {u"USERDEFINE"_s, u"Baby_op1"_s, u"4"_s},
        {u"USERDEFINE"_s, u"Baby_num1"_s, FormatMoney(bound)},
    };
    for (const QStringList& set : sets) {
        const TCliRun run = m_home.Run(QStringList{u"settings"_s, u"set"_s} + set);
        ASSERT_EQ(run.status, kExitDone) << set.join(u' ').toStdString() << run.err.toStdString();
    }
    const std::pair<QString, QByteArray> lists[] = {
        {u"BabyTITLEchar1List.txt"_s, "包\r\n"},
        {u"BabyTITLEchar2List.txt"_s, "Bao\r\n"},
        {u"NotDownTitle.txt"_s, "\r\n" + forbidden.toUtf8() + "\r\n"},
        {u"DownNick.txt"_s, "\r\n"},
        {u"NotDownNick.txt"_s, "\r\n\r\n"},
    };
    for (const auto& [name, bytes] : lists)
        ASSERT_TRUE(test::WriteBytes(m_home.FilePath(u"settings/"_s + name), bytes));

    const TCliRun run = m_home.Run(
        {u"--json"_s, u"download"_s, u"--save"_s, saveFile, u"--threads"_s, u"2"_s, u"--yes"_s});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString() << run.out.toStdString();

    std::map<QString, std::map<QString, QString>> rows;
    for (auto& row : SaveFileRows(saveFile))
        rows[row.at(u"num_id"_s)] = row;
    int kept = 0;
    int skuRows = 0;
    for (const QString& id : listed) {
        const TJson& item = expected.at(id);
        SCOPED_TRACE(Q(item["address"]).toStdString());
        const TMoney price = ParseMoney(Q(item["price"])).value();
        const bool skipped = Q(item["title"]).contains(forbidden) || price > bound;
        ASSERT_EQ(rows.contains(id), !skipped);
        if (skipped)
            continue;
        ++kept;
        const auto& row = rows.at(id);
        QString title = Q(item["plain_title"]).replace(u"包"_s, u"Bao"_s).trimmed();
        EXPECT_EQ(row.at(u"title"_s), title.left(4));
        EXPECT_EQ(row.at(u"price"_s), FormatMoney(TMoney::FromUnits(price.units * 2)));
        // Every SKU price doubled too, so the price its SKUs give the item is the doubled one.
        QString skus;
        for (const QString& sku :
             ExtractPieces(Q(item["sku_props"]), u"([^:]+:\\d+::(-?\\d+:-?\\d+;)+)", u"$1")) {
            const TMoney skuPrice = ParseMoney(sku.section(u':', 0, 0)).value();
            skus +=
                FormatMoney(TMoney::FromUnits(skuPrice.units * 2)) + u':' + sku.section(u':', 1);
        }
        EXPECT_EQ(row.at(u"skuProps"_s), skus);
        skuRows += skus.isEmpty() ? 0 : 1;
        const QString quantity =
            item["variant"] == "tmall" ? Q(item["stock"]) : Q(item["quantity"]);
        EXPECT_EQ(row.at(u"num"_s),
                  QString::number((quantity.isEmpty() ? 100 : quantity.toInt()) + 5));
    }
    EXPECT_GE(kept, 3);
    EXPECT_LE(kept, 9);
    EXPECT_EQ(int(rows.size()), kept);
    EXPECT_GT(skuRows, 0) << "no kept item has SKUs: the SKU rule went unchecked";
}

// Where both range filters would skip an item, the step that runs first in the data format
// names the reason: the price in the seller assistant's layouts, the quantity in Paipai's
// and Alibaba's.
TEST_F(DownloadCommandTest, PriceAndQuantityStepsRunInTheOrderOfTheDataFormat)
{
    StartMarket();
    for (const auto& [key, value] : {std::pair{u"Baby_op1"_s, u"3"_s},
                                     {u"Baby_num1"_s, u"0.01"_s},
                                     {u"Number_op1"_s, u"3"_s},
                                     {u"Number_num1"_s, u"0"_s}}) {
        ASSERT_EQ(m_home.Run({u"settings"_s, u"set"_s, u"USERDEFINE"_s, key, value}).status,
                  kExitDone);
    }
    QString address;
    for (const auto& [id, item] : ExpectedItems()) {
        if (item["page"] == "on_sale" && !item.contains("jump")) {
            address = Q(item["address"]);
            break;
        }
    }
    ASSERT_FALSE(address.isEmpty());
    const std::pair<const char16_t*, const char16_t*> formats[] = {
        {u"0", u"价格："}, {u"1", u"价格："}, {u"2", u"库存数量："}, {u"3", u"库存数量："}};
    for (const auto& [format, reason] : formats) {
        SCOPED_TRACE(QString::fromUtf16(format).toStdString());
        const TCliRun run = m_home.Run(
            {u"--json"_s, u"item"_s, address, u"--format"_s, QString::fromUtf16(format)});
        EXPECT_EQ(run.status, kExitFailed);
        const TJson result = Summary(run);
        EXPECT_EQ(result["event"], "failed");
        EXPECT_TRUE(Q(result["text"]).startsWith(u"当前宝贝"_s + QString::fromUtf16(reason)))
            << run.out.toStdString();
    }
}

// Every item of the world, the ones reached by jumps and redirects among them, reads as the
// world says through the item command; an item that leaves the marketplace is refused.
TEST_F(DownloadCommandTest, ItemCommandReadsEveryKindOfItem)
{
    StartMarket();
    std::map<std::string, int> kinds;
    int read = 0;
    int withSkus = 0;
    const TJson expected = market::TMarketWorld(kSeed).Expected();
    for (const TJson& item : expected["items"]) {
        // Items with SKUs count as kinds of their own, of each page variant.
        const std::string kind = item.value("jump", std::string()) + "/" +
                                 item["page"].get<std::string>() +
                                 (item.value("sku_props", std::string()).empty()
                                      ? std::string()
                                      : "/skus/" + item["variant"].get<std::string>());
        // Every item with a jump or a further price, and a few items of each plain kind.
        const bool special = !item.value("jump", std::string()).empty() ||
                             item.value("auction", false) ||
                             !item.value("discount", std::string()).empty() ||
                             !item.value("vip_price", std::string()).empty() ||
                             !item.value("shop_vip_price", std::string()).empty() ||
                             !item.value("subtitle_price", std::string()).empty();
        if (!special && ++kinds[kind] > 3)
            continue;
        SCOPED_TRACE(Q(item["address"]).toStdString());
        const TCliRun run = m_home.Run({u"--json"_s, u"item"_s, Q(item["address"])});
        const TJson result = Summary(run);
        // A trade snapshot names no category, which the sale-property files need.
        const std::map<std::string, QString> kFailures = {{"foreign", u"www.example.com"_s},
                                                          {"missing", u"404"_s},
                                                          {"snapshot", u"无法查询宝贝所属类目"_s}};
        if (const auto failure = kFailures.find(item["page"].get<std::string>());
            failure != kFailures.end()) {
            EXPECT_EQ(run.status, kExitFailed);
            EXPECT_EQ(result["event"], "failed");
            EXPECT_TRUE(Q(result["text"]).contains(failure->second)) << run.out.toStdString();
            continue;
        }
        ASSERT_EQ(run.status, kExitDone) << run.out.toStdString() << run.err.toStdString();
        const TJson& fields = result["fields"];
        ++read;
        EXPECT_EQ(Q(fields["num_id"]), Q(item["id"]));
        EXPECT_EQ(Q(fields["title"]), Q(item["plain_title"]));
        EXPECT_EQ(Q(fields["price"]), Q(item["price"]));
        EXPECT_EQ(Q(fields["location_state"]), Q(item["province"]));
        EXPECT_EQ(Q(fields["location_city"]), Q(item["city"]));
        // The SKU list, line by line, as the skuProps column holds it.
        QString skus;
        for (const TJson& sku : result["skus"]) {
            skus += Q(sku["price"]) + u':' + Q(sku["quantity"]) + u':' + Q(sku["merchant_code"]) +
                    u':' + Q(sku["properties"]);
        }
        EXPECT_EQ(skus, Q(item.value("sku_props", "")));
        EXPECT_EQ(Q(fields["skuProps"]), Q(item.value("sku_props", "")));
        if (!skus.isEmpty()) {
            ++withSkus;
            EXPECT_EQ(result["sku_source"], "page");
        }
        if (item.contains("jump_to")) {
            EXPECT_EQ(Q(result["link"]), NormalizeAddress(Q(item["jump_to"])));
        }
        // An auction is sold as one; its document is read only when the page shows no price.
        EXPECT_EQ(Q(fields["item_type"]), item.value("auction", false) ? u"2"_s : u"1"_s);
    }
    EXPECT_GE(read, 20);
    EXPECT_GT(withSkus, 0);
}

// What the download and list commands refuse before anything is listed, each said with what was
// wrong and what the user can do: the item list stays empty and the save file untouched.
TEST_F(DownloadCommandTest, RefusalsComeBeforeAnythingIsListed)
{
    StartMarket();
    const QString existing = m_home.FilePath(u"existing.csv"_s);
    ASSERT_TRUE(test::WriteBytes(existing, "no save file"));
    const QString fresh = m_home.FilePath(u"fresh.csv"_s);
    const QString shownExisting = QDir::toNativeSeparators(existing);
    struct TCase
    {
        const char* name;
        QStringList args;
        QStringList said;
    };
    const TCase cases[] = {
        {"existing save file without an answer",
         {u"download"_s, kShop, u"--save"_s, existing},
         {shownExisting, u"--overwrite"_s, u"--merge"_s}},
        {"merge into a file of no layout",
         {u"download"_s, kShop, u"--save"_s, existing, u"--merge"_s},
         {u"不能合并已有的保存文件“"_s + shownExisting}},
        {"no address at all",
         {u"download"_s, u"no-such-shop"_s, u"--save"_s, fresh},
         {u"'no-such-shop' is not a shop, list, search or item address"_s, u"Address forms"_s,
          u"http://item.taobao.com/item.htm?id="_s, u"classify"_s}},
        {"a market page that cannot be read",
         {u"download"_s, u"http://www.taobao.com/market/nvzhuang/index.php"_s, u"--save"_s, fresh},
         {u"'http://www.taobao.com/market/nvzhuang/index.php' is a marketplace page"_s,
          u"items add"_s}},
        {"list of no address",
         {u"list"_s, u"no-such-shop"_s, u"--save"_s, fresh},
         {u"shopharvest-cli list: 请输入正确的淘宝地址！\n'no-such-shop'"_s, u"Address forms"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TCliRun run = m_home.Run(c.args + QStringList{u"--yes"_s});
        EXPECT_EQ(run.status, kExitFailed) << run.out.toStdString();
        for (const QString& part : c.said)
            EXPECT_TRUE(run.err.contains(part)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(u"是否查看"_s)) << run.err.toStdString();
        EXPECT_TRUE(ListedIds(fresh).empty());
        EXPECT_TRUE(ListedIds(existing).empty());
        EXPECT_EQ(test::ReadBytes(existing), QByteArray("no save file"));
        EXPECT_FALSE(QFile::exists(fresh));
    }
}

// A download whose save file has no row, while rows wait for other save files, names those
// files and their rows.
TEST_F(DownloadCommandTest, NoRowsForTheSaveFileNamesTheFilesThatHaveRows)
{
    const QString item = u"http://item.taobao.com/item.htm?id="_s;
    {
        // Rows of two save files, as list jobs for each would leave them.
        TItemStore store(TItemDatabase::DatabasePathIn(m_home.Path()));
        ASSERT_TRUE(store.Open().Ok());
        ASSERT_TRUE(store.List()
                        .InsertAddressRows(u"鞋"_s, m_home.FilePath(u"shoes.csv"_s),
                                           {item + u"1"_s, item + u"2"_s})
                        .Ok());
        ASSERT_TRUE(store.List()
                        .InsertAddressRows(u"帽"_s, m_home.FilePath(u"hats.csv"_s), {item + u"3"_s})
                        .Ok());
    }
    const TCliRun run =
        m_home.Run({u"download"_s, u"--save"_s, m_home.FilePath(u"coats.csv"_s), u"--yes"_s});
    EXPECT_EQ(run.status, kExitFailed);
    for (const QString& part : {u"请先下载(或添加)宝贝列表再执行下载！"_s, u"coats"_s,
                                u"  hats.csv: 1 rows"_s, u"  shoes.csv: 2 rows"_s, u"items"_s})
        EXPECT_TRUE(run.err.contains(part)) << part.toStdString() << '\n' << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(m_home.FilePath(u"coats.csv"_s)));
}

// Ctrl-C while an item page is still on its way: the job stops, every item is either written
// or still listed, never both, and a later run completes the file.
TEST_F(DownloadCommandTest, StoppedRunLosesAndDoublesNothing)
{
    StartMarket();
    const QString saveFile = m_home.FilePath(u"yaya.csv"_s);
    ASSERT_EQ(m_home.Run({u"list"_s, kShop, u"--save"_s, saveFile, u"--yes"_s}).status, kExitDone);
    const std::multiset<QString> listed = ListedIds(saveFile);
    ASSERT_EQ(listed.size(), 11u);
    const QString held = u"http://item.taobao.com/item.htm?id="_s + *listed.begin();
    ASSERT_TRUE(m_home.Market().AddRoutes({{{"url", held.toStdString()}, {"no_answer", true}}}));

    std::thread interrupt([this] {
        if (m_home.Market().HeldAnswersAfterWait(1, 30000) >= 1)
            std::raise(SIGINT);
    });
    const TCliRun run =
        m_home.Run({u"download"_s, u"--save"_s, saveFile, u"--threads"_s, u"1"_s, u"--yes"_s});
    interrupt.join();
    EXPECT_EQ(run.status, kExitStopped) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(u"stopped: "_s)) << run.out.toStdString();

    const std::multiset<QString> written = WrittenIds(saveFile);
    std::multiset<QString> left = ListedIds(saveFile);
    std::multiset<QString> all = written;
    all.insert(left.begin(), left.end());
    EXPECT_EQ(all, listed);
    EXPECT_TRUE(left.contains(*listed.begin()));
    // The summary counts the written items of all listed ones and of those started, and says
    // how many wait for the next download.
    const QRegularExpression counts(
        u"downloaded (\\d+) of 11 items \\((\\d+) started\\).*\n(\\d+) items wait"_s);
    const QRegularExpressionMatch said = counts.match(run.out);
    ASSERT_TRUE(said.hasMatch()) << run.out.toStdString();
    EXPECT_EQ(said.captured(1).toULongLong(), written.size());
    EXPECT_GT(said.captured(2).toULongLong(), written.size()); // the held item was started
    EXPECT_EQ(said.captured(3).toULongLong(), left.size());

    ASSERT_TRUE(m_home.Market().Clear());
    const TCliRun rest =
        m_home.Run({u"download"_s, u"--save"_s, saveFile, u"--merge"_s, u"--yes"_s});
    EXPECT_EQ(rest.status, kExitDone) << rest.err.toStdString();
    EXPECT_EQ(WrittenIds(saveFile), listed);
    EXPECT_TRUE(ListedIds(saveFile).empty());
}

// The program killed outright half-way: the next start settles what the killed run left, so
// that every item is written once or waits in the list.
TEST_F(DownloadCommandTest, KilledRunLosesAndDoublesNothing)
{
    StartMarket({u"--latency-ms"_s, u"40"_s});
    const QString saveFile = m_home.FilePath(u"yaya.csv"_s);
    ASSERT_EQ(m_home.Run({u"list"_s, kShop, u"--save"_s, saveFile, u"--yes"_s}).status, kExitDone);
    const std::multiset<QString> listed = ListedIds(saveFile);
    ASSERT_EQ(listed.size(), 11u);

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"SHOPHARVEST_SECRET_STORE"_s, u"file"_s);
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(SHOPHARVEST_CLI_BINARY),
              {u"--home"_s, m_home.Path(), u"download"_s, u"--save"_s, saveFile, u"--threads"_s,
               u"2"_s, u"--yes"_s});
    ASSERT_TRUE(cli.waitForStarted());
    // Killed once a few rows are in the file and more are on their way.
    for (int i = 0; i < 3000 && LineEnds(saveFile) < 3 + 3; ++i)
        QThread::msleep(5);
    ::kill(pid_t(cli.processId()), SIGKILL);
    cli.waitForFinished();

    // The start of the next command settles the killed run first.
    const std::multiset<QString> left = ListedIds(saveFile);
    const std::multiset<QString> written = WrittenIds(saveFile);
    EXPECT_GE(written.size(), 3u);
    std::multiset<QString> all = written;
    all.insert(left.begin(), left.end());
    EXPECT_EQ(all, listed);

    const TCliRun rest =
        m_home.Run({u"download"_s, u"--save"_s, saveFile, u"--merge"_s, u"--yes"_s});
    EXPECT_EQ(rest.status, kExitDone) << rest.err.toStdString();
    EXPECT_EQ(WrittenIds(saveFile), listed);
}

} // namespace

namespace {

// The requests of the marketplace's request log whose address starts with one of prefixes,
// counted per category id (the value after the last "=").
std::map<QString, int> RequestsPerCategory(TSampleMarket& market,
                                           std::initializer_list<const char*> prefixes)
{
    std::map<QString, int> counts;
    for (const auto& request : market.Requests()) {
        const std::string url = request.value("url", "");
        for (const char* prefix : prefixes) {
            if (url.rfind(prefix, 0) == 0)
                ++counts[QString::fromStdString(url.substr(url.rfind('=') + 1))];
        }
    }
    return counts;
}

// A shop downloaded with its item properties from each source the run can use: the page's
// attribute lines matched against the category's property file (one download per category
// per run, counted in the marketplace's request log), and the open platform's answer signed
// with the world's pair; the rows carry the properties, input values, aliases, user-defined
// sale values, value notes, SKUs and merchant codes the world says each source gives.
TEST_F(DownloadCommandTest, ItemPropertiesComeFromThePropertyFileOrTheOpenPlatform)
{
    StartMarket();
    const std::map<QString, TJson> expected = ExpectedItems();
    struct TSource
    {
        const char* name;
        std::vector<std::array<const char*, 3>> settings;
        const char* expectedFrom; // "file" or "api"
    };
    const TSource sources[] = {
        {"property file", {}, "file"},
        {"open platform",
         {{"UPDATEINFO", "IsTbInterface", "1"},
          {"TOPAPP", "App_Key", "12345678"},
          {"TOPAPP", "App_Secret", "S3cr3t"},
          {"TOPAPP", "ApiGateway", "http://gw.api.taobao.com/router/rest"},
          // Placeholder barcodes for the item and each of its SKUs.
          {"USERDEFINE", "UDBarcode", "1"},
          {"SaleOption", "SaleBarcode", "1"}},
         "api"},
    };
    for (const TSource& source : sources) {
        SCOPED_TRACE(source.name);
        for (const auto& [section, key, value] : source.settings) {
            const TCliRun set = m_home.Run({u"settings"_s, u"set"_s, QString::fromLatin1(section),
                                            QString::fromLatin1(key), QString::fromLatin1(value)});
            ASSERT_EQ(set.status, kExitDone) << set.err.toStdString();
            // The secret is never printed back.
            EXPECT_FALSE(set.out.contains(u"S3cr3t") || set.err.contains(u"S3cr3t"));
        }
        ASSERT_TRUE(m_home.Market().Clear());
        const QString saveFile =
            m_home.FilePath(QString::fromLatin1(source.expectedFrom) + u".csv");
        // A Tmall shop's search as well, whose items' sale values the seller typed.
        const TCliRun run =
            m_home.Run({u"--json"_s, u"download"_s, kShop, kTypedValuesShop, u"--save"_s, saveFile,
                        u"--threads"_s, u"3"_s, u"--yes"_s, u"--verbose"_s});
        ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains(u"S3cr3t") || run.err.contains(u"S3cr3t"));
        EXPECT_EQ(Summary(run)["written"], 22) << run.err.toStdString();

        std::set<QString> categories;
        int withProperties = 0;
        int userDefined = 0;
        int notes = 0;
        for (const auto& row : SaveFileRows(saveFile)) {
            const TJson& item = expected.at(row.at(u"num_id"_s));
            SCOPED_TRACE(Q(item["address"]).toStdString());
            if (!item.contains("properties"))
                continue;
            const TJson& want = item["properties"][source.expectedFrom];
            if (Q(want["cate_props"]).isEmpty())
                continue;
            ++withProperties;
            categories.insert(Q(item["category_id"]));
            EXPECT_EQ(row.at(u"cateProps"_s), Q(want["cate_props"]));
            EXPECT_EQ(row.at(u"inputPids"_s), Q(want["input_pids"]));
            EXPECT_EQ(row.at(u"inputValues"_s), Q(want["input_values"]));
            // The sale values' aliases, user-defined values and notes as the category's
            // sale-property file accepts them.
            for (const char* column : {"propAlias", "input_custom_cpv", "cpv_memo"}) {
                const std::string key = column == std::string("propAlias") ? "prop_alias" : column;
                EXPECT_EQ(row.at(QString::fromLatin1(column)), Q(want[key])) << column;
            }
            userDefined += Q(want["input_custom_cpv"]).isEmpty() ? 0 : 1;
            notes += Q(want["cpv_memo"]).isEmpty() ? 0 : 1;
            if (std::string(source.expectedFrom) == "api") {
                // The SKUs keep their merchant codes with "-" and "/".
                EXPECT_EQ(row.at(u"skuProps"_s), Q(want["sku_props"]));
                EXPECT_EQ(row.at(u"outer_id"_s), Q(want["outer_id"]));
                const QString zeros = u"0000000000000"_s;
                EXPECT_EQ(row.at(u"barcode"_s), zeros);
                const qsizetype skus = Q(want["sku_props"]).count(Q(want["outer_id"]) + u'-');
                EXPECT_EQ(row.at(u"sku_barcode"_s),
                          skus == 0 ? QString() : QStringList(skus, zeros).join(u';'));
            } else {
                EXPECT_EQ(row.at(u"skuProps"_s), Q(want["sku_props"]));
                EXPECT_TRUE(row.at(u"barcode"_s).isEmpty());
                EXPECT_TRUE(row.at(u"sku_barcode"_s).isEmpty());
            }
        }
        EXPECT_GT(withProperties, 5);
        EXPECT_GT(notes, 0);
        if (std::string(source.expectedFrom) == "file") {
            EXPECT_GT(userDefined, 0);
        }

        const std::map<QString, int> propertyFiles =
            RequestsPerCategory(m_home.Market(), {"http://api.taobao.com/apitools/ajax_props.do",
                                                  "http://dev.open.taobao.com/",
                                                  "http://props.shopharvest.invalid/cat.aspx"});
        if (std::string(source.expectedFrom) == "file") {
            // One download per category, however many items and workers share it.
            EXPECT_EQ(propertyFiles.size(), categories.size());
            for (const auto& [category, count] : propertyFiles)
                EXPECT_EQ(count, 1) << category.toStdString();
            // The local copies are beside the item list.
            for (const QString& category : categories)
                EXPECT_TRUE(
                    QFileInfo::exists(m_home.FilePath(u"ItemCatalog/"_s + category + u".htm")));
        } else {
            EXPECT_TRUE(propertyFiles.empty());
        }
        for (const auto& [category, count] :
             RequestsPerCategory(m_home.Market(), {"http://props.shopharvest.invalid/tbcat2.aspx"}))
            EXPECT_LE(count, 1) << category.toStdString();
    }
}

// A property service that fails: the download retries it or, when the marketplace limits the
// address, leaves it at once, and gets every file from the next service; the rows still carry
// the properties the world expects.
TEST(DownloadPropertyFaultTest, AFailingServiceGivesWayToTheNext)
{
    struct TCase
    {
        const char* name;
        const char* fault;
        const char* failing; // the failing service's address
        int failingRequests; // per category
        const char* next;    // the service that answers instead
        QStringView logged;
    };
    const TCase cases[] = {
        {"property tool limited", "props1:0:limited",
         "http://api.taobao.com/apitools/ajax_props.do", 1,
         "http://props.shopharvest.invalid/cat.aspx", u"正在切换到“星禾服务器”下载属性文件..."},
        {"property tool error", "props1:0:error_response",
         "http://api.taobao.com/apitools/ajax_props.do", 2,
         "http://props.shopharvest.invalid/cat.aspx",
         u"“淘宝服务器”下载属性文件失败，正在重新下载，重试次数：1，原因：请参考官方返回信息，错误"
         u"号：7"},
        {"sale-property file empty", "sale1:0:empty",
         "http://props.shopharvest.invalid/tbcat2.aspx", 4,
         "http://upload.taobao.com/auction/publish/publish.htm",
         u"“星禾服务器”下载销售属性文件失败，正在重新下载，重试次数：3，原因：文件内容为空！"},
    };
    const std::map<QString, TJson> expected = ExpectedItems();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCliHome home;
        QString error;
        ASSERT_TRUE(home.StartMarket(
            QDir::tempPath(), error,
            {u"--seed"_s, QString::number(kSeed), u"--fault"_s, QString::fromLatin1(c.fault)}))
            << error.toStdString();
        const QString saveFile = home.FilePath(u"yaya.csv"_s);
        const TCliRun run = home.Run({u"--json"_s, u"download"_s, kShop, u"--save"_s, saveFile,
                                      u"--threads"_s, u"3"_s, u"--yes"_s, u"--verbose"_s});
        ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
        EXPECT_TRUE(QString(run.out + run.err).contains(c.logged));

        std::set<QString> categories;
        for (const auto& row : SaveFileRows(saveFile)) {
            const TJson& item = expected.at(row.at(u"num_id"_s));
            if (!item.contains("properties") ||
                Q(item["properties"]["file"]["cate_props"]).isEmpty())
                continue;
            categories.insert(Q(item["category_id"]));
            EXPECT_EQ(row.at(u"cateProps"_s), Q(item["properties"]["file"]["cate_props"]));
        }
        ASSERT_FALSE(categories.empty());
        const std::map<QString, int> failing = RequestsPerCategory(home.Market(), {c.failing});
        const std::map<QString, int> next = RequestsPerCategory(home.Market(), {c.next});
        EXPECT_EQ(failing.size(), categories.size());
        EXPECT_EQ(next.size(), categories.size());
        for (const auto& [category, count] : failing)
            EXPECT_EQ(count, c.failingRequests) << category.toStdString();
        for (const auto& [category, count] : next)
            EXPECT_EQ(count, 1) << category.toStdString();
    }
}

// The shop over HTTPS, as users paste it: the list and shop pages go through tunnels with the
// certificate checked against the authority named in the settings, and the file holds the same
// rows as a download of the plain address.
TEST_F(DownloadCommandTest, ShopOverHttpsWritesTheRowsOfThePlainAddress)
{
    StartMarket();
    KeepDescriptionImagesOnTheWeb();
    std::map<QString, std::vector<std::map<QString, QString>>> rowsByScheme;
    for (const QString& shop : {u"https://yaya.taobao.com/"_s, kShop}) {
        SCOPED_TRACE(shop.toStdString());
        ASSERT_TRUE(m_home.Market().Clear());
        const QString saveFile = m_home.FilePath(shop.section(u':', 0, 0) + u".csv");
        const TCliRun run = m_home.Run({u"--json"_s, u"download"_s, shop, u"--save"_s, saveFile,
                                        u"--threads"_s, u"3"_s, u"--yes"_s});
        ASSERT_EQ(run.status, kExitDone) << run.err.toStdString() << run.out.toStdString();
        EXPECT_EQ(Summary(run)["written"], 11);
        auto rows = SaveFileRows(saveFile);
        std::sort(rows.begin(), rows.end());
        rowsByScheme[shop.section(u':', 0, 0)] = std::move(rows);
        // The shop's own pages keep the scheme they were given.
        int shopPages = 0;
        for (const nlohmann::json& request : m_home.Market().Requests()) {
            const QString url = QString::fromStdString(request["url"].get<std::string>());
            if (url.contains(u"yaya.taobao.com"_s)) {
                ++shopPages;
                EXPECT_TRUE(url.startsWith(shop.section(u':', 0, 0) + u"://")) << url.toStdString();
            }
        }
        EXPECT_GE(shopPages, 4); // the home page, then three list pages
    }
    const auto& overTls = rowsByScheme[u"https"_s];
    const auto& plain = rowsByScheme[u"http"_s];
    ASSERT_EQ(overTls.size(), 11u);
    ASSERT_EQ(plain.size(), 11u);
    for (size_t i = 0; i < plain.size(); ++i) {
        for (const auto& [key, value] : plain[i]) {
            // The time the row was made, and the pictures' names, unique in each run.
            if (key == u"modified" || key == u"picture")
                continue;
            EXPECT_EQ(overTls[i].at(key), value) << "row " << i << ", " << key.toStdString();
        }
    }
}

// A job of 100 items over HTTPS opens a connection per worker and host, not one per request;
// the authority comes from the environment this time.
TEST_F(DownloadCommandTest, HundredItemJobReusesItsConnections)
{
    StartMarket();
    QStringList addresses;
    for (const auto& [id, item] : ExpectedItems()) {
        const QString address = Q(item["address"]);
        // A page without its category (a snapshot) fails in any scheme.
        if (addresses.size() < 100 && address.startsWith(u"http://item.taobao.com/item.htm") &&
            !Q(item["category_id"]).isEmpty())
            addresses.append(u"https" + address.mid(4));
    }
    ASSERT_EQ(addresses.size(), 100);
    constexpr int kThreads = 5;
    const QByteArray saved = qgetenv("SHOPHARVEST_CA_FILE");
    qputenv("SHOPHARVEST_CA_FILE", m_home.Market().CaFile().toUtf8());
    const QString saveFile = m_home.FilePath(u"hundred.csv"_s);
    const TCliRun run = m_home.Run(
        QStringList{u"--json"_s, u"download"_s} + addresses +
        QStringList{u"--save"_s, saveFile, u"--threads"_s, QString::number(kThreads), u"--yes"_s});
    if (saved.isNull())
        qunsetenv("SHOPHARVEST_CA_FILE");
    else
        qputenv("SHOPHARVEST_CA_FILE", saved);
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_EQ(Summary(run)["written"], 100) << run.err.toStdString() << run.out.toStdString();
    EXPECT_EQ(SaveFileRows(saveFile).size(), 100u);

    const std::vector<nlohmann::json> requests = m_home.Market().Requests();
    std::set<std::string> tlsHosts;
    for (const nlohmann::json& request : requests) {
        const std::string url = request["url"].get<std::string>();
        if (url.starts_with("https://"))
            tlsHosts.insert(url.substr(8, url.find('/', 8) - 8));
    }
    EXPECT_TRUE(tlsHosts.contains("item.taobao.com"));
    const int connections = m_home.Market().ConnectionsUsed();
    // At most a tunnel per worker and HTTPS host, and a proxy connection per worker for the
    // plain addresses the pages name.
    EXPECT_LE(connections, kThreads * int(tlsHosts.size() + 1)) << requests.size() << " requests";
    EXPECT_GE(int(requests.size()), 100);
    std::cout << "100-item job: " << requests.size() << " requests on " << connections
              << " connections\n";
}

} // namespace
