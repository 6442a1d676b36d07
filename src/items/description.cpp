/*
 * Finds and fetches an item's description. The document address is looked for in the page by a
 * chain of patterns; without one, the page's own description block is used. With the custom-area
 * option, the shop's top and bottom areas are fetched and cleaned as well, and JoinDescription
 * later unwraps a script-assigned document and puts those areas around it.
 * BuildWirelessDescription fetches the mobile detail answer and assembles a wapDesc element, which
 * an optional image step may then process. Each failure carries a kind, the reason and the failed
 * link, and pattern errors are caught and returned as Pattern failures.
 */
#include "items/description.h"

#include "config/settings.h"
#include "engine/page_fetcher.h"
#include "items/item_context.h"
#include "support/host_tokens.h"
#include "support/page_address.h"
#include "support/pattern.h"
#include "support/text.h"
#include "support/url_codec.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Stands in for the link in a failure text when no address was found, as in the no-description
// case.
constexpr QStringView kNotFound = u"未找到";
constexpr QStringView kFailedLink = u"\r\n 失败链接：";
constexpr QStringView kWrapStart = u"var desc='";
constexpr QStringView kWrapEnd = u"';";
constexpr QStringView kEmptyDocument = u"访问的网页内容为空";
constexpr QStringView kNoDescription = u"宝贝页面中没有宝贝描述的链接，也没有宝贝描述";

// The text is prefix, reason, the failed-link label and then the address, for example the fetch
// prefix, kEmptyDocument, the label and the document address.
TError<TDescriptionError> Failure(TDescriptionError kind, QStringView prefix, QStringView reason,
                                  QStringView address)
{
    return Fail(kind, prefix + reason + kFailedLink + (address.isEmpty() ? kNotFound : address));
}

// A fetch's failure keeps its kind apart from a stop, so that a stopped run is not retried.
TDescriptionError KindOf(const TFetchResult& fetched, TDescriptionError otherwise)
{
    return fetched.error.kind == TFetchError::Stopped ? TDescriptionError::Stopped : otherwise;
}

// The page names the document several times on some layouts; the first naming is the address,
// since running the names together would give an address that never answers.
QString DescriptionAddress(QStringView page, QStringView pageUrl)
{
    // The patterns are tried in order, and the first non-empty match wins, so an older layout's
    // key takes precedence over the later ones.
    QString address = ExtractByPattern(page, u"\"apiItemDesc\":\"(.*?)\"", u"$1", kFirstOnly);
    if (address.isEmpty())
        address = ExtractByPattern(page, u"apiItemDesc:\"(.*?)\"", u"$1", kFirstOnly);
    if (address.isEmpty())
        address = ExtractByPattern(
            page, ExpandHostsInPattern(u"(http://dsc(\\d+)?.⟨market⟩(cdn)?.com.*?)[',\"]"), u"$1",
            kFirstOnly);
    if (address.isEmpty())
        address = ExtractByPattern(page, u"\"descPath\":\"(.*?)\"", u"$1", kFirstOnly);
    // Pages of 2017 and later name it in their script configuration, for each scheme.
    if (address.isEmpty())
        address = ExtractByPattern(page, u"descUrl\\s*:\\s*[^,]*?'(//[^']+)'", u"$1", kFirstOnly);
    address.remove(u'\\');
    // Newer pages name the document without its scheme.
    return ResolvePageAddress(address, pageUrl);
}

// The page's own block, unless it only holds the text shown while the document loads.
QString PageDescriptionBlock(QStringView page)
{
    const QString block = ExtractByPattern(page, u"J_DivItemDesc\">(.*?)</div>");
    const QString shown = block.trimmed();
    // The placeholder counts as no block, so the caller reports a missing description instead of
    // storing the loading text.
    if (shown.isEmpty() || shown == u"读取中...")
        return {};
    return block;
}

// Link elements without an image whose style paints a background image: the image becomes
// an <img> inside the link, so that the description image steps see it.
QString BackgroundLinksToImages(const QString& area)
{
    QString result = area;
    // Only links holding no <img> are rewritten; a link whose style names no background image is
    // left as it is.
    for (const QString& link : ExtractPieces(area, u"(<a\\s.*?>.*?</a>)", u"$1")) {
        if (link.contains(u"<img", Qt::CaseInsensitive))
            continue;
        const QString openTag = ExtractByPattern(link, u"(<a\\s.*?>)", u"$1", kFirstOnly);
        const QString style = ExtractByPattern(openTag, u"style=\"(.*?)\"", u"$1", kFirstOnly);
        // For the style "background:url('a.jpg');height:300px", the image is a.jpg and the link
        // becomes the open tag followed by <img src="a.jpg"  height=300></a>; width is added only
        // when the style gives one.
        const QString image = ExtractByPattern(
            style, u"background(-image)?:\\s*url\\(['\"]?(.*?)['\"]?\\)", u"$2", kFirstOnly);
        if (image.isEmpty())
            continue;
        QString replacement = openTag + u"<img src=\"" + image + u'"';
        if (const QString height = ExtractByPattern(style, u"height:(\\d+)", u"$1", kFirstOnly);
            !height.isEmpty())
            replacement += u"  height=" + height;
        if (const QString width = ExtractByPattern(style, u"width:(\\d+)", u"$1", kFirstOnly);
            !width.isEmpty())
            replacement += u"  width=" + width;
        replacement += u"></a>";
        result = ReplaceText(result, link, replacement, true);
    }
    return result;
}

