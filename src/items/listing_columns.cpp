/*
 * Decides the listing and freight columns of one item from the custom-field settings, the data
 * format and what the page and open-platform answer reported. Most listing columns pass through a
 * three-way switch: a setting of 1 or 2 forces the value, and anything else follows the report.
 * FreightFromPage refines the fees read from the page. DecideFreight then applies the ShipCost
 * setting to a TFreight such as FreightFromPage returns.
 */
#include "items/listing_columns.h"

#include <cmath>

#include "config/settings.h"
#include "support/money.h"
#include "support/pattern.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The "1 no, 2 yes, other: as reported" switches of the custom-field settings.
QString Switch(int choice, bool reported)
{
    // Example: choice 1 gives "0" even when reported; choice 0 with reported true gives "1".
    if (choice == 1)
        return u"0"_s;
    if (choice == 2)
        return u"1"_s;
    return reported ? u"1"_s : u"0"_s;
}

QString ValidThru(int choice, TDataFormat format, const QString& current)
{
    if (format == TDataFormat::Alibaba) {
        // Choices 1 to 5 map to 10, 20, 30, 90 and 180 days; any other choice, 0 included, gives
        // 180.
        static constexpr QStringView kDays[] = {u"10", u"20", u"30", u"90", u"180"};
        return choice >= 1 && choice <= 5 ? kDays[choice - 1].toString() : u"180"_s;
    }
    if (choice == 1)
        return u"7"_s;
    if (choice == 2)
        return u"14"_s;
    // Other choices keep the current period only when it is already "7" or "14"; for example, a
    // current "30" or an empty one becomes "7".
    return current == u"7" || current == u"14" ? current : u"7"_s;
}

QString ApproveStatus(int choice, TDataFormat format, bool delisted)
{
    if (format == TDataFormat::Alibaba)
        return {};
    // Rows: choice 1, 2, 3, then "other" delisted and on sale; columns: data formats 0 to 2.
    static constexpr QStringView kTable[5][3] = {
        {u"1", u"0", u"1"},  {u"2", u"-1010", u"3"}, {u"2", u"-2", u"2"},
        {u"2", u"-2", u"2"}, {u"1", u"0", u"1"},
    };
    // Choices 1 to 3 pick their own row; any other choice picks row 3 when delisted, else row 4.
    // Example: choice 0, not delisted, format 1 gives kTable[4][1] = "0". Alibaba returned above,
    // so only formats 0 to 2 index the columns.
    const int row = choice >= 1 && choice <= 3 ? choice - 1 : (delisted ? 3 : 4);
    return kTable[row][static_cast<int>(format)].toString();
}

QString ListTime(const TSettings& settings, TDataFormat format)
{
    // The date and time are joined by one space into the save file's time form. SellerAssistant
    // writes this whatever UDapprovestatus holds; V4 and Paipai write it only when that setting is
    // 2.
    const QString chosen = settings.Date(TOption::approvestatus_Date).toString(u"yyyy-MM-dd"_s) +
                           u' ' +
                           settings.Time(TOption::approvestatus_Time).toString(u"HH:mm:ss"_s);
    const bool scheduled = settings.Int(TOption::UDapprovestatus) == 2;
    switch (format) {
    case TDataFormat::SellerAssistant:
        return chosen;
    case TDataFormat::SellerAssistantV4:
        return scheduled ? chosen : u"1980-01-01 00:00:00"_s;
    case TDataFormat::Paipai:
        return scheduled ? chosen : QString();
    case TDataFormat::Alibaba:
        break;
    }
    return {};
}

// The merchant code from an input property: the first known model property id selects the
// value at its position; else the text after "型号;".
QString OuterIdFromInputs(const QString& pids, const QString& values)
{
    // Ids and texts pair by position; an id with no text at its position gives an empty code.
    const QStringList ids = pids.split(u',');
    const QStringList texts = values.split(u',');
    // The three ids are tried in this fixed order, so the first of them found wins even when
    // another of them stands earlier in pids.
    for (const QStringView wanted : {u"1632501", u"2100010", u"13021751"}) {
        const qsizetype at = ids.indexOf(wanted.toString());
        if (at >= 0)
            return at < texts.size() ? texts[at] : QString();
    }
    if (values.contains(u"型号"))
        return ExtractByPattern(values, u"型号;(.*?);", u"$1", kFirstOnly);
    return {};
}

QString OuterId(int choice, const TListingFacts& facts)
{
    // Any choice outside 0 to 3 gives an empty merchant code.
    switch (choice) {
    case 0: // the source's own merchant code
        return facts.sourceOuterId;
    case 1:
        return facts.itemId;
    case 2:
        return OuterIdFromInputs(facts.inputPids, facts.inputValues);
    case 3:
        return facts.userId;
    default:
        return {};
    }
}

// A fee text as a number; empty or not a number counts as 0.
TMoney FeeAmount(const QString& fee)
{
    return ParseMoney(fee).value_or(TMoney{});
}

} // namespace

