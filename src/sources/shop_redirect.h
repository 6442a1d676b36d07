#pragma once

#include <functional>

#include <QString>
#include <QStringView>

#include "sources/address_kind.h"
#include "sources/page_stepping.h"

namespace shopharvest {

// True when the page holds no item list (none of the list markers of shop pages).
bool IsNotListPage(QStringView page);

// A new address for the list job, or the reason there is none.
struct TRedirect
{
    QString address;
    QString error;
    bool Ok() const { return !address.isEmpty(); }
};

// The shop's all-items page, from the page's category menu or the shop's address.
TRedirect RedirectToAllItems(QStringView page, QStringView oldAddress);
// The marketplace list of the seller's items, by the nick the page names (kind 10).
TRedirect RedirectByNick(QStringView page);

// Log texts of the redirection (the worker puts its time and name in front).
inline constexpr char16_t kToAllItemsLog[] =
    u" 需要将地址跳转，正在从“店铺地址”跳转到“所有宝贝”页面...";
inline constexpr char16_t kToNickListLog[] =
    u" 需要将地址跳转，正在从“所有宝贝”跳转到“淘宝分类列表地址”...";
QString AllItemsRedirectedLog(QStringView address);
QString NickListRedirectedLog(QStringView address);

// What a first-page attempt reads after the redirection: the address and kind that govern
// the rest of the job and the page to count and extract.
struct TShopListStart
{
    QString address;
    TAddressKind kind = 0;
    QString page;
};

// Runs the shop redirection on a first page: a shop home that is no list moves to its
// all-items page, and a shop page that still holds no list to the seller's nick list. start
// holds the attempt's address, kind and page, and is changed only when the whole step
// succeeds, so a failed attempt leaves the user's address for the next one. onRedirected
// tells the front end the new address with its log line.
bool RedirectShopAddress(
    TShopListStart& start, bool singlePage, const TFirstPageReader& readFirstPage,
    const std::function<void(const QString& log, const QString& address)>& onRedirected,
    const std::function<void(const QString& log)>& log, QString& error);

} // namespace shopharvest
