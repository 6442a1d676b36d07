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
}

TEST(HostTokensTest, PatternValuesHaveEscapedDots)
{
    const QString before = HostValue(THost::Mall);
    SetHostValue(THost::Mall, u"shop.example"_s);
    const QString pattern = ExpandHostsInPattern(u"^http://detail.⟨mall⟩.com/");
    SetHostValue(THost::Mall, before);
    EXPECT_EQ(pattern, u"^http://detail.shop\\.example.com/"_s);
    EXPECT_TRUE(MatchesPattern(u"http://detail.shop.example.com/item.htm", pattern));
    EXPECT_FALSE(MatchesPattern(u"http://detail.shopXexample.com/item.htm", pattern));
    EXPECT_EQ(HostToken(THost::PartnerSearch), u"⟨partner-search⟩"_s);
}

} // namespace
