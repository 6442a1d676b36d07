/*
 * Builds the seller tool's tab-separated file text for item records: a header, then one row per
 * record, each line ending CR LF. Each call looks up the chosen data format's column table through
 * RecordLayoutOf, so the header and the rows follow the same columns in the same order. The extra
 * columns picked in the settings come after the table's columns. CsvCell keeps every text cell on
 * one line and in one cell, and a Paipai picture column always spans five cells in the header and
 * the rows alike.
 */
#include "output/seller_tool_layout.h"

#include <span>
#include <string_view>

#include "config/settings.h"
#include "support/money.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const TLayoutShape& ShapeOf(TDataFormat format)
{
    return RecordLayoutOf(format).Shape();
}

QString ViewText(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

QString ColumnKey(const TLayoutColumn& column)
{
    // A column's own key wins. Only a field column falls back to its field's key, so a member,
    // fixed or picture column without a key gives an empty one.
    if (!column.key.empty() || column.source != TCellSource::Field)
        return ViewText(column.key);
    return ViewText(ColumnFieldDef(column.field).key);
}

QStringList ColumnCaptions(const TLayoutColumn& column)
{
    const QString caption = column.caption.empty() ? ViewText(ColumnFieldDef(column.field).caption)
                                                   : ViewText(column.caption);
    if (column.source != TCellSource::Pictures)
        return {caption};
    // A picture column captioned P gets five captions: P, P2, P3, P4 and P5.
    QStringList captions{caption};
    for (int i = 2; i <= kPictureCells; ++i)
        captions.append(caption + QString::number(i));
    return captions;
}

// The Paipai layout's picture names (one per line in the record), always five cells: a sixth
// picture would push every later column one place on.
QStringList PictureCells(const QString& names)
{
    QStringList cells;
    for (const QString& name : names.split(u'\n', Qt::SkipEmptyParts)) {
        // Names past the fifth are dropped.
        if (cells.size() == kPictureCells)
            break;
        cells.append(CsvCell(name, kQuoted));
    }
    // Two names, for example, give two filled cells and three empty quoted ones.
    while (cells.size() < kPictureCells)
        cells.append(CsvCell({}, kQuoted));
    return cells;
}

} // namespace

QString CsvCell(QStringView value, TCellQuoting quoting)
{
    QString text;
    text.reserve(value.size());
    // A tab would split the cell and a CR or LF would end the row, so tabs become spaces and line
    // breaks are dropped.
    for (const QChar c : value) {
        if (c == u'\t')
            text.append(u' ');
        else if (c != u'\r' && c != u'\n')
            text.append(c);
    }
    // A doubled cell that would begin with a quote would read as a quoted one: it is wrapped.
    if (quoting == kQuoted || (quoting == TCellQuoting::Doubled && text.startsWith(u'"')))
        return QuoteCsvField(text, true);
    if (quoting == TCellQuoting::Doubled)
        return text.replace(u"\""_s, u"\"\""_s);
    // A plain cell never holds a double quote: each one becomes an apostrophe.
    text.replace(u'"', u'\'');
    return text;
}

TCsvLayoutOptions CsvLayoutOptionsFrom(const TSettings& settings)
{
    // The link option keeps its number; each other extra column is on only when its option is
    // exactly 1.
    return {.dataFormat = DataFormatFrom(settings),
            .linkColumn = settings.Int(TOption::BabyLink_Add),
            .soldColumn = settings.Int(TOption::SellOut_Add) == 1,
            .priceColumn = settings.Int(TOption::BabyPrice_Add) == 1,
            .priceChoice = settings.Int(TOption::UDPrice),
            .nickColumn = settings.Int(TOption::WangWang_Add) == 1};
}

TSellerToolLayout::TSellerToolLayout(const TCsvLayoutOptions& options) : m_options(options)
{
    // The order of these appends is the extra columns' order in both the header and the rows:
    // link, sold count, price, shop nick.
    if (options.linkColumn > 0)
        m_extras.append({u"宝贝"_s + u"链接"_s, &TSellerToolLayout::LinkCell});
    if (options.soldColumn)
        m_extras.append({u"月销量"_s, &TSellerToolLayout::SoldCell});
    if (options.priceColumn)
        m_extras.append(
            {options.priceChoice == 0 ? u"促销价"_s : u"一口价"_s, &TSellerToolLayout::PriceCell});
    if (options.nickColumn)
        m_extras.append({u"店铺"_s + u"旺旺"_s, &TSellerToolLayout::NickCell});
}

