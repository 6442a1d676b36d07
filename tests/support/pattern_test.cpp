/*
 * Checks the pattern helpers. ExtractByPattern runs a pattern over a subject and writes a template
 * for each match, with TExtractOptions choosing which matches are kept and how they are joined.
 * MatchesPattern, PatternPos, ReplaceByPattern and CollectMatches cover testing, positions,
 * replacing and spans. Compiled patterns are cached and shared among threads, literal "A.*?B"
 * patterns take their own search path, and a bad or runaway pattern raises TPatternError.
 */
#include "support/pattern.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

using namespace shopharvest;

namespace {

// One row of the parameterised table. Its name labels the case through PrintTo and the name
// generator, so each name must be unique and a valid identifier.
struct TExtractCase
{
    const char* name;
    const char16_t* subject;
    const char16_t* pattern;
    const char16_t* tmpl;
    TExtractOptions options;
    const char16_t* expected;
    friend void PrintTo(const TExtractCase& c, std::ostream* os) { *os << c.name; }
};

class ExtractByPatternTest : public testing::TestWithParam<TExtractCase>
{
};

// Without joinLines, the pieces run together. With joinLines, CR LF goes between pieces but never
// after the last. secondOnly with a single match gives the first match, and a joined single piece
// has no break.
TEST_P(ExtractByPatternTest, GivesPieces)
{
    const TExtractCase& c = GetParam();
    EXPECT_EQ(ExtractByPattern(QStringView(c.subject), QStringView(c.pattern), QStringView(c.tmpl),
                               c.options),
              QString::fromUtf16(c.expected));
}

constexpr const char16_t* kThree = u"<b>1</b> <b>2</b> <b>3</b>";

// Dot matches across line breaks, and matching is case sensitive. stripBreaks removes breaks
// inside each match before joining. Groups above the pattern's count or above 14, and groups that
// took no part, are empty. ${1} separates a group from a following digit, and a backslash makes
// the next character literal. "$" matches only at the very end and "^" only at the very start. An
// empty match moves one character on, so "x*" over "abc" gives four pieces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractByPatternTest,
    testing::Values(
        TExtractCase{"RunTogether", kThree, u"<b>(.*?)</b>", u"$1", {}, u"123"},
        TExtractCase{"JoinLinesNoTrailingBreak",
                     kThree,
                     u"<b>(.*?)</b>",
                     u"$1",
                     {.joinLines = true},
                     u"1\r\n2\r\n3"},
        TExtractCase{"FirstOnly", kThree, u"<b>(.*?)</b>", u"$1", {.firstOnly = true}, u"1"},
        TExtractCase{"SecondOnly", kThree, u"<b>(.*?)</b>", u"$1", {.secondOnly = true}, u"2"},
        TExtractCase{"SecondOnlyWithOneMatchGivesFirst",
                     u"<b>1</b>",
                     u"<b>(.*?)</b>",
                     u"$1",
                     {.secondOnly = true},
                     u"1"},
        TExtractCase{"SecondOnlyJoinedHasNoBreak",
                     kThree,
                     u"<b>(.*?)</b>",
                     u"$1",
                     {.joinLines = true, .secondOnly = true},
                     u"2"},
        TExtractCase{"NoMatchIsEmpty", kThree, u"<i>(.*?)</i>", u"$1", {}, u""},
        TExtractCase{"QueryValue",
                     u"a=1&keyword=red dress&b=2",
                     u"&keyword=(.*?)&",
                     u"$1",
                     {},
                     u"red dress"},
        TExtractCase{
            "DotSpansLines", u"<li>a\r\nb</li>", u"(<li.*?</li>)", u"$1", {}, u"<li>a\r\nb</li>"},
        TExtractCase{"CaseSensitive", u"<LI>a</LI>", u"(<li.*?</li>)", u"$1", {}, u""},
        TExtractCase{"StripBreaksThenJoin",
                     u"<img\r\nsrc=a><IMG\nsrc=b>",
                     u"(<(img|IMG).*?>)",
                     u"$1",
                     {.joinLines = true, .stripBreaks = true},
                     u"<imgsrc=a>\r\n<IMGsrc=b>"},
        TExtractCase{"GroupAboveCountIsEmpty", u"ab", u"(a)(b)", u"[$3][$2][$1]", {}, u"[][b][a]"},
        TExtractCase{"GroupAboveFourteenIsEmpty", u"ab", u"(a)", u"$15|$14|$0", {}, u"||a"},
        TExtractCase{"BracedGroupAndLiteralDigit", u"ab", u"(a)(b)", u"${1}0$2", {}, u"a0b"},
        TExtractCase{"UnsetGroupIsEmpty", u"b", u"(a)?(b)", u"[$1$2]", {}, u"[b]"},
        TExtractCase{"BackslashMakesLiteral", u"ab", u"(a)b", u"\\$1\\\\$1$", {}, u"$1\\a$"},
        TExtractCase{"DollarOnlyAtVeryEnd", u"ab\n", u"b$", u"x", {}, u""},
        TExtractCase{"DollarAtEnd", u"ab", u"b$", u"x", {}, u"x"},
        TExtractCase{"CaretOnlyAtStart", u"a\nb", u"^b", u"x", {}, u""},
        TExtractCase{"EmptyMatchesAdvanceOneCharacter", u"abc", u"x*", u"-", {}, u"----"},
        TExtractCase{"LazyCountedRepeat", u"aaaa", u"(a{2,3}?)", u"[$1]", {}, u"[aa][aa]"},
        TExtractCase{"CjkClass", u"红,蓝，绿", u"([^,，]+)", u"<$1>", {}, u"<红><蓝><绿>"}),
    [](const testing::TestParamInfo<TExtractCase>& info) { return std::string(info.param.name); });

