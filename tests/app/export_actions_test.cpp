// The export and import actions of the main window's menus, with the file dialogs scripted
// and the questions answered by the fake front end.
#include "app/export_actions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>

#include "output/list_export.h"
#include "store/item_store.h"
#include "support/messages.h"
#include "app/scripted_file_chooser.h"
#include "common/export_readers.h"
#include "common/fake_frontend.h"
#include "common/files.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

const QString kMarkupName = u"红色<b>&\"连衣裙\""_s;

// Fixture for the menu actions. Each test gets a fresh temporary folder holding an item database
// with three list rows. It also gets a fake front end that records messages and questions, and a
// scripted chooser that hands out queued dialog answers in order.
class ExportActionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The database path is derived inside the temporary folder, so every file the store opens
        // stays under m_dir and goes away with it.
        m_store = std::make_unique<TItemStore>(TItemDatabase::DatabasePathIn(m_dir.path()));
        ASSERT_TRUE(m_store->Open().Ok());
        // Two rows share the save file "/out/shop.csv" and one belongs to another file. The grid
        // export for "shop.csv" is expected to yield exactly those two rows plus a heading. The
        // "=1+1" name is there so the apostrophe the exports put before formula-like text can be
        // checked.
        const std::pair<QString, QString> rows[] = {
            {kMarkupName, u"/out/shop.csv"_s},
            {u"=1+1"_s, u"/out/shop.csv"_s},
            {u"别的保存文件"_s, u"/out/other.csv"_s},
        };
        // An ASSERT inside SetUp stops SetUp at the first failed insert, so no test body runs on a
        // half-filled list.
        for (const auto& [name, saveFile] : rows) {
            ASSERT_TRUE(m_store->List()
                            .InsertListRow(name, u"9.9", saveFile,
                                           u"http://item.taobao.com/item.htm?id=1"_s)
                            .Ok());
        }
    }

    // The name may contain slashes, which then name subfolders of the temporary folder that need
    // not exist yet.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Queues one dialog answer and one filter index, then runs the grid export with no parent
    // widget. Each call uses up one entry of each queue, so a test may call it several times in a
    // row. Keywords narrow the rows: in the overwrite test "连衣裙" leaves a heading plus one row.
    TActionOutcome ExportGrid(const QString& answer, int filter, const QString& keywords = {})
    {
        m_chooser.answers << answer;
        m_chooser.filterPicks << filter;
        return ExportItemGrid(nullptr, m_frontend, m_chooser, m_store->List(), u"shop.csv"_s,
                              keywords);
    }

    // Members are destroyed in reverse order, so the store is closed before the temporary folder
    // holding its database is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<TItemStore> m_store;
    TFakeFrontend m_frontend;
    TScriptedFileChooser m_chooser;
};

TEST_F(ExportActionsTest, GridExportTakesTheFormatFromTheFilter)
{
    struct TCase
    {
        const char* name;
        QString answer;
        int filter;
        QString written;
        QByteArray startsWith;
    };
    // The filter index picks the format: 0 workbook, 1 RTF, 2 HTML, 3 CSV, 4 text. The extension
    // is added unless the typed name already ends with it in any letter case, so "upper.CSV" is
    // kept while "old.xls" becomes "old.xls.xlsx". The expected first bytes are the ZIP signature
    // of a workbook, the RTF header, or a UTF-8 byte-order mark.
    const TCase cases[] = {
        {"Excel workbook", u"book"_s, 0, u"book.xlsx"_s, "PK\x03\x04"},
        {"old Excel name", u"old.xls"_s, 0, u"old.xls.xlsx"_s, "PK\x03\x04"},
        {"RTF", u"doc"_s, 1, u"doc.rtf"_s, "{\\rtf1"},
        {"HTML", u"page"_s, 2, u"page.htm"_s, "\xEF\xBB\xBF<!DOCTYPE html>"},
        {"CSV under list", u"list"_s, 3, u"list.csv"_s,
         "\xEF\xBB\xBF宝贝名称,宝贝价格,宝贝链接\r\n"},
        {"CSV under list.CSV", u"upper.CSV"_s, 3, u"upper.CSV"_s, "\xEF\xBB\xBF宝贝名称,"},
        {"text", u"plain"_s, 4, u"plain.txt"_s, "\xEF\xBB\xBF宝贝名称\t"},
        {"into a new folder", u"new/folder/list"_s, 3, u"new/folder/list.csv"_s, "\xEF\xBB\xBF"},
    };
    // Messages are cleared per case but questions are not, so the check after the loop proves that
    // no case asked about overwriting; every target file is new.
    for (const TCase& c : cases) {
        m_frontend.messages.clear();
        EXPECT_EQ(ExportGrid(Path(c.answer), c.filter), TActionOutcome::Done) << c.name;
        EXPECT_EQ(m_frontend.messages, QStringList{u"导出成功！"_s}) << c.name;
        EXPECT_TRUE(ReadBytes(Path(c.written)).startsWith(c.startsWith)) << c.name;
    }
    EXPECT_TRUE(m_frontend.questions.isEmpty());
    // Only the first caption is checked; every case opens the same export dialog.
    EXPECT_EQ(m_chooser.captions.value(0), u"导出宝贝列表"_s);

    // Every row of the save file, none of another.
    const QList<QStringList> records = ParseCsv(Utf8WithBom(ReadBytes(Path(u"list.csv"_s))));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[1].value(0), kMarkupName);
    EXPECT_EQ(records[2].value(0), u"'=1+1"_s);
    // The workbook's shared strings begin with the three column headings, so entry 3 is the first
    // row's name; it must come back unescaped despite its markup characters.
    EXPECT_EQ(XlsxSharedStrings(Path(u"book.xlsx"_s)).mid(3, 1), QStringList{kMarkupName});
}

