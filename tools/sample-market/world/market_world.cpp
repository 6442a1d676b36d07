/*
 * Builds a simulated marketplace from a seed. It generates item lists served at many host and path
 * addresses, the item pages and documents those lists lead to, image files, property services and
 * an API gateway, plus the results a correct reader should extract. TBuilder fills
 * TMarketWorld::TData with lists and with routes. Each route is a function that answers only the
 * requests it recognises. AddItemRoutes and AddPropertyRoutes append more routes, and the
 * constructor then applies the fault settings. Answer turns a request into a TRequestView and
 * tries the routes in the order they were added, and the first answer wins. Expected reports the
 * same data as JSON.
 */
#include "market_world.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <set>

#include "world_access.h"
#include "world_images.h"
#include "world_model.h"
#include "world_properties.h"
#include "world_text.h"

namespace shopharvest::market {

using namespace world;
namespace wt = world_text;

// ---------------------------------------------------------------------------------------------
// Items and lists

namespace world {

namespace {

constexpr char kTaobaoItem[] = "http://item.taobao.com/item.htm?id=";
constexpr char kTmallItem[] = "http://detail.tmall.com/item.htm?id=";
constexpr char kSpm[] = "spm=a1z10.3-c.w4002.1";

// An item's address is the mall or non-mall item prefix followed by the item's decimal id.
std::string Canonical(const TItem& item)
{
    return (item.mall ? kTmallItem : kTaobaoItem) + std::to_string(item.id);
}

// Builds the link as a list page writes it. ampersand is the separator used inside the link,
// "&amp;" for HTML and "&" for JSON, so both forms stay in step. A non-empty hrefOverride replaces
// the whole link, whatever the style.
std::string Href(const TItem& item, const char* ampersand)
{
    if (!item.hrefOverride.empty())
        return item.hrefOverride;
    const std::string canonical = Canonical(item);
    switch (item.style) {
    case TLinkStyle::Plain:
        return canonical;
    case TLinkStyle::NoScheme:
        // Dropping the first five characters removes "http:" and leaves a scheme-relative
        // "//host/..." link.
        return canonical.substr(5);
    case TLinkStyle::Tracked: {
        char code[32];
        // The tracked link carries the id in lower-case hex followed by the canonical address
        // after "u=". For example, id 255 gives the code "ff".
        std::snprintf(code, sizeof code, "%llx", static_cast<unsigned long long>(item.id));
        return std::string("http://s.click.taobao.com/t?e=m%3D2%26s%3D") + code + ampersand +
               "u=" + canonical;
    }
    case TLinkStyle::WithSpm:
        return canonical + ampersand + kSpm;
    }
    // Reached only when style holds a value outside the enumeration.
    return canonical;
}

} // namespace

std::string TItem::Title() const
{
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string TItem::Link() const
{
    if (!linkOverride.empty())
        return linkOverride;
    // This is the address a reader should record. For every style except WithSpm it is the plain
    // canonical address, because tracked and scheme-less hrefs both lead back to it. WithSpm keeps
    // its spm parameter with a plain "&".
    return Canonical(*this) + (style == TLinkStyle::WithSpm ? std::string("&") + kSpm : "");
}

std::string TItem::HtmlHref() const
{
    return Href(*this, "&amp;");
}

std::string TItem::JsonHref() const
{
    return Href(*this, "&");
}

std::string TItem::PriceText() const
{
    std::string text = wt::PriceWithCents(cents);
    // A range item shows its low and high prices joined by "-".
    if (highCents > 0)
        text += "-" + wt::PriceWithCents(highCents);
    return text;
}

std::string StoredPrice(const TItem& item, TRange range)
{
    // In a StoredZero list, the expected stored price of a range item is "0". Every other case
    // stores the low price, including Lower lists and single-price items.
    if (item.highCents > 0 && range == TRange::StoredZero)
        return "0";
    return wt::StoredAmount(item.cents);
}

std::vector<TItem> TList::ItemsOf(int n) const
{
    // Pages are numbered from 1, and a number outside 1..PageCount gives no items.
    if (n < 1 || n > PageCount())
        return {};
    std::vector<TItem> items = pages[size_t(n - 1)];
    // A Short page keeps the first half of its items, rounded down, so 3 items give 1. Serve cuts
    // a page the same way.
    if (FaultOf(n) == TPageFault::Short)
        items.resize(items.size() / 2);
    return items;
}

TPageFault TList::FaultOf(int n) const
{
    const auto found = faults.find(n);
    // A page without an entry in faults has no fault.
    return found == faults.end() ? TPageFault::None : found->second;
}

} // namespace world

namespace {

// ---------------------------------------------------------------------------------------------
// Generation

constexpr const char* kWords[] = {"连衣裙", "韩版",   "修身",   "显瘦",   "春秋",   "新款", "女装",
                                  "纯棉",   "真皮",   "手提包", "运动鞋", "男士",   "休闲", "加厚",
                                  "羽绒服", "牛仔裤", "龙井",   "正品",   "包邮",   "特价", "儿童",
                                  "保温杯", "耳机",   "婚纱",   "猫粮",   "收纳盒", "真丝", "围巾",
                                  "登山包", "电饭煲", "T恤",    "雪纺衫"};
constexpr const char* kKatakana[] = {"ガンダム", "バッグ", "ポーチ", "ブラウス", "デニム",
                                     "ドレス",   "ヴィラ", "ゴルフ", "ザック",   "パジャマ"};
// Title pieces with a double quote, an inch mark or an apostrophe, which a reader must escape or
// keep intact.
constexpr const char* kQuoted[] = {"\"爆款\"", "\"限量\"", "\"包邮\""};
constexpr const char* kInches[] = {"7\"", "10\"", "13\""};
constexpr const char* kApostrophes[] = {"Tom's", "Levi's", "Mom's"};

// Every draw comes from a std::mt19937 seeded once. One seed therefore always yields the same ids,
// titles and prices, as long as the calls come in the same order.
class TGenerator
{
public:
    explicit TGenerator(unsigned seed) : m_random(seed), m_nextId(0)
    {
        // The first id falls between 520000000000 and 528999900000 in steps of 100000. For
        // example, a draw of 12345 gives 521234500000.
        m_nextId = 520000000000LL + (long long)(m_random() % 90000) * 100000;
    }

    // below must be above zero. The result lies in 0..below-1.
    unsigned Next(unsigned below) { return unsigned(m_random() % below); }

    // One item; index picks what its title shows so that every few items of a list cover the
    // cases a reader must get right.
    TItem Item(int index, bool mall, const std::vector<TLinkStyle>& styles, bool range)
    {
        TItem item;
        // Each item takes a slot of seven ids plus a random offset within it, so ids rise strictly
        // and never repeat. A slot starting at 521234500000 gives an id from 521234500000 to
        // 521234500006.
        item.id = m_nextId + Next(7);
        m_nextId += 7;
        item.mall = mall;
        item.style = styles[size_t(index) % styles.size()];
        // A mall item never gets a tracked link and falls back to the scheme-less form.
        if (mall && item.style == TLinkStyle::Tracked)
            item.style = TLinkStyle::NoScheme;
        // Two or three random words begin the title.
        const int wordCount = 2 + int(Next(2));
        for (int w = 0; w < wordCount; ++w)
            item.words.push_back(kWords[Next(std::size(kWords))]);
        const auto insert = [&item, this](std::string word) {
            // An inserted piece never goes first. Its position is 1 plus a draw below the current
            // word count, so at most the end of the title.
            item.words.insert(item.words.begin() + 1 + Next(unsigned(item.words.size())),
                              std::move(word));
        };
        // Every six consecutive indexes cover all five special pieces, and an index of 5 mod 6
        // adds both a katakana word and an ampersand.
        switch (index % 6) {
        case 0:
            insert("&");
            break;
        case 1:
            insert(kKatakana[Next(std::size(kKatakana))]);
            break;
        case 2:
            insert(kQuoted[Next(std::size(kQuoted))]);
            break;
        case 3:
            insert(kInches[Next(std::size(kInches))]);
            break;
        case 4:
            insert(kApostrophes[Next(std::size(kApostrophes))]);
            break;
        default:
            insert(kKatakana[Next(std::size(kKatakana))]);
            insert("&");
            break;
        }
        // Prices run from 99 to 40098 cents. About a third are cut to whole units and a third to
        // tens of cents, so 12345 becomes 12300 or 12340.
        item.cents = 99 + Next(40000);
        switch (Next(3)) {
        case 0:
            item.cents -= item.cents % 100;
            break;
        case 1:
            item.cents -= item.cents % 10;
            break;
        default:
            break;
        }
        // In a range list, each item whose index is 3 mod 5 gets an upper price 1000 to 5999 cents
        // above its low one.
        if (range && index % 5 == 3)
            item.highCents = item.cents + 1000 + Next(5000);
        return item;
    }

