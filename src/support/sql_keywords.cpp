/*
 * Turns the item list's keyword box text into a parameterized WHERE condition: KeywordsToSql
 * splits it into comma groups and white-space words and escapes each word with EscapeLikeValue to
 * suit the backslash escape its SQL names. EscapeLikeText escapes for the bracket dialect instead.
 */
#include "support/sql_keywords.h"

namespace shopharvest {

namespace {

// LIKE patterns use "\" as their escape character.
QString EscapeLikeValue(QStringView word)
{
    QString out;
    out.reserve(word.size() + 4);
    for (QChar c : word) {
        // Marks the characters LIKE treats specially, so "50%" is bound as "%50\%%" and matches a
        // literal percent sign.
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

// The white space of the keyword box's word pattern: blank, tab and line breaks.
bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

} // namespace

QString EscapeLikeText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == u'^' || c == u'%' || c == u'_' || c == u'[' || c == u']')
            out += u'[' + QString(c) + u']';
        else
            out += c;
    }
    return out;
}

TSqlCondition KeywordsToSql(QStringView keywords, QStringView field)
{
    TSqlCondition condition;
    const QString term = field.toString() + QStringLiteral(" LIKE ? ESCAPE '\\'");
    QString text = keywords.toString();
    text.replace(QChar(0xFF0C), u','); // a full-width comma separates groups too
    QStringList groups;
    // Each value is appended with its term, so values stay in placeholder order: "a b,c" on field
    // f gives "((f LIKE ? ESCAPE '\' AND f LIKE ? ESCAPE '\') OR (f LIKE ? ESCAPE '\'))" with
    // "%a%", "%b%", "%c%".
    for (QStringView part : QStringView(text).tokenize(u',', Qt::SkipEmptyParts)) {
        QStringList terms;
        qsizetype i = 0;
        while (i < part.size()) {
            while (i < part.size() && IsSpace(part[i]))
                ++i;
            const qsizetype wordStart = i;
            while (i < part.size() && !IsSpace(part[i]))
                ++i;
            if (i > wordStart) {
                terms.append(term);
                condition.values.append(u'%' + EscapeLikeValue(part.mid(wordStart, i - wordStart)) +
                                        u'%');
            }
        }
        if (!terms.isEmpty())
            groups.append(u'(' + terms.join(QStringLiteral(" AND ")) + u')');
    }
    if (!groups.isEmpty())
        condition.sql = u'(' + groups.join(QStringLiteral(" OR ")) + u')';
    return condition;
}

} // namespace shopharvest
