// The title chain: the keyword hit test and its switches, the replacement table, the shuffle
// by level and the cut-down from either side, on characters that may be surrogate pairs.
#include "rules/title_rules.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "rules/rule_random.h"
#include "scripted_random.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Checks each title rule on its own, then the chain that runs them in order. KeywordHit and
// ReplaceCharacters take a TMatchSwitches whose three flags, as the cases use them, ignore letter
// case, fold full-width characters and ignore spaces. ShuffleTitle and CutDownTitle draw from a
// TRandomSource. The scripted cases list every draw, rejected ones included, and AllUsed shows
// that none was left over. A seeded run checks what must hold for any draws. Positions and pieces
// count a surrogate pair as one character.
struct THitCase
{
    const char* name;
    QString title;
    QStringList keywords;
    TMatchSwitches switches;
    QString hit;
};

TEST(TitleRules, KeywordHitHonoursItsSwitches)
{
    // The hit is the first listed keyword that is found, not the earliest one in the title, so 包邮
    // wins though 特价 comes first in the text. The keyword comes back as written, full-width space
    // and all. Blank or space-only lines never match.
    const THitCase cases[] = {
        {"exact", u"新款 Nike 跑鞋"_s, {u"Nike"_s}, {}, u"Nike"_s},
        {"case differs, case kept", u"新款 nike 跑鞋"_s, {u"NIKE"_s}, {}, {}},
        {"case differs, case ignored",
         u"新款 nike 跑鞋"_s,
         {u"NIKE"_s},
         {true, false, false},
         u"NIKE"_s},
        {"full width in title",
         u"新款ＮＩＫＥ跑鞋"_s,
         {u"NIKE"_s},
         {false, true, false},
         u"NIKE"_s},
        {"full width kept apart", u"新款ＮＩＫＥ跑鞋"_s, {u"NIKE"_s}, {}, {}},
        {"spaces ignored on both",
         u"正 品 保证"_s,
         {u"正品　保证"_s},
         {false, false, true},
         u"正品　保证"_s},
        {"spaces count", u"正 品 保证"_s, {u"正品保证"_s}, {}, {}},
        {"first line in list order", u"特价包邮"_s, {u"包邮"_s, u"特价"_s}, {}, u"包邮"_s},
        {"blank line never hits", u"特价包邮"_s, {u""_s, u"  "_s}, {false, false, true}, {}},
        {"blank line before a hit", u"特价包邮"_s, {u""_s, u"特价"_s}, {}, u"特价"_s},
        {"empty list", u"特价包邮"_s, {}, {true, true, true}, {}},
        {"empty title", u""_s, {u"特价"_s}, {}, {}},
    };
    for (const THitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeywordHit(c.title, c.keywords, c.switches), c.hit);
    }
}

struct TReplaceCase
{
    const char* name;
    QString text;
    QStringList find;
    QStringList replace;
    TMatchSwitches switches;
    QString result;
};

TEST(TitleRules, ReplacementTable)
{
    const TReplaceCase cases[] = {
        {"more search strings than replacements",
         u"ab-cd-ef"_s,
         {u"ab"_s, u"cd"_s, u"ef"_s},
         {u"X"_s},
         {},
         u"X--"_s},
        {"case ignored for ASCII",
         u"Hello hello"_s,
         {u"HELLO"_s},
         {u"hi"_s},
         {true, false, false},
         u"hi hi"_s},
        {"case kept", u"Hello hello"_s, {u"HELLO"_s}, {u"hi"_s}, {}, u"Hello hello"_s},
        {"width folded even without a match",
         u"ＡＢＣ１２３。"_s,
         {u"zzz"_s},
         {},
         {false, true, false},
         u"ABC123."_s},
        {"folded search string", u"ABC"_s, {u"ＡＢ"_s}, {u"x"_s}, {false, true, false}, u"xC"_s},
        {"spaces dropped from search strings only",
         u"a b ab"_s,
         {u"a　b"_s},
         {u"-"_s},
         {false, false, true},
         u"a b -"_s},
        {"blank search string replaces nothing",
         u"abc"_s,
         {u""_s, u"b"_s},
         {u"Z"_s, u"Y"_s},
         {},
         u"aYc"_s},
        {"space-only search string with spaces ignored",
         u"a b"_s,
         {u" "_s},
         {u"_"_s},
         {false, false, true},
         u"a b"_s},
        {"result trimmed", u"[hot] title"_s, {u"[hot]"_s}, {}, {}, u"title"_s},
        {"quotes stay raw", u"5\" screen"_s, {u"screen"_s}, {u"\"x\""_s}, {}, u"5\" \"x\""_s},
    };
    for (const TReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplaceCharacters(c.text, c.find, c.replace, c.switches), c.result);
    }
}

