/*
 * Unit tests that fix the behaviour of the text and text-list helpers with literal inputs and
 * expected outputs. The ReplaceText cases run through a parameterised suite: each TReplaceCase row
 * becomes one named test, and its name is also what a failure prints. The other tests call each
 * helper directly. They cover entity and numeric-reference decoding, 1-based searching, splitting
 * and joining with QStringList, character filters, pattern escaping, tag stripping, CSV and HTML
 * quoting, and list lookups and cleanup. SplitToList and LineClean reuse one list across calls, so
 * each expectation there depends on the calls before it.
 */
#include "support/text.h"
#include "support/text_list.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace shopharvest;

namespace {

// One row of the ReplaceText table: the input, the text to find, its replacement, whether case
// counts, and the expected result. name supplies both the test's name suffix (through the
// instantiation's lambda) and what PrintTo shows on failure, so it must be unique and usable as a
// test name.
struct TReplaceCase
{
    const char* name;
    const char16_t* text;
    const char16_t* find;
    const char16_t* replacement;
    bool caseSensitive;
    const char16_t* expected;
    // Found by argument-dependent lookup, so a failing row prints its name rather than raw pointer
    // values.
    friend void PrintTo(const TReplaceCase& c, std::ostream* os) { *os << c.name; }
};

class ReplaceTextTest : public testing::TestWithParam<TReplaceCase>
{
};

TEST_P(ReplaceTextTest, Replaces)
{
    const TReplaceCase& c = GetParam();
    // Each char16_t pointer is read up to its terminating null through QStringView, so the table
    // literals are compared without building QStrings first.
    EXPECT_EQ(ReplaceText(QStringView(c.text), QStringView(c.find), QStringView(c.replacement),
                          c.caseSensitive),
              QString::fromUtf16(c.expected));
}

// Worked rows: NotRescanned turns each of the three "a" into "aa" without searching the inserted
// text again, giving six; OnlyAsciiFoldsCase shows ignoring case folds only ASCII letters, so "Ä"
// does not match "ä"; NoSplitOfSurrogatePair searches for the low half of the pair that encodes
// U+1F600, and a match inside the pair is refused, so the emoji stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTextTest,
    testing::Values(TReplaceCase{"IgnoresAsciiCase", u"AbcABC", u"abc", u"x", false, u"xx"},
                    TReplaceCase{"CaseSensitive", u"AbcABC", u"ABC", u"x", true, u"Abcx"},
                    TReplaceCase{"OnlyAsciiFoldsCase", u"ÄäÄ", u"ä", u"x", false, u"ÄxÄ"},
                    TReplaceCase{"NotRescanned", u"aaa", u"a", u"aa", false, u"aaaaaa"},
                    TReplaceCase{"Shrinks", u"a--b--c", u"--", u"", false, u"abc"},
                    TReplaceCase{"EmptyFindUnchanged", u"abc", u"", u"x", false, u"abc"},
                    TReplaceCase{"CjkText", u"红色连衣裙红色", u"红色", u"蓝", false,
                                 u"蓝连衣裙蓝"},
                    TReplaceCase{"NoSplitOfSurrogatePair", u"\U0001F600x", u"\xDE00", u"y", true,
                                 u"\U0001F600x"}),
    [](const testing::TestParamInfo<TReplaceCase>& info) { return std::string(info.param.name); });

// "&amp;amp;lt;" needs two passes: the first gives "&amp;lt;", the second "&lt;", and the loop
// stops once the find text is gone.
TEST(TextTest, ReplaceRepeatedlyDecodesDoubleEscapes)
{
    EXPECT_EQ(ReplaceTextRepeatedly(u"&amp;amp;lt;", u"&amp;", u"&", false),
              QStringLiteral("&lt;"));
    // A replacement that holds the find text would never end: it is done once.
    EXPECT_EQ(ReplaceTextRepeatedly(u"ab", u"a", u"aa", false), QStringLiteral("aab"));
}

TEST(TextTest, DecodeNamedEntitiesInOrder)
{
    // &amp; is decoded before &lt;, so "&amp;lt;" ends as "<"; &nbsp; is removed outright rather
    // than turned into a space, which is why "c" follows ">" directly.
    EXPECT_EQ(DecodeNamedEntities(u"a&amp;lt;b&gt;&nbsp;c&quot;&times;&hellip;"), u"a<b>c\"×…"_s);
    EXPECT_EQ(DecodeNamedEntities(u"&AMP;amp;"), u"&AMP;amp;"_s); // found only in its own case
    EXPECT_EQ(DecodeNamedEntities(u"&amp;x&AMP;"), u"&x&"_s);     // then every case is replaced
    EXPECT_EQ(DecodeNamedEntities(u"no entities"), u"no entities"_s);
}

