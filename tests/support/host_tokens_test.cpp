/*
 * Checks that bracketed host tokens in an address or a pattern expand to the host names they stand
 * for. Also checks that the HostToken and HostValue lookups by THost agree with that expansion.
 */
#include "support/host_tokens.h"
#include "support/pattern.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(HostTokensTest, ExpandsEveryTokenOfAnAddress)
{
    EXPECT_EQ(ExpandHosts(u"http://item.⟨market⟩.com/item.htm?id=1"),
              u"http://item.taobao.com/item.htm?id=1"_s);
    EXPECT_EQ(ExpandHosts(u"⟨mall⟩ yao.⟨pharmacy⟩ img.⟨cdn⟩ ⟨cdn-old⟩ ⟨cdn-static⟩ ⟨cdn-img⟩"),
              u"tmall yao.95095 img.alicdn taobaocdn tbcdn aliimg"_s);
    EXPECT_EQ(ExpandHosts(u"china.⟨b2b⟩ amos.im.⟨messenger⟩ imagine.⟨partner-search⟩"),
              u"china.alibaba amos.im.alisoft imagine.etao"_s);
    EXPECT_EQ(ExpandHosts(u"no tokens"), u"no tokens"_s);
    // Brackets that name no host stay, even right before a token.
    EXPECT_EQ(ExpandHosts(u"⟨x⟩⟨⟨market⟩⟨mall⟩⟨"), u"⟨x⟩⟨taobaotmall⟨"_s);
}

// A pattern keeps its own escapes and takes each value as plain text.
TEST(HostTokensTest, PatternsMatchTheHostsTheyName)
{
    // In a pattern, each token's value is inserted escaped as plain text, and the pattern's own
    // backslash escapes are left untouched.
    const QString pattern = ExpandHostsInPattern(u"^http://detail\\.⟨mall⟩\\.com/");
    EXPECT_EQ(pattern, u"^http://detail\\.tmall\\.com/"_s);
    EXPECT_TRUE(MatchesPattern(u"http://detail.tmall.com/item.htm", pattern));
    EXPECT_FALSE(MatchesPattern(u"http://detailXtmall.com/item.htm", pattern));
    EXPECT_EQ(HostToken(THost::PartnerSearch), u"⟨partner-search⟩"_s);
    EXPECT_EQ(HostValue(THost::Mall), u"tmall"_s);
}

} // namespace
