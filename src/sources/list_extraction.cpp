/*
 * Turns a fetched list page into flat text records, one per listed item, each shaped as price="…"
 * href="…" title="…". ExtractListRecords looks up the layout for the address kind and hands shop,
 * search, affiliate and boutique pages to their own readers. Other pages are narrowed to their
 * region, rewritten with markers, cut into blocks, and given one record per block by the layout's
 * shape. KeepItemRecords then rewrites each record's link into a normalised item address and drops
 * records whose link is not an item. ParseListRecord reads a record back into fields, and
 * CleanTitle may store voiced katakana as "j" codes that ListTitleShown turns back into katakana.
 */
#include "sources/list_extraction.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include <nlohmann/json.hpp>

#include "sources/list_layout.h"
#include "store/store_messages.h"
#include "support/balanced_block.h"
#include "support/host_tokens.h"
#include "support/json_reader.h"
#include "support/page_address.h"
#include "support/pattern.h"
#include "support/text.h"
#include "support/url_codec.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using namespace AddressKind;

// Template for the anchor patterns: group 1 becomes the link and group 2 the title.
constexpr QStringView kLinkTitle = u"href=\"$1\" title=\"$2\"";
// The trailing space keeps the price apart from the href written right after it.
constexpr QStringView kPrice = u"price=\"$1\" ";

// The price pattern's template that writes the whole record: price, then the link and title.
QString PriceTemplateWith(QStringView linkTitle)
{
    // The link and title come from the page and are put into a template, so they are escaped as
    // template text first; the price pattern's group 1 then fills only the price.
    return u"price=\"$1\" "_s + EscapeTemplateText(linkTitle);
}

// Trims the price and quotes it; an empty price still gives price="" so the record keeps its
// shape.
QString QuotedPrice(QStringView price)
{
    return u"price=\""_s + price.trimmed() + u"\" ";
}

// Rewrites the item class attributes into the markers the layout's block patterns look for. The
// Product, ListItem, Item, FoodItem and UnbrandedProduct cases append the marker after the region
// as well, so the last item is followed by a marker just as the others are.
QString WithMarkers(QString region, TMarkers markers)
{
    switch (markers) {
    case TMarkers::None:
        return region;
    case TMarkers::Product:
        // The exact class="product" is preferred; only a page without it has the form where more
        // class names follow "product ".
        region = region.contains(u"class=\"product\"")
                     ? ReplaceText(region, u"class=\"product\"", u"<product product>\"")
                     : ReplaceText(region, u"class=\"product ", u"<product product>\"");
        return region + u" <product";
    case TMarkers::ListItem:
        // The id is put in front of the class, so each item starts with id="list-item" and the
        // appended id ends the last one.
        return ReplaceText(region, u"class=\"list-item", u"id=\"list-item\"class=\"list-item\"") +
               u"id=\"list-item\"";
    case TMarkers::Item:
        return ReplaceText(region, u"class=\"item\"", u"id=\"item\"class=\"item\"") +
               u"id=\"item\"";
    case TMarkers::FoodItem:
        // The food class (spelled as the page gives it) is turned into the same item markers as
        // the Item case.
        return ReplaceText(region, u"class=\"j_food_detial food-item\"",
                           u"id=\"item\"class=\"item\"") +
               u"id=\"item\"";
    case TMarkers::UnbrandedProduct:
        // "product item right\">" is not matched by the first replacement, because there ">" does
        // not follow "item"; the third replacement keeps the quotes around the marker.
        region = ReplaceText(region, u"product item\">", u"<product product>\"");
        region = ReplaceText(region, u"product item right\">", u"<product product>\"");
        region = ReplaceText(region, u"\"product\">", u"\"<product product>\">");
        return region + u" <product";
    }
    // Reached only for a marker value none of the cases name; the region is then returned
    // unchanged.
    return region;
}