    std::vector<std::vector<TItem>> Pages(int pages, int perPage, int lastPage, bool mall,
                                          const std::vector<TLinkStyle>& styles, bool range)
    {
        std::vector<std::vector<TItem>> out;
        int index = 0;
        for (int page = 1; page <= pages; ++page) {
            std::vector<TItem> items;
            // Every page holds perPage items except the last, which holds lastPage. For example,
            // Pages(3, 4, 3, ...) gives 4, 4 and 3 items, 11 in all. index keeps counting across
            // pages, so the title cases run on from one page to the next.
            const int count = page == pages ? lastPage : perPage;
            for (int i = 0; i < count; ++i)
                items.push_back(Item(index++, mall, styles, range));
            out.push_back(std::move(items));
        }
        return out;
    }

private:
    std::mt19937 m_random;
    long long m_nextId;
};

const std::vector<TLinkStyle> kAllStyles = {TLinkStyle::Plain, TLinkStyle::Tracked,
                                            TLinkStyle::NoScheme, TLinkStyle::WithSpm};
// This set has no NoScheme style. Several of the JSON-rendered lists below use it.
const std::vector<TLinkStyle> kJsonStyles = {TLinkStyle::Plain, TLinkStyle::Tracked,
                                             TLinkStyle::WithSpm};

} // namespace

// ---------------------------------------------------------------------------------------------
// Requests

namespace world {

// Splits a query on '&' into name and value pairs without decoding them. Empty pieces are skipped,
// a piece without '=' gets an empty value, and repeated names are kept in order. For example,
// "a=1&&b" gives (a, "1") and (b, "").
std::vector<std::pair<std::string, std::string>> FormPairs(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            pairs.emplace_back(std::string(pair.substr(0, equals)),
                               equals == std::string_view::npos
                                   ? std::string()
                                   : std::string(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

std::optional<std::string> TRequestView::Raw(const std::string& name) const
{
    // The first pair with the name wins, so a repeated parameter is read by its first value. The
    // value is returned still percent-encoded.
    for (const auto& [key, value] : params) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::optional<std::string> TRequestView::Value(const std::string& name) const
{
    const std::optional<std::string> raw = Raw(name);
    if (!raw)
        return std::nullopt;
    return wt::PercentDecode(*raw, true);
}

int TRequestView::Int(const std::string& name, int fallback) const
{
    const std::optional<std::string> raw = Raw(name);
    // Only 1 to 9 plain digits are parsed, so the result always fits an int. A sign, a space, a
    // tenth digit, an encoded digit or a missing parameter gives fallback. For example, "12" gives
    // 12, while "-1" and "1e3" give fallback.
    if (!raw || raw->empty() || raw->size() > 9 ||
        !std::all_of(raw->begin(), raw->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fallback;
    return std::stoi(*raw);
}

TRequestView ViewOf(const TMarketRequest& request)
{
    TRequestView view;
    std::string host = request.host;
    std::string pathAndQuery = request.pathAndQuery;
    if (host.empty() || pathAndQuery.empty()) {
        std::string rest = request.url;
        const size_t scheme = rest.find("://");
        if (scheme != std::string::npos)
            rest = rest.substr(scheme + 3);
        const size_t slash = rest.find('/');
        if (host.empty())
            host = rest.substr(0, slash);
        // A url without a path counts as "/".
        if (pathAndQuery.empty())
            pathAndQuery = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    const size_t colon = host.find(':');
    if (colon != std::string::npos)
        host.resize(colon);
    // The port has been cut and the host lower-cased, so routes can compare exact host names.
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    view.url = request.url;
    view.host = host;
    view.method = request.method;
    view.body = request.body;
    view.cookie = request.cookie;
    const size_t question = pathAndQuery.find('?');
    // Without a '?', the whole string is the path and params stay empty.
    view.path = pathAndQuery.substr(0, question);
    if (question != std::string::npos)
        view.params = FormPairs(std::string_view(pathAndQuery).substr(question + 1));
    return view;
}

// Wraps a UTF-8 body as an answer. When utf8 is true the body is sent unchanged; otherwise it is
// converted to GBK and the charset names GBK. Text that has no GBK form turns the answer into a
// UTF-8 plain-text 500, whatever status was asked for.
TMarketAnswer Encoded(const std::string& utf8Body, bool utf8, const std::string& mime, int status)
{
    TMarketAnswer answer;
    answer.status = status;
    if (utf8) {
        answer.body = utf8Body;
        answer.contentType = mime + "; charset=utf-8";
        return answer;
    }
    const std::optional<std::string> gbk = wt::ToGbk(utf8Body);
    if (!gbk) {
        answer.status = 500;
        answer.contentType = "text/plain; charset=utf-8";
        answer.body = "sample world: page text has no GBK form";
        return answer;
    }
    answer.body = *gbk;
    answer.contentType = mime + "; charset=gbk";
    return answer;
}

std::string PlainPage(const std::string& title, const std::string& body, bool utf8)
{
    // Only the title is escaped, and body is inserted as markup. utf8 should match the flag later
    // passed to Encoded, so that the declared charset is the real one.
    return std::string("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"") +
           (utf8 ? "utf-8" : "gbk") + "\">\n<title>" + wt::HtmlEscape(title) +
           "</title>\n</head>\n<body>\n" + body + "\n</body>\n</html>\n";
}

} // namespace world

namespace {

// A small swatch of one colour as a baseline JPEG; the colour follows the value id.
std::string SwatchJpeg(long long valueId)
{
    // Each colour channel is a base-251 digit of the value id, with red as the lowest. For
    // example, value 300 gives red 49, green 1 and blue 0 in an 8×8 image.
    const unsigned colour = unsigned(valueId % 251) << 16 | unsigned(valueId / 251 % 251) << 8 |
                            unsigned(valueId / 63001 % 251);
    return FlatJpeg(8, 8, colour);
}

std::optional<TPageFault> FaultNamed(const std::string& name)
{
    // Only the list-page fault names are known here. A property-service name such as "limited"
    // gives nullopt.
    if (name == "error")
        return TPageFault::ErrorStatus;
    if (name == "notlist")
        return TPageFault::NotAList;
    if (name == "short")
        return TPageFault::Short;
    if (name == "none")
        return TPageFault::None;
    return std::nullopt;
}

const char* FaultName(TPageFault fault)
{
    // The inverse of FaultNamed for list faults. The property-service faults and None all print
    // "none".
    switch (fault) {
    case TPageFault::ErrorStatus:
        return "error";
    case TPageFault::NotAList:
        return "notlist";
    case TPageFault::Short:
        return "short";
    case TPageFault::EmptyAnswer:
    case TPageFault::AccessLimited:
    case TPageFault::FatalError:
    case TPageFault::ErrorResponse:
    case TPageFault::IpLimited:
    case TPageFault::None:
        break;
    }
    return "none";
}

// The name of a property service's fault; nullptr for a list page's fault.
const char* AnswerFaultName(TPageFault fault)
{
    switch (fault) {
    case TPageFault::EmptyAnswer:
        return "empty";
    case TPageFault::AccessLimited:
        return "limited";
    case TPageFault::FatalError:
        return "fatal";
    case TPageFault::ErrorResponse:
        return "error_response";
    case TPageFault::IpLimited:
        return "iplimit";
    default:
        return nullptr;
    }
}

using TWorldRoute = std::function<std::optional<TMarketAnswer>(const TRequestView&)>;

// Decimal text for the many ids, offsets and page numbers written into addresses and JSON below.
std::string N(long long value)
{
    return std::to_string(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The world

// An image file the world serves at one host and path.
struct TServedImage
{
    TImageFile image;
    // False makes every address of the file answer 404.
    bool served = true;
    bool gallery = false; // a gallery picture: its sized files ("_720x720.jpg"...) answer too
    bool originalMissing = false;
    bool failsOnce = false;
};

// The files that have failed their first request. The only state Answer changes: any thread
// may ask, so it is guarded by its own lock.
class TFailedOnce final
{
public:
    // True the first time a file is asked for, false ever after.
    bool First(const std::string& file)
    {
        const std::lock_guard lock(m_mutex);
        // insert reports true only when the name is new. Under the lock, requests for the same
        // file that arrive together still let exactly one of them see true.
        return m_failed.insert(file).second;
    }

private:
    std::mutex m_mutex;
    std::set<std::string> m_failed;
};

// Routes capture a pointer to this object, so it lives behind m_data and stays where it is. Routes
// keep list indexes rather than pointers, because lists keeps growing while the routes are made.
struct TMarketWorld::TData
{
    unsigned seed = 0;
    std::vector<TList> lists;
    std::vector<TItemPage> items;
    // Maps an item id to its position in items.
    std::map<long long, size_t> itemById;
    std::map<long long, size_t> itemByJumpCode; // the featured token or group-buy id
    std::vector<TWorldRoute> routes;
    // The property services' answer faults switched on for every category: source
    // (props1, props2, props3, sale1, sale2) to the fault (empty, limited, fatal,
    // error_response).
    std::map<std::string, std::string> answerFaults;
    // Every image of the item pages, by host and path (scheme aside).
    std::map<std::string, TServedImage> images;
    std::unique_ptr<TFailedOnce> failedOnce = std::make_unique<TFailedOnce>();
    // The access blocks and the login's sessions, which change with the requests.
    std::unique_ptr<TAccessGate> access;

    const TItemPage* ItemOf(const std::optional<std::string>& id) const
    {
        // Up to 18 digits are parsed, which always fits a long long. Anything else, or an unknown
        // id, gives null.
        if (!id || id->empty() || id->size() > 18 ||
            !std::all_of(id->begin(), id->end(), [](char c) { return c >= '0' && c <= '9'; }))
            return nullptr;
        const auto found = itemById.find(std::stoll(*id));
        return found == itemById.end() ? nullptr : &items[found->second];
    }

    std::optional<TMarketAnswer> Serve(size_t listIndex, int page,
                                       const TRequestView& request) const
    {
        const TList& list = lists[listIndex];
        // A page out of range gives nullopt, not an error page, so Answer goes on to the routes
        // added later.
        if (page < 1 || page > list.PageCount())
            return std::nullopt;
        // The access check runs before any fault, so a blocked request never sees the page's
        // fault.
        if (const std::optional<TBlockKind> block =
                access->Admit(TBlockScope::List, request.cookie))
            return BlockAnswer(*block, {TBlockScope::List, request.url, request.host, list.kind,
                                        list.utf8, list.mime});
        TPageFault fault = list.FaultOf(page);
        // A known "fault=" name in the request overrides the list's own fault for this one answer,
        // while an unknown name keeps the list's fault. For example, "?fault=short" on page 1
        // sends half of its items.
        if (const std::optional<std::string> asked = request.Value("fault")) {
            if (const std::optional<TPageFault> named = FaultNamed(*asked))
                fault = *named;
        }
        switch (fault) {
        case TPageFault::ErrorStatus:
            // Error and not-a-list pages are always GBK HTML, whatever encoding and type the list
            // itself uses.
            return Encoded(
                PlainPage("系统繁忙", "<div class=\"error\">系统繁忙，请稍后再试。</div>"), false,
                "text/html", 500);
        case TPageFault::NotAList:
            return Encoded(PlainPage("该页面已下架",
                                     "<div class=\"error\">您访问的页面不存在或已下架。</div>"),
                           false, "text/html");
        default:
            break;
        }
        // The same halving as ItemsOf, so for the list's own faults the served items match what
        // Expected reports.
        std::vector<TItem> items = list.pages[size_t(page - 1)];
        if (fault == TPageFault::Short)
            items.resize(items.size() / 2);
        return Encoded(list.render(list, page, items), list.utf8, list.mime);
    }
};

namespace {

using TData = TMarketWorld::TData;

// Builds the lists and the routes that answer them.
class TBuilder
{
public:
    TBuilder(TData& data, unsigned seed) : m_data(data), m_gen(seed) {}

    // Returns the new list's index, which the routes capture.
    size_t Add(TList list)
    {
        m_data.lists.push_back(std::move(list));
        return m_data.lists.size() - 1;
    }

    void Route(TWorldRoute route) { m_data.routes.push_back(std::move(route)); }

    // A route for one host and path whose page number a function of the request gives.
    void ListRoute(const std::string& host, const std::string& path, size_t list,
                   std::function<int(const TRequestView&)> page,
                   std::function<bool(const TRequestView&)> also = {})
    {
        // The route keeps the TData pointer and copies of host, path and both functions.
        const TData* data = &m_data;
        Route([=](const TRequestView& request) -> std::optional<TMarketAnswer> {
            // When also is given it must hold too. This is how two lists at one host and path are
            // told apart, for example by q=dress and q=bag.
            if (request.host != host || request.path != path || (also && !also(request)))
                return std::nullopt;
            return data->Serve(list, page(request), request);
        });
    }

    static std::function<int(const TRequestView&)> ByOffset(int unit)
    {
        // Takes the page from the zero-based item offset "s". With unit 4, s=8 gives page 3, and a
        // missing or unreadable s gives page 1.
        return [unit](const TRequestView& request) { return request.Int("s", 0) / unit + 1; };
    }
    static std::function<int(const TRequestView&)> ByParam(const std::string& name)
    {
        // Takes the page straight from a parameter, or page 1 when the parameter is missing or not
        // plain digits.
        return [name](const TRequestView& request) { return request.Int(name, 1); };
    }
    static std::function<bool(const TRequestView&)> With(const std::string& name,
                                                         const std::string& value)
    {
        // Compares the decoded value, so a percent-encoded form of the same text matches too.
        return [name, value](const TRequestView& request) {
            const std::optional<std::string> found = request.Value(name);
            return found && *found == value;
        };
    }

    TGenerator& Gen() { return m_gen; }

    void Shops();
    void Marketplace();
    // The items linked from no list; drawn after every list so that the lists stay as they were.
    std::vector<TItem> SpecialItems()
    {
        std::vector<TItem> items;
        // These items use Plain links and no ranges. Their index starts again at 0, so they repeat
        // the title cases of a list's first items.
        for (size_t i = 0; i < SpecialItemCount(); ++i)
            items.push_back(m_gen.Item(int(i), false, {TLinkStyle::Plain}, false));
        return items;
    }

private:
    struct TShop
    {
        std::string name;
        bool mall = false;
        bool newer = false;
        std::string home;    // "menu", "catall" or "plain"
        std::string pageKey; // pageNo or pageNum
        // Handed to each of the shop's lists as its marker.
        std::string priceMarker;
        // When true, the category and search pager links are paths without a host.
        bool relativePager = false;
        bool noSchemePager = false;
    };
    void Shop(const TShop& shop);
    void StoreShop();
    void NickShop();

    TData& m_data;
    TGenerator m_gen;
};

std::string ShopHost(const std::string& name, bool mall)
{
    // Mall shops and the others live under different parent domains.
    return name + (mall ? ".tmall.com" : ".taobao.com");
}

void TBuilder::Shop(const TShop& shop)
{
    // Makes three lists for one shop: the all-items list, one category and one keyword search. One
    // route answers the shop's home page and all three list addresses.
    const std::string host = ShopHost(shop.name, shop.mall);
    const std::string scheme = shop.noSchemePager ? "//" : "http://";
    // Each mall kind number is the matching non-mall one plus one.
    const int kindHome = shop.mall ? 6 : 5;
    const int kindCategory = shop.mall ? 2 : 1;
    const int kindSearch = shop.mall ? 4 : 3;
    // One draw per shop, taken before any list pages are drawn, so the category id is part of the
    // seeded order.
    const std::string categoryId = std::to_string(1000 + m_gen.Next(9000));
    const std::string keyword = shop.mall ? "hanfu" : "new";
    const std::string key = shop.pageKey;
    const bool relative = shop.relativePager;
    const TRenderer render =
        shop.newer ? TRenderer(pages::ShopNewer) : TRenderer(pages::ShopClassic);

    const auto makeList = [&](const std::string& suffix, const std::string& entry, int kind,
                              std::function<std::string(int)> link) {
        TList list;
        list.id = "shop-" + shop.name + "-" + suffix;
        list.entry = entry;
        list.kind = kind;
        // Three pages of 4, 4 and 3 items, 11 in all, which matches declaredItems.
        list.pages = m_gen.Pages(3, 4, 3, shop.mall, kAllStyles, true);
        list.range = TRange::StoredZero;
        list.render = render;
        list.pagerLink = std::move(link);
        list.title = shop.name + (shop.mall ? " - 天猫Tmall.com" : " - 淘宝网");
        list.marker = shop.priceMarker;
        list.declaredItems = 11;
        return list;
    };

    // The all-items pager points at search.htm without a q, which the route serves as the
    // all-items list. The home page itself holds no list.
    TList all = makeList("home", "http://" + host + "/", kindHome, [=](int n) {
        return scheme + host + "/search.htm?search=y&amp;" + key + "=" + N(n);
    });
    all.note = shop.home == "plain" ? "home without list; the reader moves to the all-items page"
                                    : "home without list; the reader follows its all-items link";
    const size_t allIndex = Add(std::move(all));

    TList category =
        makeList("category", "http://" + host + "/category-" + categoryId + ".htm?search=y",
                 kindCategory, [=](int n) {
                     const std::string path =
                         "/category-" + categoryId + ".htm?search=y&amp;" + key + "=" + N(n);
                     return relative ? path : scheme + host + path;
                 });
    const size_t categoryIndex = Add(std::move(category));

    TList search =
        makeList("search", "http://" + host + "/search.htm?q=" + keyword, kindSearch, [=](int n) {
            const std::string path = "/search.htm?q=" + keyword + "&amp;" + key + "=" + N(n);
            return relative ? path : scheme + host + path;
        });
    const size_t searchIndex = Add(std::move(search));

    const TData* data = &m_data;
    // The route needs the shop's name and home style after Shop returns, so it holds its own copy.
    const TShop copy = shop;
    const std::string categoryPath = "/category-" + categoryId + ".htm";
    Route([=](const TRequestView& request) -> std::optional<TMarketAnswer> {
        if (request.host != host)
            return std::nullopt;
        const int page =
            request.Raw("pageNum") ? request.Int("pageNum", 1) : request.Int("pageNo", 1);
        if (request.path == "/" || request.path.empty()) {
            std::string body =
                "<div id=\"shop-hd\"><h1>" + wt::HtmlEscape(copy.name) + "</h1></div>\n";
            // "menu" links to both all items and the category, "catall" only to all items, and
            // "plain" to neither.
            if (copy.home == "menu") {
                body += "<ul id=\"J_Cats\" class=\"cats\"><li><h4><a href=\"//" + host +
                        "/search.htm?search=y\">所有宝贝</a></h4></li>\n<li><h4><a href=\"//" +
                        host + categoryPath + "\">新品上架</a></h4></li></ul>\n";
            } else if (copy.home == "catall") {
                body += "<div class=\"cat-all\"><a href=\"http://" + host +
                        "/search.htm?search=y\">查看所有宝贝</a></div>\n";
            }
            body += "<div class=\"shop-banner\">本店推荐</div>\n";
            return Encoded(PlainPage(data->lists[allIndex].title, body), false, "text/html");
        }
        // tycategory.htm and search.htm without a q both serve the all-items list.
        if (request.path == "/tycategory.htm")
            return data->Serve(allIndex, page, request);
        if (request.path == "/search.htm") {
            const std::optional<std::string> q = request.Value("q");
            if (!q || q->empty())
                return data->Serve(allIndex, page, request);
            if (*q == keyword)
                return data->Serve(searchIndex, page, request);
            // A q other than the shop's keyword is left to the routes added later.
            return std::nullopt;
        }
        if (request.path == categoryPath)
            return data->Serve(categoryIndex, page, request);
        return std::nullopt;
    });
}

void TBuilder::StoreShop()
{
    // Two draws, the user number first and then the shop number, give the store page's parameter
    // and the shop host's name.
    const std::string userId = std::to_string(100000 + m_gen.Next(900000));
    const std::string shopId = std::to_string(10000000 + m_gen.Next(90000000));
    const std::string host = "shop" + shopId + ".taobao.com";
    TList list;
    list.id = "shop-store-home";
    list.entry = "http://store.taobao.com/shop/view_shop.htm?user_number_id=" + userId;
    list.kind = 5;
    list.note = "store page; the reader moves to the shop's all-items page by its shopId";
    // Three pages of 4, 4 and 2 items, 10 in all, as declaredItems says.
    list.pages = m_gen.Pages(3, 4, 2, false, kAllStyles, true);
    list.range = TRange::StoredZero;
    list.render = pages::ShopClassic;
    list.pagerLink = [host](int n) {
        return "http://" + host + "/search.htm?search=y&amp;pageNo=" + N(n);
    };
    list.title = "店铺" + shopId + " - 淘宝网";
    list.marker = "value";
    list.declaredItems = 10;
    const size_t index = Add(std::move(list));

    const TData* data = &m_data;
    Route([=](const TRequestView& request) -> std::optional<TMarketAnswer> {
        if (request.host != "store.taobao.com" || request.path != "/shop/view_shop.htm")
            return std::nullopt;
        // A missing user_number_id compares unequal, so it falls through as well.
        if (request.Value("user_number_id") != userId)
            return std::nullopt;
        // The store page holds no list. It links to the shop host with its shopId and carries the
        // userId in a script.
        return Encoded(PlainPage("店铺" + shopId,
                                 "<div class=\"shop-info\"><a href=\"http://" + host +
                                     "/?shopId=" + shopId +
                                     "\">进入店铺</a></div>\n<script>var g_config = {userId: \"" +
                                     userId + "\"};</script>"),
                       false, "text/html");
    });
    Route([=](const TRequestView& request) -> std::optional<TMarketAnswer> {
        if (request.host != host ||
            (request.path != "/tycategory.htm" && request.path != "/search.htm"))
            return std::nullopt;
        // Both addresses serve the same list, paged by pageNo alone.
        return data->Serve(index, request.Int("pageNo", 1), request);
    });
}

void TBuilder::NickShop()
{
    const std::string host = "xiaowu.taobao.com";
    // A nick with Chinese, a space, "&" and "#": it must reach the list percent-encoded.
    const std::string nick = "小吴 & 家#" + std::to_string(1 + m_gen.Next(9));
    TList list;
    list.id = "shop-nick-home";
    list.entry = "http://" + host + "/";
    list.kind = 5;
    list.note = "home and all-items page without list; the reader moves to the seller's nick list";
    // The nick list is rendered as category JSON with four items to an offset step.
    list.pages = m_gen.Pages(3, 4, 3, false, kJsonStyles, true);
    list.range = TRange::StoredZero;
    list.render = pages::CategoryJson;
    list.mime = "application/json";
    list.unit = 4;
    const size_t index = Add(std::move(list));

    // None of the shop's own pages holds the list. Its all-items pages only carry the nick inside
    // a script, and the list answers on another host below.
    Route([=](const TRequestView& request) -> std::optional<TMarketAnswer> {
        if (request.host != host)
            return std::nullopt;
        if (request.path == "/" || request.path.empty()) {
            return Encoded(PlainPage("小吴家 - 淘宝网",
                                     "<div id=\"shop-hd\"><h1>小吴家</h1></div>\n<div "
                                     "class=\"shop-banner\">新店开张</div>"),
                           false, "text/html");
        }
        if (request.path == "/tycategory.htm" || request.path == "/search.htm") {
            return Encoded(PlainPage("小吴家 - 淘宝网",
                                     "<div class=\"shop-banner\">店铺装修中</div>\n<script>var "
                                     "shop_config = {\"user_nick\": \"" +
                                         nick + "\", \"shopType\": \"C\"};</script>"),
                           false, "text/html");
        }
        return std::nullopt;
    });
    // Matches the decoded nick, so only the percent-encoded form of this exact nick reaches the
    // list. It shares its host and path with the category JSON list, which needs cat=50000671
    // instead.
    ListRoute("list.taobao.com", "/itemlist/default.htm", index, ByOffset(4), With("nick", nick));
}

void TBuilder::Shops()
{
    // Fields in TShop order: name, mall, newer, home, pageKey, priceMarker, relativePager,
    // noSchemePager.
    Shop({"yaya", false, false, "menu", "pageNo", "", false, true});
    Shop({"meili", false, true, "plain", "pageNum", "", false, false});
    Shop({"hanfu", true, true, "catall", "pageNo", "", true, false});
    Shop({"bofeng", true, false, "plain", "pageNo", "value", false, false});
    // The calls draw from the generator in this order. Moving one changes every later id, title
    // and price for a given seed.
    StoreShop();
    NickShop();
}

void TBuilder::Marketplace()
{
    // make sets unit to perPage and declaredItems to the full item count; for example, 3 pages of
    // 4 with 3 on the last give 11. The blocks below override these where a page counts
    // differently.
    const auto make = [this](const std::string& id, const std::string& entry, int kind,
                             TRenderer render, int pages, int perPage, int last, bool mall,
                             const std::vector<TLinkStyle>& styles, TRange range) {
        TList list;
        list.id = id;
        list.entry = entry;
        list.kind = kind;
        list.render = std::move(render);
        // Range prices are drawn only when the list has a range rule.
        list.pages = m_gen.Pages(pages, perPage, last, mall, styles, range != TRange::None);
        list.range = range;
        list.unit = perPage;
        list.declaredItems = (pages - 1) * perPage + last;
        return list;
    };

    // Kind 8, the search's JSON page data.
    {
        TList list =
            make("search-json", "http://s.taobao.com/search?q=dress&commend=all", 8,
                 pages::SearchJson, 3, 4, 3, false,
                 {TLinkStyle::NoScheme, TLinkStyle::Plain, TLinkStyle::Tracked}, TRange::None);
        // This list steps its offset by 44 per page, although each page holds only 4 items.
        list.unit = 44;
        list.title = "dress_淘宝搜索";
        const size_t index = Add(std::move(list));
        // Two hosts answer the same list, each needing q=dress.
        for (const char* host : {"s.taobao.com", "search.taobao.com"})
            ListRoute(host, "/search", index, ByOffset(44), With("q", "dress"));
    }
    // Kind 8, an HTML result page.
    {
        TList list = make("search-html", "http://search.taobao.com/search?q=bag", 8,
                          pages::SearchHtml, 3, 4, 2, false, kAllStyles, TRange::None);
        list.pagerLink = [](int n) { return "/search?q=bag&amp;s=" + N((n - 1) * 4); };
        list.title = "bag - 淘宝搜索";
        const size_t index = Add(std::move(list));
        // Same hosts and path as the JSON search, told apart by q=bag.
        for (const char* host : {"s.taobao.com", "search.taobao.com"})
            ListRoute(host, "/search", index, ByOffset(4), With("q", "bag"));
    }
    // Kind 9.
    {
        TList list = make("category", "http://list.taobao.com/browse/cat-50010850.htm", 9,
                          pages::CategoryList, 3, 4, 3, false, kAllStyles, TRange::StoredZero);
        list.pagerLink = [](int n) {
            return "/browse/cat-50010850.htm?cat=50010850&amp;s=" + N((n - 1) * 4);
        };
        list.title = "连衣裙 - 淘宝网分类";
        const size_t index = Add(std::move(list));
        ListRoute("list.taobao.com", "/browse/cat-50010850.htm", index, ByOffset(4));
    }
    // Kind 10.
    {
        TList list = make("category-json",
                          "http://list.taobao.com/itemlist/default.htm?cat=50000671&viewIndex=1",
                          10, pages::CategoryJson, 3, 4, 3, false, kJsonStyles, TRange::StoredZero);
        list.mime = "application/json";
        const size_t index = Add(std::move(list));
        ListRoute("list.taobao.com", "/itemlist/default.htm", index, ByOffset(4),
                  With("cat", "50000671"));
    }
    // Kind 24.
    {
        TList list =
            make("mall-list", "http://list.tmall.com/search_product.htm?q=dress&cat=50025135", 24,
                 pages::MallList, 3, 4, 3, true, {TLinkStyle::NoScheme}, TRange::None);
        // Pager links are query strings only, so they resolve against the list's own path.
        list.pagerLink = [](int n) { return "?q=dress&amp;cat=50025135&amp;s=" + N((n - 1) * 4); };
        list.title = "连衣裙-天猫Tmall.com";
        const size_t index = Add(std::move(list));
        ListRoute("list.tmall.com", "/search_product.htm", index, ByOffset(4), With("q", "dress"));
    }
    // Kind 24 whose page names the supermarket: read as kind 25.
    {
        TList list = make("mall-list-supermarket",
                          "http://list.tmall.com/search_product.htm?cat=50514008&q=milk", 24,
                          pages::Supermarket, 3, 4, 3, true,
                          {TLinkStyle::Plain, TLinkStyle::NoScheme}, TRange::None);
        list.note = "the page title names the supermarket: read as kind 25";
        list.pagerLink = [](int n) { return "?cat=50514008&amp;q=milk&amp;s=" + N((n - 1) * 4); };
        list.title = "天猫超市 - 牛奶";
        list.marker = "bx";
        // 4 × 3 − 1 = 11, which equals what make already computed.
        list.declaredItems = 4 * 3 - 1;
        const size_t index = Add(std::move(list));
        ListRoute("list.tmall.com", "/search_product.htm", index, ByOffset(4), With("q", "milk"));
    }
    // Kind 25.
    {
        TList list = make("supermarket", "http://chaoshi.tmall.com/list/search_product.htm?q=tea",
                          25, pages::Supermarket, 3, 4, 3, true,
                          {TLinkStyle::Plain, TLinkStyle::WithSpm}, TRange::None);
        list.pagerLink = [](int n) { return "?q=tea&amp;s=" + N((n - 1) * 4); };
        list.title = "天猫超市";
        const size_t index = Add(std::move(list));
        ListRoute("chaoshi.tmall.com", "/list/search_product.htm", index, ByOffset(4));
    }
    // Kinds 28 and 29: the page number sits in the path.
    for (const bool search : {false, true}) {
        const std::string category = search ? "50024400" : "50008090";
        const std::string letter = search ? "s" : "l";
        const std::string query = search ? "?q=phone" : "";
        TList list = make(search ? "mall-3c-search" : "mall-3c-category",
                          "http://list.3c.tmall.com/" + letter + "/" + category + "-1.htm" + query,
                          search ? 29 : 28, pages::Mall3c, 3, 4, 3, true, {TLinkStyle::Plain},
                          TRange::Lower);
        for (auto& page : list.pages) {
            for (TItem& item : page) {
                // Items link to a product path on the list's host instead of an item address.
                // linkOverride is the full address that Expected records.
                item.hrefOverride = "/spu-" + N(item.id) + "-" + category + ".htm";
                item.linkOverride = "http://list.3c.tmall.com" + item.hrefOverride;
            }
        }
        list.pagerLink = [=](int n) {
            return "/" + letter + "/" + category + "-" + N(n) + ".htm" + query;
        };
        list.title = "3C数码 - 天猫";
        const size_t index = Add(std::move(list));
        const TData* data = &m_data;
        // At most six digits, so stoi cannot overflow. Page 0 is out of range, and Serve returns
        // nullopt for it.
        const std::regex pattern("/" + letter + "/" + category + "-([0-9]{1,6})\\.htm");
        Route([=](const TRequestView& request) -> std::optional<TMarketAnswer> {
            std::smatch match;
            if (request.host != "list.3c.tmall.com" ||
                !std::regex_match(request.path, match, pattern))
                return std::nullopt;
            return data->Serve(index, std::stoi(match[1].str()), request);
        });
    }
    // Kind 7.
    {
        TList list = make("search1", "http://search1.taobao.com/browse/search.htm?q=shoe", 7,
                          pages::Search1, 3, 4, 3, false, kAllStyles, TRange::None);
        list.pagerLink = [](int n) { return "/browse/search.htm?q=shoe&amp;s=" + N((n - 1) * 4); };
        list.title = "shoe - 淘宝搜索";
        const size_t index = Add(std::move(list));
        ListRoute("search1.taobao.com", "/browse/search.htm", index, ByOffset(4));
    }
    // Kind 35.
    {
        TList list =
            make("market-search1", "http://search1.taobao.com/browse/market/nvzhuang.htm?q=skirt",
                 35, pages::CategoryList, 3, 4, 3, false, kAllStyles, TRange::StoredZero);
        list.pagerLink = [](int n) {
            return "/browse/market/nvzhuang.htm?q=skirt&amp;s=" + N((n - 1) * 4);
        };
        list.marker = "colon";
        list.title = "女装市场 - 淘宝网";
        const size_t index = Add(std::move(list));
        ListRoute("search1.taobao.com", "/browse/market/nvzhuang.htm", index, ByOffset(4));
    }
    // Kind 18.
    {
        TList list = make("digital", "http://3c.taobao.com/detail.htm?cat=1512", 18,
                          pages::DigitalMarket, 3, 4, 3, false, kAllStyles, TRange::None);
        list.pagerLink = [](int n) { return "/detail.htm?cat=1512&amp;page=" + N(n); };
        list.title = "数码市场 - 淘宝网";
        const size_t index = Add(std::move(list));
        ListRoute("3c.taobao.com", "/detail.htm", index, ByParam("page"));
    }
    // Kind 16.
    {
        TList list = make("pet-market", "http://cat.taobao.com/detail.htm?id=3", 16,
                          pages::PetMarket, 3, 4, 3, false, kAllStyles, TRange::None);
        list.pagerLink = [](int n) { return "/detail.htm?id=3&amp;page=" + N(n); };
        list.title = "猫狗市场 - 淘宝网";
        const size_t index = Add(std::move(list));
        ListRoute("cat.taobao.com", "/detail.htm", index, ByParam("page"));
    }
    // Kind 19.
    {
        TList list = make("comment-style", "http://list.taobao.com/browse/cat-16.htm?lstyle=imgw",
                          19, pages::CommentStyle, 3, 4, 3, false, kAllStyles, TRange::None);
        list.pagerLink = [](int n) {
            return "/browse/cat-16.htm?lstyle=imgw&amp;s=" + N((n - 1) * 20);
        };
        list.declaredItems = 45; // 45 div 20 + 1 = 3 pages
        list.title = "女装 - 淘宝网";
        const size_t index = Add(std::move(list));
        ListRoute("list.taobao.com", "/browse/cat-16.htm", index, ByOffset(20));
    }
    // Kind 21: no pager, the address itself is stepped.
    {
        TList list =
            make("sport-style", "http://list.taobao.com/browse/cat-50010388.htm?lstyle=sport", 21,
                 pages::SportStyle, 3, 4, 3, false, kAllStyles, TRange::None);
        list.title = "运动 - 淘宝网";
        const size_t index = Add(std::move(list));
        // Pages are stepped by s in units of 40, and the list has no pagerLink.
        ListRoute("list.taobao.com", "/browse/cat-50010388.htm", index, ByOffset(40));
    }
    // Kind 22.
    {
        TList list =
            make("recommend-style", "http://list.taobao.com/browse/cat-50002766.htm?fmarket=1", 22,
                 pages::ShopRecommend, 3, 4, 3, false, kAllStyles, TRange::None);
        list.pagerLink = [](int n) {
            return "/browse/cat-50002766.htm?fmarket=1&amp;s=" + N((n - 1) * 99);
        };
        list.title = "美食 - 淘宝网";
        const size_t index = Add(std::move(list));
        // The offset step here is 99 per page.
        ListRoute("list.taobao.com", "/browse/cat-50002766.htm", index, ByOffset(99));
    }
    // Kind 23: item links are paths of the hall's own host.
    {
        TList list = make("phone-hall", "http://wt.taobao.com/phoneItemList.html?c=1", 23,
                          pages::PhoneHall, 3, 4, 3, false, {TLinkStyle::Plain}, TRange::None);
        for (auto& page : list.pages) {
            for (TItem& item : page) {
                // The hall's own item route answers these paths, but only for items without a
                // jump.
                item.hrefOverride = "/detail.htm?id=" + N(item.id);
                item.linkOverride = "http://wt.taobao.com" + item.hrefOverride;
            }
        }
        list.pagerLink = [](int n) { return "?c=1&amp;current=" + N(n); };
        list.title = "网厅 - 淘宝网";
        const size_t index = Add(std::move(list));
        ListRoute("wt.taobao.com", "/phoneItemList.html", index, ByParam("current"));
    }
    // Kind 34.
    {
        TList list = make("affiliate", "http://s8.taobao.com/search?q=pen", 34, pages::Affiliate, 3,
                          4, 3, false, kAllStyles, TRange::None);
        list.pagerLink = [](int n) { return "/search?q=pen&amp;s=" + N((n - 1) * 4); };
        list.title = "pen - 淘宝客";
        const size_t index = Add(std::move(list));
        ListRoute("s8.taobao.com", "/search", index, ByOffset(4));
    }
    // Kind 36: the reader counts 100 pages whatever the page says; the list has them.
    {
        TList list = make("hot-sale", "http://re.taobao.com/search?keyword=lamp", 36,
                          pages::HotSale, 100, 2, 2, false, kAllStyles, TRange::None);
        list.pagerLink = [](int n) { return "search?keyword=lamp&amp;yp4p_page=" + N(n); };
        list.title = "lamp - 淘宝热卖";
        const size_t index = Add(std::move(list));
        ListRoute("re.taobao.com", "/search", index, ByParam("yp4p_page"));
    }
    // Kind 37.
    {
        TList list = make("daily-bargain", "http://tejia.taobao.com/tejia_list.htm?c=1", 37,
                          pages::DailyBargain, 3, 4, 3, false, kAllStyles, TRange::None);
        list.pagerLink = [](int n) { return "?c=1&amp;p=" + N(n); };
        list.title = "天天特价";
        const size_t index = Add(std::move(list));
        ListRoute("tejia.taobao.com", "/tejia_list.htm", index, ByParam("p"));
    }
    // Kind 11.
    {
        TList list =
            make("market-auction", "http://list.taobao.com/market/5/searchAuction.htm?q=pen", 11,
                 pages::MarketAuction, 3, 4, 3, false, kJsonStyles, TRange::None);
        list.mime = "application/json";
        const size_t index = Add(std::move(list));
        ListRoute("list.taobao.com", "/market/5/searchAuction.htm", index, ByParam("page"));
    }
    // Kind 14: the tag page names the parameters of its list.
    {
        TList list = make("love-tag", "http://love.taobao.com/guang/tag_1.htm?market_id=5", 14,
                          pages::LoveTag, 3, 4, 3, false, kJsonStyles, TRange::None);
        list.mime = "application/json";
        list.note = "the tag page names its list: http://love.taobao.com/guang/async_search.htm";
        list.declaredItems = 45; // 45 div 20 + 1 = 3 pages
        const size_t index = Add(std::move(list));
        // The tag page carries only its search parameters, inside a script comment. The list
        // answers at async_search.htm.
        Route([](const TRequestView& request) -> std::optional<TMarketAnswer> {
            if (request.host != "love.taobao.com" || request.path != "/guang/tag_1.htm")
                return std::nullopt;
            return Encoded(
                PlainPage("逛街 - 爱淘宝",
                          "<div id=\"guang\"></div>\n<script>\n// 搜索参数{ tagId: \"1\", "
                          "sort: \"hot\", conditionParams: \"x\", page:\"1\" }\n</script>"),
                false, "text/html");
        });
        ListRoute("love.taobao.com", "/guang/async_search.htm", index, ByParam("page"));
    }
    // Kind 15: the detail page names its list.
    {
        TList list = make("koubei", "http://koubei.mei.taobao.com/detail.htm?id=7", 15,
                          pages::Koubei, 3, 4, 3, false, kAllStyles, TRange::None);
        list.note =
            "the detail page names its list: http://koubei.mei.taobao.com/json/good_list.htm";
        list.pagerLink = [](int n) { return "/json/good_list.htm?id=7&amp;p=" + N(n); };
        list.title = "口碑 - 美容";
        const size_t index = Add(std::move(list));
        Route([](const TRequestView& request) -> std::optional<TMarketAnswer> {
            if (request.host != "koubei.mei.taobao.com" || request.path != "/detail.htm")
                return std::nullopt;
            // The detail page holds no items. It names the list's address in a script variable.
            return Encoded(PlainPage("口碑 - 美容",
                                     "<div class=\"shop\">美容店</div>\n<script>var goodListUrl = "
                                     "\"http://koubei.mei.taobao.com/json/good_list.htm?id=7&p=1\";"
                                     "</script>"),
                           false, "text/html");
        });
        ListRoute("koubei.mei.taobao.com", "/json/good_list.htm", index, ByParam("p"));
    }
    // Kind 17: the brand page points to the pages that hold the items.
    {
        TList list = make("global-brand", "http://g.taobao.com/brand_detail.htm?b=88", 17,
                          pages::GlobalBrand, 3, 4, 3, false, kAllStyles, TRange::None);
        list.note = "the brand page's pager points to http://g.taobao.com/json/brand_items.htm";
        list.title = "全球购 - 品牌";
        const size_t index = Add(std::move(list));
        const TData* data = &m_data;
        Route([data, index](const TRequestView& request) -> std::optional<TMarketAnswer> {
            if (request.host != "g.taobao.com" || request.path != "/brand_detail.htm")
                return std::nullopt;
            // The brand page's pager shows the list's real page count.
            const int total = data->lists[index].PageCount();
            return Encoded(
                PlainPage(
                    "全球购 - 品牌",
                    "<div class=\"brand-hd\"><h1>品牌</h1></div>\n<div "
                    "class=\"dpl-paginator\"><span class=\"dpl-paginator-curr\">1</span> 共" +
                        N(total) +
                        "页 <a class=\"dpl-paginator-next\" "
                        "data-url=\"/json/brand_items.htm\">下一页</a></div>\n<script>var "
                        "GmallAjaxPageStatus = {\"brandId\":\"88\",\"page\":1,\"sort\":\"hot\"};"
                        "</script>"),
                false, "text/html");
        });
        ListRoute("g.taobao.com", "/json/brand_items.htm", index, ByParam("page"),
                  With("brandId", "88"));
    }
    // Kind 20: the channel page names the keyword of its search.
    {
        TList list = make("wedding", "http://jiehun.taobao.com/go/chn/hunsha.php?spm=1", 20,
                          pages::Wedding, 3, 4, 3, false, {TLinkStyle::Plain}, TRange::None);
        list.mime = "application/json";
        list.note =
            "the channel page names the keyword of http://wow.taobao.com/ajax/get_search_list.do";
        const size_t index = Add(std::move(list));
        const std::string keyword = "婚纱 礼服";
        // The keyword contains a space, and the channel page writes it as link text.
        Route([keyword](const TRequestView& request) -> std::optional<TMarketAnswer> {
            if (request.host != "jiehun.taobao.com" || request.path != "/go/chn/hunsha.php")
                return std::nullopt;
            return Encoded(
                PlainPage("婚庆频道", "<div class=\"hot-words\"><a "
                                      "href=\"http://jiehun.taobao.com/go/chn/hunsha.php?kw=1\">" +
                                          keyword + "</a></div>"),
                false, "text/html");
        });
        // The UTF-16 percent form is computed once. The route accepts it raw, or any value that
        // decodes to the UTF-8 keyword.
        const std::string utf16Form = wt::Utf16PercentEncode(keyword);
        ListRoute("wow.taobao.com", "/ajax/get_search_list.do", index, ByParam("page"),
                  [keyword, utf16Form](const TRequestView& request) {
                      const std::optional<std::string> k = request.Raw("k");
                      return k && (*k == utf16Form || wt::PercentDecode(*k, true) == keyword);
                  });
    }
    // Kind 12: read from the partner search, as UTF-8.
    {
        TList list =
            make("womenswear", "http://www.taobao.com/market/fashion/nvzhuangtuijian-v2.php?cat=1",
                 12, pages::Womenswear, 3, 4, 3, false, kAllStyles, TRange::None);
        // Served as UTF-8 rather than GBK.
        list.utf8 = true;
        list.note = "read from http://imagine.etao.com/getProducts.html";
        list.declaredItems = 100; // 100 div 40 + 1 = 3 pages
        list.pagerLink = [](int n) { return "/getProducts.html?cat=1&amp;pageNO=" + N(n); };
        list.title = "女装推荐";
        const size_t index = Add(std::move(list));
        ListRoute("imagine.etao.com", "/getProducts.html", index, ByParam("pageNO"));
    }
    // Kind 13: read from the partner search, as UTF-8.
    {
        TList list = make("pyjamas", "http://neiyi.taobao.com/market/neiyi/shuiyi.php?c=1", 13,
                          pages::Pyjamas, 3, 4, 3, false, kAllStyles, TRange::None);
        list.utf8 = true;
        list.note = "read from http://imagine.etao.net/pajamasChannel.html";
        list.pagerLink = [](int n) {
            // Pager links name the channel page's address, while the list answers at the partner
            // host.
            return "http://neiyi.taobao.com/market/neiyi/shuiyi.php?c=1&amp;pageNO=" + N(n);
        };
        list.title = "睡衣";
        const size_t index = Add(std::move(list));
        ListRoute("imagine.etao.net", "/pajamasChannel.html", index, ByParam("pageNO"));
    }
    // Kind 8 in the search's later layout: auctions without a reserve price, some titled only
    // by their marked-up title, and a pager that gives the item count instead of the page
    // count.
    {
        TList list =
            make("search-later", "http://s.taobao.com/search?q=coat&commend=all", 8,
                 pages::SearchJson, 3, 4, 3, false,
                 {TLinkStyle::NoScheme, TLinkStyle::Plain, TLinkStyle::WithSpm}, TRange::None);
        list.unit = 44;
        // Set as the list's marker, the same way the shops pass their price marker.
        list.marker = "later";
        list.title = "coat_淘宝搜索";
        const size_t index = Add(std::move(list));
        ListRoute("s.taobao.com", "/search", index, ByOffset(44), With("q", "coat"));
    }
}

bool HasPage(const TItemPage& item)
{
    // Only on-sale and delisted items have the VIP, auction and wireless documents below and an
    // entry in the gateway.
    return item.kind == TItemPageKind::OnSale || item.kind == TItemPageKind::Delisted;
}

// The item pages at the items' own addresses (the phone hall's items also at the hall's
// detail path), the pages of the jumps that lead to them, their description documents, their
// detail-data documents and the further documents some of them name.
void AddItemRoutes(TData& data, const std::vector<TItem>& specialItems)
{
    // Item pages are derived from every list's items and the special items, together with the
    // seed.
    data.items = ItemPagesOf(data.lists, specialItems, data.seed);
    for (size_t i = 0; i < data.items.size(); ++i) {
        // emplace keeps the first position if an id or jump code repeats.
        data.itemById.emplace(data.items[i].item.id, i);
        // A jump code of 0 means the item has no jump.
        if (data.items[i].jumpCode != 0)
            data.itemByJumpCode.emplace(data.items[i].jumpCode, i);
    }
    // The image hosts answer whatever the scheme: the key is the host and path.
    const auto key = [](const std::string& address) {
        const size_t scheme = address.find("//");
        return scheme == std::string::npos ? address : address.substr(scheme + 2);
    };
    for (const TItemPage& page : data.items) {
        for (const TGalleryImage& picture : page.gallery)
            data.images[key(picture.file)] = {picture.image, true, true, picture.originalMissing,
                                              picture.failsOnce};
        // Description and wireless images share one map, and a later entry with the same key
        // replaces an earlier one.
        for (const auto* images : {&page.descriptionImages, &page.wirelessImages}) {
            for (const TDescriptionImage& image : *images)
                data.images[key(image.address)] = {image.image, image.served, false, false, false};
        }
    }
    const TData* world = &data;
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        // Answers the item pages at four addresses: non-mall, mall, hall and meal.
        const bool taobao = request.host == "item.taobao.com" && request.path == "/item.htm";
        const bool tmall = request.host == "detail.tmall.com" && request.path == "/item.htm";
        const bool hall = request.host == "wt.taobao.com" && request.path == "/detail.htm";
        const bool meal = request.host == "meal.taobao.com" && request.path == "/item.htm";
        if (!taobao && !tmall && !hall && !meal)
            return std::nullopt;
        if (const std::optional<TBlockKind> block =
                world->access->Admit(TBlockScope::Item, request.cookie))
            return BlockAnswer(
                *block, {TBlockScope::Item, request.url, request.host, 0, false, "text/html"});
        const TItemPage* item = world->ItemOf(request.Value("id"));
        const TItemJump jump = item ? item->jump : TItemJump::None;
        // A foreign item asked at the non-mall address is redirected with a 302 to its jump
        // target.
        if (item && taobao && item->kind == TItemPageKind::Foreign) {
            TMarketAnswer moved =
                Encoded(PlainPage("302 Found", "<p>302 Found</p>"), false, "text/html", 302);
            moved.headers.emplace_back("Location", item->JumpTarget());
            return moved;
        }
        // A script jump at the non-mall address answers the jump page instead of the item page.
        if (item && taobao && (jump == TItemJump::TmallScript || jump == TItemJump::MealScript))
            return Encoded(pages::JumpPage(*item), false, "text/html");
        // An item is served only when it exists and is neither missing nor foreign. The meal
        // address also requires a meal-script jump. Elsewhere the item's mall flag must fit the
        // address, and the hall address only takes items without a jump. For example, a mall item
        // asked at the non-mall address gets the 404.
        const bool served = item && item->kind != TItemPageKind::Missing &&
                            item->kind != TItemPageKind::Foreign &&
                            (meal ? jump == TItemJump::MealScript
                                  : item->item.mall == tmall && (!hall || jump == TItemJump::None));
        if (!served) {
            return Encoded(
                PlainPage("页面不存在", "<div class=\"error\">很抱歉，您查看的宝贝不存在！</div>"),
                false, "text/html", 404);
        }
        return Encoded(pages::ItemPage(*item), false, "text/html");
    });
    // The featured and group-buy pages, found by the code their address carries.
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        // Answers the featured and group-buy addresses by the code their address carries.
        std::optional<std::string> code;
        std::vector<TItemJump> kinds;
        if (request.host == "re.taobao.com" && request.path == "/eauction") {
            code = request.Value("e");
            kinds = {TItemJump::Featured};
        } else if (request.host == "detail.ai.taobao.com" && request.path == "/iauction") {
            code = request.Value("e");
            kinds = {TItemJump::AiFeatured};
        } else if ((request.host == "detail.ju.taobao.com" && request.path == "/home.htm") ||
                   (request.host == "ju.taobao.com" && request.path == "/tg/home.htm")) {
            code = request.Value("id");
            kinds = {TItemJump::GroupBuy, TItemJump::GroupBuyTg};
        } else {
            return std::nullopt;
        }
        // Featured codes are lower-case hex and group-buy ids are decimal. At most 15 digits are
        // read, so stoll cannot overflow; for example, "ff" reads as 255.
        const bool hex = kinds[0] == TItemJump::Featured || kinds[0] == TItemJump::AiFeatured;
        const char* digits = hex ? "0123456789abcdef" : "0123456789";
        const TItemPage* item = nullptr;
        if (code && !code->empty() && code->size() <= 15 &&
            code->find_first_not_of(digits) == std::string::npos) {
            const auto found =
                world->itemByJumpCode.find(std::stoll(*code, nullptr, hex ? 16 : 10));
            // The item's jump must be one of the kinds this address serves, so a group-buy code
            // asked at a featured address gets the 404.
            if (found != world->itemByJumpCode.end() &&
                std::find(kinds.begin(), kinds.end(), world->items[found->second].jump) !=
                    kinds.end())
                item = &world->items[found->second];
        }
        if (!item) {
            return Encoded(
                PlainPage("页面不存在", "<div class=\"error\">您访问的页面不存在。</div>"), false,
                "text/html", 404);
        }
        return Encoded(pages::JumpPage(*item), false, "text/html");
    });
    data.routes.push_back([](const TRequestView& request) -> std::optional<TMarketAnswer> {
        if (request.host != "www.example.com" || request.path != "/landing.htm")
            return std::nullopt;
        // The foreign landing page is UTF-8.
        return Encoded(pages::ForeignPage(), true, "text/html");
    });
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        if (request.host != "dsc.taobaocdn.com")
            return std::nullopt;
        static const std::regex kPath(R"(/i[1-4]/(\d+)/desc\.htm)");
        std::smatch match;
        if (!std::regex_match(request.path, match, kPath))
            return std::nullopt;
        const TItemPage* item = world->ItemOf(match[1].str());
        // The description address carries the item id. An item without a description address gets
        // no answer.
        if (!item || item->DescriptionAddress().empty())
            return std::nullopt;
        return Encoded(item->DescriptionDocument(), false,
                       item->wrappedDescription ? "application/x-javascript" : "text/html");
    });
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        const bool taobao =
            request.host == "detailskip.taobao.com" && request.path == "/json/sib.htm";
        const bool tmall =
            request.host == "mdskip.taobao.com" && request.path == "/core/initItemDetail.htm";
        if (!taobao && !tmall)
            return std::nullopt;
        const TItemPage* item = world->ItemOf(request.Value("itemId"));
        // Each detail host answers only its own kind of item: the mall host mall items, and the
        // other host the rest.
        if (!item || item->item.mall != tmall || item->DetailAddress().empty())
            return std::nullopt;
        return Encoded(pages::DetailDocument(*item), false, "application/json");
    });
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        const bool vip =
            request.host == "vip.taobao.com" && request.path == "/json/shop_vip_price.htm";
        const bool auction =
            request.host == "paimai.taobao.com" && request.path == "/module/get_auction_basic.htm";
        if (!vip && !auction)
            return std::nullopt;
        const TItemPage* item = world->ItemOf(request.Value("itemId"));
        if (!item || !HasPage(*item))
            return std::nullopt;
        // The VIP document needs a positive shop VIP price, and the auction document needs an
        // auction item. Otherwise there is no answer.
        if (vip && item->shopVipCents > 0)
            return Encoded(pages::ShopVipDocument(*item), false, "application/json");
        if (auction && item->auction)
            return Encoded(pages::AuctionDocument(*item), false, "application/json");
        return std::nullopt;
    });
    // The swatch images of the colour values: the file itself and the sizes the image server
    // makes of it ("_30x30.jpg" and the like appended), each a real JPEG.
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        static const std::regex kSwatch(
            R"re(/imgextra/i\d/(\d+)/colour_(\d+)\.jpg(_\d+x\d+(q\d+)?\.jpg)?)re");
        std::smatch match;
        if (request.host != "img.alicdn.com" || !std::regex_match(request.path, match, kSwatch))
            return std::nullopt;
        const TItemPage* item = world->ItemOf(match[1].str());
        const std::string file = item ? item->ColourImageAddress("1627207:" + match[2].str()) : "";
        const std::string host = "http://img.alicdn.com";
        // The path must start with the item's own swatch address for that value, with the host
        // stripped. A value the item does not have therefore gets no answer.
        if (file.empty() || request.path.rfind(file.substr(host.size()), 0) != 0)
            return std::nullopt;
        TMarketAnswer answer;
        answer.contentType = "image/jpeg";
        // The picture's colour follows the value number, the same for every size.
        answer.body = SwatchJpeg(std::stoll(match[2].str()));
        return answer;
    });
    // The pictures of the item pages. A gallery picture answers at its original address
    // (404 when the original is missing) and at every sized address ("_720x720.jpg",
    // "_60x60q90.jpg", with or without a "_.webp" tail) with a JPEG of exactly that size; the
    // file a downloader ends on (the original, or the 720x720 file when the original is
    // missing) fails its first request with a 503 when the picture fails once. A sized file
    // is at most 1000 pixels a side. A description image answers at its own address only.
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        // Group 1 is the base path and is lazy, so the optional tails split off. Groups 3 and 4
        // are the size, and group 6 is a "_.webp" tail. For example, "/a.jpg_60x60q90.jpg_.webp"
        // gives base "/a.jpg" at 60 by 60.
        static const std::regex kTails(R"re((.*?)(_(\d{1,4})x(\d{1,4})(q\d+)?\.jpg)?(_\.webp)?)re");
        std::smatch match;
        if (!std::regex_match(request.path, match, kTails))
            return std::nullopt;
        // The key is host plus base path, the same form the image map was filled with.
        const auto found = world->images.find(request.host + match[1].str());
        if (found == world->images.end())
            return std::nullopt;
        const TServedImage& file = found->second;
        const bool sized = match[2].matched;
        const bool tailed = sized || match[6].matched;
        if (tailed && !file.gallery)
            return std::nullopt;
        if (!file.served || (!tailed && file.originalMissing))
            return Encoded(PlainPage("404 Not Found", "<h1>404 Not Found</h1>"), true, "text/html",
                           404);
        // With the original missing, only the exact "_720x720.jpg" address without a webp tail is
        // the last rung. Otherwise only the untailed original is.
        const bool lastRung = file.originalMissing ? sized && !match[6].matched &&
                                                         match[3] == "720" && match[4] == "720"
                                                   : !tailed;
        // First is called only when the other tests pass, so a request that is not the last rung
        // never uses up the single failure.
        if (file.failsOnce && lastRung && world->failedOnce->First(request.host + request.path))
            return Encoded(PlainPage("503 Service Unavailable", "<h1>503</h1>"), true, "text/html",
                           503);
        TImageFile image = file.image;
        if (sized) {
            // Never more than 1000 pixels a side, whatever the label asks.
            image.width = std::min(1000, std::stoi(match[3].str()));
            image.height = std::min(1000, std::stoi(match[4].str()));
            // A size of 0 on either side gives no answer.
            if (image.width == 0 || image.height == 0)
                return std::nullopt;
        }
        TMarketAnswer answer;
        answer.contentType = ImageContentType(image.kind);
        answer.body = ImageBytes(image);
        return answer;
    });
    // The data service of the wireless description answers in UTF-8.
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        if (request.host != "hws.alicdn.com" ||
            request.path != "/cache/mtop.wdetail.getItemDescx/4.1/")
            return std::nullopt;
        static const std::regex kData(R"re(\{"item_num_id":"(\d+)"\})re");
        std::smatch match;
        const std::string asked = request.Value("data").value_or("");
        // The decoded data parameter must be exactly {"item_num_id":"digits"}.
        if (!std::regex_match(asked, match, kData))
            return std::nullopt;
        const TItemPage* item = world->ItemOf(match[1].str());
        if (!item || !HasPage(*item))
            return std::nullopt;
        return Encoded(pages::WirelessDocument(*item), true, "application/json");
    });
}

