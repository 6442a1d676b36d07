/*
 * Finds the image references in an item's description HTML and in its wireless description XML,
 * keeps those the seller's settings admit, and rewrites or removes their code.
 * TDescImageOptions::FromSettings builds the options, reading the range filters through
 * ReadImageRangeFilters and the key sets ImageRangeKeys picks by window and by description kind.
 * ScanDescriptionImages or ScanWirelessImages turns the text into candidates, each a fragment of
 * code paired with its image address. SelectCandidates narrows these by address tests, by range
 * and by duplicate fragment. RewriteDescription, RemoveFragment and RewriteWireless then change
 * the text, and the remaining functions build progress and log lines.
 */
#include "imaging/desc_images.h"

#include <algorithm>
#include <array>

#include <QSet>

#include "config/settings.h"
#include "config/word_lists.h"
#include "imaging/main_images.h"
#include "support/formatters.h"
#include "support/host_tokens.h"
#include "support/pattern.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Matches an img tag in either letter case up to its first '>'; the lazy ".*?" keeps one match
// from running on into the next tag.
constexpr QStringView kImgTag = u"<(img|IMG)\\s.*?>";
constexpr QStringView kLinkFragment = u"<a\\s.*?>.*?</a>";
constexpr QStringView kBackgroundStyle = u"background(-image)?:\\s*url";
constexpr QStringView kBackgroundAttribute = u"background=\"";
constexpr QStringView kLinkOpen = u"<a ";
constexpr QStringView kLinkClose = u"</a>";

// Equal to what QStringView::indexOf returns when nothing is found, so search results can be
// compared with it directly.
constexpr qsizetype kNotFound = -1;
// Marks a TOpenerSearch slot that has not yet been searched; it differs from kNotFound, which
// means a search found nothing.
constexpr qsizetype kNotSearched = -2;

// A stored value outside 0..highest falls back to the first enumerator; for example, with highest
// 2, both 5 and -1 give TEnum(0).
template <typename TEnum> TEnum ModeOf(int stored, TEnum highest)
{
    return stored >= 0 && stored <= int(highest) ? TEnum(stored) : TEnum(0);
}

// Any nonzero select counts from the back of the list, and numbers below 1 are raised to 1, so a
// range end always names at least the first or the last candidate.
TRangeEnd RangeEndOf(int select, int number)
{
    return {select != 0, std::max(number, 1)};
}

// The 0-based index a range end stands for in a list of count candidates.
qsizetype RangeIndex(const TRangeEnd& end, qsizetype count)
{
    // With count 10: from the back, number 3 gives index 7, the third from last; from the front,
    // number 12 is capped to 10 and gives 9; from the back, number 15 gives -5, which is raised to
    // 0 below.
    const qsizetype index =
        end.fromBack ? count - end.number : std::min<qsizetype>(count, end.number) - 1;
    return std::max<qsizetype>(index, 0);
}

// The none flag admits every address. Otherwise the lowercased extension must be one of the five
// listed with its flag set, so an address with no usable extension is refused.
bool TypeAdmitted(QStringView address, const TDescImageTypes& types)
{
    if (types.none)
        return true;
    const QString extension = AddressExtension(address);
    return (extension == u".jpg" && types.jpg) || (extension == u".jpeg" && types.jpeg) ||
           (extension == u".gif" && types.gif) || (extension == u".bmp" && types.bmp) ||
           (extension == u".png" && types.png);
}

// Plain substring test, so matching is case-sensitive.
bool ContainsKeyword(QStringView address, const QStringList& keywords)
{
    // An empty line of the list is no keyword: it would be found in every address.
    return std::any_of(keywords.begin(), keywords.end(), [address](const QString& keyword) {
        return !keyword.isEmpty() && address.contains(keyword);
    });
}

// All, and any value the switch does not name, admits the address.
bool KeywordAdmitted(QStringView address, const TDescImageOptions& options)
{
    switch (options.keywordMode) {
    case TKeywordMode::WithKeyword:
        return ContainsKeyword(address, options.keywords);
    case TKeywordMode::WithoutKeyword:
        return !ContainsKeyword(address, options.keywords);
    case TKeywordMode::All:
        break;
    }
    return true;
}