// A layout without a region pattern uses the whole page. Even an empty region gets its markers, so
// a Product layout with no match yields " <product".
QString Region(QStringView page, const TListLayout& layout)
{
    if (!layout.region)
        return WithMarkers(page.toString(), layout.markers);
    QString region;
    // For these three kinds the J_ListContent id decides between the region pattern and its
    // fallback, whatever the chosen pattern finds; the other kinds use the fallback only when the
    // region pattern gives nothing.
    if (layout.kind == kCategoryList || layout.kind == kMarketSearch1 ||
        layout.kind == kDigitalMarket) {
        region = ExtractByPattern(
            page, page.contains(u"id=\"J_ListContent\"") ? layout.region : layout.regionFallback);
    } else {
        region = ExtractByPattern(page, layout.region);
        if (region.isEmpty() && layout.regionFallback)
            region = ExtractByPattern(page, layout.regionFallback);
    }
    return WithMarkers(region, layout.markers);
}

// Each group-1 match of blockPattern is one block, and each block gives exactly one record, even
// when build returns an empty string.
template <typename TBuild>
QStringList BlockLoop(QStringView region, QStringView blockPattern, TBuild build)
{
    QStringList records;
    for (const QString& block : ExtractPieces(region, blockPattern, u"$1"))
        records.append(build(block));
    return records;
}

QString AnchorOf(QStringView text, QStringView pattern, QStringView tmpl = kLinkTitle,
                 TExtractOptions options = kStripBreaks)
{
    return ExtractByPattern(text, pattern, tmpl, options);
}

// With an inner pattern, only that part of the block is searched for the anchor. The 3C mall and
// phone hall links are paths, so their templates put the host in front (ExpandHosts fills the host
// placeholder). The daily bargain passes no extract options at all.
QString LinkTitle(QStringView block, const TListLayout& layout)
{
    const QString piece = layout.inner ? ExtractByPattern(block, layout.inner) : block.toString();
    switch (layout.kind) {
    case kMall3cCategory:
    case kMall3cSearch:
        return AnchorOf(piece, layout.linkTitle,
                        ExpandHosts(u"href=\"http://list.3c.⟨mall⟩.com$1\" title=\"$2\""));
    case kPhoneHall:
        return AnchorOf(piece, layout.linkTitle,
                        ExpandHosts(u"href=\"http://wt.⟨market⟩.com$1\" title=\"$2\""), kFirstOnly);
    case kDailyBargain:
        return AnchorOf(piece, layout.linkTitle, kLinkTitle, {});
    default:
        return AnchorOf(piece, layout.linkTitle);
    }
}

// The 3C mall price is read bare and then trimmed and quoted. A supermarket block without the
// layout's price falls back to the number after &yen; in proSell-price.
QString PricePart(QStringView block, const TListLayout& layout)
{
    switch (layout.kind) {
    case kMall3cCategory:
    case kMall3cSearch:
        return QuotedPrice(ExtractByPattern(block, layout.price, u"$1", kStripBreaks));
    case kMallSupermarket: {
        const QString price = ExtractByPattern(block, layout.price, kPrice);
        return price.isEmpty()
                   ? ExtractByPattern(block, u"class=\"proSell-price\">&yen;(.*?)<", kPrice)
                   : price;
    }
    default:
        return ExtractByPattern(block, layout.price, kPrice);
    }
}

// These pages spell the class names either in camel case or in lower case, so each lookup picks
// its pattern by which spelling the block contains.
QString MallProductRecord(QStringView block)
{
    const QString piece = block.contains(u"productTitle")
                              ? ExtractByPattern(block, u"class=\"productTitle(.*?)</a>")
                              : ExtractByPattern(block, u"class=\"producttitle(.*?)</a>");
    const QString link = ExtractByPattern(piece, u"href=\"(.*?)\"", u"$1", kJoinLines);
    const QString title = ExtractByPattern(piece, u"title=\"(.*?)\"");
    QString price =
        block.contains(u"productPrice")
            ? ExtractByPattern(block, u"\"productPrice\\s*\".*?</b>(\\d+(.\\d+)?)<", kPrice)
            : ExtractByPattern(block, u"\"productprice\\s*\".*?</b>(\\d+(.\\d+)?)<", kPrice);
    // The price falls back to the proSell-price form; when both fail, the record begins directly
    // with href.
    if (price.isEmpty()) {
        price =
            block.contains(u"proSell-price")
                ? ExtractByPattern(block, u"class=\"proSell-price\">&yen;(\\d+(.\\d+)?)<", kPrice)
                : ExtractByPattern(block, u"class=\"prosell-price\">&yen;(\\d+(.\\d+)?)<", kPrice);
    }
    // The page gives its links without a scheme: they take the page's (KeepItemRecords).
    return price + u"href=\"" + link + u"\" title=\"" + title + u'"';
}

