#pragma once

#include <functional>

#include <QString>
#include <QStringView>

#include "items/worker_log.h"
#include "support/result.h"

namespace shopharvest {

class THttpClient;
class TItemContext;
class TSettings;

// Why a description step failed. Every kind leaves the attempt retryable: a missing or broken
// document is usually a page the marketplace served half-loaded.
enum class TDescriptionError
{
    Fetch,      // the description document could not be fetched or was empty
    NotFound,   // the page names no description document and holds no description block
    CustomArea, // the shop's custom content area could not be fetched or was empty
    Wireless,   // the wireless description could not be fetched or was empty
    Pattern,    // a pattern ran into its limits on this page
    Stopped,    // the run is being stopped
    Images,     // its images could not be recorded or stored (the database or the disk refused)
};

// The options the description steps read (DescOption/DescDefineModule, USERDEFINE/UserWireless).
struct TDescriptionOptions
{
    bool customArea = true; // DescDefineModule
    bool wireless = false;  // UserWireless is not 1
};
TDescriptionOptions DescriptionOptions(const TSettings& settings);

// Where the steps write their progress lines: the worker's own log.
using TDescriptionLog = std::function<void(const TWorkerLog&)>;

// What FetchDescription brings back; the item pipeline keeps its address in the record's input
// (DescUrl) and joins the rest into the description column (JoinDescription).
struct TFetchedDescription
{
    QString descUrl{};    // the description document's address; empty when the page held it
    QString document{};   // the document as fetched, still wrapped, or the page's own block
    QString topArea{};    // the custom content area above the description
    QString bottomArea{}; // the custom content area below it
};
using TDescriptionResult = TResult<TFetchedDescription, TDescriptionError>;

// The description values a record keeps between the description steps.
struct TDescriptionScratch
{
    QString descImageFolder{};       // DescImageFolder
    QString customArea{};            // AuxText1: the custom-area document while it is read
    QString topArea{};               // AuxText2
    QString bottomArea{};            // AuxPage
    bool descImageFlag = false;      // DescImageFlag
    bool hasFirstImageToken = false; // DescHasFirstImageToken
};

// The description document of the item page (or the page's own description block) and, with
// options.customArea, the shop's custom content area split into its top and bottom parts.
// Fetches through client on the calling worker's thread. A document address the page names
// is resolved against pageUrl, the address the page came from.
[[nodiscard]] TDescriptionResult FetchDescription(THttpClient& client,
                                                  const TDescriptionOptions& options,
                                                  const TDescriptionLog& log, QStringView pageHtml,
                                                  QStringView pageUrl = {});
[[nodiscard]] TDescriptionResult FetchDescription(TItemContext& item, QStringView pageHtml);

// The description HTML: the document unwrapped from its script assignment, between the top and
// bottom custom areas. Quotes are left as they are; the save file's writer escapes them.
QString JoinDescription(const TFetchedDescription& fetched);

// Runs on the composed wireless description: the wireless image removal and image download. An
// error ends the wireless step with that error.
using TWirelessImageStep = std::function<TStatusOf<TDescriptionError>(QString& wireless)>;

// The wireless description (the wireless_desc column) of the item with itemId, read from the
// marketplace's data service; empty without options.wireless. Its quotes stay as they are:
// the save file's layout doubles them in the wireless column.
[[nodiscard]] TResult<QString, TDescriptionError>
BuildWirelessDescription(THttpClient& client, const TDescriptionOptions& options,
                         const TDescriptionLog& log, QStringView itemId,
                         const TWirelessImageStep& imageStep = {});
[[nodiscard]] TResult<QString, TDescriptionError>
BuildWirelessDescription(TItemContext& item, QStringView itemId,
                         const TWirelessImageStep& imageStep = {});

// Clears the description scratch before a description is processed: the image folder, the
// custom-area texts and the image and first-image flags. DescUrl stays for later messages.
void ResetDescriptionScratch(TDescriptionScratch& scratch);

// The custom content area document made readable: escapes undone, entities decoded, lazily
// loaded images given their real address and background-image links turned into images.
QString CleanCustomArea(QStringView document);

} // namespace shopharvest
