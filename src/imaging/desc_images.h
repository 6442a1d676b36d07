#pragma once

#include <array>
#include <cstdint>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "config/option_registry.h"
#include "config/word_lists.h"

namespace shopharvest {

class TSettings;

// --- Options ---------------------------------------------------------------------------

// DLImageKeyWord: "全部图片", "包含输入框关键词的图片", "不包含输入框关键词的图片".
enum class TKeywordMode : std::uint8_t
{
    All = 0,
    WithKeyword = 1,
    WithoutKeyword = 2,
};

// DLImageTaobao: all images, only those of the marketplace's image space, only the others.
enum class TImageSpaceMode : std::uint8_t
{
    All = 0,
    ImageSpaceOnly = 1,
    OthersOnly = 2,
};

// DLImageLink: all images, only images inside a link, only images outside links.
enum class TLinkMode : std::uint8_t
{
    All = 0,
    LinkedOnly = 1,
    UnlinkedOnly = 2,
};

// FailDownLoad: what happens to an image that cannot be downloaded.
enum class TDescImageFailMode : std::uint8_t
{
    Retry = 0,           // "重新下载": retry, then keep the image's code
    Keep = 1,            // "保持不变": keep the partial file and the code
    Delete = 2,          // "删除图片": delete the file, with DeleteHtml its code too
    RetryThenDelete = 3, // "重新下载，仍失败删除": retry, then delete (code with TryDeleteHtml)
};

// One end of the number range: counted from the front or from the back, 1 the outermost.
struct TRangeEnd
{
    bool fromBack = false;
    int number = 1; // at least 1

    bool operator==(const TRangeEnd&) const = default;
};

// The admitted file types ("none", "无后缀", admits every address whatever its extension).
struct TDescImageTypes
{
    bool jpg = true;
    bool jpeg = true;
    bool gif = true;
    bool bmp = true;
    bool png = true;
    bool none = true;

    bool operator==(const TDescImageTypes&) const = default;
};

// How the images of a description (or of the wireless description, the "_Wap" keys) are
// chosen, stored and written back; a plain value taken from a settings snapshot. The fitting
// of stored images has its own value, ImageFitOptionsOf (image_fit.h).
struct TDescImageOptions
{
    bool download = true; // DownLoadImage
    bool replace = true;  // ReplaceImage
    TKeywordMode keywordMode = TKeywordMode::All;
    QStringList keywords; // ImageFilterList; empty lines are no keyword
    TImageSpaceMode imageSpaceMode = TImageSpaceMode::All;
    TLinkMode linkMode = TLinkMode::All; // always All for the wireless description
    TRangeEnd rangeBegin{false, 1};      // DLImageBSelect, DLImageBNum
    TRangeEnd rangeEnd{true, 1};         // DLImageESelect, DLImageENum
    TDescImageTypes types;
    // Which references are collected; the wireless description has only its <img> elements.
    bool collectSrc = true;        // src
    bool collectBackground = true; // background
    bool repairSuffix = true;      // RepairSuffix
    bool noRepeat = true;          // NoRepeatImage
    bool guard = false;            // UDGuardImage; never for the wireless description
    bool deleteWidthHeight = true; // UDDelImgWidthHeight; never for the wireless description
    TDescImageFailMode failMode = TDescImageFailMode::RetryThenDelete;
    int retryTimes = 5;        // RepeatTimes (mode Retry)
    bool deleteHtml = true;    // DeleteHtml (mode Delete)
    int tryRetryTimes = 5;     // TryRepeatTimes (mode RetryThenDelete)
    bool tryDeleteHtml = true; // TryDeleteHtml (mode RetryThenDelete)
    int timeoutSeconds = 120;  // ImageTimeout, shared by both variants

    // Stored modes outside their combo read as "all"; range numbers below 1 read as 1.
    static TDescImageOptions FromSettings(const TSettings& settings, bool wireless);

    // The further tries after a failed download under the failure mode (0 for Keep, Delete).
    int FailureRetries() const;
    // Whether an image that could not be downloaded loses its code in the description.
    bool FailureRemovesCode() const;

    bool operator==(const TDescImageOptions&) const = default;
};

// The two uses of the range filters, each with its own keys and its own window: the images a
// download stores (DownLoadImageRange, DownLoadImageType, DownLoadImageProperty) and the
// images the clean-up removes (DeleteImageRange, DeleteImageType, DeleteImageProperty); the
// wireless description has the "_Wap" twins of each.
enum class TImageRangeWindow
{
    Download,
    Removal,
};

// The keys of one use's filters, and its keyword list.
struct TImageRangeKeys
{
    TOption keywordMode, imageSpaceMode, linkMode;
    std::array<TOption, 6> types; // jpg, jpeg, gif, bmp, png, none
    TOption src, background;
    TOption beginSide, beginNumber, endSide, endNumber;
    TWordList keywords;
};
TImageRangeKeys ImageRangeKeys(TImageRangeWindow window, bool wireless);

// The filters of options (modes, keywords, types, references, number range) as the use's keys
// store them. Stored modes outside their combo read as "all"; range numbers below 1 read as 1;
// the wireless description has no link mode and only its <img> elements.
void ReadImageRangeFilters(const TSettings& settings, TImageRangeWindow window, bool wireless,
                           TDescImageOptions& options);

// --- Candidates ------------------------------------------------------------------------
// The scanners and rewriters run patterns over page text: a page that drives a pattern into
// its limits raises TPatternError, which the step catches at its edge. Page text is never
// made into a pattern.

// One image reference of a description: the text that stands for it (an img tag, a link
// holding one image, a background attribute or style) and the image's address.
struct TDescImageCandidate
{
    QString fragment;
    QString address;

