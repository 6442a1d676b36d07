/*
 * Implements the description clean-up steps as text-in, text-out functions built on the shared
 * pattern, replacement and fragment-removal helpers. Image removal scans candidates with the
 * description-image scanners and removes their fragments by rule set A, then rescans the result
 * for rule set B. The relay step decodes and re-encodes marketplace image addresses and points
 * them at the relay page; RelayImageAddresses turns pattern errors and other standard exceptions
 * into a failed result.
 */
#include "imaging/desc_cleanup.h"

#include <algorithm>
#include <exception>

#include <QSet>
#include <QStringList>

#include "config/settings.h"
#include "config/word_lists.h"
#include "imaging/main_images.h"
#include "support/balanced_block.h"
#include "support/host_tokens.h"
#include "support/pattern.h"
#include "support/text.h"
#include "support/url_codec.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kTableOpen = u"<table";
constexpr QStringView kTableClose = u"</table>";
constexpr QStringView kImgTag = u"(<(img|IMG)\\s.*?>)";

// Rule set A runs only when at least one of the six type flags is set.
bool AnyType(const TDescImageTypes& types)
{
    return types.jpg || types.jpeg || types.gif || types.bmp || types.png || types.none;
}

// Blank entries don't count, so a keyword list of empty strings gives keyword mode WithKeyword
// nothing to match.
bool AnyKeyword(const QStringList& keywords)
{
    return std::any_of(keywords.begin(), keywords.end(),
                       [](const QString& keyword) { return !keyword.isEmpty(); });
}

bool IsWholeRange(const TDescImageOptions& filters)
{
    // Only this exact pair of range ends skips rule set B; any other pair makes it rescan and
    // filter.
    return filters.rangeBegin == TRangeEnd{false, 1} && filters.rangeEnd == TRangeEnd{true, 1};
}

// Rule set A: from the last candidate to the first, every one the filters admit goes.
void RemoveByRules(TImageRemoval& removal, const TDescImageCandidates& candidates,
                   const TDescImageOptions& filters)
{
    // Since RemoveFragment removes every occurrence, two admitted candidates with the same
    // fragment both count in removed, although the text loses that fragment only once.
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        if (!AddressAdmitted(it->address, filters))
            continue;
        removal.text = RemoveFragment(removal.text, it->fragment);
        ++removal.removed;
    }
}

// Rule set B: only the candidates inside the number range stay. A fragment that also stands
// for a kept image is left, since removing a fragment removes every occurrence of it.
void RemoveOutsideRange(TImageRemoval& removal, TDescImageCandidates candidates,
                        const TDescImageOptions& filters)
{
    // Excluded addresses are dropped before the range is applied, so they neither count in the
    // numbering nor get removed.
    candidates.removeIf([](const TDescImageCandidate& candidate) {
        return IsExcludedImageAddress(candidate.address);
    });
    if (candidates.isEmpty())
        return;
    // Worked example: with five candidates and indexes 1..2, the fragments of candidates 1 and 2
    // are kept and those of 0, 3 and 4 are removed, unless one of them equals a kept fragment.
    const TRangeIndexes range =
        RangeIndexes(filters.rangeBegin, filters.rangeEnd, candidates.size());
    QSet<QString> kept;
    for (qsizetype i = range.first; i <= range.last; ++i)
        kept.insert(candidates[i].fragment);
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (kept.contains(candidates[i].fragment))
            continue;
        removal.text = RemoveFragment(removal.text, candidates[i].fragment);
        ++removal.removed;
    }
}

// An address with its percent escapes decoded and its bytes from 0x80 escaped again: the
// decoded characters below 0x100 are the escapes' bytes, any other character goes as UTF-8.
TResult<QString> NormalizedImageAddress(QStringView address)
{
    QString error;
    const std::optional<QString> decoded = UrlDecode(address, &error);
    if (!decoded)
        return Fail(error);
    // Characters below 0x100 become one byte each, so each decoded escape yields its byte again
    // before re-encoding.
    QByteArray bytes;
    bytes.reserve(decoded->size());
    for (QChar c : *decoded) {
        if (c.unicode() < 0x100)
            bytes.append(char(c.unicode()));
        else
            bytes.append(QString(c).toUtf8());
    }
    return UrlEncodeAnsi(bytes);
}

