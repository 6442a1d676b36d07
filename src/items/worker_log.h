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
                        // Item workers: their own log, some also the run log.
    ItemAttemptFailed,  // text: the reason
    ClaimFailed,        // text: the database's message
    ItemWorkerEnded,    // number: items tried, of: succeeded, retry: failed
                        // Item workers, their own log only: the description steps.
    CustomAreaFetching, // code 80
    CustomAreaFetched,  // code 81
    WirelessFetching,   // code 90
    WirelessFetched,    // code 91
};

// One progress line of a worker: the event with its values.
struct TWorkerLog
{
    TWorkerEvent event{};
    int number = 0;
    int of = 0;
    int retry = 0;
    QString text;
    TRedirectStep step{};

    static TWorkerLog FirstPageAttempt(int retry);
    static TWorkerLog PageRange(int firstPage, int lastPage);
    static TWorkerLog PageAttempt(int page, int lastPage, int retry);
    static TWorkerLog PageStored(int listedTotal);
    static TWorkerLog PageAttemptFailed(QString reason);
    static TWorkerLog Redirect(TRedirectStep step, QString address);
    static TWorkerLog ItemAttemptFailed(QString reason);
    static TWorkerLog ClaimFailed(QString error);
    static TWorkerLog ItemWorkerEnded(int tried, int succeeded, int failed);
    static TWorkerLog CustomAreaFetching();
    static TWorkerLog CustomAreaFetched();
    static TWorkerLog WirelessFetching();
    static TWorkerLog WirelessFetched();
};

// The words of the line after the time and the worker's name.
QString WorkerLogText(const TWorkerLog& log);
// Page progress lines (a page stored, the range read) are marked with two dots in the run log.
bool MarkedWithDots(TWorkerEvent event);
// Where a line goes: list workers have only the run log; an item worker writes into its own
// log, and some of its lines into the run log too.
enum class TLogTarget
{
    RunLog,
    WorkerLog,
    Both,
};
TLogTarget LogTarget(TWorkerEvent event);

} // namespace shopharvest