// Lazily loaded images carry their real address in data-ks-lazyload; their src is a stand-in.
QString LazyImagesToSource(const QString& area)
{
    QString result = area;
    for (const QString& tag : ExtractPieces(area, u"(<(img|IMG)\\s.*?>)", u"$1")) {
        // Both attributes are needed. <img src="s.gif" data-ks-lazyload="r.jpg"> loses its src,
        // leaving <img  data-ks-lazyload="r.jpg">, and then the attribute is renamed, giving <img
        // src="r.jpg">.
        if (!tag.contains(u" src") || !tag.contains(u" data-ks-lazyload"))
            continue;
        QString fixed = ReplaceByPattern(tag, u" src=\".*?\"", u" ", false);
        fixed = ReplaceText(fixed, u" data-ks-lazyload", u" src", true);
        result = ReplaceText(result, tag, fixed, true);
    }
    return result;
}

TResult<TFetchedDescription, TDescriptionError> FetchCustomArea(THttpClient& client,
                                                                const TDescriptionLog& log,
                                                                QStringView page,
                                                                TFetchedDescription fetched)
{
    const QString address = ExtractByPattern(
        page, ExpandHostsInPattern(u"(http://hdc1.⟨cdn⟩.com.*?)('|\")"), u"$1", kFirstOnly);
    // A page without a custom-area address is not a failure: the description is returned with
    // empty areas.
    if (address.isEmpty())
        return fetched;
    constexpr QStringView prefix = u"下载宝贝描述自定义内容区失败: ";
    log(TWorkerLog::CustomAreaFetching());
    const TPageResult area = GetPage(client, address);
    // A stop keeps its own kind; every other fetch error counts as a CustomArea failure.
    if (!area.Ok())
        return Failure(KindOf(area, TDescriptionError::CustomArea), prefix, area.error.text,
                       address);
    if (area.text.isEmpty())
        return Failure(TDescriptionError::CustomArea, prefix, kEmptyDocument, address);
    const QString cleaned = CleanCustomArea(area.text);
    // The areas are the topRight and bottomRight string values of the cleaned answer, with the
    // "自定义内容区" label text removed from each.
    fetched.topArea = ExtractByPattern(cleaned, u"\"topRight\":\"(.*?)\"(,\"|\\})");
    fetched.bottomArea = ExtractByPattern(cleaned, u"\"bottomRight\":\"(.*?)\"(,\"|\\})");
    fetched.topArea = ReplaceText(fetched.topArea, u"自定义内容区", u"", true);
    fetched.bottomArea = ReplaceText(fetched.bottomArea, u"自定义内容区", u"", true);
    log(TWorkerLog::CustomAreaFetched());
    return fetched;
}

// An array's elements as one text: the quotes and commas between them belong to the answer's
// JSON, not to the description.
QString JoinedArrays(QStringView answer, QStringView pattern)
{
    // For ["a","b"], the pattern captures a","b, and removing the separators gives ab.
    return ReplaceText(ExtractByPattern(answer, pattern), u"\",\"", u"", true);
}

} // namespace

TDescriptionOptions DescriptionOptions(const TSettings& settings)
{
    // Wireless is on for every stored UserWireless value except 1.
    return {.customArea = settings.Bool(TOption::DescDefineModule),
            .wireless = settings.Int(TOption::UserWireless) != 1};
}

QString CleanCustomArea(QStringView document)
{
    QString area = ReplaceText(document, u"\\r", u"", true);
    area = ReplaceText(area, u"\\n", u"", true);
    area = DecodeUnicodeEscapes(area);
    area.remove(u'\\');
    area = ReplaceText(area, u"&#13;", u"", true);
    area = ReplaceText(area, u"&#10;", u"", true);
    area = DecodeNamedEntities(area);
    area = LazyImagesToSource(area);
    // A closing quote at the end, with any whitespace after it, is left over from the JSON string
    // and is dropped.
    area = ReplaceByPattern(area, u"\"\\s*$", u"", false);
    return BackgroundLinksToImages(area);
}

