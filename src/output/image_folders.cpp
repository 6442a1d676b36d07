/*
 * Builds the folders a run stores images in: the description-image folder under a base path,
 * chosen by a numbered option; a low-space notice for that folder's drive; and the main-image
 * folder beside the save file. Names made from a UUID or a time stamp live in the caller's run
 * record, so a run that is not new reuses the same folder.
 */
#include "output/image_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include "output/free_space.h"
#include "support/formatters.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

QString Below(const QString& base, const QString& name)
{
    // An empty name leaves the base unchanged, so the None choice yields the base folder itself.
    if (name.isEmpty())
        return base;
    return (base.endsWith(u'/') ? base : base + u'/') + name;
}

} // namespace

TDescImageFolder DescImageRunFolder(const QString& basePath, int choice,
                                    const QString& saveFileName, bool newRun,
                                    const QString& userFolder, TDescFolderRunNames& run)
{
    QString base = basePath;
    // Trailing slashes are trimmed, but a lone "/" is kept, so "/img//" becomes "/img".
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    QString name;
    // A choice value outside the enum matches no case, leaves the name empty and yields the base
    // folder.
    switch (static_cast<TDescFolderChoice>(choice)) {
    case TDescFolderChoice::UniqueName:
        // Only a new run makes a name; otherwise the one stored in run is reused.
        if (newRun)
            run.uniqueName = QUuid::createUuid().toString(QUuid::Id128).toUpper();
        name = run.uniqueName;
        break;
    case TDescFolderChoice::TimeStamp:
        if (newRun)
            run.timeStamp = QDateTime::currentDateTime().toString(u"yyyyMMddHHmmsszzz"_s);
        name = run.timeStamp;
        break;
    case TDescFolderChoice::SaveFileName:
        name = saveFileName;
        break;
    case TDescFolderChoice::SaveFileNameDescImages:
        name = saveFileName + u"_描述图片"_s;
        break;
    case TDescFolderChoice::UserFolder:
        name = userFolder.trimmed();
        break;
    case TDescFolderChoice::None:
        break;
    }
    return {Below(base, name), name};
}

QString DescImageSpaceNotice(const QString& folder, TImageFolderKind kind)
{
    // The folder itself may not exist yet; a path inside it finds its file system.
    const QString inside = folder + u"/."_s;
    const qint64 free = FreeBytesAt(inside);
    // No notice when the free space is unknown (-1) or at least kLowSpaceBytes.
    if (free < 0 || free >= kLowSpaceBytes)
        return {};
    const QString what = kind == TImageFolderKind::Description
                             ? u"宝贝描述图片的保存路径所在的"_s
                             : u"手机端宝贝详情图片的保存路径所在的"_s;
    return what + VolumeOf(inside) + u"盘只剩下"_s + FormatByteSize(free) +
           u"，请及时清理磁盘，否则图片可能保存失败！"_s;
}

QString MainImageFolder(const QString& saveFile, bool imagesFolder)
{
    const QFileInfo info(saveFile);
    // For /out/shop.csv this gives /out/images, or /out/shop without the images option.
    return Below(info.absolutePath(), imagesFolder ? u"images"_s : info.completeBaseName());
}

} // namespace shopharvest
