/*
 * Parses block settings from text and runs the marketplace's simulated access checks: blocks that
 * fall on list or item requests after a count, a login that opens sessions, and check pages that
 * lift blocks. TAccessGate counts requests per scope and holds a map from random cookie2 tokens to
 * nicks, with one mutex around both. Admit reports the first armed block whose count has been
 * passed. BlockAnswer turns that block into a redirect or an in-place page, and AccessPageAnswer
 * serves the login, account, logout and check pages those answers lead to. Counters only grow and
 * a lifted block is never re-armed.
 */
#include "world_access.h"

#include <algorithm>
#include <cstdio>

#include "world_text.h"

namespace shopharvest::market {

namespace wt = world_text;

// Splits at the first two colons, so "list:30:check" gives scope List, after 30 and kind Check.
// Any bad part returns false with a message and leaves setting untouched; a third colon stays
// inside the kind and fails it.
bool ParseBlockSetting(const std::string& text, TBlockSetting& setting, std::string& error)
{
    const size_t first = text.find(':');
    // With no first colon, npos carries through, so the single check below catches a missing first
    // or second colon.
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) {
        error = "a block is written scope:N:kind, not '" + text + "'";
        return false;
    }
    const std::string scope = text.substr(0, first);
    if (scope != "list" && scope != "item") {
        error = "a block's scope is list or item, not '" + scope + "'";
        return false;
    }
    const std::string after = text.substr(first + 1, second - first - 1);
    // Nine digits at most keeps std::stoi inside int range (999999999 fits, so it cannot throw);
    // an empty count as in "list::check" is rejected too.
    if (after.empty() || after.size() > 9 ||
        !std::all_of(after.begin(), after.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error = "a block's count is a number, not '" + after + "'";
        return false;
    }
    const std::string kind = text.substr(second + 1);
    if (kind == "login")
        setting.kind = TBlockKind::Login;
    else if (kind == "check")
        setting.kind = TBlockKind::Check;
    else if (kind == "pagecheck")
        setting.kind = TBlockKind::PageCheck;
    else if (kind == "iplimit")
        setting.kind = TBlockKind::IpLimit;
    else {
        error = "a block is login, check, pagecheck or iplimit, not '" + kind + "'";
        return false;
    }
    setting.scope = scope == "list" ? TBlockScope::List : TBlockScope::Item;
    setting.after = std::stoi(after);
    return true;
}

namespace world {

namespace {

constexpr char kLoginPage[] = "https://login.taobao.com/member/login.jhtml";
constexpr char kAccountPage[] = "http://i.taobao.com/my_taobao.htm";
constexpr char kCookieTail[] = "; Domain=.taobao.com; Path=/";
// Appended to a cookie so the browser drops it at once; logout sends it for each cookie the login
// set.
constexpr char kExpired[] = "; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0";

// The cookie2 values of a Cookie header, in order.
std::vector<std::string> SessionTokens(const std::string& cookie)
{
    // Splits at semicolons and strips leading spaces, so "a=1; cookie2=x" yields {"x"}. Every
    // repeated cookie2 is kept, and an empty header yields none.
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start < cookie.size()) {
        size_t end = cookie.find(';', start);
        if (end == std::string::npos)
            end = cookie.size();
        std::string pair = cookie.substr(start, end - start);
        pair.erase(0, pair.find_first_not_of(' '));
        if (pair.rfind("cookie2=", 0) == 0)
            tokens.push_back(pair.substr(8));
        start = end + 1;
    }
    return tokens;
}

// The nick as the marketplace writes it into _nk_: ASCII as it is, every other character and
// those a cookie value cannot hold as "\uXXXX" (UTF-16 units, lower-case hex).
std::string NickCookieValue(const std::string& nick)
{
    std::string out;
    // Writes the low 16 bits of a value as a backslash-u escape with four lower-case hex digits.
    const auto unit = [&out](unsigned value) {
        char text[8];
        std::snprintf(text, sizeof text, "\\u%04x", value & 0xffff);
        out += text;
    };
    for (size_t i = 0; i < nick.size();) {
        const unsigned char lead = static_cast<unsigned char>(nick[i]);
        // Sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives
        // 3, 11110xxx gives 4; continuation bytes and 0xf8 and above give 0.
        const int length = lead < 0x80       ? 1
                           : lead >> 5 == 6  ? 2
                           : lead >> 4 == 14 ? 3
                           : lead >> 3 == 30 ? 4
                                             : 0;
        // A byte that starts no sequence, or starts one cut off by the end of the string, is
        // escaped as its own value and decoding resumes at the next byte.
        if (length == 0 || i + size_t(length) > nick.size()) {
            unit(lead); // a byte that begins no character
            ++i;
            continue;
        }
        // 0x7f >> length keeps the payload bits of the lead byte. For example, C3 A9 gives 0xC3 &
        // 0x1f = 3, then 3 << 6 | 0x29 = 0xe9, written as the escape of 00e9.
        unsigned code = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length; ++k)
            code = code << 6 | (static_cast<unsigned char>(nick[i + size_t(k)]) & 0x3f);
        i += size_t(length);
        // Code points past 0xFFFF become a UTF-16 surrogate pair: U+1F600 gives 0xF600, whose top
        // bits 0x3D give d83d and low bits 0x200 give de00.
        if (code >= 0x10000) {
            unit(0xd800 + ((code - 0x10000) >> 10));
            unit(0xdc00 + ((code - 0x10000) & 0x3ff));
        } else if (code < 0x21 || code >= 0x7f || code == '"' || code == ',' || code == ';' ||
                   code == '\\') {
            unit(code);
        } else {
            out += char(code);
        }
    }
    return out;
}

// A 302 answer with a short HTML body and a Location header carrying location exactly as given.
TMarketAnswer Moved(const std::string& location)
{
    TMarketAnswer answer =
        Encoded(PlainPage("302 Found", "<p>302 Found</p>"), false, "text/html", 302);
    answer.headers.emplace_back("Location", location);
    return answer;
}

// "https://host" or "http://host" as the request came.
std::string Origin(const TRequestView& request)
{
    // Any url without the https prefix counts as http; the host comes from the request's host
    // field, not from the url.
    return (request.url.rfind("https://", 0) == 0 ? "https://" : "http://") + request.host;
}

// Both name and value are HTML-escaped, so a quote in either cannot close the attribute.
std::string Hidden(const std::string& name, const std::string& value)
{
    return "<input type=\"hidden\" name=\"" + wt::HtmlEscape(name) + "\" value=\"" +
           wt::HtmlEscape(value) + "\">";
}

// The form posts back to the address it was served from. The return address rides along as the
// hidden redirectURL so that the POST knows where to send the browser; error is shown only when
// non-empty.
TMarketAnswer LoginForm(const TRequestView& request, const std::string& back,
                        const std::string& error)
{
    std::string body = "<div class=\"login-box\">\n<h2>密码登录</h2>\n";
    if (!error.empty())
        body += "<div class=\"login-error\">" + wt::HtmlEscape(error) + "</div>\n";
    body += "<form id=\"J_Form\" method=\"post\" action=\"" + Origin(request) + request.path +
            "\">\n<input type=\"text\" name=\"TPL_username\" id=\"TPL_username_1\">\n"
            "<input type=\"password\" name=\"TPL_password\" id=\"TPL_password_1\">\n" +
            Hidden("redirectURL", back) +
            "\n<button type=\"submit\" id=\"J_SubmitStatic\">登 录</button>\n</form>\n</div>";
    return Encoded(PlainPage("淘宝网 - 淘！我喜欢", body, true), true, "text/html");
}

std::optional<TMarketAnswer> LoginPages(TAccessGate& gate, const TRequestView& request)
{
    // The mall's login root only forwards to the main login page, passing the raw redirectURL
    // value on unchanged.
    if (request.host == "login.tmall.com" && (request.path == "/" || request.path.empty())) {
        const std::optional<std::string> back = request.Raw("redirectURL");
        return Moved(std::string(kLoginPage) + (back ? "?redirectURL=" + *back : ""));
    }
    // Without a session the account page sends the browser to login with its own url,
    // percent-encoded, as the way back; with one it shows the escaped nick.
    if (request.host == "i.taobao.com" && request.path == "/my_taobao.htm") {
        const std::optional<std::string> nick = gate.NickOf(request.cookie);
        if (!nick)
            return Moved(std::string(kLoginPage) +
                         "?redirectURL=" + wt::PercentEncodeUtf8(request.url));
        const std::string body =
            "<div class=\"s-nick\">您好，<a class=\"user-nick\" href=\"" +
            std::string(kAccountPage) + "\">" + wt::HtmlEscape(*nick) +
            "</a></div>\n<a class=\"logout\" href=\"http://login.taobao.com/member/logout.jhtml\">"
            "退出</a>";
        return Encoded(PlainPage("我的淘宝", body, true), true, "text/html");
    }
    // Past this point only the login host's logout and login paths are answered.
    if (request.host != "login.taobao.com")
        return std::nullopt;
    if (request.path == "/member/logout.jhtml") {
        // Forgets every session the cookie header names, then expires the three cookies the login
        // set.
        gate.Close(request.cookie);
        TMarketAnswer answer = Moved(kLoginPage);
        for (const char* name : {"_nk_", "cookie2", "t"})
            answer.headers.emplace_back("Set-Cookie",
                                        std::string(name) + "=" + kCookieTail + kExpired);
        return answer;
    }
    if (request.path != "/member/login.jhtml")
        return std::nullopt;
    // For a POST the body's pairs replace the query pairs, so the form's hidden redirectURL wins.
    // If it is empty the query's value is used, and then the account page.
    TRequestView form = request;
    if (request.method == "POST")
        form.params = FormPairs(request.body);
    std::string back = form.Value("redirectURL").value_or("");
    if (back.empty())
        back = request.Value("redirectURL").value_or(kAccountPage);
    if (request.method != "POST")
        return LoginForm(request, back, "");
    // Any non-empty user name logs in; the password field is never read.
    const std::string nick = form.Value("TPL_username").value_or("");
    if (nick.empty())
        return LoginForm(request, back, "请输入账户名");
    // The session's cookie2 is the key the gate later looks up; the nick cookie, cookie2
    // (HttpOnly) and t all share the domain tail.
    const TAccessGate::TSession session = gate.Open(nick);
    TMarketAnswer answer = Moved(back);
    answer.headers.emplace_back("Set-Cookie", "_nk_=" + NickCookieValue(nick) + kCookieTail);
    answer.headers.emplace_back("Set-Cookie",
                                "cookie2=" + session.cookie2 + kCookieTail + "; HttpOnly");
    answer.headers.emplace_back("Set-Cookie", "t=" + session.t + kCookieTail);
    return answer;
}

// The check-code pages: a form that sends the code to its own address by GET; a code lifts the
// blocks and leads back to the address the check names.
std::optional<TMarketAnswer> CheckPages(TAccessGate& gate, const TRequestView& request)
{
    // Two check addresses are served; each names its way back in a different parameter.
    const bool alisec = request.host == "alisec.taobao.com" && request.path == "/checkcodev3.php";
    const bool sec = request.host == "sec.taobao.com" && request.path == "/query.htm";
    if (!alisec && !sec)
        return std::nullopt;
    TRequestView form = request;
    // Unlike the login page, POST pairs are added after the query pairs, so a code may arrive by
    // either route.
    if (request.method == "POST") {
        for (auto& pair : FormPairs(request.body))
            form.params.push_back(std::move(pair));
    }
    const std::optional<std::string> code = form.Value("checkcode");
    // Any non-empty code passes. Solve(false) lifts every block in force except login blocks and
    // IP limits.
    if (code && !code->empty()) {
        gate.Solve(false);
        const std::string back = form.Value(alisec ? "redirect_url" : "smReturn").value_or("");
        if (!back.empty())
            return Moved(back);
        return Encoded(PlainPage("验证通过", "<div class=\"ok\">验证通过。</div>"), false,
                       "text/html");
    }
    std::string body = "<div class=\"check\">为了您的账户安全，请输入验证码。</div>\n";
    // A code that is present but empty shows the form again with an error line.
    if (code)
        body += "<div class=\"error\">验证码错误，请重新输入。</div>\n";
    body += "<form id=\"checkcodeForm\" method=\"get\" action=\"" + Origin(request) + request.path +
            "\">\n";
    // Each query parameter but checkcode goes back as a decoded hidden field, so the GET
    // resubmission still carries redirect_url or smReturn.
    for (const auto& [name, value] : request.params) {
        if (name != "checkcode")
            body += Hidden(wt::PercentDecode(name, true), wt::PercentDecode(value, true)) + "\n";
    }
    body += "<input type=\"text\" name=\"checkcode\" id=\"checkcode\">\n<button "
            "type=\"submit\">确定</button>\n</form>";
    return Encoded(PlainPage("安全验证", body), false, "text/html");
}

} // namespace

