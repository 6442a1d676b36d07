#pragma once

#include <QString>
#include <QStringView>

namespace shopharvest {

// Blocks delimited by literal open and close tokens that may nest. Positions are 1-based;
// 0 means "not found".

// The position of the last character of the close token that balances the open token at
// openPos, else 0.
qsizetype FindBalancedEnd(QStringView text, QStringView openToken, QStringView closeToken,
                          qsizetype openPos);
// The block from the first open token at (or, with skipAnchor, behind) the anchor, searched
// from start, through its balancing close token; empty when anything is missing. endPos,
// when given, receives the position of the block's last character (0 when empty).
QString ExtractBalanced(QStringView text, QStringView anchor, QStringView openToken,
                        QStringView closeToken, qsizetype start, bool skipAnchor,
                        qsizetype* endPos = nullptr);
// The span from the last start token between start and the anchor to the next end token
// behind it, with or without the tokens; empty when anything is missing.
QString ExtractEnclosing(QStringView text, QStringView anchor, QStringView startToken,
                         QStringView endToken, qsizetype start, bool includeTokens);

} // namespace shopharvest