TDescriptionResult FetchDescription(THttpClient& client, const TDescriptionOptions& options,
                                    const TDescriptionLog& log, QStringView pageHtml,
                                    QStringView pageUrl)
{
    constexpr QStringView prefix = u"下载宝贝描述失败: ";
    try {
        TFetchedDescription fetched;
        fetched.descUrl = DescriptionAddress(pageHtml, pageUrl);
        // Without an address, the page's own block is the document; if that is empty too, the item
        // has no description at all.
        if (fetched.descUrl.isEmpty()) {
            fetched.document = PageDescriptionBlock(pageHtml);
            if (fetched.document.isEmpty())
                return Failure(TDescriptionError::NotFound, prefix, kNoDescription, {});
        } else {
            const TPageResult document = GetPage(client, fetched.descUrl);
            // A failed or empty answer names the document address as the failed link.
            if (!document.Ok())
                return Failure(KindOf(document, TDescriptionError::Fetch), prefix,
                               document.error.text, fetched.descUrl);
            if (document.text.isEmpty())
                return Failure(TDescriptionError::Fetch, prefix, kEmptyDocument, fetched.descUrl);
            fetched.document = document.text;
        }
        // Without the custom-area option, the areas stay empty and no second request is made.
        if (!options.customArea)
            return fetched;
        return FetchCustomArea(client, log, pageHtml, std::move(fetched));
    } catch (const TPatternError& error) {
        // The pattern helpers report bad patterns by throwing TPatternError, which is turned into
        // a Pattern failure here rather than escaping.
        return Fail(TDescriptionError::Pattern, prefix + error.Message());
    }
}

TDescriptionResult FetchDescription(TItemContext& item, QStringView pageHtml)
{
    // Takes the client, the options and the page address from the item, and sends log lines to the
    // item's log.
    return FetchDescription(
        item.Client(), DescriptionOptions(item.Settings()),
        [&item](const TWorkerLog& line) { item.Log(line); }, pageHtml, item.Record().PageAddress());
}

QString JoinDescription(const TFetchedDescription& fetched)
{
    // Only a document that is one script assignment as a whole is unwrapped; anything else is
    // the description itself and loses nothing.
    const QString whole = fetched.document.trimmed();
    QString description = fetched.document;
    // The size check stops the start and the end from overlapping: "var desc=';" has 11
    // characters, fewer than 10 + 2, so it is kept whole. Unwrapping works on the trimmed text.
    if (whole.startsWith(kWrapStart) && whole.endsWith(kWrapEnd) &&
        whole.size() >= kWrapStart.size() + kWrapEnd.size())
        description =
            whole.mid(kWrapStart.size(), whole.size() - kWrapStart.size() - kWrapEnd.size());
    // The top and bottom areas are empty unless the custom area was fetched.
    return fetched.topArea + description + fetched.bottomArea;
}

TResult<QString, TDescriptionError> BuildWirelessDescription(THttpClient& client,
                                                             const TDescriptionOptions& options,
                                                             const TDescriptionLog& log,
                                                             QStringView itemId,
                                                             const TWirelessImageStep& imageStep)
{
    // With wireless off, the result is an empty text and no request is made.
    if (!options.wireless)
        return QString();
    constexpr QStringView prefix = u"下载手机端宝贝详情失败: ";
    try {
        log(TWorkerLog::WirelessFetching());
        // The item id is placed inside the URL-encoded JSON data parameter {"item_num_id":"<id>"}.
        const QString address =
            ExpandHosts(u"http://hws.⟨cdn⟩.com/cache/mtop.wdetail.getItemDescx/4.1/"
                        u"?data=%7B%22item_num_id%22%3A%22") +
            itemId + u"%22%7D";
        const TPageResult answer = GetPage(client, address, TPageEncoding::Utf8);
        if (!answer.Ok())
            return Failure(KindOf(answer, TDescriptionError::Wireless), prefix, answer.error.text,
                           address);
        if (answer.text.isEmpty())
            return Failure(TDescriptionError::Wireless, prefix, kEmptyDocument, address);

        // Each section is added only when its key appears in the answer, so an answer with none of
        // them gives an empty <wapDesc></wapDesc>.
        QString wireless = u"<wapDesc>"_s;
        if (answer.text.contains(u"\"voices\""))
            wireless +=
                u"<voice>" + JoinedArrays(answer.text, u"\"voices\":\\[\"(.*?)\"\\]") + u"</voice>";
        if (answer.text.contains(u"\"summary\""))
            wireless += u"<shortDesc>" + ExtractByPattern(answer.text, u"\"summary\":\"(.*?)\"") +
                        u"</shortDesc>";
        if (answer.text.contains(u"\"pages\""))
            wireless += JoinedArrays(answer.text, u"\"pages\":\\[\"(.*?)\"\\]");
        wireless += u"</wapDesc>";

        // An image step, when given, runs on the assembled text, and its failure ends the build
        // with that error and no fetched log line.
        if (imageStep) {
            if (TStatusOf<TDescriptionError> images = imageStep(wireless); !images.Ok())
                return images.Error();
        }
        log(TWorkerLog::WirelessFetched());
        return wireless;
    } catch (const TPatternError& error) {
        return Fail(TDescriptionError::Pattern, prefix + error.Message());
    }
}

TResult<QString, TDescriptionError> BuildWirelessDescription(TItemContext& item, QStringView itemId,
                                                             const TWirelessImageStep& imageStep)
{
    return BuildWirelessDescription(
        item.Client(), DescriptionOptions(item.Settings()),
        [&item](const TWorkerLog& line) { item.Log(line); }, itemId, imageStep);
}

void ResetDescriptionScratch(TDescriptionScratch& scratch)
{
    // Puts every scratch field back to its default value.
    scratch = {};
}

} // namespace shopharvest
