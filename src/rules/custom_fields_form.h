#pragma once

#include <map>
#include <span>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include "config/option_registry.h"
#include "rules/range_filter.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// The values of the custom-fields window ("自定义字段"): its range filters, the free-shipping
// filter and the fields it overrides with fixed values; and of the added-columns window
// ("添加新的字段"). A window binds its controls to these; nothing here knows a widget.

// One range row as the window edits it: operators as stored (see TRangeForm for the choices),
// the numbers as typed, the times as picked. A number row is stored through TRangeForm.
struct TRangeRowForm
{
    TItemFilter filter = TItemFilter::Price;
    int op1 = 0;
    int join = 0;
    int op2 = 0;
    QString first; // number rows
    QString second;
    QDateTime firstTime; // time rows
    QDateTime secondTime;

    static TRangeRowForm Load(const TSettings& settings, TItemFilter filter);
    // The caption in front of the row ("价格：").
    QString Caption() const;
    // The join shows only with a first operator, the second condition only with a join.
    bool ShowsJoin() const { return op1 > 0; }
    bool ShowsSecond() const { return op1 > 0 && join > 0; }
    // The row's message when its values cannot be stored; the settings change only when it
    // passes.
    TStatus Save(TSettings& settings) const;
};

// A field chosen from a list: its setting, the caption in front of its choice and the
// choices as stored.
struct TOverrideField
{
    TOption option;
    QString caption;
    QStringList items;
};

struct TCustomFieldsForm
{
    std::vector<TRangeRowForm> ranges; // in RangeFilters() order
    int freightFree = 0;
    std::map<TOption, int> choices; // every field of OverrideFields()
    QString province;               // empty: "源数据"
    QString city;
    QString postalCost = QStringLiteral("10");
    QString expressCost = QStringLiteral("10");
    QString emsCost = QStringLiteral("20");
    QDateTime approveTime; // the scheduled listing ("定时上架")
    QString babyNumber = QStringLiteral("99");
    QString saleNumber = QStringLiteral("99");
    int auctionPoint = 0;

    static TCustomFieldsForm Load(const TSettings& settings);
    static std::span<const TItemFilter> RangeFilters();
    static std::span<const TOverrideField> OverrideFields();
    // "全部下载", "仅下载包邮的宝贝", "仅下载不包邮的宝贝".
    static QStringList FreightFreeItems();
    // "源数据" and the provinces; the cities of a province ("源数据" gives none).
    static QStringList Provinces();
    static QStringList Cities(const QString& province);
    // The rebate ratio: 0..500 in steps of 5.
    static constexpr int kAuctionPointMax = 500;
    static constexpr int kAuctionPointStep = 5;

    // The fees apply with "买家承担" and "运费模板(只支持同一间店铺)", the listing time with
    // "定时上架", the quantities with "自定义数量".
    bool FeesApply() const;
    bool ApproveTimeApplies() const;

    // The first value that cannot be stored, with a message that names it.
    TStatus Check() const;
    TStatus Save(TSettings& settings) const;
};

// The columns added at the end of each row: the item address, the number sold, the other
// price and the seller nick.
struct TAddFieldsForm
{
    std::map<TOption, int> choices;

    static TAddFieldsForm Load(const TSettings& settings);
    static QString WindowCaption();
    static std::span<const TOverrideField> Fields();
    TStatus Save(TSettings& settings) const;
};

} // namespace shopharvest