TEST(TextTest, DecodeNumericReferences)
{
    // Decimal, lower-case "x" hex and upper-case "X" hex forms all decode.
    EXPECT_EQ(DecodeNumericReferences(u"&#23567;&#x5E97;&#X41;"), u"小店A"_s);
    EXPECT_EQ(DecodeNumericReferences(u"&#128512;"), u"😀"_s); // beyond the UTF-16 unit
    // Not references: no number, no semicolon, zero, beyond Unicode, too long.
    EXPECT_EQ(DecodeNumericReferences(u"&#;&#12&#0;&#x110000;&#0000000065;"),
              u"&#;&#12&#0;&#x110000;&#0000000065;"_s);
}

// Positions are 1-based and 0 means not found: "b" in "abcb" is at 2 from position 1 and at 4 from
// position 3. The optional fourth argument limits how much of the text is searched.
// CountOccurrences counts non-overlapping matches, so "aaaa" holds "aa" twice, not three times,
// and an empty pattern counts 0.
TEST(TextTest, PosFromAndCount)
{
    EXPECT_EQ(PosFrom(u"b", u"abcb", 1), 2);
    EXPECT_EQ(PosFrom(u"b", u"abcb", 3), 4);
    EXPECT_EQ(PosFrom(u"b", u"abcb", 3, 3), 0); // only "abc" is searched
    EXPECT_EQ(PosFrom(u"x", u"abcb", 1), 0);
    EXPECT_EQ(CountOccurrences(u"aaaa", u"aa"), 2);
    EXPECT_EQ(CountOccurrences(u"abc", u""), 0);
}

