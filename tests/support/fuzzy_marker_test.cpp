/*
 * Checks the fuzzy marker helpers, which turn a marker into a pattern according to flag bits and
 * then cut or replace its matches in a text. PrepareFuzzyPattern rewrites the marker in place into
 * that pattern. FuzzyReplace, CutAtPattern and ReplaceBetween are checked through their results on
 * short texts, with replaced spans written as '#' or '-' so the cut points stand out.
 */
#include "support/fuzzy_marker.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(FuzzyMarkerTest, PrepareBuildsPatternOfTheMarker)
{
    QString text = u"abc"_s;
    QString marker = u"a. b"_s;
    // With IgnoreSpaces, each gap between marker characters becomes "[ ]*" and the space in the
    // marker itself is dropped. The dot is escaped, so it matches only a dot.
    ASSERT_TRUE(PrepareFuzzyPattern(text, marker, IgnoreSpaces));
    EXPECT_EQ(marker, u"a[ ]*\\.[ ]*b"_s);
    marker = u"a\r\nb"_s;
    ASSERT_TRUE(PrepareFuzzyPattern(text, marker, IgnoreBreaks | IgnoreSpaces));
    // With breaks ignored as well, the CR LF pair is dropped and each gap becomes "\s*", which
    // covers spaces and breaks alike.
    EXPECT_EQ(marker, u"a\\s*b"_s);
}

// One row of the parameterised table. Its name labels the case in gtest output through PrintTo and
// through the instantiation's name generator, so each name must be unique and a valid identifier.
struct TFuzzyCase
{
    const char* name;
    const char16_t* text;
    const char16_t* marker;
    TFuzzyFlags flags;
    const char16_t* expected;
    friend void PrintTo(const TFuzzyCase& c, std::ostream* os) { *os << c.name; }
};

class FuzzyReplaceTest : public testing::TestWithParam<TFuzzyCase>
{
};

TEST_P(FuzzyReplaceTest, Replaces)
{
    const TFuzzyCase& c = GetParam();
    EXPECT_EQ(FuzzyReplace(QStringView(c.text), QStringView(c.marker), u"#", c.flags),
              QString::fromUtf16(c.expected));
}

// Without IgnoreCase, matching is case sensitive. IgnoreWidth lets full-width letters and the
// ideographic full stop match, and the original full-width text is what gets replaced.
// IgnoreSpaces skips only ASCII spaces between characters, so the ideographic space stays in the
// result. Pattern characters in a marker match only themselves. An empty marker leaves the text
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, FuzzyReplaceTest,
    testing::Values(
        TFuzzyCase{"Exact", u"Sale sale", u"sale", 0, u"Sale #"},
        TFuzzyCase{"IgnoreCase", u"Sale sale", u"SALE", IgnoreCase, u"# #"},
        TFuzzyCase{"IgnoreWidthKeepsOriginalText", u"ＳＡＬＥ。x", u"SALE.", IgnoreWidth, u"#x"},
        TFuzzyCase{"IgnoreSpacesBetweenCharacters", u"包 邮　啦 包邮", u"包邮", IgnoreSpaces,
                   u"#　啦 #"},
        TFuzzyCase{"SpacesInMarkerDropped", u"freeship", u"free ship", IgnoreSpaces, u"#"},
        TFuzzyCase{"IgnoreBreaksAndSpaces", u"free\r\n ship!", u"freeship",
                   IgnoreSpaces | IgnoreBreaks, u"#!"},
        TFuzzyCase{"PatternCharactersAreLiteral", u"a.b axb (c)|$ 50%", u"a.b", 0,
                   u"# axb (c)|$ 50%"},
        TFuzzyCase{"AlternationAndAnchorsAreLiteral", u"x|y $", u"x|y $", 0, u"#"},
        TFuzzyCase{"EmptyMarkerUnchanged", u"abc", u"", 0, u"abc"},
        TFuzzyCase{"NoMatchUnchanged", u"abc", u"z", IgnoreCase, u"abc"}),
    [](const testing::TestParamInfo<TFuzzyCase>& info) { return std::string(info.param.name); });

// The flag after the marker picks the side of the first match: true keeps the text after it, false
// the text before it. KeepMarker leaves the matched marker on the kept side. A marker that is not
// found returns the whole text.
TEST(FuzzyMarkerTest, CutAtPattern)
{
    const QString text = u"head<!--X-->tail<!--X-->end"_s;
    EXPECT_EQ(CutAtPattern(text, u"<!--x-->", true, IgnoreCase), u"tail<!--X-->end"_s);
    EXPECT_EQ(CutAtPattern(text, u"<!--x-->", true, IgnoreCase | KeepMarker),
              u"<!--X-->tail<!--X-->end"_s);
    EXPECT_EQ(CutAtPattern(text, u"<!--X-->", false, 0), u"head"_s);
    EXPECT_EQ(CutAtPattern(text, u"<!--X-->", false, KeepMarker), u"head<!--X-->"_s);
    EXPECT_EQ(CutAtPattern(text, u"nothing", false, 0), text);
}

// Each start is paired with the next end after it, and the span from start to end becomes the
// replacement. The markers are included in the span unless that side has KeepMarker.
TEST(FuzzyMarkerTest, ReplaceBetweenPairsStartsWithEnds)
{
    EXPECT_EQ(ReplaceBetween(u"a[x]b[y]c", u"[", u"]", 0, 0, u"-"), u"a-b-c"_s);
    EXPECT_EQ(ReplaceBetween(u"a[x]b[y]c", u"[", u"]", KeepMarker, KeepMarker, u"-"),
              u"a[-]b[-]c"_s);
    EXPECT_EQ(ReplaceBetween(u"a[x]b", u"[", u"]", KeepMarker, 0, u"-"), u"a[-b"_s);
    EXPECT_EQ(ReplaceBetween(u"a[x]b", u"[", u"]", 0, KeepMarker, u"-"), u"a-]b"_s);
    // Two starts and one end after both: only the first start forms a pair.
    EXPECT_EQ(ReplaceBetween(u"S1 S2 E rest", u"S", u"E", 0, 0, u"-"), u"- rest"_s);
    // With both markers kept, only the text between the first S and the E is replaced, so the
    // second S is swallowed.
    EXPECT_EQ(ReplaceBetween(u"S1 S2 E rest", u"S", u"E", KeepMarker, KeepMarker, u"-"),
              u"S-E rest"_s);
    // An end before any start forms no pair; an unpaired start is left alone.
    EXPECT_EQ(ReplaceBetween(u"E S", u"S", u"E", 0, 0, u"-"), u"E S"_s);
    // An empty start marker forms no pair, so the text stays as it is.
    EXPECT_EQ(ReplaceBetween(u"abc", u"", u"c", 0, 0, u"-"), u"abc"_s);
    // Each marker is prepared with its own flags.
    EXPECT_EQ(ReplaceBetween(u"<B>x</b>y", u"<b>", u"</b>", IgnoreCase, 0, u""), u"y"_s);
}

} // namespace