// Under All every address passes whatever its host.
bool ImageSpaceAdmitted(QStringView address, TImageSpaceMode mode)
{
    switch (mode) {
    case TImageSpaceMode::ImageSpaceOnly:
        return IsImageSpaceAddress(address);
    case TImageSpaceMode::OthersOnly:
        return !IsImageSpaceAddress(address);
    case TImageSpaceMode::All:
        break;
    }
    return true;
}

// Each part is run through ExpandHosts before the substring test, so the lists passed here name
// hosts in their unexpanded form.
bool ContainsAny(QStringView address, std::initializer_list<QStringView> parts)
{
    return std::any_of(parts.begin(), parts.end(),
                       [address](QStringView part) { return address.contains(ExpandHosts(part)); });
}

// The next position at or after from where each opener of a description fragment starts;
// each is searched again only once the scan has passed it, so a page is read about once.
class TOpenerSearch
{
public:
    // KindCount serves both as the size of the position array and as the result that means no
    // opener is left.
    enum TKind : std::uint8_t
    {
        Link,
        ImageLower,
        ImageUpper,
        BackgroundAttribute,
        BackgroundStyle,
        KindCount,
    };

    // Every slot starts unsearched, so the first call to Earliest searches every kind once.
    explicit TOpenerSearch(QStringView html) : m_html(html) { m_next.fill(kNotSearched); }

    // The earliest opener at or after from, or KindCount when none is left.
    TKind Earliest(qsizetype from, qsizetype& at)
    {
        TKind earliest = KindCount;
        at = kNotFound;
        for (int kind = 0; kind < KindCount; ++kind) {
            qsizetype& next = m_next[kind];
            // A slot is searched again only when it was never searched or its cached hit lies
            // before from. A kNotFound result is kept for good: callers only move from forward, so
            // an opener missing after one point is missing after any later point.
            if (next == kNotSearched || (next != kNotFound && next < from))
                next = Find(TKind(kind), from);
            // The strict "<" gives a tie to the kind listed first in TKind.
            if (next != kNotFound && (at == kNotFound || next < at)) {
                at = next;
                earliest = TKind(kind);
            }
        }
        return earliest;
    }

private:
    qsizetype Find(TKind kind, qsizetype from) const
    {
        switch (kind) {
        case Link:
            return m_html.indexOf(kLinkOpen, from);
        case ImageLower:
            return m_html.indexOf(u"<img ", from);
        case ImageUpper:
            return m_html.indexOf(u"<IMG ", from);
        case BackgroundAttribute:
            return m_html.indexOf(kBackgroundAttribute, from);
        case BackgroundStyle:
            // Both this call and AdjustImageTag shift by one around PatternPos, which here counts
            // positions from 1 and returns 0 for no match. The -1 then yields a 0-based index, or
            // kNotFound when nothing matched.
            return PatternPos(m_html, kBackgroundStyle, from + 1) - 1;
        case KindCount:
            break;
        }
        return kNotFound;
    }

    QStringView m_html;
    // Per kind, the cached start of its next opener, kNotFound, or kNotSearched.
    std::array<qsizetype, KindCount> m_next{};
};

// A fragment from which no address can be taken is dropped without a trace.
void AddIfAddressed(TDescImageCandidates& candidates, QStringView fragment)
{
    QString address = FragmentImageAddress(fragment);
    if (!address.isEmpty())
        candidates.append({fragment.toString(), std::move(address)});
}

void AddLinkImages(TDescImageCandidates& candidates, QStringView link)
{
    // Each whole img tag inside the link, in order. A link with no img tag adds nothing, and a
    // link with several adds each tag as its own candidate.
    const QStringList tags = ExtractPieces(link, kImgTag, u"$0");
    if (tags.size() == 1) {
        // The whole link stands for its only image, so that replacing and removing act on it.
        QString address = FragmentImageAddress(tags.first());
        if (!address.isEmpty())
            candidates.append({link.toString(), std::move(address)});
        return;
    }
    for (const QString& tag : tags)
        AddIfAddressed(candidates, tag);
}

