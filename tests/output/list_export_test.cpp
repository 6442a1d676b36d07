// The item list export: the extension rule, every file format read back as its reader would
// read it, and the text files of the editors and logs.
#include "output/list_export.h"

#include <cctype>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "store/item_store.h"
#include "common/export_readers.h"
#include "common/files.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

// A name from a web page with markup, quote and ampersand; a name a spreadsheet would compute;
// a name with a comma and a line break; Chinese text throughout.
const QString kMarkupName = u"红色<b>&\"连衣裙\"'"_s;
// A leading "=" makes this a cell a spreadsheet would compute, so the grid exports must guard it.
const QString kFormulaName = u"=1+1"_s;
// The comma and the CRLF inside one name test CSV quoting, and how the line-based formats handle a
// line break.
const QString kBrokenName = u"夏装,新款\r\n第二行"_s;

// The first row is priced at 125000 units, which is written "12.50", so 10000 units make one unit
// of currency. The second row has no price and a link starting with "@". The third has the broken
// name and 5000 units, written "0.50".
QList<TItemRow> SampleRows()
{
    QList<TItemRow> rows;
    rows.append({1, kMarkupName, TMoney::FromUnits(125000),
                 u"http://item.taobao.com/item.htm?id=1&a=2"_s, u"shop"_s, false});
    rows.append({2, kFormulaName, std::nullopt, u"@link"_s, u"shop"_s, false});
    rows.append({3, kBrokenName, TMoney::FromUnits(5000), u"http://item.taobao.com/item.htm?id=3"_s,
                 u"shop"_s, true});
    return rows;
}

// Judging by these cases, the extension is added unless the last path component already ends in
// "." plus the extension, compared without regard to case. Both "/" and "\" start a component, and
// a trailing dot is reused instead of doubled.
TEST(ListExportTest, ExtensionRule)
{
    struct TCase
    {
        const char* name;
        QString path;
        QString extension;
        QString expected;
    };
    const TCase cases[] = {
        {"no extension gets it", u"/d/notes"_s, u"txt"_s, u"/d/notes.txt"_s},
        {"the same extension is kept", u"/d/notes.txt"_s, u"txt"_s, u"/d/notes.txt"_s},
        {"letter case does not matter", u"/d/list.CSV"_s, u"csv"_s, u"/d/list.CSV"_s},
        {"ending in the letters without the dot", u"/d/mycsv"_s, u"csv"_s, u"/d/mycsv.csv"_s},
        {"another extension is kept and added to", u"/d/list.txt"_s, u"csv"_s,
         u"/d/list.txt.csv"_s},
        {"a dot in a folder is no extension", u"/d/a.csv/items"_s, u"csv"_s,
         u"/d/a.csv/items.csv"_s},
        {"a Windows folder separator counts", u"d:\\a.csv\\items"_s, u"csv"_s,
         u"d:\\a.csv\\items.csv"_s},
        {"a longer extension is compared whole", u"/d/book.xlsx"_s, u"xlsx"_s, u"/d/book.xlsx"_s},
        {"an .xls name gets the workbook's extension", u"/d/book.xls"_s, u"xlsx"_s,
         u"/d/book.xls.xlsx"_s},
        {"a name ending in a dot gets no second dot", u"/d/notes."_s, u"txt"_s, u"/d/notes.txt"_s},
        {"a name that is only the extension is kept", u"/d/.txt"_s, u"txt"_s, u"/d/.txt"_s},
        {"Chinese name", u"/d/宝贝列表"_s, u"rtf"_s, u"/d/宝贝列表.rtf"_s},
    };
    // Each case's name is printed on failure.
    for (const TCase& c : cases)
        EXPECT_EQ(ApplyExtensionRule(c.path, c.extension), c.expected) << c.name;
}

