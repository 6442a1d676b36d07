// The range filters of the custom fields: the range test over amounts, counts and times, the
// range texts, and the filters as the settings hold them.
#include "rules/range_filter.h"

#include <gtest/gtest.h>

#include "config/settings.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Parses an amount text; every caller passes a text that reads as an amount.
TMoney M(const char16_t* text)
{
    return ParseMoney(QStringView(text)).value();
}

// A range text and the values to test against it, each with whether the range keeps it.
struct TRangeCase
{
    const char* name;
    const char16_t* range;
    std::vector<std::pair<const char16_t*, bool>> values; // value, kept
};

// Each text must parse, keep and refuse its values as listed, and come back unchanged through
// NumberRangeText, with the same spacing and join word. Bounds are exact: ">10" refuses 10 and
// keeps 10.0001. The empty text is the off range and keeps any value.
TEST(RangeFilter, RangeTextsKeepTheirValues)
{
    const TRangeCase cases[] = {
        {"> 10 and <= 20",
         u">10 并且 <=20",
         {{u"10", false}, {u"10.0001", true}, {u"20", true}, {u"20.5", false}}},
        {"< 5 alone", u"<5", {{u"4", true}, {u"5", false}, {u"6", false}}},
        {">= 100 or < 10",
         u">=100 或者 <10",
         {{u"9.99", true}, {u"10", false}, {u"99", false}, {u"100", true}}},
        {"<= 3 and >= 1",
         u"<=3 并且 >=1",
         {{u"0", false}, {u"1", true}, {u"3", true}, {u"4", false}}},
        {"< 5 or > 8", u"<5 或者 >8", {{u"5", false}, {u"8", false}, {u"9", true}, {u"1", true}}},
        {"empty text is off", u"", {{u"-1", true}, {u"1000000", true}}},
    };
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto range = ParseNumberRange(c.range);
        ASSERT_TRUE(range) << range.ErrorText().toStdString();
        for (const auto& [value, kept] : c.values) {
            SCOPED_TRACE(QString::fromUtf16(value).toStdString());
            EXPECT_EQ(range.Value().Keeps(M(value)), kept);
        }
        EXPECT_EQ(NumberRangeText(range.Value()), QString::fromUtf16(c.range));
    }
}

// These texts must be refused: a number with no operator, an operator with no number or with a
// word instead, a join word other than 并且 or 或者, and a second operator pointing the same way as
// the first. So must a text with words after the second value and a join with nothing after it.
// Each error must quote the text.
TEST(RangeFilter, RangeTextsThatDoNotRead)
{
    const char16_t* bad[] = {u"10",
                             u">",
                             u">abc",
                             u">10 和 <20",
                             u">10 并且 >20",
                             u"<10 或者 <=20",
                             u">10 并且 <20 多",
                             u">10 并且"};
    for (const char16_t* text : bad) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        const auto range = ParseNumberRange(text);
        ASSERT_FALSE(range);
        EXPECT_TRUE(range.ErrorText().contains(QString::fromUtf16(text)));
    }
}

// The second operator's index is read against the first operator. After op1 1 or 2 (> or >=), 0
// and 1 give < and <=. After op1 3 or 4 (< or <=), they give > and >=.
TEST(RangeFilter, SecondOperatorLooksTheOtherWay)
{
    EXPECT_EQ(SecondOperatorText(1, 0), u"<"_s);
    EXPECT_EQ(SecondOperatorText(2, 1), u"<="_s);
    EXPECT_EQ(SecondOperatorText(3, 0), u">"_s);
    EXPECT_EQ(SecondOperatorText(4, 1), u">="_s);
}

