// The sample marketplace's access blocks (--block), its check pages and its login, through
// the running server as a client meets them.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include "common/market_fetch.h"
#include "engine/page_fetcher.h"
#include "sample_market_launcher.h"
#include "support/host_tokens.h"
#include "test_support.h"
#include "world/market_world.h"

using namespace shopharvest;
using test::CookieValue;
using test::Fetch;
using test::LogIn;
using test::TSeen;

namespace {

// Gives ExpandHosts' result as a std::string, the form Fetch and the case table take.
std::string Expand(const char16_t* address)
{
    return ExpandHosts(address).toStdString();
}

// Percent-encodes the whole address, its ":" and "/" included, as a redirect parameter carries it.
std::string Encoded(const std::string& address)
{
    return QUrl::toPercentEncoding(QString::fromStdString(address)).toStdString();
}

const nlohmann::ordered_json& Expected()
{
    // Built once, from seed 1. StartMarket passes the same "--seed 1", so this data describes the
    // pages the server answers.
    static const nlohmann::ordered_json expected = market::TMarketWorld(1).Expected();
    return expected;
}

const nlohmann::ordered_json& ListById(const std::string& id)
{
    for (const auto& list : Expected().at("lists"))
        if (list.at("id") == id)
            return list;
    // A null json when no list has the id. The caller's .at() then throws instead of reading a
    // missing list.
    static const nlohmann::ordered_json none;
    return none;
}

// The id of the first item of a list's first page: every page that shows the list holds it.
std::string FirstItemId(const nlohmann::ordered_json& list)
{
    const QString link = QString::fromStdString(
        list.at("page_items")[0].at("items")[0].at("link").get<std::string>());
    // The digits after "id=" in the link, or an empty string if the link has none.
    return QRegularExpression(u"id=(\\d+)"_s).match(link).captured(1).toStdString();
}

const nlohmann::ordered_json& TaobaoItemOnSale()
{
    // The first taobao item on sale that has no "jump". The test asserts that one was found.
    for (const auto& item : Expected().at("items"))
        if (item.at("variant") == "taobao" && item.at("page") == "on_sale" &&
            !item.contains("jump"))
            return item;
    static const nlohmann::ordered_json none;
    return none;
}

std::unique_ptr<TSampleMarket> StartMarket(const QStringList& arguments)
{
    auto market = std::make_unique<TSampleMarket>();
    QString error;
    // A failed start is recorded as a test failure, but the market is still returned.
    EXPECT_TRUE(
        market->Start(QDir::tempPath(), error, QStringList{u"--seed"_s, u"1"_s} + arguments))
        << error.toStdString();
    return market;
}

// How a case lifts its block once the third request has met it.
enum class TLift
{
    Login,     // a request carrying the login's cookie2 passes
    CheckForm, // the check page's form, sent with a code
    Solve,     // the control request
};

// With "--block scope:2:kind" the third request of the scope meets the block; it is lifted as
// the kind allows and the next request gets the page again.
TEST(WorldAccessTest, BlocksFallAfterTheirCountAndAreLifted)
{
    EnsureApplication();
    const nlohmann::ordered_json& item = TaobaoItemOnSale();
    ASSERT_TRUE(item.is_object());
    const std::string itemAddress = item.at("address").get<std::string>();
    // The price: the block's answer may name the item's address, never its price.
    const std::string itemPrice = item.at("price").get<std::string>();
    const std::string plain = ListById("category").at("entry").get<std::string>();
    const std::string mall = ListById("mall-list").at("entry").get<std::string>();
    const std::string json = ListById("category-json").at("entry").get<std::string>();
    // A list the world answers in UTF-8.
    const std::string utf8 = Expand(u"http://imagine.⟨partner-search⟩.com/getProducts.html?cat=1");
    const std::string loginPage = Expand(u"https://login.⟨market⟩.com/member/login.jhtml");
    const std::string secPage = Expand(u"http://sec.⟨market⟩.com/query.htm?action=QueryAction");

    struct TCase
    {
        const char* block;
        std::string address;
        std::string probe; // what the page holds and the block's answer does not
        int status;
        std::string location; // the whole Location of a 302
        std::string marker;   // what the block's page holds
        TLift lift;
    };
    // Every block has a count of 2, so the first two requests pass and the third is blocked.
    // Redirecting blocks carry the blocked address, encoded, as a parameter of their Location.
    const TCase cases[] = {
        {"list:2:login", plain, FirstItemId(ListById("category")), 302,
         loginPage + "?redirectURL=" + Encoded(plain), "", TLift::Login},
        {"list:2:login", mall, FirstItemId(ListById("mall-list")), 302,
         Expand(u"http://login.⟨mall⟩.com/?redirectURL=") + Encoded(mall), "", TLift::Login},
        {"list:2:check", plain, FirstItemId(ListById("category")), 302,
         Expand(u"http://alisec.⟨market⟩.com/checkcodev3.php?smApp=list&redirect_url=") +
             Encoded(plain),
         "", TLift::CheckForm},
        {"list:2:check", mall, FirstItemId(ListById("mall-list")), 302,
         secPage + "&event_submit_do_login=ok&smApp=list&smReturn=" + Encoded(mall), "",
         TLift::CheckForm},
        {"list:2:check", json, FirstItemId(ListById("category-json")), 302,
         secPage + "&smApp=checkcode&smReturn=" + Encoded(json), "", TLift::Solve},
        {"list:2:pagecheck", plain, FirstItemId(ListById("category")), 200, "",
         "<script>window.location.href='" + secPage + "&smReturn=" + Encoded(plain) + "';",
         TLift::Solve},
        {"list:2:iplimit", utf8, FirstItemId(ListById("womenswear")), 200, "", "您的访问受到限制",
         TLift::Solve},
        {"list:2:iplimit", json, FirstItemId(ListById("category-json")), 200, "",
         "您的访问受到限制", TLift::Solve},
        {"item:2:login", itemAddress, itemPrice, 302,
         loginPage + "?redirectURL=" + Encoded(itemAddress), "", TLift::Login},
        {"item:2:check", itemAddress, itemPrice, 200, "", "name=\"checkcode\"", TLift::CheckForm},
        {"item:2:iplimit", itemAddress, itemPrice, 200, "", "您的访问受到限制", TLift::Solve},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.block) + " " + c.address);
        // A new market per case, so the block's count starts from zero each time.
        const std::unique_ptr<TSampleMarket> market =
            StartMarket({u"--block"_s, QString::fromLatin1(c.block)});
        const int port = market->Port();
        for (int i = 0; i < 2; ++i) {
            const TSeen page = Fetch(port, c.address);
            EXPECT_EQ(page.status, 200);
            EXPECT_TRUE(page.text.contains(QString::fromStdString(c.probe)));
        }
        const TSeen blocked = Fetch(port, c.address);
        EXPECT_EQ(blocked.status, c.status);
        EXPECT_EQ(blocked.location, c.location);
        EXPECT_TRUE(blocked.text.contains(QString::fromStdString(c.marker)))
            << blocked.text.toStdString();
        // The probe proves the blocked answer is not the page itself.
        EXPECT_FALSE(blocked.text.contains(QString::fromStdString(c.probe)));

