#pragma once

#include <functional>

#include "imaging/image_naming.h"
#include "items/item_steps.h"

namespace shopharvest {

class TSettings;

// A step of the description that needs the item (its images, its templates): changes the
// text, or stops the processing with an error.
using TDescriptionHook = std::function<TStatus(QString& text)>;
struct TDescriptionHooks
{
    TDescriptionHook storeImages; // none: the images stay where the page has them
    TDescriptionHook edit;        // none: no batch editing
    std::function<void(const QString& line)> log;
};

// The description's steps in their order around the item's own: normalised; tables, jump
// links, Flash and messenger links removed as the settings say (the page's Flash put in front
// when Flash is kept); images removed by the seller's rules; the hooks' images and editing;
// the relay rewrite, the old image host, image-map links and the image width. Steps after an
// empty result are skipped. May throw TPatternError on a hostile text.
[[nodiscard]] TResult<QString> ProcessDescriptionText(QString text, const TSettings& settings,
                                                      QStringView pageHtml,
                                                      const TDescriptionHooks& hooks);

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
