#pragma once

#include <QString>

#include "support/result.h"

namespace shopharvest {

// The first-level description-image folder choices (setting DescImagefolderSelect).
enum class TDescFolderChoice
{
    UniqueName = 0, // a new GUID per run, 32 hexadecimal digits
    TimeStamp = 1,  // the run's start, "yyyyMMddHHmmsszzz"
    SaveFileName = 2,
    SaveFileNameDescImages = 3, // the save file's name + "_描述图片"
    UserFolder = 4,             // setting DescImagefolder
    None = 5,                   // the base folder itself
};

// The unique parts one run made for a folder kind, kept so that every later call of the run
// without the new-run flag gives the same folder.
struct TDescFolderRunNames
{
    QString uniqueName;
    QString timeStamp;
};

struct TDescImageFolder
{
    QString path;
    QString folderName; // the last part the choice added, empty when none; named by image rules
};

// The run's description-image folder below basePath (its trailing slashes dropped) by choice
// (an int as stored; an unknown one means the base itself). With newRun the unique name or
// time stamp is made anew and kept in run.
TDescImageFolder DescImageRunFolder(const QString& basePath, int choice,
                                    const QString& saveFileName, bool newRun,
                                    const QString& userFolder, TDescFolderRunNames& run);

enum class TImageFolderKind
{
    Description,
    Wireless,
};

// The warning for a description-image folder on a file system with less than 100 MB free;
// empty when there is room.
QString DescImageSpaceNotice(const QString& folder, TImageFolderKind kind);

// The run's main-image folder: "images" beside the save file when imagesFolder, otherwise a
// folder named like the save file without its extension.
QString MainImageFolder(const QString& saveFile, bool imagesFolder);

} // namespace shopharvest
