/*
 * Literal string helpers for scraped text: search and replace, splitting and joining on CR LF,
 * entity decoding, width and quote cleanup, and escaping for the pattern and template syntax of
 * pattern.h. ReplaceText does the searching for ReplaceTextRepeatedly, DecodeNamedEntities,
 * SplitToList, JoinList, RemoveTabsAndNbsp and UnescapePatternText. It folds only ASCII case and
 * never matches inside a surrogate pair. The functions keep no state between calls.
 */
#include "support/text.h"

#include <algorithm>
#include <iterator>

#include "support/pattern.h"

namespace shopharvest {

namespace {

bool HasAsciiLetter(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            return true;
    }
    return false;
}

// Lower-cases the ASCII letters only; other characters compare exactly.
QString FoldAscii(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Each unit keeps its index, so a match position in the folded copy is the same position
        // in the original text.
        dst[i] = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    }
    return out;
}

// Finds find in text at or after from, never starting inside a surrogate pair.
qsizetype IndexAtBoundary(QStringView text, QStringView find, qsizetype from)
{
    for (;;) {
        const qsizetype at = text.indexOf(find, from, Qt::CaseSensitive);
        // A hit at 0, or -1 for none, is returned as is; a hit whose first unit is the low half of
        // a pair begun by the unit before it is skipped.
        if (at <= 0 || !text[at].isLowSurrogate() || !text[at - 1].isHighSurrogate())
            return at;
        from = at + 1;
    }
}

struct TEntity
{
    const char16_t* name;
    const char16_t* text;
};

// Decoded one after the other in this order, so "&amp;lt;" ends as "<".
constexpr TEntity kEntities[] = {
    {u"&Alpha;", u"Α"},   {u"&amp;", u"&"},    {u"&and;", u"∧"},     {u"&ang;", u"∠"},
    {u"&asymp;", u"≈"},   {u"&Beta;", u"Β"},   {u"&cap;", u"∩"},     {u"&chi;", u"χ"},
    {u"&cup;", u"∪"},     {u"&curren;", u"¤"}, {u"&darr;", u"↓"},    {u"&deg;", u"°"},
    {u"&Delta;", u"Δ"},   {u"&divide;", u"÷"}, {u"&Epsilon;", u"Ε"}, {u"&equiv;", u"≡"},
    {u"&Eta;", u"Η"},     {u"&Gamma;", u"Γ"},  {u"&ge;", u"≥"},      {u"&gt;", u">"},
    {u"&hellip;", u"…"},  {u"&infin;", u"∞"},  {u"&int;", u"∫"},     {u"&Iota;", u"Ι"},
    {u"&isin;", u"∈"},    {u"&Kappa;", u"Κ"},  {u"&Lambda;", u"Λ"},  {u"&larr;", u"←"},
    {u"&ldquo;", u"“"},   {u"&le;", u"≤"},     {u"&lsquo;", u"‘"},   {u"&lt;", u"<"},
    {u"&mdash;", u"—"},   {u"&middot;", u"·"}, {u"&Mu;", u"Μ"},      {u"&nbsp;", u""},
    {u"&ndash;", u"–"},   {u"&ne;", u"≠"},     {u"&Nu;", u"Ν"},      {u"&omega;", u"ω"},
    {u"&Omicron;", u"Ο"}, {u"&oplus;", u"⊕"},  {u"&or;", u"∨"},      {u"&permil;", u"‰"},
    {u"&perp;", u"⊥"},    {u"&Phi;", u"Φ"},    {u"&Pi;", u"Π"},      {u"&plusmn;", u"±"},
    {u"&prime;", u"′"},   {u"&Prime;", u"″"},  {u"&prod;", u"∏"},    {u"&prop;", u"∝"},
    {u"&Psi;", u"Ψ"},     {u"&quot;", u"\""},  {u"&radic;", u"√"},   {u"&rarr;", u"→"},
    {u"&rdquo;", u"”"},   {u"&Rho;", u"Ρ"},    {u"&rsquo;", u"’"},   {u"&sect;", u"§"},
    {u"&sigma;", u"σ"},   {u"&sum;", u"∑"},    {u"&Tau;", u"Τ"},     {u"&there4;", u"∴"},
    {u"&Theta;", u"Θ"},   {u"&times;", u"×"},  {u"&uarr;", u"↑"},    {u"&uml;", u"¨"},
    {u"&upsilon;", u"υ"}, {u"&Xi;", u"Ξ"},     {u"&Zeta;", u"Ζ"},
};
static_assert(std::size(kEntities) == 71);

} // namespace