        switch (c.lift) {
        case TLift::Login: {
            const std::string session = LogIn(port, "buyer");
            ASSERT_EQ(session.size(), 32u);
            // The session opens the page even among other cookies, while an unknown cookie2 stays
            // blocked.
            EXPECT_EQ(Fetch(port, c.address, "t=1; cookie2=" + session).status, 200);
            EXPECT_EQ(Fetch(port, c.address, "cookie2=0123").status, c.status);
            // Neither the control request nor a check code lifts a login block.
            ASSERT_TRUE(market->Solve());
            EXPECT_EQ(Fetch(port, c.address).status, c.status);
            // Skips the final fetches: without the session cookie the page stays blocked, as the
            // line above just showed.
            continue;
        }
        case TLift::CheckForm: {
            // The form of the check page (a list's Location, the item's answer itself).
            const TSeen check = c.status == 302 ? Fetch(port, c.location) : blocked;
            EXPECT_EQ(check.status, 200);
            EXPECT_TRUE(check.text.contains(u"name=\"checkcode\""_s));
            const QRegularExpressionMatch action =
                QRegularExpression(u"<form[^>]*method=\"get\" action=\"([^\"]+)\""_s)
                    .match(check.text);
            ASSERT_TRUE(action.hasMatch());
            std::string query;
            const QRegularExpression hidden(
                u"<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\">"_s);
            // Each hidden field goes into the query. "&amp;" is unescaped before encoding, because
            // the HTML shows the value's ampersands escaped.
            for (auto it = hidden.globalMatch(check.text); it.hasNext();) {
                const QRegularExpressionMatch field = it.next();
                query += Encoded(field.captured(1).toStdString()) + "=" +
                         Encoded(field.captured(2).replace(u"&amp;"_s, u"&"_s).toStdString()) + "&";
            }
            const TSeen sent =
                Fetch(port, action.captured(1).toStdString() + "?" + query + "checkcode=k7p2");
            // Sending the form answers with a redirect back to the blocked address.
            EXPECT_EQ(sent.status, 302);
            EXPECT_EQ(sent.location, c.address);
            break;
        }
        case TLift::Solve:
            // An access limit survives a check code: that request succeeds, but the page still
            // shows the limit's marker.
            if (std::string(c.block).ends_with("iplimit")) {
                // A check code does not lift an access limit.
                EXPECT_EQ(
                    Fetch(port, Expand(u"http://alisec.⟨market⟩.com/checkcodev3.php?checkcode=1"))
                        .status,
                    200);
                EXPECT_TRUE(Fetch(port, c.address).text.contains(QString::fromStdString(c.marker)));
            }
            ASSERT_TRUE(market->Solve());
            break;
        }
        // Two further fetches pass, so the lift lasts beyond one request.
        for (int i = 0; i < 2; ++i) {
            const TSeen again = Fetch(port, c.address);
            EXPECT_EQ(again.status, 200);
            EXPECT_TRUE(again.text.contains(QString::fromStdString(c.probe)));
        }
    }
}

