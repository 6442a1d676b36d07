#pragma once

#include <chrono>

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include "support/result.h"

namespace shopharvest {

class TItemDatabase;

// The description images of an item job (images) or of its wireless description (wapimages).
enum class TImageTable
{
    Description,
    Wireless,
};

struct TImageClaim
{
    enum TKind
    {
        Download, // the caller owns the address now: download, then SettleImage or FailImage
        NotReady, // another worker is downloading it: ask again later
        Reuse,    // settled before: use localName, replacement and deleteWidthHeight
        Failed,   // database error in error
    };
    TKind kind = Failed;
    QString localName;   // empty for an image that failed before
    QString replacement; // the address to put into the description instead
    bool deleteWidthHeight = false;
    bool succeeded = false;
    QString error;
};

// Who holds a claim: the item run (its lease id, TRunLease) and the worker's number. Each run
// keeps its own rows, so that two runs on one data folder never take each other's files.
struct TImageOwner
{
    QString runId;
    int worker = 0;
};

// The bookkeeping of the description images of the running item jobs (tables images and
// wapimages): which web address is downloaded by which run and worker, and where it went.
//
// Thread contract: every method may be called from any thread, on that thread's connection
// of the database. ClaimImage lets exactly one of concurrent callers of a run download an
// address; the claim is open until its owner settles or fails it.
class TImageLedger final
{
public:
    explicit TImageLedger(TItemDatabase& database);
    TImageLedger(const TImageLedger&) = delete;
    TImageLedger& operator=(const TImageLedger&) = delete;

    TItemDatabase& Database() const { return m_database; }

    // reuseKnown: the no-repeat option of the table (NoRepeatImage / NoRepeatImage_Wap).
    TImageClaim ClaimImage(const QString& webAddress, TImageTable table, bool reuseKnown,
                           const TImageOwner& owner = {});
    TStatus SettleImage(const QString& webAddress, const QString& localName, TImageTable table,
                        bool deleteWidthHeight, const QString& replacement,
                        const TImageOwner& owner = {});
    TStatus FailImage(const QString& webAddress, TImageTable table, const TImageOwner& owner = {});
    // Waits at most timeout for a claim of this process to be settled or failed: a caller told
    // NotReady asks again after it.
    void WaitForRelease(std::chrono::milliseconds timeout);
    // Removes the rows of every run that no longer holds its lease in dataFolder (and of
    // earlier programs, which named no run); a living run's rows stay.
    TStatus ClearEndedRuns(const QString& dataFolder);

private:
    TItemDatabase& m_database;
    QMutex m_releaseMutex;
    QWaitCondition m_released;
};

} // namespace shopharvest
