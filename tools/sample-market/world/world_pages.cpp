/*
 * Renders listing pages as complete HTML documents or as bare JSON text, with one function in the
 * pages namespace for each page layout. Each function takes a TList, a one-based page number and
 * the items shown on that page. HTML layouts build a body string and pass it to Document for the
 * outer wrapper; the JSON layouts return their text directly. Shared helpers in the anonymous
 * namespaces build escaped titles, image tags, pager links and page counters from list.pagerLink
 * and list.PageCount. Extra figures such as ratings, sales counts and seller numbers come from
 * item.id by modulo, so a given item always renders the same way.
 */
#include "world_model.h"

#include "world_text.h"

namespace shopharvest::market::world {

namespace {

using world_text::HtmlEscape;
using world_text::JsonEntityEscape;
using world_text::JsonUnicodeEscape;
using world_text::PercentEncodeUtf8;

// Decimal text from std::to_string; a negative value keeps its minus sign.
std::string N(long long value)
{
    return std::to_string(value);
}

// The item's Title passed through HtmlEscape; layouts use it both as link text and inside title
// attributes.
std::string T(const TItem& item)
{
    return HtmlEscape(item.Title());
}

// The image path is picked from id % 4 + 1, which gives i1 to i4 for non-negative ids; for
// example, id 10 gives "i3/10.jpg_160x160.jpg".
std::string Img(const TItem& item)
{
    return "<img src=\"//img.alicdn.com/bao/uploaded/i" + N(item.id % 4 + 1) + "/" + N(item.id) +
           ".jpg_160x160.jpg\">";
}

// The charset is "utf-8" when list.utf8 is set and "gbk" otherwise. Only the title is escaped
// here, and body is pasted in as given, so callers must escape their own text.
std::string Document(const TList& list, const std::string& body)
{
    return std::string("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"") +
           (list.utf8 ? "utf-8" : "gbk") + "\">\n<title>" + HtmlEscape(list.title) +
           "</title>\n</head>\n<body>\n" + body + "\n</body>\n</html>\n";
}

// The previous and next links of a pager; the next link comes last, as pagers show it.
std::string PrevNext(const TList& list, int page, const std::string& nextClass,
                     const std::string& prevClass = "page-prev")
{
    // Page 1 gets no previous link and the last page gets no next link, so a one-page list returns
    // an empty string. For example, page 2 of 3 returns both links, previous first.
    std::string out;
    if (page > 1)
        out +=
            "<a class=\"" + prevClass + "\" href=\"" + list.pagerLink(page - 1) + "\">上一页</a>";
    if (page < list.PageCount())
        out +=
            "<a class=\"" + nextClass + "\" href=\"" + list.pagerLink(page + 1) + "\">下一页</a>";
    return out;
}

// The current page is always shown. On the last page the next link becomes a disabled span instead
// of being left out, which differs from PrevNext.
std::string ShopPager(const TList& list, int page)
{
    std::string out = "<div class=\"pagination\">\n";
    if (page > 1) {
        out += "<a class=\"J_SearchAsync prev\" href=\"" + list.pagerLink(page - 1) +
               "\">上一页</a>\n";
    }
    out += "<a class=\"page-cur\">" + N(page) + "</a>\n";
    if (page < list.PageCount()) {
        out += "<a class=\"J_SearchAsync next\" href=\"" + list.pagerLink(page + 1) +
               "\">下一页</a>\n";
    } else {
        out += "<span class=\"disable\">下一页</span>\n";
    }
    // The jump form points at the first page's link and sends pageNo with search=y by GET. Under
    // HTML GET submission, these fields replace any query already in the action URL.
    out += "<form action=\"" + list.pagerLink(1) +
           "\" method=\"get\"><input type=\"hidden\" name=\"search\" value=\"y\">"
           "到第<input class=\"page-num\" name=\"pageNo\" value=\"" +
           N(page) + "\">页 <button type=\"submit\">确定</button></form>\n</div>\n";
    return out;
}

// For example, page 2 of a five-page list gives "2/5".
std::string PageInfo(const TList& list, int page)
{
    return N(page) + "/" + N(list.PageCount());
}

} // namespace

namespace pages {

// The header count is list.declaredItems, not items.size(), so it can differ from the number of
// entries rendered on the page.
std::string ShopClassic(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div id=\"shop-hd\"><h1>" + HtmlEscape(list.title) + "</h1></div>\n";
    body += "<div class=\"search-result\"><span class=\"page-info\">" + PageInfo(list, page) +
            "</span> 共搜索到 <span>" + N(list.declaredItems) + "</span> 个宝贝</div>\n";
    body += "<div class=\"shop-hesper-bd grid\">\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const TItem& item = items[i];
        // The final entry's class becomes "item last"; every other entry gets "item " with a
        // trailing space.
        body += std::string("<dl class=\"item") + (i + 1 == items.size() ? " last" : " ") +
                "\" data-id=\"" + N(item.id) + "\">\n";
        body += "<dt class=\"photo\"><a href=\"" + item.HtmlHref() + "\" target=\"_blank\">" +
                Img(item) + "</a></dt>\n";
        body += "<dd class=\"detail\">\n<a class=\"item-name\" href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + T(item) + "</a>\n<div class=\"attribute\">";
        // A list whose marker is "value" shows a bare value span. Any other marker gets the
        // yen-symbol price block, which puts a space after the price.
        if (list.marker == "value")
            body += "<span class=\"value\">" + item.PriceText() + "</span>";
        else
            body += "<div class=\"cprice-area\"><span class=\"symbol\">&yen;</span><span "
                    "class=\"c-price\">" +
                    item.PriceText() + " </span></div>";
        // The rating is id % 97; for example, id 200 shows 6.
        body += "</div>\n</dd>\n<dd class=\"rates\"><div class=\"title\"><h4>评价: <span>" +
                N(item.id % 97) + "</span></h4></div></dd>\n</dl>\n";
    }
    body += "</div>\n" + ShopPager(list, page);
    return Document(list, body);
}

// Unlike ShopClassic, this layout has no title header or declared count, only the page counter
// before the list.
std::string ShopNewer(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div class=\"shop-list-hd\"><div class=\"search-result\"><span "
                       "class=\"page-info\">" +
                       PageInfo(list, page) + "</span></div></div>\n<ul class=\"shop-list\">\n";
    // The sales figure is id % 300, and the price is framed by ￥ and 元.
    for (const TItem& item : items) {
        body += "<li class=\"item\"><div class=\"img\"><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + Img(item) +
                "</a></div>\n<div class=\"desc\"><a class=\"item-name\" href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + T(item) + "</a></div>\n<div class=\"price\"><strong>￥" +
                item.PriceText() + "元</strong></div><div class=\"sale\">已售 " + N(item.id % 300) +
                " 件</div></li>\n";
    }
    body += "</ul>\n" + ShopPager(list, page);
    return Document(list, body);
}

std::string SearchJson(const TList& list, int page, const std::vector<TItem>& items)
{
    // The later layout leaves out the reserve price, titles some auctions only by their
    // marked-up title, and gives the item count instead of the page count.
    const bool later = list.marker == "later";
    // Entries are built into one string; the emptiness check below puts a comma before every entry
    // except the first.
    std::string auctions;
    for (size_t i = 0; i < items.size(); ++i) {
        const TItem& item = items[i];
        if (!auctions.empty())
            auctions += ",";
        // Each later word gets a leading space, so rest starts with a space whenever there are two
        // or more words. words.front() is read unconditionally, so every item needs at least one
        // word.
        std::string rest;
        for (size_t w = 1; w < item.words.size(); ++w)
            rest += " " + item.words[w];
        // The search marks the words it matched; the reader drops the marks.
        const std::string title = "\\u003cspan class\\u003dH\\u003e" +
                                  JsonUnicodeEscape(item.words.front()) + "\\u003c/span\\u003e" +
                                  JsonUnicodeEscape(rest);
        // Without "later", each entry carries raw_title only. With "later", odd indexes carry
        // title only and even indexes carry both; for example, indexes 0, 1 and 2 get both, title,
        // both.
        const std::string titles =
            !later       ? "\"raw_title\":\"" + title + "\""
            : i % 2 == 1 ? "\"title\":\"" + title + "\""
                         : "\"title\":\"" + title + "\",\"raw_title\":\"" + title + "\"";
        // The category is fixed at "16". The reserve price is PriceWithCents of twice the cents
        // and appears only outside the later layout. The nick is 店 followed by id % 50.
        auctions +=
            "{\"nid\":\"" + N(item.id) + "\",\"category\":\"16\"," +
            (later ? std::string()
                   : "\"reserve_price\":\"" + world_text::PriceWithCents(item.cents * 2) + "\",") +
            titles + ",\"pic_url\":\"//g-search1.alicdn.com/img/bao/uploaded/i4/" + N(item.id) +
            ".jpg\",\"detail_url\":\"" + JsonUnicodeEscape(item.JsonHref()) +
            "\",\"view_price\":\"" + item.PriceText() +
            "\",\"view_fee\":\"0.00\",\"item_loc\":\"浙江 杭州\",\"nick\":\"店" + N(item.id % 50) +
            "\"}";
    }
    // totalPage is left out entirely in the later layout, instead of being written with an empty
    // value.
    const std::string pageCount = later ? std::string() : ",\"totalPage\":" + N(list.PageCount());
    // In the later layout, totalCount is (PageCount - 1) * unit + 1, the smallest count that still
    // fills PageCount pages. For example, 3 pages with unit 44 give 89; otherwise declaredItems is
    // used.
    const std::string config =
        "{\"pageName\":\"mainsrp\",\"mods\":{\"itemlist\":{\"status\":\"show\",\"data\":{"
        "\"auctions\":[" +
        auctions + "]}},\"pager\":{\"status\":\"show\",\"data\":{\"pageSize\":" + N(list.unit) +
        pageCount + ",\"currentPage\":" + N(page) + ",\"totalCount\":" +
        N(later ? (list.PageCount() - 1) * list.unit + 1 : list.declaredItems) + "}}}}";
    // The config is emitted as a JavaScript assignment inside a script element, followed by a
    // g_srp_loadCss call, with an empty main div ahead of it.
    return Document(list, "<div id=\"main\"></div>\n<script>\ng_page_config = " + config +
                              ";\ng_srp_loadCss();\n</script>");
}

// Each entry shows a buyer count of id % 900.
std::string SearchHtml(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div class=\"tb-content\"><div class=\"list-view\">\n";
    for (const TItem& item : items) {
        body += "<div class=\"item-box\"><h3 class=\"summary\"><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + T(item) + "</a></h3><div class=\"col price\">￥" +
                item.PriceText() + "</div><div class=\"col dealing\">" + N(item.id % 900) +
                "人付款</div></div>\n";
    }
    // The pager puts PrevNext links first, then the current page, then the total page count.
    body += "</div></div><!-- 结果内容 -->\n<div class=\"pagination\">" +
            PrevNext(list, page, "page-next") + "<span class=\"page-cur\">" + N(page) +
            "</span><span class=\"page-total\">共" + N(list.PageCount()) + "页</span></div>";
    return Document(list, body);
}

namespace {

// Shared by CategoryList, DigitalMarket and Mall3c. The escaped title appears twice, once in the
// link's title attribute and once as its text. The seller label is 掌柜 followed by id % 40.
std::string ListItems(const std::vector<TItem>& items)
{
    std::string out;
    for (const TItem& item : items) {
        out += "<li class=\"list-item\"><div class=\"pic\"><a href=\"" + item.HtmlHref() +
               "\" target=\"_blank\">" + Img(item) +
               "</a></div>\n<h3 class=\"summary\"><a href=\"" + item.HtmlHref() +
               "\" target=\"_blank\" title=\"" + T(item) + "\">" + T(item) +
               "</a></h3>\n<div class=\"price\"><em>" + item.PriceText() +
               "</em></div><div class=\"seller\">掌柜" + N(item.id % 40) + "</div></li>\n";
    }
    return out;
}

// Shows the page count and an input pre-filled with the current page; it has no form or link of
// its own.
std::string JumpBox(const TList& list, int page)
{
    return "<span class=\"page-jump\">共" + N(list.PageCount()) +
           "页，到第<input type=\"text\" value=\"" + N(page) + "\" class=\"J_PageNum\">页</span>";
}

} // namespace

// A list with marker "colon" gets the container id "list:content"; every other marker gets
// "J_ListContent".
std::string CategoryList(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = list.marker == "colon" ? "<div id=\"list:content\" class=\"list-content\">"
                                              : "<div id=\"J_ListContent\" class=\"list-content\">";
    body += "\n<ul class=\"list-view\">\n" + ListItems(items) + "</ul></div>\n";
    body += "<div class=\"page-bottom\">" + PrevNext(list, page, "page-next") +
            JumpBox(list, page) + "</div>";
    return Document(list, body);
}

// The page-bottom div stays empty. Paging here lives in the pagination div's data-current-page-no
// and data-max-page attributes, alongside prev/next links.
std::string DigitalMarket(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div id=\"J_ListContent\" class=\"list-content\">\n<ul>\n" +
                       ListItems(items) + "</ul></div>\n<div class=\"page-bottom\"></div>\n";
    body += "<div class=\"pagination\" data-current-page-no=\"" + N(page) + "\" data-max-page=\"" +
            N(list.PageCount()) + "\">" + PrevNext(list, page, "next", "prev") + "</div>";
    return Document(list, body);
}

// Every number in the page object is written as a JSON string. Titles go through JsonEntityEscape,
// and commendHref is inserted exactly as JsonHref returns it.
std::string CategoryJson(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string out = "{\"status\":\"ok\",\"page\":{\"currentPage\":\"" + N(page) +
                      "\",\"totalPage\":\"" + N(list.PageCount()) + "\",\"pageSize\":\"" +
                      N(list.unit) + "\"},\"itemList\":[";
    for (size_t i = 0; i < items.size(); ++i) {
        const TItem& item = items[i];
        // Each entry starts on a new line, with a comma before every entry but the first.
        out += std::string(i ? "," : "") + "\n{\"tip\":\"" + JsonEntityEscape(item.Title()) +
               "\",\"commendHref\":\"" + item.JsonHref() + "\",\"currentPrice\":\"" +
               item.PriceText() + "\",\"icon\":[],\"nick\":\"掌柜" + N(item.id % 40) + "\"}";
    }
    return out + "]}\n";
}

std::string MarketAuction(const TList& list, int page, const std::vector<TItem>& items)
{
    // The list names its page count "pageSize".
    std::string out = "{\"page\":{\"currentPage\":\"" + N(page) + "\",\"pageSize\":\"" +
                      N(list.PageCount()) + "\"},\"items\":[";
    for (size_t i = 0; i < items.size(); ++i) {
        const TItem& item = items[i];
        // Titles are percent-encoded here instead of JSON-escaped. Note the literal spaces around
        // the colon after "title".
        out += std::string(i ? "," : "") + "\n{\"itemId\":\"" + N(item.id) + "\",\"title\" : \"" +
               PercentEncodeUtf8(item.Title()) + "\",\"price\":\"" + item.PriceText() +
               "\",\"link\":\"" + item.JsonHref() + "\"}";
    }
    return out + "]}\n";
}

// This layout shows the current page and the declared count, but not the page count. Each entry
// carries an unchecked checkbox.
std::string Womenswear(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div class=\"nowpage\"><span>" + N(page) +
                       "</span></div>\n<div class=\"result\"><span title=\"结果\">共<span "
                       "class=\"c_2\">" +
                       N(list.declaredItems) + "</span>件</span></div>\n<ul class=\"list\">\n";
    for (const TItem& item : items) {
        body += "<li class=\"list_li\"><div class=\"pic\">" + Img(item) +
                "</div><div class=\"link\"><a href=\"" + item.HtmlHref() + "\" target=\"_blank\">" +
                T(item) + "</a></div><span class=\"t_01\">" + item.PriceText() +
                "</span><div class=\"check\"><input type=\"checkbox\"></div></li>\n";
    }
    body += "</ul>\n<div class=\"pagelink\">" + PrevNext(list, page, "next", "prev") + "</div>";
    return Document(list, body);
}

std::string Pyjamas(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div class=\"nowpage\"><span>" + N(page) + "</span></div>\n";
    for (const TItem& item : items) {
        body += "<div class=\"product\"><div class=\"pic\">" + Img(item) +
                "</div><div class=\"title\"><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + T(item) + "</a></div><div class=\"sale\"><b>" +
                item.PriceText() + "</b></div><div class=\"tail\"></div></div>\n";
    }
    body += "<div class=\"pagelink\">";
    // Every page from 1 to PageCount gets a numbered link, the current page included, with no
    // previous link. A PageCount of 0 or less renders no numbers.
    for (int k = 1; k <= list.PageCount(); ++k) {
        body += "<a href=\"" + list.pagerLink(k) + "\" title=\"" + N(k) + "\">" + N(k) + "</a>";
    }
    // The next link is added only before the last page.
    if (page < list.PageCount()) {
        body += "<a class=\"next\" href=\"" + list.pagerLink(page + 1) +
                "\" title=\"下一页\">下一页</a>";
    }
    body += "</div>";
    return Document(list, body);
}

// Numbers stay unquoted in this layout, and the JSON closes with "]}}" because itemList sits
// inside result.
std::string LoveTag(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string out = "{\"result\":{\"currentPage\":" + N(page) +
                      ",\"totalItemNum\":" + N(list.declaredItems) + ",\"itemList\":[";
    for (size_t i = 0; i < items.size(); ++i) {
        const TItem& item = items[i];
        std::string url;
        // Every '/' becomes "\/", which JSON decoders read back as '/'. For example, "//a/b" is
        // written as "\/\/a\/b".
        for (char c : item.JsonHref()) {
            if (c == '/')
                url += "\\/";
            else
                url += c;
        }
        out += std::string(i ? "," : "") +
               "\n{\"imgShowUrl\":\"http:\\/\\/img.alicdn.com\\/bao\\/" + N(item.id) +
               ".jpg\",\"marketUrl\":\"" + url + "\",\"title\":\"" +
               JsonEntityEscape(item.Title()) + "\",\"price\":\"" + item.PriceText() + "\"}";
    }
    return out + "]}}\n";
}

std::string Koubei(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div class=\"good-list\"><ul>\n";
    for (const TItem& item : items) {
        body += "<li class=\"list-item\"><div class=\"pic\">" + Img(item) + "</div><h3><a href=\"" +
                item.HtmlHref() + "\" target=\"_blank\">" + T(item) +
                "</a></h3><p class=\"price\">&yen;" + item.PriceText() + "</p></li>\n";
    }
    body += "</ul></div>\n<div class=\"pager\">";
    for (int k = 1; k <= list.PageCount(); ++k) {
        // Only the entry equal to page gets the "current" class; every link carries its number in
        // data-page.
        body += std::string("<a class=\"num") + (k == page ? " current" : "") + "\" data-page=\"" +
                N(k) + "\" href=\"" + list.pagerLink(k) + "\">" + N(k) + "</a>";
    }
    // The page count is also exposed as a hidden input, so a reader does not have to count the
    // numbered links.
    body += "<input type=\"hidden\" id=\"totalPage\" value=\"" + N(list.PageCount()) + "\">";
    if (page < list.PageCount()) {
        body += "<ul class=\"pages\"><li class=\"next\"><a href=\"" + list.pagerLink(page + 1) +
                "\">下一页</a></li></ul>";
    }
    body += "</div>";
    return Document(list, body);
}

std::string PetMarket(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div class=\"main-box\"><div class=\"fall-box\">\n";
    for (const TItem& item : items) {
        // The place text is the same fixed city for every item.
        body += "<div class=\"fall-atom-wrap\"><div class=\"pic\">" + Img(item) +
                "</div><a href=\"" + item.HtmlHref() + "\" target=\"_blank\">" + T(item) +
                "</a><span class=\"price brief-left\">&yen;" + item.PriceText() +
                "</span><span class=\"place\">上海</span></div>\n";
    }
    body += "</div></div>\n<div class=\"pagination\">" + PrevNext(list, page, "next", "prev") +
            "</div>\n<div class=\"page-jump\">共" + N(list.PageCount()) + "页 到第<input value=\"" +
            N(page) + "\" name=\"page\">页</div>";
    return Document(list, body);
}

// This pager links to no other page and shows only the current page and the total.
std::string GlobalBrand(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<ul class=\"bil-list\">\n";
    for (const TItem& item : items) {
        body += "<li class=\"bil-item\"><a class=\"pic\" href=\"" + item.HtmlHref() + "\">" +
                Img(item) + "</a><a class=\"title\" href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + T(item) + "</a><div class=\"bilip-price\"><em>" +
                item.PriceText() + "</em></div></li>\n";
    }
    body += "</ul>\n<div class=\"dpl-paginator\"><span class=\"dpl-paginator-curr\">" + N(page) +
            "</span> 共" + N(list.PageCount()) + "页</div>";
    return Document(list, body);
}

std::string CommentStyle(const TList& list, int page, const std::vector<TItem>& items)
{
    // The count comes from declaredItems. Images use a path without the i1 to i4 part and carry
    // the escaped title as their title attribute.
    std::string body = "<div class=\"cat-count\">该分类下共有宝贝" + N(list.declaredItems) +
                       "件</div>\n<ul id=\"itemlist\" class=\"itemlist\">\n";
    for (const TItem& item : items) {
        body += "<li class=\"item\"><div class=\"pic\"><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\"><img src=\"//img.alicdn.com/bao/" + N(item.id) +
                ".jpg\" title=\"" + T(item) + "\"></a></div><div class=\"price\"><em>" +
                item.PriceText() + "</em></div></li>\n";
    }
    body += "</ul>\n<div id=\"pagination\"><span class=\"current\">" + N(page) + "</span>" +
            PrevNext(list, page, "page-next") + "</div>";
    return Document(list, body);
}

// status and price are unquoted numbers. Price comes from StoredAmount of the cents instead of
// PriceText, and picUrl is just the id with ".jpg".
std::string Wedding(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string out = "{\"status\":1,\"totalPage\":" + N(list.PageCount()) +
                      ",\"page\":" + N(page) + ",\"itemList\":[";
    for (size_t i = 0; i < items.size(); ++i) {
        const TItem& item = items[i];
        out += std::string(i ? "," : "") + "\n{\"itemJson\":{\"itemId\":" + N(item.id) +
               ",\"title\":\"" + JsonEntityEscape(item.Title()) +
               "\",\"price\":" + world_text::StoredAmount(item.cents) + ",\"picUrl\":\"" +
               N(item.id) + ".jpg\"}}";
    }
    return out + "]}\n";
}

// The page count appears only as the jump input's data-max attribute, and the pagination div is
// left empty, so no page links exist.
std::string SportStyle(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div class=\"filter\"><span>到第<input type=\"text\" value=\"" + N(page) +
                       "\" data-max=\"" + N(list.PageCount()) +
                       "\">页</span></div>\n<ul class=\"itemlist clearfix\">\n";
    for (const TItem& item : items) {
        body += "<li class=\"item-wrap\"><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\"><img src=\"//img.alicdn.com/bao/" + N(item.id) +
                ".jpg\" title=\"" + T(item) + "\"></a><p class=\"price\"><em>" + item.PriceText() +
                "</em></p></li>\n";
    }
    body += "</ul>\n<div id=\"pagination\"></div>";
    return Document(list, body);
}

// The pager holds PrevNext links followed by a separate jump box with the total and current page.
std::string ShopRecommend(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div class=\"food-items clearfix\">\n";
    for (const TItem& item : items) {
        body += "<div class=\"j_food_detial food-item\"><h3><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + T(item) + "</a></h3><p class=\"price\"><em>" +
                item.PriceText() + "</em></p></div>\n";
    }
    body += "</div>\n<div class=\"pagination\">" + PrevNext(list, page, "page-next") +
            "</div>\n<div class=\"jump\">共" + N(list.PageCount()) + "页 到第<input value=\"" +
            N(page) + "\">页</div>";
    return Document(list, body);
}

// The table starts with a header row. The page counter and the prev/next links sit in separate
// divs.
std::string PhoneHall(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body =
        "<table class=\"list\"><tbody id=\"T_ExpandBd\">\n<tr><th>宝贝</th><th>价格</th></tr>\n";
    for (const TItem& item : items) {
        body += "<tr><td class=\"name\"><a href=\"" + item.HtmlHref() + "\" target=\"_blank\">" +
                T(item) + "</a></td><td class=\"price\">" + item.PriceText() + "</td></tr>\n";
    }
    body += "</tbody></table>\n<div class=\"pages\"><span class=\"current\">" + N(page) +
            "</span>/<span id=\"total-pages\">" + N(list.PageCount()) +
            "</span></div>\n<div id=\"page2\">" + PrevNext(list, page, "next", "prev") + "</div>";
    return Document(list, body);
}

std::string MallList(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<div class=\"ui-page-s\"><b class=\"ui-page-s-len\">" +
                       PageInfo(list, page) +
                       "</b></div>\n<div id=\"J_ItemList\" class=\"view grid-nosku\">\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const TItem& item = items[i];
        // Tmall titles often carry the marketplace's name, which the reader drops.
        const std::string suffix = i % 3 == 0 ? " - 淘宝网" : "";
        body += "<div class=\"product\" data-id=\"" + N(item.id) +
                "\"><div class=\"product-iWrap\"><div class=\"productImg-wrap\"><a href=\"" +
                item.HtmlHref() + "\" class=\"productImg\">" + Img(item) +
                "</a></div>\n<p class=\"productPrice\"><em title=\"" + item.PriceText() +
                "\"><b>&yen;</b>" + item.PriceText() +
                "</em></p>\n<p class=\"productTitle\"><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\" title=\"" + T(item) + suffix + "\">" + T(item) +
                "</a></p></div></div>\n";
    }
    body += "</div>\n<div class=\"ui-page\"><div class=\"ui-page-wrap\"><b class=\"ui-page-num\">" +
            PrevNext(list, page, "ui-page-next", "ui-page-prev") + "</b></div></div>";
    return Document(list, body);
}

std::string Supermarket(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body;
    // The "bx" marker drops this counter, and the bx-config pagination below is added in its
    // place.
    if (list.marker != "bx")
        body += "<div class=\"page-info\">" + PageInfo(list, page) + "</div>\n";
    body += "<ul id=\"J_ProductList\" class=\"product-list\">\n";
    for (const TItem& item : items) {
        body += "<li class=\"product\"><div class=\"product-img\"><a href=\"" + item.HtmlHref() +
                "\">" + Img(item) + "</a></div><h3 class=\"product-title\"><a href=\"" +
                item.HtmlHref() + "\" target=\"_blank\">" + T(item) +
                "</a></h3><p class=\"product-price\"><span class=\"ui-price\"><strong>" +
                item.PriceText() + "</strong></span></p></li>\n";
    }
    body += "</ul>\n<div class=\"list-bottom\"><div class=\"page-bottom\">" +
            PrevNext(list, page, "page-next") + "</div></div>";
    if (list.marker == "bx") {
        // goToUrl's s is the offset of the first item on the page, (page - 1) * unit. For example,
        // page 3 with unit 44 gives s=88. count comes from declaredItems.
        body += "\n<div class=\"pagination\" bx-name=\"pagination\" bx-config=\"count:'" +
                N(list.declaredItems) +
                "',goToUrl: '/search_product.htm?cat=1&s=" + N((page - 1) * list.unit) +
                "',size:" + N(list.unit) + ",\"></div>";
    }
    return Document(list, body);
}

std::string Mall3c(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<ul class=\"list-view-thumb\">\n";
    for (const TItem& item : items) {
        body += "<dl><dt><a href=\"" + item.HtmlHref() + "\">" + Img(item) +
                "</a></dt><h4><a href=\"" + item.HtmlHref() + "\" target=\"_blank\">" + T(item) +
                "</a></h4><p class=\"price\"><b>" + item.PriceText() + "</b></p></dl>\n";
    }
    // PrevNext links come first, followed by JumpBox's total and current-page input.
    body += "</ul>\n<div class=\"page-bottom\">" + PrevNext(list, page, "page-next") +
            JumpBox(list, page) + "</div>";
    return Document(list, body);
}

std::string Affiliate(const TList& list, int page, const std::vector<TItem>& items)
{
    // The top line shows the current page and "/共N页", but the bottom pager has only prev/next
    // links.
    std::string body = "<div class=\"page-top\"><span class=\"page-cur\">" + N(page) +
                       "</span>/共" + N(list.PageCount()) + "页</div>\n<div id=\"list-content\">\n";
    for (const TItem& item : items) {
        body += "<div class=\"item\"><h3 class=\"summary\"><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + T(item) + "</a></h3><div class=\"price\"><em>￥" +
                item.PriceText() + "</em></div></div>\n";
    }
    body += "</div>\n<div class=\"pagination\"><div class=\"tb-pagination\">" +
            PrevNext(list, page, "page-next") + "</div></div>";
    return Document(list, body);
}

namespace {

// Shared by Search1 and HotSale, which differ only in the top counter.
std::string Search1Body(const std::vector<TItem>& items)
{
    std::string body = "<div id=\"list:content\" class=\"list-content\">\n";
    for (const TItem& item : items) {
        body += "<div class=\"item\"><h3 class=\"summary\"><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + T(item) + "</a></h3><div class=\"price\">售价：<em>" +
                item.PriceText() + "</em></div></div>\n";
    }
    return body + "</div>\n";
}

} // namespace

std::string Search1(const TList& list, int page, const std::vector<TItem>& items)
{
    // The top counter shows current and total, as in "2/5".
    return Document(list, "<div class=\"page-top\"><span class=\"page-info\">" +
                              PageInfo(list, page) + "</span></div>\n" + Search1Body(items) +
                              "<div class=\"page-bottom\">" + PrevNext(list, page, "page-next") +
                              "</div>");
}

std::string HotSale(const TList& list, int page, const std::vector<TItem>& items)
{
    // Only the current page number is shown, without the total.
    return Document(list, "<div class=\"page-top\"><span class=\"page-cur\">" + N(page) +
                              "</span></div>\n" + Search1Body(items) +
                              "<div class=\"page-bottom\">" + PrevNext(list, page, "page-next") +
                              "</div>");
}

std::string DailyBargain(const TList& list, int page, const std::vector<TItem>& items)
{
    std::string body = "<ul class=\"filter-list-detail\">\n";
    for (const TItem& item : items) {
        // The struck-out price is PriceWithCents of three times the cents; for example, 1999 cents
        // formats 5997.
        body += "<li class=\"item\"><dl><dt><a href=\"" + item.HtmlHref() + "\">" + Img(item) +
                "</a></dt><dd class=\"title\"><a href=\"" + item.HtmlHref() +
                "\" target=\"_blank\">" + T(item) + "</a></dd><dd class=\"price\"><strong>" +
                item.PriceText() + "</strong><del>" + world_text::PriceWithCents(item.cents * 3) +
                "</del></dd></dl></li>\n";
    }
    body += "</ul>\n<div class=\"paginator\">";
    // The current page is a plain span and every other page is a link, so a page outside
    // 1..PageCount leaves every number as a link.
    for (int k = 1; k <= list.PageCount(); ++k) {
        if (k == page)
            body += "<span class=\"page-cur\">" + N(k) + "</span>";
        else
            body += "<a href=\"" + list.pagerLink(k) + "\">" + N(k) + "</a>";
    }
    // The next link follows the numbers and is added only before the last page.
    if (page < list.PageCount())
        body += "<a class=\"page-next\" href=\"" + list.pagerLink(page + 1) + "\">下一页</a>";
    body += "</div>";
    return Document(list, body);
}

} // namespace pages

} // namespace shopharvest::market::world