TEST_F(ExportActionsTest, GridExportCancelledWritesNothing)
{
    // An empty answer stands for a cancelled dialog: no file, no message.
    EXPECT_EQ(ExportGrid(QString(), 3), TActionOutcome::Cancelled);
    EXPECT_TRUE(m_frontend.messages.isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList({u"*.csv"_s}), QStringList());
}

TEST_F(ExportActionsTest, GridExportAsksAboutTheFileWithItsExtension)
{
    // The existing file is "list.csv", while the typed answer is "list". The question is only
    // asked because the extension is added before the check for an existing file.
    const QString existing = Path(u"list.csv"_s);
    ASSERT_TRUE(WriteBytes(existing, "keep me"));

    // Answering No cancels and leaves the old bytes. Answering Yes overwrites, and the keyword
    // then leaves one row, giving two records.
    m_frontend.answer = TAnswer::No;
    EXPECT_EQ(ExportGrid(Path(u"list"_s), 3), TActionOutcome::Cancelled);
    EXPECT_EQ(m_frontend.questions, QStringList{u"文件已存在，是否覆盖?"_s});
    EXPECT_TRUE(m_frontend.messages.isEmpty());
    EXPECT_EQ(ReadBytes(existing), QByteArray("keep me"));

    m_frontend.answer = TAnswer::Yes;
    EXPECT_EQ(ExportGrid(Path(u"list"_s), 3, u"连衣裙"_s), TActionOutcome::Done);
    EXPECT_EQ(m_frontend.messages, QStringList{u"导出成功！"_s});
    EXPECT_EQ(ParseCsv(Utf8WithBom(ReadBytes(existing))).size(), 2);
}

TEST_F(ExportActionsTest, GridExportFailureShowsTheError)
{
    // A plain file named "blocker" stands where a folder would be needed, so writing
    // "blocker/list.csv" cannot succeed. The single error message must name the path.
    ASSERT_TRUE(WriteBytes(Path(u"blocker"_s), "x"));
    EXPECT_EQ(ExportGrid(Path(u"blocker/list"_s), 3), TActionOutcome::Failed);
    ASSERT_EQ(m_frontend.messages.size(), 1);
    EXPECT_TRUE(m_frontend.messages[0].contains(u"blocker"_s));
    EXPECT_NE(m_frontend.messages[0], u"导出成功！"_s);
}

TEST_F(ExportActionsTest, MemoExportToAnExistingFileAnsweredNoLeavesIt)
{
    const QString existing = Path(u"notes.txt"_s);
    ASSERT_TRUE(WriteBytes(existing, "old notes"));
    QPlainTextEdit editor;
    editor.setPlainText(u"新的内容"_s);

    // Both typed forms resolve to the same "notes.txt", so the question must come either way.
    // Questions are cleared per pass so each pass shows exactly one.
    for (const QString& typed : {u"notes"_s, u"notes.txt"_s}) {
        m_frontend.questions.clear();
        m_chooser.answers << Path(typed);
        m_frontend.answer = TAnswer::No;
        EXPECT_EQ(ExportMemoText(nullptr, m_frontend, m_chooser, &editor),
                  TActionOutcome::Cancelled)
            << typed.toStdString();
        EXPECT_EQ(m_frontend.questions, QStringList{u"文件已存在，是否覆盖?"_s})
            << typed.toStdString();
        EXPECT_TRUE(m_frontend.messages.isEmpty()) << typed.toStdString();
        EXPECT_EQ(ReadBytes(existing), QByteArray("old notes")) << typed.toStdString();
    }
}