// Seeded from random_device so session tokens differ between runs; every block starts armed, in
// the order given.
TAccessGate::TAccessGate(const std::vector<TBlockSetting>& blocks)
    : m_random(std::random_device{}())
{
    for (const TBlockSetting& block : blocks)
        m_blocks.push_back({block, false});
}

long long& TAccessGate::CountOf(TBlockScope scope)
{
    // Returns a reference so Admit can increment the scope's counter in place.
    return scope == TBlockScope::List ? m_listRequests : m_itemRequests;
}

std::optional<TBlockKind> TAccessGate::Admit(TBlockScope scope, const std::string& cookie)
{
    const std::lock_guard lock(m_mutex);
    // The counter grows before the check, so a block with after 5 first fires on the 6th request
    // of its scope and keeps firing until lifted.
    const long long count = ++CountOf(scope);
    for (const TBlock& block : m_blocks) {
        if (block.setting.scope != scope || block.lifted || count <= block.setting.after)
            continue;
        // A logged-in cookie passes a login block, but later blocks in the list are still checked.
        // NickLocked is used because the non-recursive mutex is already held.
        if (block.setting.kind == TBlockKind::Login && NickLocked(cookie))
            continue;
        return block.setting.kind;
    }
    return std::nullopt;
}

void TAccessGate::Solve(bool withIpLimit)
{
    const std::lock_guard lock(m_mutex);
    for (TBlock& block : m_blocks) {
        // In force is judged by the current count; a block whose count is not yet passed stays
        // armed and can fire later.
        const bool inForce = CountOf(block.setting.scope) > block.setting.after;
        if (inForce && block.setting.kind != TBlockKind::Login &&
            (withIpLimit || block.setting.kind != TBlockKind::IpLimit))
            block.lifted = true;
    }
}

