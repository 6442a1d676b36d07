/*
 * Runs an item's description through the clean-up steps in a fixed order. The item-dependent work
 * (storing images, batch editing, logging) comes in as hooks, so ProcessDescriptionText needs no
 * item. TDescriptionProcessing builds those hooks around one item and turns a step's error or a
 * TPatternError into the item's failure. It also keeps the naming sources it hands to
 * StoreDescriptionImages. The wireless description takes a shorter path: rule-based removal, then
 * storing.
 */
#include "imaging/description_processing.h"

#include "config/settings.h"
#include "imaging/desc_cleanup.h"
#include "imaging/desc_image_step.h"
#include "items/item_context.h"
#include "items/record_fields.h"
#include "support/pattern.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// Every line goes out as an ImageProgress event.
void LogLine(TItemContext& item, QString text)
{
    item.Log(TWorkerLog::WithText(TWorkerEvent::ImageProgress, std::move(text)));
}

} // namespace

TResult<QString> ProcessDescriptionText(QString text, const TSettings& settings,
                                        QStringView pageHtml, const TDescriptionHooks& hooks)
{
    const TDescCleanupOptions options = TDescCleanupOptions::FromSettings(settings);
    text = NormalizeDescription(text);
    if (options.deleteTables && !text.isEmpty())
        text = DeleteTables(text);
    if (options.deleteJumpLinks)
        text = DeleteJumpLinks(text);
    // Exactly one of the two runs: Flash is either removed, or the page's Flash is put in front.
    text = options.deleteFlash ? DeleteFlashEmbeds(text) : PrefixPageFlash(text, pageHtml);
    if (options.deleteWangLinks)
        text = DeleteWangLinks(text);
    // Each later step works on what is left, and none on nothing.
    if (text.isEmpty())
        return text;
    if (options.removal.byRules || options.removal.byNumber) {
        TImageRemoval removal = RemoveDescriptionImages(text, options.removal);
        // The start and finish lines are logged together, after the fact, and only when an image
        // was actually removed and a log hook exists.
        if (removal.removed > 0 && hooks.log) {
            hooks.log(ImageRemovalStartLine(false));
            hooks.log(ImageRemovalFinishedLine(false));
        }
        text = std::move(removal.text);
    }
    // storeImages runs before edit. An empty text stops before either, a missing hook is skipped,
    // and a failing hook's error ends the processing with the text dropped.
    for (const TDescriptionHook& hook : {hooks.storeImages, hooks.edit}) {
        if (text.isEmpty())
            return text;
        if (!hook)
            continue;
        if (const TStatus done = hook(text); !done)
            return done.Error();
    }
    if (text.isEmpty())
        return text;
    if (options.relayImages) {
        TResult<QString> relayed = RelayImageAddresses(text, options.relay);
        // A relay failure is returned as is, and the later rewrites do not run.
        if (!relayed)
            return relayed.Error();
        text = std::move(relayed).Value();
    }
    if (options.replaceOldCdn && !text.isEmpty())
        text = ReplaceOldCdnHost(text);
    // Runs on every non-empty text; no option turns it off.
    if (!text.isEmpty())
        text = EmptyImageMapLinks(text);
    if (options.changeWidth && !text.isEmpty())
        text = ChangeImageWidth(text, options.widthSource, options.widthDest);
    return text;
}

TDescriptionProcessing::TDescriptionProcessing(TNamingSources sources)
    : m_sources(std::move(sources))
{}

bool TDescriptionProcessing::ProcessDescription(TItemContext& item, QString& description)
{
    // An empty description skips every step, including image storing, and takes the record's
    // title.
    if (description.isEmpty()) {
        description = item.Record()[TColumnField::title];
        return true;
    }
    TDescriptionHooks hooks;
    // The hooks capture item and this by reference; they are called only inside
    // ProcessDescriptionText below, while both are alive.
    hooks.storeImages = [this, &item](QString& text) -> TStatus {
        if (const auto stored = StoreDescriptionImages(item, false, m_sources, text); !stored)
            return Fail(stored.ErrorText());
        return {};
    };
    hooks.edit = [&item](QString& text) -> TStatus {
        // EditDescription reports its reason through the item's attempt, which is copied into the
        // hook's failure.
        if (!EditDescription(item, text))
            return Fail(item.Attempt().message);
        return {};
    };
    hooks.log = [&item](const QString& line) { LogLine(item, line); };
    try {
        TResult<QString> processed = ProcessDescriptionText(
            std::move(description), item.Settings(), item.Record().input.PageHtml, hooks);
        if (!processed)
            return item.Fail(processed.ErrorText());
        description = std::move(processed).Value();
        return true;
    } catch (const TPatternError& error) {
        return item.Fail(QString::fromUtf8(error.what()));
    }
}

TStatusOf<TDescriptionError> TDescriptionProcessing::WirelessImages(TItemContext& item,
                                                                    QString& wireless)
{
    try {
        const TDescImageRemovalOptions options =
            TDescImageRemovalOptions::FromSettings(item.Settings(), true);
        // Only the removal is inside the try; its pattern errors come back as
        // TDescriptionError::Pattern rather than as an item failure.
        if (options.byRules || options.byNumber) {
            TImageRemoval removal = RemoveWirelessImages(wireless, options);
            if (removal.removed > 0) {
                LogLine(item, ImageRemovalStartLine(true));
                LogLine(item, ImageRemovalFinishedLine(true));
            }
            wireless = std::move(removal.text);
        }
    } catch (const TPatternError& error) {
        return Fail(TDescriptionError::Pattern, QString::fromUtf8(error.what()));
    }
    // Storing runs whether or not anything was removed.
    return StoreDescriptionImages(item, true, m_sources, wireless);
}

} // namespace shopharvest