const char* PageKindName(TItemPageKind kind)
{
    // Names written into Expected. OnSale, and any unnamed value, print "on_sale".
    switch (kind) {
    case TItemPageKind::Delisted:
        return "delisted";
    case TItemPageKind::Snapshot:
        return "snapshot";
    case TItemPageKind::Missing:
        return "missing";
    case TItemPageKind::Foreign:
        return "foreign";
    case TItemPageKind::OnSale:
        break;
    }
    return "on_sale";
}

const char* JumpName(TItemJump jump)
{
    // Both group-buy kinds print "groupbuy". No jump gives an empty name, and Expected writes a
    // jump only when there is one.
    switch (jump) {
    case TItemJump::Featured:
        return "featured";
    case TItemJump::AiFeatured:
        return "ai_featured";
    case TItemJump::GroupBuy:
    case TItemJump::GroupBuyTg:
        return "groupbuy";
    case TItemJump::TmallScript:
        return "tmall_script";
    case TItemJump::MealScript:
        return "meal_script";
    case TItemJump::Foreign:
        return "foreign";
    case TItemJump::None:
        break;
    }
    return "";
}

// What a correct reader finds on the item's page and in the documents it names.
// The answer of a property service with a fault: nothing usable, an access limit, a broken
// script or the open platform's error document.
TMarketAnswer PropertyFault(const std::string& kind)
{
    // Any kind not named below, "empty" included, answers an empty UTF-8 HTML body.
    if (kind == "limited")
        return Encoded("{\"error\":\"error_code_invalid_request\"}", true, "application/json");
    if (kind == "iplimit")
        return Encoded("<html><body><p>您的访问受到限制，请稍后再试。</p></body></html>", true,
                       "text/html");
    if (kind == "fatal")
        return Encoded("<br />\n<b>Fatal error</b>:  Allowed memory size exhausted in "
                       "ajaxProps.php on line 12<br />\n",
                       true, "text/html");
    if (kind == "error_response")
        return Encoded("{\"error_response\":{\"code\":7,\"msg\":\"App Call Limited\","
                       "\"sub_code\":\"accesscontrol.limited-by-app-access-count\","
                       "\"sub_msg\":\"This ban will last for 1 more seconds\"}}",
                       true, "application/json");
    return Encoded("", true, "text/html");
}

