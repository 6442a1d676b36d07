#include "output/list_export.h"

#include <memory>

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "config/legacy_text.h"
#include "output/xlsx_numbers.h"
#include "sources/list_extraction.h"
#include "support/file_write.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

constexpr TListFormatInfo kFormats[] = {
    {TListFormat::Excel, u"xlsx", u"Excel 文件(*.xlsx)", u"xlsx"},
    {TListFormat::Rtf, u"rtf", u"RTF文件(*.rtf)", u"rtf"},
    {TListFormat::Html, u"htm", u"网页文件(*.htm *.html)", u"html"},
    {TListFormat::Csv, u"csv", u"逗号分隔符文件(*.csv)", u"csv"},
    {TListFormat::Text, u"txt", u"文本文档 (*.txt)", u"txt"},
};

// The grid's column titles.
constexpr QStringView kNameTitle = u"宝贝名称";
constexpr QStringView kPriceTitle = u"宝贝价格";
constexpr QStringView kLinkTitle = u"宝贝链接";

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

QByteArray WithBom(const QString& text)
{
    return QByteArray(kUtf8Bom) + text.toUtf8();
}

// The file name of a path: what follows the last folder separator. Both separators count, so
// that a name typed the Windows way is read the same.
QStringView FileNamePart(QStringView path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

bool HasExtension(QStringView path, QStringView extension)
{
    const QStringView name = FileNamePart(path);
    return name.size() > extension.size() && name[name.size() - extension.size() - 1] == u'.' &&
           name.endsWith(extension, Qt::CaseInsensitive);
}

// A text cell of the plain-text export: a tab or a line break inside a name would split it.
QString OneLine(QString text, QChar replacement)
{
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = replacement;
    }
    return text;
}

QString CsvField(const QString& text)
{
    const QString guarded = GuardSpreadsheetCell(text);
    if (!guarded.contains(u',') && !guarded.contains(u'"') && !guarded.contains(u'\r') &&
        !guarded.contains(u'\n'))
        return guarded;
    QString quoted = guarded;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

// RTF text: the control characters escaped, line breaks as \line, everything beyond ASCII as
// \uN? with N the signed 16-bit code unit (a surrogate pair gives two), so that the file
// needs no code page.
QString RtfText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += QChar(c);
        } else if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u"\\line "_s;
        } else if (c == u'\n') {
            out += u"\\line "_s;
        } else if (c == u'\t') {
            out += u"\\tab "_s;
        } else if (c < 0x20) {
            continue;
        } else if (c < 0x80) {
            out += QChar(c);
        } else {
            out += u"\\u"_s + QString::number(static_cast<qint16>(c)) + u'?';
        }
    }
    return out;
}

QString HtmlText(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(u'\'', u"&#39;"_s);
    return escaped;
}

// The most characters a cell of a workbook holds; libxlsxwriter refuses a longer text.
constexpr qsizetype kExcelCellMax = 32767;

// A text cell of the workbook: guarded, with a line break inside a cell as Excel keeps it (LF),
// cut to what a cell holds (UTF-16 units never number fewer than characters).
QString ExcelText(const QString& text)
{
    QString cell = GuardSpreadsheetCell(text);
    cell.replace(u"\r\n"_s, u"\n"_s);
    if (cell.size() > kExcelCellMax)
        cell.truncate(cell[kExcelCellMax - 1].isHighSurrogate() ? kExcelCellMax - 1
                                                                : kExcelCellMax);
    return cell;
}

struct TWorkbookCloser
{
    void operator()(lxw_workbook* workbook) const
    {
        if (workbook)
            workbook_close(workbook);
    }
};

