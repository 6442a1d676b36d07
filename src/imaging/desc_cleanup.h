#pragma once

#include <QString>
#include <QStringView>

#include "imaging/desc_images.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// The clean-up steps an item's description HTML goes through between its retrieval and its
// CSV cell, each a pure function over the text and a settings snapshot. The item download
// decides their order and which run on an empty description. Plain replacements and removals
// match ASCII letters in either case; substring tests are case-sensitive. Steps that run
// patterns over page text raise TPatternError when a page drives a pattern into its limits;
// the caller catches it at the step's edge. Page text is never made into a pattern.

// The relay page of the program's maker, used when the user chooses it over a page of their
// own (ImageJump_UseDefault).
inline constexpr QStringView kMakerRelayPage = u"https://shopharvest.example.com/imgjump.php";

// How marketplace image addresses are sent through a relay page (IMAGEJUMPOPTION).
struct TImageRelayOptions
{
    bool useMakerPage = false; // ImageJump_UseDefault
    QString site;              // ImageJumpSite
    QString file;              // ImageJumpFile
    QString makerPage = kMakerRelayPage.toString();

    // The relay page's address: the maker's page, or site + "/" + file with "http://" put in
    // front of a site that names no scheme.
    QString RelayPage() const;

    bool operator==(const TImageRelayOptions&) const = default;
};

// Which images of a description (or, with the "_Wap" keys, of the wireless description) are
// removed by rule.
struct TDescImageRemovalOptions
{
    // Rule set A, "按条件范围删除图片" (DeleteImageOpen): the filters of `filters` (types,
    // keyword mode and list ImageDeleteList, image-space mode, link mode and reference kinds)
    // choose the images that go.
    bool byRules = false;
    // Rule set B, "按数量范围删除图片，仅保留" (DeleteImageNumOpen): only the images inside the
    // number range of `filters` stay.
    bool byNumber = false;
    TDescImageOptions filters;

    static TDescImageRemovalOptions FromSettings(const TSettings& settings, bool wireless);

    bool operator==(const TDescImageRemovalOptions&) const = default;
};

// The description options of the clean-up (DescOption and the sections named below).
struct TDescCleanupOptions
{
    // DeleteTableTag: removes whole tables, with everything inside them (text and images
    // included), not only their tags.
    bool deleteTables = false;
    bool deleteJumpLinks = false; // DeleteImageLink: every href="..." attribute
    bool deleteFlash = true;      // DeleteFlashLink
    bool deleteWangLinks = false; // DeleteWangLink: the messenger's status buttons
    bool relayImages = false;     // ImageLinkJump
    TImageRelayOptions relay;
    bool replaceOldCdn = false; // ImageLinkReplace
    bool changeWidth = false;   // ImageChangeWidth
    int widthSource = 790;      // ImageChangeWidth_Source
    int widthDest = 750;        // ImageChangeWidth_Dest
    TDescImageRemovalOptions removal;

    static TDescCleanupOptions FromSettings(const TSettings& settings);

    bool operator==(const TDescCleanupOptions&) const = default;
};

// Tabs to spaces; carriage returns, line feeds and backslashes removed; ".jpg_.webp" to
// ".jpg"; spaces between ".jpg" and a closing quote removed.
QString NormalizeDescription(QStringView description);

// Every table, nested tables counted, removed whole (every occurrence of its text), the first
// one again and again; a "<table" without the "</table>" that balances it ends the step.
QString DeleteTables(QStringView description);

// Every href="..." attribute deleted.
QString DeleteJumpLinks(QStringView description);

// Every <embed ...>...</embed> deleted.
QString DeleteFlashEmbeds(QStringView description);
// The description with the item page's Flash (its valFlashUrl) shown in front of it; as it is
// when the page names none. The address is written quoted and HTML-escaped.
QString PrefixPageFlash(QStringView description, QStringView itemPage);

// Every link to the messenger's status service removed (every occurrence of its text).
QString DeleteWangLinks(QStringView description);

// The result of a removal by rules: the text, and how many images it lost (the caller logs
// ImageRemovalStartLine and ImageRemovalFinishedLine when any).
struct TImageRemoval
{
    QString text;
    int removed = 0;
};

// Rule sets A and B over a description's images.
TImageRemoval RemoveDescriptionImages(QStringView description,
                                      const TDescImageRemovalOptions& options);
// The same over the <img>address</img> elements of a wireless description (no reference
// kinds, no link mode).
TImageRemoval RemoveWirelessImages(QStringView xml, const TDescImageRemovalOptions& options);

QString ImageRemovalStartLine(bool wireless);
QString ImageRemovalFinishedLine(bool wireless);

// The marketplace's image addresses normalised (percent escapes decoded, then the bytes from
// 0x80 escaped again) and sent through the relay page: "http://img01.⟨cdn-old⟩.com/p.jpg"
// becomes relay + "?u=http://img01.ty1/p.jpg" (".ty2" for ⟨cdn⟩). An address with a broken
// percent escape, or a page that drives a pattern into its limits, fails the step with the
// text that says why.
[[nodiscard]] TResult<QString> RelayImageAddresses(QStringView description,
                                                   const TImageRelayOptions& options);

// "http://img0" to "http://gd", then the older image CDN's name to the current one's.
QString ReplaceOldCdnHost(QStringView description);

// Every image-map area's href emptied.
QString EmptyImageMapLinks(QStringView description);

// Every img tag whose width is written as source (or starts with it: the closing quote is
// optional, so 7901 matches 790) gets width=dest and loses its height.
QString ChangeImageWidth(QStringView description, int source, int dest);

} // namespace shopharvest
