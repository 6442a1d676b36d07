/*
 * Checks the text the seller-tool layout produces for each data format: the header, one row, how
 * cells are quoted, the extra columns, the Paipai picture cells, the layout built from the run
 * settings, and the picture file extension. The fixture tests build one fixed record and compare
 * Header() plus Row() with a UTF-8 text file from the test data folder. They also write that
 * record through CreateSaveFile and TSaveFileWriter to check the final bytes on disk. The count
 * tests fill every value with quotes, TABs and line breaks, then check that splitting a row on TAB
 * still gives exactly the layout's column count, with every cell whole.
 */
#include "output/seller_tool_layout.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/files.h"
#include "config/settings.h"
#include "output/save_file.h"
#include "test_support.h"

namespace shopharvest {
namespace {

using namespace Qt::StringLiterals;

// A fixed time is passed as now to ResetItemRecord, so anything derived from it is the same on
// every run and can be compared with the fixture text.
const QDateTime kNow(QDate(2024, 5, 6), QTime(9, 15, 0));

// The file is read as bytes and decoded as UTF-8; callers assert the result is not empty before
// comparing.
QString FixtureText(const char* name)
{
    return QString::fromUtf8(test::ReadBytes(QStringLiteral(SHOPHARVEST_TEST_DATA "/output/") +
                                             QLatin1StringView(name)));
}

// Turns on every extra column. ExtraColumns below shows that linkColumn 1 writes the listed link
// and priceChoice 0 gives the caption 促销价. Together with the sold count and seller nick, this adds
// four columns to each format's count.
TCsvLayoutOptions AllExtras(TDataFormat format)
{
    return {.dataFormat = format,
            .linkColumn = 1,
            .soldColumn = true,
            .priceColumn = true,
            .priceChoice = 0,
            .nickColumn = true};
}

// The item of the fixtures: raw values with quotes, a TAB and a line break where a careless
// writer would move a column or start a line.
TItemRecord FixtureRecord(TDataFormat format)
{
    TItemRecord record;
    record.link = u"http://item.example.com/item.htm?id=101"_s;
    record.listedLink = u"http://item.example.com/item.htm?id=100&ali_trackid=1"_s;
    // The input and column values below are set after the reset, so they sit on top of the reset
    // record.
    ResetItemRecord(record, {.dataFormat = format, .auctionPoint = 5, .now = kNow});
    record.input.sellerNick = u"小店\"A\""_s;
    record.input.SoldCount = 12;
    // ParseMoney's result is dereferenced unchecked, so the literal must be one it accepts.
    record.columns.ExtraPriceAmount = *ParseMoney(u"120.5");
    record.columns.AlibabaSkuPics = u"s\"1"_s;

    using F = TColumnField;
    // Several values carry quotes, a TAB or CR LF, which the fixture rows must show escaped in
    // their cells. Only Paipai gets picture names separated by newlines, which its layout spreads
    // over five cells; the other formats take the picture value as one string.
    const std::pair<TColumnField, QString> values[] = {
        {F::title, u"夏季\"新款\"\t连衣裙"_s},
        {F::cid, u"50010850"_s},
        {F::num_id, u"101"_s},
        {F::seller_cids, u",1234,"_s},
        {F::stuff_status, u"1"_s},
        {F::item_type, u"1"_s},
        {F::num, u"30"_s},
        {F::price, u"99.5"_s},
        {F::description, u"<p class=\"a\">好\r\n看</p>"_s},
        {F::location_state, u"浙江"_s},
        {F::location_city, u"杭州"_s},
        {F::freight_payer, u"2"_s},
        {F::post_fee, u"10"_s},
        {F::express_fee, u"15"_s},
        {F::ems_fee, u"25"_s},
        {F::has_invoice, u"0"_s},
        {F::has_warranty, u"1"_s},
        {F::AutoRepost, u"1"_s},
        {F::approve_status, u"1"_s},
        {F::has_showcase, u"0"_s},
        {F::list_time, u"2024-05-06 08:30:00"_s},
        {F::has_discount, u"1"_s},
        {F::picture, format == TDataFormat::Paipai ? u"a.jpg\nb \"2\".jpg"_s : u"p1:1:0:|;"_s},
        {F::cateProps, u"20000:3275069;"_s},
        {F::skuProps, u"99.5:10::1627207:28320;"_s},
        {F::propAlias, u"1627207:28320:红"_s},
        {F::barcode, u"690123"_s},
        {F::inputPids, u"20000"_s},
        {F::inputValues, u"品牌\"X\""_s},
        {F::outer_id, u"A-1"_s},
        {F::sell_promise, u"1"_s},
        {F::wireless_desc, u"<wapDesc><txt>a\"b</txt></wapDesc>"_s},
        {F::newprepay, u"1"_s},
        {F::subtitle, u"全场\"包邮\""_s},
    };
    for (const auto& [field, value] : values)
        record[field] = value;
    return record;
}

// Pairs a data format with its fixture file; name becomes the suffix of the generated test name.
struct TFixtureCase
{
    const char* name;
    TDataFormat format;
    const char* file;
};

const TFixtureCase kFixtureCases[] = {
    {"SellerAssistant", TDataFormat::SellerAssistant, "seller_assistant.csv"},
    {"SellerAssistantV4", TDataFormat::SellerAssistantV4, "seller_assistant_v4.csv"},
    {"Paipai", TDataFormat::Paipai, "paipai.csv"},
    {"Alibaba", TDataFormat::Alibaba, "alibaba.csv"},
};

class LayoutFixture : public testing::TestWithParam<TFixtureCase>
{
};

// Requires the fixture file to hold exactly the header followed by one row, with no extra text
// around them.
TEST_P(LayoutFixture, HeaderAndRowAreTheFixtureText)
{
    const TSellerToolLayout layout(AllExtras(GetParam().format));
    const QString expected = FixtureText(GetParam().file);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(layout.Header() + layout.Row(FixtureRecord(GetParam().format)), expected);
}

// The save file is the byte-order mark, then UTF-16LE code units of the header and the rows.
TEST_P(LayoutFixture, SaveFileBytesAreUtf16LittleEndianWithOneMark)
{
    const TSellerToolLayout layout(AllExtras(GetParam().format));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"save.csv"_s);
    // The header goes through CreateSaveFile, and two copies of the row go through one Append. The
    // writer is scoped so it is closed before the bytes are read back.
    ASSERT_TRUE(CreateSaveFile(path, layout.Header()));
    {
        TSaveFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        const QString row = layout.Row(FixtureRecord(GetParam().format));
        ASSERT_TRUE(writer.Append({row, row}));
    }
    const QString fixture = FixtureText(GetParam().file);
    // The first row is the fixture after the header, which holds only because the previous test
    // shows the fixture is header plus one row.
    const QString firstRow = fixture.mid(layout.Header().size());
    const QString text = fixture + firstRow;
    QByteArray expected("\xFF\xFE", 2);
    // Each UTF-16 code unit is written low byte first after the FF FE mark; for example 宝 (U+5B9D)
    // becomes 9D 5B. A mark repeated by the append would make the bytes differ.
    for (const QChar c : text) {
        expected.append(char(c.unicode() & 0xFF));
        expected.append(char(c.unicode() >> 8));
    }
    EXPECT_EQ(test::ReadBytes(path), expected);
}

// The param name gives test names such as
// Layouts/LayoutFixture.HeaderAndRowAreTheFixtureText/Paipai.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutFixture, testing::ValuesIn(kFixtureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every value a cell reads holds a quote, a TAB and a line break.
TItemRecord HostileRecord(TDataFormat format)
{
    TItemRecord record;
    ResetItemRecord(record, {.dataFormat = format, .now = kNow});
    // This value holds a quoted word, a TAB, CR LF, a lone quote, a lone CR and a lone LF, so any
    // character a cell fails to neutralise shows up in the split.
    const QString hostile = u"\"a\"\tb\r\nc\"\rd\n"_s;
    for (QString& value : record.columns.fields)
        value = hostile;
    record.link = record.listedLink = record.input.sellerNick = hostile;
    record.columns.PaipaiStockText = record.columns.AlibabaSkuArray =
        record.columns.AlibabaSkuPics = record.columns.AlibabaPriceRanges = hostile;
    return record;
}

// A cell is either plain without any quote, or one quoted field whose inner quotes are paired.
bool IsWholeCell(const QString& cell)
{
    // A TAB or break left in a piece means a value was split across cells or lines. As an example,
    // the cell "a""b" has the inner part a""b, which becomes ab once the pairs are removed, so the
    // cell is whole.
    if (cell.contains(u'\t') || cell.contains(u'\r') || cell.contains(u'\n'))
        return false;
    // An unwrapped cell holds quotes only in doubled pairs (the wireless column).
    if (!cell.startsWith(u'"'))
        return !QString(cell).remove(u"\"\""_s).contains(u'"');
    if (cell.size() < 2 || !cell.endsWith(u'"'))
        return false;
    const QString inner = cell.mid(1, cell.size() - 2);
    return !QString(inner).remove(u"\"\""_s).contains(u'"');
}

struct TCountCase
{
    const char* name;
    TDataFormat format;
    bool extras;
    int columns;
    // The Seller Assistant and Alibaba headers have three lines, whose first holds one cell; the
    // others have a single line.
    int headerLines;
    // Rows of the V4 and Paipai formats end with a TAB before CR LF, which adds one empty piece to
    // the split.
    bool trailingTab;
};

// Each extras case is its base count plus the four columns from AllExtras, for example 63 + 4 =
// 67.
const TCountCase kCountCases[] = {
    {"SellerAssistant", TDataFormat::SellerAssistant, false, 63, 3, false},
    {"SellerAssistantExtras", TDataFormat::SellerAssistant, true, 67, 3, false},
    {"SellerAssistantV4", TDataFormat::SellerAssistantV4, false, 45, 1, true},
    {"SellerAssistantV4Extras", TDataFormat::SellerAssistantV4, true, 49, 1, true},
    {"Paipai", TDataFormat::Paipai, false, 46, 1, true},
    {"PaipaiExtras", TDataFormat::Paipai, true, 50, 1, true},
    {"Alibaba", TDataFormat::Alibaba, false, 25, 3, false},
    {"AlibabaExtras", TDataFormat::Alibaba, true, 29, 3, false},
};

class LayoutCounts : public testing::TestWithParam<TCountCase>
{
};

TEST_P(LayoutCounts, HeaderAndHostileRowKeepTheColumns)
{
    const TCountCase& c = GetParam();
    const TSellerToolLayout layout(c.extras ? AllExtras(c.format)
                                            : TCsvLayoutOptions{.dataFormat = c.format});
    EXPECT_EQ(layout.ColumnCount(), c.columns);

    const QString header = layout.Header();
    ASSERT_TRUE(header.endsWith(u"\r\n"));
    // The final CR LF is cut first, so the split gives only the real lines and no empty last one.
    const QStringList lines = header.chopped(2).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), c.headerLines);
    // The version or application line has one cell; key and caption lines have every column.
    for (qsizetype i = c.headerLines == 3 ? 1 : 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].split(u'\t').size(), c.columns) << "header line " << i;

    const QString row = layout.Row(HostileRecord(c.format));
    ASSERT_TRUE(row.endsWith(u"\r\n"));
    const QString body = row.chopped(2);
    EXPECT_FALSE(body.contains(u'\r') || body.contains(u'\n'));
    QStringList cells = body.split(u'\t');
    // The empty piece after the trailing TAB is checked and dropped, so the remaining count equals
    // the columns.
    if (c.trailingTab) {
        ASSERT_EQ(cells.last(), QString());
        cells.removeLast();
    }
    ASSERT_EQ(cells.size(), c.columns);
    for (const QString& cell : std::as_const(cells))
        EXPECT_TRUE(IsWholeCell(cell)) << cell.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutCounts, testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CsvCell, QuotesByModeAndKeepsEveryValueInItsCell)
{
    struct TCase
    {
        const char* name;
        TCellQuoting quoting;
        QString value;
        QString cell;
    };
    // Quoted cells wrap the value and double inner quotes. Plain cells turn a quote into an
    // apostrophe, because a leading quote would open a field. In both modes a TAB becomes a space
    // and CR or LF is dropped.
    const TCase cases[] = {
        {"empty quoted", TCellQuoting::Quoted, u""_s, u"\"\""_s},
        {"empty plain", TCellQuoting::Plain, u""_s, u""_s},
        {"quote doubled", TCellQuoting::Quoted, u"全场\"包邮\""_s, u"\"全场\"\"包邮\"\"\""_s},
        {"lone quote doubled", TCellQuoting::Quoted, u"\""_s, u"\"\"\"\""_s},
        {"plain quote cannot open a field", TCellQuoting::Plain, u"\"5\""_s, u"'5'"_s},
        {"tab becomes space", TCellQuoting::Quoted, u"a\tb"_s, u"\"a b\""_s},
        {"plain tab becomes space", TCellQuoting::Plain, u"a\tb"_s, u"a b"_s},
        {"breaks removed", TCellQuoting::Quoted, u"a\r\nb\nc\rd"_s, u"\"abcd\""_s},
        {"plain breaks removed", TCellQuoting::Plain, u"1\r\n"_s, u"1"_s},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CsvCell(c.value, c.quoting), c.cell) << c.name;
}

