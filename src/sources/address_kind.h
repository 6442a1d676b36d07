#pragma once

#include <QString>
#include <QStringView>

namespace shopharvest {

// The code that classifies an entered address; it decides how a list job reads its pages.
using TAddressKind = quint8;

namespace AddressKind {
inline constexpr TAddressKind kShopCategory = 1;
inline constexpr TAddressKind kMallShopCategory = 2;
inline constexpr TAddressKind kShopSearch = 3;
inline constexpr TAddressKind kMallShopSearch = 4;
inline constexpr TAddressKind kShop = 5;
inline constexpr TAddressKind kMallShop = 6;
inline constexpr TAddressKind kSearch1 = 7;
inline constexpr TAddressKind kSearch = 8;
inline constexpr TAddressKind kCategoryList = 9;
inline constexpr TAddressKind kCategoryJson = 10;
inline constexpr TAddressKind kMarketAuction = 11;
inline constexpr TAddressKind kWomenswearRecommend = 12;
inline constexpr TAddressKind kPyjamasMarket = 13;
inline constexpr TAddressKind kLoveTag = 14;
inline constexpr TAddressKind kKoubeiDetail = 15;
inline constexpr TAddressKind kPetMarket = 16;
inline constexpr TAddressKind kGlobalBrand = 17;
inline constexpr TAddressKind kDigitalMarket = 18;
inline constexpr TAddressKind kCommentStyle = 19;
inline constexpr TAddressKind kWeddingChannel = 20;
inline constexpr TAddressKind kSportStyle = 21;
inline constexpr TAddressKind kShopRecommendStyle = 22;
inline constexpr TAddressKind kPhoneHall = 23;
inline constexpr TAddressKind kMallList = 24;
inline constexpr TAddressKind kMallSupermarket = 25;
inline constexpr TAddressKind kSingleItem = 26;
inline constexpr TAddressKind kUnrecognised = 27;
inline constexpr TAddressKind kMall3cCategory = 28;
inline constexpr TAddressKind kMall3cSearch = 29;
inline constexpr TAddressKind kUnbrandedMall = 31;
inline constexpr TAddressKind kAffiliateSearch = 34;
inline constexpr TAddressKind kMarketSearch1 = 35;
inline constexpr TAddressKind kHotSale = 36;
inline constexpr TAddressKind kDailyBargain = 37;
inline constexpr TAddressKind kUnreadableMarket = 39;
} // namespace AddressKind

// Typed or scraped text in the canonical address form: entities decoded, spaces and fragments
// removed, a scheme put in front, tracking tags dropped. An "https://" address keeps its
// scheme.
QString NormalizeAddress(QStringView text);
// The kind of a normalised address; pure, nothing is fetched. An "https://" address is
// classified as its "http://" form.
TAddressKind ClassifyAddress(QStringView address);
bool IsItemAddress(QStringView address);
// The name that the log line starting a list job shows.
QString AddressKindName(TAddressKind kind);
// Shop pages (kinds 1 to 6) share one extractor, may be redirected and have their items
// counted per page.
bool IsShopFamily(TAddressKind kind);
// Kinds whose pages the marketplace shows only to a logged-in user: while the current list is
// of such a kind, requests to marketplace hosts carry the login cookie.
bool NeedsLoginCookie(TAddressKind kind);
// Single items, unrecognised addresses and unreadable market pages start no list job.
bool StartsListJob(TAddressKind kind);

// The kind that governs the rest of a list job once its first page has been read: a Tmall
// list whose title names the supermarket is read as a supermarket list, and a category list
// that answered with HTML instead of its JSON is read as a plain category list. Other kinds
// stay as they are.
TAddressKind ReclassifyAfterFirstPage(TAddressKind kind, QStringView firstPage);

} // namespace shopharvest
