#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>

namespace shopharvest::test {

// The whole file, or nothing when it cannot be read.
inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the file whole, its folder made first; false when it could not be written.
[[nodiscard]] inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A real marketplace page of tests/data/realdata (for example "item_pages/x.html"), decoded
// as GBK or UTF-8 as its README says; empty when it cannot be read.
inline QString RealPage(const QString& path, bool gbk)
{
    const QByteArray bytes = ReadBytes(QStringLiteral(SHOPHARVEST_TEST_DATA "/realdata/") + path);
    if (!gbk)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder("GB18030");
    return decoder(bytes);
}

} // namespace shopharvest::test
