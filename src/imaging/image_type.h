#pragma once

#include <QByteArrayView>
#include <QString>

#include "support/result.h"

namespace shopharvest {

// The kind of an image file, read from its content, never from its name.
enum class TImageType
{
    Other, // not one of the four types the seller tools take; passes every step unchanged
    Jpeg,
    Gif,
    Bmp,
    Png,
};

// The type from the first two bytes: FF D8 JPEG, "GI" GIF, "BM" BMP, 89 50 PNG.
TImageType ImageTypeOf(QByteArrayView head);
// The type of a stored file from its first two bytes; Other when it cannot be read.
TImageType ImageTypeOfFile(const QString& path);
// The extension the type is stored with (".jpg", ".gif", ".bmp", ".png"); empty for Other.
QString ImageTypeExtension(TImageType type);

// Whether the file begins like an image the download keeps: the four types above or "II"
// (a little-endian TIFF).
bool HasImageSignature(QByteArrayView head);
// The same for a stored file; false when it cannot be read.
bool FileHasImageSignature(const QString& path);
// Why a download that is no image failed.
inline constexpr char16_t kNotAnImageText[] = u"下载的文件不是图片。";

enum class TSuffixFault
{
    NotAnImage,   // the content has none of the accepted signatures; the download failed
    RenameFailed, // the file could not be given its real extension
};

// Checks a downloaded file's content and gives it the extension of its real type. Gives the
// file's path afterwards: the same path when the extension already fits or the type is none of
// the four, else the path with the real extension. A file already at that path is never
// touched: the name then grows by "_1", "_2", ... until a name is free, and the name is taken
// by an exclusive create before the rename, so two workers never pick the same one. The
// caller changes the image's replacement address to the returned file name.
[[nodiscard]] TResult<QString, TSuffixFault> RepairImageSuffix(const QString& path);

} // namespace shopharvest