// Writes the workbook to path (a new file); the error text is libxlsxwriter's.
TStatus WriteWorkbook(const QString& path, const QList<TItemRow>& rows)
{
    const QByteArray fileName = QFile::encodeName(path);
    std::unique_ptr<lxw_workbook, TWorkbookCloser> workbook(workbook_new(fileName.constData()));
    if (!workbook)
        return Fail(TFailure::Io, u"cannot create the workbook"_s);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "Sheet1");
    lxw_format* titleFormat = workbook_add_format(workbook.get());
    lxw_format* priceFormat = workbook_add_format(workbook.get());
    if (!sheet || !titleFormat || !priceFormat)
        return Fail(TFailure::Io, u"cannot create the worksheet"_s);
    format_set_bold(titleFormat);
    format_set_num_format(priceFormat, "0.00");
    worksheet_set_column(sheet, 0, 0, 60, nullptr);
    worksheet_set_column(sheet, 1, 1, 10, nullptr);
    worksheet_set_column(sheet, 2, 2, 45, nullptr);

    lxw_error error = LXW_NO_ERROR;
    const auto keep = [&error](lxw_error result) {
        if (error == LXW_NO_ERROR)
            error = result;
    };
    keep(worksheet_write_string(sheet, 0, 0, kNameTitle.toUtf8().constData(), titleFormat));
    keep(worksheet_write_string(sheet, 0, 1, kPriceTitle.toUtf8().constData(), titleFormat));
    keep(worksheet_write_string(sheet, 0, 2, kLinkTitle.toUtf8().constData(), titleFormat));
    lxw_row_t at = 1;
    for (const TItemRow& row : rows) {
        // An empty text is no cell at all: libxlsxwriter refuses empty strings.
        if (const QString name = ExcelText(row.name); !name.isEmpty())
            keep(worksheet_write_string(sheet, at, 0, name.toUtf8().constData(), nullptr));
        if (row.price) {
            const qint64 cents = RoundToCent(*row.price).units / (TMoney::kScale / 100);
            keep(worksheet_write_number(sheet, at, 1, double(cents) / 100.0, priceFormat));
        }
        if (const QString link = ExcelText(row.link); !link.isEmpty())
            keep(worksheet_write_string(sheet, at, 2, link.toUtf8().constData(), nullptr));
        ++at;
    }
    const lxw_error closed = workbook_close(workbook.release());
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR)
        return Fail(TFailure::Io, QString::fromUtf8(lxw_strerror(error)));
    return {};
}

// The workbook's bytes, written through a file of a temporary folder: libxlsxwriter writes
// only to a file name, and the export file itself is written whole or not at all.
TResult<QByteArray> WorkbookBytes(const QList<TItemRow>& rows)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return Fail(TFailure::Io, scratch.errorString());
    const QString path = scratch.filePath(u"list.xlsx"_s);
    if (TStatus written = WriteWorkbook(path, rows); !written)
        return written.Error();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(TFailure::Io, file.errorString());
    // Prices read back as the decimals they are.
    return WithShortNumbers(file.readAll());
}

} // namespace

std::span<const TListFormatInfo> ListFormats()
{
    return kFormats;
}

const TListFormatInfo& ListFormatInfo(TListFormat format)
{
    for (const TListFormatInfo& info : kFormats) {
        if (info.format == format)
            return info;
    }
    return kFormats[0];
}

std::optional<TListFormat> ListFormatNamed(QStringView name)
{
    for (const TListFormatInfo& info : kFormats) {
        if (name.compare(info.name, Qt::CaseInsensitive) == 0)
            return info.format;
    }
    return std::nullopt;
}

std::optional<TListFormat> ListFormatOfPath(QStringView path)
{
    if (HasExtension(path, u"html"))
        return TListFormat::Html;
    for (const TListFormatInfo& info : kFormats) {
        if (HasExtension(path, info.extension))
            return info.format;
    }
    return std::nullopt;
}

QString ApplyExtensionRule(const QString& path, QStringView extension)
{
    if (HasExtension(path, extension))
        return path;
    if (path.endsWith(u'.') && !FileNamePart(path).isEmpty())
        return path + extension;
    return path + u'.' + extension;
}

QString ApplyExtensionRule(const QString& path, TListFormat format)
{
    if (format == TListFormat::Html && HasExtension(path, u"html"))
        return path;
    return ApplyExtensionRule(path, ListFormatInfo(format).extension);
}

QString FormatGridPrice(const std::optional<TMoney>& price)
{
    if (!price)
        return {};
    // Half a cent away from zero, as the grid's 0.00 format shows a price.
    constexpr qint64 kUnitsPerCent = TMoney::kScale / 100;
    const bool negative = price->units < 0;
    const qint64 magnitude =
        ((negative ? -price->units : price->units) + kUnitsPerCent / 2) / kUnitsPerCent;
    return QStringLiteral("%1%2.%3")
        .arg(negative && magnitude ? u"-"_s : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QChar(u'0'));
}

QString GuardSpreadsheetCell(const QString& text)
{
    if (text.isEmpty())
        return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return u'\'' + text;
    default:
        return text;
    }
}

QByteArray ItemListAsText(const QList<TItemRow>& rows)
{
    QString text = kNameTitle + u'\t' + kPriceTitle + u'\t' + kLinkTitle + u"\r\n";
    for (const TItemRow& row : rows) {
        // A spreadsheet opens text files too: a cell is guarded as in the CSV export.
        text += GuardSpreadsheetCell(OneLine(row.name, u' ')) + u'\t' + FormatGridPrice(row.price) +
                u'\t' + GuardSpreadsheetCell(OneLine(row.link, u' ')) + u"\r\n";
    }
    return WithBom(text);
}