QStringList DescriptionAddresses(QStringView description)
{
    QStringList addresses;
    // The CSS url() pattern takes group 2 because group 1 is the optional "-image"; an unquoted
    // background= value ends at a '>' or whitespace.
    for (const auto& [pattern, group] :
         {std::pair{u"src=\"(.*?)\""_s, u"$1"_s},
          {u"background=\"(.*?)\""_s, u"$1"_s},
          {u"background=(.*?)[>\\s]"_s, u"$1"_s},
          {u"background(-image)?:\\s*url\\(['\"]?(.*?)['\"]?\\)"_s, u"$2"_s},
          {u"href=\"(.*?)\""_s, u"$1"_s}})
        addresses += ExtractPieces(description, pattern, group);
    // Each distinct address is handled once, however many attributes name it.
    addresses.removeDuplicates();
    return addresses;
}

TResult<QString> RelayImageAddressesOrThrow(QStringView description,
                                            const TImageRelayOptions& options)
{
    QString out = description.toString();
    const QString marketImage = ExpandHostsInPattern(u"⟨cdn-old⟩|⟨cdn⟩");
    for (const QString& address : DescriptionAddresses(out)) {
        // Empty addresses, addresses containing "k=" and any not matching the marketplace hosts
        // stay as written.
        if (address.isEmpty() || address.contains(u"k=") || !MatchesPattern(address, marketImage))
            continue;
        TResult<QString> normalized = NormalizedImageAddress(address);
        if (!normalized)
            return normalized.Error();
        if (normalized.Value() == address)
            continue;
        // Only where the address ends, so a longer address that starts with it stays.
        for (const QChar end : {u'"', u')', u' ', u'>'})
            out = ReplaceText(out, QString(address + end), QString(normalized.Value() + end));
    }
    out = ReplaceText(out, ExpandHosts(u"http://img.⟨cdn-old⟩.com/imgextra/http://img"),
                      u"http://img");

    // The relay page is escaped as template text, so its characters are not read as group
    // references by the replacement.
    const QString relay = EscapeTemplateText(options.RelayPage());
    // The older CDN's host gets the .ty1 suffix and the current one's .ty2, keeping up to 20
    // captured subdomain characters as $1.
    out = ReplaceByPattern(out, ExpandHostsInPattern(u"http://(.{0,20}?).⟨cdn-old⟩.com"),
                           QString(relay + u"\\?u=http://$1.ty1"), true);
    out = ReplaceByPattern(out, ExpandHostsInPattern(u"http://(.{0,20}?).⟨cdn⟩.com"),
                           QString(relay + u"\\?u=http://$1.ty2"), true);
    return out;
}

// Each tag the pattern finds, changed by edit, replaces every occurrence of itself.
template <typename TEdit>
QString EditTags(QStringView description, QStringView tagPattern, TEdit edit)
{
    // Because ReplaceText changes every occurrence, a repeated tag is rewritten on its first
    // visit, and its later copies in the list are no longer found.
    QString out = description.toString();
    for (const QString& tag : ExtractPieces(description, tagPattern, u"$1")) {
        const QString changed = edit(tag);
        if (changed != tag)
            out = ReplaceText(out, tag, changed);
    }
    return out;
}

} // namespace

QString TImageRelayOptions::RelayPage() const
{
    // The maker's page wins over site and file whenever useMakerPage is set.
    if (useMakerPage)
        return makerPage;
    // The scheme is looked for anywhere in site, in either case, not only at its start.
    const bool hasScheme = site.contains(u"http://", Qt::CaseInsensitive) ||
                           site.contains(u"https://", Qt::CaseInsensitive);
    return (hasScheme ? QString() : u"http://"_s) + site + u'/' + file;
}

TDescImageRemovalOptions TDescImageRemovalOptions::FromSettings(const TSettings& settings,
                                                                bool wireless)
{
    TDescImageRemovalOptions options;
    // The wireless flag selects the _Wap keys here and is passed on to ReadImageRangeFilters for
    // the filters.
    options.byRules =
        settings.Bool(wireless ? TOption::DeleteImageOpen_Wap : TOption::DeleteImageOpen);
    options.byNumber =
        settings.Bool(wireless ? TOption::DeleteImageNumOpen_Wap : TOption::DeleteImageNumOpen);
    ReadImageRangeFilters(settings, TImageRangeWindow::Removal, wireless, options.filters);
    return options;
}