QString ReplaceText(QStringView text, QStringView find, QStringView replacement, bool caseSensitive)
{
    // An empty find would match everywhere, and a find longer than the text cannot occur.
    if (find.isEmpty() || text.size() < find.size())
        return text.toString();
    QString foldedText;
    QString foldedFind;
    QStringView haystack = text;
    QStringView needle = find;
    // Without an ASCII letter in find, case cannot change whether it matches, so no folded copies
    // are made.
    if (!caseSensitive && HasAsciiLetter(find)) {
        foldedText = FoldAscii(text);
        foldedFind = FoldAscii(find);
        haystack = foldedText;
        needle = foldedFind;
    }

    qsizetype at = IndexAtBoundary(haystack, needle, 0);
    if (at < 0)
        return text.toString();
    QString out;
    qsizetype capacity = text.size();
    // Reserves for the worst case when the replacement is longer: text 10, find 2, replacement 5
    // reserves 10 + 10*5/2 + 5 = 40 units.
    if (replacement.size() > find.size())
        capacity += text.size() * replacement.size() / find.size() + replacement.size();
    out.reserve(capacity);
    qsizetype copied = 0;
    // Pieces are copied from the unfolded text, so unmatched parts keep their case, and
    // replacements are never rescanned.
    while (at >= 0) {
        out += text.mid(copied, at - copied);
        out += replacement;
        copied = at + find.size();
        at = IndexAtBoundary(haystack, needle, copied);
    }
    out += text.mid(copied);
    return out;
}

QString ReplaceTextRepeatedly(QStringView text, QStringView find, QStringView replacement,
                              bool caseSensitive)
{
    QString out = text.toString();
    // A replacement holding find would make the loop below endless, so only one pass is made.
    if (find.isEmpty() || replacement.contains(find))
        return ReplaceText(text, find, replacement, caseSensitive);
    // The test is case-sensitive even when replacing without case, so the loop ends once no
    // exact-case find remains: "&amp;amp;" gives "&amp;", then "&".
    while (out.contains(find, Qt::CaseSensitive))
        out = ReplaceText(out, find, replacement, caseSensitive);
    return out;
}

QString DecodeNamedEntities(QStringView text)
{
    QString out = text.toString();
    if (!out.contains(u'&'))
        return out;
    for (const TEntity& entity : kEntities)
        out = ReplaceTextRepeatedly(out, entity.name, entity.text, false);
    return out;
}

QString DecodeNumericReferences(QStringView text)
{
    if (!text.contains(u"&#"))
        return text.toString();
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'&' && i + 2 < text.size() && text[i + 1] == u'#') {
            const qsizetype end = text.indexOf(u';', i + 2);
            // Rejects "&#;" and allows at most eight units between "&#" and ";", enough for
            // "&#1114111;" or "&#x10FFFF;".
            if (end > i + 2 && end - i <= 10) {
                QStringView number = text.mid(i + 2, end - i - 2);
                bool ok = false;
                // A leading x or X selects hex, so "&#x41;" and "&#65;" both give "A".
                const uint code = number.startsWith(u'x') || number.startsWith(u'X')
                                      ? number.mid(1).toUInt(&ok, 16)
                                      : number.toUInt(&ok, 10);
                // Zero, values past U+10FFFF and unparsable numbers fall through, so the "&" is
                // copied and scanning goes on at the next unit.
                if (ok && code > 0 && code <= 0x10FFFF) {
                    const char32_t c = code;
                    out += QString::fromUcs4(&c, 1);
                    i = end + 1;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

qsizetype PosFrom(QStringView find, QStringView text, qsizetype start, qsizetype limit)
{
    // The limit cuts the text first, so a start beyond it gives 0. For example, "b" in "abcb" from
    // 3 searches from index 2, finds 3 and returns 4; a miss gives -1 + 1 = 0.
    if (limit > 0 && limit < text.size())
        text = text.first(limit);
    start = std::max<qsizetype>(start, 1);
    if (find.isEmpty() || start > text.size())
        return 0;
    return text.indexOf(find, start - 1) + 1;
}

qsizetype CountOccurrences(QStringView text, QStringView find)
{
    if (find.isEmpty())
        return 0;
    qsizetype count = 0;
    // Each search resumes after the whole hit, so "aa" in "aaaa" counts 2.
    for (qsizetype at = text.indexOf(find); at >= 0; at = text.indexOf(find, at + find.size()))
        ++count;
    return count;
}

void SplitToList(QStringView text, QStringView separator, QStringList& list, bool keepSeparator)
{
    // Separators become CR LF, then the loop splits at CR LF, lone CR and lone LF, so breaks
    // already in the text cut it too. ASCII letters of the separator match either case.
    const QString broken = ReplaceText(text, separator,
                                       keepSeparator ? separator.toString() + QStringLiteral("\r\n")
                                                     : QStringLiteral("\r\n"));
    list.clear();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < broken.size(); ++i) {
        const QChar c = broken[i];
        if (c != u'\r' && c != u'\n')
            continue;
        list.append(broken.mid(lineStart, i - lineStart));
        if (c == u'\r' && i + 1 < broken.size() && broken[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < broken.size())
        list.append(broken.mid(lineStart));
    // Drops just one empty line: "a,," becomes "a\r\n\r\n", which gives "a" and "", and then "a".
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
}

QStringList JoinedLines(const QString& joined)
{
    return joined.isEmpty() ? QStringList() : joined.split(QStringLiteral("\r\n"));
}

QString JoinList(QStringList& list, QStringView separator)
{
    if (list.isEmpty())
        return {};
    // The extra CR LF gives the last line its separator too: "a", "b" with ";" become "a;b;".
    // Breaks inside a line turn into separators as well.
    QString text = list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    list.clear();
    return ReplaceText(text, u"\r\n", separator, true);
}

QString ToHalfWidth(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == 0x3000)
            c = u' ';
        else if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
    }
    return out;
}

QString RemoveSpaces(QStringView text)
{
    QString out = text.toString();
    out.removeIf([](QChar c) { return c == u' ' || c == QChar(0x3000); });
    return out;
}

QString RemoveBreaks(QStringView text)
{
    QString out = text.toString();
    out.removeIf([](QChar c) { return c == u'\r' || c == u'\n'; });
    return out;
}

QString RemoveTabsAndNbsp(QStringView text)
{
    QString out = text.toString();
    out.remove(u'\t');
    // ReplaceText's default ignores ASCII case, so "&NBSP;" also becomes a blank.
    return ReplaceText(out, u"&nbsp;", u" ");
}

QString EscapeTemplateText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The backslash makes the template read "$1" as text rather than as the first group.
        if (c == u'\\' || c == u'$')
            out += u'\\';
        out += c;
    }
    return out;
}