TEST(RangeFilter, FiltersOfTheSettings)
{
    // Fresh settings leave every filter off. In the codes set below, op1 1 is >, 2 is >= and 3 is
    // <. Join 1 is 并且 and 2 is 或者. Op2 0 and 1 are the strict and the inclusive operator facing
    // opposite to op1.
    TSettings settings;
    for (TItemFilter filter :
         {TItemFilter::Created, TItemFilter::Sold, TItemFilter::Price, TItemFilter::Stock})
        EXPECT_FALSE(FilterIsOn(settings, filter));

    // Sold count "<" 5: counts are compared as amounts.
    settings.SetInt(TOption::SellOut_op1, 3);
    settings.SetInt(TOption::SellOut_num1, 5);
    EXPECT_TRUE(FilterIsOn(settings, TItemFilter::Sold));
    EXPECT_TRUE(FilterKeeps(settings, TItemFilter::Sold, qint64(4)));
    EXPECT_FALSE(FilterKeeps(settings, TItemFilter::Sold, qint64(5)));

    // Price "> 10 并且 <= 20" with decimals.
    settings.SetInt(TOption::Baby_op1, 1);
    settings.SetMoney(TOption::Baby_num1, M(u"10"));
    settings.SetInt(TOption::Baby_join, 1);
    settings.SetInt(TOption::Baby_op2, 1);
    settings.SetMoney(TOption::Baby_num2, M(u"20"));
    EXPECT_FALSE(FilterKeeps(settings, TItemFilter::Price, M(u"10")));
    EXPECT_TRUE(FilterKeeps(settings, TItemFilter::Price, M(u"19.99")));
    EXPECT_FALSE(FilterKeeps(settings, TItemFilter::Price, M(u"20.5")));

    // Stock ">= 100 或者 < 10".
    settings.SetInt(TOption::Number_op1, 2);
    settings.SetInt(TOption::Number_num1, 100);
    settings.SetInt(TOption::Number_join, 2);
    settings.SetInt(TOption::Number_op2, 0);
    settings.SetInt(TOption::Number_num2, 10);
    // With 或者, 9 passes the "< 10" side and 100 the ">= 100" side, while 50 fails both.
    EXPECT_TRUE(FilterKeeps(settings, TItemFilter::Stock, qint64(9)));
    EXPECT_FALSE(FilterKeeps(settings, TItemFilter::Stock, qint64(50)));
    EXPECT_TRUE(FilterKeeps(settings, TItemFilter::Stock, qint64(100)));
}

// The date and time keys are joined into one point for each bound: from 8:30 on the first date,
// inclusive, up to midnight of the second date, exclusive. So a second before the start is refused
// and a second before the end is kept.
TEST(RangeFilter, TimeFiltersJoinDateAndTime)
{
    TSettings settings;
    settings.SetInt(TOption::Createtime_op1, 2); // >=
    settings.SetDate(TOption::Createtime_Date1, QDate(2024, 5, 6));
    settings.SetTime(TOption::Createtime_Time1, QTime(8, 30, 0));
    settings.SetInt(TOption::Createtime_join, 1);
    settings.SetInt(TOption::Createtime_op2, 0); // <
    settings.SetDate(TOption::Createtime_Date2, QDate(2024, 6, 1));
    settings.SetTime(TOption::Createtime_Time2, QTime(0, 0, 0));
    EXPECT_TRUE(IsTimeFilter(TItemFilter::Created));
    EXPECT_FALSE(IsTimeFilter(TItemFilter::Price));
    const struct
    {
        QDateTime time;
        bool kept;
    } cases[] = {
        {QDateTime(QDate(2024, 5, 6), QTime(8, 29, 59)), false},
        {QDateTime(QDate(2024, 5, 6), QTime(8, 30, 0)), true},
        {QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59)), true},
        {QDateTime(QDate(2024, 6, 1), QTime(0, 0, 0)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(FilterKeeps(settings, TItemFilter::Created, c.time), c.kept);
    }
    // The other time filters have their own keys.
    EXPECT_TRUE(FilterKeeps(settings, TItemFilter::Listed, cases[0].time));
}

// Each filter's name maps back to the same filter, and its label ends with a full-width colon. An
// unknown name gives no filter.
TEST(RangeFilter, NamesOfTheFilters)
{
    for (TItemFilter filter :
         {TItemFilter::Created, TItemFilter::Listed, TItemFilter::Modified, TItemFilter::Delisted,
          TItemFilter::Sold, TItemFilter::Stock, TItemFilter::Price}) {
        EXPECT_EQ(FilterFromName(FilterName(filter)), filter);
        EXPECT_TRUE(FilterLabel(filter).endsWith(u'：'));
    }
    EXPECT_FALSE(FilterFromName(u"weight").has_value());
}

} // namespace
