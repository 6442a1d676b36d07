/*
 * Builds, on first use, a table of 256 list-page layouts indexed by address kind, and hands out
 * its rows by reference through ListLayout. Every row starts as the shop-family layout, in which
 * only the kind and a pager pattern are set. The set lambda then replaces whole rows for the kinds
 * with their own markup. Designated initialisers leave every field they don't name at the header's
 * default: a null pattern, no markers, the Shop shape, the ShopPair count, the Plain finish and
 * ShopPageNo. Patterns keep host tokens such as ⟨market⟩, and the stepping code expands them when
 * it uses them.
 */
#include "sources/list_layout.h"

#include <array>

namespace shopharvest {

namespace {

using namespace AddressKind;

// Group 1 is the heading's inner markup. The PriceAndLinkTitle rows use it as their inner piece,
// the first-level piece that holds the link, before the anchor is read from it.
constexpr const char16_t* kH3 = u"<h3.*?>(.*?)</h3>";
// Group 1 is the href and group 2 the anchor text. The lazy quantifiers make it match the first
// anchor that carries an href and stop at the first closing anchor after it.
constexpr const char16_t* kAnchor = u"<a.*?href=\"(.+?)\".*?>(.*?)</a>";
// Group 1 runs from the page-bottom marker to the first closing div, so the pager piece holds only
// the markup before that div.
constexpr const char16_t* kPageBottom = u"page-bottom(.*?)</div>";
// This pagination pager is shared by the digital market, pet market and shop-recommend rows, and
// ends the same way at the first closing div.
constexpr const char16_t* kPagination = u"class=\"pagination\"(.*?)</div>";
// Captures the text of the first em element up to the next tag. The category group, the
// comment-style row and the sport-style row read their price with it.
constexpr const char16_t* kEm = u"<em.*?>(.*?)<";
// The JumpBox rows read their total with this pattern over the whole page, not only inside the
// jump box. Only a run of digits is captured between the two characters.
constexpr const char16_t* kJumpCount = u"共(\\d+)页";

// This is the default row, so every field except kind and pager keeps its header default. Kinds
// never passed to set read their pages this way.
TListLayout ShopFamily(TAddressKind kind)
{
    TListLayout layout;
    layout.kind = kind;
    // The shop pager is cut from the "pagination" marker to the first closing form tag rather than
    // a div. PagerPiece reads this pattern for every kind except kSearch, and NextLinkOfPager then
    // looks for a next-page mark inside it.
    layout.pager = u"\"pagination\"(.*?)</form>";
    return layout;
}

// Built once; every kind the classification gives has a row (the shop family by default).
std::array<TListLayout, 256> BuildLayouts()
{
    // The loop fills all indices 0 to 255, so any kind used as an index finds a row. Kinds handled
    // below simply overwrite theirs.
    std::array<TListLayout, 256> layouts;
    for (int kind = 0; kind < 256; ++kind)
        layouts[size_t(kind)] = ShopFamily(TAddressKind(kind));
    // set stamps the kind into the layout before storing it, so the initialisers below never name
    // .kind. It replaces the whole row, so a field an initialiser leaves out takes the header
    // default, not the shop-family pager. For example, kSearch ends up with a null pager.
    const auto set = [&layouts](TAddressKind kind, TListLayout layout) {
        layout.kind = kind;
        layouts[kind] = layout;
    };

    set(kSearch1, {.region = u"id=\"list:content\"(.*?)\"page-bottom\"",
                   .shape = TRecordShape::PriceAndLinkTitle,
                   .block = u"(<h3.*?>.*?class=\"price\">.*?<em>.*?</em>)",
                   .inner = kH3,
                   .linkTitle = kAnchor,
                   .price = u"class=\"price\">.*?<em>(.*?)<",
                   .count = TCountRule::ShopPair,
                   .pager = kPageBottom,
                   .finish = TFinish::PrefixFromOffset,
                   .finishPrefix = u"http://search1.⟨market⟩.com",
                   .pageParam = TPageParam::Offset});
    set(kSearch, {.shape = TRecordShape::Search,
                  .count = TCountRule::Search,
                  .finish = TFinish::PrefixFromOffset,
                  .finishPrefix = u"http://search.⟨market⟩.com",
                  .pageParam = TPageParam::Offset});
    // These three kinds share one HTML layout. Items sit between J_ListContent and page-bottom,
    // with list:content as the fallback region. Blocks are cut on the list-item markers, and the
    // page size is learnt from the offset in the pager link.
    for (TAddressKind kind : {kCategoryList, kMarketSearch1, kDigitalMarket}) {
        set(kind, {.region = u"id=\"J_ListContent\"(.*?)\"page-bottom\"",
                   .regionFallback = u"id=\"list:content\"(.*?)\"page-bottom\"",
                   .markers = TMarkers::ListItem,
                   .shape = TRecordShape::PriceAndLinkTitle,
                   .block = u"class=\"list-item\"(.*?)id=\"list-item\"",
                   .inner = kH3,
                   .linkTitle = kAnchor,
                   .price = kEm,
                   .count = TCountRule::JumpBox,
                   .currentPage = u"value=\"(\\d+)\"",
                   .totalPages = kJumpCount,
                   .pager = kPageBottom,
                   .finish = TFinish::HostFromOffset,
                   .pageParam = TPageParam::Offset});
    }
    // The digital market reads its pages by its own attributes and pager.
    layouts[kDigitalMarket].count = TCountRule::Separate;
    // These overrides must follow the loop, because set replaces the whole row. Changing fields
    // afterwards keeps the shared extraction patterns and alters only the counting, pager and
    // finish.
    layouts[kDigitalMarket].currentPage = u"data-current-page-no=\"(\\d+)\"";
    layouts[kDigitalMarket].totalPages = u"data-max-page=\"(\\d+)\"";
    layouts[kDigitalMarket].pager = kPagination;
    // HostOnly leaves pageSize untouched. That fits the Page parameter below, since PageAddress
    // writes page=N and never uses the page size.
    layouts[kDigitalMarket].finish = TFinish::HostOnly;
    // The digital market's template is rewritten by page=N, whereas the two kinds it shares the
    // loop with use the &s= item offset.
    layouts[kDigitalMarket].pageParam = TPageParam::Page;

    set(kCategoryJson, {.shape = TRecordShape::SeparateFields,
                        .block = u"(\"tip\".*?)\"icon\"",
                        .price = u"\"currentPrice\":\"(.*?)\"",
                        .link = u"\"commendHref\":\"(.*?)\"",
                        .title = u"\"tip\":\"(.+?)\"",
                        .count = TCountRule::Separate,
                        .currentPage = u"\"currentPage\":\"(\\d+)\"",
                        .totalPages = u"\"totalPage\":\"(\\d+)\"",
                        .finish = TFinish::JsonPageSize,
                        .pageParam = TPageParam::Offset});
    set(kMarketAuction, {.shape = TRecordShape::SeparateFields,
                         .block = u"(\"itemId\".*?\"link\":\".*?\")",
                         .price = u"\"price\":\"(.*?)\"",
                         .link = u"\"link\":\"(.*?)\"",
                         .title = u"\"title\" : \"(.+?)\"",
                         .count = TCountRule::Separate,
                         .currentPage = u"\"currentPage\":\"(\\d+)\"",
                         .totalPages = u"\"pageSize\":\"(\\d+)\"",
                         .pageParam = TPageParam::Page});
    set(kWomenswearRecommend, {.shape = TRecordShape::PriceTemplate,
                               .block = u"<li class=\"list_li\">(.*?)<div class=\"check\">",
                               .inner = nullptr,
                               .linkTitle = u"<div class=\"link\"><a.*?href=\"(.+?)\".*?>(.*?)</a>",
                               .price = u"<span class=\"t_01\">(.*?)</span>",
                               .count = TCountRule::Womenswear,
                               .currentPage = u"class=\"nowpage\"><span>(\\d+)</span>",
                               .totalPages = u"\"结果.*?class=\"c_2\">(\\d+)<",
                               .pager = u"<div class=\"pagelink\">(.*?)</div>",
                               .finish = TFinish::PrefixOnly,
                               .finishPrefix = u"http://imagine.⟨partner-search⟩.com",
                               .pageParam = TPageParam::PageNO});
    set(kPyjamasMarket, {.shape = TRecordShape::PriceTemplate,
                         .block = u"<div class=\"product\">(.*?)<div class=\"tail\">",
                         .linkTitle = u"<div class=\"title\"><a.*?href=\"(.+?)\".*?>(.*?)</a>",
                         .price = u"<div class=\"sale\">.*?>(.*?)<",
                         .count = TCountRule::Pyjamas,
                         .currentPage = u"class=\"nowpage\"><span>(\\d+)</span>",
                         .totalPages = u"title=\"(\\d+)\"",
                         .pager = u"<div class=\"pagelink\">(.*?)</div>",
                         .finish = TFinish::Pyjamas,
                         .pageParam = TPageParam::PageNO});
    set(kLoveTag, {.shape = TRecordShape::SeparateFields,
                   .block = u"(\"imgShowUrl\".*?\"price\":\".*?\")",
                   .price = u"\"price\":\"(.*?)\"",
                   .link = u"\"marketUrl\":\"(.*?)\"",
                   .title = u"\"title\":\"(.+?)\"",
                   .count = TCountRule::LoveTag,
                   .currentPage = u"\"currentPage\":(\\d+)",
                   .totalPages = u"\"totalItemNum\":(\\d+)",
                   .pageParam = TPageParam::Page});
    set(kKoubeiDetail, {.markers = TMarkers::ListItem,
                        .shape = TRecordShape::PriceAndLinkTitle,
                        .block = u"class=\"list-item\"(.*?)id=\"list-item\"",
                        .inner = kH3,
                        .linkTitle = kAnchor,
                        .price = u"&yen;(.*?)<",
                        .count = TCountRule::Separate,
                        .currentPage = u"class=\"num current\".*?data-page=\"(\\d+)\"",
                        .totalPages = u"id=\"totalPage\".*?value=\"(\\d+)\"",
                        .pageParam = TPageParam::P});
    set(kPetMarket, {.region = u"class=\"main-box\"(.*?)class=\"pagination\"",
                     .shape = TRecordShape::PriceTemplate,
                     .block = u"class=\"fall-atom-wrap\"(.*?)class=\"place\"",
                     .linkTitle = kAnchor,
                     .price = u"class=\"price brief-left\">&yen;(.*?)<",
                     .count = TCountRule::JumpBox,
                     .currentPage = u"value=\"(\\d+)\"",
                     .totalPages = kJumpCount,
                     .pager = kPagination,
                     .finish = TFinish::HostFixedSize,
                     .fixedPageSize = 20,
                     .pageParam = TPageParam::Page});
    set(kGlobalBrand, {.shape = TRecordShape::Boutique,
                       .count = TCountRule::Separate,
                       .currentPage = u"class=\"dpl-paginator-curr\">(.*?)</span>",
                       .totalPages = kJumpCount,
                       .pageParam = TPageParam::Page});
    set(kCommentStyle, {.region = u"id=\"itemlist\"(.*?)id=\"pagination\"",
                        .markers = TMarkers::Item,
                        .shape = TRecordShape::SeparateFields,
                        .block = u"class=\"item\"(.*?)id=\"item\"",
                        .price = kEm,
                        .link = u"<a.*?href=\"(.+?)\".*?>",
                        .title = u"<(img|IMG).*?title=\"(.+?)\".*?>",
                        .count = TCountRule::CommentStyle,
                        .currentPage = u"<span class=\"current\">(\\d+)<",
                        .totalPages = u"分类下共有.*?宝贝(\\d+)",
                        .pager = u"id=\"pagination\"(.*?)</div>",
                        .finish = TFinish::HostFixedSize,
                        .fixedPageSize = 20,
                        .pageParam = TPageParam::Offset});
    set(kWeddingChannel, {.shape = TRecordShape::SeparateFields,
                          .block = u"\"itemJson\":\\{(.*?)\\}",
                          .price = u"\"price\":(.*?),",
                          .link = u"\"itemId\":(\\d+)",
                          .title = u"\"title\":\"(.+?)\"",
                          .count = TCountRule::Wedding,
                          .currentPage = u"page=(\\d+)",
                          .totalPages = u"\"totalPage\":(\\d+),",
                          .pageParam = TPageParam::Page});
    set(kSportStyle, {.region = u"<ul class=\"itemlist(.*?)id=\"pagination\"",
                      .shape = TRecordShape::SeparateFields,
                      .block = u"<li class=\"item-wrap\">(.*?)</li>",
                      .price = kEm,
                      .link = u"<a.*?href=\"(.+?)\".*?>",
                      .title = u"<(img|IMG).*?title=\"(.+?)\".*?>",
                      .count = TCountRule::JumpBoxMax,
                      .currentPage = u"value=\"(\\d+)\"",
                      .totalPages = u"data-max=\"(\\d+)\"",
                      .fixedPageSize = 40,
                      .pageParam = TPageParam::OffsetYp4p});
    set(kShopRecommendStyle, {.region = u"class=\"food-items(.*?)class=\"pagination\"",
                              .markers = TMarkers::FoodItem,
                              .shape = TRecordShape::PriceAndLinkTitle,
                              .block = u"class=\"item\"(.*?)id=\"item\"",
                              .inner = kH3,
                              .linkTitle = kAnchor,
                              .price = u"<em>(.*?)<",
                              .count = TCountRule::JumpBox,
                              .currentPage = u"value=\"(\\d+)\"",
                              .totalPages = kJumpCount,
                              .pager = kPagination,
                              .finish = TFinish::HostFixedSize,
                              .fixedPageSize = 99,
                              .pageParam = TPageParam::Offset});
    set(kPhoneHall, {.region = u"id=\"T_ExpandBd\"(.*?)</tbody>",
                     .shape = TRecordShape::PriceAndLinkTitle,
                     .block = u"<tr>(.*?)</tr>",
                     .linkTitle = kAnchor,
                     .price = u"class=\"price\">(.*?)<",
                     .count = TCountRule::Separate,
                     .currentPage = u"class=\"current\".*?>(\\d+)<",
                     .totalPages = u"id=\"total-pages\">(\\d+)<",
                     .pager = u"id=\"page2\"(.*?)</div>",
                     .finish = TFinish::DotHtml,
                     .pageParam = TPageParam::Current});
    set(kMallList, {.region = u"\"J_ItemList\"(.*?)class=\"ui-page\"",
                    .regionFallback = u"\"j_itemlist\"(.*?)class=\"ui-page\"",
                    .markers = TMarkers::Product,
                    .shape = TRecordShape::MallProducts,
                    .block = u"product>(.*?)<product",
                    .count = TCountRule::Pair,
                    .currentPage = u"ui-page-s-len\">(.*?)<",
                    .pager = u"\"ui-page\"(.*?)</div>",
                    .finish = TFinish::PathFromOffset,
                    .pageParam = TPageParam::Offset});
    set(kMallSupermarket, {.region = u"\"J_ProductList\"(.*?)\"list-bottom\"",
                           .regionFallback = u"\"listItem\"(.*?)\"J_bottomPage\"",
                           .markers = TMarkers::Product,
                           .shape = TRecordShape::PriceAndLinkTitle,
                           .block = u"product>(.*?)<product",
                           .inner = u"<h3.*?>(.*?)</h3>",
                           .linkTitle = kAnchor,
                           .price = u"\"ui-price\".*?<strong>(.*?)<",
                           .count = TCountRule::Search,
                           .pager = kPageBottom,
                           .finish = TFinish::PathFromOffset,
                           .pageParam = TPageParam::Offset});
    // The 3c category and 3c search rows differ only in pageParam. Both learn the page size from
    // the number in the 3c path, and PageAddress rewrites the number at the end of the l/ or s/
    // path segment rather than a query parameter. The optional second group of the price pattern
    // drops the upper half of a price range: "12.00-15.00<" gives "12.00".
    for (TAddressKind kind : {kMall3cCategory, kMall3cSearch}) {
        set(kind, {.region = u"<ul class=\"list-view-thumb\">(.*?)</ul>",
                   .shape = TRecordShape::PriceAndLinkTitle,
                   .block = u"<dl>(.*?)</dl>",
                   .inner = u"<h4>(.*?)</h4>",
                   .linkTitle = kAnchor,
                   .price = u"class=\"price\">.*?>(.*?)(-.*?)?<",
                   .count = TCountRule::JumpBox,
                   .currentPage = u"value=\"(\\d+)\"",
                   .totalPages = kJumpCount,
                   .pager = kPageBottom,
                   .finish = TFinish::Mall3c,
                   .pageParam = kind == kMall3cCategory ? TPageParam::Mall3cList
                                                        : TPageParam::Mall3cSearch});
    }
    set(kUnbrandedMall, {.region = u"\"list-content ks-clear\"(.*?)\"list-bottom ks-clear\"",
                         .markers = TMarkers::UnbrandedProduct,
                         .shape = TRecordShape::Unbranded,
                         .block = u"product>(.*?)<product",
                         .price = u"class=\"now-price\"><em>(.*?)<",
                         .count = TCountRule::Pair,
                         .currentPage = u"page-skip\">(.*?)<",
                         .pager = u"\"list-bottom ks-clear\"(.*?)</div>",
                         .finish = TFinish::PrefixFromOffset,
                         .finishPrefix = u"http://list.lp.⟨market⟩.com/search.htm",
                         .pageParam = TPageParam::Offset});
    set(kAffiliateSearch, {.region = u"id=\"list-content\"(.*?)class=\"pagination\"",
                           .regionFallback = u"class=\"tb-content\"(.*?)结果内容",
                           .shape = TRecordShape::Affiliate,
                           .inner = kH3,
                           .linkTitle = kAnchor,
                           .count = TCountRule::Search,
                           .pager = u"<div class=\"tb-pagination\">(.*?)</div>",
                           .finish = TFinish::PrefixFromOffset,
                           .finishPrefix = u"http://s8.⟨market⟩.com",
                           .pageParam = TPageParam::Offset});
    set(kHotSale, {.region = u"id=\"list:content\"(.*?)\"page-bottom\"",
                   .shape = TRecordShape::PriceAndLinkTitle,
                   .block = u"(<h3.*?>.*?class=\"price\">.*?<em>.*?</em>)",
                   .inner = kH3,
                   .linkTitle = kAnchor,
                   .price = u"class=\"price\">.*?<em>(.*?)<",
                   .count = TCountRule::HotSale,
                   .currentPage = u"class=\"page-cur\">(\\d+)<",
                   .pager = kPageBottom,
                   .finish = TFinish::DotComSlash,
                   .pageParam = TPageParam::Yp4p});
    set(kDailyBargain, {.region = u"class=\"filter-list-detail\"(.*?)</ul>",
                        .shape = TRecordShape::PriceAndLinkTitle,
                        .block = u"<li(.*?)</li>",
                        .inner = u"<dd class=\"title\">(.*?)</dd>",
                        .linkTitle = kAnchor,
                        .price = u"<strong>(.*?)<",
                        .count = TCountRule::Bargain,
                        .currentPage = u"\"page-cur\">(\\d+)<",
                        .totalPages = u"<div class=\"paginator\">(.*?)</div>",
                        .pager = u"<div class=\"paginator\">(.*?)</div>",
                        .pageParam = TPageParam::P});
    // Returned by value. The static in ListLayout holds it for the rest of the program, so this
    // function runs once.
    return layouts;
}

} // namespace

// The table is a function-local static, so C++ builds it exactly once, even when several threads
// make the first call together. The returned reference stays valid for the life of the program.
const TListLayout& ListLayout(TAddressKind kind)
{
    static const std::array<TListLayout, 256> layouts = BuildLayouts();
    // The kind itself is the index. A kind never passed to set returns the shop-family row made in
    // the first loop.
    return layouts[kind];
}

} // namespace shopharvest
