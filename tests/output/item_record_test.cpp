/*
 * Checks what happens to an item record before and between attempts. ResetItemRecord fills every
 * column with its default from a TRecordDefaults (data format, auction point, current time) and
 * drops what an attempt gathered, but keeps the links and the fetched page. ClearItemRecord
 * empties the record but keeps the row text and the link. RecordDefaultsFrom builds those defaults
 * from TSettings. The last test checks that each column field's key is present and unique.
 */
#include "items/item_record.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "test_support.h"

namespace shopharvest {
namespace {

using namespace Qt::StringLiterals;

// A fixed time, so the modified column and the four input times can be compared exactly.
const QDateTime kNow(QDate(2024, 1, 2), QTime(3, 4, 5));

TEST(ResetItemRecord, ColumnFieldsTakeTheirDefaults)
{
    struct TCase
    {
        TColumnField field;
        QString value;
    };
    using F = TColumnField;
    // Expected values after a reset with the seller-assistant format and auction point 15. The
    // auction_point column carries the 15 that was passed, and modified carries kNow written down
    // to the second. Title, price, payment method and subtitle start empty.
    const TCase cases[] = {
        {F::auction_increment, u"0"_s},
        {F::valid_thru, u"7"_s},
        {F::post_fee, u"0"_s},
        {F::upload_fail_msg, u"200"_s},
        {F::navigation_type, u"2"_s},
        {F::global_stock_type, u"-1"_s},
        {F::item_size, u"bulk:0.000000"_s},
        {F::PaipaiTenpay, u"1"_s},
        {F::PaipaiVersion, u"拍拍助理 [132]"_s},
        {F::freightTemplateId, u"1"_s},
        {F::productUnitWeight, u"1"_s},
        {F::isSupportOnlineTrade, u"1"_s},
        {F::modified, u"2024-01-02 03:04:05"_s},
        {F::auction_point, u"15"_s},
        {F::title, u""_s},
        {F::price, u""_s},
        {F::PaymentMethod, u""_s},
        {F::subtitle, u""_s},
    };
    TItemRecord record;
    // Designated initializers: members that are not named keep TRecordDefaults' own defaults.
    ResetItemRecord(record,
                    {.dataFormat = TDataFormat::SellerAssistant, .auctionPoint = 15, .now = kNow});
    // The field's number is printed on failure, so the column at fault can be found.
    for (const TCase& c : cases)
        EXPECT_EQ(record[c.field], c.value) << int(c.field);
}

TEST(ResetItemRecord, PaipaiPaysByItsOwnCode)
{
    // Of these four formats, only TDataFormat::Paipai expects a payment code of "0"; the other
    // three leave it empty.
    for (const TDataFormat format : {TDataFormat::SellerAssistant, TDataFormat::SellerAssistantV4,
                                     TDataFormat::Paipai, TDataFormat::Alibaba}) {
        TItemRecord record;
        ResetItemRecord(record, {.dataFormat = format, .now = kNow});
        EXPECT_EQ(record[TColumnField::PaymentMethod],
                  format == TDataFormat::Paipai ? u"0"_s : QString())
            << int(format);
    }
}

// A retried attempt starts from a clean record: nothing of the failed attempt may reach the row,
// but the item's addresses and the page just fetched for this attempt stay.
TEST(ResetItemRecord, ClearsTheLastAttemptButKeepsTheLinks)
{
    // The record is filled with what a failed attempt would leave behind: links, input values,
    // work state and columns.
    TItemRecord record;
    record.link = u"http://item/now"_s;
    record.listedLink = u"http://item/listed"_s;
    record.input.sellerNick = u"nick"_s;
    record.input.SoldCount = 9;
    record.input.PageHtml = u"<html>"_s;
    record.input.PageIsGbk = false;
    record.work.ImageFailed = true;
    record.work.PriceAmount = *ParseMoney(u"3");
    record[TColumnField::title] = u"old"_s;
    record[TColumnField::valid_thru] = u"14"_s;
    record.columns.AlibabaSkuArray = u"old"_s;
    // Only the time is given here. valid_thru returning to "7" shows that the defaults replace
    // what the earlier attempt wrote.
    ResetItemRecord(record, {.now = kNow});

    EXPECT_EQ(record.link, u"http://item/now"_s);
    EXPECT_EQ(record.listedLink, u"http://item/listed"_s);
    EXPECT_TRUE(record.input.sellerNick.isEmpty());
    EXPECT_EQ(record.input.SoldCount, 0);
    // The page's HTML and its encoding flag belong to the fetch made for this attempt, so the
    // reset leaves them as they were.
    EXPECT_EQ(record.input.PageHtml, u"<html>"_s);
    EXPECT_FALSE(record.input.PageIsGbk);
    EXPECT_FALSE(record.work.ImageFailed);
    EXPECT_EQ(record.work.PriceAmount, TMoney{});
    EXPECT_TRUE(record[TColumnField::title].isEmpty());
    EXPECT_EQ(record[TColumnField::valid_thru], u"7"_s);
    EXPECT_TRUE(record.columns.AlibabaSkuArray.isEmpty());
    // All four input times are set to the reset's time.
    for (const QDateTime& time : {record.input.CreatedTime, record.input.ListTime,
                                  record.input.ModifiedTime, record.input.DelistTime})
        EXPECT_EQ(time, kNow);
}

TEST(ClearItemRecord, KeepsTheRowAndTheLinks)
{
    TItemRecord record;
    record.link = u"http://item/now"_s;
    // The record is reset first, so it holds defaults such as upload_fail_msg "200", which the
    // clear must then empty as well.
    ResetItemRecord(record, {.now = kNow});
    record.input.PageHtml = u"<html>"_s;
    record.work.RowText = u"row\r\n"_s;
    record.work.Quantity = 5;
    record[TColumnField::title] = u"t"_s;
    ClearItemRecord(record);
    // The row text built so far survives the clear, while the page, the quantity and the columns
    // are emptied.
    EXPECT_EQ(record.work.RowText, u"row\r\n"_s);
    EXPECT_EQ(record.link, u"http://item/now"_s);
    EXPECT_TRUE(record.input.PageHtml.isEmpty());
    EXPECT_EQ(record.work.Quantity, 0);
    EXPECT_TRUE(record[TColumnField::title].isEmpty());
    EXPECT_TRUE(record[TColumnField::upload_fail_msg].isEmpty());
}

TEST(RecordDefaults, ComeFromTheSettings)
{
    TSettings settings;
    // The data format is stored as an int setting. This value must map to TDataFormat::Alibaba,
    // the auction point must be copied unchanged, and the time must come from the argument, not
    // from the clock.
    settings.SetInt(TOption::SaveDataType, 3);
    settings.SetInt(TOption::UDAuctionPoint, 25);
    const TRecordDefaults defaults = RecordDefaultsFrom(settings, kNow);
    EXPECT_EQ(defaults.dataFormat, TDataFormat::Alibaba);
    EXPECT_EQ(defaults.auctionPoint, 25);
    EXPECT_EQ(defaults.now, kNow);
}

// Every column field's key is its own name and unique, since the layouts write it as a key.
TEST(ColumnFieldTable, KeysAreUnique)
{
    QSet<QString> keys;
    // Casting each index from 0 to kColumnFieldCount - 1 to TColumnField relies on the enum's
    // values running without gaps from 0.
    for (int i = 0; i < kColumnFieldCount; ++i) {
        const auto key = ColumnFieldDef(TColumnField(i)).key;
        // The key's data is reinterpreted as QChar, so its units must be 16 bits wide. The
        // explicit size means the key needs no terminator.
        const QString text(reinterpret_cast<const QChar*>(key.data()), qsizetype(key.size()));
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(keys.contains(text)) << text.toStdString();
        keys.insert(text);
    }
}

} // namespace
} // namespace shopharvest