// The format overload of ApplyExtensionRule adds the format's default extension. ListFormatOfPath
// gives the format a path's extension names, or nullopt if none does.
TEST(ListExportTest, FormatsAndTheirExtensions)
{
    struct TCase
    {
        const char* name;
        QString path;
        TListFormat format;
        QString expected;
        std::optional<TListFormat> formatOfPath;
    };
    // HTML accepts both ".htm" and ".html" but adds ".htm". ".xls" names no format. In the last
    // case, the path's extension names CSV, yet the text format still adds ".txt".
    const TCase cases[] = {
        {"grid export under list with the CSV filter", u"/d/list"_s, TListFormat::Csv,
         u"/d/list.csv"_s, std::nullopt},
        {"list.CSV kept", u"/d/list.CSV"_s, TListFormat::Csv, u"/d/list.CSV"_s, TListFormat::Csv},
        {"HTML takes .htm", u"/d/list.HTM"_s, TListFormat::Html, u"/d/list.HTM"_s,
         TListFormat::Html},
        {"HTML takes .html too", u"/d/list.html"_s, TListFormat::Html, u"/d/list.html"_s,
         TListFormat::Html},
        {"HTML without extension", u"/d/list"_s, TListFormat::Html, u"/d/list.htm"_s, std::nullopt},
        {"Excel workbook", u"/d/list"_s, TListFormat::Excel, u"/d/list.xlsx"_s, std::nullopt},
        {"old Excel name", u"/d/list.xls"_s, TListFormat::Excel, u"/d/list.xls.xlsx"_s,
         std::nullopt},
        {"RTF", u"/d/list.Rtf"_s, TListFormat::Rtf, u"/d/list.Rtf"_s, TListFormat::Rtf},
        {"text", u"/d/list.txt"_s, TListFormat::Text, u"/d/list.txt"_s, TListFormat::Text},
        {"text under a CSV name", u"/d/list.csv"_s, TListFormat::Text, u"/d/list.csv.txt"_s,
         TListFormat::Csv},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ApplyExtensionRule(c.path, c.format), c.expected) << c.name;
        EXPECT_EQ(ListFormatOfPath(c.path), c.formatOfPath) << c.name;
    }

    // The save dialog's filters, in order, and the command line's names.
    QStringList filters;
    QStringList names;
    // Each entry must round-trip through its name and its format. Comparing addresses proves
    // ListFormatInfo returns the table's own entry, not a copy.
    for (const TListFormatInfo& info : ListFormats()) {
        filters << info.filter.toString();
        names << info.name.toString();
        EXPECT_EQ(ListFormatNamed(info.name), info.format);
        EXPECT_EQ(&ListFormatInfo(info.format), &info);
    }
    EXPECT_EQ(filters, (QStringList{u"Excel 文件(*.xlsx)"_s, u"RTF文件(*.rtf)"_s,
                                    u"网页文件(*.htm *.html)"_s, u"逗号分隔符文件(*.csv)"_s,
                                    u"文本文档 (*.txt)"_s}));
    EXPECT_EQ(names, (QStringList{u"xlsx"_s, u"rtf"_s, u"html"_s, u"csv"_s, u"txt"_s}));
    // Format names compare without regard to case. "xls" is not a name.
    EXPECT_EQ(ListFormatNamed(u"XLSX"), TListFormat::Excel);
    EXPECT_EQ(ListFormatNamed(u"xls"), std::nullopt);
}

