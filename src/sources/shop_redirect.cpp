/*
 * Turns a shop address whose page shows no item list into the address of a page that does, in up
 * to two steps. RedirectShopAddress first finds the shop's "all items" link: the menu, then the
 * "cat-all" link, then a rule on the address itself. It reads that page through readFirstPage. If
 * a shop-family page still lacks every list marker, it builds the marketplace list address from
 * the page's seller nick and reads that as the JSON category list. Each step is reported to onStep
 * before and after it runs. The caller's start changes only when every step taken succeeded.
 */
#include "sources/shop_redirect.h"

#include <QUrl>

#include "support/host_tokens.h"
#include "support/page_address.h"
#include "support/pattern.h"
#include "support/text.h"
#include "support/url_codec.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using namespace AddressKind;

QString AllItemsFromShopAddress(QStringView page, QStringView old)
{
    if (MatchesPattern(old,
                       ExpandHostsInPattern(u"^http://store\\.⟨market⟩.com/shop/view_shop.+"))) {
        const QString shopId = ExtractByPattern(page, u"shopId=(\\d+)", u"$1", {.firstOnly = true});
        if (!shopId.isEmpty())
            return u"http://shop"_s + shopId +
                   ExpandHosts(u".⟨market⟩.com/tycategory.htm?search=y");
    }
    if (MatchesPattern(old, ExpandHostsInPattern(u"^http://.*?\\.⟨market⟩\\.com/.+")))
        return ExtractByPattern(old, ExpandHostsInPattern(u"(http://.*?\\.⟨market⟩\\.com/)")) +
               u"tycategory.htm?search=y";
    if (MatchesPattern(old, ExpandHostsInPattern(
                                u"^http://.*?\\.⟨mall⟩\\.(com|hk)/shop/view(_)?[sS]hop\\.htm.*")) ||
        MatchesPattern(old, ExpandHostsInPattern(u"^http://.*?\\.⟨mall⟩\\.(com|hk)/.+")))
        return ExtractByPattern(old, ExpandHostsInPattern(u"(http://.*?\\.⟨mall⟩\\.(com|hk)/)")) +
               u"tycategory.htm?search=y";
    if (MatchesPattern(old, ExpandHostsInPattern(u"^http://.*?\\.⟨market⟩\\.com(/)?$")) ||
        MatchesPattern(old, ExpandHostsInPattern(u"^http://.*?\\.⟨mall⟩\\.(com|hk)(/)?$")))
        return old +
               (old.endsWith(u'/') ? u"tycategory.htm?search=y" : u"/tycategory.htm?search=y");
    return {};
}

// The nick as the marketplace list wants it in its UTF-8 query: a nick the page gives
// encoded is decoded first, so it is encoded once. The page's charset is not known here, so
// its escapes are read as UTF-8 only.
QString EncodedNick(const QString& nick)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(DecodeNick(nick, TEscapeCharset::Utf8)));
}

} // namespace

// A page counts as a list as soon as any one of the four markers appears; all four must be absent
// for a redirect.
bool IsNotListPage(QStringView page)
{
    return !page.contains(u"shop-list entry-content") && !page.contains(u"\"page-info\"") &&
           !page.contains(u"\"ui-page-s-len\"") && !page.contains(u"\"search-result\"");
}

TRedirect RedirectToAllItems(QStringView page, QStringView oldAddress)
{
    QString address;
    const QString menu =
        ExtractByPattern(page, u"J_Cats.*?<h4>(.*?)</h4>", u"$1", {.joinLines = true});
    if (!menu.isEmpty()) {
        // Only the menu's first line is searched, so the first link under the heading is the one
        // taken.
        const QString firstLine = menu.section(u"\r\n"_s, 0, 0);
        address = ExtractByPattern(firstLine, u"href=\"(.*?)\"");
        if (address.isEmpty()) {
            // Only single-quoted links get the '/' inserted before the query. For example,
            // "//s.x.com?search=y" becomes "//s.x.com/?search=y".
            address = ExtractByPattern(firstLine, u"href='(.*?)'");
            const qsizetype question = address.indexOf(u'?');
            if (question > 0 && address[question - 1] != u'/')
                address = ReplaceText(address, u"?", u"/?");
        }
    }
    if (address.isEmpty())
        address = ExtractByPattern(page, u"<div class=\"cat-all\".*?href=\"(.*?)\"", u"$1",
                                   {.firstOnly = true});
    if (address.isEmpty())
        address = AllItemsFromShopAddress(page, oldAddress);
    // A query written straight after the host, such as "⟨mall⟩.com?search", gets the tycategory
    // path put in. This applies to each of the three hosts.
    address = ReplaceText(address, ExpandHosts(u"⟨mall⟩.com?search"),
                          ExpandHosts(u"⟨mall⟩.com/tycategory.htm?search"));
    address = ReplaceText(address, ExpandHosts(u"⟨mall⟩.hk?search"),
                          ExpandHosts(u"⟨mall⟩.hk/tycategory.htm?search"));
    address = ReplaceText(address, ExpandHosts(u"⟨market⟩.com?search"),
                          ExpandHosts(u"⟨market⟩.com/tycategory.htm?search"));
    // Empty here means all three sources failed, so the step fails with a message asking for the
    // "all items" address.
    if (address.isEmpty()) {
        return {{},
                u"将“店铺地址”跳转到“所有宝贝”页面失败，可能当前地址的页面没有“所有宝贝”的链接，"
                u"请手动打开“所有宝贝”的页面，输入地址再下载。"_s};
    }
    // Menu links are often protocol-relative: they take the shop page's scheme.
    return {ResolvePageAddress(address, oldAddress), {}};
}

