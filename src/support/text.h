#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace shopharvest {

// Literal text operations. Positions are 1-based; 0 means "not found".

// Every occurrence of find replaced, left to right, never re-scanning a replacement. Without
// caseSensitive only the ASCII letters compare equal to their other case.
QString ReplaceText(QStringView text, QStringView find, QStringView replacement,
                    bool caseSensitive = false);
// Repeats ReplaceText while the text still holds find (tested with case); the replacement
// must not contain find. Decodes doubly escaped entities fully.
QString ReplaceTextRepeatedly(QStringView text, QStringView find, QStringView replacement,
                              bool caseSensitive = false);
// The named entities that list titles and addresses may hold, replaced by their characters
// ("&nbsp;" by nothing), one name after the other, so "&amp;lt;" ends as "<".
QString DecodeNamedEntities(QStringView text);
// "&#N;" and "&#xN;" references as the characters they name; others stay as they are.
QString DecodeNumericReferences(QStringView text);
// Position of find at or after start; with limit above 0 only the first limit characters of
// the text are searched.
qsizetype PosFrom(QStringView find, QStringView text, qsizetype start, qsizetype limit = 0);
qsizetype CountOccurrences(QStringView text, QStringView find);

// Cuts the text at every separator (ASCII letters of it match either case) and fills list
// with the lines; keepSeparator leaves the separator at the end of each piece. Line breaks
// inside pieces give further lines; a final empty line is dropped.
void SplitToList(QStringView text, QStringView separator, QStringList& list,
                 bool keepSeparator = false);
// The lines of a text joined with CR LF (as ExtractByPattern's JoinLines gives it); no lines
// for empty text.
QStringList JoinedLines(const QString& joined);
// The lines each followed by separator (so the text ends with one); empties the list.
QString JoinList(QStringList& list, QStringView separator);

QString ToHalfWidth(QStringView text);
QString RemoveSpaces(QStringView text);
QString RemoveBreaks(QStringView text);
QString RemoveTabsAndNbsp(QStringView text);
QString EscapePatternText(QStringView text);
// Text taken literally by a replacement template of ReplaceByPattern: "\" and "$" get a
// backslash.
QString EscapeTemplateText(QStringView text);
QString UnescapePatternText(QStringView text);
QString StripTags(QStringView text);
QString QuoteCsvField(QStringView text, bool doubleQuotes);
QString QuoteHtmlAttributes(QStringView html);
QString RemoveDoubleQuotes(QStringView text);
QString ReverseText(QStringView text);
QString RemoveTrailing(QStringView text, QChar c);
QString EnsureTrailing(QStringView text, QChar c);
QString EmptyToZero(QStringView text);

// Upper-cases every UTF-16 unit on its own, so the length never changes (positions found in
// the result are valid in the original).
QString UpperSameLength(QStringView text);

} // namespace shopharvest