// The login form, its cookies, the account page that shows the nick (over https with the
// tool's own client) and the logout that ends the session.
TEST(WorldAccessTest, LoginOpensASessionTheAccountPageShowsAndLogoutEnds)
{
    EnsureApplication();
    const std::unique_ptr<TSampleMarket> market = StartMarket({});
    const int port = market->Port();
    const std::string login = Expand(u"http://login.⟨market⟩.com/member/login.jhtml");
    const std::string account = Expand(u"http://i.⟨market⟩.com/my_taobao.htm");

    // The login form echoes redirectURL into a field.
    const TSeen form = Fetch(port, login + "?redirectURL=" + Encoded("http://x.example/a?b=1"));
    EXPECT_EQ(form.status, 200);
    for (const char16_t* field :
         {u"method=\"post\"", u"name=\"TPL_username\"", u"name=\"TPL_password\"",
          u"name=\"redirectURL\" value=\"http://x.example/a?b=1\""})
        EXPECT_TRUE(form.text.contains(QStringView(field)))
            << QStringView(field).toString().toStdString();

    // A posted form with an empty name sets no cookie and shows the login error.
    const TSeen empty = Fetch(port, login, {}, "TPL_username=&TPL_password=x");
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.setCookies.empty());
    EXPECT_TRUE(empty.text.contains(u"login-error"_s));

    const TSeen done = Fetch(port, login, {},
                             "TPL_username=" + Encoded("小吴 a") +
                                 "&TPL_password=x&redirectURL=" + Encoded("http://x.example/back"));
    EXPECT_EQ(done.status, 302);
    EXPECT_EQ(done.location, "http://x.example/back");
    EXPECT_EQ(CookieValue(done.setCookies, "_nk_"), "\\u5c0f\\u5434\\u0020a");
    const std::string session = CookieValue(done.setCookies, "cookie2");
    EXPECT_TRUE(
        QRegularExpression(u"^[0-9a-f]{32}$"_s).match(QString::fromStdString(session)).hasMatch());
    EXPECT_EQ(CookieValue(done.setCookies, "t").size(), 32u);
    // Every cookie is set for the whole .taobao.com domain and path "/".
    for (const std::string& header : done.setCookies)
        EXPECT_NE(header.find("; Domain=.taobao.com; Path=/"), std::string::npos) << header;
    // Without a redirectURL the account page is next.
    EXPECT_EQ(Fetch(port, login, {}, "TPL_username=bob").location, account);

    // The tool's own client goes through the market as its proxy and accepts the https answer with
    // the market's CA file.
    TFetchSettings settings;
    settings.proxy = {2, u"127.0.0.1"_s, port, {}, {}};
    settings.caFiles = {market->CaFile()};
    THttpClient client(settings);
    const TPageResult page =
        FetchPage(client, {.url = ExpandHosts(u"https://i.⟨market⟩.com/my_taobao.htm"),
                           .cookie = QString::fromStdString("cookie2=" + session)});
    ASSERT_TRUE(page.Ok()) << page.error.text.toStdString();
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.text.contains(u"<title>我的淘宝</title>"_s));
    EXPECT_TRUE(page.text.contains(u"小吴 a"_s));

    // Without a session, the account page redirects to the https login, carrying its own encoded
    // address.
    const TSeen stranger = Fetch(port, account);
    EXPECT_EQ(stranger.status, 302);
    EXPECT_EQ(stranger.location,
              Expand(u"https://login.⟨market⟩.com/member/login.jhtml?redirectURL=") +
                  Encoded(account));

    const TSeen out =
        Fetch(port, Expand(u"http://login.⟨market⟩.com/member/logout.jhtml"), "cookie2=" + session);
    EXPECT_EQ(out.status, 302);
    EXPECT_EQ(out.location, Expand(u"https://login.⟨market⟩.com/member/login.jhtml"));
    // Logout clears all three login cookies, each with an empty value and Max-Age=0.
    ASSERT_EQ(out.setCookies.size(), 3u);
    for (const char* name : {"_nk_", "cookie2", "t"}) {
        EXPECT_EQ(CookieValue(out.setCookies, name), "") << name;
    }
    for (const std::string& header : out.setCookies)
        EXPECT_NE(header.find("Max-Age=0"), std::string::npos) << header;
    // After logout, the old session no longer opens the account page.
    EXPECT_EQ(Fetch(port, account, "cookie2=" + session).status, 302);
}

} // namespace
