// The custom-fields and added-columns models: range rows stored as the filters read them, the
// overrides' checks, the province and city choices.
#include "rules/custom_fields_form.h"

#include <functional>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "rules/rule_models.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Builds a price row from the first operator code, the join code, the second operator code and the
// two amount texts. In these tests op1 1, join 1 and op2 1 read as "> first 并且 <= second", the
// codes the range-filter tests set directly.
TRangeRowForm PriceRow(int op1, const QString& first, int join, int op2, const QString& second)
{
    TRangeRowForm row;
    row.filter = TItemFilter::Price;
    row.op1 = op1;
    row.first = first;
    row.join = join;
    row.op2 = op2;
    row.second = second;
    return row;
}

// Saving writes the row into the same keys FilterKeeps reads, so the saved "> 10 并且 <= 20" row
// must refuse the first and last amount and keep the middle one. Loading gives back the same
// codes, and the amounts are compared through ParseMoney, so only their values, not the way the
// texts are written, have to match.
TEST(CustomFieldsForm, PriceRowIsStoredAsTheFilterReadsIt)
{
    TSettings settings;
    ASSERT_TRUE(PriceRow(1, u"10"_s, 1, 1, u"20"_s).Save(settings));
    EXPECT_FALSE(FilterKeeps(settings, TItemFilter::Price, TMoney::FromUnits(100000)));
    EXPECT_TRUE(FilterKeeps(settings, TItemFilter::Price, TMoney::FromUnits(200000)));
    EXPECT_FALSE(FilterKeeps(settings, TItemFilter::Price, TMoney::FromUnits(205000)));

    const TRangeRowForm loaded = TRangeRowForm::Load(settings, TItemFilter::Price);
    EXPECT_EQ(loaded.op1, 1);
    EXPECT_EQ(loaded.join, 1);
    EXPECT_EQ(loaded.op2, 1);
    EXPECT_EQ(ParseMoney(loaded.first), ParseMoney(u"10"_s));
    EXPECT_EQ(ParseMoney(loaded.second), ParseMoney(u"20"_s));
    EXPECT_TRUE(loaded.ShowsJoin());
    EXPECT_TRUE(loaded.ShowsSecond());
}

// One row to save and whether Save must accept it.
struct TRowCase
{
    const char* name;
    TRangeRowForm row;
    bool accepted;
};

// Each row is saved into fresh settings. A refused Save must leave them equal to the copy taken
// before, and its error text must begin with the row's caption.
TEST(CustomFieldsForm, RowsAreCheckedBeforeAnythingIsStored)
{
    // Operator 3 with "5.5" on the sold-count filter is refused even though the text is a number,
    // because a count takes no decimals.
    TRangeRowForm soldFraction = PriceRow(3, u"5.5"_s, 0, 0, QString());
    soldFraction.filter = TItemFilter::Sold;
    // A time row left default-constructed, which the case treats as off, with no times set; Save
    // still accepts it.
    TRangeRowForm timeOff;
    timeOff.filter = TItemFilter::Created;
    // With join 0 the second operand is never read, so "abc" there passes. With join 2 the bad
    // second text "x" is refused. Operator 0 turns the row off and skips both numbers.
    const TRowCase cases[] = {
        {"price not a number", PriceRow(1, u"abc"_s, 0, 0, QString()), false},
        {"second number only read with a join", PriceRow(1, u"5"_s, 0, 0, u"abc"_s), true},
        {"second number with a join", PriceRow(1, u"5"_s, 2, 0, u"x"_s), false},
        {"sold count with decimals", soldFraction, false},
        {"off ignores its numbers", PriceRow(0, u"abc"_s, 0, 0, u"abc"_s), true},
        {"time row off without times", timeOff, true},
    };
    for (const TRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings settings;
        const TSettings before = settings;
        const TStatus saved = c.row.Save(settings);
        EXPECT_EQ(bool(saved), c.accepted) << saved.ErrorText().toStdString();
        if (!c.accepted) {
            EXPECT_TRUE(saved.ErrorText().startsWith(c.row.Caption()));
            EXPECT_TRUE(settings == before);
        }
    }
}

// A time row stores its date and its time under separate keys. Operator 4 ("<=") on 8:30 keeps
// 8:00 of the same day and refuses 8:00 of the next day.
TEST(CustomFieldsForm, TimeRowKeepsItsDateAndTime)
{
    TSettings settings;
    // Loading from empty settings gives the Listed row its defaults; only op1 and the first time
    // are changed.
    TRangeRowForm row = TRangeRowForm::Load(settings, TItemFilter::Listed);
    row.op1 = 4;
    row.firstTime = QDateTime(QDate(2024, 5, 6), QTime(8, 30, 0));
    ASSERT_TRUE(row.Save(settings));
    EXPECT_EQ(settings.Int(TOption::listtime_op1), 4);
    EXPECT_EQ(settings.Date(TOption::listtime_Date1), QDate(2024, 5, 6));
    EXPECT_EQ(settings.Time(TOption::listtime_Time1), QTime(8, 30, 0));
    EXPECT_TRUE(
        FilterKeeps(settings, TItemFilter::Listed, QDateTime(QDate(2024, 5, 6), QTime(8, 0, 0))));
    EXPECT_FALSE(
        FilterKeeps(settings, TItemFilter::Listed, QDateTime(QDate(2024, 5, 7), QTime(8, 0, 0))));
}