// A leading "=", "+", "-", "@", tab or CR gets a single quote in front. Text with "=" further in,
// text already starting with a quote, and empty text stay as they are.
TEST(ListExportTest, SpreadsheetCellsThatWouldComputeAreText)
{
    struct TCase
    {
        QString text;
        QString expected;
    };
    const TCase cases[] = {
        {u"=1+1"_s, u"'=1+1"_s},          {u"+86 电话"_s, u"'+86 电话"_s}, {u"-5折"_s, u"'-5折"_s},
        {u"@SUM(A1)"_s, u"'@SUM(A1)"_s},  {u"\t=1"_s, u"'\t=1"_s},         {u"\r=1"_s, u"'\r=1"_s},
        {u"连衣裙 =1"_s, u"连衣裙 =1"_s}, {u"'quoted"_s, u"'quoted"_s},    {QString(), QString()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GuardSpreadsheetCell(c.text), c.expected) << c.text.toStdString();
}

TEST(ListExportTest, GridPrices)
{
    // The price is written as units divided by 10000 with two decimals. For example, 5 units is
    // "0.00" and -15000 is "-1.50". No price gives empty text.
    EXPECT_EQ(FormatGridPrice(TMoney::FromUnits(125000)), u"12.50"_s);
    EXPECT_EQ(FormatGridPrice(TMoney::FromUnits(5)), u"0.00"_s);
    EXPECT_EQ(FormatGridPrice(TMoney::FromUnits(-15000)), u"-1.50"_s);
    EXPECT_EQ(FormatGridPrice(std::nullopt), QString());
}

// Each test gets its own temporary folder, which is removed with the fixture.
class ListExportFileTest : public testing::Test
{
protected:
    // The assertion in SetUp stops the test before any write if the folder could not be made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Writes the sample rows in the format and gives the file's bytes.
    QByteArray Written(TListFormat format, const QString& name)
    {
        // A failed write is only reported as an expectation, and the bytes are still read, so the
        // test's own assertions show what was left.
        const QString path = m_dir.filePath(name);
        const TStatus written = WriteItemListFile(path, format, SampleRows());
        EXPECT_TRUE(written.Ok()) << written.ErrorText().toStdString();
        return ReadBytes(path);
    }

    QTemporaryDir m_dir;
};

// A spreadsheet opens the text export too: its cells are guarded as the CSV export's are.
TEST_F(ListExportFileTest, TextReadsBackWithOneLinePerRow)
{
    // Utf8WithBom gives a null string when the bytes do not start with a UTF-8 byte-order mark.
    // Cells are separated by tabs and lines end in CRLF, so the text ends in an empty piece. The
    // name's CRLF became two spaces, keeping the row on one line. Markup is not escaped in this
    // format.
    const QString text = Utf8WithBom(Written(TListFormat::Text, u"list.txt"_s));
    ASSERT_FALSE(text.isNull()) << "no byte-order mark";
    EXPECT_EQ(text.split(u"\r\n"_s),
              (QStringList{u"宝贝名称\t宝贝价格\t宝贝链接"_s,
                           kMarkupName + u"\t12.50\thttp://item.taobao.com/item.htm?id=1&a=2"_s,
                           u"'=1+1\t\t'@link"_s,
                           u"夏装,新款  第二行\t0.50\thttp://item.taobao.com/item.htm?id=3"_s,
                           QString()}));
}

TEST_F(ListExportFileTest, CsvQuotesFieldsAndGuardsFormulas)
{
    // The parser reads quoted fields, so the comma and the CRLF of kBrokenName come back inside
    // one field. The two cells that would compute come back with their guard quote.
    const QString text = Utf8WithBom(Written(TListFormat::Csv, u"list.csv"_s));
    ASSERT_FALSE(text.isNull()) << "no byte-order mark";
    const QList<QStringList> expected = {
        {u"宝贝名称"_s, u"宝贝价格"_s, u"宝贝链接"_s},
        {kMarkupName, u"12.50"_s, u"http://item.taobao.com/item.htm?id=1&a=2"_s},
        {u"'=1+1"_s, QString(), u"'@link"_s},
        {kBrokenName, u"0.50"_s, u"http://item.taobao.com/item.htm?id=3"_s},
    };
    EXPECT_EQ(ParseCsv(text), expected);
}

TEST_F(ListExportFileTest, HtmlEscapesNamesFromWebPages)
{
    // The HTML export declares UTF-8 itself and escapes all five markup characters, including the
    // link's ampersand. Unlike the grid formats, it does not guard cells that would compute.
    const QString html = Utf8WithBom(Written(TListFormat::Html, u"list.htm"_s));
    ASSERT_FALSE(html.isNull()) << "no byte-order mark";
    EXPECT_TRUE(html.contains(u"<meta charset=\"utf-8\">"_s));
    EXPECT_TRUE(
        html.contains(u"<tr><td>红色&lt;b&gt;&amp;&quot;连衣裙&quot;&#39;</td><td>12.50</td>"
                      u"<td>http://item.taobao.com/item.htm?id=1&amp;a=2</td></tr>"_s))
        << html.toStdString();
    EXPECT_TRUE(html.contains(u"<tr><td>=1+1</td><td></td><td>@link</td></tr>"_s));
    // The only markup is the page's own: no tag of a name survives.
    EXPECT_FALSE(html.contains(u"<b>"_s));
    // Four rows: the header and the three items.
    EXPECT_EQ(html.count(u"<tr>"_s), 4);
}

// Reads the cells of the RTF export back: the text between \intbl and \row, split at \cell,
// with the escapes undone as an RTF reader would.
QList<QStringList> RtfCells(const QByteArray& rtf)
{
    QList<QStringList> rows;
    QStringList cells;
    QString cell;
    bool inTable = false;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            // At the end of the data, next is '\0', so a trailing backslash takes the control-word
            // path with an empty word.
            const char next = i + 1 < rtf.size() ? rtf[i + 1] : '\0';
            // A backslash before a backslash or a brace is an escaped literal character, not a
            // control word.
            if (next == '\\' || next == '{' || next == '}') {
                cell += QLatin1Char(next);
                ++i;
                continue;
            }
            qsizetype end = i + 1;
            while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end])))
                ++end;
            const QByteArray word = rtf.mid(i + 1, end - i - 1);
            qsizetype numberEnd = end;
            while (
                numberEnd < rtf.size() &&
                (rtf[numberEnd] == '-' || std::isdigit(static_cast<unsigned char>(rtf[numberEnd]))))
                ++numberEnd;
            const QByteArray number = rtf.mid(end, numberEnd - end);
            // A space after the number is the delimiter; the loop's ++i consumes it.
            i = numberEnd;
            if (i < rtf.size() && rtf[i] != ' ')
                --i; // the character after the control word belongs to the text
            if (word == "intbl") {
                inTable = true;
            } else if (word == "cell" && inTable) {
                cells.append(cell);
                cell.clear();
            } else if (word == "row") {
                rows.append(cells);
                cells.clear();
                inTable = false;
            } else if (word == "line") {
                cell += u'\n';
            } else if (word == "u") {
                cell += QChar(static_cast<char16_t>(static_cast<qint16>(number.toInt())));
                ++i; // the fallback character
            }
        } else if (c == '{' || c == '}' || c == '\n' || c == '\r') {
            continue;
        } else if (inTable) {
            cell += QLatin1Char(c);
        }
    }
    return rows;
}

