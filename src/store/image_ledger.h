#pragma once

#include <QString>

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

// The bookkeeping of the description images of the running item job (tables images and
// wapimages): which web address is downloaded by whom, and where it went.
//
// Thread contract: every method may be called from any thread, on that thread's connection
// of the database. ClaimImage lets exactly one of concurrent callers download an address.
class TImageLedger final
{
public:
    explicit TImageLedger(TItemDatabase& database);
    TImageLedger(const TImageLedger&) = delete;
    TImageLedger& operator=(const TImageLedger&) = delete;

    TItemDatabase& Database() const { return m_database; }

    // reuseKnown: the no-repeat option of the table (NoRepeatImage / NoRepeatImage_Wap).
    TImageClaim ClaimImage(const QString& webAddress, TImageTable table, bool reuseKnown);
    TStatus SettleImage(const QString& webAddress, const QString& localName, TImageTable table,
                        bool deleteWidthHeight, const QString& replacement);
    TStatus FailImage(const QString& webAddress, TImageTable table);
    TStatus ClearImages(TImageTable table);
    // True when a stored local name contains name, ignoring ASCII letter case; true also on
    // an error, so that a name is never given twice.
    bool LocalNameTaken(const QString& name, TImageTable table);

private:
    TItemDatabase& m_database;
};

} // namespace shopharvest
