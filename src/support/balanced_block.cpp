#include "support/balanced_block.h"

namespace shopharvest {

qsizetype FindBalancedEnd(QStringView text, QStringView openToken, QStringView closeToken,
                          qsizetype openPos)
{
    if (openPos < 1 || openToken.isEmpty() || closeToken.isEmpty())
        return 0;
    int depth = 1;
    qsizetype from = openPos; // 0-based index just after the given position
    for (;;) {
        const qsizetype close = text.indexOf(closeToken, from);
        if (close < 0)
            return 0;
        const qsizetype open = text.indexOf(openToken, from);
        if (open >= 0 && open < close) {
            ++depth;
            from = open + 1;
            continue;
        }
        if (--depth == 0)
            return close + closeToken.size();
        from = close + 1;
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
