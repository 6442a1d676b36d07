#include "imaging/description_processing.h"

#include "imaging/desc_cleanup.h"
#include "imaging/desc_image_step.h"
#include "items/item_context.h"
#include "items/record_fields.h"
#include "support/pattern.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

void LogLine(TItemContext& item, QString text)
{
    item.Log(TWorkerLog::WithText(TWorkerEvent::ImageProgress, std::move(text)));
}

// Images removed by the seller's rules, with the lines that say so.
QString RemoveImagesByRules(TItemContext& item, const QString& text, bool wireless)
{
    const TDescImageRemovalOptions options =
        TDescImageRemovalOptions::FromSettings(item.Settings(), wireless);
    if (!options.byRules && !options.byNumber)
        return text;
    TImageRemoval removal = wireless ? RemoveWirelessImages(text, options)
                                     : RemoveDescriptionImages(text, options);
    if (removal.removed == 0)
        return text;
    LogLine(item, ImageRemovalStartLine(wireless));
    LogLine(item, ImageRemovalFinishedLine(wireless));
    return std::move(removal.text);
}

// The steps of one description; false with the item failed.
bool Process(TItemContext& item, QString& text, const TNamingSources& sources)
{
    TItemRecord& record = item.Record();
    if (text.isEmpty()) {
        text = record[TColumnField::title];
        return true;
    }
    const TDescCleanupOptions options = TDescCleanupOptions::FromSettings(item.Settings());
    text = NormalizeDescription(text);
    if (options.deleteTables && !text.isEmpty())
        text = DeleteTables(text);
    if (options.deleteJumpLinks)
        text = DeleteJumpLinks(text);
    text = options.deleteFlash ? DeleteFlashEmbeds(text)
                               : PrefixPageFlash(text, record.input.PageHtml);
    if (options.deleteWangLinks)
        text = DeleteWangLinks(text);
    // Each later step works on what is left, and none on nothing.
    if (text.isEmpty())
        return true;
    text = RemoveImagesByRules(item, text, false);
    if (text.isEmpty())
        return true;
    if (const auto stored = StoreDescriptionImages(item, false, sources, text); !stored)
        return item.Fail(stored.ErrorText());
    if (text.isEmpty())
        return true;
    if (!EditDescription(item, text))
        return false;
    if (text.isEmpty())
        return true;
    if (options.relayImages) {
        TResult<QString> relayed = RelayImageAddresses(text, options.relay);
        if (!relayed)
            return item.Fail(relayed.ErrorText());
        text = std::move(relayed).Value();
    }
    if (options.replaceOldCdn && !text.isEmpty())
        text = ReplaceOldCdnHost(text);
    if (!text.isEmpty())
        text = EmptyImageMapLinks(text);
    if (options.changeWidth && !text.isEmpty())
        text = ChangeImageWidth(text, options.widthSource, options.widthDest);
    return true;
}

} // namespace

TDescriptionProcessing::TDescriptionProcessing(TNamingSources sources)
    : m_sources(std::move(sources))
{}

bool TDescriptionProcessing::ProcessDescription(TItemContext& item, QString& description)
{
    try {
        return Process(item, description, m_sources);
    } catch (const TPatternError& error) {
        return item.Fail(QString::fromUtf8(error.what()));
    }
}

TStatusOf<TDescriptionError> TDescriptionProcessing::WirelessImages(TItemContext& item,
                                                                    QString& wireless)
{
    try {
        wireless = RemoveImagesByRules(item, wireless, true);
    } catch (const TPatternError& error) {
        return Fail(TDescriptionError::Pattern, QString::fromUtf8(error.what()));
    }
    return StoreDescriptionImages(item, true, m_sources, wireless);
}

} // namespace shopharvest
