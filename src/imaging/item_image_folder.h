#pragma once

#include <QString>
#include <QStringView>

#include "imaging/image_naming.h"

namespace shopharvest {

class TSettings;

// The folder an item's description (or wireless description) images go to, and the web folder
// the seller uploads it to when the description links its images by a web address.
struct TItemImageFolder
{
    QString path;
    QString webFolder;
};

// The item's folder below the run's description-image folder (runFolder, whose last part is
// runFolderName), by the second-level choice of the settings (ImageSubfolder, or
// ImageSubfolder_Wap): the item title after the folder-title character table, the item number,
// a unique name, the time, or none. A title name that comes out empty or unusable as a folder
// name falls back to the item number, then to a unique name.
TItemImageFolder ItemImageFolder(const TSettings& settings, bool wireless, const QString& runFolder,
                                 const QString& runFolderName, QStringView title,
                                 QStringView itemNumber, const TNamingSources& sources = {});

class TItemContext;

// The item's folder of its kind, chosen on first use, kept in the item's record and created
// with its parents. Fails when the run stores no images of that kind or the folder cannot be
// made.
[[nodiscard]] TResult<TItemImageFolder> EnsureItemImageFolder(TItemContext& item, bool wireless,
                                                              const TNamingSources& sources = {});

} // namespace shopharvest