// Reads price, link and title with separate patterns and joins them in that order.
QString SeparateFieldsRecord(QStringView block, const TListLayout& layout)
{
    const QString price = ExtractByPattern(block, layout.price, kPrice);
    QString link;
    QString title;
    switch (layout.kind) {
    case kMarketAuction: {
        link = ExtractByPattern(block, layout.link, u"href=\"$1\" ");
        const QString quoted = ExtractByPattern(block, layout.title, u"title=\"$1\"", kFirstOnly);
        // The template is applied before the percent-decoding, so only the %XX sequences of the
        // title change and the title="…" wrapper stays.
        title = QString::fromUtf8(QByteArray::fromPercentEncoding(quoted.toUtf8()));
        break;
    }
    case kLoveTag:
        // The link is written with escaped slashes, so the backslashes are removed.
        link = ExtractByPattern(block, layout.link, u" href=\"$1\" ").remove(u'\\');
        title = ExtractByPattern(block, layout.title, u"title=\"$1\"");
        break;
    case kCommentStyle:
    case kSportStyle:
        link = ExtractByPattern(block, layout.link, u"href=\"$1\" ", kFirstOnly);
        // These layouts take the title from group 2 of their title pattern.
        title = ExtractByPattern(block, layout.title, u"title=\"$2\"");
        if (layout.kind == kSportStyle)
            return price + QString(link + title).remove(u"\r\n"_s);
        break;
    case kWeddingChannel:
        // The link pattern gives only the item id, so the item address is built around it.
        link = ExpandHosts(u"href=\"http://item.⟨market⟩.com/item.htm?id=") +
               ExtractByPattern(block, layout.link, u"$1", kFirstOnly) + u"\" ";
        title = ExtractByPattern(block, layout.title, u"title=\"$1\"");
        break;
    default:
        link = ExtractByPattern(block, layout.link, u"href=\"$1\" ");
        title = ExtractByPattern(block, layout.title, u"title=\"$1\"");
        break;
    }
    return price + link + title;
}

// The first href of the block is the link, and the text of the second anchor, with its tabs
// removed, is the title; a block with fewer than two anchors gives a record without a title.
QString UnbrandedRecord(QStringView block, const TListLayout& layout)
{
    const QStringList links =
        JoinedLines(ExtractByPattern(block, u"(href=\".*?\")", u"$1", kJoinLines));
    const QStringList texts =
        JoinedLines(ExtractByPattern(block, u"<a.*?>(.*?)</a>", u"$1", kStripAndJoin));
    QString record = ExtractByPattern(block, layout.price, kPrice);
    if (!links.isEmpty())
        record += links.first();
    if (texts.size() >= 2)
        record += u" title=\"" + QString(texts[1]).remove(u'\t') + u'"';
    return record;
}

// The auctions of the item list's JSON as later search pages give them (raw_title,
// view_price and detail_url, without the reserve_price the block pattern starts with), in
// document order, as records of the same shape as the blocks give.
QStringList SearchAuctionRecords(const QString& itemList)
{
    const TResult<nlohmann::ordered_json, TJsonError> parsed = ParseJson(itemList, u"商品列表");
    // Any parse failure, or data or auctions that are missing or of the wrong type, gives an empty
    // list.
    if (!parsed || !parsed.Value().is_object())
        return {};
    const nlohmann::ordered_json& document = parsed.Value();
    const auto data = document.find("data");
    if (data == document.end() || !data->is_object())
        return {};
    const auto auctions = data->find("auctions");
    if (auctions == data->end() || !auctions->is_array())
        return {};
    // A key that is missing or not a string reads as an empty string.
    const auto text = [](const nlohmann::ordered_json& auction, const char* key) {
        const auto value = auction.find(key);
        return value != auction.end() && value->is_string()
                   ? QString::fromStdString(value->get<std::string>())
                   : QString();
    };
    QStringList records;
    for (const nlohmann::ordered_json& auction : *auctions) {
        if (!auction.is_object())
            continue;
        const QString link = text(auction, "detail_url");
        QString title = text(auction, "raw_title");
        // Without raw_title, the title field is used with every tag removed.
        if (title.isEmpty())
            title = ReplaceByPattern(text(auction, "title"), u"<.*?>", u"", false);
        records.append(u"price=\""_s + text(auction, "view_price") + u"\" href=\"" + link +
                       u"\" title=\"" + title + u'"');
    }
    return records;
}

