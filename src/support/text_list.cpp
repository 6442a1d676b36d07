/*
 * Searches, lookups and in-place pruning for lists of words and other lines. FindLineInText runs
 * the text and every line through the same normalisation (case, then width, then spaces), so like
 * is compared with like. The pruning functions change the caller's list in place and keep the
 * order of the lines that remain.
 */
#include "support/text_list.h"

#include <QSet>

#include "support/text.h"

namespace shopharvest {

namespace {

// The steps run in a fixed order, and each step works on the output of the one before. With
// ignoreWidth the ideographic full stop "。" also becomes ".", after the half-width conversion.
QString Normalized(QStringView text, TLineMatch match)
{
    QString out = text.toString();
    if (match.ignoreCase)
        out = UpperSameLength(out);
    if (match.ignoreWidth)
        out = ToHalfWidth(out).replace(QChar(0x3002), u'.');
    if (match.ignoreSpaces)
        out = RemoveSpaces(out);
    return out;
}

} // namespace

bool ListContainsAny(const QStringList& list, QStringView text)
{
    return std::any_of(list.cbegin(), list.cend(), [text](const QString& line) {
        // Empty lines are skipped because every text contains the empty string, so a single empty
        // line would otherwise match any text.
        return !line.isEmpty() && text.contains(line);
    });
}

bool ListEitherContains(const QStringList& list, QStringView text)
{
    return std::any_of(list.cbegin(), list.cend(), [text](const QString& line) {
        // An empty line or text counts as no containment either way.
        return !line.isEmpty() && !text.isEmpty() && (line.contains(text) || text.contains(line));
    });
}

bool ListHasLine(const QStringList& list, QStringView text)
{
    // The comparison is exact and case-sensitive, unlike ListIndexOfText.
    return std::any_of(list.cbegin(), list.cend(),
                       [text](const QString& line) { return line == text; });
}

qsizetype ListIndexOfText(const QStringList& list, QStringView text)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        // This is a linear scan in list order. Of two lines that differ only in case, the earlier
        // one's index is returned.
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString FindLineInText(const QStringList& list, QStringView text, TLineMatch match)
{
    // The text is normalised once. Each line is normalised again on every call, so the cost grows
    // with the length of the list.
    const QString subject = Normalized(text, match);
    for (const QString& line : list) {
        const QString wanted = Normalized(line, match);
        // A line that becomes empty after normalisation is skipped, for the same reason as in
        // ListContainsAny.
        if (!wanted.isEmpty() && subject.contains(wanted))
            return line;
    }
    return {};
}

void RemoveDuplicateLines(QStringList& list)
{
    QSet<QString> seen;
    seen.reserve(list.size());
    // The first occurrence is kept and later equal lines are removed, and the comparison is
    // case-sensitive. For example, {"a","b","a","A"} becomes {"a","b","A"}.
    list.removeIf([&seen](const QString& line) {
        if (seen.contains(line))
            return true;
        seen.insert(line);
        return false;
    });
}

void DeleteEmptyLines(QStringList& list)
{
    list.removeIf([](const QString& line) { return line.isEmpty(); });
}

void DeleteLastEmptyLine(QStringList& list)
{
    // Only one trailing empty line goes: {"x","",""} becomes {"x",""}.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
}

} // namespace shopharvest
