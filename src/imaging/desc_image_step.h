#pragma once

#include "imaging/image_naming.h"
#include "items/item_steps.h"

namespace shopharvest {

// The images of the item's description and of its wireless description: chosen by the
// seller's range rules, downloaded once per run into the item's image folder (the run's image
// ledger tells workers which address another already fetched), repaired, fitted and linked
// from the description instead of their web address. Single images that fail follow the
// seller's failure mode; the item fails only on a database or file error or a Stop.
// The images of a description (wireless: of the wireless description) stored and linked, as
// below; an error ends the item. The worker's client sends the item's address as the Referer.
[[nodiscard]] TStatusOf<TDescriptionError> StoreDescriptionImages(TItemContext& item,
                                                                  bool wireless,
                                                                  const TNamingSources& sources,
                                                                  QString& text);

// The description image download alone, as a description step.
class TDescImageStep final : public TDescriptionStep
{
public:
    explicit TDescImageStep(TNamingSources sources = {});

    bool ProcessDescription(TItemContext& item, QString& description) override;
    TStatusOf<TDescriptionError> WirelessImages(TItemContext& item, QString& wireless) override;

private:
    TNamingSources m_sources;
};

} // namespace shopharvest