    bool operator==(const TDescImageCandidate&) const = default;
};
using TDescImageCandidates = QList<TDescImageCandidate>;

// The address a fragment names: the first src of an img tag, else the background attribute,
// else the background(-image) url(); trimmed.
QString FragmentImageAddress(QStringView fragment);

// The image references of a description HTML in their order. Scanning from the front, the
// earliest of "<a ", "<img "/"<IMG ", `background="` and a background(-image) url style
// decides the next fragment. A tag, attribute or style whose closing text is missing ends the
// scan; a link without "</a>" is passed over, its images read as images outside links. A link
// holding a single image is one candidate (the whole link); a link holding several gives one
// per image. A reference without an address is no candidate.
TDescImageCandidates ScanDescriptionImages(QStringView html, const TDescImageOptions& options);

// The images of a wireless description: every <img>address</img>, the element its fragment.
TDescImageCandidates ScanWirelessImages(QStringView xml);

// The address's extension with its dot, lower-cased (".jpg", ".jpeg"), or empty when it has
// none: the text from the last "." after every "\", "/" and ":", when it is ".jpeg" or at most
// four characters with its dot (so ".webp" is none), all letters or digits after the dot.
QString AddressExtension(QStringView address);

// Whether an address lies in the marketplace's image space.
bool IsImageSpaceAddress(QStringView address);
// Whether an address is never downloaded (messenger status images, template placeholders,
// blank pages).
bool IsExcludedImageAddress(QStringView address);

// The 0-based indexes of the first and the last candidate inside the number range of a list
// of count candidates; the range is empty when last < first.
struct TRangeIndexes
{
    qsizetype first = 0;
    qsizetype last = -1;

    bool IsEmpty() const { return last < first; }
};
TRangeIndexes RangeIndexes(const TRangeEnd& begin, const TRangeEnd& end, qsizetype count);

// Whether the type, keyword, image-space and exclusion filters of the options admit the
// address (SelectCandidates without the number range).
bool AddressAdmitted(QStringView address, const TDescImageOptions& options);

// The candidates the options admit, in order: the type, keyword, image-space and exclusion
// filters, then the number range, then exact duplicates removed (the first kept).
TDescImageCandidates SelectCandidates(TDescImageCandidates candidates,
                                      const TDescImageOptions& options);

// --- Rewriting -------------------------------------------------------------------------

// How the description is adjusted around a stored image.
struct TDescRewrite
{
    bool removeWidthHeight = false; // rescaled with UDDelImgWidthHeight on
    bool guard = false;             // UDGuardImage
    int realWidth = 0;              // the stored image's size
    int realHeight = 0;
};

// The fragment with its tag adjustments: with removeWidthHeight every width= and height=
// attribute deleted; with guard the first img tag, when the image is at least 300 pixels wide
// and the tag's width and height are each absent, 100% or the real size, replaced by a table
// that shows the image as its background under a blank image.
QString AdjustImageTag(QStringView fragment, const TDescRewrite& how);

// The description with the candidate's image replaced by the stored copy's address. A link
// fragment has its address replaced inside it and is then adjusted and replaced wherever it
// occurs; any other fragment is adjusted (when asked) and the address is replaced wherever it
// is followed by a quote or ")". Plain replacements match ASCII letters in either case.
QString RewriteDescription(QString description, const TDescImageCandidate& candidate,
                           const QString& replacement, const TDescRewrite& how);

// The description without the fragment (every occurrence, ASCII letters in either case).
QString RemoveFragment(QStringView description, QStringView fragment);

// The wireless description with the image element of the address pointing at the replacement.
QString RewriteWireless(QStringView xml, QStringView address, QStringView replacement);

// --- Log texts -------------------------------------------------------------------------
// The retry, success and failure lines, and the line of an image that cannot be downloaded
// and keeps its code, are those of main_images.h (RetryLine, SuccessLine, FailureLine,
// ImageSkippedLine).

QString DescDownloadStartLine(bool wireless, int index, int count, const QString& address);
QString ImageExistsLine();
QString ImageCodeRemovedLine(const QString& address);
QString ImageFitRemovedLine(const QString& address);
QString DescPassFinishedLine(bool wireless);
// The line that precedes an item's entries in the worker's failed-image list.
QString FailedImagesItemLine(const QString& itemAddress);

} // namespace shopharvest
