/*
 * Builds a generated shop search of the marketplace: page addresses, page HTML with numbered items
 * and a next link, and GBK files of those pages under a served root. ItemsOf runs a page through
 * the same list extraction and record filtering that a list job uses.
 */
#include "common/shop_pages.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

namespace shopharvest::test {

using namespace Qt::StringLiterals;

QString ShopSearchAddress(const QString& host, int page)
{
    const QString first = u"http://"_s + host + u"/search.htm?q=a";
    return page == 1 ? first : first + u"&pageNo=" + QString::number(page);
}

QString ShopSearchPage(const QString& host, int page, int pages, int items)
{
    QString html = u"<div class=\"page-info\">"_s + QString::number(page) + u'/' +
                   QString::number(pages) + u"</div><ul class=\"shop-list\">";
    for (int i = 1; i <= items; ++i) {
        // Ids are page*1000+i, so page 2 with 3 items lists 2001 to 2003, each priced 2.50.
        const QString id = QString::number(page * 1000 + i);
        html += u"<li class=\"item\"><a href=\"//x\"><img></a><a href=\"//item.taobao.com/"
                u"item.htm?id="_s +
                id + u"\">宝贝 " + id + u"</a><strong>￥" + QString::number(page) +
                u".50</strong></li>";
    }
    html += u"</ul><div class=\"pagination\">";
    // Only pages before the last get a next link.
    if (page < pages)
        html += u"<a class=\"next\" href=\"//"_s + host + u"/search.htm?q=a&pageNo=" +
                QString::number(page + 1) + u"\">下一页</a>";
    return html + u"</form>";
}

bool WriteShopPages(const QString& root, const QString& host, int pages, int items,
                    const QSet<int>& missing)
{
    if (!QDir().mkpath(root + u'/' + host))
        return false;
    QStringEncoder gbk("GB18030");
    for (int page = 1; page <= pages; ++page) {
        // Pages in missing are skipped, but the page before one still links to it.
        if (missing.contains(page))
            continue;
        QFile file(root + u'/' + host + u'/' + ShopSearchAddress(host, page).section(u'/', 3));
        const QByteArray bytes = gbk(ShopSearchPage(host, page, pages, items));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

QList<TListRecord> ItemsOf(QStringView page, TAddressKind kind, bool singlePage)
{
    QStringList records = ExtractListRecords(page, kind, singlePage);
    // The test pages stand for pages read over plain HTTP.
    KeepItemRecords(records, u"http://list.example.com/"_s);
    QList<TListRecord> items;
    for (const QString& record : records)
        items.append(ParseListRecord(record));
    return items;
}

} // namespace shopharvest::test
