#pragma once

#include <memory>

#include <QString>
#include <QStringView>

#include "items/item_context.h"
#include "items/item_steps.h"

namespace shopharvest {

// One attempt at one item of the item list: fetches the item page (following the jumps and
// script redirects that lead to it), gathers the item's fields into the record, applies the
// user's filters and completes the record for the run's data format. The item job then
// writes the record's row. False with the attempt's message set; a filter or a delisted item
// also clears retryAllowed. The attempt's current link keeps the address the jumps reached,
// so that a retry starts there.
bool DownloadItem(TItemContext& item, TItemSteps& steps);

// The per-item routine of the item job over the given steps (the base steps do nothing).
TItemRoutine ItemDownloadRoutine(std::shared_ptr<TItemSteps> steps = {});

// The steps of DownloadItem, each true to go on.

// The item page of the record's current link into PageHtml: a Tmall item is asked for with
// tbpm=3, a promotion jump is followed at once, and a page on a host outside the
// marketplace's fails the attempt before anything is asked of that host.
bool FetchItemPage(TItemContext& item);
// The jumps and redirects to the real item page, the access-block check, the item's ids,
// seller, title, category, dates, detail data and freight, with the filters between them.
bool GatherItemFields(TItemContext& item, TItemSteps& steps);
// The record for the seller assistant's layouts (data formats 0 and 1).
bool CompleteSellerAssistantRecord(TItemContext& item, TItemSteps& steps);
// The record for the Paipai layout (data format 2), its description saved beside the images.
bool CompletePaipaiRecord(TItemContext& item, TItemSteps& steps);
// The record for the Alibaba layout (data format 3).
bool CompleteAlibabaRecord(TItemContext& item, TItemSteps& steps);

// Field steps shared by the completions.

// The price of the page (or of the auction document), the promotional price the settings ask
// for, the amounts, the price filter and the price rule.
bool ItemPriceStep(TItemContext& item, TItemSteps& steps);
// The quantity, the stock filter and the quantity rule.
bool ItemQuantityStep(TItemContext& item, TItemSteps& steps);
// The detail-data document the page names (stock, sold count, SKU data, freight).
bool ItemDetailDataStep(TItemContext& item, TItemSteps& steps);

// The messages of a filtered item.
QString FilterMessage(QStringView label, QStringView value);

} // namespace shopharvest
