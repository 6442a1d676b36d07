#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "market_world.h"
#include "world_images.h"

// The inside of the generated marketplace: its items, its lists and the page layouts that
// show them. Built once by TMarketWorld and read-only afterwards.
namespace shopharvest::market::world {

// A request as the world's routes read it: the host in lower case without port, the path
// and the query's pairs with their values as sent (percent escapes in place).
struct TRequestView
{
    std::string method;
    std::string url; // as the client wrote it
    std::string host;
    std::string path;
    std::string body;
    std::string cookie;                                      // the Cookie header
    std::vector<std::pair<std::string, std::string>> params; // raw values

    std::optional<std::string> Raw(const std::string& name) const;
    // The value percent-decoded, "+" as a space.
    std::optional<std::string> Value(const std::string& name) const;
    int Int(const std::string& name, int fallback) const;
};

TRequestView ViewOf(const TMarketRequest& request);
// The name=value pairs of a query or a form body, values as written.
std::vector<std::pair<std::string, std::string>> FormPairs(std::string_view text);

// A page in UTF-8 as the marketplace sends it: as it is (utf8) or in GBK, the content type
// naming the charset. A text without GBK form answers 500.
TMarketAnswer Encoded(const std::string& utf8Body, bool utf8, const std::string& mime,
                      int status = 200);
// A bare HTML page whose meta names the charset it will be sent in.
std::string PlainPage(const std::string& title, const std::string& body, bool utf8 = false);

// How an item's link is written on a list page.
enum class TLinkStyle
{
    Plain,    // http://item.../item.htm?id=N
    NoScheme, // //item.../item.htm?id=N
    Tracked,  // a click-tracking address that carries the item address at its end
    WithSpm,  // the item address with a tracking parameter after the id
};

// What a range price ("59.00-79.00") turns into when the list's layout reads it.
enum class TRange
{
    None,       // the list shows no ranges
    StoredZero, // the whole text is read: no number, stored as 0
    Lower,      // the layout reads the part before "-"
};

struct TItem
{
    long long id = 0;
    bool mall = false; // a Tmall item (detail host) instead of a Taobao one
    TLinkStyle style = TLinkStyle::Plain;
    std::vector<std::string> words; // the title as the shopper reads it, word by word
    long long cents = 0;
    long long highCents = 0; // the upper end of a range price; 0 without range
    // Lists whose pages link items by a path of their own host set both.
    std::string hrefOverride; // as written on the page
    std::string linkOverride; // as the reader completes it

    std::string Title() const;
    // The item address a correct reader keeps.
    std::string Link() const;
    // The link as an HTML attribute value (ampersands as entities).
    std::string HtmlHref() const;
    // The link as a JSON string value (plain ampersands).
    std::string JsonHref() const;
    // The price as the page shows it: "59.00" or "59.00-79.00".
    std::string PriceText() const;
};

struct TList;
using TRenderer =
    std::function<std::string(const TList& list, int page, const std::vector<TItem>& items)>;

struct TList
{
    std::string id;
    std::string entry; // as the user types it
    int kind = 0;      // the kind the entry classifies as
    std::string note;  // how the reader reaches the list when it is not simply the entry
    std::vector<std::vector<TItem>> pages;
    TRange range = TRange::None;
    bool utf8 = false; // served as UTF-8; otherwise GBK
    std::string mime = "text/html";
    TRenderer render;
    // The href of page n as this list's pager writes it (HTML, entities in place).
    std::function<std::string(int n)> pagerLink;
    // Layout details that some renderers need.
    std::string title;     // the page's <title>
    std::string marker;    // a layout variant
    int declaredItems = 0; // the item count the page claims
    int unit = 0;          // items per page as the page's offsets count them
    std::map<int, TPageFault> faults;

