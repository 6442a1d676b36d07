#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "sources/address_kind.h"
#include "support/money.h"

namespace shopharvest {

// One item as a list page shows it, read back out of its list record.
struct TListRecord
{
    QString link;
    QString priceText;
    TMoney price;  // 0 when the price text is no plain number
    QString title; // cleaned; "待定" when the page gave none
};

// The page cut into list records (price="..." href="..." title="..."), one per item block
// of the kind's layout, in page order. A block that yields nothing still gives an empty line.
QStringList ExtractListRecords(QStringView page, TAddressKind kind, bool singlePage);
// Drops the records whose link is no item address and puts the normalised link in the others;
// a link without a scheme takes that of pageAddress, the list page's own address. What is
// left is the page's row count.
void KeepItemRecords(QStringList& records, QStringView pageAddress);
// titleRule, when given, is the user's character replacement for item titles.
TListRecord ParseListRecord(QStringView record,
                            const std::function<QString(const QString&)>& titleRule = {});
// Entities, escapes, marketplace suffixes and tags removed, white space folded. With
// protectKatakana the 26 voiced katakana are kept as "j" and their code ("ガ" as "j30AC");
// without it such codes become the characters again and quotes are doubled.
QString CleanListTitle(QStringView title, bool protectKatakana);
// The same for the title of an item page: the characters themselves, quotes left as they are.
QString CleanPageTitle(QStringView title);
// A list title as the item list stores it, the way a person reads it (the log, the grid, the
// list exports): the codes of the voiced katakana ("j30AC") are the characters again. The item
// list itself keeps the stored form.
QString ListTitleShown(QStringView storedTitle);

} // namespace shopharvest