std::string TAccessGate::RandomHex()
{
    // Two 64-bit draws as 16 hex digits each give 32 characters. It is only called with the mutex
    // held, which also guards m_random.
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(m_random()),
                  static_cast<unsigned long long>(m_random()));
    return text;
}

TAccessGate::TSession TAccessGate::Open(const std::string& nick)
{
    const std::lock_guard lock(m_mutex);
    TSession session{RandomHex(), RandomHex()};
    // One nick may hold many sessions; each is keyed by its own cookie2.
    m_sessions[session.cookie2] = nick;
    return session;
}

std::optional<std::string> TAccessGate::NickOf(const std::string& cookie) const
{
    const std::lock_guard lock(m_mutex);
    return NickLocked(cookie);
}

std::optional<std::string> TAccessGate::NickLocked(const std::string& cookie) const
{
    // The first cookie2 token that maps to a session gives the nick.
    for (const std::string& token : SessionTokens(cookie)) {
        if (const auto found = m_sessions.find(token); found != m_sessions.end())
            return found->second;
    }
    return std::nullopt;
}

void TAccessGate::Close(const std::string& cookie)
{
    const std::lock_guard lock(m_mutex);
    // Tokens that name no session are ignored.
    for (const std::string& token : SessionTokens(cookie))
        m_sessions.erase(token);
}

