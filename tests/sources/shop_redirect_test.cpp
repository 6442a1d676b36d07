/*
 * Tests how shop addresses are redirected to a page that lists all of a shop's items.
 * RedirectToAllItems finds the all-items address from a menu link in the page, or else builds one
 * from the shop's host. RedirectByNick builds a nick-list address from the page's user_nick.
 * RedirectShopAddress chains these steps through a first-page reader callback, updating the
 * TShopListStart's address, kind and page together. A fake reader serves pages from a map and
 * records every address it is asked for, so the tests can check both the final start and which
 * pages were read.
 */
#include "sources/shop_redirect.h"

#include <gtest/gtest.h>

#include <QMap>

#include "support/host_tokens.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// Where the page holds a menu link, that link is used. Otherwise tycategory.htm?search=y is built
// on the address's host. A store page takes its host from the page's shopId, not from the address.
TEST(ShopRedirectTest, AllItemsAddress)
{
    struct TCase
    {
        const char* name;
        const char16_t* page;
        const char16_t* oldAddress;
        const char16_t* expected;
    };
    // HomeWithSlash and HomeWithoutSlash give the same result, so a missing slash is added. In
    // CategoryMenu the first J_Cats link wins over the second. SingleQuotedMenuLink reads a
    // single-quoted href and puts a slash before its query. StorePage turns shopId=123 into
    // shop123, ignoring shop_id=1 in the address.
    const TCase cases[] = {
        {"HomeWithSlash", u"<html>", u"http://abc.⟨market⟩.com/",
         u"http://abc.⟨market⟩.com/tycategory.htm?search=y"},
        {"HomeWithoutSlash", u"<html>", u"http://abc.⟨market⟩.com",
         u"http://abc.⟨market⟩.com/tycategory.htm?search=y"},
        {"ShopPage", u"<html>", u"http://abc.⟨market⟩.com/index.htm?x=1",
         u"http://abc.⟨market⟩.com/tycategory.htm?search=y"},
        {"CategoryMenu",
         u"<ul class=\"J_Cats\"><h4><a "
         u"href=\"//abc.⟨market⟩.com/search.htm?search=y\">所有宝贝</a></h4>"
         u"<h4><a href=\"//abc.⟨market⟩.com/category-1.htm\">x</a></h4>",
         u"http://abc.⟨market⟩.com/", u"http://abc.⟨market⟩.com/search.htm?search=y"},
        {"SingleQuotedMenuLink",
         u"J_Cats<h4><a href='http://abc.⟨market⟩.com?search=y'>all</a></h4>",
         u"http://abc.⟨market⟩.com/", u"http://abc.⟨market⟩.com/?search=y"},
        {"CatAll", u"<div class=\"cat-all\"><a href=\"http://abc.⟨market⟩.com/all.htm\">",
         u"http://abc.⟨market⟩.com/", u"http://abc.⟨market⟩.com/all.htm"},
        {"StorePage", u"...shopId=123&x", u"http://store.⟨market⟩.com/shop/view_shop.htm?shop_id=1",
         u"http://shop123.⟨market⟩.com/tycategory.htm?search=y"},
        {"MallShop", u"<html>", u"http://abc.⟨mall⟩.com/shop/view_shop.htm",
         u"http://abc.⟨mall⟩.com/tycategory.htm?search=y"},
    };
    for (const TCase& c : cases) {
        // Labels any failure in this iteration with the case name.
        SCOPED_TRACE(c.name);
        // Page, old address and expected value all pass through ExpandHosts, so the cases hold
        // whatever hosts the tokens expand to.
        const TRedirect redirect =
            RedirectToAllItems(ExpandHosts(c.page), ExpandHosts(c.oldAddress));
        EXPECT_EQ(redirect.address, ExpandHosts(c.expected));
    }
    // A host that matches no shop form, with no menu link in the page, fails; the error begins
    // with the fixed failure heading.
    const TRedirect failed = RedirectToAllItems(u"<html>", u"http://www.example.com/");
    EXPECT_FALSE(failed.Ok());
    EXPECT_TRUE(failed.error.startsWith(u"将“店铺地址”跳转到“所有宝贝”页面失败"_s));
}

TEST(ShopRedirectTest, NickListEncodesTheNickAsUtf8)
{
    // Space, & and # are percent-escaped (%20, %26, %23), and each Chinese character becomes its
    // UTF-8 bytes, each byte written as %XX after nick=.
    EXPECT_EQ(
        RedirectByNick(u"{\"user_nick\" : \"小店 A&B#1\"}").address,
        ExpandHosts(u"http://list.⟨market⟩.com/itemlist/default.htm?_input_charset=utf-8&nick=") +
            u"%E5%B0%8F%E5%BA%97%20A%26B%231");
    // A nick that already holds %XX escapes keeps them, rather than escaping the % again;
    // section(u'=', -1) takes the text after the last '='.
    EXPECT_EQ(RedirectByNick(u"\"user_nick\":\"%E5%B0%8F\"").address.section(u'=', -1),
              u"%E5%B0%8F"_s);
    // Characters around the escapes keep their own bytes; a "%" of the nick itself is encoded.
    EXPECT_EQ(RedirectByNick(u"\"user_nick\":\"店%E5%B0%8F\"").address.section(u'=', -1),
              u"%E5%BA%97%E5%B0%8F"_s);
    // A % not followed by two hex digits is no escape, so it becomes %25 while the following
    // character is still UTF-8 encoded.
    EXPECT_EQ(RedirectByNick(u"\"user_nick\":\"100%好\"").address.section(u'=', -1),
              u"100%25%E5%A5%BD"_s);
    // Without user_nick in the page there is no address to build, so the result is not Ok.
    EXPECT_FALSE(RedirectByNick(u"no nick").Ok());
}

