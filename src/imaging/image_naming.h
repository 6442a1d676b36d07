#pragma once

#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "config/word_lists.h"
#include "rules/title_rules.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// The four independent naming rule sets of stored images.
enum class TImageRuleSet : std::uint8_t
{
    Main,        // main images (picture files)
    Sale,        // sale-property images (picture files, same folder as the main images)
    Description, // description images
    Wireless,    // wireless description images
};

// The naming modes, as the settings store them ("保留原名", "宝贝标题", "宝贝编号", "随机码",
// "日期时间").
enum class TNamingMode : std::uint8_t
{
    Original = 0,
    Title = 1,
    ItemNumber = 2,
    Random = 3,
    Time = 4,
};

// How the names of several images of one item are kept apart: "数字序号", "大写字母",
// "小写字母".
enum class TSuffixKind : std::uint8_t
{
    Numbers = 0,
    Capitals = 1,
    SmallLetters = 2,
};

// "放前面": suffix + "_" + name; "放后面": name + "_" + suffix.
enum class TSuffixPosition : std::uint8_t
{
    Before = 0,
    After = 1,
};

inline constexpr int kMinSuffixWidth = 1;
inline constexpr int kMaxSuffixWidth = 10;
// A file name (one path component) may hold at most this many bytes of UTF-8.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// One rule set as the settings hold it.
struct TImageNamingRule
{
    TImageRuleSet set = TImageRuleSet::Main;
    TNamingMode mode = TNamingMode::Random;
    TSuffixKind suffixKind = TSuffixKind::Numbers;
    TSuffixPosition position = TSuffixPosition::After;
    int width = 1; // the least number of suffix characters, 1..10
    bool firstKeepsName = true;
    bool replaceCharacters = false;
    TMatchSwitches switches{true, true, true};
    QStringList findList;
    QStringList replaceList;

    // Values outside their range read as the option's default (a width is clamped to 1..10).
    static TImageNamingRule FromSettings(const TSettings& settings, TImageRuleSet set);
};

// The options of a rule set and its character replacement table.
struct TImageRuleKeys
{
    TOption mode;
    TOption suffixKind;
    TOption position;
    TOption width;
    TOption firstKeepsName;
    TPairList table;
};
TImageRuleKeys ImageRuleKeys(TImageRuleSet set);

// Where the names that are not derived from the item come from; tests give fixed ones.
struct TNamingSources
{
    std::function<QString()> uniqueName; // MakeUniqueName when empty; also the random code
    std::function<QDateTime()> now;      // the local time when empty
};

// The text with "\ / * ? \" : < > | %" and control characters removed, every "&...;" deleted,
// and no leading or trailing dots and white space.
QString SafeFileName(QStringView text);

// Whether the text fits one path component of the file system.
bool FitsFileName(QStringView fileName);

// The rule set's character replacement of a name (when it is on) followed by the safe form; a
// name that comes out empty becomes a unique name.
QString FinishImageName(QStringView name, const TImageNamingRule& rule,
                        const TNamingSources& sources = {});

// The file name an image address gives, without its extension: the last path segment, or
// for a paipai address the text between "paipai/" and "/2000".
QString AddressFileName(QStringView address);

// The first suffix of the rule set: width - 1 zeros and "1", or width letters; the sale rule
// set is one wider and starts at width - 1 zeros and "10".
QString StartSuffix(const TImageNamingRule& rule);
// The next suffix: a number plus one, left-padded with zeros to the width; letters counted
// from the right in base 26, "AZ" to "BA" and "ZZ" to "AAA".
QString NextSuffix(QStringView suffix, const TImageNamingRule& rule);
QString CombineSuffix(QStringView name, QStringView suffix, TSuffixPosition position);

// Whether a file name (with its extension) could be taken for a new image.
enum class TNameClaim : std::uint8_t
{
    Claimed,
    Taken,
};
// Takes a file name for good, or reports it taken; fails only when the folder refuses.
using TNameClaimer = std::function<TResult<TNameClaim>(const QString& fileName)>;

// The file of a name chosen for an image, created empty so that no other worker or program
// takes it; the download writes into it.
struct TReservedImage
{
    QString name; // without the extension
    QString path; // folder + "/" + name + extension
};

// Chooses and claims the name of the next image of an item: the rule's base name, suffixed
// for title and number names (the next suffix while a name is taken), otherwise name_1,
// name_2, ... while taken; a unique name when the name would be too long for the file system
// or no free name was found. Nothing is ever claimed twice and nothing existing is replaced.
[[nodiscard]] TResult<QString> ClaimImageName(const QString& baseName, const QString& extension,
                                              const TImageNamingRule& rule,
                                              const TNameClaimer& claim,
                                              const TNamingSources& sources = {});

// The name an image of the rule set starts from, before suffixing: the address's file name
// (picture files) or the source file name (description images) for mode 0, else the title,
// the item number, a unique name or the time "yyyyMMddHHmmsszzz", each finished by the rule.
QString ImageBaseName(const TImageNamingRule& rule, QStringView address, QStringView title,
                      QStringView itemNumber, const TNamingSources& sources = {});

// Claims a file in a folder by creating it exclusively (the folder is made with its parents).
TNameClaimer FolderClaimer(const QString& folder);

// The picture file of a main or sale image: the name without extension and the created file.
// The main and sale rule sets share the folder, so a sale image finds the main images' names.
[[nodiscard]] TResult<TReservedImage>
ReservePictureFile(const QString& folder, const QString& address, const QString& title,
                   const QString& itemNumber, const QString& extension,
                   const TImageNamingRule& rule, const TNamingSources& sources = {});

// How a description links its stored images: by the file's address, or by a web folder the
// seller uploads the folder's images to ("ReplaceType" 1).
struct TImageLinkOption
{
    int replaceType = 0;
    QString webFolder;

    // "ReplaceOption", or "ReplaceOption_Wap" for the wireless description.
    static TImageLinkOption FromSettings(const TSettings& settings, bool wireless);
};

struct TDescImageTarget
{
    TReservedImage file;
    QString replacementAddress; // what the description links instead of the image's address
};

// The address of a stored image: "file://" and the percent-encoded absolute path, or the web
// folder + "/" + the percent-encoded file name.
QString ImageReplacementAddress(const QString& path, const TImageLinkOption& link);

// The target of a description (or wireless description) image: its created file and the
// address the description links it by. The extension includes its dot.
[[nodiscard]] TResult<TDescImageTarget>
ReserveDescImageTarget(const QString& folder, const QString& sourceFileName,
                       const QString& extension, const QString& title, const QString& itemNumber,
                       const TImageNamingRule& rule, const TImageLinkOption& link,
                       const TNamingSources& sources = {});

} // namespace shopharvest