// Line breaks are written as CRLF after a UTF-8 byte-order mark. The character outside the Basic
// Multilingual Plane checks that its surrogate pair comes out as one four-byte UTF-8 sequence.
TEST_F(ExportActionsTest, MemoExportWritesTheWholeText)
{
    QPlainTextEdit editor;
    editor.setPlainText(u"第一行\n第二行 𠀀"_s);
    m_chooser.answers << Path(u"notes"_s);
    EXPECT_EQ(ExportMemoText(nullptr, m_frontend, m_chooser, &editor), TActionOutcome::Done);
    EXPECT_TRUE(m_frontend.questions.isEmpty());
    EXPECT_EQ(m_frontend.messages, QStringList{u"导出成功！"_s});
    EXPECT_EQ(ReadBytes(Path(u"notes.txt"_s)),
              QByteArray("\xEF\xBB\xBF") + u"第一行\r\n第二行 𠀀"_s.toUtf8());
    EXPECT_EQ(m_chooser.captions, QStringList{u"导出"_s});
}

// The wording chooses the dialog caption and the break before the retry advice: two CRLFs for the
// editor, one for the log. The EXPECT_FALSE check makes sure no further CRLF comes before that
// break, so it is exact and not just a suffix of a longer run.
TEST_F(ExportActionsTest, MemoExportFailureWording)
{
    ASSERT_TRUE(WriteBytes(Path(u"blocker"_s), "x"));
    struct TCase
    {
        const char* name;
        TMemoExportWording wording;
        QString caption;
        QString breakBeforeAdvice;
    };
    const TCase cases[] = {
        {"editor", TMemoExportWording::Editor(), u"导出"_s, u"\r\n\r\n"_s},
        {"log", TMemoExportWording::Log(), u"导出信息"_s, u"\r\n"_s},
    };
    for (const TCase& c : cases) {
        m_frontend.messages.clear();
        m_chooser.captions.clear();
        QPlainTextEdit editor;
        editor.setPlainText(u"log line"_s);
        m_chooser.answers << Path(u"blocker/log"_s);
        EXPECT_EQ(ExportMemoText(nullptr, m_frontend, m_chooser, &editor, c.wording),
                  TActionOutcome::Failed)
            << c.name;
        EXPECT_EQ(m_chooser.captions, QStringList{c.caption}) << c.name;
        ASSERT_EQ(m_frontend.messages.size(), 1) << c.name;
        const QString& message = m_frontend.messages[0];
        EXPECT_TRUE(message.startsWith(u"导出失败！错误信息："_s)) << c.name;
        EXPECT_TRUE(message.contains(u"blocker"_s)) << c.name;
        EXPECT_TRUE(message.endsWith(c.breakBeforeAdvice + RetryAdviceWithContact())) << c.name;
        EXPECT_FALSE(message.endsWith(u"\r\n"_s + c.breakBeforeAdvice + RetryAdviceWithContact()))
            << c.name;
    }
}

// Import must read both a GB18030 file and a UTF-8 file with a byte-order mark, turning CRLF into
// LF. A missing file and a folder give the same message and leave the memo as it was. Cancelling
// leaves it too, without any message.
TEST_F(ExportActionsTest, MemoImport)
{
    QStringEncoder gb18030("GB18030");
    // Stops the test where Qt has no GB18030 codec, since the older-install file below is built
    // with it.
    ASSERT_TRUE(gb18030.isValid());
    ASSERT_TRUE(WriteBytes(Path(u"old.txt"_s), gb18030(u"关键词一\r\n关键词二\r\n"_s)));
    ASSERT_TRUE(
        WriteBytes(Path(u"new.txt"_s), QByteArray("\xEF\xBB\xBF") + u"甲\r\n乙"_s.toUtf8()));
    struct TCase
    {
        const char* name;
        QString answer;
        TActionOutcome outcome;
        QString memo;
        QStringList messages;
    };
    const TCase cases[] = {
        {"GB18030 file of an older install",
         Path(u"old.txt"_s),
         TActionOutcome::Done,
         u"关键词一\n关键词二\n"_s,
         {}},
        {"UTF-8 with a byte-order mark", Path(u"new.txt"_s), TActionOutcome::Done, u"甲\n乙"_s, {}},
        {"missing file",
         Path(u"missing.txt"_s),
         TActionOutcome::Failed,
         u"unchanged"_s,
         {u"文件不存在，请重新选择！"_s}},
        {"a folder is no file",
         m_dir.path(),
         TActionOutcome::Failed,
         u"unchanged"_s,
         {u"文件不存在，请重新选择！"_s}},
        {"cancelled", QString(), TActionOutcome::Cancelled, u"unchanged"_s, {}},
    };
    for (const TCase& c : cases) {
        m_frontend.messages.clear();
        QPlainTextEdit memo;
        memo.setPlainText(u"unchanged"_s);
        m_chooser.answers << c.answer;
        EXPECT_EQ(ImportMemoText(nullptr, m_frontend, m_chooser, &memo), c.outcome) << c.name;
        EXPECT_EQ(memo.toPlainText(), c.memo) << c.name;
        EXPECT_EQ(m_frontend.messages, c.messages) << c.name;
    }
}

