#pragma once

#include <QList>
#include <QString>

#include "store/item_list.h"
#include "support/money.h"

namespace shopharvest::test {

inline const QString kPageSaveFile = QStringLiteral("/shop/pages.csv");

// The link of row `row` (from 0) of list page `page`; unique over every page of a test.
inline QString ListPageLink(int page, int row)
{
    return QStringLiteral("http://item.taobao.com/item.htm?id=%1").arg(qint64(page) * 100000 + row);
}

// The rows list page `page` shows: names "page P row R", every third row without a price.
inline QList<TNewListRow> ListPageRows(int page, int rows)
{
    QList<TNewListRow> list;
    list.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        TNewListRow item;
        item.name = QStringLiteral("page %1 row %2").arg(page).arg(row);
        if (row % 3 != 2)
            item.price = TMoney::FromUnits(qint64(row + 1) * TMoney::kScale + page % 100 * 100);
        item.link = ListPageLink(page, row);
        list.append(item);
    }
    return list;
}

} // namespace shopharvest::test