QStringList SearchJsonRecords(QStringView page)
{
    // The region is the balanced brace block after "itemlist".
    const QString region = ExtractBalanced(page, u"\"itemlist\"", u"{", u"}", 1, true);
    // A block runs from reserve_price up to the next view_fee. Blocks without them, as on later
    // pages, give no records, and the JSON is then parsed instead.
    QStringList records = BlockLoop(
        region, u"(\"reserve_price\".*?)\"view_fee\"", [](const QString& block) -> QString {
            // The JSON escapes "=" and "&" of its links; undecoded they would break the address.
            const QString link = DecodeUnicodeEscapes(
                ExtractByPattern(block, u"\"detail_url\":\"(.*?)\"", u" href=\"$1\""));
            const QString title = DecodeUnicodeEscapes(
                ExtractByPattern(block,
                                 block.contains(u"\"raw_title\"") ? u"\"raw_title\":\"(.*?)\""
                                                                  : u"\"title\":\"(.*?)\"",
                                 u" title=\"$1\""));
            // The colon in the price pattern may be absent or repeated. The link and title
            // templates start with a space, so they join directly after price="…".
            return ExtractByPattern(block, u"\"view_price\":*\"(.*?)\"", u"price=\"$1\"") + link +
                   title;
        });
    if (records.isEmpty())
        records = SearchAuctionRecords(region);
    return records;
}

// Three HTML layouts: the tb-content part up to its end-of-results text, the grid table when that
// part is absent, and, inside tb-content, either h3 titles or div.title blocks.
QStringList SearchHtmlRecords(QStringView page)
{
    QString region = ExtractByPattern(page, u"class=\"tb-content\"(.*?)结果内容");
    if (region.isEmpty()) {
        region = ExtractByPattern(page, u"class=\"grid-t2p-view\">(.*?)</table>");
        return BlockLoop(region, u"(<h5.*?>.*?class=\"col price\">.*?<em>)",
                         [](const QString& block) -> QString {
                             return ExtractByPattern(block,
                                                     u"class=\"col price\">.*?(\\d+(.\\d+)?)<em>",
                                                     kPrice) +
                                    AnchorOf(ExtractByPattern(block, u"<h5.*?>(.*?)</h5>"),
                                             u"<a.*?href=\"(.+?)\".*?>(.*?)</a>");
                         });
    }
    // Builds a block reader for a given title pattern; the price is group 2 because group 1 is the
    // optional "col " in the class.
    const auto record = [](QStringView titlePattern) {
        return [titlePattern](const QString& block) -> QString {
            return ExtractByPattern(block, u"class=\"(col\\s*)?price.*?(\\d+(\\.\\d+)?).*?</div>",
                                    u"price=\"$2\" ") +
                   AnchorOf(ExtractByPattern(block, titlePattern),
                            u"<a.*?href=\"(.*?)\".*?>(.*?)</a>");
        };
    };
    // The block pattern follows which comes first in the region. With the first col price at 120
    // and the first <h3 at 300, each block runs from a price to the next </h3>.
    const qsizetype firstH3 = region.indexOf(u"<h3");
    if (firstH3 >= 0) {
        const qsizetype firstPrice = region.indexOf(u"class=\"col price");
        const bool priceFirst = firstPrice >= 0 && firstPrice < firstH3;
        return BlockLoop(region,
                         priceFirst ? u"(class=\"col price.*?</h3>)"
                                    : u"(<h3.*?>.*?class=\"(col\\s*)?price.*?</div>)",
                         record(u"<h3.*?>(.*?)</h3>"));
    }
    return BlockLoop(
        region, u"(<div class=\"title\">.*?class=\"price-num\">.*?<)",
        [](const QString& block) -> QString {
            return ExtractByPattern(block, u"class=\"price-num\">(\\d+(\\.\\d+)?)<", kPrice) +
                   AnchorOf(ExtractByPattern(block, u"<div class=\"title\">(.*?)</div>"),
                            u"<a.*?href=\"(.*?)\".*?>(.*?)</a>");
        });
}

