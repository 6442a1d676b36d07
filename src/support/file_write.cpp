/*
 * Uses POSIX stat and fstat to tell special files apart and to compare file identities.
 * WriteFileWhole writes regular files and new names through QSaveFile's temporary file and rename,
 * and writes devices, pipes and sockets in place. CreateImageFolder makes a folder together with
 * its parents.
 */
#include "support/file_write.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace shopharvest {

bool IsSpecialFile(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // A path that cannot be stat'ed, such as one that does not exist yet, counts as not special,
    // so WriteFileWhole goes through QSaveFile for it.
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

QString FileIdentity(int handle)
{
    struct stat status = {};
    if (handle < 0 || ::fstat(handle, &status) != 0)
        return {};
    // Inode numbers repeat across devices, so the identity needs both, e.g. "2049:131074".
    return QString::number(quint64(status.st_dev)) + u':' + QString::number(quint64(status.st_ino));
}

bool IsSameFile(int handle, const QString& path)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(handle, &held) == 0 &&
           ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

TStatus WriteFileWhole(const QString& path, const QByteArray& bytes)
{
    const auto failed = [&path](const QString& reason) {
        return Fail(TFailure::Io, QDir::toNativeSeparators(path) + u": " + reason);
    };
    if (IsSpecialFile(path)) {
        // Renaming a new file over a device or a pipe would replace it; it is written in place.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return failed(file.errorString());
        if (file.write(bytes) != bytes.size())
            return failed(file.errorString());
        return {};
    }
    QSaveFile file(path);
    // Failing at any step, commit included, leaves the old file in place; errorString gives the
    // reason for whichever step failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return failed(file.errorString());
    return {};
}

TStatus CreateImageFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return Fail(TFailure::Io, QStringLiteral("无法创建图片文件夹：") + QDir::toNativeSeparators(folder));
    return {};
}

} // namespace shopharvest
