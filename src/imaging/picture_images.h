#pragma once

#include <memory>

#include "imaging/image_naming.h"
#include "items/item_steps.h"

namespace shopharvest {

class TRandomSource;

// The main and sale-property images of an item: each downloaded by the size ladder into the
// run's main-image folder under the name the seller's rules give, the picture column values,
// the copies into the item's description-image folder and the first-image value. Files a
// failed attempt made are listed in the record for the worker to remove.
class TPictureImageStep final : public TImageStep
{
public:
    // random draws the shuffled order; sources give the unique names and the time.
    explicit TPictureImageStep(std::shared_ptr<TRandomSource> random, TNamingSources sources = {});

    bool Images(TItemContext& item, const QString& pictureExtension) override;

private:
    std::shared_ptr<TRandomSource> m_random;
    TNamingSources m_sources;
};

} // namespace shopharvest