TEST_F(ListExportFileTest, RtfEscapesControlsAndNonAscii)
{
    const QByteArray rtf = Written(TListFormat::Rtf, u"list.rtf"_s);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1"));
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF must be plain ASCII";
    // RTF cells are not guarded, so "=1+1" stays plain. The name's CRLF is written as one \line,
    // which the reader turns into "\n".
    const QList<QStringList> expected = {
        {u"宝贝名称"_s, u"宝贝价格"_s, u"宝贝链接"_s},
        {kMarkupName, u"12.50"_s, u"http://item.taobao.com/item.htm?id=1&a=2"_s},
        {u"=1+1"_s, QString(), u"@link"_s},
        {u"夏装,新款\n第二行"_s, u"0.50"_s, u"http://item.taobao.com/item.htm?id=3"_s},
    };
    EXPECT_EQ(RtfCells(rtf), expected);

    // Braces and backslashes of a name stay text; a character beyond the BMP is two units.
    const TItemRow tricky{1, u"{a\\b} 𠀀"_s, std::nullopt, QString(), QString(), false};
    const QList<QStringList> read = RtfCells(ItemListAsRtf({tricky}));
    // Two rows: the header and the single item.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[1].value(0), u"{a\\b} 𠀀"_s);
}

TEST_F(ListExportFileTest, ExcelIsARealWorkbook)
{
    const QByteArray bytes = Written(TListFormat::Excel, u"list.xlsx"_s);
    // Every zip archive starts with the local file header signature "PK\x03\x04".
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04")) << "an .xlsx file is a zip archive";
    const QString path = m_dir.filePath(u"list.xlsx"_s);
    EXPECT_FALSE(ZipPart(path, u"xl/workbook.xml"_s).isEmpty());
    const QStringList strings = XlsxSharedStrings(path);
    // Shared strings appear in the order they are first used: the header, then the names and
    // links, with guards applied. The name's CRLF is stored as "\n", and the row without a price
    // adds no string.
    EXPECT_EQ(strings,
              (QStringList{u"宝贝名称"_s, u"宝贝价格"_s, u"宝贝链接"_s, kMarkupName,
                           u"http://item.taobao.com/item.htm?id=1&a=2"_s, u"'=1+1"_s, u"'@link"_s,
                           u"夏装,新款\n第二行"_s, u"http://item.taobao.com/item.htm?id=3"_s}));
    // Prices are stored as numbers, not as strings, and written without trailing zeros: 125000
    // units gives "12.5".
    EXPECT_EQ(XlsxNumbers(path), (QStringList{u"12.5"_s, u"0.5"_s}));
}

