#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "store/item_list.h"
#include "support/result.h"

namespace shopharvest {

// The item grid of the main window over table baby: the rows of one save file that match the
// keyword filter, read whole from the item list (never lazily, so the row count is the
// filter's count). Rows an item worker has claimed are painted sky blue. Main thread.
class TItemGridModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        NameColumn,
        PriceColumn,
        LinkColumn,
        ColumnCount
    };

    explicit TItemGridModel(TItemList& list, QObject* parent = nullptr);

    // Reads the rows again; on a database error the grid keeps what it showed.
    TStatus Reload(const QString& saveFile, const QString& keywords);
    // Reads again with the last save file and filter.
    TStatus Reload();

    qint64 RowId(int row) const;
    // The row showing this ID, or -1.
    int RowOfId(qint64 id) const;
    const TItemRow& Row(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TItemList& m_list;
    QString m_saveFile;
    QString m_keywords;
    QList<TItemRow> m_rows;
};

} // namespace shopharvest
