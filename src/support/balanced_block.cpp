/*
 * Finds blocks between literal tokens that may nest, using 1-based positions in which 0 means not
 * found. FindBalancedEnd walks forward and keeps a depth count. ExtractBalanced finds an anchor
 * and the first open token at or behind it, then cuts the text through the end FindBalancedEnd
 * gives. ExtractEnclosing looks back from the anchor for a start token and forward for an end
 * token, with no nesting.
 */
#include "support/balanced_block.h"

namespace shopharvest {

qsizetype FindBalancedEnd(QStringView text, QStringView openToken, QStringView closeToken,
                          qsizetype openPos)
{
    if (openPos < 1 || openToken.isEmpty() || closeToken.isEmpty())
        return 0;
    // Without recursion, and each token's next place is searched for again only once the walk
    // has passed it: the text is read once however deep its blocks nest.
    qsizetype depth = 1;
    // openPos is the 1-based position of the open token, so as a 0-based index it points one
    // character past the token's start: a token at index 2 gives openPos 3, and the search begins
    // at index 3.
    qsizetype from = openPos; // 0-based index just after the given position
    qsizetype open = text.indexOf(openToken, from);
    qsizetype close = text.indexOf(closeToken, from);
    for (;;) {
        if (close < 0)
            return 0;
        if (open >= 0 && open < close) {
            ++depth;
            from = open + 1;
            open = text.indexOf(openToken, from);
            continue;
        }
        // The 0-based index just past the close token equals the 1-based position of its last
        // character: a one-character token at index 9 gives 10.
        if (--depth == 0)
            return close + closeToken.size();
        from = close + 1;
        close = text.indexOf(closeToken, from);
        // Here open is not below close, so it is below from only when both tokens matched at the
        // same index; it is then searched for again behind that point.
        if (open >= 0 && open < from)
            open = text.indexOf(openToken, from);
    }
}

QString ExtractBalanced(QStringView text, QStringView anchor, QStringView openToken,
                        QStringView closeToken, qsizetype start, bool skipAnchor, qsizetype* endPos)
{
    if (endPos)
        *endPos = 0;
    start = std::max<qsizetype>(start, 1);
    if (anchor.isEmpty() || start > text.size())
        return {};
    const qsizetype anchorAt = text.indexOf(anchor, start - 1);
    if (anchorAt < 0)
        return {};
    const qsizetype open =
        text.indexOf(openToken, skipAnchor ? anchorAt + anchor.size() : anchorAt);
    if (open < 0)
        return {};
    // open + 1 makes the 1-based position FindBalancedEnd expects. Its result is also the 0-based
    // index just past the block, so end - open is the block's length.
    const qsizetype end = FindBalancedEnd(text, openToken, closeToken, open + 1);
    if (end == 0)
        return {};
    if (endPos)
        *endPos = end;
    return text.mid(open, end - open).toString();
}

QString ExtractEnclosing(QStringView text, QStringView anchor, QStringView startToken,
                         QStringView endToken, qsizetype start, bool includeTokens)
{
    start = std::max<qsizetype>(start, 1);
    if (anchor.isEmpty() || startToken.isEmpty() || endToken.isEmpty() || start > text.size())
        return {};
    const qsizetype anchorAt = text.indexOf(anchor, start - 1);
    if (anchorAt < 0)
        return {};
    const qsizetype startAt = text.lastIndexOf(startToken, anchorAt);
    // A start token found only before the 0-based start index counts as missing, as does none at
    // all (-1).
    if (startAt < start - 1)
        return {};
    const qsizetype endAt = text.indexOf(endToken, startAt + startToken.size());
    if (endAt < 0)
        return {};
    if (includeTokens)
        return text.mid(startAt, endAt + endToken.size() - startAt).toString();
    return text.mid(startAt + startToken.size(), endAt - startAt - startToken.size()).toString();
}

} // namespace shopharvest
