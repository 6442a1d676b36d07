/*
 * Tests the t_js jump-link helpers. The first test checks which addresses count as a jump page.
 * The second checks the Referer and destination derived from one, with ports stripped and the
 * query decoded. The last checks that FollowJumpLink changes the client and the current address
 * only for such a page.
 */
#include "engine/jump_link.h"

#include <gtest/gtest.h>

#include "engine/page_fetcher.h"
#include "support/host_tokens.h"

#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(JumpLinkTest, RecognisesTheTjsPageOnly)
{
    struct TCase
    {
        const char* name;
        const char16_t* location;
        bool jump;
    };
    // Only plain http to the s.click host with the t_js path counts; a port is allowed, https,
    // another host and the t path are not.
    const TCase cases[] = {
        {"t_js page", u"http://s.click.⟨market⟩.com/t_js?tu=x", true},
        {"with port", u"http://s.click.⟨market⟩.com:8080/t_js?tu=x", true},
        {"first hop of the chain", u"http://s.click.⟨market⟩.com/t?e=1", false},
        {"https", u"https://s.click.⟨market⟩.com/t_js?tu=x", false},
        {"other host", u"http://item.⟨market⟩.com/t_js?tu=x", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsJumpLinkLocation(ExpandHosts(c.location)), c.jump) << c.name;
}

TEST(JumpLinkTest, RefererLosesPortsAndDestinationIsDecoded)
{
    // The port appears twice: on the host and as %3A8080 inside the encoded tu value.
    const QString location = ExpandHosts(
        u"http://s.click.⟨market⟩.com:8080/"
        u"t_js?tu=http%3A8080%3A%2F%2Fitem.⟨market⟩.com%2Fitem.htm%3Fid%3D42%26a%3Db+c");
    // Both occurrences of :8080 are gone from the Referer, while the query otherwise stays
    // encoded.
    EXPECT_EQ(
        JumpLinkReferer(location),
        ExpandHosts(u"http://s.click.⟨market⟩.com/"
                    u"t_js?tu=http%3A%2F%2Fitem.⟨market⟩.com%2Fitem.htm%3Fid%3D42%26a%3Db+c"));
    // The decoded destination keeps the port text from the tu value and turns + into a space.
    EXPECT_EQ(JumpLinkDestination(location),
              ExpandHosts(u"http:8080://item.⟨market⟩.com/item.htm?id=42&a=b c"));
    // No tu parameter and an invalid escape both give an empty destination.
    EXPECT_EQ(JumpLinkDestination(u"http://s.click.example.com/t_js"), QString());
    EXPECT_EQ(JumpLinkDestination(u"http://x/t_js?tu=%zz"), QString());
}

TEST(JumpLinkTest, FollowSetsRefererAndAddressOnlyForTjs)
{
    THttpClient client;
    QString current = u"http://start"_s;
    // A t link that is not the jump page leaves the current address and the Referer untouched.
    FollowJumpLink(client, ExpandHosts(u"http://s.click.⟨market⟩.com/t?e=1"), current);
    EXPECT_EQ(current, u"http://start"_s);
    EXPECT_TRUE(client.Referer().isEmpty());

    const QString location = ExpandHosts(
        u"http://s.click.⟨market⟩.com/t_js?tu=http%3A%2F%2Fitem.⟨market⟩.com%2Fitem.htm%3Fid%3D7");
    FollowJumpLink(client, location, current);
    EXPECT_EQ(current, ExpandHosts(u"http://item.⟨market⟩.com/item.htm?id=7"));
    EXPECT_EQ(client.Referer(), location);
}

} // namespace
