#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "items/item_record.h"
#include "output/csv_layout.h"
#include "output/record_layout.h"

namespace shopharvest {

class TSettings;

// The settings a seller-tool layout reads.
struct TCsvLayoutOptions
{
    TDataFormat dataFormat = TDataFormat::SellerAssistant; // SaveDataType
    int linkColumn = 0;       // BabyLink_Add: 0 none, 1 the listed link, 2 the current link
    bool soldColumn = false;  // SellOut_Add 1
    bool priceColumn = false; // BabyPrice_Add 1
    int priceChoice = 0;      // UDPrice: 0 the regular price is the item's price
    bool nickColumn = false;  // WangWang_Add 1
};

TCsvLayoutOptions CsvLayoutOptionsFrom(const TSettings& settings);

// In every cell a TAB becomes a space and CR and LF are removed, so that no value can move a
// column or start a line.
QString CsvCell(QStringView value, TCellQuoting quoting);

// The rows of one seller-tool layout (RecordLayoutOf) with the extra columns its options ask
// for.
class TSellerToolLayout final : public TCsvLayout
{
public:
    explicit TSellerToolLayout(const TCsvLayoutOptions& options);

    QString Header() const override { return WriteCsvHeader(); }
    QString Row(const TItemRecord& record) const override { return BuildCsvRow(record); }

    // The header lines of a new save file, each ending with CR LF (the byte-order mark is the
    // file's, not the layout's).
    QString WriteCsvHeader() const;
    // The item's row: every column, the extra columns, the layout's trailing TAB, CR LF. The
    // one place where values are made safe for their cells.
    QString BuildCsvRow(const TItemRecord& record) const;

    // The cells of a row, the extra columns included (the trailing TAB adds none).
    int ColumnCount() const;
    const TCsvLayoutOptions& Options() const { return m_options; }

private:
    struct TExtraColumn
    {
        QString caption;
        QString (*value)(const TSellerToolLayout& layout, const TItemRecord& record);
    };

    static QString LinkCell(const TSellerToolLayout& layout, const TItemRecord& record);
    static QString SoldCell(const TSellerToolLayout& layout, const TItemRecord& record);
    static QString PriceCell(const TSellerToolLayout& layout, const TItemRecord& record);
    static QString NickCell(const TSellerToolLayout& layout, const TItemRecord& record);

    TCsvLayoutOptions m_options;
    QList<TExtraColumn> m_extras;
};

std::unique_ptr<TCsvLayout> MakeCsvLayout(const TSettings& settings);
// The factory of the item job: the layout of the run's settings.
TCsvLayoutFactory SellerToolLayouts();

// The file extension of the item's picture files in a layout: ".tbi", ".jpg" or ".ali".
QString PictureExtension(TDataFormat format);

} // namespace shopharvest
