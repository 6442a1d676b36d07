// The export command on a temporary data folder whose rows were stored through the store.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "store/item_store.h"
#include "common/cli_run.h"
#include "common/export_readers.h"
#include "common/files.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

// The markup and quote characters test how each format escapes text. The name must come back
// unchanged in CSV cells and XLSX shared strings.
const QString kMarkupName = u"红色<b>&\"连衣裙\""_s;

// Fixture giving each test a fresh data folder and output folder. SetUp stores three rows through
// the item store before any command runs: two for /shop/a.csv and one for /shop/b.csv.
class ExportCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_home.IsValid());
        ASSERT_TRUE(m_out.isValid());
        // The store opens the database at the path the command line uses for this data folder, so
        // the export command reads the rows inserted here.
        TItemStore store(TItemDatabase::DatabasePathIn(m_home.Path()));
        ASSERT_TRUE(store.Open().Ok());
        // The second name starts with "=", so exports must prefix a formula-like cell with an
        // apostrophe ("'=1+1"). The third name contains 衬衫 for the keyword test.
        const std::tuple<QString, QString, QString> rows[] = {
            {kMarkupName, u"12.5"_s, u"/shop/a.csv"_s},
            {u"=1+1"_s, u"3"_s, u"/shop/a.csv"_s},
            {u"蓝色 衬衫"_s, u"8"_s, u"/shop/b.csv"_s},
        };
        for (const auto& [name, price, saveFile] : rows) {
            // The link ends in the price text, which makes each row's link distinct. For example,
            // price "12.5" gives ...id=12.5, while the exported price column reads "12.50".
            ASSERT_TRUE(store.List()
                            .InsertListRow(name, price, saveFile,
                                           u"http://item.taobao.com/item.htm?id="_s + price)
                            .Ok());
        }
    }

    // Gives a path inside the temporary output folder.
    QString Out(const QString& name) const { return m_out.filePath(name); }

    TCliHome m_home;
    QTemporaryDir m_out;
};

TEST_F(ExportCommandTest, FormatFromTheOptionOrTheExtension)
{
    // Each case gives the file name (made into an output-folder path) and its options. The written
    // field is where the command must really write: the format's extension is appended when the
    // given name's extension differs from it.
    struct TCase
    {
        const char* name;
        QStringList arguments;
        QString written; // the file name in the output folder
    };
    const TCase cases[] = {
        {"csv from the extension", {u"a.csv"_s}, u"a.csv"_s},
        {"upper-case extension kept", {u"b.CSV"_s}, u"b.CSV"_s},
        {"format without extension adds it", {u"c"_s, u"--format"_s, u"csv"_s}, u"c.csv"_s},
        {"name ending in the letters", {u"mycsv"_s, u"--format=csv"_s}, u"mycsv.csv"_s},
        {"format differs from the extension",
         {u"d.txt"_s, u"--format"_s, u"csv"_s},
         u"d.txt.csv"_s},
    };
    for (const TCase& c : cases) {
        // --json comes before the command name so the command prints one JSON object, parsed
        // below. Only the first argument becomes an output path; the rest are passed as given.
        QStringList arguments{u"--json"_s, u"export"_s, Out(c.arguments.first())};
        arguments += c.arguments.mid(1);
        const TCliRun run = m_home.Run(arguments);
        ASSERT_EQ(run.status, kExitDone) << c.name << ": " << run.err.toStdString();
        const auto result = nlohmann::ordered_json::parse(run.out.trimmed().toStdString());
        // The reported file is the one actually written. For example, "d.txt" with --format csv
        // gives "d.txt.csv", while "b.CSV" keeps its name because its extension matches regardless
        // of case.
        EXPECT_EQ(QString::fromStdString(result.at("file")), Out(c.written)) << c.name;
        EXPECT_EQ(result.at("format"), "csv") << c.name;
        EXPECT_EQ(result.at("rows"), 3) << c.name;
        // The file is read as UTF-8 behind a byte order mark. Four records means the header plus
        // all three stored rows, since no save file is chosen.
        const QList<QStringList> records = ParseCsv(Utf8WithBom(ReadBytes(Out(c.written))));
        ASSERT_EQ(records.size(), 4) << c.name;
        EXPECT_EQ(records[1], (QStringList{kMarkupName, u"12.50"_s,
                                           u"http://item.taobao.com/item.htm?id=12.5"_s}))
            << c.name;
        // records[2] is the "=1+1" row, because rows come out in the order they were stored.
        EXPECT_EQ(records[2].value(0), u"'=1+1"_s) << c.name;
    }
}

// The save file is named under another folder, yet the expected output holds exactly a.csv's two
// rows and not b.csv's row.
TEST_F(ExportCommandTest, ExcelWorkbookOfOneSaveFilesRows)
{
    const TCliRun run =
        m_home.Run({u"export"_s, Out(u"list.xlsx"_s), u"--save"_s, u"/elsewhere/a.csv"_s});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(u"导出成功！"_s)) << run.out.toStdString();
    // The shared strings hold the header texts, then each row's name and link in row order. The
    // prices do not appear among them.
    EXPECT_EQ(XlsxSharedStrings(Out(u"list.xlsx"_s)),
              (QStringList{u"宝贝名称"_s, u"宝贝价格"_s, u"宝贝链接"_s, kMarkupName,
                           u"http://item.taobao.com/item.htm?id=12.5"_s, u"'=1+1"_s,
                           u"http://item.taobao.com/item.htm?id=3"_s}));
}

