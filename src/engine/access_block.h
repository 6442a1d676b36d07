#pragma once

#include <QString>
#include <QStringView>

#include "engine/page_fetcher.h"

namespace shopharvest {

// How the marketplace answers heavy crawling: a redirect to its login page, a check-code page
// (a redirect to it, or a list answer that sends the browser there), or a page that says
// access is limited. Every reader of marketplace pages asks the classifier below, and nothing
// else reads page text for this.
enum class TAccessBlockKind
{
    None,
    Login,     // log in, then go on
    CheckCode, // solve the check page, then go on
    IpLimit,   // change the IP or wait, then go on
};

struct TAccessCheck
{
    TAccessBlockKind kind = TAccessBlockKind::None;
    // The check page to show the user (CheckCode; also the in-page check that turned out to
    // ask for a login).
    QString checkAddress;
    // Met by the property files rather than the page itself.
    bool propertyFiles = false;
};

// What the list's address kind changes in the classification.
struct TListBlockRules
{
    bool mallList = false;        // the mall's category and search lists
    bool jsonList = false;        // the category list whose pages are JSON
    bool alisecCheck = false;     // the lists whose check page is the alisec check-code page
    bool forbidCheckCode = false; // ForbidCheckCode: an in-page check counts as a login
};

// A list page's answer, good or failed: the redirects it went through (each location and the
// final address) and, when it came, its text.
TAccessCheck ClassifyListAnswer(const TFetchResult& answer, QStringView text,
                                const TListBlockRules& rules);

// An item page's (or a sale-property file's) answer: a login redirect, or a page that names a
// check code or says access is limited (both count as an IP limit).
TAccessCheck ClassifyItemAnswer(const TFetchResult& answer, QStringView text);

// The texts the attempt that met a block fails with.
inline constexpr char16_t kLoginBlockText[] =
    u"下载过程自动跳转到淘宝登陆页面，请开启“登陆模式”，登陆成功请点击“继续下载宝贝”...";
inline constexpr char16_t kCheckCodeBlockText[] =
    u"下载过程自动跳转到验证页面，请输入“验证码”确定后，再点击“继续下载宝贝”...";
inline constexpr char16_t kCheckCodeRetryText[] = u"等待输入验证码，软件需要重新下载宝贝...";
inline constexpr char16_t kIpLimitBlockText[] =
    u"访问的页面不存在，可能淘宝限制了IP访问量，请更换IP继续下载或者隔一段时间再试！";

// Whether a login redirect asks the user to log in: not while a login is already being asked
// for, and not when the request went out with an older login than the one held now (it is
// simply tried again with the new one).
struct TLoginAskFacts
{
    bool noticeArmed = true;
    bool guestOrLoginList = false; // the kinds whose pages carry a guest cookie or the login
    bool firstPage = false;        // the list job's first page
    bool sentAsGuest = false;      // the request's Cookie was the kind's guest cookie
    bool loginHeld = false;        // a login cookie is held
    bool sentCurrentLogin = false; // the request carried the login cookie held now
};
bool ShouldAskLogin(const TLoginAskFacts& facts);

// The account name a login cookie carries (its "_nk_" pair, \u escapes decoded); empty when
// it carries none (not logged in).
QString LoginNick(QStringView cookie);
// The pairs of a new Cookie header, then those of the old one whose names the new one does
// not set, joined by ";".
QString MergeCookies(QStringView oldCookie, QStringView newCookie);

} // namespace shopharvest
