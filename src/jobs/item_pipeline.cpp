/*
 * Puts the item pipeline together from the given parts, filling each empty one with its standard
 * part. One seeded random source is shared by the standard title rules and the standard image
 * step, so a fixed seed repeats their draws. The routine keeps the steps and, for each item, picks
 * the record layout from the data format of that item's settings. ItemWorkerCount clamps the
 * settings' thread count to the rows waiting.
 */
#include "jobs/item_pipeline.h"

#include <algorithm>

#include <QRandomGenerator>

#include "config/settings.h"
#include "imaging/description_processing.h"
#include "imaging/picture_images.h"
#include "items/data_format.h"
#include "items/seller_rules.h"
#include "output/record_layout.h"
#include "output/seller_tool_layout.h"
#include "rules/rule_random.h"

namespace shopharvest {

TItemPipeline MakeItemPipeline(TItemPipelineParts parts)
{
    TItemSteps steps;
    // One source of the run's draws: the title rules and the shuffled image order.
    const auto random = std::make_shared<TSeededRandom>(
        parts.seed.value_or(QRandomGenerator::global()->generate64()));
    steps.rules = parts.rules ? std::move(parts.rules) : std::make_shared<TSellerRules>(random);
    // Without given properties or access-block handling, those steps stay as TItemSteps sets them.
    if (parts.properties)
        steps.properties = std::move(parts.properties);
    steps.descriptions = parts.descriptions ? std::move(parts.descriptions)
                                            : std::make_shared<TDescriptionProcessing>();
    steps.images =
        parts.images ? std::move(parts.images) : std::make_shared<TPictureImageStep>(random);
    if (parts.accessBlocks)
        steps.accessBlocks = std::move(parts.accessBlocks);
    TItemRoutine routine = [steps = std::move(steps)](TItemContext& item) {
        return DownloadItem(item, steps, RecordLayoutOf(DataFormatFrom(item.Settings())));
    };
    return {std::move(routine), parts.layouts ? std::move(parts.layouts) : SellerToolLayouts()};
}

int ItemWorkerCount(const TSettings& runSettings, qint64 rowsToDownload)
{
    // For example, a thread setting of 4 with 2 rows gives 2 workers; 0 rows or a setting of 0
    // still gives 1.
    return int(std::max<qint64>(
        std::min<qint64>(runSettings.Int(TOption::DBThreadNum), rowsToDownload), 1));
}

} // namespace shopharvest