QString TSellerToolLayout::LinkCell(const TSellerToolLayout& layout, const TItemRecord& record)
{
    // Option 1 gives the listed link and 2 the link; any other positive value still adds the
    // column, with an empty quoted cell.
    switch (layout.m_options.linkColumn) {
    case 1:
        return CsvCell(record.listedLink, kQuoted);
    case 2:
        return CsvCell(record.link, kQuoted);
    default:
        return CsvCell({}, kQuoted);
    }
}

QString TSellerToolLayout::SoldCell(const TSellerToolLayout&, const TItemRecord& record)
{
    return QString::number(record.input.SoldCount);
}

QString TSellerToolLayout::PriceCell(const TSellerToolLayout&, const TItemRecord& record)
{
    return FormatMoney(record.columns.ExtraPriceAmount);
}

QString TSellerToolLayout::NickCell(const TSellerToolLayout&, const TItemRecord& record)
{
    return CsvCell(record.input.sellerNick, kQuoted);
}

QString TSellerToolLayout::WriteCsvHeader() const
{
    const TLayoutShape& layout = ShapeOf(m_options.dataFormat);
    QStringList captions;
    QStringList keys;
    for (const TLayoutColumn& column : layout.columns) {
        const QStringList columnCaptions = ColumnCaptions(column);
        captions.append(columnCaptions);
        // One key per caption keeps the key line as long as the caption line.
        for (qsizetype i = 0; i < columnCaptions.size(); ++i)
            keys.append(ColumnKey(column));
    }
    for (const TExtraColumn& extra : m_extras) {
        captions.append(extra.caption);
        keys.append(extra.caption);
    }

    QString header;
    // Header lines come in this order: the first line, the key line, then the captions.
    if (!layout.firstLine.empty())
        header += ViewText(layout.firstLine) + u"\r\n";
    if (layout.keyLine)
        header += keys.join(u'\t') + u"\r\n";
    header += captions.join(u'\t') + u"\r\n";
    return header;
}

QString TSellerToolLayout::BuildCsvRow(const TItemRecord& record) const
{
    const TLayoutShape& layout = ShapeOf(m_options.dataFormat);
    QStringList cells;
    cells.reserve(ColumnCount());
    for (const TLayoutColumn& column : layout.columns) {
        switch (column.source) {
        case TCellSource::Field:
            cells.append(CsvCell(record[column.field], column.quoting));
            break;
        case TCellSource::Member:
            cells.append(CsvCell(record.columns.*column.member, column.quoting));
            break;
        case TCellSource::Fixed:
            cells.append(CsvCell(ViewText(column.fixed), column.quoting));
            break;
        case TCellSource::Pictures:
            // The picture field's text holds one picture name per line.
            cells.append(PictureCells(record[column.field]));
            break;
        }
    }
    for (const TExtraColumn& extra : m_extras)
        cells.append(extra.value(*this, record));

    QString row = cells.join(u'\t');
    if (layout.trailingTab)
        row += u'\t';
    return row + u"\r\n";
}

int TSellerToolLayout::ColumnCount() const
{
    // Ten table columns, one of them a picture column, plus two extras count 9 + 5 + 2 = 16 cells.
    int count = int(m_extras.size());
    for (const TLayoutColumn& column : ShapeOf(m_options.dataFormat).columns)
        count += column.source == TCellSource::Pictures ? kPictureCells : 1;
    return count;
}

std::unique_ptr<TCsvLayout> MakeCsvLayout(const TSettings& settings)
{
    return std::make_unique<TSellerToolLayout>(CsvLayoutOptionsFrom(settings));
}

TCsvLayoutFactory SellerToolLayouts()
{
    // Each call of the returned function builds a new layout from the settings it is given.
    return [](const TSettings& settings) { return MakeCsvLayout(settings); };
}

QString PictureExtension(TDataFormat format)
{
    return RecordLayoutOf(format).PictureExtension();
}

} // namespace shopharvest