TMarketAnswer BlockAnswer(TBlockKind kind, const TBlockedPage& page)
{
    // The way back is encoded once and reused by every redirect below.
    const std::string back = wt::PercentEncodeUtf8(page.url);
    const bool list = page.scope == TBlockScope::List;
    switch (kind) {
    case TBlockKind::Login: {
        // A login block on a list page under the mall domain goes to the mall login, which
        // LoginPages forwards to the main login page. Item pages and other hosts go straight to
        // the main login page.
        const bool mall =
            list && (page.host == "tmall.com" ||
                     (page.host.size() > 10 &&
                      page.host.compare(page.host.size() - 10, 10, ".tmall.com") == 0));
        return Moved(mall ? "http://login.tmall.com/?redirectURL=" + back
                          : std::string(kLoginPage) + "?redirectURL=" + back);
    }
    case TBlockKind::Check:
        if (!list) {
            // The item page's place holds the check form itself.
            const std::string body =
                "<div class=\"check\">为了您的账户安全，请输入验证码。</div>\n<form "
                "id=\"checkcodeForm\" method=\"get\" "
                "action=\"http://alisec.taobao.com/checkcodev3.php\">\n" +
                Hidden("smApp", "item") + "\n" + Hidden("redirect_url", page.url) +
                "\n<input type=\"text\" name=\"checkcode\" id=\"checkcode\">\n<button "
                "type=\"submit\">确定</button>\n</form>";
            // Served in place with the blocked page's charset and MIME type; the form leads to the
            // check-code page with redirect_url set to the page.
            return Encoded(PlainPage("安全验证", body, page.utf8), page.utf8, page.mime);
        }
        // List kinds 24 and 10 go to the query page with different parameter sets; every other
        // list kind goes to the check-code page.
        if (page.kind == 24)
            return Moved("http://sec.taobao.com/query.htm?action=QueryAction&event_submit_do_login="
                         "ok&smApp=list&smReturn=" +
                         back);
        if (page.kind == 10)
            return Moved(
                "http://sec.taobao.com/query.htm?action=QueryAction&smApp=checkcode&smReturn=" +
                back);
        return Moved("http://alisec.taobao.com/checkcodev3.php?smApp=list&redirect_url=" + back);
    // The page only moves the browser by script, so a reader that runs no script never reaches the
    // check.
    case TBlockKind::PageCheck:
        return Encoded(
            PlainPage("安全验证",
                      "<div class=\"check\">请稍候……</div>\n<script>window.location.href='http://"
                      "sec.taobao.com/query.htm?action=QueryAction&smReturn=" +
                          back + "';</script>",
                      page.utf8),
            page.utf8, page.mime);
    // Shown in place; only Solve(true) lifts it, and the check pages call Solve(false).
    case TBlockKind::IpLimit:
        return Encoded(PlainPage("访问受限",
                                 "<div class=\"error\">您的访问受到限制，请稍后再试。</div>",
                                 page.utf8),
                       page.utf8, page.mime);
    }
    // Reached only for a kind value outside the enum.
    return Moved(kLoginPage);
}

std::optional<TMarketAnswer> AccessPageAnswer(TAccessGate& gate, const TRequestView& request)
{
    // The login pages are tried first; a nullopt from them falls through to the check pages.
    if (std::optional<TMarketAnswer> answer = LoginPages(gate, request))
        return answer;
    return CheckPages(gate, request);
}

} // namespace world

} // namespace shopharvest::market