// Serves pages by address, as the first-page read would fetch them.
struct TFakeReader
{
    // Page text keyed by exact address; an address not present makes the read fail.
    QMap<QString, QString> pages;
    // Every address asked for, in call order, including ones that failed.
    QStringList read;

    // The returned lambda captures this, so it must not outlive the TFakeReader it came from.
    TFirstPageReader Reader()
    {
        return
            [this](const QString& address, TAddressKind, QString& error) -> std::optional<QString> {
                read.append(address);
                if (!pages.contains(address)) {
                    error = u"读取宝贝列表失败"_s;
                    return std::nullopt;
                }
                return pages.value(address);
            };
    }
};

// The home page has no menu link, so the start first moves to tycategory.htm. That page names
// user_nick abc, so it moves on to the nick list, whose text becomes the final page with kind
// kCategoryJson.
TEST(ShopRedirectTest, HomeMovesToAllItemsThenNickList)
{
    const QString home = ExpandHosts(u"http://abc.⟨market⟩.com/");
    const QString allItems = ExpandHosts(u"http://abc.⟨market⟩.com/tycategory.htm?search=y");
    TFakeReader reader;
    reader.pages[allItems] = u"<html>\"user_nick\":\"abc\"</html>"_s;
    reader.pages[ExpandHosts(
        u"http://list.⟨market⟩.com/itemlist/default.htm?_input_charset=utf-8&nick=abc")] =
        u"{\"page-info\"}"_s;

    TShopListStart start{home, AddressKind::kShop, u"<html>home</html>"_s};
    QStringList shown;
    QString error;
    // The step callback ignores empty addresses, so shown collects only the two addresses the
    // start was moved to.
    ASSERT_TRUE(RedirectShopAddress(
        start, false, reader.Reader(),
        [&shown](TRedirectStep, const QString& address) {
            if (!address.isEmpty())
                shown.append(address);
        },
        error))
        << error.toStdString();
    EXPECT_EQ(start.kind, AddressKind::kCategoryJson);
    EXPECT_EQ(start.page, u"{\"page-info\"}"_s);
    EXPECT_EQ(shown.size(), 2);
    // The final address is the last one shown: the nick list.
    EXPECT_EQ(start.address, shown.last());
}

TEST(ShopRedirectTest, FailureKeepsTheUsersAddress)
{
    const QString home = ExpandHosts(u"http://abc.⟨market⟩.com/");
    // The all-items page is missing, so the first read fails and RedirectShopAddress returns
    // false.
    TFakeReader reader; // the all-items page cannot be read
    TShopListStart start{home, AddressKind::kShop, u"<html>home</html>"_s};
    QString error;
    // An empty step callback is accepted.
    EXPECT_FALSE(RedirectShopAddress(start, false, reader.Reader(), {}, error));
    // On failure the start keeps the user's address and kind, not a half-finished redirect.
    EXPECT_EQ(start.address, home);
    EXPECT_EQ(start.kind, AddressKind::kShop);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ShopRedirectTest, ListPagesAndSinglePageMode)
{
    TFakeReader reader;
    QString error;
    // A category page that is a list is not touched.
    TShopListStart list{u"http://abc.tmall.com/category-1.htm"_s, AddressKind::kMallShopCategory,
                        u"<div class=\"shop-list entry-content\">"_s};
    // A mall category page that already shows a shop list needs no redirect, so the reader is
    // never called.
    ASSERT_TRUE(RedirectShopAddress(list, false, reader.Reader(), {}, error));
    EXPECT_TRUE(reader.read.isEmpty());

    // In single-page mode a home page is not sent to all items, but its nick list is read.
    const QString nickList =
        ExpandHosts(u"http://list.⟨market⟩.com/itemlist/default.htm?_input_charset=utf-8&nick=n");
    reader.pages[nickList] = u"{}"_s;
    TShopListStart home{u"http://abc.taobao.com/"_s, AddressKind::kShop, u"\"user_nick\":\"n\""_s};
    // With single-page mode on, the reader is asked only for the nick list, never for the
    // all-items page.
    ASSERT_TRUE(RedirectShopAddress(home, true, reader.Reader(), {}, error));
    EXPECT_EQ(reader.read, QStringList{nickList});
    EXPECT_EQ(home.kind, AddressKind::kCategoryJson);
}

} // namespace