TEST(ExtraColumns, CaptionsAndValuesFollowTheirSettings)
{
    struct TCase
    {
        const char* name;
        TCsvLayoutOptions options;
        QString captions; // appended to the caption line
        QString cells;    // appended to the row
    };
    const auto format0 = TDataFormat::SellerAssistant;
    const TCase cases[] = {
        {"listed link and sold count",
         {.dataFormat = format0, .linkColumn = 1, .soldColumn = true},
         u"\t宝贝链接\t月销量"_s,
         u"\t\"http://x/listed\"\t7"_s},
        {"current link",
         {.dataFormat = format0, .linkColumn = 2},
         u"\t宝贝链接"_s,
         u"\t\"http://x/now\""_s},
        {"unknown link choice",
         {.dataFormat = format0, .linkColumn = 3},
         u"\t宝贝链接"_s,
         u"\t\"\""_s},
        {"promotional price",
         {.dataFormat = format0, .priceColumn = true},
         u"\t促销价"_s,
         u"\t88.8"_s},
        {"regular price",
         {.dataFormat = format0, .priceColumn = true, .priceChoice = 2},
         u"\t一口价"_s,
         u"\t88.8"_s},
        {"seller nick",
         {.dataFormat = format0, .nickColumn = true},
         u"\t店铺旺旺"_s,
         u"\t\"nick\"\"1\""_s},
    };
    TItemRecord record;
    ResetItemRecord(record, {.now = kNow});
    record.listedLink = u"http://x/listed"_s;
    record.link = u"http://x/now"_s;
    record.input.SoldCount = 7;
    record.columns.ExtraPriceAmount = *ParseMoney(u"88.80");
    record.input.sellerNick = u"nick\"1"_s;
    // The layout without extras is the baseline that each case's header and row must extend
    // unchanged.
    const TSellerToolLayout bare(TCsvLayoutOptions{.dataFormat = format0});
    const QString bareHeader = bare.Header().chopped(2);
    const QString bareRow = bare.Row(record).chopped(2);
    for (const TCase& c : cases) {
        const TSellerToolLayout layout(c.options);
        const QStringList lines = layout.Header().chopped(2).split(u"\r\n"_s);
        const QStringList bareLines = bareHeader.split(u"\r\n"_s);
        EXPECT_EQ(lines[1], bareLines[1] + c.captions) << c.name;
        EXPECT_EQ(lines[2], bareLines[2] + c.captions) << c.name;
        EXPECT_EQ(layout.Row(record), bareRow + c.cells + u"\r\n") << c.name;
    }
}

