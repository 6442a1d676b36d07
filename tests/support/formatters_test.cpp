/*
 * Checks the small text helpers from the formatters and money headers by calling each with fixed
 * input and comparing the exact string, number or date it returns. Each test stands alone.
 * MakeUniqueName gives a new value on every call, so its test checks the shape of the value and
 * that two calls differ.
 */
#include "support/formatters.h"
#include "support/money.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "test_support.h"

using namespace shopharvest;

namespace {

// Below 1024 the count is printed whole, followed by the unit text with its trailing space. From
// 1024 up it is divided into the largest unit it reaches and shown with two decimals, e.g. 1536 /
// 1024 = 1.50KB.
TEST(FormattersTest, FormatByteSize)
{
    EXPECT_EQ(FormatByteSize(0), u"0Byte(s) "_s);
    EXPECT_EQ(FormatByteSize(1023), u"1023Byte(s) "_s);
    EXPECT_EQ(FormatByteSize(1024), u"1.00KB"_s);
    EXPECT_EQ(FormatByteSize(1536), u"1.50KB"_s);
    EXPECT_EQ(FormatByteSize(1048576), u"1.00MB"_s);
    EXPECT_EQ(FormatByteSize(1073741824), u"1.00GB"_s);
    // Five gigabytes plus a quarter is 5.25 after division by 1073741824, so the gigabyte stays
    // the unit above one.
    EXPECT_EQ(FormatByteSize(5LL * 1073741824 + 1073741824 / 4), u"5.25GB"_s);
}

// The input is a count of hundredths as text. Trailing zero decimals are dropped (1200 gives 12,
// not 12.00), and text that is not a number, or is empty, gives 0.
TEST(FormattersTest, HundredthsToAmount)
{
    EXPECT_EQ(HundredthsToAmount(u"12345"), u"123.45"_s);
    EXPECT_EQ(HundredthsToAmount(u"1200"), u"12"_s);
    EXPECT_EQ(HundredthsToAmount(u"5"), u"0.05"_s);
    EXPECT_EQ(HundredthsToAmount(u"0"), u"0"_s);
    EXPECT_EQ(HundredthsToAmount(u"abc"), u"0"_s);
    EXPECT_EQ(HundredthsToAmount(u""), u"0"_s);
    // -250 hundredths is -2.50, shown with the trailing zero dropped and the sign kept.
    EXPECT_EQ(HundredthsToAmount(u"-250"), u"-2.5"_s);
}

// TMoney counts ten-thousandths, so 12.5 is 125000 units. Parsing trims spaces and accepts a bare
// leading point, but rejects a comma, empty text and a value too large for the units.
TEST(MoneyTest, ParseFormatRound)
{
    EXPECT_EQ(ParseMoney(u" 12.5 ")->units, 125000);
    // 0.00015 is 1.5 units, which rounds to 2.
    EXPECT_EQ(ParseMoney(u"0.00015")->units, 2); // half away from zero at the fifth decimal
    EXPECT_EQ(ParseMoney(u"-.5")->units, -5000);
    EXPECT_FALSE(ParseMoney(u"1,5").has_value());
    EXPECT_FALSE(ParseMoney(u"").has_value());
    EXPECT_FALSE(ParseMoney(u"99999999999999999999").has_value());
    EXPECT_EQ(FormatMoney(TMoney{1234500}), u"123.45"_s);
    EXPECT_EQ(FormatMoney(TMoney{-5000}), u"-0.5"_s);
    // 123450 units is 12.345; rounding to the cent gives 12.35, while 123449 drops to 12.34.
    EXPECT_EQ(RoundToCent(TMoney{123450}).units, 123500); // 12.345 -> 12.35
    EXPECT_EQ(RoundToCent(TMoney{123449}).units, 123400);
}

// Counts like a spreadsheet column: the last letter steps on, z wraps to a and carries, and a
// carry past the first letter adds one more letter. The flag picks lower or upper case, and empty
// input gives the first letter.
TEST(FormattersTest, NextLetterName)
{
    EXPECT_EQ(NextLetterName(u"a", true), u"b"_s);
    EXPECT_EQ(NextLetterName(u"az", true), u"ba"_s);
    EXPECT_EQ(NextLetterName(u"zz", true), u"aaa"_s);
    EXPECT_EQ(NextLetterName(u"AZ", false), u"BA"_s);
    EXPECT_EQ(NextLetterName(u"", true), u"a"_s);
}

TEST(FormattersTest, PadLeftWith)
{
    EXPECT_EQ(PadLeftWith(u"7", u"0", 3), u"007"_s);
    // Three characters are missing, so the fill is repeated ceil(3 / 2) = 2 times whole. The
    // result is five characters; it is not cut back to the width.
    EXPECT_EQ(PadLeftWith(u"7", u"ab", 4), u"abab7"_s); // ceil(3 / 2) repeats
    EXPECT_EQ(PadLeftWith(u"1234", u"0", 3), u"1234"_s);
    // An empty fill can add nothing, so the text comes back as it was.
    EXPECT_EQ(PadLeftWith(u"7", u"", 3), u"7"_s);
}

// Accepts dashes or slashes in the date, unpadded fields, a missing time (taken as midnight) and a
// dot between hour and minute. An impossible month, or text that is no date, gives the fallback
// unchanged.
TEST(FormattersTest, ParseDateTimeLoose)
{
    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
    EXPECT_EQ(ParseDateTimeLoose(u"2024-05-01 08:30:15", fallback),
              QDateTime(QDate(2024, 5, 1), QTime(8, 30, 15)));
    EXPECT_EQ(ParseDateTimeLoose(u"2024/5/1 8:30", fallback),
              QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
    EXPECT_EQ(ParseDateTimeLoose(u"2024/5/1", fallback), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_EQ(ParseDateTimeLoose(u"2024-5-1 8.30", fallback),
              QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
    EXPECT_EQ(ParseDateTimeLoose(u"2024-13-01", fallback), fallback);
    EXPECT_EQ(ParseDateTimeLoose(u"soon", fallback), fallback);
}

TEST(FormattersTest, FormatDateTimeWithSeparator)
{
    const QDateTime when(QDate(2024, 5, 1), QTime(8, 30, 15));
    EXPECT_EQ(FormatDateTimeWithSeparator(u"yyyy-MM-dd HH:mm:ss", when), u"2024-05-01 08:30:15"_s);
    EXPECT_EQ(FormatDateTimeWithSeparator(u"HH.mm.ss", when), u"08.30.15"_s);
}

// Only the form is fixed, 32 lower-case hex digits, so the test checks that form and that a second
// call gives a different name.
TEST(FormattersTest, MakeUniqueNameIs32LowerHexDigits)
{
    const QString first = MakeUniqueName();
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(first).hasMatch())
        << first.toStdString();
    EXPECT_NE(first, MakeUniqueName());
}

TEST(FormattersTest, ExtractImageSource)
{
    // The source is found in an img src, a background attribute or a CSS url(), with or without
    // quotes, and surrounding spaces are trimmed.
    EXPECT_EQ(ExtractImageSource(u"<IMG class=a src=\" http://x/a.jpg \">"), u"http://x/a.jpg"_s);
    EXPECT_EQ(ExtractImageSource(u"<td background=\"b.png\">"), u"b.png"_s);
    EXPECT_EQ(ExtractImageSource(u"<div style=\"background-image: url('c.gif')\">"), u"c.gif"_s);
    EXPECT_EQ(ExtractImageSource(u"<div style=\"background:url(d.jpg) no-repeat\">"), u"d.jpg"_s);
    EXPECT_EQ(ExtractImageSource(u"<p>no image</p>"), QString());
}

} // namespace