// The property files of every category from the marketplace's two property tools and the
// maker's property-file server, the sale-property files from that server and the
// marketplace's publish page, and the open platform's gateway. A fault comes from the world's
// settings or from "fault=" in the request's query.
void AddPropertyRoutes(TData& data)
{
    const TData* world = &data;
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        // Each source is recognised by host and path, and the two tools also by an action
        // parameter. sale2 reads its category from a parameter of its own.
        std::string source;
        std::string cid;
        if (request.host == "api.taobao.com" && request.path == "/apitools/ajax_props.do" &&
            request.Value("act") == "props") {
            source = "props1";
            cid = request.Value("cid").value_or("");
        } else if (request.host == "dev.open.taobao.com" &&
                   request.path == "/api_tool/props/ajaxProps.php" &&
                   request.Value("action") == "props") {
            source = "props2";
            cid = request.Value("cid").value_or("");
        } else if (request.host == "props.shopharvest.invalid" && request.path == "/cat.aspx") {
            source = "props3";
            cid = request.Value("cid").value_or("");
        } else if (request.host == "props.shopharvest.invalid" && request.path == "/tbcat2.aspx") {
            source = "sale1";
            cid = request.Value("cid").value_or("");
        } else if (request.host == "upload.taobao.com" &&
                   request.path == "/auction/publish/publish.htm") {
            source = "sale2";
            cid = request.Value("_fma.pu._0.ca").value_or("");
        } else {
            return std::nullopt;
        }
        // A fault in the request's query overrides the world's setting for that source.
        std::string fault = request.Value("fault").value_or("");
        if (const auto set = world->answerFaults.find(source);
            fault.empty() && set != world->answerFaults.end())
            fault = set->second;
        if (!fault.empty())
            return PropertyFault(fault);
        // The category id must be 1 to 12 plain digits, and otherwise the answer is the empty
        // fault.
        if (cid.empty() || cid.size() > 12 ||
            !std::all_of(cid.begin(), cid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return PropertyFault("empty");
        // Sale-property files are UTF-8 only from sale1 and GBK from sale2. Property files are GBK
        // only from props3.
        if (source.rfind("sale", 0) == 0)
            return Encoded(SalePropertyFileText(std::stoll(cid)), source == "sale1", "text/html");
        return Encoded(PropertyFileText(std::stoll(cid)), source != "props3", "text/plain");
    });
    data.routes.push_back([world](const TRequestView& request) -> std::optional<TMarketAnswer> {
        if (request.host != "gw.api.taobao.com" || request.path != "/router/rest")
            return std::nullopt;
        // A GET to the gateway gets an XML error, and only a POST body reaches GatewayAnswer.
        if (request.method != "POST")
            return Encoded(
                "<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response><code>28</code>"
                "<msg>Missing app key</msg></error_response>",
                true, "text/xml");
        const auto item = [world](const std::string& id) -> const TItemPage* {
            const TItemPage* page = world->ItemOf(id);
            // The gateway sees only items that have a page.
            return page && HasPage(*page) ? page : nullptr;
        };
        return Encoded(GatewayAnswer(request.body, item, std::time(nullptr)), true, "text/xml");
    });
}