// Prices are the decimals they are, not the nearest binary fraction written out in 17 digits
// (64.40000000000001); the workbook stays one a zip reader and the workbook readers take.
TEST_F(ListExportFileTest, ExcelPricesAreExactDecimals)
{
    QList<TItemRow> rows;
    // Worked cases: 644000 units is 64.4, 999900 is 99.99, and 100 × 10000 is the whole number
    // 100, written without a decimal point.
    for (const qint64 units : {644000LL, 999900LL, 12345678900LL, 100LL * 10000LL}) {
        TItemRow row;
        row.name = u"宝贝"_s;
        row.price = TMoney::FromUnits(units);
        row.link = u"http://item.taobao.com/item.htm?id=1"_s;
        rows.append(row);
    }
    const QString path = m_dir.filePath(u"prices.xlsx"_s);
    ASSERT_TRUE(WriteItemListFile(path, TListFormat::Excel, rows));
    EXPECT_EQ(XlsxNumbers(path), (QStringList{u"64.4"_s, u"99.99"_s, u"1234567.89"_s, u"100"_s}));
    // Five strings: three headers, the name shared by all four rows, and the link shared by all
    // four. Equal strings are stored only once.
    EXPECT_EQ(XlsxSharedStrings(path).size(), 5);
}

TEST_F(ListExportFileTest, ExcelCellsLongerThanACellHoldsAreCut)
{
    // A link of a web page can be longer than the 32767 characters a cell holds; the export
    // keeps the rest of the row instead of failing.
    const TItemRow row{1,         u"长"_s, std::nullopt, u"http://x/"_s + QString(40000, u'a'),
                       QString(), false};
    const QString path = m_dir.filePath(u"long.xlsx"_s);
    const TStatus written = WriteItemListFile(path, TListFormat::Excel, {row});
    ASSERT_TRUE(written.Ok()) << written.ErrorText().toStdString();
    const QStringList strings = XlsxSharedStrings(path);
    // Three headers, the name and the cut link; the row has no price to add a number.
    ASSERT_EQ(strings.size(), 5);
    EXPECT_EQ(strings[3], u"长"_s);
    EXPECT_EQ(strings[4].size(), 32767);
}

TEST_F(ListExportFileTest, ExistingFileIsReplacedWhole)
{
    const QString path = m_dir.filePath(u"list.csv"_s);
    // The old file is 4096 bytes. Writing an empty list still writes the header, and comparing the
    // whole content shows that no old byte is left.
    ASSERT_TRUE(WriteBytes(path, QByteArray(4096, 'x')));
    ASSERT_TRUE(WriteItemListFile(path, TListFormat::Csv, {}).Ok());
    EXPECT_EQ(Utf8WithBom(ReadBytes(path)), u"宝贝名称,宝贝价格,宝贝链接\r\n"_s);
}

