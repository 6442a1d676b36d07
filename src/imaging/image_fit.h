#pragma once

#include <optional>

#include <QString>

namespace shopharvest {

class TSettings;

// The size range a description image is fitted into, in pixels.
struct TSizeRange
{
    int minWidth = 0;
    int maxWidth = 750;
    int minHeight = 0;
    int maxHeight = 100000;

    bool operator==(const TSizeRange&) const = default;
};

// How the description images of one kind (description or wireless description) are checked
// and fitted once stored; a plain value taken from a settings snapshot.
struct TImageFitOptions
{
    bool repairSuffix = true;      // RepairSuffix: check the content, correct the extension
    bool fitSize = false;          // UDImageSize: bring the image into the range
    TSizeRange range;              // UDMinWidth, UDMaxWidth, UDMinHeight, UDMaxHeight
    bool deleteOutOfRange = false; // UDDelOutSize: an image that cannot be fitted fails
    bool checkRatio = false;       // IsImageScale: refuse images too wide or too tall
    double ratioLimit = 8.0;       // ImageScale
    bool setQuality = false;       // IsImageQuality: re-encode at the chosen quality
    int quality = 100;             // ImageQuality, 1..100

    // Whether a stored image is fitted at all.
    bool Active() const { return fitSize || checkRatio || setQuality; }

    bool operator==(const TImageFitOptions&) const = default;
};

enum class TImageFitVariant
{
    Description,
    Wireless, // the "_Wap" keys
};

TImageFitOptions ImageFitOptionsOf(const TSettings& settings, TImageFitVariant variant);

// Images with more pixels than this (all frames together) are refused from their header,
// before anything is decoded: a few kilobytes of a hostile file must not claim gigabytes.
inline constexpr long long kMaxImagePixels = 100'000'000;

// The ratio test: the message why an image of width x height fails it, or nothing when its
// width/height ratio lies within [1/limit, limit].
std::optional<QString> RatioFault(int width, int height, double limit);

// The factor that brings a width x height image into range, in single precision as the
// fitting keeps it; 0 when no factor fits both the width and the height range. width and
// height must be above 0.
float ScaleFactor(int width, int height, const TSizeRange& range);

// The side's new length: side x factor rounded to the nearest whole pixel, halves to even.
int ScaledSide(int side, float factor);

// The message of an image that cannot be brought into the range.
QString OutOfRangeMessage(int width, int height, const TSizeRange& range);

enum class TFitKind
{
    Unchanged, // the file is as it was stored
    Rescaled,  // resampled to a new size and saved over the file
    Reencoded, // saved over the file at its size
    Failed,    // refused or not readable; the caller deletes the file with its code
};

struct TFitOutcome
{
    TFitKind kind = TFitKind::Unchanged;
    int width = 0; // the size of the file afterwards (its size as displayed); 0 when unread
    int height = 0;
    QString message; // why it failed

    // The image's tag is to lose its width and height (the images table's DeleteWH).
    bool Rescaled() const { return kind == TFitKind::Rescaled; }
};

// Starts the image library once per process (any thread may call it); false when it cannot
// start. FitImageFile calls it itself.
bool ImageLibraryReady();

// Fits the stored image file at path as options say. JPEG, GIF, BMP and PNG content (read
// from the first bytes) is fitted; any other file passes unchanged. The file is replaced
// whole or not at all. Thread-safe; runs on the worker's thread.
TFitOutcome FitImageFile(const QString& path, const TImageFitOptions& options);
// The size of a stored image as displayed (only its header is read), in an Unchanged outcome;
// 0 by 0 when it is none of the four types or cannot be read.
TFitOutcome ImageSizeOfFile(const QString& path);

} // namespace shopharvest