nlohmann::ordered_json ExpectedFields(const TItemPage& page)
{
    nlohmann::ordered_json entry;
    entry["address"] = page.EntryAddress();
    entry["variant"] = page.item.mall ? "tmall" : "taobao";
    entry["page"] = PageKindName(page.kind);
    if (page.jump != TItemJump::None) {
        entry["jump"] = JumpName(page.jump);
        entry["jump_to"] = page.JumpTarget();
    }
    if (page.kind == TItemPageKind::Foreign)
        entry["failure"] = "foreign_host";
    if (page.kind == TItemPageKind::Missing || page.kind == TItemPageKind::Foreign)
        return entry;
    const bool snapshot = page.kind == TItemPageKind::Snapshot;
    entry["id"] = snapshot ? "" : N(page.item.id);
    entry["title"] = page.PageTitle();
    entry["plain_title"] = page.item.Title();
    entry["subtitle"] = page.subtitle;
    entry["price"] = wt::PriceWithCents(page.item.cents);
    // quantity is empty when the page shows no quantity source.
    entry["quantity"] = page.quantitySource == TQuantitySource::None ? "" : N(page.quantity);
    entry["location"] = page.locationText;
    entry["province"] = page.province;
    entry["city"] = page.city;
    entry["condition"] = page.condition;
    entry["nick"] = page.seller.nick;
    entry["shop_id"] = N(page.seller.shopId);
    entry["user_id"] = N(page.seller.userId);
    entry["category_id"] = page.categoryId == 0 ? "" : N(page.categoryId);
    entry["auction"] = page.auction;
    entry["auction_address"] = page.AuctionAddress();
    entry["auction_increment"] = page.auctionIncrement;
    entry["auction_price"] = page.auctionPrice;
    entry["discount"] = page.discount == 0 ? "" : N(page.discount);
    entry["discount_price"] = page.DiscountPrice();
    entry["vip_price"] = page.vipCents == 0 ? "" : wt::PriceWithCents(page.vipCents);
    entry["shop_vip_address"] = page.ShopVipAddress();
    entry["shop_vip_price"] = page.shopVipCents == 0 ? "" : wt::PriceWithCents(page.shopVipCents);
    entry["subtitle_price"] = page.subtitlePrice;
    entry["description"] = page.description;
    if (snapshot)
        return entry;
    entry["description_address"] = page.DescriptionAddress();
    entry["description_wrapped"] = page.wrappedDescription;
    entry["detail_address"] = page.DetailAddress();
    entry["sold"] = page.sold;
    // stock is written only for mall items.
    if (page.item.mall)
        entry["stock"] = N(page.stock);
    entry["free_shipping"] = page.freeShipping;
    entry["express_fee"] = wt::PriceWithCents(page.expressCents);
    entry["page_express_fee"] = page.feeOnPage ? wt::PriceWithCents(page.expressCents) : "";
    const TExpectedProperties properties = ExpectedProperties(page);
    // The SKU list of the page alone, and what a download with the default options writes
    // (sale properties on, SKU stock from the detail data, the category's sale-property file
    // applied).
    entry["page_sku_props"] = page.SkuProps();
    // When the category has no property file, the default download writes the page's own SKU list.
    entry["sku_props"] =
        properties.fileCateProps.empty() ? page.SkuProps() : properties.fileSkuProps;
    // The swatch images of the colour values: as the page writes them and the files' own
    // addresses.
    nlohmann::ordered_json swatches = nlohmann::ordered_json::array();
    for (const auto& [value, name] : page.saleValues) {
        // Only values that have a swatch address are listed, each with both its shown form and its
        // file's address.
        if (!page.ColourImageAddress(value).empty())
            swatches.push_back({{"value", value},
                                {"shown", page.ColourImageShown(value)},
                                {"address", page.ColourImageAddress(value)}});
    }
    entry["colour_images"] = std::move(swatches);
    entry["cent_sku_prices"] = page.centPrices;
    entry["sku_stock_missing"] = std::any_of(page.skus.begin(), page.skus.end(),
                                             [](const auto& sku) { return !sku.stockListed; });
    // Before the reader doubles its quotes for the save file.
    entry["wireless"] = page.Wireless();
    // The item's properties: from the page's attribute lines with the category's property
    // file, and from the open platform's answer (with its SKUs' merchant codes).
    nlohmann::ordered_json fromFile;
    fromFile["cate_props"] = properties.fileCateProps;
    fromFile["input_pids"] = properties.fileInputPids;
    fromFile["input_values"] = properties.fileInputValues;
    fromFile["prop_alias"] = properties.filePropAlias;
    fromFile["input_custom_cpv"] = properties.fileCustomValues;
    fromFile["cpv_memo"] = properties.fileMemo;
    fromFile["sku_props"] = properties.fileSkuProps;
    nlohmann::ordered_json fromApi;
    fromApi["cate_props"] = properties.apiCateProps;
    fromApi["input_pids"] = properties.apiInputPids;
    fromApi["input_values"] = properties.apiInputValues;
    fromApi["prop_alias"] = properties.apiPropAlias;
    // The API view always writes an empty value here.
    fromApi["input_custom_cpv"] = "";
    fromApi["cpv_memo"] = properties.apiMemo;
    fromApi["sku_props"] = properties.apiSkuProps;
    fromApi["outer_id"] = properties.outerId;
    entry["properties"]["file"] = std::move(fromFile);
    entry["properties"]["api"] = std::move(fromApi);
    return entry;
}

