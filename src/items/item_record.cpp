#include "items/item_record.h"

#include <utility>

#include "config/settings.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<TColumnFieldDef, kColumnFieldCount> kColumnFields = {{
#define COLUMN_FIELD(key, def, caption)                                                            \
    {TColumnField::key, u"" #key, TColumnDefault::Text, def, caption},
#define COLUMN_FIELD_BY(key, kind, caption)                                                        \
    {TColumnField::key, u"" #key, TColumnDefault::kind, u"", caption},
#include "items/column_fields.inc"
#undef COLUMN_FIELD
#undef COLUMN_FIELD_BY
}};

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
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace

const TColumnFieldDef& ColumnFieldDef(TColumnField field)
{
    return kColumnFields[static_cast<int>(field)];
}

TRecordDefaults RecordDefaultsFrom(const TSettings& settings, const QDateTime& now)
{
    return {.dataFormat = DataFormatFrom(settings),
            .auctionPoint = settings.Int(TOption::UDAuctionPoint),
            .now = now};
}

QString FormatRecordTime(const QDateTime& time)
{
    return time.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

void ResetItemRecord(TDetailVar& record, const TRecordDefaults& defaults)
{
    QString link = std::move(record.link);
    QString listedLink = std::move(record.listedLink);
    QString page = std::move(record.PageHtml);
    const bool pageIsGbk = record.PageIsGbk;
    record = TDetailVar{};
    record.link = std::move(link);
    record.listedLink = std::move(listedLink);
    record.PageHtml = std::move(page);
    record.PageIsGbk = pageIsGbk;

    record.CreatedTime = defaults.now;
    record.ListTime = defaults.now;
    record.ModifiedTime = defaults.now;
    record.DelistTime = defaults.now;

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

void ClearItemRecord(TDetailVar& record)
{
    QString link = std::move(record.link);
    QString listedLink = std::move(record.listedLink);
    QString row = std::move(record.RowText);
    record = TDetailVar{};
    record.link = std::move(link);
    record.listedLink = std::move(listedLink);
    record.RowText = std::move(row);
}

} // namespace shopharvest