// A tag's width or height as written: the attribute's value, else the style's.
QString TagDimension(QStringView tag, QStringView name)
{
    // For example, width="640" gives "640" and width=50% gives "50%"; failing that, a style such
    // as "width: 12.5%" gives "12.5%".
    const QString attribute =
        ExtractByPattern(tag, QString(name + u"=(\")?(\\d+(%)?)"), u"$2", kFirstOnly);
    if (!attribute.isEmpty())
        return attribute;
    return ExtractByPattern(tag, QString(name + u":\\s*(\\d+(.\\d+)?(%)?)"), u"$1", kFirstOnly);
}

// Whether a tag's dimension lets the image be guarded: absent, 100%, or the real size.
bool DimensionFits(const QString& value, int real)
{
    // An absent value or 100% always fits, and any other percentage never fits. A number fits when
    // its leading digits equal the real size, so "640.5" fits a real width of 640.
    if (value.isEmpty() || value == u"100%")
        return true;
    if (value.endsWith(u'%'))
        return false;
    bool ok = false;
    const int digits = ExtractByPattern(value, u"(^\\d+)", u"$1", kFirstOnly).toInt(&ok);
    return ok && digits == real;
}

// A centred table sized to the real image, whose single cell shows the image as a non-repeating
// background under a spacer image of the same size.
QString GuardedTable(const QString& source, int width, int height)
{
    const QString w = QString::number(width);
    const QString h = QString::number(height);
    return u"<table height=\"" + h + u"\" width=\"" + w +
           u"\" align=\"center\"><tbody><tr><td style=\"BACKGROUND-REPEAT: no-repeat\" "
           u"background=\"" +
           source + u"\"><img src=\"" +
           ExpandHosts(u"http://a.⟨cdn-static⟩.cn/kissy/1.0.0/build/imglazyload/spaceball.gif") +
           u"\" width=\"" + w + u"\" height=\"" + h + u"\"></td></tr></tbody></table>";
}

// The same form ScanWirelessImages matches, so a rebuilt element equals the text found in the XML.
QString WirelessElement(QStringView address)
{
    return u"<img>" + address + u"</img>";
}

// The item word that every log line below inserts.
QString ItemWord()
{
    return PassKindWord(TImagePass::Main);
}

} // namespace

// Four key sets: any window other than Download reads the delete keys, and wireless reads the _Wap
// variants. The six type keys are read back by index in ReadImageRangeFilters, so their order here
// fixes the order in which options.types is filled.
TImageRangeKeys ImageRangeKeys(TImageRangeWindow window, bool wireless)
{
    using enum TOption;
    if (window == TImageRangeWindow::Download) {
        if (!wireless)
            return {DLImageKeyWord,
                    DLImageTaobao,
                    DLImageLink,
                    {DownLoadImageType_jpg, DownLoadImageType_jpeg, DownLoadImageType_gif,
                     DownLoadImageType_bmp, DownLoadImageType_png, DownLoadImageType_none},
                    DownLoadImageProperty_src,
                    DownLoadImageProperty_background,
                    DLImageBSelect,
                    DLImageBNum,
                    DLImageESelect,
                    DLImageENum,
                    TWordList::ImageFilterList};
        return {DLImageKeyWord_Wap,
                DLImageTaobao_Wap,
                DLImageLink_Wap,
                {DownLoadImageType_Wap_jpg, DownLoadImageType_Wap_jpeg, DownLoadImageType_Wap_gif,
                 DownLoadImageType_Wap_bmp, DownLoadImageType_Wap_png, DownLoadImageType_Wap_none},
                DownLoadImageProperty_Wap_src,
                DownLoadImageProperty_Wap_background,
                DLImageBSelect_Wap,
                DLImageBNum_Wap,
                DLImageESelect_Wap,
                DLImageENum_Wap,
                TWordList::ImageFilterList_Wap};
    }
    // Any window that is not Download falls through to the delete keys.
    if (!wireless)
        return {DelImageKeyWord,
                DelImageTaobao,
                DelImageLink,
                {DeleteImageType_jpg, DeleteImageType_jpeg, DeleteImageType_gif,
                 DeleteImageType_bmp, DeleteImageType_png, DeleteImageType_none},
                DeleteImageProperty_src,
                DeleteImageProperty_background,
                DelImageBSelect,
                DelImageBNum,
                DelImageESelect,
                DelImageENum,
                TWordList::ImageDeleteList};
    return {DelImageKeyWord_Wap,
            DelImageTaobao_Wap,
            DelImageLink_Wap,
            {DeleteImageType_Wap_jpg, DeleteImageType_Wap_jpeg, DeleteImageType_Wap_gif,
             DeleteImageType_Wap_bmp, DeleteImageType_Wap_png, DeleteImageType_Wap_none},
            DeleteImageProperty_Wap_src,
            DeleteImageProperty_Wap_background,
            DelImageBSelect_Wap,
            DelImageBNum_Wap,
            DelImageESelect_Wap,
            DelImageENum_Wap,
            TWordList::ImageDeleteList_Wap};
}

