#pragma once

#include <QString>
#include <QStringList>

#include "imaging/image_naming.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// The values of the save options window of the description images ("保存选项"; the wireless
// description's twin uses the "_Wap" keys), its hints, the line that shows where the images
// go, and its checks. The settings change only when the values pass Check(). Nothing here
// knows a widget; it lives with the jobs because the folder line is the run's own folder rule.
struct TSaveImageForm
{
    bool wireless = false;
    QString basePath;                // DescImagePath
    bool pathFollowsSaveFile = true; // "随【CSV文件保存位置】的改变而改变"
    int folderChoice = 3;            // TDescFolderChoice
    QString folderName;              // the custom name of choice 4
    int subfolder = 0;               // the item's own folder, SubfolderItems()
    QString storedPath;              // the base path as stored when the window opened

    static TSaveImageForm Load(const TSettings& settings, bool wireless);
    static QString Caption(bool wireless);
    static QStringList FolderItems();
    static QStringList SubfolderItems();
    // The hint beside each combo for its current choice (empty for a choice without one).
    QString FolderHint() const;
    QString SubfolderHint() const;
    bool FolderNameEnabled() const { return folderChoice == 4; }
    // "&R标题重命名": the folder titles' replacement table.
    bool RenameTitleEnabled() const { return subfolder == 0; }
    // Where the images of an item go when saved beside saveFile: the run's folder of the
    // current choice (without a unique part, which only a run makes) and a placeholder for the
    // item's own folder.
    QString PathLine(const QString& saveFile) const;
    // An emptied path box gets the stored path back.
    void RefillEmptyPath();
    // The path box as it is left: an absolute path whose every folder is a usable name.
    TStatus CheckPath() const;
    static QString BadPathMessage();
    TStatus Check() const;
    TStatus Save(TSettings& settings) const;
};

// The window of the address a description links its stored images by (ReplaceOption, or
// ReplaceOption_Wap): the local file or the seller's web space.
struct TReplaceOptionForm
{
    bool wireless = false;
    int replaceType = 0; // "本地地址", "指定域名空间"
    QString address;     // ReplaceAddr: the web space's folder, ending with "/"

    // What the preview shows for the first image of an example item.
    struct TPreview
    {
        QString source;   // the image's address on the marketplace
        QString replaced; // what the description links instead
        QString path;     // where the file is stored
    };

    static TReplaceOptionForm Load(const TSettings& settings, bool wireless);
    static QString Caption(bool wireless);
    // "选择图片空间类型": the items of the type combo.
    static QStringList TypeItems();
    // The labels of the three preview lines.
    static QStringList PreviewLabels();
    bool AddressEnabled() const { return replaceType == 1; }
    // Leaving the address box: a "/" is appended when missing.
    void LeaveAddress();
    // A web space needs its address.
    TStatus Check() const;
    // Saves the address with its final "/".
    TStatus Save(TSettings& settings) const;
    // The first image of the example item saved beside saveFile by the settings' folder and
    // naming choices and linked by these values, as a run would do it.
    TPreview Preview(const TSettings& settings, const QString& saveFile,
                     const TNamingSources& sources = {}) const;
};

} // namespace shopharvest
