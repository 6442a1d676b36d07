#pragma once

#include <stdexcept>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace shopharvest {

// Raised when a pattern cannot be compiled or a match runs into the engine's limits (a
// hostile page must not hang a worker). Callers catch it at the edge of their step and
// turn what() into the step's message.
class TPatternError : public std::runtime_error
{
public:
    explicit TPatternError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// Options of ExtractByPattern and ExtractElementBodies; all false means the pieces are
// run together with nothing between them.
struct TExtractOptions
{
    bool joinLines = false;   // CR LF after every piece; the final one is cut
    bool stripBreaks = false; // CR LF, then LF, removed from every piece
    bool firstOnly = false;   // stop after the first piece
    bool secondOnly = false;  // the second piece alone, when there is one
};

// The option sets the readers use most.
inline constexpr TExtractOptions kFirstOnly{.firstOnly = true};
inline constexpr TExtractOptions kJoinLines{.joinLines = true};
inline constexpr TExtractOptions kStripBreaks{.stripBreaks = true};
inline constexpr TExtractOptions kStripAndJoin{.joinLines = true, .stripBreaks = true};

struct TMatchSpan
{
    qsizetype pos = 0; // 1-based
    qsizetype length = 0;
    bool operator==(const TMatchSpan&) const = default;
};

// Every pattern is compiled once for all threads with dot-matches-all, "$" only at the very end,
// case-sensitive matching and a match limit. Templates use "$0" to "$14" (or "${n}") for
// the groups of the current match and "\" to make the next character literal.
QString ExtractByPattern(QStringView subject, QStringView pattern, QStringView tmpl = u"$1",
                         TExtractOptions options = {});
QString ExtractElementBodies(QStringView subject, QStringView openToken, QStringView closeToken,
                             QStringView tagEnd, QStringView tagStart, QStringView tmpl,
                             TExtractOptions options = {});
// The template applied to every match, each piece on its own (pieces may hold line breaks).
QStringList ExtractPieces(QStringView subject, QStringView pattern, QStringView tmpl);
bool MatchesPattern(QStringView subject, QStringView pattern);
// 1-based position of the first match at or after start, else 0.
qsizetype PatternPos(QStringView subject, QStringView pattern, qsizetype start = 1);
// With substitute the replacement is a template, otherwise it is taken literally.
QString ReplaceByPattern(QStringView subject, QStringView pattern, QStringView replacement,
                         bool substitute);
// Every match as (position, length); false, with no exception, when the pattern cannot be
// compiled.
bool CollectMatches(QStringView pattern, QStringView subject, QList<TMatchSpan>& matches);

// Drops the compiled patterns of this thread and those shared by all threads (tests and
// benchmarks).
void ClearPatternCache();

} // namespace shopharvest
