/*
 * Reads an item's fields out of the HTML of its page by trying text patterns. Most readers hand an
 * ordered list of sources to FirstFound, which keeps the first non-empty capture. Each reader
 * takes the page text, and for some also the address or an escape charset, and returns text that
 * is empty when nothing matched. There are two exceptions: PageLocation falls back to a fixed
 * place, and ReadItemId weighs the page's id against the address's. The remaining helpers turn
 * read values into codes that depend on the data format, or pull a price's lower bound out of a
 * range.
 */
#include "items/item_page_fields.h"

#include "support/host_tokens.h"
#include "support/pattern.h"
#include "support/url_codec.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The patterns in order; the first that yields a non-empty text wins.
struct TSource
{
    QStringView pattern;
    QStringView tmpl = u"$1";
    TExtractOptions options = {};
};

template <size_t N> QString FirstFound(QStringView page, const TSource (&sources)[N])
{
    for (const TSource& source : sources) {
        // Each source passes its own template and options, so a pattern whose value is in a later
        // group can name "$2".
        QString found = ExtractByPattern(page, source.pattern, source.tmpl, source.options);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

QString AddressItemId(QStringView address)
{
    return ExtractByPattern(address, u"[?&]id=(\\d+)", u"$1", kFirstOnly);
}

QString ReadItemId(QStringView page, QStringView address)
{
    // The first pattern captures "$2" because its first group is the optional quote before the
    // colon.
    static constexpr TSource kSources[] = {
        {u"item[I,i]d([\",'])?:[\",']?(\\d+)", u"$2", kFirstOnly},
        {u"item.htm\\?id=(\\d+)", u"$1", kFirstOnly},
    };
    const QString found = FirstFound(page, kSources);
    const QString own = AddressItemId(address);
    // When the address has no id, or the ids agree, the page's id stands. Otherwise the address id
    // wins only if the page names it as its own. For example, a page whose first itemId is 111,
    // opened at id=222, gives 222 only if something like "itemId = 222" appears on the page.
    if (own.isEmpty() || found == own)
        return found;
    // Pages that name their id only in forms the markers above miss (itemId=N in a script
    // address, spaces before the colon) still name it somewhere as their own.
    const QString ownMarker =
        u"(itemId|itemid|item_id|auctionNumId)[\"']?\\s*[:=]\\s*[\"']?"_s + own + u"(?!\\d)";
    return MatchesPattern(page, ownMarker) ? own : found;
}

bool IsTradeSnapshot(QStringView page)
{
    return page.contains(u"class=\"snap\"");
}

QString ReadSellerNick(QStringView page, TEscapeCharset escapes)
{
    static constexpr TSource kSources[] = {
        {u"seller_nickname\" value=\"(.*?)\""},
        {u"sellerNick:\"(.*?)\""},
        // Later pages set it in a script object with spaces and single quotes; older ones
        // name it only on the seller's chat button.
        {u"sellerNick\\s*:\\s*'(.*?)'", u"$1", kFirstOnly},
        {u"class=\"J_WangWang\" data-nick=\"(.*?)\"", u"$1", kFirstOnly},
    };
    QString nick = FirstFound(page, kSources);
    // When none of the marked patterns match, the "n" member of the page's "seller" object is
    // used.
    if (nick.isEmpty()) {
        const QString seller = ExtractByPattern(page, u"\"seller\":{(.*?)}");
        if (!seller.isEmpty())
            nick = ExtractByPattern(seller, u"\"n\":\"(.*?)\"");
    }
    // Whichever source matched, the nick is decoded with the given escapes.
    return DecodeNick(nick, escapes);
}

TShopIds ReadShopIds(QStringView page)
{
    // The microscope-data tag is searched first. shopId and userId each fall back to page-wide
    // patterns on their own, so the two may come from different places.
    const QString microscope = ExtractByPattern(page, u"name=\"microscope-data\"(.*?)>");
    TShopIds ids;
    ids.shopId = ExtractByPattern(microscope, u"shopId=(\\d+)", u"$1", kFirstOnly);
    if (ids.shopId.isEmpty())
        ids.shopId = ExtractByPattern(page, u"shopId:\"(\\d+)\",", u"$1", kFirstOnly);
    ids.userId = ExtractByPattern(microscope, u"userId=(\\d+)", u"$1", kFirstOnly);
    if (ids.userId.isEmpty())
        ids.userId = ExtractByPattern(page, u"sellerId=(\\d+)", u"$1", kFirstOnly);
    return ids;
}

QString ReadTitle(QStringView page)
{
    // Sources are tried in this order: the bid form's title input, the first JSON "title", the
    // detail header's h3, then the later page layouts. Only the last group is trimmed.
    const QString form = ExtractByPattern(page, u"<form id=\"J_FrmBid\".*?>(.*?)</form>");
    if (!form.isEmpty()) {
        if (QString title = ExtractByPattern(form, u"name=\"title\" value=\"(.*?)\"");
            !title.isEmpty())
            return title;
    }
    if (QString title = ExtractByPattern(page, u"\"title\":\"(.*?)\"", u"$1", kFirstOnly);
        !title.isEmpty())
        return title;
    const QString header =
        ExtractByPattern(page, u"class=\"tb-detail-hd\">(.*?)</div>", u"$1", kFirstOnly);
    if (!header.isEmpty()) {
        const QString h3 = ExtractByPattern(header, u"<h3.*?>(.*?)</h3>");
        // When the h3 holds a link, the link's text is the title; otherwise the whole h3 content
        // is used.
        const QString title = h3.contains(u"</a>") ? ExtractByPattern(h3, u"<a.*?>(.*?)</a>") : h3;
        if (!title.isEmpty())
            return title;
    }
    static constexpr TSource kLater[] = {
        {u"J_HotelTitle.*?>(.*?)</h3>", u"$1", kFirstOnly},
        {u"<div class=\"hd\">.*?<h1>(.*?)</h1>", u"$1", kFirstOnly},
        // Pages of 2017 and later carry the title on the main title element only.
        {u"class=\"tb-main-title\" data-title=\"(.*?)\"", u"$1", kFirstOnly},
    };
    return FirstFound(page, kLater).trimmed();
}

QString ReadCategoryId(QStringView page)
{
    static constexpr TSource kSources[] = {
        {u"category=item%5f(\\d+)", u"$1", kFirstOnly},
        {u"category=item_(\\d+)", u"$1", kFirstOnly},
        {u"category=(\\d+)", u"$1", kFirstOnly},
    };
    return FirstFound(page, kSources);
}

QString ReadSubtitle(QStringView page)
{
    QString subtitle = ExtractByPattern(page, u"<p class=\"tb-subtitle\">(.*?)</p>");
    if (subtitle.isEmpty()) {
        const QString header = ExtractByPattern(page, u"class=\"tb-detail-hd\">(.*?)</div>");
        // Without a tb-subtitle paragraph, the first paragraph inside the detail header is used.
        if (!header.isEmpty())
            subtitle = ExtractByPattern(header, u"<p>(.*?)</p>");
    }
    return subtitle.trimmed();
}

QString ReadStuffStatusWord(QStringView page)
{
    static constexpr TSource kSources[] = {
        {u"宝贝类型：</span><em>(.*?)</em>"},
        {u"(宝贝|商品)类型.*?>\\s*(\\W*?)\\s*<", u"$2"},
    };
    return FirstFound(page, kSources);
}

QString StuffStatusCode(QStringView word, TDataFormat format)
{
    struct TCodes
    {
        QStringView word;
        QStringView codes[3];
    };
    static constexpr TCodes kWords[] = {
        {u"全新", {u"1", u"0", u"1"}},
        {u"二手", {u"3", u"1", u"2"}},
        {u"闲置", {u"2", u"2", u"3"}},
    };
    if (format == TDataFormat::Alibaba)
        return {};
    // The code column is the format's enum value, and Alibaba gets no code at all. A word that is
    // unknown or empty gets the first row's code.
    const int column = static_cast<int>(format);
    for (const TCodes& known : kWords) {
        if (word == known.word)
            return known.codes[column].toString();
    }
    return kWords[0].codes[column].toString();
}

QString ReadLocationText(QStringView page)
{
    if (QString text = ExtractByPattern(page, u"所在地区.*?>(.*?)<"); !text.isEmpty())
        return text;
    // Pages of 2017 and later show where the item ships from in the freight line instead.
    return ExtractByPattern(page, u"id=\"J-From\">(.*?)<", u"$1", kFirstOnly).trimmed();
}

TLocation SplitLocation(QStringView text)
{
    // Text of two characters or fewer serves as both province and city, so "上海" gives 上海/上海.
    // Longer text splits after two characters, or after three when it contains 内蒙古 or 黑龙江. For
    // example, "浙江杭州" gives 浙江/杭州.
    if (text.size() <= 2)
        return {text.trimmed().toString(), text.trimmed().toString()};
    const qsizetype cut = text.contains(u"内蒙古") || text.contains(u"黑龙江") ? 3 : 2;
    return {text.left(cut).trimmed().toString(), text.mid(cut).trimmed().toString()};
}

TLocation PageLocation(QStringView page)
{
    TLocation location = SplitLocation(ReadLocationText(page));
    // If either part is empty, the location falls back to 北京/北京, so callers always get both parts.
    if (location.province.isEmpty() || location.city.isEmpty())
        location = {u"北京"_s, u"北京"_s};
    return location;
}

bool IsAuctionPage(QStringView page)
{
    // The page counts as an auction when it names the basic-auction module address, with its hosts
    // expanded.
    return page.contains(ExpandHosts(u"http://paimai.⟨market⟩.com/module/get_auction_basic.htm"));
}

QString ItemTypeCode(bool auction, TDataFormat format)
{
    // Each format has its own pair of type codes, while Alibaba gets empty text.
    switch (format) {
    case TDataFormat::SellerAssistant:
        return auction ? u"2"_s : u"1"_s;
    case TDataFormat::SellerAssistantV4:
    case TDataFormat::Paipai:
        return auction ? u"a"_s : u"b"_s;
    case TDataFormat::Alibaba:
        break;
    }
    return {};
}

QString LowerPriceBound(QStringView price)
{
    // "80.00 - 120.00" gives "80.00". Text with no number in it comes back unchanged.
    const QString lower = ExtractByPattern(price, u"(\\d+(.\\d+)?)( - \\d+(.\\d+)?)?");
    return lower.isEmpty() ? price.toString() : lower;
}

QString ReadPagePrice(QStringView page)
{
    // The marked sources are tried in order. The last three drop line breaks and take only the
    // first match.
    static constexpr TSource kMarked[] = {
        {u"\"defaultItemPrice\":\"(.+?)\""},
        {u"'defaultItemPrice':'(.+?)'"},
        {u"\"J_StrPrice\".*?class=\"tb-rmb-num\">(.+?)<"},
        {u"\"tb-price\".*?>(.+?)<", u"$1", {.stripBreaks = true, .firstOnly = true}},
        {u"id=\"J_StrPrice\".*?>(.+?)<", u"$1", {.stripBreaks = true, .firstOnly = true}},
        {u"class=\"J_basePrice\">(.+?)<", u"$1", {.stripBreaks = true, .firstOnly = true}},
    };
    QString price = FirstFound(page, kMarked);
    if (price.isEmpty()) {
        // The average price is given in hundredths; 0 means none.
        const QString hundredths = ExtractByPattern(page, u"\"avgPrice\":(\\d+),");
        bool ok = false;
        const qint64 value = hundredths.toLongLong(&ok);
        if (ok && value > 0)
            price = QString::number(value / 100) + u'.' +
                    QString::number(value % 100).rightJustified(2, u'0');
    }
    if (price.isEmpty())
        price = ExtractByPattern(page, u"(一口价|价　格).*?<em>(.*?)</em>", u"$2");
    return LowerPriceBound(price);
}

QString AuctionPriceAddress(QStringView page)
{
    return ExtractByPattern(
        page,
        ExpandHostsInPattern(u"(http://paimai.⟨market⟩.com/module/get_auction_basic.htm.*?)\""));
}

QString ReadPageQuantity(QStringView page)
{
    // The JSON forms are tried first, then the stock span's text. An empty result lets
    // ItemQuantityStep fall back to its default.
    static constexpr TSource kSources[] = {
        {u"\"quantity\":(\\d+)"},
        {u"'quantity':(\\d+)"},
        {u"J_SpanStock.*?>(.+?)<"},
    };
    return FirstFound(page, kSources);
}

bool IsDelistedPage(QStringView page)
{
    return page.contains(u"此宝贝已下架");
}

} // namespace shopharvest
