#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "sources/list_extraction.h"

namespace shopharvest::test {

// A shop search of the marketplace as a generated list: page N of a shop host shows items
// N*1000+1 ... "宝贝 <id>" at N.50, with its page count and the link to the next page.
QString ShopSearchAddress(const QString& host, int page);
QString ShopSearchPage(const QString& host, int page, int pages, int items);

// Writes every page of such a shop, GBK as the marketplace serves it, below root as the sample
// marketplace serves files (root/host/path); pages in missing are left out. False when a file
// could not be written.
bool WriteShopPages(const QString& root, const QString& host, int pages, int items,
                    const QSet<int>& missing = {});

// The item records a list page gives, as a list job stores them.
QList<TListRecord> ItemsOf(QStringView page, TAddressKind kind, bool singlePage = false);

} // namespace shopharvest::test
