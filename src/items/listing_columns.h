#pragma once

#include <QString>
#include <QStringView>

#include "items/data_format.h"

namespace shopharvest {

class TSettings;

// What the item page and the open-platform answer reported that the listing columns depend
// on. Flags the answer did not report stay false.
struct TListingFacts
{
    bool delisted = false;
    bool invoiceReported = false;  // by the open-platform answer
    bool warrantyReported = false; // likewise
    bool discountReported = false;
    bool sevenDaysReported = false;
    bool fakeCompensationReported = false;
    bool pageSaysInvoice = false;  // the page shows "有发票"
    bool pageSaysWarranty = false; // the page shows "有保修"
    QString validThru;             // the record's current listing period
    QString itemId;
    QString userId;
    QString inputPids;     // comma-separated input property ids
    QString inputValues;   // their values at the same positions
    QString sourceOuterId; // the merchant code the open platform gave (empty without)
};

// The listing columns the seller can fix in the custom-field settings, decided for one item
// and one layout. An empty text leaves the column empty.
struct TListingColumns
{
    QString validThru;
    QString hasInvoice;
    QString hasWarranty;
    QString autoRepost;
    QString approveStatus;
    QString listTime;
    QString hasShowcase;
    QString hasDiscount;
    QString barcode;
    QString sellPromise;
    QString newPrepay;
    QString fakeCompensation;
    QString outerId;
};

TListingColumns DecideListingColumns(const TSettings& settings, TDataFormat format,
                                     const TListingFacts& facts);

// The freight of one item: who pays and the three fees as column texts.
struct TFreight
{
    bool freeShipping = false;
    QString postFee;
    QString expressFee;
    QString emsFee;
    bool operator==(const TFreight&) const = default;
};

// The express fee the page shows beside "快递：", when it shows one: a fee of 0 makes the item
// free-shipping. Then fees that are all 0 mean free shipping, and without free shipping every
// fee of 0 becomes "10".
TFreight FreightFromPage(QStringView page, TFreight read);

// The freight payer column and the fees by the ShipCost setting; the Alibaba layout keeps the fees
// read and leaves the payer to the caller (an empty payer).
struct TFreightColumns
{
    QString payer;
    TFreight fees;
};
TFreightColumns DecideFreight(const TSettings& settings, TDataFormat format, const TFreight& read);

} // namespace shopharvest
