#pragma once

#include <array>
#include <cstdint>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "items/data_format.h"
#include "support/result.h"

namespace shopharvest {

class TRandomSource;
class TSettings;

// The two image passes of an item: the gallery images and the colour swatches of the sale
// properties. Each has its own key set of ladder, retries, quality and fail option.
enum class TImagePass : std::uint8_t
{
    Main,
    Sale,
};

// The word the log lines use for a pass ("宝贝", "销售属性").
QString PassKindWord(TImagePass pass);

// --- Main-image list -------------------------------------------------------------------

// The main-image selection mode as stored (DownLoadImageMode); anything above 6 reads as
// 7, "空白不下载", and nothing below 0 exists.
inline constexpr int kMainImagesNotDownloaded = 7;
int MainImageModeFrom(int stored);

// The list cut by a selection mode, empty lines removed before and after.
QStringList CutMainImagesByMode(QStringList addresses, int mode);

// The gallery addresses of an item page, as found (not yet normalised), cut by the mode.
QStringList ExtractMainImages(QStringView page, int mode);

// --- Order of the main images ----------------------------------------------------------

enum class TImageOrder : std::uint8_t
{
    Original = 0,
    Fixed = 1,
    Shuffled = 2,
};

using TFixedOrder = std::array<int, 6>;
inline constexpr TFixedOrder kDefaultFixedOrder{6, 2, 4, 1, 5, 3};

// The fixed order as given when it is a permutation of 1..6, else the default order.
TFixedOrder ValidFixedOrder(const TFixedOrder& order);
// Each value of the order not beyond the list copies that 1-based source entry into the next
// slot from the front; slots not filled keep their own entry.
QStringList ApplyFixedOrder(const QStringList& addresses, const TFixedOrder& order);
// A random permutation in which the first image never stays first (two or more images).
QStringList ApplyShuffledOrder(const QStringList& addresses, TRandomSource& random);
// The order the settings ask for (LogoOrderSelect and the six fixed values); lists of fewer
// than two images are returned as they are.
QStringList ReorderMainImages(const QStringList& addresses, const TSettings& settings,
                              TRandomSource& random);

// --- Addresses -------------------------------------------------------------------------

// The address of the original image behind a gallery or swatch address: size and format
// suffixes ("_50x50.jpg_.webp", "_60x60q90.jpg", ".310x310.jpg") removed, entities and
// escapes undone, spaces, fragments and tracking tags dropped, the scheme completed
// ("//host/..." becomes https). Anything but an http or https address is refused.
[[nodiscard]] TResult<QString> NormalizeImageAddress(QStringView address);

// --- Size ladder -----------------------------------------------------------------------

// One way of asking the image server for a file, with its switch and retries.
struct TSizeRung
{
    QString label; // empty for the original file
    bool enabled = false;
    int retries = 0; // further requests after the first failed one
    bool operator==(const TSizeRung&) const = default;
};

inline constexpr int kSizeRungCount = 7;

// The rungs in the order they are tried: original, custom size, 720, 640, 460, 400, 200.
QList<TSizeRung> SizeLadder(const TSettings& settings, TImagePass pass);
// True when at least one rung of the pass is enabled.
bool AnyRungEnabled(const QList<TSizeRung>& ladder);
// The address a rung requests: the normalised address, plus "_" + label + ".jpg" for a
// sized rung.
QString RungAddress(const QString& normalizedAddress, const TSizeRung& rung);

// --- Picture column value --------------------------------------------------------------

// The picture column value of the main images of one item, grown by every image that was
// stored. A skipped image is never added, so it takes no index.
class TMainPictureValue
{
public:
    explicit TMainPictureValue(TDataFormat format) : m_format(format) {}
    // fileName without extension; extension with its dot (the layout's picture extension).
    void Add(const QString& fileName, const QString& extension);
    int Count() const { return m_count; }
    // In the Paipai format the file names with their extension, one per line: the layout
    // writes them into its five picture cells.
    QString Value() const;

private:
    TDataFormat m_format;
    int m_count = 0;
    QString m_value;
};

// --- Sale-property images --------------------------------------------------------------

// The swatch addresses of the colour property, as found (not normalised).
QStringList ExtractSaleImages(QStringView page);
// The sale-picture value: for every swatch its original address, then ":2:0:" (format 0)
// or ":1:0:" (other formats), then its property-value pair and "|;".
QString BuildSalePicture(QStringView page, TDataFormat format);
// The value with the swatch whose whole address token is originalAddress named by fileName
// instead; an address that only contains it, or a value pair equal to it, is left alone.
QString ReplaceSwatchAddress(QStringView salePicture, QStringView originalAddress,
                             QStringView fileName);
// The value without the entries of the swatch whose whole address token is originalAddress
// (a swatch that was skipped leaves no web address behind).
QString DropSwatch(QStringView salePicture, QStringView originalAddress);

// --- Progress and log texts ------------------------------------------------------------

// index × 10000 / count rounded, divided by 100: at most two decimals ("33.33", "50", "12.5").
QString ProgressPercent(int index, int count);

QString DownloadStartLine(const QString& sizeLabel, TImagePass pass, int index, int count,
                          const QString& address);
QString RungSwitchLine(const QString& sizeLabel, const QString& address);
QString RetryLine(int attempt, const QString& error);
QString SuccessLine(bool afterRetries);
QString FailureLine(bool afterRetries, const QString& error);
QString ImageSkippedLine(const QString& address);
QString PassFinishedLine(TImagePass pass);
// The error of a pass stopped by an image that could not be stored (fail option 0).
QString ImageUnavailableText(TImagePass pass, const QString& address);
// The worker's error text of a failed pass.
QString PassFailedText(TImagePass pass, const QString& reason);

} // namespace shopharvest