TDescCleanupOptions TDescCleanupOptions::FromSettings(const TSettings& settings)
{
    using enum TOption;
    TDescCleanupOptions options;
    options.deleteTables = settings.Bool(DeleteTableTag);
    options.deleteJumpLinks = settings.Bool(DeleteImageLink);
    options.deleteFlash = settings.Bool(DeleteFlashLink);
    options.deleteWangLinks = settings.Bool(DeleteWangLink);
    options.relayImages = settings.Bool(ImageLinkJump);
    options.relay.useMakerPage = settings.Bool(ImageJump_UseDefault);
    options.relay.site = settings.Text(ImageJumpSite);
    options.relay.file = settings.Text(ImageJumpFile);
    options.replaceOldCdn = settings.Bool(ImageLinkReplace);
    options.changeWidth = settings.Bool(ImageChangeWidth);
    options.widthSource = settings.Int(ImageChangeWidth_Source);
    options.widthDest = settings.Int(ImageChangeWidth_Dest);
    // The description options always use the non-wireless removal keys.
    options.removal = TDescImageRemovalOptions::FromSettings(settings, false);
    return options;
}

QString NormalizeDescription(QStringView description)
{
    QString out = description.toString();
    // Line breaks are removed, not turned into spaces, so text split across lines joins directly,
    // and the last pattern also sees a quote that stood on the next line.
    out.replace(u'\t', u' ');
    out.remove(u'\r');
    out.remove(u'\n');
    out.remove(u'\\');
    out = ReplaceText(out, u".jpg_.webp", u".jpg");
    // Example: src="a.jpg " becomes src="a.jpg".
    return ReplaceByPattern(out, u"\\.jpg\\s+\"", u".jpg\"", false);
}

QString DeleteTables(QStringView description)
{
    QString out = description.toString();
    for (;;) {
        // The search restarts at the beginning each round, so the first remaining table is the one
        // removed.
        const qsizetype open = out.indexOf(kTableOpen);
        if (open < 0)
            return out;
        // Searching from open + 1 skips the opening tag just found; the code treats an end of 0 as
        // no balancing close.
        const qsizetype end = FindBalancedEnd(out, kTableOpen, kTableClose, open + 1);
        if (end == 0)
            return out;
        // The block occurs at least once, so every round makes the text shorter.
        out = ReplaceText(out, QStringView(out).sliced(open, end - open).toString(), u"");
    }
}

QString DeleteJumpLinks(QStringView description)
{
    // The lazy .*? stops at the first closing quote, so each attribute is removed separately.
    return ReplaceByPattern(description, u"(href=\".*?\")", u"", false);
}

QString DeleteFlashEmbeds(QStringView description)
{
    return ReplaceByPattern(description, u"(<embed.*?>.*?</embed>)", u"", false);
}

QString PrefixPageFlash(QStringView description, QStringView itemPage)
{
    // Takes the first valFlashUrl value only; the quotes around the key are optional, which is why
    // the address is group 3.
    const QString address =
        ExtractByPattern(itemPage, u"(\")?valFlashUrl(\")?:\"(.*?)\"", u"$3", kFirstOnly);
    if (address.isEmpty())
        return description.toString();
    // The address is page text: quoted and escaped, it cannot end the attribute or the tag.
    return u"<P align=center><EMBED type=application/x-shockwave-flash src=\"" +
           address.toHtmlEscaped() +
           u"\" allowscriptaccess=\"always\" allowfullscreen=\"true\"> </P>" + description;
}

QString DeleteWangLinks(QStringView description)
{
    const QStringList services{
        ExpandHosts(u"http://amos.⟨cdn⟩.com/"), ExpandHosts(u"http://amos.im.⟨messenger⟩.com/"),
        ExpandHosts(u"http://amos1.⟨market⟩.com/"), ExpandHosts(u"http://tbamos.⟨cdn⟩.com/")};
    QString out = description.toString();
    // Only anchors whose text contains one of the four service prefixes are removed; other links
    // stay.
    for (const QString& link : ExtractPieces(description, u"(<a\\s.*?>.*?</a>)", u"$1")) {
        const bool messenger = std::any_of(services.begin(), services.end(),
                                           [&link](const QString& s) { return link.contains(s); });
        if (messenger)
            out = RemoveFragment(out, link);
    }
    return out;
}

