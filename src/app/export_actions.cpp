/*
 * The user's export and import actions. Each one asks a TFileChooser for a path, passes the name
 * through ApplyExtensionRule, and asks through TFrontend before an existing file is replaced. The
 * work then goes to ExportItemList or the text-file helpers. Every message the user sees goes
 * through frontend, and the caller only gets back a TActionOutcome. OpenItemGridInExcel reserves a
 * unique workbook name in a folder, exports into that file and then hands it to a TUrlOpener.
 */
#include "app/export_actions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>

#include "app/file_chooser.h"
#include "jobs/frontend.h"
#include "output/list_export.h"
#include "store/item_list.h"
#include "support/messages.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// Captions and Qt filter strings shared by the dialogs below.
const QString kGridCaption = u"导出宝贝列表"_s;
const QString kImportCaption = u"导入"_s;
const QString kSaveFileCaption = u"保存文件"_s;
const QString kTextFilter = u"文本文档 (*.txt)"_s;
const QString kAllFilesFilter = u"所有文件 (*)"_s;
const QString kCsvFilter = u"逗号分隔符文件 (*.csv)"_s;

// Asks before an existing file is replaced; true when the file may be written.
bool MayWrite(TFrontend& frontend, const QString& path)
{
    // A path that does not exist needs no question, so a new file is written without asking.
    if (!QFileInfo::exists(path))
        return true;
    // Only Yes allows the write; any other answer stops the action as Cancelled.
    return frontend.Ask(kFileExistsQuestion.toString(), TQuestion::YesNo) == TAnswer::Yes;
}

} // namespace

TMemoExportWording TMemoExportWording::Editor()
{
    return {u"导出"_s, u"\r\n\r\n"_s};
}

TMemoExportWording TMemoExportWording::Log()
{
    return {u"导出信息"_s, u"\r\n"_s};
}

TActionOutcome ExportItemGrid(QWidget* parent, TFrontend& frontend, TFileChooser& chooser,
                              TItemList& list, const QString& saveFile, const QString& keywords)
{
    // The filters are listed in ListFormats() order, so the index the dialog hands back is also an
    // index into ListFormats().
    QStringList filters;
    for (const TListFormatInfo& info : ListFormats())
        filters << info.filter.toString();
    // Index 0 offers the first listed format first.
    int filterIndex = 0;
    const QString chosen =
        chooser.SaveFileName(parent, kGridCaption, QString(), filters, &filterIndex);
    // An empty name is the chooser's cancelled answer.
    if (chosen.isEmpty())
        return TActionOutcome::Cancelled;
    const std::span<const TListFormatInfo> formats = ListFormats();
    // An index outside the list falls back to the first format, e.g. both -1 and formats.size()
    // select formats[0].
    const TListFormat format =
        formats[filterIndex >= 0 && filterIndex < int(formats.size()) ? filterIndex : 0].format;

    // The format's extension is applied before the existence check, so the question concerns the
    // file that is really written.
    const QString path = ApplyExtensionRule(chosen, format);
    if (!MayWrite(frontend, path))
        return TActionOutcome::Cancelled;
    // Only success or the error text is used here; the returned count is not read.
    const TResult<qint64> written = ExportItemList(list, saveFile, keywords, path, format);
    if (!written) {
        frontend.Inform(written.ErrorText());
        return TActionOutcome::Failed;
    }
    frontend.Inform(kExportDone.toString());
    return TActionOutcome::Done;
}

TActionOutcome ExportMemoText(QWidget* parent, TFrontend& frontend, TFileChooser& chooser,
                              QPlainTextEdit* editor, const TMemoExportWording& wording)
{
    // The "txt" rule below is applied whichever of the two filters is chosen.
    int filterIndex = 0;
    const QString chosen = chooser.SaveFileName(parent, wording.caption, QString(),
                                                {kTextFilter, kAllFilesFilter}, &filterIndex);
    if (chosen.isEmpty())
        return TActionOutcome::Cancelled;
    // The extension comes first: the question is about the file that will be written.
    const QString path = ApplyExtensionRule(chosen, u"txt");
    if (!MayWrite(frontend, path))
        return TActionOutcome::Cancelled;
    // A null editor exports an empty text rather than failing.
    const QString text = editor ? editor->toPlainText() : QString();
    if (const TStatus written = WriteTextFile(path, text); !written) {
        // The message is the failure prefix, the error text, the wording's break (one or two CR
        // LF) and then the retry advice.
        frontend.Inform(kExportFailed + written.ErrorText() + wording.failureBreak +
                        RetryAdviceWithContact());
        return TActionOutcome::Failed;
    }
    frontend.Inform(kExportDone.toString());
    return TActionOutcome::Done;
}