QString EscapePatternText(QStringView text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
        case u'(':
        case u')':
        case u'[':
        case u']':
        case u'/':
        case u'+':
        case u'?':
        case u'.':
        case u'*':
            out += u'\\';
            break;
        default:
            break;
        }
        out += c;
    }
    return out;
}

QString UnescapePatternText(QStringView text)
{
    QString out = text.toString();
    // Each entry turns back into the bare character by dropping its leading backslash.
    for (const char16_t* escaped :
         {u"\\\\", u"\\(", u"\\)", u"\\[", u"\\]", u"\\/", u"\\+", u"\\?", u"\\.", u"\\*"}) {
        const QStringView find(escaped);
        out = ReplaceText(out, find, find.mid(1), true);
    }
    return out;
}

QString StripTags(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (;;) {
        const qsizetype close = text.indexOf(u'>');
        if (close < 0)
            break;
        const qsizetype open = text.indexOf(u'<');
        // Each round takes everything up to the first ">"; from a "<" before it on, the piece is a
        // tag and is dropped. "a<b>c>d" gives "a", "c>", then "d". Text after the last ">", even
        // an unclosed "<", is kept.
        if (open >= 0 && open < close) {
            out += text.first(open);
        } else {
            // A stray ">" outside any tag is text, not the end of a tag.
            out += text.first(close + 1);
        }
        text = text.mid(close + 1);
    }
    out += text;
    return out;
}

QString QuoteCsvField(QStringView text, bool doubleQuotes)
{
    QString body = text.toString();
    if (doubleQuotes)
        body.replace(u'"', QStringLiteral("\"\""));
    return u'"' + body + u'"';
}

QString QuoteHtmlAttributes(QStringView html)
{
    static const QString kUnquoted = QStringLiteral(R"((\s+[^="\s]*?=)([^"]*?)(>|\s+))");
    static const QString kQuoted = QStringLiteral(R"($1"$2"$3)");
    QString out = html.toString().toLower();
    out = ReplaceByPattern(out, kUnquoted, kQuoted, true);
    // Two passes are made, since the white space ending one match is the leading \s+ the next
    // attribute needs: in "<a href=x target=y>" the first pass quotes href only and the second
    // quotes target.
    return ReplaceByPattern(out, kUnquoted, kQuoted, true);
}

QString RemoveDoubleQuotes(QStringView text)
{
    QString out = text.toString();
    out.remove(u'"');
    return out;
}

QString ReverseText(QStringView text)
{
    QString out = text.toString();
    std::reverse(out.begin(), out.end());
    return out;
}

QString RemoveTrailing(QStringView text, QChar c)
{
    // Removes at most one trailing c.
    return text.endsWith(c) ? text.chopped(1).toString() : text.toString();
}

QString EnsureTrailing(QStringView text, QChar c)
{
    return text.endsWith(c) ? text.toString() : text.toString() + c;
}

QString EmptyToZero(QStringView text)
{
    return text.isEmpty() ? QStringLiteral("0") : text.toString();
}

QString UpperSameLength(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

} // namespace shopharvest
