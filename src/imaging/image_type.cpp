#include "imaging/image_type.h"

#include <cerrno>
#include <cstdio>

#include <QFile>
#include <QFileInfo>

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// How many numbered names RepairImageSuffix tries after the plain one before it gives up.
constexpr int kSuffixNameTries = 1000;

bool StartsWith(QByteArrayView head, char first, char second)
{
    return head.size() >= 2 && head[0] == first && head[1] == second;
}

QByteArray FileHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(2);
}

// The path of folder/base + suffix + extension that this call now owns: created empty and
// exclusively, so no other worker or process can pick it, and renamed over afterwards.
TResult<QString, TSuffixFault> ClaimFreePath(const QString& stem, const QString& extension)
{
    int lastError = EEXIST;
    for (int number = 0; number <= kSuffixNameTries; ++number) {
        const QString candidate = number == 0
                                      ? QString(stem + extension)
                                      : QString(stem + u'_' + QString::number(number) + extension);
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        lastError = errno;
        if (!QFileInfo::exists(candidate) && lastError != EEXIST)
            break; // not a clash: the folder refuses new files
    }
    return Fail(TSuffixFault::RenameFailed,
                u"修正图片后缀名失败，错误代码："_s + QString::number(lastError));
}

} // namespace

TImageType ImageTypeOf(QByteArrayView head)
{
    if (StartsWith(head, '\xFF', '\xD8'))
        return TImageType::Jpeg;
    if (StartsWith(head, 'G', 'I'))
        return TImageType::Gif;
    if (StartsWith(head, 'B', 'M'))
        return TImageType::Bmp;
    if (StartsWith(head, '\x89', 'P'))
        return TImageType::Png;
    return TImageType::Other;
}

TImageType ImageTypeOfFile(const QString& path)
{
    return ImageTypeOf(FileHead(path));
}

QString ImageTypeExtension(TImageType type)
{
    switch (type) {
    case TImageType::Jpeg:
        return u".jpg"_s;
    case TImageType::Gif:
        return u".gif"_s;
    case TImageType::Bmp:
        return u".bmp"_s;
    case TImageType::Png:
        return u".png"_s;
    case TImageType::Other:
        break;
    }
    return {};
}

bool HasImageSignature(QByteArrayView head)
{
    return ImageTypeOf(head) != TImageType::Other || StartsWith(head, 'I', 'I');
}

bool FileHasImageSignature(const QString& path)
{
    return HasImageSignature(FileHead(path));
}

TResult<QString, TSuffixFault> RepairImageSuffix(const QString& path)
{
    const QByteArray head = FileHead(path);
    if (!HasImageSignature(head))
        return Fail(TSuffixFault::NotAnImage, QString::fromUtf16(kNotAnImageText));
    const QString extension = ImageTypeExtension(ImageTypeOf(head));
    const QFileInfo info(path);
    const QString currentExtension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // The extension is compared as Windows compares names, so "a.JPG" stays as it is.
    if (extension.isEmpty() || currentExtension.compare(extension, Qt::CaseInsensitive) == 0)
        return path;

    const QString stem = path.left(path.size() - currentExtension.size());
    auto target = ClaimFreePath(stem, extension);
    if (!target)
        return target;
    // rename() replaces the empty file claimed above in one step; nothing else is ever replaced.
    if (std::rename(QFile::encodeName(path).constData(),
                    QFile::encodeName(target.Value()).constData()) != 0) {
        const int error = errno;
        QFile::remove(target.Value());
        return Fail(TSuffixFault::RenameFailed,
                    u"修正图片后缀名失败，错误代码："_s + QString::number(error));
    }
    return target;
}

} // namespace shopharvest