// The form holds one range row per entry of RangeFilters and one choice per entry of
// OverrideFields. After a valid save, each refused change is applied to a fresh load of the saved
// settings, so only one field is wrong, and Save must fail without touching the copy.
TEST(CustomFieldsForm, OverridesRoundTripAndAreChecked)
{
    TSettings settings;
    TCustomFieldsForm form = TCustomFieldsForm::Load(settings);
    ASSERT_EQ(form.ranges.size(), TCustomFieldsForm::RangeFilters().size());
    ASSERT_EQ(form.choices.size(), TCustomFieldsForm::OverrideFields().size());
    form.choices[TOption::ShipCost] = 2;
    form.postalCost = u"8.5"_s;
    form.province = u"浙江"_s;
    form.city = u"杭州"_s;
    form.auctionPoint = 15;
    ASSERT_TRUE(form.Save(settings));
    EXPECT_EQ(settings.Int(TOption::ShipCost), 2);
    EXPECT_EQ(settings.Money(TOption::PostalCost), *ParseMoney(u"8.5"_s));
    EXPECT_EQ(settings.Text(TOption::UDCity), u"杭州"_s);
    EXPECT_EQ(settings.Int(TOption::UDAuctionPoint), 15);
    // Reloading checks that the saved values make FeesApply true.
    EXPECT_TRUE(TCustomFieldsForm::Load(settings).FeesApply());

    // Each entry breaks one field: a province with no city, a city filed under another province, a
    // fee or quantity text that does not read, and a rebate of 7 where 15 was accepted.
    const std::pair<const char*, std::function<void(TCustomFieldsForm&)>> refused[] = {
        {"province without city", [](TCustomFieldsForm& f) { f.city = QString(); }},
        {"city of another province", [](TCustomFieldsForm& f) { f.city = u"广州"_s; }},
        {"fee not a number", [](TCustomFieldsForm& f) { f.emsCost = u"x"_s; }},
        {"rebate off its step", [](TCustomFieldsForm& f) { f.auctionPoint = 7; }},
        {"quantity negative", [](TCustomFieldsForm& f) { f.babyNumber = u"-1"_s; }},
    };
    for (const auto& [name, spoil] : refused) {
        SCOPED_TRACE(name);
        TCustomFieldsForm spoiled = TCustomFieldsForm::Load(settings);
        spoil(spoiled);
        TSettings copy = settings;
        EXPECT_FALSE(spoiled.Save(copy));
        EXPECT_TRUE(copy == settings);
    }
}

// The first entry, 源数据, has no cities, and every later province must have at least one. 深圳 is
// listed under 广东.
TEST(CustomFieldsForm, ProvinceChoicesLeadToTheirCities)
{
    const QStringList provinces = TCustomFieldsForm::Provinces();
    ASSERT_FALSE(provinces.isEmpty());
    EXPECT_EQ(provinces.first(), u"源数据"_s);
    EXPECT_TRUE(TCustomFieldsForm::Cities(u"源数据"_s).isEmpty());
    for (const QString& province : provinces.mid(1))
        EXPECT_FALSE(TCustomFieldsForm::Cities(province).isEmpty()) << province.toStdString();
    EXPECT_TRUE(TCustomFieldsForm::Cities(u"广东"_s).contains(u"深圳"_s));
}

// Two added-column choices save and read back. With them still set, changing SellOut_Add to 2
// makes Save fail, and the copy stays as it was.
TEST(CustomFieldsForm, AddedColumnsRoundTrip)
{
    TSettings settings;
    TAddFieldsForm form = TAddFieldsForm::Load(settings);
    form.choices[TOption::BabyLink_Add] = 2;
    form.choices[TOption::WangWang_Add] = 1;
    ASSERT_TRUE(form.Save(settings));
    EXPECT_EQ(settings.Int(TOption::BabyLink_Add), 2);
    EXPECT_EQ(settings.Int(TOption::WangWang_Add), 1);
    form.choices[TOption::SellOut_Add] = 2;
    TSettings copy = settings;
    EXPECT_FALSE(form.Save(copy));
    EXPECT_TRUE(copy == settings);
}

} // namespace
