#pragma once

#include <QString>
#include <QStringView>

#include "items/item_context.h"
#include "items/item_steps.h"

namespace shopharvest {

// The last part of an attempt, which each seller-tool layout gives: the record completed for
// the layout from the gathered fields. True to go on; false with the attempt's message set.
class TRecordCompletion
{
public:
    virtual ~TRecordCompletion() = default;

    virtual bool CompleteRecord(TItemContext& item, const TItemSteps& steps) const = 0;
};

// One attempt at one item of the item list: fetches the item page (following the jumps and
// script redirects that lead to it), gathers the item's fields into the record, applies the
// user's filters and completes the record for the run's layout. The item job then writes the
// record's row. False with the attempt's message set; a filter or a delisted item also clears
// retryAllowed. The attempt's current link keeps the address the jumps reached, so that a
// retry starts there.
bool DownloadItem(TItemContext& item, const TItemSteps& steps, const TRecordCompletion& layout);

// The steps of DownloadItem, each true to go on.

// The item page of the record's current link into PageHtml: a Tmall item is asked for with
// tbpm=3, a promotion jump is followed at once, and a page on a host outside the
// marketplace's fails the attempt before anything is asked of that host.
bool FetchItemPage(TItemContext& item);
// The jumps and redirects to the real item page, the access-block check, the item's ids,
// seller, title, category, dates, detail data and freight, with the filters between them.
bool GatherItemFields(TItemContext& item, const TItemSteps& steps);
// The detail-data document the page names (stock, sold count, SKU data, freight).
bool ItemDetailDataStep(TItemContext& item, const TItemSteps& steps);

// The messages of a filtered item.
QString FilterMessage(QStringView label, QStringView value);

} // namespace shopharvest
