#pragma once

#include <QString>

#include "imaging/desc_cleanup.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// The values of the description clean-up windows, their checks and their texts. A window
// binds its controls to one of these, loads it from the settings and saves it back; the
// settings change only when the values pass their check. Nothing here knows a widget.

// --- The relay page -------------------------------------------------------------------

// The relay window ("图片链接 跳转选项", IMAGEJUMPOPTION): the seller's own relay page (site and
// file) or the maker's.
struct TImageJumpForm
{
    bool useMakerPage = false; // ImageJump_UseDefault
    QString site;              // ImageJumpSite
    QString file;              // ImageJumpFile

    static TImageJumpForm Load(const TSettings& settings);
    static QString Caption();
    // The grey texts an empty box shows. They are the boxes' placeholders, never their values:
    // an untouched box saves an empty value.
    static QString SiteExample();
    static QString FileExample();
    // Whether a run has a relay page to send images through: the maker's, or both boxes
    // filled.
    bool Configured() const;
    // The relay page and what it makes of a marketplace image address, as a run writes it;
    // empty while the relay is not configured.
    QString Example() const;
    // A site or file holding white space or a quote cannot be part of an address.
    TStatus Check() const;
    // The boxes are saved trimmed.
    TStatus Save(TSettings& settings) const;
};

// --- The description options ----------------------------------------------------------

// The description window ("宝贝描述其它选项设置", DescOption): what the clean-up removes and
// rewrites.
struct TDescOptionForm
{
    bool deleteTables = false;    // DeleteTableTag
    bool deleteJumpLinks = false; // DeleteImageLink
    bool deleteFlash = true;      // DeleteFlashLink
    bool deleteWangLinks = false; // DeleteWangLink
    bool customArea = true;       // DescDefineModule
    bool relayImages = false;     // ImageLinkJump
    bool replaceOldCdn = false;   // ImageLinkReplace
    bool changeWidth = false;     // ImageChangeWidth
    int widthSource = 790;        // ImageChangeWidth_Source, 1..99999
    int widthDest = 750;          // ImageChangeWidth_Dest, 1..99999

    static TDescOptionForm Load(const TSettings& settings);
    static QString Caption();
    // The help of the table box: the step removes whole tables, not only their tags.
    static QString DeleteTablesHelp();
    // The notice shown when the relay box is checked while no relay is configured; the window
    // then opens the relay window.
    static QString RelayMissingMessage();

    // Checking (or unchecking) the relay box. Returns the notice to show, after which the
    // window opens the relay window and calls RelayWindowClosed; empty when nothing is missing.
    QString SetRelayImages(bool on, const TSettings& settings);
    // The relay window was closed: the box stays checked only when a relay is now configured.
    void RelayWindowClosed(const TSettings& settings);

    TStatus Check() const;
    TStatus Save(TSettings& settings) const;
};

} // namespace shopharvest