nlohmann::ordered_json ExpectedImages(const std::vector<TDescriptionImage>& images)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const TDescriptionImage& image : images) {
        out.push_back({{"address", image.address},
                       {"type", image.type},
                       {"width", image.image.width},
                       {"height", image.image.height},
                       {"served", image.served}});
    }
    return out;
}

nlohmann::ordered_json ExpectedItem(const TItemPage& page)
{
    nlohmann::ordered_json entry = ExpectedFields(page);
    nlohmann::ordered_json main = nlohmann::ordered_json::array();
    for (const TGalleryImage& picture : page.gallery) {
        // rung names the size a downloader ends on when the original is missing, and is empty
        // otherwise.
        main.push_back({{"address", picture.file},
                        {"rung", picture.originalMissing ? "720x720" : ""},
                        {"failsOnce", picture.failsOnce}});
    }
    // The swatches as a downloader asks them: the page writes them scheme-less.
    nlohmann::ordered_json sale = nlohmann::ordered_json::array();
    for (const auto& [value, name] : page.saleValues) {
        const std::string address = page.ColourImageAddress(value);
        if (!address.empty())
            sale.push_back("https" + address.substr(address.find("://")));
    }
    nlohmann::ordered_json images;
    images["main"] = std::move(main);
    images["sale"] = std::move(sale);
    images["description"] = ExpectedImages(page.descriptionImages);
    images["wireless"] = ExpectedImages(page.wirelessImages);
    entry["images"] = std::move(images);
    return entry;
}

} // namespace