void ReadImageRangeFilters(const TSettings& settings, TImageRangeWindow window, bool wireless,
                           TDescImageOptions& options)
{
    const TImageRangeKeys keys = ImageRangeKeys(window, wireless);
    // Mode values are clamped through ModeOf, so a stored value out of range reads as each enum's
    // first value.
    options.keywordMode = ModeOf(settings.Int(keys.keywordMode), TKeywordMode::WithoutKeyword);
    options.keywords = settings.List(keys.keywords);
    options.imageSpaceMode = ModeOf(settings.Int(keys.imageSpaceMode), TImageSpaceMode::OthersOnly);
    // Link mode is ignored for the wireless description and always admits every image.
    options.linkMode =
        wireless ? TLinkMode::All : ModeOf(settings.Int(keys.linkMode), TLinkMode::UnlinkedOnly);
    // Each end reads its side and its number from separate keys; see RangeEndOf for how a missing
    // or zero number is treated.
    options.rangeBegin = RangeEndOf(settings.Int(keys.beginSide), settings.Int(keys.beginNumber));
    options.rangeEnd = RangeEndOf(settings.Int(keys.endSide), settings.Int(keys.endNumber));
    const auto type = [&](std::size_t index) { return settings.Bool(keys.types[index]); };
    options.types = {type(0), type(1), type(2), type(3), type(4), type(5)};
    // The wireless description has only its <img> elements, so no reference kinds apply.
    options.collectSrc = wireless || settings.Bool(keys.src);
    options.collectBackground = wireless || settings.Bool(keys.background);
}

// The pick lambda chooses the _Wap option for the wireless description and the plain option
// otherwise. The image timeout has no wireless key and is shared by both.
TDescImageOptions TDescImageOptions::FromSettings(const TSettings& settings, bool wireless)
{
    using enum TOption;
    const auto pick = [wireless](TOption description, TOption wap) {
        return wireless ? wap : description;
    };
    TDescImageOptions options;
    options.download = settings.Bool(pick(DownLoadImage, DownLoadImage_Wap));
    options.replace = settings.Bool(pick(ReplaceImage, ReplaceImage_Wap));
    // Download reads the range filters from the download window; the delete window's keys are read
    // only through other callers of ReadImageRangeFilters.
    ReadImageRangeFilters(settings, TImageRangeWindow::Download, wireless, options);
    if (!wireless) {
        options.guard = settings.Bool(UDGuardImage);
        options.deleteWidthHeight = settings.Bool(UDDelImgWidthHeight);
    } else {
        // Guarding and removing width and height act on HTML tags, which the wireless XML does not
        // have.
        options.guard = false;
        options.deleteWidthHeight = false;
    }
    options.repairSuffix = settings.Bool(pick(RepairSuffix, RepairSuffix_Wap));
    options.noRepeat = settings.Bool(pick(NoRepeatImage, NoRepeatImage_Wap));
    options.failMode = ModeOf(settings.Int(pick(FailDownLoad, FailDownLoad_Wap)),
                              TDescImageFailMode::RetryThenDelete);
    options.retryTimes = settings.Int(pick(RepeatTimes, RepeatTimes_Wap));
    options.deleteHtml = settings.Bool(pick(DeleteHtml, DeleteHtml_Wap));
    options.tryRetryTimes = settings.Int(pick(TryRepeatTimes, TryRepeatTimes_Wap));
    options.tryDeleteHtml = settings.Bool(pick(TryDeleteHtml, TryDeleteHtml_Wap));
    options.timeoutSeconds = settings.Int(ImageTimeout);
    return options;
}