    int PageCount() const { return int(pages.size()); }
    // The items of page n with its fault applied.
    std::vector<TItem> ItemsOf(int n) const;
    TPageFault FaultOf(int n) const;
};

// The price a correct reader stores for the item on this list, as text.
std::string StoredPrice(const TItem& item, TRange range);

// What an item's own address answers with.
enum class TItemPageKind
{
    OnSale,
    Delisted, // the page still shows the item, with the delisted notice
    Snapshot, // a trade snapshot: no id marker, the description inline
    Missing,  // 404
    Foreign,  // 302 to a page outside the marketplace
};

// How the address a user adds leads to the item page. The items reached this way are linked
// from no list: they are added as single item addresses.
enum class TItemJump
{
    None,        // the address is the item page
    Featured,    // re.taobao.com/eauction: the item's link follows class="featuredTitle"
    AiFeatured,  // detail.ai.taobao.com/iauction: the link follows id="aitaobao_featuredItem"
    GroupBuy,    // detail.ju.taobao.com/home.htm?id=<group-buy id>: a link to the Taobao item
    GroupBuyTg,  // ju.taobao.com/tg/home.htm?id=<group-buy id>: the same
    TmallScript, // the Taobao address's page moves the browser to detail.tmall.com by script
    MealScript,  // the same to meal.taobao.com, which serves the Taobao page
    Foreign,     // the Taobao address answers 302 to www.example.com
};

// Where an item page writes a field; each page uses exactly one source per field, so that
// the first source a reader tries that the page has is the one it must read.
enum class TTitleSource
{
    BidForm,      // the hidden title input of the J_FrmBid form
    ScriptJson,   // "title":"..." in the page's script data
    DetailHeader, // the h3 of the tb-detail-hd header, sometimes inside a link
    MainTitle,    // the data-title of the tb-main-title element
};

enum class TPriceSource
{
    DefaultPrice,  // "defaultItemPrice":"..."
    StrPrice,      // the tb-rmb-num of J_StrPrice
    StrPriceRange, // the same holding "12.00 - 15.00"
    AvgPrice,      // "avgPrice":N in hundredths
    FixedPrice,    // the em after 一口价 (snapshots)
};

enum class TQuantitySource
{
    Json,         // "quantity":N
    SingleQuoted, // 'quantity':N
    SpanStock,    // the J_SpanStock element
    None,
};

enum class TNickSource
{
    BidInput,     // the seller_nickname input
    ScriptQuoted, // sellerNick:"..."
    ScriptSpaced, // sellerNick : '...'
    WangWang,     // data-nick of the chat button
    SellerObject, // "seller":{..."n":"..."}
};

// How an item page writes its gallery of thumbnails.
enum class TGalleryForm
{
    ThumbSrc,     // J_UlThumb: <img src="...">
    ThumbDataSrc, // J_UlThumb: <img data-src="..."> (pages of later years)
    LazyLoad,     // J_UlThumb: the first thumbnail's src, the others data-ks-lazyload; the
                  // booth image J_ImgBooth shows the first picture
    Background,   // J_UlThumb: background(-image):url(...) styles
    ThumPic,      // Tmall's J_thumpic list: <img src="..."> with <li class="sel"> first
};

// One picture of an item's gallery.
struct TGalleryImage
{
    std::string file;  // the original's address as a downloader asks it (scheme-less: https)
    std::string shown; // the thumbnail as the page writes it: scheme, size and format tails
    TImageFile image;  // the original's content; a sized file has exactly its label's size
    bool originalMissing = false; // the original answers 404: the sized files answer
    bool failsOnce = false;       // the file that answers fails its first request (503)
};

// One image a description refers to.
struct TDescriptionImage
{
    std::string address; // as the description writes it
    std::string type;    // jpg png gif bmp webp none bad huge (see market_world.h)
    TImageFile image;
    bool served = true; // false: the address answers 404
};

struct TSeller
{
    std::string nick;
    long long shopId = 0;
    long long userId = 0;
};

// An item as its own page shows it; built once per item from the item and the seed.
struct TItemPage
{
    TItem item;
    TItemPageKind kind = TItemPageKind::OnSale;
    TSeller seller;
    TTitleSource titleSource = TTitleSource::ScriptJson;
    bool headerLink = false; // the header's h3 holds the title inside a link
    TPriceSource priceSource = TPriceSource::DefaultPrice;
    long long highCents = 0; // the upper end the page shows with a range price
    TQuantitySource quantitySource = TQuantitySource::None;
    TNickSource nickSource = TNickSource::ScriptQuoted;
    int idForm = 0;              // how the script names the item id
    int categoryForm = 0;        // item%5fN, item_N or N after "category="
    bool shopIdInScript = false; // the microscope data names no shop id
    int quantity = 0;
    long long categoryId = 0;
    std::string locationText; // after 所在地区; empty: the page has no location
    std::string province;
    std::string city;
    std::string condition; // the new/used word; empty: the page shows none
    std::string subtitle;
    bool wrappedDescription = false; // the document is "var desc='...';"
    std::string description;         // the HTML the seller wrote
    int sold = 0;
    long long expressCents = 0; // the express fee; 0 with free shipping
    bool freeShipping = false;  // the detail document says free shipping
    bool feeOnPage = false;     // the Taobao page shows the express fee itself
    int stock = 0;              // the stock of the Tmall detail document

