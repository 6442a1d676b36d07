#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "market_server.h"

namespace shopharvest::market {

// How one page of a list misbehaves.
enum class TPageFault
{
    None,
    ErrorStatus, // 500 with a short error page
    NotAList,    // 200 with a page that holds no item list
    Short,       // a list page with fewer items than a full page
    // The property services' faults (for the lists props1, props2, props3, sale1, sale2).
    EmptyAnswer,   // an answer without a property file
    AccessLimited, // the marketplace limits the address
    FatalError,    // a broken script
    ErrorResponse, // the open platform's error document
    IpLimited,     // the marketplace's page that says access is limited
};

// A fault switched on for one page of one list (the list's id of the expected output).
struct TFaultSetting
{
    std::string listId;
    int page = 1;
    TPageFault fault = TPageFault::None;
};

// Reads "listId:page:fault" (fault: error, notlist or short; for a property service
// "props1:0:limited" and the like); false with a reason otherwise.
bool ParseFaultSetting(const std::string& text, TFaultSetting& setting, std::string& error);

// Where an access block applies: every list page the world serves, or the item pages.
enum class TBlockScope
{
    List,
    Item,
};

// How the marketplace refuses a blocked page.
enum class TBlockKind
{
    Login,     // a 302 to the login page; a request with a session of the login passes
    Check,     // a 302 to a check-code page (lists) or a check-code form instead of the item
    PageCheck, // a page without the list whose script moves the browser to the check page
    IpLimit,   // a page saying the access is limited; lifted by the control request only
};

// A block that falls on every request of its scope after the first `after` of them.
struct TBlockSetting
{
    TBlockScope scope = TBlockScope::List;
    int after = 0;
    TBlockKind kind = TBlockKind::Login;
};

// Reads "scope:N:kind" (scope list or item; kind login, check, pagecheck or iplimit); false
// with a reason otherwise.
bool ParseBlockSetting(const std::string& text, TBlockSetting& setting, std::string& error);

// The generated marketplace: Taobao and Tmall shops and the marketplace's lists of every list
// kind, with their pages as the marketplace serves them, and the item page of every listed
// item with its description and detail-data documents (GBK, or UTF-8 where the list reader
// reads UTF-8). Beside the lists it has items that a user adds by their address alone: jumps
// to an item page (featured and group-buy pages, script redirects, a redirect off the
// marketplace) and pages with further prices (limited-time discount, member prices, a shop VIP
// document, a price in the subtitle, auctions with their auction document). Every item with a
// page also has its wireless description at the data service (UTF-8). The same seed gives the
// same world. Built whole in the constructor and never changed afterwards, so Answer may run
// on any number of threads at once; the one thing it changes, which image files have failed
// their first request, is kept under its own lock.
//
// Every item with a page lists its properties (brand, article number, fabric) whose ids the
// category's property file gives; the property tools, the maker's property-file server
// (props.shopharvest.invalid) and the open platform's gateway (gw.api.taobao.com/router/rest,
// checking the MD5 signature of the pairs of world_properties.h and a China-time stamp
// window) answer for them.
//
// Besides the faults given here, any request whose query holds "fault=error", "fault=notlist"
// or "fault=short" is answered with that fault.
//
// The login lives at login.taobao.com/member/login.jhtml (a form; its POST opens a session and
// sets the cookies _nk_, cookie2 and t), the account page at i.taobao.com/my_taobao.htm and the
// logout at login.taobao.com/member/logout.jhtml, over http and https. The access blocks
// (world_access.h) count the requests of their scope over every connection and answer in place
// of the page once their count is passed; the check pages at alisec.taobao.com and
// sec.taobao.com lift them when a check code is sent, SolveChecks from the control request.
// Blocks and sessions are the world's other changing state, under a lock of their own.
class TMarketWorld final : public TWorld
{
public:
    explicit TMarketWorld(unsigned seed, const std::vector<TFaultSetting>& faults = {},
                          const std::vector<TBlockSetting>& blocks = {});
    ~TMarketWorld() override;
    TMarketWorld(const TMarketWorld&) = delete;
    TMarketWorld& operator=(const TMarketWorld&) = delete;

    std::optional<TMarketAnswer> Answer(const TMarketRequest& request) override;
    // Lifts every block in force but the login ones, as a person solving the check would.
    void SolveChecks() override;

    // For every list the world serves: its id, its entry address as a user types it, the kind
    // the address classifies as, its number of pages, and per page the items a correct reader
    // finds there (link, title and price as stored), with the page's fault when one is set.
    // Then, under "items", every item once: its address as a user adds it, variant (taobao or
    // tmall: of the item page the address leads to) and page (on_sale, delisted, snapshot,
    // missing, or foreign: a 302 off the marketplace) and, unless missing or foreign, the
    // texts the item page readers find (id, title with its entities, price, quantity,
    // location, nick, shop and user id, category id), the further prices ("auction",
    // "auction_address", "auction_increment", "auction_price", "discount" in thousandths,
    // "discount_price", "vip_price", "shop_vip_address", "shop_vip_price", "subtitle_price":
    // empty when the page has none) and what its description and detail documents hold, with
    // "page_express_fee" (the fee the Taobao page itself shows, or empty) and "wireless" (the
    // wireless description as composed, before its quotes are doubled). An address that
    // jumps adds "jump" (featured, ai_featured, groupbuy, tmall_script, meal_script or foreign)
    // and "jump_to" (the address it leads to); a foreign one adds "failure": "foreign_host".
    //
    // Every item ends with "images", what a correct downloader stores with the default
    // settings (lists empty where the item has no such page or document):
    //   "main": the gallery in page order, each {"address": the original the downloader asks
    //     (size and format tails removed, "//" written as https), "rung": "" when the
    //     original answers, "720x720" when it is missing (404) and the 720x720 file answers,
    //     "failsOnce": the file that answers fails its first request with a 503 and answers
    //     from then on (state kept per host and path for the server's life, whatever the
    //     scheme)};
    //   "sale": the colour swatches' originals as the downloader asks them (https);
    //   "description", "wireless": every image of the description (in document order) and of
    //     the wireless description's <img>...</img>, each {"address": as written, "type":
    //     jpg, png, gif, bmp or webp (the content, whatever the address's extension), none
    //     (a JPEG at an address without extension), bad (the JPEG signature, then nothing a
    //     decoder takes) or huge (a PNG claiming 12000x12000 pixels in a few bytes), "width",
    //     "height" (the content's; 0 for bad and unserved), "served" (false: 404)}.
    // Gallery originals are small JPEGs; a sized address ("_720x720.jpg", "_60x60q90.jpg",
    // also with "_.webp") answers a JPEG of exactly that size. Every description and wireless
    // description has one picture (desc_1.jpg, wap_1.jpg); every twelfth item on sale (no
    // jump) has a rich description with four or five images of a rotating set, see
    // world_item_images.cpp.
    nlohmann::ordered_json Expected() const;

    struct TData;

private:
    std::unique_ptr<const TData> m_data;
};

} // namespace shopharvest::market
