#pragma once

#include <functional>

#include <QString>
#include <QStringView>

class QPlainTextEdit;
class QUrl;
class QWidget;

namespace shopharvest {

class TFileChooser;
class TFrontend;
class TItemList;

// Texts of the export and import actions.
inline constexpr QStringView kExportDone = u"导出成功！";
inline constexpr QStringView kFileExistsQuestion = u"文件已存在，是否覆盖?";
inline constexpr QStringView kExportFailed = u"导出失败！错误信息：";
inline constexpr QStringView kImportFileMissing = u"文件不存在，请重新选择！";
inline constexpr QStringView kExcelViewNotOpened =
    u"没有找到打开 Excel 文件的程序，宝贝列表已保存到：";

// How an action of the user ended.
enum class TActionOutcome
{
    Done,
    Cancelled, // the dialog was cancelled or the user answered No
    Failed,    // the user was told why
};

// What differs between saving an editor's text and the logs' "导出信息": the dialog's caption
// and the break between the error text and the retry advice of a failure.
struct TMemoExportWording
{
    QString caption;
    QString failureBreak;

    static TMemoExportWording Editor(); // word-list and other editors: two CR LF
    static TMemoExportWording Log();    // the run log and the worker logs: one CR LF
};

// "导出宝贝列表": the grid's rows (the save file's rows matching the keywords, read from the
// store) to a file chosen in a save dialog whose filter gives the format (Excel workbook, RTF,
// HTML, CSV, text). The extension rule is applied first, then an existing file is asked
// about ("文件已存在，是否覆盖?", No ends the action); "导出成功！" on success, the error text
// as it is on a failure.
TActionOutcome ExportItemGrid(QWidget* parent, TFrontend& frontend, TFileChooser& chooser,
                              TItemList& list, const QString& saveFile, const QString& keywords);

// Saves the editor's whole text to a text file (UTF-8 with a byte-order mark, CR LF): the
// extension rule with "txt" first, then the overwrite question, then "导出成功！". A failure
// says "导出失败！错误信息：", the error, the wording's break, the retry advice and the support
// contact.
TActionOutcome ExportMemoText(QWidget* parent, TFrontend& frontend, TFileChooser& chooser,
                              QPlainTextEdit* editor,
                              const TMemoExportWording& wording = TMemoExportWording::Editor());

// Replaces the memo's text with a text file's lines (UTF-8 or GB18030). A missing file says
// "文件不存在，请重新选择！"; a file that cannot be read says the error as it is.
TActionOutcome ImportMemoText(QWidget* parent, TFrontend& frontend, TFileChooser& chooser,
                              QPlainTextEdit* memo);

// The "浏览" action of the save-file box: a save dialog starting at path; the chosen name with
// ".csv" when its name lacks it is handed back in path. Cancelling keeps path.
TActionOutcome ChooseSaveFile(QWidget* parent, TFileChooser& chooser, QString& path);

// Opens a file with the desktop's program for it; false when none could be started.
using TUrlOpener = std::function<bool(const QUrl& url)>;
// QDesktopServices::openUrl.
TUrlOpener DesktopUrlOpener();
// Where the workbooks of "使用Excel打开宝贝列表" go: the system's temporary folder.
QString ExcelViewFolder();

// "使用Excel打开宝贝列表": the grid's rows into a new workbook in folder (a new name each
// time, so that a workbook still open elsewhere is never replaced), opened with open. A
// failure to write says the error; a failure to open says where the workbook is.
TActionOutcome OpenItemGridInExcel(TFrontend& frontend, TItemList& list, const QString& saveFile,
                                   const QString& keywords, const QString& folder,
                                   const TUrlOpener& open);

} // namespace shopharvest
