/*
 * Checks ResolvePageAddress, which turns an address found on a page into a full address, using the
 * page's own address as the base. Each table row names the rule it shows.
 */
#include "support/page_address.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace shopharvest;

namespace {

// The base supplies only what the address lacks. "//host" takes just the scheme, lowered, e.g.
// HTTPS gives https. "/path" takes scheme, host and port. A bare relative path replaces the last
// segment of the base path and drops the base query and fragment. "?q" keeps the base path, and
// "#f" keeps path and query.
TEST(PageAddressTest, AddressesFromAPageAreResolvedAgainstIt)
{
    struct TCase
    {
        const char* name;
        const char16_t* address;
        const char16_t* page;
        const char16_t* resolved;
    };
    // ".." steps up one folder and stops at the root. An address with its own scheme of any kind
    // is returned as is; a colon counts as a scheme only before any slash. Escapes and host case
    // are copied untouched. With no page, "//" gets http and other addresses stay. A page without
    // a host leaves paths alone, and empty input stays empty.
    const TCase cases[] = {
        {"no scheme takes the https page's", u"//mdskip.example.com/core/init.htm?id=1",
         u"https://item.example.com/item.htm?id=1",
         u"https://mdskip.example.com/core/init.htm?id=1"},
        {"no scheme takes the http page's", u"//dsc.example.com/i1/desc.htm",
         u"http://item.example.com/item.htm", u"http://dsc.example.com/i1/desc.htm"},
        {"page scheme in capitals", u"//img.example.com/a.jpg", u"HTTPS://item.example.com/",
         u"https://img.example.com/a.jpg"},
        {"absolute path takes scheme and host", u"/search.htm?q=1",
         u"https://shop1.example.com:8443/index.htm?x=2",
         u"https://shop1.example.com:8443/search.htm?q=1"},
        {"relative path takes the page's folder", u"p2.htm?page=2",
         u"https://list.example.com/browse/cat-1.htm?page=1#top",
         u"https://list.example.com/browse/p2.htm?page=2"},
        {"relative path of a bare host", u"p.htm", u"https://shop.example.com",
         u"https://shop.example.com/p.htm"},
        {"dot segments", u"../a/./b.htm", u"https://x.example.com/one/two/page.htm",
         u"https://x.example.com/one/a/b.htm"},
        {"dots above the root stay at it", u"/../../b.htm", u"http://x.example.com/a/",
         u"http://x.example.com/b.htm"},
        {"query only", u"?page=3", u"https://s.example.com/search?q=pen&page=2",
         u"https://s.example.com/search?page=3"},
        {"fragment only", u"#desc", u"https://item.example.com/item.htm?id=1#top",
         u"https://item.example.com/item.htm?id=1#desc"},
        {"https stays", u"https://a.example.com/x", u"http://item.example.com/",
         u"https://a.example.com/x"},
        {"http stays", u"http://a.example.com/x", u"https://item.example.com/",
         u"http://a.example.com/x"},
        {"other schemes stay", u"javascript:void(0)", u"https://item.example.com/",
         u"javascript:void(0)"},
        {"a colon after a slash is no scheme", u"a/b:c", u"https://h.example.com/d/e",
         u"https://h.example.com/d/a/b:c"},
        {"escapes and case untouched", u"//H.example.com/%E5%AE%9D?A=B",
         u"https://item.example.com/", u"https://H.example.com/%E5%AE%9D?A=B"},
        {"no page: no scheme becomes http", u"//dsc.example.com/d", u"",
         u"http://dsc.example.com/d"},
        {"no page: a path stays", u"/p", u"", u"/p"},
        {"page without host: a path stays", u"p", u"about:blank", u"p"},
        {"empty stays empty", u"", u"https://item.example.com/", u""},
    };
    // The case name is streamed with each failure, so a failing row can be found in the output.
    for (const TCase& c : cases) {
        EXPECT_EQ(ResolvePageAddress(QStringView(c.address), QStringView(c.page)),
                  QString::fromUtf16(c.resolved))
            << c.name;
    }
}

} // namespace