    // One SKU: its property pairs as the page's map writes them ("20509:28315;1627207:28320;"),
    // its price and its stock. The Tmall page's map shows no stock: the detail document
    // gives it, except for a SKU it leaves out (stockListed false), which has none.
    struct TSku
    {
        std::string pairs;
        long long cents = 0;
        int stock = 0;
        bool stockListed = true;
    };
    std::vector<TSku> skus;
    bool centPrices = false; // the Tmall map states each price in cents beside the yuan
    // The sale properties the page lists: (pid:vid, value name), colours first.
    std::vector<std::pair<std::string, std::string>> saleValues;
    // The values of saleValues the seller typed (pid:vid): the marketplace gave them value ids
    // of its own, which neither of the category's files lists.
    std::vector<std::string> customValues;
    // The colour values of the sale-property list carry a swatch image.
    bool colourImages = false;

    TItemJump jump = TItemJump::None;
    long long jumpCode = 0; // the featured page's token or the group-buy id

    // Prices the page names besides its regular one (0 or empty: none).
    int discount = 0;             // valLimitPromInfo's discount in thousandths
    long long vipCents = 0;       // the V1 member price of valVipPrices
    long long shopVipCents = 0;   // the 普通会员 price of the shop VIP document
    std::string subtitlePrice;    // after 仅售 in the subtitle, as written
    bool auction = false;         // the page names the auction document
    std::string auctionIncrement; // J_AddPrice of the auction document, as written
    std::string auctionPrice;     // J_InitPrice of the auction document, as written

    // The wireless description as the data service's JSON writes its parts.
    std::string wirelessSummary;
    std::string wirelessVoice;
    std::vector<std::string> wirelessPages;

    // The gallery (empty on snapshots and pages never served) and the images of the
    // description and of the wireless description, in the order they are written.
    TGalleryForm galleryForm = TGalleryForm::ThumbSrc;
    std::vector<TGalleryImage> gallery;
    std::vector<TDescriptionImage> descriptionImages;
    std::vector<TDescriptionImage> wirelessImages;