// Only the two retrying modes retry, each with its own count; Keep and Delete return 0.
int TDescImageOptions::FailureRetries() const
{
    switch (failMode) {
    case TDescImageFailMode::Retry:
        return retryTimes;
    case TDescImageFailMode::RetryThenDelete:
        return tryRetryTimes;
    case TDescImageFailMode::Keep:
    case TDescImageFailMode::Delete:
        break;
    }
    return 0;
}

// The code is removed only when the mode deletes and that mode's own delete flag is set; Retry and
// Keep never remove it.
bool TDescImageOptions::FailureRemovesCode() const
{
    return (failMode == TDescImageFailMode::Delete && deleteHtml) ||
           (failMode == TDescImageFailMode::RetryThenDelete && tryDeleteHtml);
}

QString FragmentImageAddress(QStringView fragment)
{
    return ExtractImageSource(fragment);
}

// Openers are visited in position order, and each pass resumes just past the end of the fragment
// it consumed. A closed link is therefore consumed whole even when links are not collected, so
// neither its images nor its background references are seen again as images outside links.
TDescImageCandidates ScanDescriptionImages(QStringView html, const TDescImageOptions& options)
{
    TDescImageCandidates candidates;
    // UnlinkedOnly turns off images inside links, and LinkedOnly turns off all references outside
    // them.
    const bool inLinks = options.linkMode != TLinkMode::UnlinkedOnly;
    const bool outsideLinks = options.linkMode != TLinkMode::LinkedOnly;
    TOpenerSearch openers(html);
    qsizetype from = 0;
    for (;;) {
        qsizetype start = kNotFound;
        const TOpenerSearch::TKind kind = openers.Earliest(from, start);
        qsizetype end = kNotFound; // one past the fragment
        switch (kind) {
        case TOpenerSearch::Link: {
            // The first "</a>" after the opener closes the link.
            const qsizetype close = html.indexOf(kLinkClose, start);
            if (close == kNotFound) {
                // A link left open (an anchor, a cut page) hides nothing: its images are read
                // as images outside links.
                from = start + kLinkOpen.size();
                continue;
            }
            end = close + kLinkClose.size();
            if (options.collectSrc && inLinks)
                AddLinkImages(candidates, html.sliced(start, end - start));
            break;
        }
        case TOpenerSearch::ImageLower:
        case TOpenerSearch::ImageUpper: {
            const qsizetype close = html.indexOf(u'>', start);
            // An img tag that is never closed ends the scan, and the candidates found so far are
            // returned.
            if (close == kNotFound)
                return candidates;
            end = close + 1;
            if (options.collectSrc && outsideLinks)
                AddIfAddressed(candidates, html.sliced(start, end - start));
            break;
        }
        case TOpenerSearch::BackgroundAttribute: {
            // The attribute value runs to the next double quote after background=".
            const qsizetype close = html.indexOf(u'"', start + kBackgroundAttribute.size());
            if (close == kNotFound)
                return candidates;
            end = close + 1;
            if (options.collectBackground && outsideLinks)
                AddIfAddressed(candidates, html.sliced(start, end - start));
            break;
        }
        case TOpenerSearch::BackgroundStyle: {
            // A style reference runs to the first ')' after it.
            const qsizetype close = html.indexOf(u')', start);
            if (close == kNotFound)
                return candidates;
            end = close + 1;
            if (options.collectBackground && outsideLinks)
                AddIfAddressed(candidates, html.sliced(start, end - start));
            break;
        }
        case TOpenerSearch::KindCount:
            return candidates;
        }
        // end always lies past start, which is at or after from, so from strictly grows and
        // TOpenerSearch's cached positions stay valid.
        from = end;
    }
}