TEST_F(ListExportFileTest, FolderIsMadeWithItsParents)
{
    // Three folders that do not exist yet must all be made.
    const QString path = m_dir.filePath(u"a/b/c/list.htm"_s);
    ASSERT_TRUE(WriteItemListFile(path, TListFormat::Html, SampleRows()).Ok());
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(ListExportFileTest, FailureNamesTheFileAndLeavesNothing)
{
    // A regular file where the folder should be: neither the folder nor the file can be made.
    ASSERT_TRUE(WriteBytes(m_dir.filePath(u"blocker"_s), "x"));
    for (const TListFormatInfo& info : ListFormats()) {
        // Each format is tried under its own extension from the format table.
        const QString path = m_dir.filePath(u"blocker/list."_s + info.extension);
        const TStatus written = WriteItemListFile(path, info.format, SampleRows());
        ASSERT_FALSE(written.Ok()) << info.name.toString().toStdString();
        EXPECT_EQ(written.ErrorKind(), TFailure::Io);
        // The error text must contain the path, so the user can tell which file failed.
        EXPECT_TRUE(written.ErrorText().contains(u"blocker"_s))
            << written.ErrorText().toStdString();
    }
    // Afterwards the folder holds only the blocker, so none of the five formats left a partial or
    // temporary file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{u"blocker"_s});
}

TEST(ListExportStoreTest, ExportsTheSaveFilesRowsMatchingTheKeywords)
{
    EnsureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TItemStore store(TItemDatabase::DatabasePathIn(dir.path()));
    ASSERT_TRUE(store.Open().Ok());
    struct TRow
    {
        QString name;
        QString price;
        QString saveFile;
    };
    // Three rows are saved to /out/shop.csv and one to /out/other.csv. The last row's price text
    // is not a number.
    const TRow rows[] = {
        {u"红色 连衣裙"_s, u"12.5"_s, u"/out/shop.csv"_s},
        {u"蓝色 衬衫"_s, u"8"_s, u"/out/shop.csv"_s},
        {u"红色 衬衫"_s, u"9"_s, u"/out/other.csv"_s},
        {u"红色 短裙"_s, u"区间"_s, u"/out/shop.csv"_s},
    };
    for (const TRow& row : rows) {
        ASSERT_TRUE(store.List()
                        .InsertListRow(row.name, row.price, row.saveFile,
                                       u"http://item.taobao.com/item.htm?id="_s + row.name)
                        .Ok());
    }

    const QString path = dir.filePath(u"out/list.csv"_s);
    // "/elsewhere/shop.csv" still selects the rows saved as "/out/shop.csv", so the match here is
    // not made on the full path. With the keyword, rows 1 and 4 remain, and the value is the
    // number of rows exported.
    const TResult<qint64> exported =
        ExportItemList(store.List(), u"/elsewhere/shop.csv"_s, u"红色"_s, path, TListFormat::Csv);
    ASSERT_TRUE(exported.Ok()) << exported.ErrorText().toStdString();
    EXPECT_EQ(exported.Value(), 2);
    const QList<QStringList> records = ParseCsv(Utf8WithBom(ReadBytes(path)));
    // The header and the two matching rows.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[1].value(0), u"红色 连衣裙"_s);
    EXPECT_EQ(records[1].value(1), u"12.50"_s);
    EXPECT_EQ(records[2].value(0), u"红色 短裙"_s);
    // A price text that is not a number is exported as "0.00".
    EXPECT_EQ(records[2].value(1), u"0.00"_s);

    // Without a save file: every row.
    const TResult<qint64> all =
        ExportItemList(store.List(), std::nullopt, QString(), path, TListFormat::Csv);
    ASSERT_TRUE(all.Ok());
    EXPECT_EQ(all.Value(), 4);
}

TEST(TextFileTest, WritesUtf8WithBomAndWindowsLineEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"new/folder/notes.txt"_s);
    // The text mixes "\n", "\r\n" and a lone "\r", and holds characters both inside and beyond the
    // BMP.
    const QString text = u"第一行\n€ 𠀀 ∑\r\nthird\rlast"_s;
    ASSERT_TRUE(WriteTextFile(path, text).Ok());
    // The file starts with the UTF-8 byte-order mark, and each of the three kinds of line end is
    // written as CRLF.
    EXPECT_EQ(ReadBytes(path),
              QByteArray("\xEF\xBB\xBF") + u"第一行\r\n€ 𠀀 ∑\r\nthird\r\nlast"_s.toUtf8());
    const TResult<QString> read = ReadTextFile(path);
    ASSERT_TRUE(read.Ok()) << read.ErrorText().toStdString();
    // Reading drops the mark and turns each CRLF into "\n".
    EXPECT_EQ(read.Value(), u"第一行\n€ 𠀀 ∑\nthird\nlast"_s);
}

TEST(TextFileTest, ReadsUtf8OrElseGb18030)
{
    const QString chinese = u"宝贝标题\r\n关键词"_s;
    QStringEncoder gb18030("GB18030");
    // An encoder for an encoding name it does not know is invalid, so the test stops instead of
    // writing empty bytes.
    ASSERT_TRUE(gb18030.isValid());
    const QByteArray gbBytes = gb18030(chinese);
    struct TCase
    {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    // The GB18030 bytes of this Chinese text are not valid UTF-8, which makes the reader fall back
    // to GB18030. An empty file reads as empty text, not as an error.
    const TCase cases[] = {
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + chinese.toUtf8(),
         u"宝贝标题\n关键词"_s},
        {"UTF-8 without a mark", chinese.toUtf8(), u"宝贝标题\n关键词"_s},
        {"GB18030 of an older install", gbBytes, u"宝贝标题\n关键词"_s},
        {"plain ASCII", "a\r\nb\n", u"a\nb\n"_s},
        {"empty file", QByteArray(), QString()},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TCase& c : cases) {
        // Each case writes its own file, named after the case.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + u".txt"_s);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        const TResult<QString> read = ReadTextFile(path);
        ASSERT_TRUE(read.Ok()) << c.name;
        EXPECT_EQ(read.Value(), c.expected) << c.name;
    }
}

TEST(TextFileTest, MissingFileIsAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file gives an Io failure whose text names the file.
    const TResult<QString> read = ReadTextFile(dir.filePath(u"missing.txt"_s));
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.ErrorKind(), TFailure::Io);
    EXPECT_TRUE(read.ErrorText().contains(u"missing.txt"_s));
}

} // namespace
