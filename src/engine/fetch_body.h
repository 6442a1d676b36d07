#pragma once

#include <QByteArray>
#include <QString>

#include "engine/fetch_error.h"
#include "support/result.h"

namespace shopharvest {

// Upper bounds for one answer held in memory.
inline constexpr qsizetype kMaxBodyBytes = qsizetype(64) * 1024 * 1024;
inline constexpr qsizetype kMaxInflatedBytes = qsizetype(256) * 1024 * 1024;

// True when the 2nd and 3rd bytes are those of a gzip stream (0x8B 0x08).
bool LooksGzipped(const QByteArray& data);
// Inflates a gzip or zlib stream (the header is detected). Fails as Incomplete on a broken
// stream and as TooLarge when the result would pass kMaxInflatedBytes.
TResult<QByteArray, TFetchError> InflateBody(const QByteArray& data);
// Every NUL byte removed.
QByteArray RemoveNulBytes(const QByteArray& data);
// True when the data begin with the JPEG marker FF D8.
bool LooksJpeg(const QByteArray& data);
// Decodes a JPEG and encodes it again at quality (0 to 100). False with the image library's
// message on failure.
bool RecodeJpeg(const QByteArray& jpeg, int quality, QByteArray& out, QString& error);

} // namespace shopharvest
