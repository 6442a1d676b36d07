/*
 * Builds the table of column fields from column_fields.inc and uses it to reset or clear an item
 * record. A COLUMN_FIELD entry carries a fixed default text. A COLUMN_FIELD_BY entry names a
 * default kind, and ResetItemRecord resolves that kind from TRecordDefaults at reset time.
 * ResetItemRecord starts an attempt and ClearItemRecord follows the built row, so only the clear
 * keeps the row text.
 */
#include "items/item_record.h"

#include <utility>

#include "config/settings.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The table is expanded from the same include as TColumnField, so entry i is the field whose value
// is i; `u"" #key` turns the enumerator name into a UTF-16 literal.
constexpr std::array<TColumnFieldDef, kColumnFieldCount> kColumnFields = {{
#define COLUMN_FIELD(key, def, caption)                                                            \
    {TColumnField::key, u"" #key, TColumnDefault::Text, def, caption},
#define COLUMN_FIELD_BY(key, kind, caption)                                                        \
    {TColumnField::key, u"" #key, TColumnDefault::kind, u"", caption},
#include "items/column_fields.inc"
#undef COLUMN_FIELD
#undef COLUMN_FIELD_BY
}};

// ColumnFieldDef indexes the table by enum value, so any entry out of step with the enum fails the
// build here instead of returning the wrong definition.
constexpr bool TableFollowsEnum()
{
    for (int i = 0; i < kColumnFieldCount; ++i) {
        if (static_cast<int>(kColumnFields[i].field) != i)
            return false;
    }
    return true;
}
static_assert(TableFollowsEnum());

QString ViewText(std::u16string_view text)
{
    // The size is passed explicitly because a u16string_view need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace

const TColumnFieldDef& ColumnFieldDef(TColumnField field)
{
    // field must be a real field; TColumnField::Count would index one past the end.
    return kColumnFields[static_cast<int>(field)];
}

TRecordDefaults RecordDefaultsFrom(const TSettings& settings, const QDateTime& now)
{
    // The data format decides the PaymentMethod default, and the auction point fills the
    // AuctionPoint kind.
    return {.dataFormat = DataFormatFrom(settings),
            .auctionPoint = settings.Int(TOption::UDAuctionPoint),
            .now = now};
}

QString FormatRecordTime(const QDateTime& time)
{
    return time.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

void ResetItemRecord(TItemRecord& record, const TRecordDefaults& defaults)
{
    // The page's address is not kept with the page: PageAddress() falls back to the link.
    TItemInput input;
    // The page and its charset are moved out before input is replaced, so the page just fetched
    // survives; DatesRead stays false, marking the four date-times as the reset's moment, not the
    // item's.
    input.PageHtml = std::move(record.input.PageHtml);
    input.PageIsGbk = record.input.PageIsGbk;
    input.CreatedTime = defaults.now;
    input.ListTime = defaults.now;
    input.ModifiedTime = defaults.now;
    input.DelistTime = defaults.now;
    record.input = std::move(input);
    record.work = {};
    record.columns = {};

    // Every field is written in table order after the clear; a Text default that is empty leaves
    // its field empty.
    for (const TColumnFieldDef& def : kColumnFields) {
        QString& value = record[def.field];
        switch (def.defaultKind) {
        case TColumnDefault::Text:
            value = ViewText(def.defaultText);
            break;
        case TColumnDefault::CreationTime:
            value = FormatRecordTime(defaults.now);
            break;
        case TColumnDefault::AuctionPoint:
            value = QString::number(defaults.auctionPoint);
            break;
        case TColumnDefault::PaymentMethod:
            value = defaults.dataFormat == TDataFormat::Paipai ? u"0"_s : QString();
            break;
        }
    }
}

void ClearItemRecord(TItemRecord& record)
{
    // RowText is taken out before the clear and put back after it, so the built row outlives the
    // record's data; link and listedLink are never touched.
    QString row = std::move(record.work.RowText);
    record.input = {};
    record.work = {};
    record.work.RowText = std::move(row);
    record.columns = {};
}

} // namespace shopharvest