// Affiliate pages come in a column layout and a plain layout, told apart by the col price class;
// the optional ￥ is group 1, so the price is group 2.
QStringList AffiliateRecords(QStringView page, const TListLayout& layout)
{
    const QString region = Region(page, layout);
    const bool columns = region.contains(u"class=\"col price\"");
    return BlockLoop(region,
                     columns ? u"(<h3.*?>.*?class=\"col price\">.*?</em>)"
                             : u"(<h3.*?>.*?class=\"price\">.*?</em>)",
                     [&layout, columns](const QString& block) -> QString {
                         const QString price =
                             ExtractByPattern(block,
                                              columns ? u"class=\"col price\">(￥)?(.*?)<em>"
                                                      : u"class=\"price\"><em>(￥)?(.*?)</em>",
                                              u"price=\"$2\" ");
                         return price + LinkTitle(block, layout);
                     });
}

// Tile and list boutique pages differ in their item, title and price classes. The price pattern's
// template carries the block's link and title, so the whole record comes from that one extraction.
QStringList BoutiqueRecords(QStringView page)
{
    const bool tiles = page.contains(u"class=\"bil-item");
    const QStringView blockPattern = tiles ? u"<li class=\"bil-item(.*?)</li>"
                                           : u"<li class=\"bil-list-item clearfix\">(.*?)</li>";
    return BlockLoop(page, blockPattern, [tiles](const QString& block) -> QString {
        const QString linkTitle =
            tiles ? AnchorOf(block, u"class=\"title\" href=\"(.+?)\".*?>(.*?)</a>")
                  : AnchorOf(block, u"<div class=\"title\">.+?href=\"(.+?)\".*?>(.*?)</a>");
        return ExtractByPattern(block,
                                tiles ? u"class=\"bilip-price\".*?<em>(.*?)</em>"
                                      : u"class=\"blim-price\".*?<em>(.*?)</em>",
                                PriceTemplateWith(linkTitle));
    });
}

// The classic layout is used when the page lacks either the "shop-list" marker or a </strong>.
QStringList ShopRecords(QStringView page, bool singlePage)
{
    if (!page.contains(u"\"shop-list\"") || !page.contains(u"</strong>")) {
        // The classic shop list: items as <dl class="item"> blocks.
        constexpr QStringView kButton = u"<button type=\"submit\">确定</button>";
        // On a page of many, only the text before the first confirm button is read; a single page,
        // or a page without that button, is read whole.
        const QString start =
            singlePage || !page.contains(kButton)
                ? page.toString()
                : ExtractByPattern(page, u"(.*?)<button type=\"submit\">确定</button>");
        const QString region =
            ExtractByPattern(start, u"<dl class=\"item\\s?(last)?\".*?>(.*?)</dl>", u"$2");
        QStringView blockPattern = u"<dd class=\"detail-info\">(.*?)</dd>";
        // Blocks are detail-info entries, or detail entries when the region has no detail-info;
        // with a collect paragraph, each block ends before it.
        if (!region.contains(u"detail-info"))
            blockPattern = u"<dd class=\"detail\">(.*?)</dd>";
        else if (region.contains(u"class=\"collect\""))
            blockPattern = u"<dd class=\"detail-info\">(.*?)<p class=\"collect\">";
        return BlockLoop(region, blockPattern, [](const QString& block) -> QString {
            // Prefers the c-price text; otherwise it takes the first value span.
            const QString price = block.contains(u"c-price")
                                      ? ExtractByPattern(block, u"\"c-price\">(.*?)\\s?<")
                                      : ExtractByPattern(block, u"<span class=\"value\">(.*?)\\s?<",
                                                         u"$1", kFirstOnly);
            const QString links = ExtractByPattern(block, u"(<a.*?</a>)", u"$1", kStripAndJoin);
            return QuotedPrice(price) +
                   ExtractByPattern(links, u"<a.*?href=\"(.+?)\".*?>(.*?)\\s?</a>", kLinkTitle);
        });
    }
    // The newer shop list: items in the "shop-list" after the page info.
    const QString region =
        singlePage ? page.toString()
                   : ExtractByPattern(page, u"\"page-info\".*?\"shop-list\".*?>(.*?)</ul>", u"$1",
                                      kFirstOnly);
    // Each block ends at its </strong>. The price drops an optional ￥ before and 元 after it, and
    // the item anchor is the block's second anchor.
    return BlockLoop(
        region, u"class=\"item\"(.*?</strong>)", [singlePage](const QString& block) -> QString {
            QString record =
                QuotedPrice(ExtractByPattern(block, u"<strong>(￥)?(.*?)\\s?(元)?<", u"$2"));
            const QStringList links =
                JoinedLines(ExtractByPattern(block, u"(<a.*?</a>)", u"$1", kStripAndJoin));
            if (links.size() >= 2) {
                // A single page may quote its href with single quotes, so only there either quote
                // is accepted.
                record += ExtractByPattern(links[1],
                                           singlePage ? u"<a.*?href=[\"'](.+?)[\"'].*?>(.*?)</a>"
                                                      : u"<a.*?href=\"(.+?)\".*?>(.*?)</a>",
                                           kLinkTitle);
            }
            return record;
        });
}

