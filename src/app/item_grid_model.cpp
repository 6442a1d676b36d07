/*
 * Serves the main window's item grid from rows read whole from the item list for one save file and
 * keyword filter. Reload(file, keywords) stores the pair and then calls the plain Reload, which
 * re-reads with the stored pair and swaps the rows only between beginResetModel and endResetModel,
 * so attached views reset together. data maps the three columns to display text, paints claimed
 * rows and right-aligns prices. RowId and RowOfId translate between view rows and item IDs.
 */
#include "app/item_grid_model.h"

#include <QBrush>
#include <QColor>

#include "output/list_export.h"
#include "sources/list_extraction.h"
#include "support/money.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The sky blue of claimed rows.
const QColor kClaimedRowColour(166, 202, 240);

} // namespace

TItemGridModel::TItemGridModel(TItemList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list)
{}

TStatus TItemGridModel::Reload(const QString& saveFile, const QString& keywords)
{
    // The pair is stored before reading, so a later Reload() re-reads with it even if this read
    // fails.
    m_saveFile = saveFile;
    m_keywords = keywords;
    return Reload();
}

TStatus TItemGridModel::Reload()
{
    TResult<QList<TItemRow>> rows = m_list.ListRows(m_saveFile, m_keywords);
    // Returning here, before beginResetModel, is what keeps the old rows on screen after an error.
    if (!rows)
        return rows.Error();
    beginResetModel();
    m_rows = std::move(rows).Value();
    endResetModel();
    return {};
}

qint64 TItemGridModel::RowId(int row) const
{
    // Any row outside 0..size-1, such as -1 or size, gives 0.
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : 0;
}

int TItemGridModel::RowOfId(qint64 id) const
{
    // A linear scan: the first row holding the ID wins.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id == id)
            return row;
    }
    return -1;
}

int TItemGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invalid root parent has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TItemGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TItemGridModel::data(const QModelIndex& index, int role) const
{
    // Indexes left over from before a reset can point past the new rows and get nothing.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TItemRow& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return ListTitleShown(row.name);
        case PriceColumn:
            return FormatGridPrice(row.price);
        case LinkColumn:
            return row.link;
        }
        return {};
    case Qt::BackgroundRole:
        return row.taken ? QBrush(kClaimedRowColour) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == PriceColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                             : QVariant();
    default:
        return {};
    }
}

QVariant TItemGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Other roles and the vertical header fall back to the base class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return u"宝贝名称"_s;
    case PriceColumn:
        return u"宝贝价格"_s;
    case LinkColumn:
        return u"宝贝链接"_s;
    }
    return {};
}

} // namespace shopharvest
