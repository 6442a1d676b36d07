/*
 * Finds a marker the user typed as literal characters and edits the text at its matches. Case,
 * full/half width, spaces and line breaks can each be ignored. PrepareFuzzyPattern escapes the
 * marker and folds text and marker alike. FindMarker runs it on a copy and collects 1-based spans.
 * FuzzyReplace, CutAtPattern and ReplaceBetween then cut the original text at those spans.
 */
#include "support/fuzzy_marker.h"

#include <QList>

#include "support/pattern.h"
#include "support/text.h"

namespace shopharvest {

namespace {

// Every character that has a meaning in a pattern gets a backslash, so that a marker such
// as "50|$" is matched as the text the user typed.
QString EscapeMarker(QStringView marker)
{
    static const QStringView kSpecial = u"\\()[]/+?.*{}|^$";
    QString out;
    out.reserve(marker.size() * 2);
    for (QChar c : marker) {
        if (kSpecial.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

QString FoldWidth(QStringView text)
{
    // The ideographic full stop U+3002 is also folded to ".", so either form of a period matches.
    return ToHalfWidth(text).replace(QChar(0x3002), u'.');
}

// The marker's matches in the text, prepared with its flags on a copy of the text; false
// when the marker is empty or cannot be prepared.
bool FindMarker(QStringView text, QStringView marker, TFuzzyFlags flags, QList<TMatchSpan>& spans)
{
    if (marker.isEmpty())
        return false;
    QString preparedText = text.toString();
    QString preparedMarker = marker.toString();
    if (!PrepareFuzzyPattern(preparedText, preparedMarker, flags) || preparedMarker.isEmpty())
        return false;
    return CollectMatches(preparedMarker, preparedText, spans);
}

} // namespace

bool PrepareFuzzyPattern(QString& text, QString& marker, TFuzzyFlags flags)
{
    marker = EscapeMarker(marker);
    if (flags & IgnoreCase) {
        // Case and width are folded on both sides. Spaces and breaks stay in the text, and the
        // marker learns to skip them instead.
        text = UpperSameLength(text);
        marker = UpperSameLength(marker);
    }
    if (flags & IgnoreWidth) {
        text = FoldWidth(text);
        marker = FoldWidth(marker);
    }
    if (flags & IgnoreSpaces)
        marker = RemoveSpaces(marker);
    if (flags & IgnoreBreaks)
        marker = RemoveBreaks(marker);
    if (!(flags & (IgnoreSpaces | IgnoreBreaks)))
        return true;

    // With both flags, any whitespace may fall between marker characters; with spaces alone, only
    // runs of the space character. With breaks alone the gap is empty, and removing breaks from
    // the marker is all that is done.
    const QString gap = (flags & IgnoreSpaces) && (flags & IgnoreBreaks) ? QStringLiteral("\\s*")
                        : (flags & IgnoreSpaces)                         ? QStringLiteral("[ ]*")
                                                                         : QString();
    QString rebuilt;
    rebuilt.reserve(marker.size() * (gap.size() + 1));
    for (qsizetype i = 0; i < marker.size(); ++i) {
        if (i > 0)
            rebuilt += gap;
        rebuilt += marker[i];
        // A backslash stays with the character it escapes, so no gap splits them. With
        // IgnoreSpaces the escaped "a\.b" becomes "a[ ]*\.[ ]*b".
        if (marker[i] == u'\\' && i + 1 < marker.size())
            rebuilt += marker[++i];
    }
    marker = rebuilt;
    return true;
}

QString FuzzyReplace(QStringView text, QStringView marker, QStringView replacement,
                     TFuzzyFlags flags)
{
    QList<TMatchSpan> spans;
    if (!FindMarker(text, marker, flags, spans) || spans.isEmpty())
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (const TMatchSpan& span : spans) {
        // pos is 1-based, so pos - 1 is the match's index; the text between the previous match and
        // this one is copied first.
        out += text.mid(copied, span.pos - 1 - copied);
        out += replacement;
        copied = span.pos - 1 + span.length;
    }
    out += text.mid(copied);
    return out;
}

QString CutAtPattern(QStringView text, QStringView marker, bool keepAfter, TFuzzyFlags flags)
{
    QList<TMatchSpan> spans;
    if (!FindMarker(text, marker, flags, spans) || spans.isEmpty())
        return text.toString();
    const qsizetype start = spans.first().pos - 1; // 0-based
    const qsizetype end = start + spans.first().length;
    const bool keepMarker = flags & KeepMarker;
    if (keepAfter)
        return text.mid(keepMarker ? start : end).toString();
    return text.first(keepMarker ? end : start).toString();
}

QString ReplaceBetween(QStringView text, QStringView startMarker, QStringView endMarker,
                       TFuzzyFlags startFlags, TFuzzyFlags endFlags, QStringView replacement)
{
    QList<TMatchSpan> starts;
    QList<TMatchSpan> ends;
    if (!FindMarker(text, startMarker, startFlags, starts) ||
        !FindMarker(text, endMarker, endFlags, ends))
        return text.toString();

    const bool keepStart = startFlags & KeepMarker;
    const bool keepEnd = endFlags & KeepMarker;
    // Whether the end match e may close the span opened by the start match s.
    const auto fits = [keepStart, keepEnd](const TMatchSpan& s, const TMatchSpan& e) {
        const qsizetype sEnd = s.pos + s.length;
        const qsizetype eEnd = e.pos + e.length;
        if (e.pos < s.pos)
            return false;
        // Kept markers must not overlap in the output. With both kept, the end begins at or behind
        // the start's end. A kept start alone needs the end to finish behind it, and a kept end
        // alone needs it to begin behind the start.
        if (keepStart && keepEnd)
            return e.pos >= sEnd;
        if (keepStart)
            return eEnd > sEnd;
        if (keepEnd)
            return e.pos > s.pos;
        return true;
    };

    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;  // 0-based: text before this is in out
    qsizetype nextEnd = 0; // ends before this index are passed
    bool paired = false;
    for (const TMatchSpan& s : starts) {
        if (s.pos - 1 < copied)
            continue; // inside the span of an earlier pair
        qsizetype e = nextEnd;
        // The search resumes at nextEnd, since earlier ends were used by earlier pairs. A start
        // with no fitting end is skipped, and its text is copied later as it stands.
        while (e < ends.size() && !fits(s, ends[e]))
            ++e;
        if (e == ends.size())
            continue;
        const TMatchSpan& end = ends[e];
        out += text.mid(copied, s.pos - 1 - copied);
        if (keepStart)
            out += text.mid(s.pos - 1, s.length);
        out += replacement;
        if (keepEnd)
            out += text.mid(end.pos - 1, end.length);
        // max covers an end match lying inside the start match: copying then resumes behind the
        // start.
        copied = std::max(s.pos - 1 + s.length, end.pos - 1 + end.length);
        nextEnd = e + 1;
        paired = true;
    }
    // The text comes back unchanged when no start found an end, even if both markers matched.
    if (!paired)
        return text.toString();
    out += text.mid(copied);
    return out;
}

} // namespace shopharvest
