// The listing columns a seller fixes in the custom-field settings, and the freight.
#include "items/listing_columns.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// Short names for the four data formats the columns are decided for.
constexpr TDataFormat kAssistant = TDataFormat::SellerAssistant;
constexpr TDataFormat kAssistantV4 = TDataFormat::SellerAssistantV4;
constexpr TDataFormat kPaipai = TDataFormat::Paipai;
constexpr TDataFormat kAlibaba = TDataFormat::Alibaba;

// Each switch option takes a choice: 1 fixes the column to "0", 2 fixes it to "1", and 0 follows
// the matching fact. All four options and all four facts are set alike, so one case checks every
// switch at once.
TEST(ListingColumnsTest, SwitchesFollowTheSettingOrTheReport)
{
    struct TCase
    {
        const char* name;
        int choice;
        bool reported;
        const char16_t* value;
    };
    const TCase cases[] = {
        {"fixed no", 1, true, u"0"},
        {"fixed yes", 2, false, u"1"},
        {"reported", 0, true, u"1"},
        {"not reported", 0, false, u"0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings settings;
        settings.SetInt(TOption::UDinvoice, c.choice);
        settings.SetInt(TOption::UDdiscount, c.choice);
        settings.SetInt(TOption::UDSevenDays, c.choice);
        settings.SetInt(TOption::UDOneThree, c.choice);
        TListingFacts facts;
        facts.pageSaysInvoice = c.reported;
        facts.discountReported = c.reported;
        facts.sevenDaysReported = c.reported;
        facts.fakeCompensationReported = c.reported;
        // Paipai is used here because it is the format that fills fakeCompensation.
        const TListingColumns columns = DecideListingColumns(settings, kPaipai, facts);
        EXPECT_EQ(columns.hasInvoice, QString::fromUtf16(c.value));
        EXPECT_EQ(columns.hasDiscount, QString::fromUtf16(c.value));
        // newPrepay follows the seven-days option and fact.
        EXPECT_EQ(columns.newPrepay, QString::fromUtf16(c.value));
        EXPECT_EQ(columns.fakeCompensation, QString::fromUtf16(c.value));
        // For the assistant format fakeCompensation stays empty whatever the setting or fact.
        EXPECT_TRUE(DecideListingColumns(settings, kAssistant, facts).fakeCompensation.isEmpty());
    }
}

TEST(ListingColumnsTest, PeriodStateAndStartTimeByDataFormat)
{
    struct TCase
    {
        const char* name;
        int validChoice;
        QString current;
        int approveChoice;
        bool delisted;
        TDataFormat dataFormat;
        QString validThru;
        QString approveStatus;
        QString listTime;
    };
    // This is the approve date and time set below, written with seconds. Scheduled cases expect it
    // as their list time.
    const QString chosen = u"2026-12-01 08:30:00"_s;
    // For the validity period, choice 2 gives 14 and choice 1 gives 7. Choice 0 keeps a current 14
    // but turns anything else into 7, and the kAlibaba format has its own scale: choice 4 gives 90
    // and 0 gives 180. Approve codes differ by format and by the delisted fact. A placeholder time
    // appears where V4 lists at once or keeps the item in the warehouse, and the kAlibaba format
    // fills neither column.
    const TCase cases[] = {
        {"14 days, on sale", 2, u"7"_s, 0, false, kAssistant, u"14"_s, u"1"_s, chosen},
        {"current 14 kept", 0, u"14"_s, 0, true, kAssistant, u"14"_s, u"2"_s, chosen},
        {"odd period becomes 7", 0, u"30"_s, 1, false, kAssistantV4, u"7"_s, u"0"_s,
         u"1980-01-01 00:00:00"_s},
        {"scheduled, V4", 1, {}, 2, false, kAssistantV4, u"7"_s, u"-1010"_s, chosen},
        {"warehouse, V4, delisted",
         0,
         {},
         0,
         true,
         kAssistantV4,
         u"7"_s,
         u"-2"_s,
         u"1980-01-01 00:00:00"_s},
        {"scheduled, Paipai", 0, {}, 2, false, kPaipai, u"7"_s, u"3"_s, chosen},
        {"warehouse, Paipai", 0, {}, 3, false, kPaipai, u"7"_s, u"2"_s, {}},
        {"Alibaba 90 days", 4, {}, 2, false, kAlibaba, u"90"_s, {}, {}},
        {"Alibaba default", 0, {}, 0, false, kAlibaba, u"180"_s, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings settings;
        settings.SetInt(TOption::UDValiDate, c.validChoice);
        settings.SetInt(TOption::UDapprovestatus, c.approveChoice);
        settings.SetDate(TOption::approvestatus_Date, QDate(2026, 12, 1));
        settings.SetTime(TOption::approvestatus_Time, QTime(8, 30));
        TListingFacts facts;
        facts.validThru = c.current;
        facts.delisted = c.delisted;
        const TListingColumns columns = DecideListingColumns(settings, c.dataFormat, facts);
        EXPECT_EQ(columns.validThru, c.validThru);
        EXPECT_EQ(columns.approveStatus, c.approveStatus);
        EXPECT_EQ(columns.listTime, c.listTime);
    }
}

TEST(ListingColumnsTest, MerchantCodeBarcodeAndRepost)
{
    struct TCase
    {
        const char* name;
        int choice;
        QString pids;
        QString values;
        QString outerId;
    };
    // UDOuterid 1 takes the item id and 3 takes the user id. Choice 2 looks for the model
    // property: pid 2100010 pairs by position with the comma-separated values, or failing that the
    // value after the 型号 entry in a semicolon list is used. With no model the column is empty.
    const TCase cases[] = {
        {"item id", 1, {}, {}, u"123"_s},
        {"user id", 3, {}, {}, u"77"_s},
        {"model property", 2, u"20000,2100010"_s, u"品牌X,M-1"_s, u"M-1"_s},
        {"model in the values", 2, u"20000"_s, u"品牌X;型号;K9;颜色"_s, u"K9"_s},
        {"no model", 2, u"20000"_s, u"品牌X"_s, {}},
        {"none", 0, {}, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings settings;
        settings.SetInt(TOption::UDOuterid, c.choice);
        TListingFacts facts;
        facts.itemId = u"123"_s;
        facts.userId = u"77"_s;
        facts.inputPids = c.pids;
        facts.inputValues = c.values;
        EXPECT_EQ(DecideListingColumns(settings, kAssistant, facts).outerId, c.outerId);
    }
    TSettings settings;
    settings.SetInt(TOption::UDBarcode, 1);
    settings.SetInt(TOption::UDAutoCreate, 1);
    // Barcode choice 1 gives thirteen zeros.
    EXPECT_EQ(DecideListingColumns(settings, kAssistantV4, {}).barcode, u"0000000000000"_s);
    // Auto-create choice 1 is expected as autoRepost "0" for V4, and the assistant format leaves
    // the column empty.
    EXPECT_EQ(DecideListingColumns(settings, kAssistantV4, {}).autoRepost, u"0"_s);
    EXPECT_TRUE(DecideListingColumns(settings, kAssistant, {}).autoRepost.isEmpty());
}

TEST(ListingColumnsTest, Freight)
{
    // FreightFromPage's second argument holds the fees already read: the free flag first, then
    // three fees.
    const TFreight none;
    // The page's express fee of 0 yuan makes the item free-shipping.
    EXPECT_TRUE(FreightFromPage(u"<span>快递：</span>0.00元", none).freeShipping);
    // A fee on the page is taken; the missing ones become 10 when the buyer pays.
    const TFreight charged = FreightFromPage(u"<span>快　递：</span>12元", none);
    EXPECT_EQ(charged, (TFreight{false, u"10"_s, u"12"_s, u"10"_s}));
    // All fees 0 means free shipping whatever the page shows.
    EXPECT_TRUE(FreightFromPage(u"<p></p>", {false, u"0"_s, u""_s, u"x"_s}).freeShipping);
    // Only the empty fee is filled with 10; the fees already read stay.
    EXPECT_EQ(FreightFromPage(u"<p></p>", {false, u"5"_s, u"8"_s, u""_s}),
              (TFreight{false, u"5"_s, u"8"_s, u"10"_s}));

    struct TCase
    {
        const char* name;
        int shipCost;
        TDataFormat dataFormat;
        TFreight read;
        QString payer;
        TFreight fees;
    };
    // This is the set of fees as read, meaning buyer-paid with three amounts.
    const TFreight paid{false, u"5"_s, u"8"_s, u"20"_s};
    const TFreight free{true, u"0"_s, u"0"_s, u"0"_s};
    // ShipCost 0 keeps the fees read, and the payer code depends on the format: a free item gives
    // "1" for the assistant format but "2" for V4. Choice 1 zeroes every fee with payer "1".
    // Choice 2 puts PostalCost first, where 65000 units are expected as 6.5, and the case expects
    // 10 and 20 after it. The kAlibaba format leaves payer empty and fees untouched.
    const TCase cases[] = {
        {"free item", 0, kAssistant, free, u"1"_s, free},
        {"free item, V4", 0, kAssistantV4, free, u"2"_s, free},
        {"buyer pays as read", 0, kAssistant, paid, u"2"_s, paid},
        {"seller pays", 1, kPaipai, paid, u"1"_s, {false, u"0"_s, u"0"_s, u"0"_s}},
        {"fixed fees", 2, kAssistantV4, paid, u"1"_s, {false, u"6.5"_s, u"10"_s, u"20"_s}},
        {"Alibaba keeps what was read", 1, kAlibaba, paid, {}, paid},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings settings;
        settings.SetInt(TOption::ShipCost, c.shipCost);
        settings.SetMoney(TOption::PostalCost, TMoney::FromUnits(65000));
        const TFreightColumns columns = DecideFreight(settings, c.dataFormat, c.read);
        EXPECT_EQ(columns.payer, c.payer);
        EXPECT_EQ(columns.fees, c.fees);
    }
}

} // namespace