// An empty subject returns before the pattern is compiled, so a broken pattern raises only when
// there is text to match.
TEST(ExtractByPatternTest, EmptySubjectDoesNotCompileThePattern)
{
    EXPECT_EQ(ExtractByPattern(u"", u"(unclosed", u"$1"), QString());
    EXPECT_THROW(ExtractByPattern(u"x", u"(unclosed", u"$1"), TPatternError);
}

TEST(ExtractByPatternTest, CompileErrorNamesThePattern)
{
    // MatchesPattern also throws on a compile error, and the message carries the pattern text.
    try {
        MatchesPattern(u"text", u"a[b");
        FAIL() << "no error raised";
    } catch (const TPatternError& error) {
        EXPECT_TRUE(error.Message().contains(u"a[b")) << error.what();
    }
}

TEST(ExtractByPatternTest, CatastrophicPatternHitsTheLimitInsteadOfHanging)
{
    const QString subject = QString(30, u'a') + u'!';
    // "(a|a?)+$" over thirty a's and a "!" has very many ways to split the run before it fails.
    // The match limit stops the search, and the stop surfaces as TPatternError rather than as a
    // result.
    EXPECT_THROW(ExtractByPattern(subject, u"^(a|a?)+$", u"$0"), TPatternError);
}

TEST(ExtractElementBodiesTest, TakesBodiesOfBalancedElements)
{
    const QString page = QStringLiteral("<ul><li class=\"x\">one</li>\r\n<li><b>two</b></li>"
                                        "<li></li><li id=\"4\">four</li></ul>");
    // Each balanced <li ...> element gives the body after its opening tag. The empty third element
    // adds no piece and no blank line.
    EXPECT_EQ(ExtractElementBodies(page, u"<li", u"</li>", u">", u"<", u"$1", {.joinLines = true}),
              QStringLiteral("one\r\n<b>two</b>\r\nfour"));
    // secondOnly and firstOnly count elements the same way the matches of ExtractByPattern are
    // counted.
    EXPECT_EQ(ExtractElementBodies(page, u"<li", u"</li>", u">", u"<", u"$1", {.secondOnly = true}),
              QStringLiteral("<b>two</b>"));
    EXPECT_EQ(ExtractElementBodies(page, u"<li", u"</li>", u">", u"<", u"$1", {.firstOnly = true}),
              QStringLiteral("one"));
}

TEST(ExtractElementBodiesTest, FirstTagWithNestedBracketsEndsAtItsBalancedEnd)
{
    // The '<' and '>' inside the title are balanced against each other, so the opening tag ends at
    // the '>' after the quote and the body is just "body".
    EXPECT_EQ(
        ExtractElementBodies(u"<li title=\"<b>\">body</li>", u"<li", u"</li>", u">", u"<", u"$1"),
        QStringLiteral("body"));
}

// PatternPos gives the 1-based position of the first match at or after a 1-based start, and 0 when
// there is no match or the start is past the end.
TEST(PatternTest, MatchesAndPositions)
{
    EXPECT_TRUE(MatchesPattern(u"item.htm?id=12", u"id=\\d+"));
    EXPECT_FALSE(MatchesPattern(u"item.htm?id=x", u"id=\\d+"));
    // "b" sits at index 1 and is reported as 2; starting at 3, the next "b" is at 5.
    EXPECT_EQ(PatternPos(u"abcabc", u"b"), 2);
    EXPECT_EQ(PatternPos(u"abcabc", u"b", 3), 5);
    EXPECT_EQ(PatternPos(u"abcabc", u"^a", 4), 0); // "^" is the start of the whole text
    EXPECT_EQ(PatternPos(u"abc", u"x"), 0);
    EXPECT_EQ(PatternPos(u"abc", u"c", 9), 0);
}

