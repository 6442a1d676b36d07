#pragma once

#include "sources/address_kind.h"

namespace shopharvest {

// Where a kind's list page keeps its items, its page numbers and its pager, and how page N of
// the list is addressed. Both the page stepping and the list extraction read this table, so
// a kind's layout lives in one place. Patterns are written with host tokens; a null pattern
// means "not used by this kind".

// How the items are cut out of the region.
enum class TRecordShape
{
    Shop,              // the shop family's two layouts
    PriceAndLinkTitle, // price part, then the link/title part of the block
    PriceTemplate,     // the link/title part inside the price pattern's template
    SeparateFields,    // price, link and title each read from the block on its own
    MallProducts,      // kind 24: scheme-less links of the title piece
    Unbranded,         // kind 31: first link, second anchor text
    Search,            // kind 8: its JSON page data or its HTML layouts
    Affiliate,         // kind 34: two price layouts
    Boutique,          // kind 17: two item layouts
};

// Markers turn each item's opening tag into a text that a lazy block pattern can end on.
enum class TMarkers
{
    None,
    Product,
    ListItem,
    Item,
    FoodItem,
    UnbrandedProduct
};

// How the current page and the total of pages are read.
enum class TCountRule
{
    ShopPair,     // pair of page-info, else of ui-page-s-len
    Pair,         // pair of the current pattern
    Separate,     // current and total patterns, read leniently
    JumpBox,      // value inside "到第...>", total pattern on the page
    JumpBoxMax,   // value and total both inside "到第...>"
    Search,       // kinds 8, 25, 34: page-cur, page-info or bx-config
    Womenswear,   // kind 12: item count div 40 + 1, at most 100
    Pyjamas,      // kind 13
    LoveTag,      // kind 14: item count div 20 + 1
    CommentStyle, // kind 19: item count div 20 + 1, at most 100
    Wedding,      // kind 20: page number from the address
    HotSale,      // kind 36: total 100
    Bargain,      // kind 37
};

// How a pager link found on the page is finished into the next-page template.
enum class TFinish
{
    Plain,            // shop family and the rest: tycategory for kinds 5 and 6, spaces of keyword
    HostFromOffset,   // page size from the offset, host part in front
    PrefixFromOffset, // page size from the offset, finishPrefix in front
    PrefixOnly,       // finishPrefix in front
    HostOnly,         // host part in front
    HostFixedSize,    // fixedPageSize, host part in front
    PathFromOffset,   // page size from the offset, the address before "?" in front
    Mall3c,           // page size from the 3c path number
    Pyjamas,          // partner-search page address
    DotComSlash,      // the address up to ".com/" in front
    DotHtml,          // the address up to ".html" in front
    JsonPageSize,     // page size from the page's "pageSize"
};

// Which parameter of the template addresses page N.
enum class TPageParam
{
    ShopPageNo, // pageNum or pageNo
    Offset,     // &s= (N - 1) * page size
    OffsetYp4p, // &s= and &yp4p_page=
    Yp4p,       // &yp4p_page=
    P,          // &p=N
    Page,       // page=N
    PageNO,     // pageNO=N
    Current,    // current=N
    Mall3cList, // l/...-N
    Mall3cSearch,
};

struct TListLayout
{
    TAddressKind kind = 0;
    // Extraction.
    const char16_t* region = nullptr; // group 1; null: the whole page
    const char16_t* regionFallback = nullptr;
    TMarkers markers = TMarkers::None;
    TRecordShape shape = TRecordShape::Shop;
    const char16_t* block = nullptr;
    const char16_t* inner = nullptr;     // the first-level piece that holds the link
    const char16_t* linkTitle = nullptr; // gives href="..." title="..."
    const char16_t* price = nullptr;
    const char16_t* link = nullptr;  // SeparateFields
    const char16_t* title = nullptr; // SeparateFields
    // Page counting.
    TCountRule count = TCountRule::ShopPair;
    const char16_t* currentPage = nullptr;
    const char16_t* totalPages = nullptr;
    // Next pages.
    const char16_t* pager = nullptr; // null: no pager is read (template from the address)
    TFinish finish = TFinish::Plain;
    const char16_t* finishPrefix = nullptr;
    int fixedPageSize = 0;
    TPageParam pageParam = TPageParam::ShopPageNo;
};

// The layout of a kind; kinds without their own layout read as the shop family.
const TListLayout& ListLayout(TAddressKind kind);

} // namespace shopharvest
