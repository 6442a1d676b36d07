#pragma once

#include "imaging/image_naming.h"
#include "items/item_steps.h"

namespace shopharvest {

// The description of an item from the page's text to what the row holds, in this order:
// normalised; tables, jump links, Flash and messenger links removed as the seller chose (the
// page's Flash put in front when Flash is kept); images removed by the seller's rules; the
// images stored and linked; the seller's batch-editing templates (all of them new content: no
// description is fetched at all); the relay rewrite, the old
// image host, image-map links and the image width. An empty description becomes the title.
// The wireless description has its images removed by the rules, then stored and linked.
class TDescriptionProcessing final : public TDescriptionStep
{
public:
    explicit TDescriptionProcessing(TNamingSources sources = {});

    bool ProcessDescription(TItemContext& item, QString& description) override;
    TStatusOf<TDescriptionError> WirelessImages(TItemContext& item, QString& wireless) override;

private:
    TNamingSources m_sources;
};

} // namespace shopharvest