// With the flag true, the replacement is a template and $1 is filled in; false inserts it
// literally.
TEST(PatternTest, ReplaceLiteralAndTemplate)
{
    EXPECT_EQ(ReplaceByPattern(u"a1b22c", u"(\\d+)", u"<$1>", true), QStringLiteral("a<1>b<22>c"));
    EXPECT_EQ(ReplaceByPattern(u"a1b22c", u"(\\d+)", u"<$1>", false),
              QStringLiteral("a<$1>b<$1>c"));
    // The empty match of "x*" falls before each character and at the end, so four dashes go in.
    EXPECT_EQ(ReplaceByPattern(u"abc", u"x*", u"-", false), QStringLiteral("-a-b-c-"));
    EXPECT_EQ(ReplaceByPattern(u"abc", u"z", u"-", false), QStringLiteral("abc"));
}

TEST(PatternTest, CollectMatchesGivesSpansOrFalse)
{
    QList<TMatchSpan> spans;
    ASSERT_TRUE(CollectMatches(u"b+", u"abbcb", spans));
    // Spans are (1-based start, length): "bb" at 2 with length 2, then "b" at 5 with length 1.
    EXPECT_EQ(spans, (QList<TMatchSpan>{{2, 2}, {5, 1}}));
    // A pattern that fails to compile gives false instead of throwing, and the list is cleared
    // even though it held spans before.
    EXPECT_FALSE(CollectMatches(u"(", u"abc", spans));
    EXPECT_TRUE(spans.isEmpty());
}

// "A.*?B" patterns with literal A and B take a text-search path; a pattern with one class
// in it takes the engine. Both must find the same matches.
TEST(PatternTest, LiteralSpanPathAgreesWithTheEngine)
{
    // The subjects cover nesting, an unclosed element, a close before an open, empty text, breaks
    // inside a span, and upper case that a case-sensitive match must skip.
    const char16_t* subjects[] = {
        u"<li>a</li><li>b</li>",
        u"x<li>a<li>b</li>c</li>",
        u"<li><li></li>",
        u"<li>no close",
        u"</li><li>a</li>",
        u"<li></li></li>",
        u"",
        u"<li\r\n>\r\n</li>",
        u"<LI>a</LI><li>b</li>",
    };
    // Each pair differs only in "[i]" against "i", which matches the same text but makes the
    // literal form unusable for the fast path.
    const std::pair<const char16_t*, const char16_t*> pairs[] = {
        {u"(<li.*?</li>)", u"(<l[i].*?</li>)"},
        {u"<li.*?</li>", u"<l[i].*?</li>"},
        {u"<li>(.*?)</li>", u"<l[i]>(.*?)</li>"},
    };
    // Extract output, collected spans and PatternPos from position 3 are compared, so each way a
    // pattern is used must agree on every subject.
    for (const auto& [literal, general] : pairs) {
        for (const char16_t* subject : subjects) {
            const QStringView text(subject);
            EXPECT_EQ(ExtractByPattern(text, QStringView(literal), u"[$0|$1]"),
                      ExtractByPattern(text, QStringView(general), u"[$0|$1]"))
                << QString::fromUtf16(literal).toStdString() << " on "
                << text.toString().toStdString();
            QList<TMatchSpan> fast;
            QList<TMatchSpan> slow;
            CollectMatches(QStringView(literal), text, fast);
            CollectMatches(QStringView(general), text, slow);
            EXPECT_EQ(fast, slow);
            EXPECT_EQ(PatternPos(text, QStringView(literal), 3),
                      PatternPos(text, QStringView(general), 3));
        }
    }
}

// Clearing the cache between calls changes no result, and the third call reuses the pattern
// compiled by the second.
TEST(PatternTest, CacheIsTransparent)
{
    EXPECT_EQ(ExtractByPattern(u"x1", u"x(\\d)", u"$1"), QStringLiteral("1"));
    ClearPatternCache();
    EXPECT_EQ(ExtractByPattern(u"x2", u"x(\\d)", u"$1"), QStringLiteral("2"));
    EXPECT_EQ(ExtractByPattern(u"x3", u"x(\\d)", u"$1"), QStringLiteral("3"));
}

// A pattern compiled by one thread is matched by the others with the same code at once.
TEST(PatternTest, ThreadsShareCompiledPatterns)
{
    // The cache is cleared and then filled once on this thread, so the four workers all match with
    // the cached entry at the same time.
    ClearPatternCache();
    EXPECT_EQ(ExtractByPattern(u"id=7;", u"id=(\\d+);", u"$1"), QStringLiteral("7"));
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 500; ++i) {
                // t * 1000 + i is unique across threads, e.g. thread 2 at step 7 gives 2007. A
                // result taken from another thread's subject therefore counts as wrong.
                const QString number = QString::number(t * 1000 + i);
                const QString text = QStringLiteral("<a>id=") + number + QStringLiteral(";</a>");
                if (ExtractByPattern(text, u"id=(\\d+);", u"$1") != number)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