// Each call replaces the list's contents, so "old" is gone after the first. A trailing separator
// adds no empty last item, true keeps the separator on every piece but the last, "and" matches
// "AND" regardless of case, and CR LF, CR and LF split lines as well as the separator.
TEST(TextTest, SplitToList)
{
    QStringList list{QStringLiteral("old")};
    SplitToList(u"a;b;", u";", list);
    EXPECT_EQ(list, (QStringList{u"a"_s, u"b"_s}));
    SplitToList(u"a;b", u";", list, true);
    EXPECT_EQ(list, (QStringList{u"a;"_s, u"b"_s}));
    SplitToList(u"1AND2and3", u"and", list);
    EXPECT_EQ(list, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    SplitToList(u"a\r\nb;c\rd\ne", u";", list);
    EXPECT_EQ(list, (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
    SplitToList(u"a;;", u";", list); // "a", "", then the final empty line is dropped
    EXPECT_EQ(list, (QStringList{u"a"_s}));
}

// The separator follows every item, the last included, and the list passed in is emptied; joining
// an empty list then gives an empty string.
TEST(TextTest, JoinListEndsWithSeparatorAndEmptiesList)
{
    QStringList list{u"a"_s, u"b"_s};
    EXPECT_EQ(JoinList(list, u";"), QStringLiteral("a;b;"));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(JoinList(list, u";"), QString());
}

TEST(TextTest, CharacterFilters)
{
    // Full-width ASCII letters, digits and punctuation and the ideographic space become their
    // half-width forms; the ideographic full stop is left as it is.
    EXPECT_EQ(ToHalfWidth(u"ＡＢ１！～　x。"), QStringLiteral("AB1!~ x。"));
    EXPECT_EQ(RemoveSpaces(u" a　b "), QStringLiteral("ab"));
    EXPECT_EQ(RemoveBreaks(u"a\r\nb\nc\r"), QStringLiteral("abc"));
    // Tabs are removed, and "&nbsp;" in either case becomes a plain space.
    EXPECT_EQ(RemoveTabsAndNbsp(u"a\tb&NBSP;c&nbsp;"), QStringLiteral("ab c "));
    EXPECT_EQ(RemoveDoubleQuotes(u"\"a\"b"), QStringLiteral("ab"));
    EXPECT_EQ(ReverseText(u"abc"), QStringLiteral("cba"));
    EXPECT_EQ(RemoveTrailing(u"a/", u'/'), QStringLiteral("a"));
    EXPECT_EQ(RemoveTrailing(u"a", u'/'), QStringLiteral("a"));
    EXPECT_EQ(EnsureTrailing(u"a", u'/'), QStringLiteral("a/"));
    EXPECT_EQ(EnsureTrailing(u"a/", u'/'), QStringLiteral("a/"));
    EXPECT_EQ(EmptyToZero(u""), QStringLiteral("0"));
    EXPECT_EQ(EmptyToZero(u"5"), QStringLiteral("5"));
}

TEST(TextTest, PatternEscapesRoundTrip)
{
    const QString raw = QStringLiteral("a\\b(c)[d]/e+f?g.h*i");
    const QString escaped = EscapePatternText(raw);
    EXPECT_EQ(escaped, QStringLiteral("a\\\\b\\(c\\)\\[d\\]\\/e\\+f\\?g\\.h\\*i"));
    EXPECT_EQ(UnescapePatternText(escaped), raw);
}

TEST(TextTest, StripTags)
{
    // Only complete "<...>" runs are removed: a "<" with no closing ">" stays, and so does a lone
    // ">".
    EXPECT_EQ(StripTags(u"<p class=a>Hello <b>world</b></p>!"), QStringLiteral("Hello world!"));
    EXPECT_EQ(StripTags(u"a < b"), QStringLiteral("a < b"));
    EXPECT_EQ(StripTags(u"5 > 3 <i>ok</i>"), QStringLiteral("5 > 3 ok"));
}

TEST(TextTest, CsvAndHtmlQuoting)
{
    // The field is always wrapped in double quotes; true doubles each inner quote, false leaves it
    // single.
    EXPECT_EQ(QuoteCsvField(u"a\"b", true), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteCsvField(u"a\"b", false), QStringLiteral("\"a\"b\""));
    // Tag names, attribute names and unquoted values are lower-cased and the values wrapped in
    // double quotes ("Item" becomes "item"); an attribute that is already quoted is left alone.
    EXPECT_EQ(QuoteHtmlAttributes(u"<DIV CLASS=Item ID=x>t</DIV>"),
              QStringLiteral("<div class=\"item\" id=\"x\">t</div>"));
    EXPECT_EQ(QuoteHtmlAttributes(u"<a href=\"u\">"), QStringLiteral("<a href=\"u\">"));
}

TEST(TextListTest, Lookups)
{
    // ListContainsAny is true when the text contains any non-empty line, since an empty line would
    // match everything. ListEitherContains also accepts a line that contains the text ("红" inside
    // "红色") or text that contains a line ("Dresses"). ListHasLine compares exactly, case included,
    // while ListIndexOfText ignores case and gives a 0-based index, or -1.
    const QStringList list{u"红色"_s, u""_s, u"Dress"_s};
    EXPECT_TRUE(ListContainsAny(list, u"新款红色裙"));
    EXPECT_FALSE(ListContainsAny(list, u"blue")); // the empty line never counts
    EXPECT_TRUE(ListEitherContains(list, u"红"));
    EXPECT_TRUE(ListEitherContains(list, u"Dresses"));
    EXPECT_FALSE(ListEitherContains(list, u"blue"));
    EXPECT_TRUE(ListHasLine(list, u"Dress"));
    EXPECT_FALSE(ListHasLine(list, u"dress"));
    EXPECT_EQ(ListIndexOfText(list, u"dRESS"), 2);
    EXPECT_EQ(ListIndexOfText(list, u"none"), -1);
}

TEST(TextListTest, FindLineInTextNormalisesBothSides)
{
    // With all three options on, the full-width line "ｓａｌｅ 。" matches "big SALE. now" because both
    // sides are normalised the same way; with none, nothing matches. The empty first line is never
    // returned. With case and spaces ignored, "New In" matches "newin".
    const QStringList list{u""_s, u"ｓａｌｅ 。"_s, u"New In"_s};
    EXPECT_EQ(FindLineInText(list, u"big SALE. now", {true, true, true}), list[1]);
    EXPECT_EQ(FindLineInText(list, u"big SALE. now", {}), QString());
    EXPECT_EQ(FindLineInText(list, u"newin today", {.ignoreCase = true, .ignoreSpaces = true}),
              list[2]);
}

TEST(TextListTest, LineClean)
{
    // RemoveDuplicateLines keeps the first of each line in order and drops later copies, the
    // second empty line included. DeleteLastEmptyLine removes only one trailing empty line, and
    // DeleteEmptyLines removes every one.
    QStringList list{u"a"_s, u""_s, u"b"_s, u"a"_s, u""_s};
    RemoveDuplicateLines(list);
    EXPECT_EQ(list, (QStringList{u"a"_s, u""_s, u"b"_s}));
    list.append(QString());
    DeleteLastEmptyLine(list);
    EXPECT_EQ(list, (QStringList{u"a"_s, u""_s, u"b"_s}));
    DeleteEmptyLines(list);
    EXPECT_EQ(list, (QStringList{u"a"_s, u"b"_s}));
}

} // namespace