TImageRemoval RemoveDescriptionImages(QStringView description,
                                      const TDescImageRemovalOptions& options)
{
    TImageRemoval removal{description.toString(), 0};
    const TDescImageOptions& filters = options.filters;
    // Rule set A needs its switch, a type flag, a reference kind and, in keyword mode WithKeyword,
    // a non-blank keyword; if any is missing it is skipped.
    if (options.byRules && AnyType(filters.types) &&
        (filters.collectSrc || filters.collectBackground) &&
        (filters.keywordMode != TKeywordMode::WithKeyword || AnyKeyword(filters.keywords)))
        RemoveByRules(removal, ScanDescriptionImages(removal.text, filters), filters);
    // Rule set B rescans the text left by rule set A with default options, so its numbering counts
    // only the images that survived A.
    if (options.byNumber && !IsWholeRange(filters))
        RemoveOutsideRange(removal, ScanDescriptionImages(removal.text, TDescImageOptions{}),
                           filters);
    return removal;
}

TImageRemoval RemoveWirelessImages(QStringView xml, const TDescImageRemovalOptions& options)
{
    TImageRemoval removal{xml.toString(), 0};
    const TDescImageOptions& filters = options.filters;
    // The wireless scan has no reference kinds, so only the type and keyword conditions gate rule
    // set A.
    if (options.byRules && AnyType(filters.types) &&
        (filters.keywordMode != TKeywordMode::WithKeyword || AnyKeyword(filters.keywords)))
        RemoveByRules(removal, ScanWirelessImages(removal.text), filters);
    if (options.byNumber && !IsWholeRange(filters))
        RemoveOutsideRange(removal, ScanWirelessImages(removal.text), filters);
    return removal;
}

QString ImageRemovalStartLine(bool wireless)
{
    return wireless ? u" 正在删除手机端详情图片..."_s
                    : QString(u" 正在删除" + PassKindWord(TImagePass::Main) + u"描述图片...");
}

QString ImageRemovalFinishedLine(bool wireless)
{
    return wireless ? u" 删除手机端详情图片完成！"_s
                    : QString(u" 删除" + PassKindWord(TImagePass::Main) + u"描述图片完成！");
}

TResult<QString> RelayImageAddresses(QStringView description, const TImageRelayOptions& options)
{
    try {
        // Pattern errors give their own message and any other standard exception its what() text;
        // anything else propagates.
        return RelayImageAddressesOrThrow(description, options);
    } catch (const TPatternError& error) {
        return Fail(error.Message());
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
}

QString ReplaceOldCdnHost(QStringView description)
{
    const QString out = ReplaceText(description, u"http://img0", u"http://gd");
    return ReplaceText(out, HostValue(THost::CdnOld), HostValue(THost::Cdn));
}

QString EmptyImageMapLinks(QStringView description)
{
    // Every href value inside the tag is emptied, not removed, so the area keeps the attribute.
    const auto emptyLinks = [](const QString& tag) {
        return ReplaceByPattern(tag, u"href=\"(.*?)\"", u"href=\"\"", false);
    };
    // One pass for each spelling of the tag name, upper case first, then lower case.
    const QString out = EditTags(description, u"(<AREA.*?>)", emptyLinks);
    return EditTags(out, u"(<area.*?>)", emptyLinks);
}

QString ChangeImageWidth(QStringView description, int source, int dest)
{
    // Quotes are optional on both sides, so width=790 and width="790" match alike.
    const QString sourceWidth = u"width=(\")?" + QString::number(source) + u"(\")?";
    const QString destWidth = u"width=" + QString::number(dest);
    return EditTags(description, kImgTag, [&](const QString& tag) {
        if (!MatchesPattern(tag, sourceWidth))
            return tag;
        // Example with source 790 and dest 750: <img width="790" height="300"> becomes <img
        // width=750 >, with the height attribute gone.
        const QString resized = ReplaceByPattern(tag, u"width=(\")?\\d*(\")?", destWidth, false);
        return ReplaceByPattern(resized, u"height=(\")?\\d*(\")?", u"", false);
    });
}

} // namespace shopharvest
