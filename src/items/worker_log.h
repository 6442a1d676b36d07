#pragma once

#include <QString>

#include "sources/shop_redirect.h"

namespace shopharvest {

// What a worker reports in its progress lines. The run controller turns an event into its
// words in one place (WorkerLogText); nothing is ever decided from a line's words.
enum class TWorkerEvent
{
    // List workers: run log only.
    FirstPageAttempt,   // retry
    PageRange,          // number: first page, of: last page
    PageAttempt,        // number: page, of: last page, retry
    PageStored,         // number: the run's listed total after this page
    PageAttemptFailed,  // text: the reason
    Redirect,           // step, text: the address reached
    AccessBlocked,      // text: what the block asks of the user (a check page met)
                        // Item workers: their own log, some also the run log.
    ItemAttemptFailed,  // text: the reason
    ClaimFailed,        // text: the database's message
    ItemWorkerEnded,    // number: items tried, of: succeeded, retry: failed
                        // Item workers, their own log only: the description steps.
    DescriptionFetching, // the item's description document
    DescriptionDone,     // the description is processed
    DescriptionEditing,  // the batch-editing templates start
    DescriptionEdited,   // and are done
    CustomAreaFetching, // code 80
    CustomAreaFetched,  // code 81
    WirelessFetching,   // code 90
    WirelessFetched,    // code 91
                        // Item workers: the item's own steps.
    ItemStarting,       // number: the item's ordinal, of: items of the run, retry, text: title
    ItemOpening,        // retry: the item's title is not known yet
    ItemSucceeded,
    ItemWriting,    // the row is handed to the save file's writer
    DetailFetching, // the item's detail-data document
    DetailFetched,
    VipPriceFetching, // the shop's member price
    VipPriceFetched,
    AuctionFetching, // the auction price document
    AuctionFetched,
    SoldFetching, // the sold count
    SoldFetched,
    DateFilterSkipped,           // text: the date's label; the item did not give that date
                                 // Item workers, their own log only: the property steps.
    PropertyFileDownloading,     // code 12
    PropertyFileRetry,           // code 13; text: source, retry, detail: the reason
    PropertiesUpdating,          // code 14 (the run's copy of the property file is used)
    PropertyFileDownloaded,      // code 15
    PropertyFileReading,         // code 16 (also before an open-platform call)
    PropertiesUpdated,           // code 17
    ApiFallsBackToFiles,         // code 19; text: the short error
    ApiKeyFailed,                // code 30; text: the error (App Key, never its secret)
    ApiGivenUp,                  // code 31; text: the short error
    NoSpareApiKeys,              // code 32
    PropertySourceSwitching,     // code 99; text: source, detail: the reason and the next source
    SalePropertiesUpdating,      // code 120 (the run's copy is used)
    SalePropertiesUpdated,       // code 121
    SalePropertyFileReading,     // code 122
    SalePropertyFileDownloading, // code 123
    SalePropertyFileRetried,     // code 124
    SalePropertyFileRetry,       // code 125; text: source, retry, detail: the reason
    SalePropertyFileDownloaded,  // code 126
                                 // Item workers, their own log only: the image steps, each
                                 // line's words made by the step (text).
    ImageProgress,               // a download started, retried or switched size; a pass ended
    ImageStored,                 // an image was stored (or found stored before); number: its
                                 // TImageKind, detail: the address that answered
    ImageFailed,                 // an image could not be stored; number, detail: as above
};

// The kinds of image an item stores.
enum class TImageKind
{
    Main,
    Sale,
    Description,
    Wireless,
};

// One progress line of a worker: the event with its values.
struct TWorkerLog
{
    TWorkerEvent event{};
    int number = 0;
    int of = 0;
    int retry = 0;
    QString text;
    QString detail; // a second text: a reason
    QString next;   // the next source's name (a property source switching)
    TRedirectStep step{};

    static TWorkerLog FirstPageAttempt(int retry);
    static TWorkerLog PageRange(int firstPage, int lastPage);
    static TWorkerLog PageAttempt(int page, int lastPage, int retry);
    static TWorkerLog PageStored(int listedTotal);
    static TWorkerLog PageAttemptFailed(QString reason);
    static TWorkerLog AccessBlocked(QString text);
    static TWorkerLog Redirect(TRedirectStep step, QString address);
    static TWorkerLog ItemAttemptFailed(QString reason);
    static TWorkerLog ClaimFailed(QString error);
    static TWorkerLog ItemWorkerEnded(int tried, int succeeded, int failed);
    static TWorkerLog CustomAreaFetching();
    static TWorkerLog CustomAreaFetched();
    static TWorkerLog WirelessFetching();
    static TWorkerLog WirelessFetched();
    static TWorkerLog ItemStarting(int ordinal, int total, int retry, QString title);
    static TWorkerLog ItemOpening(int retry);
    static TWorkerLog DateFilterSkipped(QString label);
    // A property source failed and is tried again (property or sale-property file).
    static TWorkerLog SourceRetry(TWorkerEvent event, QString source, int retry, QString reason);
    // A property source failed for good; the next source is tried.
    static TWorkerLog SourceSwitching(QString source, QString reason, QString nextSource);
    // An image stored or given up: the line's words, the image's kind and address.
    static TWorkerLog ImageEnded(bool stored, QString text, TImageKind kind, QString address);
    // An event with one text (an error for codes 19, 30 and 31; an image step's line).
    static TWorkerLog WithText(TWorkerEvent event, QString text);
    // An event without values.
    static TWorkerLog Of(TWorkerEvent event);
};

// Where a line goes: list workers have only the run log; an item worker writes into its own
// log, and some of its lines into the run log too.
enum class TLogTarget
{
    RunLog,
    WorkerLog,
    Both,
};
TLogTarget LogTarget(TWorkerEvent event);
// An image was stored or given up: the run counts these lines, whatever log shows them.
inline bool EndsAnImage(TWorkerEvent event)
{
    return event == TWorkerEvent::ImageStored || event == TWorkerEvent::ImageFailed;
}

// The words of the line: in the run log those after the time and the worker's name, in the
// worker's own log those after the time. Some lines read differently in the two logs.
// time is the line's time stamp, repeated where a line goes on after a line break.
QString WorkerLogText(const TWorkerLog& log, TLogTarget where = TLogTarget::RunLog,
                      const QString& time = {});
// Page progress lines (a page stored, the range read) and an item's success are marked with
// two dots in the run log.
bool MarkedWithDots(TWorkerEvent event);

} // namespace shopharvest