bool ParseFaultSetting(const std::string& text, TFaultSetting& setting, std::string& error)
{
    // Written as list:page:fault. The page is whatever lies between the first two colons, and the
    // fault is everything after the second. For example, "search-json:2:short" gives list
    // search-json, page 2 and Short.
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) {
        error = "a fault is written list:page:fault, not '" + text + "'";
        return false;
    }
    setting.listId = text.substr(0, first);
    // Any id that starts with "props" or "sale" counts as a property service, and its page part is
    // not checked. For example, "sale2:x:fatal" gives page 0 and FatalError.
    if (setting.listId.rfind("props", 0) == 0 || setting.listId.rfind("sale", 0) == 0) {
        // The property services: every category answers with the fault.
        const std::string kind = text.substr(second + 1);
        if (kind != "empty" && kind != "limited" && kind != "fatal" && kind != "error_response" &&
            kind != "iplimit") {
            error = "a property service's fault is empty, limited, fatal, error_response or "
                    "iplimit, not '" +
                    kind + "'";
            return false;
        }
        setting.page = 0;
        setting.fault = kind == "empty"     ? TPageFault::EmptyAnswer
                        : kind == "limited" ? TPageFault::AccessLimited
                        : kind == "fatal"   ? TPageFault::FatalError
                        : kind == "iplimit" ? TPageFault::IpLimited
                                            : TPageFault::ErrorResponse;
        return true;
    }
    const std::string page = text.substr(first + 1, second - first - 1);
    // The page must be 1 to 6 plain digits, so stoi cannot overflow.
    if (page.empty() || page.size() > 6 ||
        !std::all_of(page.begin(), page.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error = "the page of a fault is a number, not '" + page + "'";
        return false;
    }
    setting.page = std::stoi(page);
    const std::optional<TPageFault> fault = FaultNamed(text.substr(second + 1));
    if (!fault) {
        error = "a fault is error, notlist, short or none, not '" + text.substr(second + 1) + "'";
        return false;
    }
    setting.fault = *fault;
    return true;
}