QByteArray ItemListAsCsv(const QList<TItemRow>& rows)
{
    QString text = kNameTitle + u',' + kPriceTitle + u',' + kLinkTitle + u"\r\n";
    for (const TItemRow& row : rows) {
        text += CsvField(row.name) + u',' + FormatGridPrice(row.price) + u',' + CsvField(row.link) +
                u"\r\n";
    }
    return WithBom(text);
}

QByteArray ItemListAsRtf(const QList<TItemRow>& rows)
{
    // One table row per item; the cells end at 7 cm, 9 cm and 17 cm (in twips).
    const QString rowStart = u"\\trowd\\trgaph108\\cellx3969\\cellx5103\\cellx9639\n"_s;
    const auto tableRow = [&rowStart](QStringView name, QStringView price,
                                      QStringView link) -> QString {
        return rowStart + u"\\intbl "_s + RtfText(name) + u"\\cell "_s + RtfText(price) +
               u"\\cell "_s + RtfText(link) + u"\\cell\\row\n"_s;
    };
    QString rtf = u"{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
                  u"\\f0\\fs20\n"_s;
    rtf += u"{\\b\n"_s + tableRow(kNameTitle, kPriceTitle, kLinkTitle) + u"}\n"_s;
    for (const TItemRow& row : rows)
        rtf += tableRow(row.name, FormatGridPrice(row.price), row.link);
    rtf += u"\\pard\n}\n"_s;
    // Every character beyond ASCII is escaped above, so the file is plain ASCII.
    return rtf.toLatin1();
}

QByteArray ItemListAsHtml(const QList<TItemRow>& rows)
{
    QString html = u"<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                   u"<title>宝贝列表</title>\r\n</head>\r\n<body>\r\n"
                   u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n"_s;
    html += u"<tr><th>"_s + kNameTitle + u"</th><th>"_s + kPriceTitle + u"</th><th>"_s +
            kLinkTitle + u"</th></tr>\r\n"_s;
    for (const TItemRow& row : rows) {
        html += u"<tr><td>"_s + HtmlText(row.name) + u"</td><td>"_s + FormatGridPrice(row.price) +
                u"</td><td>"_s + HtmlText(row.link) + u"</td></tr>\r\n"_s;
    }
    html += u"</table>\r\n</body>\r\n</html>\r\n"_s;
    return WithBom(html);
}

TStatus WriteItemListFile(const QString& path, TListFormat format, const QList<TItemRow>& rows)
{
    const auto failed = [&path](const QString& reason) {
        return Fail(TFailure::Io, QDir::toNativeSeparators(path) + u": " + reason);
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return failed(u"cannot create the folder "_s + QDir::toNativeSeparators(folder));
    QByteArray bytes;
    switch (format) {
    case TListFormat::Excel: {
        TResult<QByteArray> workbook = WorkbookBytes(rows);
        if (!workbook)
            return failed(workbook.ErrorText());
        bytes = std::move(workbook).Value();
        break;
    }
    case TListFormat::Rtf:
        bytes = ItemListAsRtf(rows);
        break;
    case TListFormat::Html:
        bytes = ItemListAsHtml(rows);
        break;
    case TListFormat::Csv:
        bytes = ItemListAsCsv(rows);
        break;
    case TListFormat::Text:
        bytes = ItemListAsText(rows);
        break;
    }
    return WriteFileWhole(path, bytes);
}

TResult<qint64> ExportItemList(TItemList& list, const std::optional<QString>& saveFile,
                               const QString& keywords, const QString& path, TListFormat format)
{
    TResult<QList<TItemRow>> rows =
        saveFile ? list.ListRows(*saveFile, keywords) : list.ListAllRows(keywords);
    if (!rows)
        return rows.Error();
    // The file is read by a person: titles as the shop wrote them.
    for (TItemRow& row : rows.Value())
        row.name = ListTitleShown(row.name);
    if (TStatus written = WriteItemListFile(path, format, rows.Value()); !written)
        return written.Error();
    return qint64(rows.Value().size());
}

TStatus WriteTextFile(const QString& path, const QString& text)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return Fail(TFailure::Io, QDir::toNativeSeparators(path) +
                                      u": cannot create the folder "_s +
                                      QDir::toNativeSeparators(folder));
    QString windowsText = text;
    windowsText.replace(u"\r\n"_s, u"\n"_s);
    windowsText.replace(u'\r', u'\n');
    windowsText.replace(u"\n"_s, u"\r\n"_s);
    return WriteFileWhole(path, WithBom(windowsText));
}

TResult<QString> ReadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(TFailure::Io, QDir::toNativeSeparators(path) + u": " + file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Fail(TFailure::Io, QDir::toNativeSeparators(path) + u": " + file.errorString());
    QString text = DecodeSettingsText(bytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace shopharvest
