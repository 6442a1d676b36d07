/*
 * Writes text to a file under a name that no file in the folder has yet, first encoding it as
 * UTF-8 or GB18030. SaveUniqueFile takes a starting name from the caller's maker or from NewName,
 * and FreeName grows that name until it is free. Opening with NewOnly then refuses a file that
 * appeared in between. After a failed open or write, the partial file is removed and a longer name
 * is tried, up to kUniqueFileTries times.
 */
#include "support/unique_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QUuid>

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

QString NewName()
{
    const QUuid uuid = QUuid::createUuid();
    if (!uuid.isNull())
        return uuid.toString(QUuid::WithBraces).toUpper();
    // This is the fallback when QUuid gives a null id: the local time, to the millisecond.
    return QDateTime::currentDateTime().toString(u"yyyyMMddHHmmsszzz"_s);
}

// The name, grown by 0, 1, 2, ... until no file of folder has it.
QString FreeName(const QDir& folder, QString name, const QString& extension)
{
    // Digits accumulate rather than replace one another. If "N" and "N0" both exist, the result is
    // "N01".
    for (int number = 0; folder.exists(name + extension); ++number)
        name += QString::number(number);
    return name;
}

} // namespace

TResult<QString> SaveUniqueFile(const QString& text, const QString& folder,
                                const QString& extension, TFileEncoding encoding,
                                const TUniqueNameMaker& makeName)
{
    QByteArray bytes;
    if (encoding == TFileEncoding::Utf8) {
        bytes = text.toUtf8();
    } else {
        QStringEncoder gbk("GB18030");
        // The encoder is invalid when the Qt build offers no GB18030 codec, so the save is refused
        // before anything is written.
        if (!gbk.isValid())
            return Fail(TFailure::Failed, u"无法使用 GB18030 编码保存文件。"_s);
        bytes = gbk.encode(text);
    }
    const QDir dir(folder);
    // mkpath(".") makes the folder and its missing parents, and it also succeeds when the folder
    // already exists.
    if (!dir.mkpath(u"."_s))
        return Fail(TFailure::Io, u"无法创建文件夹："_s + QDir::toNativeSeparators(folder));

    QString name = FreeName(dir, makeName ? makeName() : NewName(), extension);
    QString error;
    QString failedPath;
    for (int retry = 0; retry < kUniqueFileTries; ++retry) {
        failedPath = dir.filePath(name + extension);
        QFile file(failedPath);
        // NewOnly: a file made by someone else since the name was checked is never replaced.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A short write or a failed flush counts as a failure, just like a failed open.
            if (file.write(bytes) == bytes.size() && file.flush()) {
                file.close();
                return QString(name + extension);
            }
            error = file.errorString();
            file.close();
            // The partially written file is removed, so it neither stays on disk nor holds the
            // name.
            file.remove();
        } else {
            error = file.errorString();
        }
        // Each retry appends "_" and the retry number to the previous name. "N" fails at retry 0
        // and becomes "N_0", then at retry 1 it becomes "N_0_1", each made free by FreeName.
        name = FreeName(dir, name + u'_' + QString::number(retry), extension);
    }
    return Fail(TFailure::Io,
                u"保存文件“"_s + QDir::toNativeSeparators(failedPath) + u"”失败："_s + error);
}

} // namespace shopharvest