// ".csv" is added unless the name already ends with it in any case; "mycsv" has no dot, so it
// still gains the suffix. The current path is always offered as the dialog's starting path, and is
// replaced only on Done.
TEST_F(ExportActionsTest, ChooseSaveFileAddsCsv)
{
    struct TCase
    {
        const char* name;
        QString answer;
        TActionOutcome outcome;
        QString path;
    };
    const TCase cases[] = {
        {"items gives items.csv", u"/shop/items"_s, TActionOutcome::Done, u"/shop/items.csv"_s},
        {"upper case kept", u"/shop/items.CSV"_s, TActionOutcome::Done, u"/shop/items.CSV"_s},
        {"ending in the letters", u"/shop/mycsv"_s, TActionOutcome::Done, u"/shop/mycsv.csv"_s},
        {"cancel keeps the old path", QString(), TActionOutcome::Cancelled, u"/old/save.csv"_s},
    };
    for (const TCase& c : cases) {
        QString path = u"/old/save.csv"_s;
        m_chooser.answers << c.answer;
        m_chooser.initialPaths.clear();
        EXPECT_EQ(ChooseSaveFile(nullptr, m_chooser, path), c.outcome) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
        EXPECT_EQ(m_chooser.initialPaths, QStringList{u"/old/save.csv"_s}) << c.name;
    }
}

TEST_F(ExportActionsTest, OpenInExcelWritesAWorkbookAndHandsItOver)
{
    QList<QUrl> opened;
    bool opens = true;
    // Stands in for the desktop's URL handler: records each URL, and its result tells the action
    // whether a program opened it.
    const TUrlOpener opener = [&](const QUrl& url) {
        opened << url;
        return opens;
    };
    const QString folder = Path(u"excel view"_s);

    // The workbook goes into the given folder with a new name ending ".xlsx". The keyword leaves
    // one row, so the shared strings are the headings, that row's name and its link; the price is
    // not among them.
    EXPECT_EQ(OpenItemGridInExcel(m_frontend, m_store->List(), u"shop.csv"_s, u"连衣裙"_s, folder,
                                  opener),
              TActionOutcome::Done);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(m_frontend.messages.isEmpty());
    const QString first = opened[0].toLocalFile();
    EXPECT_EQ(QFileInfo(first).absolutePath(), folder);
    EXPECT_TRUE(first.endsWith(u".xlsx"_s));
    EXPECT_EQ(XlsxSharedStrings(first),
              (QStringList{u"宝贝名称"_s, u"宝贝价格"_s, u"宝贝链接"_s, kMarkupName,
                           u"http://item.taobao.com/item.htm?id=1"_s}));

    // A second view is a new workbook: the first may still be open in the spreadsheet program.
    opens = false;
    // No keyword this time, and the opener fails. A second, different workbook is still written;
    // the message gives its native path, and the first workbook keeps its earlier content, without
    // the "'=1+1" row.
    EXPECT_EQ(
        OpenItemGridInExcel(m_frontend, m_store->List(), u"shop.csv"_s, QString(), folder, opener),
        TActionOutcome::Failed);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[1], opened[0]);
    EXPECT_FALSE(XlsxSharedStrings(first).contains(u"'=1+1"_s));
    ASSERT_EQ(m_frontend.messages.size(), 1);
    EXPECT_EQ(m_frontend.messages[0], u"没有找到打开 Excel 文件的程序，宝贝列表已保存到："_s +
                                          QDir::toNativeSeparators(opened[1].toLocalFile()));
    EXPECT_TRUE(XlsxSharedStrings(opened[1].toLocalFile()).contains(u"'=1+1"_s));
}

} // namespace