TEST(TitleRules, ReplacementOnlyWhenSwitchedOn)
{
    TSettings settings;
    settings.SetList(TWordList::BabyTITLEchar1List, {u"旧"_s});
    settings.SetList(TWordList::BabyTITLEchar2List, {u"新"_s});
    // While BabyTITLEcharReplace is off, the title comes back untouched, full-width letters
    // included. Once it is on, the pairs apply and ＡＢ folds to AB under the default settings.
    EXPECT_EQ(ReplaceByPairList(u"旧款ＡＢ", settings, TPairList::ItemTitle), u"旧款ＡＢ"_s);
    settings.SetBool(TOption::BabyTITLEcharReplace, true);
    EXPECT_EQ(ReplaceByPairList(u"旧款ＡＢ", settings, TPairList::ItemTitle), u"新款AB"_s);
}

struct TShuffleCase
{
    const char* name;
    QString title;
    int level;
    std::deque<int> draws; // cut points (with rejected draws), then the permutation
    QString result;
};

TEST(TitleRules, ShuffleCutsAndReordersPieces)
{
    // In the level 2 case, the draws 3, 3, 1 cut abcdef after the third and the first characters.
    // The repeated 3 is drawn again, and the pieces are a, bc and def. The order 3, 1, 2 then
    // yields defabc. A level of 9 on abc makes only two cuts, one per gap.
    const TShuffleCase cases[] = {
        {"level 1 on two characters swaps them", u"ab"_s, 1, {1, 2, 1}, u"ba"_s},
        {"level 1: a 0 and a first piece first are drawn again",
         u"abcdef"_s,
         1,
         {0, 4, 0, 1, 2, 1},
         u"efabcd"_s},
        {"level 2: repeated cut point drawn again",
         u"abcdef"_s,
         2,
         {3, 3, 1, 3, 1, 2},
         u"defabc"_s},
        {"level above length-1 cuts every character", u"abc"_s, 9, {2, 1, 3, 2, 1}, u"cba"_s},
        {"level 0 leaves the title", u"abc"_s, 0, {}, u"abc"_s},
        {"one character has nothing to cut", u"a"_s, 3, {}, u"a"_s},
        {"a surrogate pair is one character", u"a😀b"_s, 1, {2, 2, 1}, u"ba😀"_s},
    };
    for (const TShuffleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedRandom random(c.draws);
        EXPECT_EQ(ShuffleTitle(c.title, c.level, random), c.result);
        // Each script must be used up exactly, so an extra or a missing draw fails the case.
        EXPECT_TRUE(random.AllUsed());
    }
}

TEST(TitleRules, ShuffleKeepsEveryCharacterAndNeverLeavesTheFirstPieceFirst)
{
    // The title has 13 characters, two of them surrogate pairs, so levels up to 14 go past the
    // most cuts it allows.
    TSeededRandom random(7);
    const QString title = u"春季新款😀女装连衣裙🎉修身"_s;
    QString sortedTitle = title;
    // Sorting the UTF-16 units of both strings compares them as multisets, so any lost, doubled or
    // split character shows.
    std::sort(sortedTitle.begin(), sortedTitle.end());
    for (int level = 1; level <= 14; ++level) {
        SCOPED_TRACE(level);
        const QString shuffled = ShuffleTitle(title, level, random);
        QString sorted = shuffled;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, sortedTitle);
        // The first character must move away from the front on every level.
        EXPECT_FALSE(shuffled.startsWith(u"春"));
        for (qsizetype i = 0; i < shuffled.size(); ++i) {
            // No half of a pair is left alone.
            if (shuffled[i].isHighSurrogate()) {
                EXPECT_TRUE(i + 1 < shuffled.size() && shuffled[i + 1].isLowSurrogate());
            }
            if (shuffled[i].isLowSurrogate()) {
                EXPECT_TRUE(i > 0 && shuffled[i - 1].isHighSurrogate());
            }
        }
    }
}

struct TCutCase
{
    const char* name;
    QString title;
    TCutBound bound1;
    TCutBound bound2;
    std::deque<int> draws;
    QString result;
};

