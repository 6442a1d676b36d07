#pragma once

#include <QString>

namespace shopharvest {

// Below this many free bytes the start of an item job warns that files may not be saved.
inline constexpr qint64 kLowSpaceBytes = 104857600; // 100 MB

// Bytes free on the file system of path, or -1 when it cannot be found. The path and its
// folders need not exist yet: the nearest existing folder decides.
qint64 FreeBytesAt(const QString& path);

// The mount point of the file system path is on, where the messages name a drive.
QString VolumeOf(const QString& path);

} // namespace shopharvest