    // The item page's own address.
    std::string Address() const;
    // The address the user adds: the jump's page, or the item page.
    std::string EntryAddress() const;
    // Where the jump leads: the item address it links or moves to, or the foreign page.
    std::string JumpTarget() const;
    // The page price with the limited-time discount, rounded half up at the cent.
    std::string DiscountPrice() const;
    std::string ShopVipAddress() const;
    std::string AuctionAddress() const;
    std::string WirelessAddress() const;
    // The wireless description as the reader composes it, before its quotes are doubled.
    std::string Wireless() const;
    // The title as the page's title source writes it, entities in place.
    std::string PageTitle() const;
    // Empty for a snapshot, which carries its description inline.
    std::string DescriptionAddress() const;
    // The initApi document (Taobao) or the wholeSibUrl document (Tmall).
    std::string DetailAddress() const;
    // The description document as served: wrapped or plain.
    std::string DescriptionDocument() const;
    // The SKU list the page gives with the default options, before the category's
    // sale-property file is applied: each SKU as "price:quantity::pairs" with the colour pair
    // first, in map order.
    std::string SkuProps() const;
    // The swatch image of a colour value as the page writes it (protocol-relative, with the
    // thumbnail size) and the image file's own address; empty without a swatch.
    std::string ColourImageShown(const std::string& value) const;
    std::string ColourImageAddress(const std::string& value) const;
};

// How many items the world adds beside its lists (jumps and special prices).
size_t SpecialItemCount();

// Every item of the lists, in list order, each once, with its page; then the special items,
// made from the given ones (SpecialItemCount of them).
std::vector<TItemPage> ItemPagesOf(const std::vector<TList>& lists,
                                   const std::vector<TItem>& specialItems, unsigned seed);

// Gives every item its gallery and its description images: a cheap description keeps its one
// picture, every twelfth item gets a description with images of every kind (see
// market_world.h). Called after every page is made; draws nothing from a random stream.
void AddItemImages(std::vector<TItemPage>& items);

namespace pages {
// The gallery block of the item page (with the booth image on the Taobao variant).
std::string Gallery(const TItemPage& item);
// The item page (Taobao or Tmall variant, or the snapshot), in UTF-8.
std::string ItemPage(const TItemPage& item);
// The page at the entry address of an item with a jump (not Foreign), in UTF-8.
std::string JumpPage(const TItemPage& item);
// The detail-data document of the item's variant, in UTF-8.
std::string DetailDocument(const TItemPage& item);
// The documents some items name, in UTF-8.
std::string ShopVipDocument(const TItemPage& item);
std::string AuctionDocument(const TItemPage& item);
std::string WirelessDocument(const TItemPage& item);
// The page outside the marketplace that Foreign items redirect to.
std::string ForeignPage();
} // namespace pages

// The page layouts, one per kind (some kinds share one); each returns the page in UTF-8.
namespace pages {
std::string ShopClassic(const TList& list, int page, const std::vector<TItem>& items);
std::string ShopNewer(const TList& list, int page, const std::vector<TItem>& items);
std::string SearchJson(const TList& list, int page, const std::vector<TItem>& items);
std::string SearchHtml(const TList& list, int page, const std::vector<TItem>& items);
std::string CategoryList(const TList& list, int page, const std::vector<TItem>& items);
std::string CategoryJson(const TList& list, int page, const std::vector<TItem>& items);
std::string MarketAuction(const TList& list, int page, const std::vector<TItem>& items);
std::string Womenswear(const TList& list, int page, const std::vector<TItem>& items);
std::string Pyjamas(const TList& list, int page, const std::vector<TItem>& items);
std::string LoveTag(const TList& list, int page, const std::vector<TItem>& items);
std::string Koubei(const TList& list, int page, const std::vector<TItem>& items);
std::string PetMarket(const TList& list, int page, const std::vector<TItem>& items);
std::string GlobalBrand(const TList& list, int page, const std::vector<TItem>& items);
std::string DigitalMarket(const TList& list, int page, const std::vector<TItem>& items);
std::string CommentStyle(const TList& list, int page, const std::vector<TItem>& items);
std::string Wedding(const TList& list, int page, const std::vector<TItem>& items);
std::string SportStyle(const TList& list, int page, const std::vector<TItem>& items);
std::string ShopRecommend(const TList& list, int page, const std::vector<TItem>& items);
std::string PhoneHall(const TList& list, int page, const std::vector<TItem>& items);
std::string MallList(const TList& list, int page, const std::vector<TItem>& items);
std::string Supermarket(const TList& list, int page, const std::vector<TItem>& items);
std::string Mall3c(const TList& list, int page, const std::vector<TItem>& items);
std::string Affiliate(const TList& list, int page, const std::vector<TItem>& items);
std::string Search1(const TList& list, int page, const std::vector<TItem>& items);
std::string HotSale(const TList& list, int page, const std::vector<TItem>& items);
std::string DailyBargain(const TList& list, int page, const std::vector<TItem>& items);
} // namespace pages

} // namespace shopharvest::market::world