// Decodes one &#NNN; reference per pass until the pattern no longer matches. PatternPos is
// one-based, with 0 meaning no match, so the '&' sits at index at-1. For "a&#65;": at=2, end=5,
// the digits are "65", and replacing 5 characters from index 1 gives "aA".
QString DecodeDecimalReferences(QString text, QStringView pattern)
{
    for (;;) {
        const qsizetype at = PatternPos(text, pattern);
        if (at == 0)
            return text;
        const qsizetype end = text.indexOf(u';', at);
        const uint code = text.mid(at + 1, end - at - 1).toUInt();
        text.replace(at - 1, end - at + 2,
                     QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1));
    }
}

// The values a list record gives for name="(.+?)", every one of them run together: a value
// runs from its opening quote to the next quote that leaves it at least one character. Read
// with text search, as every record of every page is read this way, and the same as the
// pattern reads it (with dot-matches-all the first opening that has a closing quote behind
// it starts the leftmost match; when the first has none, no later one has).
QString LazyFieldValues(QStringView record, QStringView opening)
{
    QString values;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = record.indexOf(opening, from);
        if (at < 0)
            return values;
        const qsizetype start = at + opening.size();
        // The closing quote is searched from start+1, so a value always has at least one
        // character. In href="a" title="b", start=6 and end=7, which gives "a".
        const qsizetype end = record.indexOf(u'"', start + 1);
        if (end < 0)
            return values;
        values += record.sliced(start, end - start);
        from = end + 1;
    }
}

// The value a list record gives for name="(.+)": from the first opening to the record's last
// quote, when that leaves it at least one character.
QString GreedyFieldValue(QStringView record, QStringView opening)
{
    const qsizetype at = record.indexOf(opening);
    if (at < 0)
        return {};
    const qsizetype start = at + opening.size();
    // The value ends at the record's last quote. In title="ab", start=7 and end=9, which gives
    // "ab"; a record whose last quote is the opening one gives nothing.
    const qsizetype end = record.lastIndexOf(u'"');
    if (end < start + 1)
        return {};
    return record.sliced(start, end - start).toString();
}

constexpr char16_t kVoicedKatakana[] = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴ";
// The count leaves out the string's terminating null.
constexpr qsizetype kVoicedKatakanaCount = std::size(kVoicedKatakana) - 1;

// "j" and the character's code in four upper-case hex digits ("ガ" as "j30AC"), in the order
// of kVoicedKatakana; made once, as every title of every page is looked at for them.
const std::array<QString, kVoicedKatakanaCount>& VoicedKatakanaCodes()
{
    // Built on first use, as a function-local static, and shared by every later call.
    static const std::array<QString, kVoicedKatakanaCount> codes = [] {
        std::array<QString, kVoicedKatakanaCount> made;
        for (qsizetype i = 0; i < kVoicedKatakanaCount; ++i) {
            made[size_t(i)] =
                u"j"_s + QString::number(kVoicedKatakana[i], 16).toUpper().rightJustified(4, u'0');
        }
        return made;
    }();
    return codes;
}

bool HasVoicedKatakana(QStringView text)
{
    const QStringView katakana(kVoicedKatakana, kVoicedKatakanaCount);
    // The range test relies on the list's first and last characters having its lowest and highest
    // codes, so most characters are rejected before the list is searched.
    return std::any_of(text.begin(), text.end(), [katakana](QChar c) {
        return c >= katakana.front() && c <= katakana.back() && katakana.contains(c);
    });
}