TEST_F(ExportCommandTest, EveryFormatWithKeywords)
{
    struct TCase
    {
        const char* format;
        QString file;
        QString shows; // text of the file that only the matching row gives (RTF: signed units)
    };
    const TCase cases[] = {
        {"txt", u"k.txt"_s, u"蓝色 衬衫\t8.00\t"_s},
        {"rtf", u"k.rtf"_s, u"\\u-31523?\\u-32142? \\u-30612?\\u-30613?\\cell 8.00\\cell"_s},
        {"html", u"k.htm"_s, u"<tr><td>蓝色 衬衫</td><td>8.00</td>"_s},
        {"csv", u"k.csv"_s, u"蓝色 衬衫,8.00,"_s},
    };
    for (const TCase& c : cases) {
        // The keyword 衬衫 keeps only the third row. The file is read back at its given name, so
        // ".htm" must be accepted for html with nothing appended.
        const TCliRun run = m_home.Run({u"export"_s, Out(c.file), u"--keywords"_s, u"衬衫"_s,
                                        u"--format"_s, QString::fromLatin1(c.format)});
        ASSERT_EQ(run.status, kExitDone) << c.format << ": " << run.err.toStdString();
        QString text = QString::fromUtf8(ReadBytes(Out(c.file)));
        EXPECT_TRUE(text.contains(c.shows)) << c.format << ": " << text.toStdString();
        // The absence of "1+1" shows that the keyword filter dropped the second row in every
        // format.
        EXPECT_FALSE(text.contains(u"1+1"_s)) << c.format << ": a row the keywords exclude";
    }
}

TEST_F(ExportCommandTest, ExistingFileIsKeptUnlessOverwriteIsGiven)
{
    // "notes" is written as notes.csv: the existing notes.csv is what is asked about.
    const QString existing = Out(u"notes.csv"_s);
    ASSERT_TRUE(WriteBytes(existing, "keep me"));

    // Without --overwrite the run must fail, name the option in its message, and leave the
    // existing bytes untouched.
    const TCliRun refused = m_home.Run({u"export"_s, Out(u"notes"_s), u"--format"_s, u"csv"_s});
    EXPECT_EQ(refused.status, kExitFailed);
    EXPECT_TRUE(refused.err.contains(u"--overwrite"_s)) << refused.err.toStdString();
    EXPECT_EQ(ReadBytes(existing), QByteArray("keep me"));

    const TCliRun replaced =
        m_home.Run({u"export"_s, Out(u"notes"_s), u"--format"_s, u"csv"_s, u"--overwrite"_s});
    ASSERT_EQ(replaced.status, kExitDone) << replaced.err.toStdString();
    // With --overwrite the same file is replaced by a header and three rows.
    EXPECT_EQ(ParseCsv(Utf8WithBom(ReadBytes(existing))).size(), 4);
}

TEST_F(ExportCommandTest, UsageErrors)
{
    struct TCase
    {
        QStringList arguments;
        QString says;
    };
    // Each case must end with the usage status and a message naming the problem. A ".xls" name is
    // rejected with a hint mentioning ".xlsx".
    const TCase cases[] = {
        {{}, u"needs the FILE"_s},
        {{u"list.dat"_s}, u"cannot tell the format"_s},
        {{u"list.xls"_s}, u".xlsx"_s},
        {{u"list"_s, u"--format"_s, u"xls"_s}, u"--format must be"_s},
        {{u"list.csv"_s, u"--format"_s}, u"--format needs a value"_s},
        {{u"a.csv"_s, u"b.csv"_s}, u"unexpected argument 'b.csv'"_s},
        {{u"a.csv"_s, u"--bogus"_s}, u"unknown option '--bogus'"_s},
    };
    for (const TCase& c : cases) {
        const TCliRun run = m_home.Run(QStringList{u"export"_s} + c.arguments);
        EXPECT_EQ(run.status, kExitUsage) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.says))
            << c.arguments.join(u' ').toStdString() << ": " << run.err.toStdString();
    }
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

TEST_F(ExportCommandTest, UnwritableFileFails)
{
    // A regular file named "blocker" stands where a folder is needed, so blocker/list.csv cannot
    // be created. With --json the failure arrives on standard output as a "failed" event whose
    // text names the path.
    ASSERT_TRUE(WriteBytes(Out(u"blocker"_s), "x"));
    const TCliRun run = m_home.Run({u"--json"_s, u"export"_s, Out(u"blocker/list.csv"_s)});
    EXPECT_EQ(run.status, kExitFailed);
    const auto event = nlohmann::ordered_json::parse(run.out.trimmed().toStdString());
    EXPECT_EQ(event.at("event"), "failed");
    EXPECT_NE(event.at("text").get<std::string>().find("blocker"), std::string::npos);
}

} // namespace