TMarketWorld::TMarketWorld(unsigned seed, const std::vector<TFaultSetting>& faults,
                           const std::vector<TBlockSetting>& blocks)
{
    auto data = std::make_unique<TData>();
    data->seed = seed;
    data->access = std::make_unique<TAccessGate>(blocks);
    // The access-page route goes first, so its answers take precedence over every route added
    // later.
    data->routes.push_back([gate = data->access.get()](const TRequestView& request) {
        return AccessPageAnswer(*gate, request);
    });
    // The build order fixes the generator's draws: shops, then marketplace lists, then special
    // items.
    TBuilder builder(*data, seed);
    builder.Shops();
    builder.Marketplace();
    AddItemRoutes(*data, builder.SpecialItems());
    AddPropertyRoutes(*data);
    for (const TFaultSetting& fault : faults) {
        // A property-service fault goes to answerFaults under its source name. A list fault goes
        // to every list with that id, and an unknown id changes nothing. A later setting for the
        // same list and page replaces an earlier one.
        if (const char* kind = AnswerFaultName(fault.fault)) {
            data->answerFaults[fault.listId] = kind;
            continue;
        }
        for (TList& list : data->lists) {
            if (list.id == fault.listId)
                list.faults[fault.page] = fault.fault;
        }
    }
    // The TData object is handed over only when complete, and it stays at the address the routes
    // point to.
    m_data = std::move(data);
}

TMarketWorld::~TMarketWorld() = default;

std::optional<TMarketAnswer> TMarketWorld::Answer(const TMarketRequest& request)
{
    // Returns nullopt when no route claims the request.
    const TRequestView view = ViewOf(request);
    for (const TWorldRoute& route : m_data->routes) {
        if (std::optional<TMarketAnswer> answer = route(view))
            return answer;
    }
    return std::nullopt;
}

void TMarketWorld::SolveChecks()
{
    m_data->access->Solve(true);
}

nlohmann::ordered_json TMarketWorld::Expected() const
{
    nlohmann::ordered_json lists = nlohmann::ordered_json::array();
    for (const TList& list : m_data->lists) {
        nlohmann::ordered_json pages = nlohmann::ordered_json::array();
        for (int n = 1; n <= list.PageCount(); ++n) {
            nlohmann::ordered_json page;
            page["page"] = n;
            const TPageFault fault = list.FaultOf(n);
            if (fault != TPageFault::None)
                page["fault"] = FaultName(fault);
            nlohmann::ordered_json items = nlohmann::ordered_json::array();
            if (fault == TPageFault::None || fault == TPageFault::Short) {
                for (const TItem& item : list.ItemsOf(n)) {
                    nlohmann::ordered_json entry;
                    entry["link"] = item.Link();
                    // Titles and prices are written in the form a reader stores them.
                    entry["title"] = wt::StoredTitle(item.Title());
                    entry["price"] = StoredPrice(item, list.range);
                    items.push_back(std::move(entry));
                }
            }
            page["items"] = std::move(items);
            pages.push_back(std::move(page));
        }
        nlohmann::ordered_json entry;
        entry["id"] = list.id;
        entry["entry"] = list.entry;
        entry["kind"] = list.kind;
        if (!list.note.empty())
            entry["note"] = list.note;
        entry["pages"] = list.PageCount();
        entry["page_items"] = std::move(pages);
        lists.push_back(std::move(entry));
    }
    nlohmann::ordered_json out;
    out["seed"] = m_data->seed;
    out["lists"] = std::move(lists);
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const TItemPage& page : m_data->items)
        items.push_back(ExpectedItem(page));
    out["items"] = std::move(items);
    return out;
}

} // namespace shopharvest::market
