#pragma once

#include "items/item_context.h"
#include "items/item_steps.h"
#include "items/listing_columns.h"

namespace shopharvest {

// The field steps a seller-tool layout completes its record with, after the item's fields are
// gathered. Each is true to go on; false ends the attempt with its message set.

// The category id of the page, unless the seller fills the category in the seller tool.
void ReadCategory(TItemContext& item);
// The stuff status (new or used) the settings fix or the page shows, as the layout's code.
void StuffStatusStep(TItemContext& item);
// The location the settings fix, else the page's.
void LocationStep(TItemContext& item);
// Auction or fixed price, as the layout's code.
void ItemTypeStep(TItemContext& item);
// The listing columns the seller can fix in the custom-field settings, for the run's layout.
TListingColumns ListingColumns(const TItemContext& item);
// The freight payer and the fees by the settings.
void FreightColumns(TItemContext& item);
// The description the settings ask for, through the run's description step.
bool DescriptionStep(TItemContext& item, const TItemSteps& steps);
// The description edited by the run's batch-editing templates, with the item's tokens; false
// with the item failed. Nothing happens without templates.
bool EditDescription(TItemContext& item, QString& description);
// The wireless description, its images through the run's description step.
bool WirelessStep(TItemContext& item, const TItemSteps& steps);
// The price of the page (or of the auction document), the promotional price the settings ask
// for, the amounts, the price filter and the price rule.
bool ItemPriceStep(TItemContext& item, const TItemSteps& steps);
// The quantity, the stock filter and the quantity rule.
bool ItemQuantityStep(TItemContext& item, const TItemSteps& steps);

} // namespace shopharvest
