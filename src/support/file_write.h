#pragma once

#include <QByteArray>
#include <QString>

#include "support/result.h"

namespace shopharvest {

// True when path names something that exists and is not a regular file (a device, a pipe, a
// socket), after following links.
bool IsSpecialFile(const QString& path);

// The identity of an open file (its device and inode, "dev:ino"), which tells it from a file
// put in its place under the same name; empty when it cannot be read.
QString FileIdentity(int handle);

// Whether the open file and the file path names now are the same file.
bool IsSameFile(int handle, const QString& path);

// Writes bytes to path. A regular file or a new name is written whole or not at all, through a
// temporary file renamed over it; a device, pipe or socket that the path names is written
// directly and never replaced. The error text names the path and the system's reason.
TStatus WriteFileWhole(const QString& path, const QByteArray& bytes);

// Creates an image folder with its parents. Error: "无法创建图片文件夹：" + the folder.
TStatus CreateImageFolder(const QString& folder);

} // namespace shopharvest