// False only when the white-space pattern can match nothing but single spaces, so folding
// would change nothing. It counts more characters as white space than the pattern does (every
// control character, NEL and no-break space), so it never skips a fold that changes the text.
bool MayFoldSpaces(QStringView text)
{
    // previous starts as a null QChar, so a leading single space does not count. "a  b" returns
    // true and "a b" false.
    QChar previous;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x85 || c.unicode() == 0xA0 ||
            (c == u' ' && previous == u' '))
            return true;
        previous = c;
    }
    return false;
}

} // namespace

// The layout's shape chooses the reader; shapes without a reader of their own go through the
// region and block loop below.
QStringList ExtractListRecords(QStringView page, TAddressKind kind, bool singlePage)
{
    const TListLayout& layout = ListLayout(kind);
    switch (layout.shape) {
    case TRecordShape::Shop:
        return ShopRecords(page, singlePage);
    case TRecordShape::Search: {
        // The search answers either with its JSON page data or with one of its HTML layouts;
        // later pages may give their JSON without the page-count marker.
        if (page.contains(u"totalPage"))
            return SearchJsonRecords(page);
        QStringList records = SearchHtmlRecords(page);
        if (records.isEmpty() && page.contains(u"\"itemlist\""))
            records = SearchJsonRecords(page);
        return records;
    }
    case TRecordShape::Affiliate:
        return AffiliateRecords(page, layout);
    case TRecordShape::Boutique:
        return BoutiqueRecords(page);
    // Any other shape is read through the layout's region and block patterns.
    default:
        break;
    }
    const QString region = Region(page, layout);
    return BlockLoop(region, layout.block, [&layout](const QString& block) -> QString {
        switch (layout.shape) {
        case TRecordShape::PriceAndLinkTitle:
            return PricePart(block, layout) + LinkTitle(block, layout);
        case TRecordShape::PriceTemplate:
            return ExtractByPattern(block, layout.price,
                                    PriceTemplateWith(LinkTitle(block, layout)));
        case TRecordShape::SeparateFields:
            return SeparateFieldsRecord(block, layout);
        case TRecordShape::MallProducts:
            return MallProductRecord(block);
        case TRecordShape::Unbranded:
            return UnbrandedRecord(block, layout);
        default:
            // A shape with no builder still gives one empty record per block.
            return {};
        }
    });
}

// Runs backwards so that removing record i leaves the indices still to visit unchanged.
void KeepItemRecords(QStringList& records, QStringView pageAddress)
{
    const QString itemHost = ExpandHosts(u"//item.⟨market⟩.com/");
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        // Every href value of the record, run together, is the link that is checked and replaced.
        const QString read = LazyFieldValues(records[i], u"href=\"");
        QString link = read.trimmed();
        // Tracking and redirect wrappers hold the item address further on, with its scheme.
        if (const qsizetype at = link.indexOf(itemHost); at >= 0) {
            qsizetype start = at;
            for (QStringView scheme : {u"https:", u"http:"}) {
                if (at >= scheme.size() && QStringView(link)
                                                   .sliced(at - scheme.size(), scheme.size())
                                                   .compare(scheme, Qt::CaseInsensitive) == 0) {
                    start = at - scheme.size();
                    break;
                }
            }
            if (start > 0)
                link = link.mid(start);
        }
        // A link without a scheme takes the list page's: an https page lists https items.
        if (link.startsWith(u"//"))
            link = ResolvePageAddress(link, pageAddress);
        // A link that is not an item address after normalising drops its record. Otherwise the
        // text that was read is replaced only when normalising changed it.
        link = NormalizeAddress(link);
        if (!IsItemAddress(link))
            records.removeAt(i);
        else if (link != read)
            records[i] = ReplaceText(records[i], read, link);
    }
}