// Empty elements are skipped. Each fragment is rebuilt from its address, which is equal to the
// matched text.
TDescImageCandidates ScanWirelessImages(QStringView xml)
{
    TDescImageCandidates candidates;
    for (const QString& address : ExtractPieces(xml, u"<img>(.*?)</img>", u"$1")) {
        if (!address.isEmpty())
            candidates.append({WirelessElement(address), address});
    }
    return candidates;
}

QString AddressExtension(QStringView address)
{
    const qsizetype dot = address.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    for (QChar separator : {u'\\', u'/', u':'}) {
        if (address.lastIndexOf(separator) > dot)
            return {};
    }
    const QString extension = address.sliced(dot).toString().toLower();
    // .jpeg is returned at once because its five characters would fail the length limit below.
    if (extension == u".jpeg")
        return extension;
    // The extension names the stored file, so it holds letters and digits only.
    const bool plain = std::all_of(extension.begin() + 1, extension.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
    // A size above 1 rules out a lone dot.
    return extension.size() > 1 && extension.size() <= 4 && plain ? extension : QString();
}

// A substring test, so the address matches when a listed host appears anywhere in it, path
// included.
bool IsImageSpaceAddress(QStringView address)
{
    return ContainsAny(address,
                       {u"⟨cdn-old⟩", u"⟨cdn-static⟩", u"⟨cdn⟩", u"⟨cdn-img⟩", u"china.⟨b2b⟩"});
}

// Addresses holding any of these parts are refused whatever the other options say.
bool IsExcludedImageAddress(QStringView address)
{
    return ContainsAny(address, {u"http://amos.im.⟨messenger⟩.com/", u"http://amos1.⟨market⟩.com/",
                                 u"{{d.pic}}", u"about:blank"});
}

TRangeIndexes RangeIndexes(const TRangeEnd& begin, const TRangeEnd& end, qsizetype count)
{
    return {RangeIndex(begin, count), RangeIndex(end, count)};
}

// The image must pass every test: type, keyword, host and exclusion list.
bool AddressAdmitted(QStringView address, const TDescImageOptions& options)
{
    return TypeAdmitted(address, options.types) && KeywordAdmitted(address, options) &&
           ImageSpaceAdmitted(address, options.imageSpaceMode) && !IsExcludedImageAddress(address);
}

// The order matters. Addresses are filtered first, so the range counts only admitted images.
// De-duplication comes after the range, so repeats still take up places in it. For example, with
// 10 admitted images, beginning 2 from the front and ending 1 from the back, indexes 1..9 keep
// nine candidates.
TDescImageCandidates SelectCandidates(TDescImageCandidates candidates,
                                      const TDescImageOptions& options)
{
    candidates.removeIf([&options](const TDescImageCandidate& candidate) {
        return !AddressAdmitted(candidate.address, options);
    });

    const TRangeIndexes range =
        RangeIndexes(options.rangeBegin, options.rangeEnd, candidates.size());
    if (range.IsEmpty())
        return {};
    // Both range ends are included.
    candidates = candidates.mid(range.first, range.last - range.first + 1);

    QSet<QString> seen;
    // Duplicates are judged by fragment text, so the same address in two differently written tags
    // keeps both candidates.
    candidates.removeIf([&seen](const TDescImageCandidate& candidate) {
        if (seen.contains(candidate.fragment))
            return true;
        seen.insert(candidate.fragment);
        return false;
    });
    return candidates;
}

// The removal patterns match only the attribute form (width=, height=), not style values. Guarding
// applies only to images at least 300 pixels wide, and only to the first img tag in the fragment.
// The tag is replaced when its written width and height fit the real size.
QString AdjustImageTag(QStringView fragment, const TDescRewrite& how)
{
    QString out = fragment.toString();
    if (how.removeWidthHeight) {
        out = ReplaceByPattern(out, u"width=(\")?\\d+(%)?(\")?", u"", false);
        out = ReplaceByPattern(out, u"height=(\")?\\d+(%)?(\")?", u"", false);
    }
    if (how.guard && how.realWidth >= 300) {
        const qsizetype position = PatternPos(out, kImgTag);
        // The 1-based PatternPos result, shifted down by one for QString::replace.
        if (position > 0) {
            const QString tag = ExtractByPattern(out, kImgTag, u"$0", kFirstOnly);
            const QString source = FragmentImageAddress(tag);
            if (!source.isEmpty() && DimensionFits(TagDimension(tag, u"width"), how.realWidth) &&
                DimensionFits(TagDimension(tag, u"height"), how.realHeight))
                out.replace(position - 1, tag.size(),
                            GuardedTable(source, how.realWidth, how.realHeight));
        }
    }
    return out;
}

// A link fragment is rewritten as one piece: the address is swapped inside it, the tag is
// adjusted, and the whole link is replaced. Any other fragment is adjusted in place, and then each
// occurrence of the address anywhere in the description is replaced, provided a quote or ')'
// closes it. This includes the background address a guard table has just written.
QString RewriteDescription(QString description, const TDescImageCandidate& candidate,
                           const QString& replacement, const TDescRewrite& how)
{
    const QString& fragment = candidate.fragment;
    const QString& address = candidate.address;
    // Without a fragment or an address there is nothing to find, so the text comes back unchanged.
    if (fragment.isEmpty() || address.isEmpty())
        return description;
    if (MatchesPattern(fragment, kLinkFragment)) {
        const QString adjusted = AdjustImageTag(ReplaceText(fragment, address, replacement), how);
        return ReplaceText(description, fragment, adjusted);
    }
    if (how.removeWidthHeight || how.guard)
        description = ReplaceText(description, fragment, AdjustImageTag(fragment, how));
    // Only where a quote or ")" ends it, so a longer address that starts with this one stays.
    for (const QChar end : {u'\'', u'"', u')'})
        description = ReplaceText(description, QString(address + end), QString(replacement + end));
    return description;
}

// An empty fragment returns the text unchanged.
QString RemoveFragment(QStringView description, QStringView fragment)
{
    if (fragment.isEmpty())
        return description.toString();
    return ReplaceText(description, fragment, u"");
}

// An empty address returns the XML unchanged.
QString RewriteWireless(QStringView xml, QStringView address, QStringView replacement)
{
    if (address.isEmpty())
        return xml.toString();
    // The whole element, so that an address another one starts with is not cut into.
    return ReplaceText(xml, WirelessElement(address), WirelessElement(replacement));
}

// The progress line shows index/count and ProgressPercent's figure, with wording chosen by
// description kind; index is passed as given and is not adjusted here.
QString DescDownloadStartLine(bool wireless, int index, int count, const QString& address)
{
    const QString what = wireless ? QString(u" 正在下载手机端" + ItemWord() + u"详情图片 ")
                                  : QString(u" 正在下载" + ItemWord() + u"描述图片 ");
    return what + QString::number(index) + u'/' + QString::number(count) + u'(' +
           ProgressPercent(index, count) + u"%)：" + address + u"...";
}

// A fixed line, built without arguments.
QString ImageExistsLine()
{
    return u" 图片已经存在，跳过不下载！"_s;
}

// A line naming the address whose failed download will have its code deleted.
QString ImageCodeRemovedLine(const QString& address)
{
    return u" 图片无法下载，失败链接代码将会被删除：" + address;
}

// A line naming the address whose image could not be fitted and whose code will be deleted.
QString ImageFitRemovedLine(const QString& address)
{
    return u" 图片无法自动适配，失败链接代码将会被删除：" + address;
}

// The closing line for a pass, worded by description kind.
QString DescPassFinishedLine(bool wireless)
{
    return wireless ? QString(u" 下载手机端" + ItemWord() + u"详情图片完成！")
                    : QString(u" 下载" + ItemWord() + u"描述图片完成！");
}

// A line naming the address of the item whose images failed.
QString FailedImagesItemLine(const QString& itemAddress)
{
    return ItemWord() + u"链接：" + itemAddress;
}

} // namespace shopharvest
