#pragma once

#include <memory>
#include <optional>

#include "items/download_item.h"
#include "items/item_context.h"
#include "items/item_steps.h"
#include "output/csv_layout.h"

namespace shopharvest {

class TSettings;

// What a caller may put into the item pipeline; every part left empty is the standard one.
struct TItemPipelineParts
{
    // Standard: the seller's rules of the run's settings, drawing from a random source seeded
    // with seed (a random seed without one).
    std::shared_ptr<TItemRules> rules;
    std::optional<quint64> seed;
    // Standard: the page's SKUs, the property files and the open platform through the run's
    // property service.
    std::shared_ptr<TPropertySteps> properties;
    // Standard: the description's clean-up, image removal, image download and rewriting by
    // the run's settings.
    std::shared_ptr<TDescriptionStep> descriptions;
    // Standard: the main and sale-property images downloaded by the run's settings.
    std::shared_ptr<TImageStep> images;
    // Standard: access blocks left to the retries.
    std::shared_ptr<TAccessBlockResolver> accessBlocks;
    // Standard: the seller-tool layout of the run's settings.
    TCsvLayoutFactory layouts;
};

// The item pipeline of a run: one attempt at one item, and the layout of the run's rows.
struct TItemPipeline
{
    TItemRoutine routine;
    TCsvLayoutFactory layouts;
};

// The one place the item pipeline is put together (the window, the commands and the
// benchmarks take theirs from here): the item's download (DownloadItem) over the parts'
// steps, completed for the layout of the item's run settings.
TItemPipeline MakeItemPipeline(TItemPipelineParts parts = {});

// The item workers of a run: the settings' thread count, at least one and no more than the
// rows to download.
int ItemWorkerCount(const TSettings& runSettings, qint64 rowsToDownload);

} // namespace shopharvest