TActionOutcome ImportMemoText(QWidget* parent, TFrontend& frontend, TFileChooser& chooser,
                              QPlainTextEdit* memo)
{
    // There is no extension rule or overwrite question here; the chosen path is read as it is.
    const QString path = chooser.OpenFileName(parent, kImportCaption, QString(),
                                              {u"文本文档(*.txt)"_s, kAllFilesFilter});
    if (path.isEmpty())
        return TActionOutcome::Cancelled;
    // A directory or a vanished path is reported as a missing file, not as a read error.
    if (!QFileInfo(path).isFile()) {
        frontend.Inform(kImportFileMissing.toString());
        return TActionOutcome::Failed;
    }
    const TResult<QString> text = ReadTextFile(path);
    if (!text) {
        frontend.Inform(text.ErrorText());
        return TActionOutcome::Failed;
    }
    // With a null memo the file is still read and Done is returned, but nothing is shown.
    if (memo)
        memo->setPlainText(text.Value());
    return TActionOutcome::Done;
}

// path is both the dialog's starting point and, on Done, the result; on Cancelled it is left as it
// was.
TActionOutcome ChooseSaveFile(QWidget* parent, TFileChooser& chooser, QString& path)
{
    int filterIndex = 0;
    const QString chosen = chooser.SaveFileName(parent, kSaveFileCaption, path,
                                                {kCsvFilter, kAllFilesFilter}, &filterIndex);
    if (chosen.isEmpty())
        return TActionOutcome::Cancelled;
    path = ApplyExtensionRule(chosen, u"csv");
    return TActionOutcome::Done;
}

TUrlOpener DesktopUrlOpener()
{
    // Wrapped as a TUrlOpener so that OpenItemGridInExcel can take this or any other opener with
    // the same signature.
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QString ExcelViewFolder()
{
    // writableLocation can return an empty string, and QDir::tempPath is the fallback then.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

TActionOutcome OpenItemGridInExcel(TFrontend& frontend, TItemList& list, const QString& saveFile,
                                   const QString& keywords, const QString& folder,
                                   const TUrlOpener& open)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        frontend.Inform(QDir::toNativeSeparators(folder) + u": cannot create the folder"_s);
        return TActionOutcome::Failed;
    }
    // The name is taken by creating the file; the export then replaces it whole.
    QTemporaryFile reserved(QDir(folder).filePath(u"宝贝列表-XXXXXX.xlsx"_s));
    // Auto-removal is off so that the reserved file outlives this object; the export writes into
    // it by name.
    reserved.setAutoRemove(false);
    if (!reserved.open()) {
        frontend.Inform(QDir::toNativeSeparators(reserved.fileTemplate()) + u": " +
                        reserved.errorString());
        return TActionOutcome::Failed;
    }
    // The generated name is only known after open(), so it is read before the file is closed.
    const QString path = reserved.fileName();
    reserved.close();
    const TResult<qint64> written =
        ExportItemList(list, saveFile, keywords, path, TListFormat::Excel);
    if (!written) {
        // A failed export removes the reserved file so that no broken workbook is left behind.
        QFile::remove(path);
        frontend.Inform(written.ErrorText());
        return TActionOutcome::Failed;
    }
    // When opening fails the workbook is kept, and the message gives its location.
    if (!open(QUrl::fromLocalFile(path))) {
        frontend.Inform(kExcelViewNotOpened + QDir::toNativeSeparators(path));
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}

} // namespace shopharvest