// Picture names split on newlines fill exactly five cells at indexes 26 to 30. Two names are
// padded with empty quoted cells, and seven are cut to the first five.
TEST(PaipaiPictures, AlwaysFiveCells)
{
    struct TCase
    {
        const char* name;
        QString names;
        QString cells;
    };
    const TCase cases[] = {
        {"none", u""_s, u"\"\"\t\"\"\t\"\"\t\"\"\t\"\""_s},
        {"two", u"a.jpg\nb.jpg"_s, u"\"a.jpg\"\t\"b.jpg\"\t\"\"\t\"\"\t\"\""_s},
        {"seven", u"1.jpg\n2.jpg\n3.jpg\n4.jpg\n5.jpg\n6.jpg\n7.jpg"_s,
         u"\"1.jpg\"\t\"2.jpg\"\t\"3.jpg\"\t\"4.jpg\"\t\"5.jpg\""_s},
    };
    const TSellerToolLayout layout(TCsvLayoutOptions{.dataFormat = TDataFormat::Paipai});
    for (const TCase& c : cases) {
        TItemRecord record;
        ResetItemRecord(record, {.dataFormat = TDataFormat::Paipai, .now = kNow});
        record[TColumnField::picture] = c.names;
        const QStringList cells = layout.Row(record).split(u'\t');
        // 47 pieces are 46 columns plus the empty piece after the trailing TAB.
        ASSERT_EQ(cells.size(), 47) << c.name; // 46 columns and the trailing TAB
        EXPECT_EQ(cells.mid(26, 5).join(u'\t'), c.cells) << c.name;
        // Index 31 is the description; with no description set it stays an empty quoted cell, so
        // the picture cells never shift it.
        EXPECT_EQ(cells[31], u"\"\""_s) << c.name; // the description column stays in place
    }
}

