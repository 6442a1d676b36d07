/*
 * Makes addresses found in a page absolute against the page's own address. ResolvePageAddress
 * first checks whether the address has a scheme of its own. Otherwise it splits the page address
 * into origin, path and query with SplitPage and joins the pieces by the kind of reference,
 * resolving dot segments with ResolvedReference. Only the scheme is case-folded, and nothing is
 * decoded.
 */
#include "support/page_address.h"

#include <QStringList>

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// "scheme:" at the start: a letter, then letters, digits, "+", "-" or ".", up to a ":" that
// comes before any "/", "?" or "#".
bool HasScheme(QStringView address)
{
    // The first character must be an ASCII letter, so "12:30" has no scheme.
    if (address.isEmpty() || !address.front().isLetter() || address.front().unicode() > 0x7F)
        return false;
    for (const QChar c : address.mid(1)) {
        // "javascript:x" stops here with true, while "a/b:c" fails at the "/" first.
        if (c == u':')
            return true;
        const bool schemeChar =
            c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        if (!schemeChar)
            return false;
    }
    return false;
}

// The parts of an absolute page address: "scheme://authority" and the path, query and
// fragment after it.
struct TPageParts
{
    QString origin;
    QString scheme;
    QString path;
    QString query; // with its "?", when there is one
};

bool SplitPage(QStringView page, TPageParts& parts)
{
    const qsizetype schemeEnd = page.indexOf(u"://");
    if (schemeEnd <= 0 || !HasScheme(page))
        return false;
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < page.size() && page[authorityEnd] != u'/' && page[authorityEnd] != u'?' &&
           page[authorityEnd] != u'#')
        ++authorityEnd;
    if (authorityEnd == authorityStart)
        return false;
    // Only the scheme is lower-cased; the authority keeps its case.
    parts.scheme = page.left(schemeEnd).toString().toLower();
    parts.origin = parts.scheme + u"://" + page.mid(authorityStart, authorityEnd - authorityStart);
    QStringView rest = page.mid(authorityEnd);
    // The fragment is dropped, and a query keeps its "?".
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.left(hash);
    const qsizetype mark = rest.indexOf(u'?');
    parts.path = (mark < 0 ? rest : rest.left(mark)).toString();
    parts.query = mark < 0 ? QString() : rest.mid(mark).toString();
    if (parts.path.isEmpty())
        parts.path = u"/"_s;
    return true;
}

// The path with its "." and ".." segments resolved (the path starts with "/").
QString WithoutDotSegments(QStringView path)
{
    const QStringList segments = path.mid(1).toString().split(u'/');
    QStringList kept;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& segment = segments[i];
        const bool last = i + 1 == segments.size();
        // A ".." above the root is dropped, so "/../x" gives "/x". A final ".." or "." keeps a
        // trailing "/", so "/a/b/.." gives "/a/".
        if (segment == u"..") {
            if (!kept.isEmpty())
                kept.removeLast();
            if (last)
                kept.append(QString());
        } else if (segment == u".") {
            if (last)
                kept.append(QString());
        } else {
            kept.append(segment);
        }
    }
    return u'/' + kept.join(u'/');
}

// "/path?query#fragment" with the path's dot segments resolved.
QString ResolvedReference(QStringView reference)
{
    qsizetype pathEnd = 0;
    while (pathEnd < reference.size() && reference[pathEnd] != u'?' && reference[pathEnd] != u'#')
        ++pathEnd;
    // The query and fragment are appended untouched.
    return WithoutDotSegments(reference.left(pathEnd)) + reference.mid(pathEnd);
}

} // namespace

QString ResolvePageAddress(QStringView address, QStringView pageUrl)
{
    if (address.isEmpty() || HasScheme(address))
        return address.toString();
    TPageParts page;
    const bool pageKnown = SplitPage(pageUrl, page);
    // Without a usable page address the scheme is "http".
    if (address.startsWith(u"//"))
        return (pageKnown ? page.scheme : u"http"_s) + u':' + address;
    if (!pageKnown)
        return address.toString();
    if (address.startsWith(u'/'))
        return page.origin + ResolvedReference(address);
    // The page's own query is replaced here, whereas a "#f" reference keeps it.
    if (address.startsWith(u'?'))
        return page.origin + page.path + address;
    if (address.startsWith(u'#'))
        return page.origin + page.path + page.query + address;
    const QString folder = page.path.left(page.path.lastIndexOf(u'/') + 1);
    return page.origin + ResolvedReference(QString(folder + address));
}

} // namespace shopharvest
