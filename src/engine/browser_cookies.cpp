/*
 * Turns a Cookie header string into name and value pairs and writes them into the login browser's
 * store, each with an expiry one day ahead. SetBrowserCookies cuts the string with
 * ParseCookieString and hands every pair to SetBrowserCookie, which appends the text from
 * CookieExpiryText. With clear, each name is written with an empty value. DeleteCachedUrls passes
 * straight to the store.
 */
#include "engine/browser_cookies.h"

#include "support/pattern.h"

namespace shopharvest {

namespace {

const char16_t* const kDayNames[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
const char16_t* const kMonthNames[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                       u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

} // namespace

QString CookieExpiryText(const QDateTime& now)
{
    const QDateTime expiry = now.toUTC().addDays(1);
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday) and month from 1 to 12, so subtracting one
    // indexes the seven-entry and twelve-entry tables.
    const QDate date = expiry.date();
    // Names come from fixed tables, not the locale: the browser reads English names only.
    return QString::fromUtf16(kDayNames[date.dayOfWeek() - 1]) + u", " +
           QString::number(date.day()).rightJustified(2, u'0') + u' ' +
           QString::fromUtf16(kMonthNames[date.month() - 1]) + u' ' +
           QString::number(date.year()).rightJustified(4, u'0') + u' ' +
           expiry.time().toString(u"hh:mm:ss") + u" GMT";
}

QList<QPair<QString, QString>> ParseCookieString(QStringView cookies)
{
    QList<QPair<QString, QString>> pairs;
    // For example, "a; b=1;c" becomes "a\nb=1\nc" and splits into "a", "b=1" and "c". A trailing
    // ";" leaves an empty piece, which the check below skips. Only the white space after a ";" is
    // removed; the pieces are not trimmed.
    const QString separated = ReplaceByPattern(cookies, u";\\s*", u"\n", false);
    for (QStringView piece : QStringView(separated).split(u'\n')) {
        if (piece.trimmed().isEmpty())
            continue;
        // The cut is at the first "=", so "b=1=2" gives the name "b" and the value "1=2".
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            pairs.append({piece.toString(), QString()});
        else
            pairs.append({piece.left(equals).toString(), piece.mid(equals + 1).toString()});
    }
    return pairs;
}

bool SetBrowserCookie(TBrowserCookieStore& store, const QString& url, const QString& name,
                      const QString& value, const QDateTime& now)
{
    const QString data = value + u"; Expires=" + CookieExpiryText(now);
    return store.SetCookie(url, name, data);
}

bool SetBrowserCookies(TBrowserCookieStore& store, const QString& url, QStringView cookies,
                       bool clear, const QDateTime& now)
{
    bool allWritten = true;
    for (const auto& [name, value] : ParseCookieString(cookies)) {
        // A failed write does not end the loop: the remaining pairs are still written and only the
        // result turns false.
        if (!SetBrowserCookie(store, url, name, clear ? QString() : value, now))
            allWritten = false;
    }
    return allWritten;
}

void DeleteCachedUrls(TBrowserCookieStore& store, const QString& text)
{
    store.DeleteCachedUrls(text);
}

} // namespace shopharvest
