#include "support/balanced_block.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(BalancedBlockTest, FindBalancedEnd)
{
    EXPECT_EQ(FindBalancedEnd(u"{a{b}c}", u"{", u"}", 1), 7);
    EXPECT_EQ(FindBalancedEnd(u"{a{b}c}", u"{", u"}", 3), 5);
    EXPECT_EQ(FindBalancedEnd(u"{a{b}c", u"{", u"}", 1), 0); // never closed
    EXPECT_EQ(FindBalancedEnd(u"<li>a<li>b</li></li>x", u"<li", u"</li>", 1), 20);
    // Blocks side by side inside one: each closes the level it opened.
    EXPECT_EQ(FindBalancedEnd(u"{{}{{}}{}}{}", u"{", u"}", 1), 10);
    // A token that is both closes at its next place.
    EXPECT_EQ(FindBalancedEnd(u"|a|b|", u"|", u"|", 1), 3);
}

// However deep blocks nest, the walk neither recurses nor reads the text again for each level
// (these elements took ten minutes when it did).
TEST(BalancedBlockTest, DeepNestingIsWalkedInOneRead)
{
    constexpr qsizetype kDepth = 200'000;
    const QString braces = QString(kDepth, u'{') + QString(kDepth, u'}');
    EXPECT_EQ(FindBalancedEnd(braces, u"{", u"}", 1), braces.size());
    EXPECT_EQ(FindBalancedEnd(braces, u"{", u"}", 2), braces.size() - 1);
    EXPECT_EQ(FindBalancedEnd(QString(kDepth, u'{'), u"{", u"}", 1), 0); // never closed
    const QString divs = u"<div>"_s.repeated(kDepth) + u"</div>"_s.repeated(kDepth) + u"x";
    EXPECT_EQ(ExtractBalanced(divs, u"<div", u"<div", u"</div>", 1, false).size(), divs.size() - 1);
}

TEST(BalancedBlockTest, ExtractBalancedTakesNestedJson)
{
    const QString page = u"var a={x:1}; \"skuMap\":{\";1:2;\":{\"price\":\"9\"},\"n\":{}} tail"_s;
    qsizetype end = -1;
    EXPECT_EQ(ExtractBalanced(page, u"\"skuMap\":", u"{", u"}", 1, true, &end),
              u"{\";1:2;\":{\"price\":\"9\"},\"n\":{}}"_s);
    EXPECT_EQ(page.mid(end - 1, 1), u"}"_s);
    EXPECT_EQ(page.mid(end, 5), u" tail"_s);
    EXPECT_EQ(ExtractBalanced(page, u"missing", u"{", u"}", 1, true, &end), QString());
    EXPECT_EQ(end, 0);
    // Without skip-anchor the search for the open token starts at the anchor itself.
    EXPECT_EQ(ExtractBalanced(u"x{a}{b}", u"{a", u"{", u"}", 1, false), u"{a}"_s);
    EXPECT_EQ(ExtractBalanced(u"x{a}{b}", u"{a", u"{", u"}", 1, true), u"{b}"_s);
    // Walking repeated blocks with the end position.
    EXPECT_EQ(ExtractBalanced(u"[1][2]", u"[", u"[", u"]", 4, false), u"[2]"_s);
}

TEST(BalancedBlockTest, ExtractEnclosing)
{
    const QString page = u"<div>a</div><div class=c>ANCHOR b</div>"_s;
    EXPECT_EQ(ExtractEnclosing(page, u"ANCHOR", u"<div", u"</div>", 1, true),
              u"<div class=c>ANCHOR b</div>"_s);
    EXPECT_EQ(ExtractEnclosing(page, u"ANCHOR", u"<div", u"</div>", 1, false),
              u" class=c>ANCHOR b"_s);
    EXPECT_EQ(ExtractEnclosing(page, u"nowhere", u"<div", u"</div>", 1, true), QString());
    EXPECT_EQ(ExtractEnclosing(u"x ANCHOR <div>", u"ANCHOR", u"<div", u"</div>", 1, true),
              QString());
}

} // namespace
