#pragma once

#include <optional>
#include <span>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include "store/item_list.h"
#include "support/money.h"
#include "support/result.h"

namespace shopharvest {

// The file formats the item list is exported in.
enum class TListFormat
{
    Excel, // an Excel workbook (.xlsx)
    Rtf,
    Html,
    Csv,
    Text,
};

struct TListFormatInfo
{
    TListFormat format;
    QStringView extension; // without the dot; the extension rule appends it
    QStringView filter;    // the save dialog's filter, in Qt's form
    QStringView name;      // the command line's name of the format
};

// The formats in the order of the grid export's save dialog. The Excel filter names .xlsx: a
// workbook under a .xls name makes Excel warn that the file's format and name disagree.
std::span<const TListFormatInfo> ListFormats();
const TListFormatInfo& ListFormatInfo(TListFormat format);
// The format of a command-line name (txt, xlsx, rtf, html, csv).
std::optional<TListFormat> ListFormatNamed(QStringView name);
// The format a file name's extension says (.xlsx, .rtf, .htm or .html, .csv, .txt, in any
// letter case); nothing for another or no extension.
std::optional<TListFormat> ListFormatOfPath(QStringView path);

// The extension rule of every save dialog: unless the file name (the part after the last
// folder separator) ends with "." + extension, compared ignoring letter case, "." + extension
// is appended ("notes" gives "notes.txt", "mycsv" gives "mycsv.csv", "list.CSV" stays). A
// name ending with a lone dot gets the extension without a second dot.
QString ApplyExtensionRule(const QString& path, QStringView extension);
// As above with the format's extension; an HTML file may also end with ".html".
QString ApplyExtensionRule(const QString& path, TListFormat format);

// The grid's price text ("12.50", format 0.00); empty for a row without a price.
QString FormatGridPrice(const std::optional<TMoney>& price);

// A spreadsheet reads a cell that starts with =, +, - or @ (or a tab or carriage return that
// hides one) as a formula; such text gets a leading "'" so that a name taken from a web page
// is shown as text and never computed.
QString GuardSpreadsheetCell(const QString& text);

// The rows as the bytes of a file of the format, with a header line of the grid's column
// titles. Text, CSV and HTML are UTF-8 with a byte-order mark (CSV lines end CR LF); RTF is
// ASCII with every other character as \uN?. Excel is written by WriteItemListFile only.
QByteArray ItemListAsText(const QList<TItemRow>& rows);
QByteArray ItemListAsCsv(const QList<TItemRow>& rows);
QByteArray ItemListAsRtf(const QList<TItemRow>& rows);
QByteArray ItemListAsHtml(const QList<TItemRow>& rows);

// Writes the rows to path in the format, its folder made with its parents; the file is
// written whole or not at all and replaces an existing one. The error (kind TFailure::Io)
// names the file and the reason.
[[nodiscard]] TStatus WriteItemListFile(const QString& path, TListFormat format,
                                        const QList<TItemRow>& rows);

// Exports the item list as the grid shows it: the rows of the save file (every row when none
// is given) that match the keyword filter, read from the store; gives the number of rows
// written. path is used as it stands (the caller applied the extension rule).
[[nodiscard]] TResult<qint64> ExportItemList(TItemList& list,
                                             const std::optional<QString>& saveFile,
                                             const QString& keywords, const QString& path,
                                             TListFormat format);

// A text file of an editor or a log: the text with CR LF line ends, as UTF-8 with a
// byte-order mark (what the seller's Windows editors read), written whole, its folder made.
[[nodiscard]] TStatus WriteTextFile(const QString& path, const QString& text);
// Reads a text file: UTF-8 with or without a byte-order mark when it is valid UTF-8, else
// GB18030 (files of older installs and Windows editors in the ANSI code page). Line ends
// become "\n".
[[nodiscard]] TResult<QString> ReadTextFile(const QString& path);

} // namespace shopharvest
