/*
 * Tests the code that copies a cookie string into a browser cookie store. It covers parsing the
 * name=value pieces, formatting an expiry one day ahead as English GMT text, and writing each pair
 * through a TBrowserCookieStore, with its value or with an empty value to clear it. A recording
 * store keeps every write and every cached-URL deletion, and refuses one cookie name so that the
 * failure path can be seen.
 */
#include "engine/browser_cookies.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace shopharvest;

namespace {

class TRecordingStore final : public TBrowserCookieStore
{
public:
    struct TWrite
    {
        QString url;
        QString name;
        QString data;
    };
    bool SetCookie(const QString& url, const QString& name, const QString& data) override
    {
        writes.append({url, name, data});
        // Refusing the name "refused" lets a test see SetBrowserCookies report failure.
        return name != u"refused";
    }
    void DeleteCachedUrls(const QString& text) override { deleted.append(text); }

    QList<TWrite> writes;
    QStringList deleted;
};

// A fixed clock on the last evening of the year, so adding one day crosses a month and a year end.
const QDateTime kNow(QDate(2024, 12, 31), QTime(23, 4, 5), Qt::UTC);

TEST(BrowserCookiesTest, ExpiryIsOneDayLaterInEnglishGmt)
{
    // Across a month and a year end, with a one-digit day.
    EXPECT_EQ(CookieExpiryText(kNow), u"Wed, 01 Jan 2025 23:04:05 GMT"_s);
    // 01:00 at UTC+8 is 17:00 UTC on 8 March; one day later gives 17:00 GMT on 9 March.
    const QDateTime east(QDate(2024, 3, 9), QTime(1, 0, 0), Qt::OffsetFromUTC, 8 * 3600);
    EXPECT_EQ(CookieExpiryText(east), u"Sat, 09 Mar 2024 17:00:00 GMT"_s);
}

TEST(BrowserCookiesTest, CookieStringPairs)
{
    struct TCase
    {
        const char* name;
        QString cookies;
        QList<QPair<QString, QString>> pairs;
    };
    // Pieces split on ";" with spaces and tabs trimmed. A value keeps every "=" after the first,
    // an empty value or a piece without "=" gives a null value, and an empty trailing piece is
    // dropped.
    const TCase cases[] = {
        {"plain", u"a=1; b=2"_s, {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}},
        {"no space and tabs",
         u"a=1;b=2;\t c=3"_s,
         {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}, {u"c"_s, u"3"_s}}},
        {"value holds =", u"t=x=y==; u="_s, {{u"t"_s, u"x=y=="_s}, {u"u"_s, QString()}}},
        {"trailing separator", u"a=1; "_s, {{u"a"_s, u"1"_s}}},
        {"piece without =", u"flag; a=1"_s, {{u"flag"_s, QString()}, {u"a"_s, u"1"_s}}},
        {"empty", QString(), {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseCookieString(c.cookies), c.pairs) << c.name;
}

TEST(BrowserCookiesTest, SetCookiesWritesEveryPairOrClearsThem)
{
    TRecordingStore store;
    EXPECT_TRUE(
        SetBrowserCookies(store, u"http://www.example.com/"_s, u"a=1; b=two"_s, false, kNow));
    ASSERT_EQ(store.writes.size(), 2);
    EXPECT_EQ(store.writes[0].name, u"a"_s);
    EXPECT_EQ(store.writes[0].data, u"1; Expires=Wed, 01 Jan 2025 23:04:05 GMT"_s);
    EXPECT_EQ(store.writes[1].data, u"two; Expires=Wed, 01 Jan 2025 23:04:05 GMT"_s);

    store.writes.clear();
    EXPECT_TRUE(
        SetBrowserCookies(store, u"http://www.example.com/"_s, u"a=1; b=two"_s, true, kNow));
    ASSERT_EQ(store.writes.size(), 2);
    EXPECT_EQ(store.writes[1].name, u"b"_s);
    EXPECT_EQ(store.writes[1].data, u"; Expires=Wed, 01 Jan 2025 23:04:05 GMT"_s);

    // One refused write makes the whole call report false.
    EXPECT_FALSE(
        SetBrowserCookies(store, u"http://www.example.com/"_s, u"refused=1; c=3"_s, false, kNow));
    // The free function hands the text on to the store's DeleteCachedUrls unchanged.
    DeleteCachedUrls(store, u"login"_s);
    EXPECT_EQ(store.deleted, QStringList{u"login"_s});
}

} // namespace