TListingColumns DecideListingColumns(const TSettings& settings, TDataFormat format,
                                     const TListingFacts& facts)
{
    TListingColumns columns;
    columns.validThru = ValidThru(settings.Int(TOption::UDValiDate), format, facts.validThru);
    columns.hasInvoice =
        Switch(settings.Int(TOption::UDinvoice), facts.invoiceReported || facts.pageSaysInvoice);
    columns.hasWarranty = Switch(settings.Int(TOption::UDguarantee),
                                 facts.warrantyReported || facts.pageSaysWarranty);
    if (format == TDataFormat::SellerAssistantV4 || format == TDataFormat::Paipai)
        columns.autoRepost = settings.Int(TOption::UDAutoCreate) == 1 ? u"0"_s : u"1"_s;
    columns.approveStatus =
        ApproveStatus(settings.Int(TOption::UDapprovestatus), format, facts.delisted);
    columns.listTime = ListTime(settings, format);
    columns.hasShowcase = settings.Int(TOption::UDshopwindow) == 2 ? u"1"_s : u"0"_s;
    columns.hasDiscount = Switch(settings.Int(TOption::UDdiscount), facts.discountReported);
    // barcode stays empty unless UDBarcode is 1.
    if (settings.Int(TOption::UDBarcode) == 1)
        columns.barcode = u"0000000000000"_s;
    columns.sellPromise = settings.Int(TOption::UDSellPromise) == 2 ? u"1"_s : u"0"_s;
    columns.newPrepay = Switch(settings.Int(TOption::UDSevenDays), facts.sevenDaysReported);
    // fakeCompensation is decided only for Paipai; other layouts leave it empty.
    if (format == TDataFormat::Paipai)
        columns.fakeCompensation =
            Switch(settings.Int(TOption::UDOneThree), facts.fakeCompensationReported);
    columns.outerId = OuterId(settings.Int(TOption::UDOuterid), facts);
    return columns;
}

TFreight FreightFromPage(QStringView page, TFreight read)
{
    // Only a page showing the "快递：" label changes the fees; any count of full-width spaces may
    // stand between its characters.
    if (MatchesPattern(page, u"<span>快(　)*递：</span>")) {
        const QString shown = ExtractByPattern(page, u"<span>快(　)*递：</span>(.*?)元", u"$2");
        const TMoney fee = ParseMoney(shown.trimmed()).value_or(TMoney{});
        // Adding half a yuan before the integer division rounds half up: 12.50 gives 13, and 0.40
        // gives 0, which marks free shipping and keeps the read express fee. A shown text that is
        // not a number parses to 0 and also makes the item free-shipping.
        const qint64 yuan = (fee.units + TMoney::kScale / 2) / TMoney::kScale;
        read.freeShipping = yuan == 0;
        if (yuan != 0)
            read.expressFee = QString::number(yuan);
    }
    // Checked after the page step, so fees of "", "0" and "abc" all count as zero and set free
    // shipping even when the page showed no fee.
    const bool allZero = FeeAmount(read.postFee).units == 0 &&
                         FeeAmount(read.expressFee).units == 0 && FeeAmount(read.emsFee).units == 0;
    if (allZero)
        read.freeShipping = true;
    // Without free shipping, each zero fee becomes "10"; for example, post "5", express "" and ems
    // "0" become "5", "10" and "10".
    if (!read.freeShipping) {
        for (QString* fee : {&read.postFee, &read.expressFee, &read.emsFee}) {
            if (FeeAmount(*fee).units == 0)
                *fee = u"10"_s;
        }
    }
    return read;
}

TFreightColumns DecideFreight(const TSettings& settings, TDataFormat format, const TFreight& read)
{
    TFreightColumns columns;
    columns.fees = read;
    if (format == TDataFormat::Alibaba)
        return columns;
    const int shipCost = settings.Int(TOption::ShipCost);
    // ShipCost 1 always makes the seller pay, and 0 follows the read free-shipping flag. Values 2
    // and 3 take the three fees from the settings. Any other value keeps the read fees, with the
    // buyer paying.
    const bool sellerPays = shipCost == 1 || (shipCost == 0 && read.freeShipping);
    if (sellerPays) {
        columns.fees.postFee = columns.fees.expressFee = columns.fees.emsFee = u"0"_s;
    } else if (shipCost == 2 || shipCost == 3) {
        columns.fees.postFee = FormatMoney(settings.Money(TOption::PostalCost));
        columns.fees.expressFee = FormatMoney(settings.Money(TOption::ExpressCost));
        columns.fees.emsFee = FormatMoney(settings.Money(TOption::EMSCost));
    }
    // Payer codes: the older seller-assistant layout swaps them.
    const bool formatOne = format == TDataFormat::SellerAssistantV4;
    // Example: when the seller pays, the V4 layout writes "2" and the other layouts write "1".
    columns.payer = sellerPays ? (formatOne ? u"2"_s : u"1"_s) : (formatOne ? u"1"_s : u"2"_s);
    return columns;
}

} // namespace shopharvest
