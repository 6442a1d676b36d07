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

// The steps of the redirection, as the worker logs them.
enum class TRedirectStep
{
    ToAllItems,      // leaving a shop page for its all-items page
    AllItemsReached, // with the all-items address
    ToNickList,      // leaving a shop page for the seller's nick list
    NickListReached, // with the nick-list address
};
// The log text of a step (the worker puts its time and name in front).
QString RedirectStepLog(TRedirectStep step, QStringView address);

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
// succeeds, so a failed attempt leaves the user's address for the next one. onStep is told
// each step, the reached ones with their address.
bool RedirectShopAddress(
    TShopListStart& start, bool singlePage, const TFirstPageReader& readFirstPage,
    const std::function<void(TRedirectStep step, const QString& address)>& onStep, QString& error);

} // namespace shopharvest
