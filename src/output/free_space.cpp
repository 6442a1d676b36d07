/*
 * Finds free space and the mount point for a path that may not exist yet, by walking up to its
 * nearest existing folder.
 */
#include "output/free_space.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace shopharvest {

namespace {

QString ExistingFolderOf(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    // Stops at an existing folder, the root or an empty path; for /a/b/c.csv with only /a
    // existing, it tries /a/b, then /a.
    while (!folder.isEmpty() && !QFileInfo::exists(folder) && folder != u"/")
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

} // namespace

qint64 FreeBytesAt(const QString& path)
{
    const QStorageInfo storage(ExistingFolderOf(path));
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

QString VolumeOf(const QString& path)
{
    return QStorageInfo(ExistingFolderOf(path)).rootPath();
}

} // namespace shopharvest