TEST(LayoutFactory, ReadsTheRunSettings)
{
    TSettings settings;
    settings.SetInt(TOption::SaveDataType, 2);
    settings.SetInt(TOption::WangWang_Add, 1);
    settings.SetInt(TOption::BabyPrice_Add, 1);
    settings.SetInt(TOption::UDPrice, 1);
    // SellerToolLayouts() returns a callable that builds a layout from the settings. With these
    // settings the header starts with the format's id line, and the price and nick captions come
    // last, in that order.
    const auto layout = SellerToolLayouts()(settings);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->Header().startsWith(u"id\t商品名称\t"_s));
    EXPECT_TRUE(layout->Header().endsWith(u"\t一口价\t店铺旺旺\r\n"_s));

    // An unknown SaveDataType still builds a layout, one whose header begins with the version
    // line.
    settings.SetInt(TOption::SaveDataType, 9);
    EXPECT_TRUE(MakeCsvLayout(settings)->Header().startsWith(u"version 1.00\r\ntitle\t"_s));
}

TEST(PictureExtension, ByDataFormat)
{
    EXPECT_EQ(PictureExtension(TDataFormat::SellerAssistant), u".tbi"_s);
    EXPECT_EQ(PictureExtension(TDataFormat::SellerAssistantV4), u".tbi"_s);
    EXPECT_EQ(PictureExtension(TDataFormat::Paipai), u".jpg"_s);
    EXPECT_EQ(PictureExtension(TDataFormat::Alibaba), u".ali"_s);
}

} // namespace
} // namespace shopharvest