TRedirect RedirectByNick(QStringView page)
{
    // Only the first "user_nick" value is used; without it the message explains how to build the
    // list address by hand.
    const QString nick =
        ExtractByPattern(page, u"\"user_nick\"\\s*:\\s*\"(.*?)\"", u"$1", {.firstOnly = true});
    if (nick.isEmpty()) {
        return {{},
                ExpandHosts(u"将“所有宝贝”页面跳转到“淘宝分类列表地址”失败，请在浏览器打开“所有宝贝"
                            u"(店铺地址)”的页面，"
                            u"点右键—>源代码—>搜索“user_nick”，把后面的id复制出来，"
                            u"替换到(http://list.⟨market⟩.com/itemlist/"
                            u"default.htm?_input_charset=utf-8&nick=XXXX)"
                            u"这个链接的nick里面，把这个链接放在浏览器打开，搜索出来的结果就是这个"
                            u"卖家发布的所有宝贝，"
                            u"请将链接输入软件里面重新下载即可。")};
    }
    return {
        ExpandHosts(u"http://list.⟨market⟩.com/itemlist/default.htm?_input_charset=utf-8&nick=") +
            EncodedNick(nick),
        {}};
}

QString RedirectStepLog(TRedirectStep step, QStringView address)
{
    switch (step) {
    case TRedirectStep::ToAllItems:
        return u" 需要将地址跳转，正在从“店铺地址”跳转到“所有宝贝”页面..."_s;
    case TRedirectStep::AllItemsReached:
        return u" 跳转成功，当前“店铺地址”为： "_s + address;
    case TRedirectStep::ToNickList:
        return u" 需要将地址跳转，正在从“所有宝贝”跳转到“淘宝分类列表地址”..."_s;
    case TRedirectStep::NickListReached:
        return u" 跳转成功，当前“淘宝分类列表地址”为： "_s + address;
    }
    return {};
}

bool RedirectShopAddress(
    TShopListStart& start, bool singlePage, const TFirstPageReader& readFirstPage,
    const std::function<void(TRedirectStep step, const QString& address)>& onStep, QString& error)
{
    TShopListStart next = start;
    bool moved = false;
    // follow sets next's address and kind even when the read fails. That is harmless because next
    // is then dropped. error comes from the redirect or from the reader.
    const auto follow = [&](const TRedirect& redirect, TAddressKind kind) {
        if (!redirect.Ok()) {
            error = redirect.error;
            return false;
        }
        QString readError;
        const std::optional<QString> page = readFirstPage(redirect.address, kind, readError);
        next.address = redirect.address;
        next.kind = kind;
        if (!page) {
            error = readError;
            return false;
        }
        next.page = *page;
        moved = true;
        return true;
    };

    // Single-page mode skips only the first step, and only for the two shop kinds. The nick step
    // below still runs.
    if ((next.kind == kShop || next.kind == kMallShop) && !singlePage && IsNotListPage(next.page)) {
        if (onStep)
            onStep(TRedirectStep::ToAllItems, {});
        const TRedirect redirect = RedirectToAllItems(next.page, next.address);
        if (!follow(redirect, next.kind))
            return false;
        if (onStep)
            onStep(TRedirectStep::AllItemsReached, redirect.address);
    }
    // This sees the page read by the first step when that step ran. Its read uses kCategoryJson,
    // so the new start has that kind.
    if (IsShopFamily(next.kind) && IsNotListPage(next.page)) {
        if (onStep)
            onStep(TRedirectStep::ToNickList, {});
        const TRedirect redirect = RedirectByNick(next.page);
        if (!follow(redirect, kCategoryJson))
            return false;
        if (onStep)
            onStep(TRedirectStep::NickListReached, redirect.address);
    }
    // Nothing is written back when no step ran, and returning true here means the original start
    // stays usable.
    if (moved)
        start = next;
    return true;
}

} // namespace shopharvest