// Link and price join every value they have; the title runs greedily to the record's last quote,
// so a title with quotes inside stays whole.
TListRecord ParseListRecord(QStringView record,
                            const std::function<QString(const QString&)>& titleRule)
{
    TListRecord parsed;
    parsed.link = LazyFieldValues(record, u"href=\"");
    parsed.priceText = LazyFieldValues(record, u"price=\"");
    // A price that does not parse becomes a default TMoney.
    parsed.price = ParseMoney(parsed.priceText).value_or(TMoney{});
    const QString title = GreedyFieldValue(record, u"title=\"");
    // A record without a title takes the pending item name, and the title rule does not run;
    // otherwise the rule runs on the cleaned title.
    if (title.isEmpty()) {
        parsed.title = kPendingItemName.toString();
    } else {
        parsed.title = CleanListTitle(title, true);
        if (titleRule)
            parsed.title = titleRule(parsed.title);
    }
    return parsed;
}

namespace {

// keepQuotes leaves the quotes as they are; otherwise they are doubled without the katakana
// codes, and a lone quote is doubled in every case.
QString CleanTitle(QStringView title, bool protectKatakana, bool keepQuotes)
{
    // Every step runs only where it can change the text (each test below is implied by any
    // match of the step): the titles of every list page pass here, and most need none of them.
    QString text = DecodeNamedEntities(title);
    if (text.contains(u'\\'))
        text = UnescapePatternText(text);
    // Five-digit references are decoded before those of one to three digits.
    if (text.contains(u"&#")) {
        text = DecodeDecimalReferences(text, u"&#\\d{5};");
        text = DecodeDecimalReferences(text, u"&#\\d{1,3};");
    }
    // A site's name suffix after a hyphen (with any spaces around it) is removed only when the
    // title has both the name and a hyphen.
    const std::pair<QStringView, QStringView> suffixes[] = {
        {u"淘宝网", u"(\\s)*-(\\s)*淘宝网"},
        {u"拍拍网", u"(\\s)*-(\\s)*拍拍网"},
        {u"淘宝商城", u"(\\s)*-(\\s)*淘宝商城"},
    };
    for (const auto& [name, suffix] : suffixes) {
        if (text.contains(name) && text.contains(u'-'))
            text = ReplaceByPattern(text, suffix, u"", false);
    }
    // Backslashes left after unescaping are dropped.
    text.remove(u'\\');
    const std::array<QString, kVoicedKatakanaCount>& codes = VoicedKatakanaCodes();
    // Protecting turns each voiced katakana into its "j" code. Otherwise every such code in the
    // text, wherever it came from, is turned back into its katakana, and the codes are searched
    // only when a 'j' is present.
    if (protectKatakana ? HasVoicedKatakana(text) : text.contains(u'j')) {
        for (qsizetype i = 0; i < kVoicedKatakanaCount; ++i) {
            const QChar katakana(kVoicedKatakana[i]);
            if (protectKatakana)
                text.replace(katakana, codes[size_t(i)]);
            else
                text.replace(codes[size_t(i)], QString(katakana));
        }
    }
    // Quotes are doubled only when they are neither kept nor protected for a list record.
    if (!keepQuotes && !protectKatakana)
        text.replace(u'"', u"\"\""_s);
    if (text.contains(u'>'))
        text = StripTags(text);
    if (MayFoldSpaces(text))
        text = ReplaceByPattern(text, u"\\s+", u" ", false);
    // An odd number of quotes gets one more before the last quote, so a"b becomes a""b.
    if (!keepQuotes && text.count(u'"') % 2 == 1)
        text.insert(text.lastIndexOf(u'"'), u'"');
    return text.trimmed();
}

} // namespace

// Turns a stored title's katakana codes back into the characters; a title without any 'j' is
// returned unchanged.
QString ListTitleShown(QStringView storedTitle)
{
    QString text = storedTitle.toString();
    if (!text.contains(u'j'))
        return text;
    const std::array<QString, kVoicedKatakanaCount>& codes = VoicedKatakanaCodes();
    for (qsizetype i = 0; i < kVoicedKatakanaCount; ++i)
        text.replace(codes[size_t(i)], QString(QChar(kVoicedKatakana[i])));
    return text;
}

QString CleanListTitle(QStringView title, bool protectKatakana)
{
    // List titles keep their katakana as codes and do not have their quotes doubled.
    return CleanTitle(title, protectKatakana, false);
}

QString CleanPageTitle(QStringView title)
{
    // Page titles keep their quotes and are not protected, so any katakana codes in them become
    // the characters again.
    return CleanTitle(title, false, true);
}

} // namespace shopharvest
