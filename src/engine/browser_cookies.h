#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

namespace shopharvest {

// The login browser's cookie store and cache, implemented by the login window. Called on the
// main thread only.
class TBrowserCookieStore
{
public:
    virtual ~TBrowserCookieStore() = default;
    // cookieData is the value followed by "; Expires=" and the expiry date.
    virtual bool SetCookie(const QString& url, const QString& name, const QString& cookieData) = 0;
    // Drops every cached entry whose address contains text.
    virtual void DeleteCachedUrls(const QString& text) = 0;
};

// now plus one day as "Sun, 05 Jan 2025 13:04:05 GMT" (English names, fixed format); the
// time is taken in UTC so the GMT label is true.
QString CookieExpiryText(const QDateTime& now);
// The pairs of a Cookie header: cut at ";" and the white space after it; the name is the
// text before the first "=", the value the rest. A piece without "=" is a name with an empty
// value; empty pieces are skipped.
QList<QPair<QString, QString>> ParseCookieString(QStringView cookies);

// Writes one cookie expiring one day after now.
bool SetBrowserCookie(TBrowserCookieStore& store, const QString& url, const QString& name,
                      const QString& value, const QDateTime& now = QDateTime::currentDateTimeUtc());
// Every pair of the string, or with clear every name with an empty value. False when any
// write failed.
bool SetBrowserCookies(TBrowserCookieStore& store, const QString& url, QStringView cookies,
                       bool clear, const QDateTime& now = QDateTime::currentDateTimeUtc());
void DeleteCachedUrls(TBrowserCookieStore& store, const QString& text);

} // namespace shopharvest
