/*
 * Turns a fetch's redirect trail and page text into a block kind, decides whether a login redirect
 * should prompt the user, and reads and merges Cookie headers. ClassifyListAnswer checks the
 * redirects for a login, then for a check page, and only then the page text, so a matching
 * redirect outweighs any text. ClassifyItemAnswer follows the same order with fewer cases. Host
 * addresses are expanded once per function by ExpandHosts and kept in function-local statics.
 */
#include "engine/access_block.h"

#include "engine/browser_cookies.h"
#include "support/host_tokens.h"
#include "support/url_codec.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The places a fetch went through: every redirect location, then the final address.
QStringList VisitedAddresses(const TFetchResult& answer)
{
    QStringList visited = answer.locations;
    if (!answer.finalUrl.isEmpty())
        visited.append(answer.finalUrl);
    return visited;
}

bool AnyContains(const QStringList& addresses, QStringView text)
{
    for (const QString& address : addresses) {
        if (address.contains(text))
            return true;
    }
    return false;
}

// Both texts must appear in the same address, not split across two of them.
bool AnyContainsBoth(const QStringList& addresses, QStringView first, QStringView second)
{
    for (const QString& address : addresses) {
        if (address.contains(first) && address.contains(second))
            return true;
    }
    return false;
}

// The first check-code address in a list answer's text, which a script sends the browser to:
// from the check page's address to the quote that ends it.
QString InPageCheckAddress(QStringView text, const QString& checkPage)
{
    // Only the first occurrence counts; with no closing quote the result is empty, yet the caller
    // still reports the page as blocked.
    const qsizetype start = text.indexOf(checkPage);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(u'\'', start + checkPage.size());
    return end < 0 ? QString() : text.sliced(start, end - start).toString();
}

} // namespace

TAccessCheck ClassifyListAnswer(const TFetchResult& answer, QStringView text,
                                const TListBlockRules& rules)
{
    static const QString kLogin = ExpandHosts(u"https://login.⟨market⟩.com");
    static const QString kMallLogin = ExpandHosts(u"http://login.⟨mall⟩.com");
    static const QString kSecQuery = ExpandHosts(u"http://sec.⟨market⟩.com/query.htm");
    static const QString kAlisec = ExpandHosts(u"http://alisec.⟨market⟩.com/checkcodev3.php");

    const QStringList visited = VisitedAddresses(answer);
    // A login outweighs every check. The plain login host counts for every list and the mall login
    // only for mall lists. The security query page counts only for JSON lists, and only when that
    // same address also names checklogin.
    if (AnyContains(visited, kLogin) || (rules.mallList && AnyContains(visited, kMallLogin)) ||
        (rules.jsonList && AnyContainsBoth(visited, kSecQuery, u"checklogin")))
        return {TAccessBlockKind::Login, {}};

    // Returns the first visited address holding the marker, so an earlier redirect wins over the
    // final address.
    const auto checkAt = [&visited](QStringView marker) {
        for (const QString& address : visited) {
            if (address.contains(marker))
                return address;
        }
        return QString();
    };
    QString check;
    if (rules.alisecCheck)
        check = checkAt(kAlisec);
    if (check.isEmpty() && rules.mallList)
        check = checkAt(kSecQuery);
    // Each later rule is tried only while nothing is found; unlike checkAt, this loop keeps the
    // last matching address.
    if (check.isEmpty() && rules.jsonList) {
        for (const QString& address : visited) {
            if (address.contains(kSecQuery) && address.contains(u"checkcode"))
                check = address;
        }
    }
    if (!check.isEmpty())
        return {TAccessBlockKind::CheckCode, check};

    // Reached only when no redirect matched. With forbidCheckCode, or an address naming
    // checklogin, the in-page check counts as a login but still carries its address.
    if (text.contains(kSecQuery)) {
        const QString address = InPageCheckAddress(text, kSecQuery);
        if (rules.forbidCheckCode || address.contains(u"checklogin"))
            return {TAccessBlockKind::Login, address};
        return {TAccessBlockKind::CheckCode, address};
    }
    // Tested after the check-page text, so a page holding both is classified as a check.
    if (text.contains(u"您的访问受到限制"))
        return {TAccessBlockKind::IpLimit, {}};
    return {};
}

TAccessCheck ClassifyItemAnswer(const TFetchResult& answer, QStringView text)
{
    static const QString kLogin = ExpandHosts(u"https://login.⟨market⟩.com");
    static const QString kMallLogin = ExpandHosts(u"http://login.⟨mall⟩.com");
    const QStringList visited = VisitedAddresses(answer);
    if (AnyContains(visited, kLogin) || AnyContains(visited, kMallLogin))
        return {TAccessBlockKind::Login, {}};
    // Item answers take no rules, and any text naming checkcode counts as an IP limit rather than
    // a check page.
    if (text.contains(u"checkcode") || text.contains(u"您的访问受到限制"))
        return {TAccessBlockKind::IpLimit, {}};
    return {};
}

bool ShouldAskLogin(const TLoginAskFacts& facts)
{
    if (!facts.noticeArmed)
        return false;
    // A guest-or-login kind asks on its first page only when sent as guest. A later page asks when
    // no login is held and it went as guest. Every other case of that kind falls through to
    // sentCurrentLogin.
    if (facts.guestOrLoginList) {
        if (facts.firstPage && facts.sentAsGuest)
            return true;
        if (!facts.firstPage && !facts.loginHeld)
            return facts.sentAsGuest;
    } else if (facts.firstPage) {
        return true;
    }
    // A request that went out with an older login is tried again with the one held now.
    return facts.sentCurrentLogin;
}

QString LoginNick(QStringView cookie)
{
    for (const auto& [name, value] : ParseCookieString(cookie)) {
        if (name == u"_nk_")
            return DecodeUnicodeEscapes(value);
    }
    return {};
}

// New pairs come first in their order, then the old ones the new header does not set; for example,
// old "a=1;b=2" and new "b=3;c=4" give "b=3;c=4;a=1".
QString MergeCookies(QStringView oldCookie, QStringView newCookie)
{
    const QList<QPair<QString, QString>> fresh = ParseCookieString(newCookie);
    QStringList pairs;
    QStringList names;
    for (const auto& [name, value] : fresh) {
        pairs.append(name + u'=' + value);
        names.append(name);
    }
    for (const auto& [name, value] : ParseCookieString(oldCookie)) {
        if (!names.contains(name))
            pairs.append(name + u'=' + value);
    }
    return pairs.join(u';');
}

} // namespace shopharvest