TEST(TitleRules, CutDownKeepsTheCharactersBetweenTheBounds)
{
    const QString fifteen = u"abcdefghijklmno"_s;
    // A bound is {from right, low, high}, and one draw falls between low and high, taken smaller
    // first. In the first case the draws 4 and 25 clamp to 4 and 15, keeping defghijklmno. From
    // the right, position 1 is 15 and position 5 is 11, giving klmno. Reversed positions 12 and 3
    // still keep 3 to 12.
    const TCutCase cases[] = {
        {"both from the left, second clamped to the length",
         fifteen,
         {false, 1, 10},
         {false, 20, 30},
         {4, 25},
         u"defghijklmno"_s},
        {"bounds given larger first", fifteen, {false, 10, 1}, {false, 30, 20}, {1, 20}, fifteen},
        {"first bound beyond the second",
         fifteen,
         {false, 12, 12},
         {false, 3, 3},
         {12, 3},
         u"cdefghijkl"_s},
        {"from the right", fifteen, {true, 1, 1}, {true, 5, 5}, {1, 5}, u"klmno"_s},
        {"from the right beyond the length is position 1",
         fifteen,
         {true, 99, 99},
         {false, 2, 2},
         {99, 2},
         u"ab"_s},
        {"mixed sides", fifteen, {false, 3, 3}, {true, 3, 3}, {3, 3}, u"cdefghijklm"_s},
        {"same position keeps one character",
         fifteen,
         {false, 4, 4},
         {true, 12, 12},
         {4, 12},
         u"d"_s},
        {"a surrogate pair is never split",
         u"ab😀cd"_s,
         {false, 3, 3},
         {false, 3, 3},
         {3, 3},
         u"😀"_s},
        {"positions count pairs as one", u"😀😀xyz"_s, {false, 2, 2}, {true, 2, 2}, {2, 2}, u"😀xy"_s},
        {"empty title", u""_s, {false, 1, 1}, {false, 2, 2}, {}, u""_s},
    };
    for (const TCutCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedRandom random(c.draws);
        EXPECT_EQ(CutDownTitle(c.title, c.bound1, c.bound2, random), c.result);
        EXPECT_TRUE(random.AllUsed());
    }
}

TEST(TitleRules, ChainReplacesThenShufflesThenCuts)
{
    TSettings settings;
    settings.SetBool(TOption::BabyTITLEcharReplace, true);
    settings.SetList(TWordList::BabyTITLEchar1List, {u"X"_s});
    settings.SetList(TWordList::BabyTITLEchar2List, {u"yz"_s});
    settings.SetBool(TOption::TitleOutOrder, true);
    settings.SetInt(TOption::TitleOutOrderLevel, 1);
    settings.SetBool(TOption::TitleCutDown, true);
    settings.SetInt(TOption::TitleCutDownSel1, 0);
    settings.SetInt(TOption::TitleCutDownNum11, 2);
    settings.SetInt(TOption::TitleCutDownNum12, 2);
    settings.SetInt(TOption::TitleCutDownSel2, 1);
    settings.SetInt(TOption::TitleCutDownNum21, 1);
    settings.SetInt(TOption::TitleCutDownNum22, 1);
    // "aXb" -> "ayzb"; cut after 2 -> "zb" + "ay"; keep 2..4 -> "bay".
    TScriptedRandom random({2, 2, 1, 2, 1});
    // The shuffle takes its draws 2, 2, 1 first, and the cut takes its 2 and 1 after.
    EXPECT_EQ(ApplyTitleRules(u"aXb", settings, random), u"bay"_s);
    EXPECT_TRUE(random.AllUsed());
}

} // namespace

namespace {

TEST(TitleRules, ListTitlesGetTheReplacementOnlyWhenItIsOn)
{
    TSettings settings;
    // With no replacement switched on there is no rule at all, so titles stay as listed.
    EXPECT_FALSE(ListTitleRule(settings)) << "no rule: titles are stored as listed";
    settings.SetBool(TOption::BabyTITLEcharReplace, true);
    settings.SetBool(TOption::BabyTitlechar_QBJ, false);
    settings.SetList(TWordList::BabyTITLEchar1List, {u"旧"_s});
    const auto rule = ListTitleRule(settings);
    ASSERT_TRUE(rule);
    settings.SetList(TWordList::BabyTITLEchar1List, {u"款"_s});
    // With BabyTitlechar_QBJ off, the full-width letters stay, and the empty replacement list
    // deletes 旧. The later change to the find list does not reach the rule.
    EXPECT_EQ(rule(u"旧款ＡＢ"_s), u"款ＡＢ"_s) << "the rule keeps the settings it was made with";
}

} // namespace
