/*
 * Tests how the page fetcher chooses the proxy for a job. ProxyFromList reads a system or
 * environment proxy string. ResolveProxy picks by the useProxy mode between no proxy, the
 * environment and the stored settings. ProxyHostText writes a host as it goes into a proxy
 * address. IsMarketplaceHost decides which hosts count as marketplace pages.
 */
#include "engine/page_fetcher.h"

#include <gtest/gtest.h>

#include "support/host_tokens.h"

#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(ProxyTest, SystemProxyList)
{
    struct TCase
    {
        const char* name;
        QString list;
        TResolvedProxy proxy;
    };
    // In a per-scheme list the http entry wins whatever its position. A URL loses its scheme, path
    // and any user info. A port that does not read as a number gives 0 but keeps the host, and
    // text without a colon gives no proxy at all.
    const TCase cases[] = {
        {"per-scheme list",
         u"http=10.0.0.1:8080;https=10.0.0.1:8443"_s,
         {u"10.0.0.1"_s, 8080, {}, {}}},
        {"https first", u"https=10.0.0.1:8443;http=10.0.0.2:8080"_s, {u"10.0.0.2"_s, 8080, {}, {}}},
        {"plain", u"10.0.0.1:8080"_s, {u"10.0.0.1"_s, 8080, {}, {}}},
        {"variable as a URL", u"http://proxy.lan:3128/"_s, {u"proxy.lan"_s, 3128, {}, {}}},
        {"user in the URL is dropped",
         u"http://bob:pw@proxy.lan:3128"_s,
         {u"proxy.lan"_s, 3128, {}, {}}},
        {"unreadable port", u"10.0.0.1:x"_s, {u"10.0.0.1"_s, 0, {}, {}}},
        {"no colon, no proxy", u"10.0.0.1"_s, {}},
        {"empty", QString(), {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ProxyFromList(c.list), c.proxy) << c.name;
}

TEST(ProxyTest, ModesPickTheirSource)
{
    // Both spellings are saved so that the process environment can be restored at the end. A null
    // array means the variable was unset, and the restore then unsets it rather than setting it
    // empty.
    const QByteArray saved = qgetenv("http_proxy");
    const QByteArray savedUpper = qgetenv("HTTP_PROXY");
    // With the lower-case variable gone, mode 1 has only HTTP_PROXY to read.
    qunsetenv("http_proxy");
    qputenv("HTTP_PROXY", "10.9.9.9:81");

    TProxySettings settings{0, u"192.168.1.5"_s, 8888, u"user"_s, u"secret"_s};
    // Mode 0 gives no proxy even though a server and credentials are stored.
    EXPECT_EQ(ResolveProxy(settings), TResolvedProxy{});
    settings.useProxy = 2;
    EXPECT_EQ(ResolveProxy(settings),
              (TResolvedProxy{u"192.168.1.5"_s, 8888, u"user"_s, u"secret"_s}));
    settings.useProxy = 1;
    // A proxy taken from the environment carries no user name or password, even though the
    // settings hold them.
    EXPECT_EQ(ResolveProxy(settings), (TResolvedProxy{u"10.9.9.9"_s, 81, {}, {}}));
    // Once http_proxy is set it is read instead of HTTP_PROXY, and its http entry is taken from
    // the per-scheme list.
    qputenv("http_proxy", "http=10.1.1.1:82;ftp=10.1.1.1:21");
    EXPECT_EQ(ResolveProxy(settings), (TResolvedProxy{u"10.1.1.1"_s, 82, {}, {}}));

    if (saved.isNull())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", saved);
    if (savedUpper.isNull())
        qunsetenv("HTTP_PROXY");
    else
        qputenv("HTTP_PROXY", savedUpper);
}

// An IPv6 proxy is named in brackets once, however it was written.
TEST(ProxyTest, Ipv6HostsAreBracketedOnce)
{
    // A bare IPv6 address gets brackets, and an already bracketed one is left alone. IPv4
    // addresses and names never change.
    EXPECT_EQ(ProxyHostText(u"::1"), u"[::1]"_s);
    EXPECT_EQ(ProxyHostText(u"[::1]"), u"[::1]"_s);
    EXPECT_EQ(ProxyHostText(u"10.0.0.1"), u"10.0.0.1"_s);
    EXPECT_EQ(ProxyHostText(u"proxy.example.com"), u"proxy.example.com"_s);
}

TEST(ProxyTest, MarketplaceHosts)
{
    struct TCase
    {
        const char16_t* host;
        bool market;
    };
    // Any subdomain and any letter case is accepted. A name that merely ends with the domain text
    // without a dot, or that has it as the front of a longer domain, is refused. Under the
    // pharmacy domain only the yao subdomain and those below it count.
    const TCase cases[] = {
        {u"item.⟨market⟩.com", true},
        {u"⟨market⟩.com", true},
        {u"SHOP123.⟨market⟩.com", true},
        {u"detail.⟨mall⟩.com", true},
        {u"detail.⟨mall⟩.hk", true},
        {u"yao.⟨pharmacy⟩.com", true},
        {u"detail.yao.⟨pharmacy⟩.com", true},
        {u"www.⟨pharmacy⟩.com", false},
        {u"evil⟨market⟩.com", false},
        {u"⟨market⟩.com.evil.net", false},
        {u"img.⟨cdn⟩.com", false},
        {u"127.0.0.1", false},
    };
    for (const TCase& c : cases) {
        // Hosts are written with tokens and expanded before the check.
        const QString host = ExpandHosts(c.host);
        EXPECT_EQ(IsMarketplaceHost(host), c.market) << host.toStdString();
    }
}

} // namespace
