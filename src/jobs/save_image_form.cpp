/*
 * Holds the editable values of two option windows for description images and moves them between
 * TSettings and the form. TSaveImageForm::Load reads one of two key sets, chosen by the wireless
 * flag, and resets out-of-range combo indices to 0. Check validates the choices, the base path and
 * a custom folder name, and Save writes the keys only when Check passes. PathLine and
 * TReplaceOptionForm::Preview both build the run folder through DescImageRunFolder, so each window
 * shows the folder rule a run uses. TReplaceOptionForm normalizes its address with LeaveAddress
 * before saving or previewing.
 */
#include "jobs/save_image_form.h"

#include <algorithm>
#include <array>

#include <QDir>
#include <QFileInfo>

#include "config/settings.h"
#include "imaging/image_naming_form.h"
#include "imaging/item_image_folder.h"
#include "output/image_folders.h"
#include "output/save_file.h"
#include "store/item_list.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The keys of one variant.
struct TSaveImageKeys
{
    TOption pathFollowsSaveFile, basePath, folderChoice, folderName, subfolder;
};

// Picks the plain or the _Wap key for each of the five options; Load and Save both go through it,
// so a form reads and writes the same variant.
TSaveImageKeys SaveImageKeys(bool wireless)
{
    using enum TOption;
    if (wireless)
        return {DescImagePathAsCSV_Wap, DescImagePath_Wap, DescImagefolderSelect_Wap,
                DescImagefolder_Wap, ImageSubfolder_Wap};
    return {DescImagePathAsCSV, DescImagePath, DescImagefolderSelect, DescImagefolder,
            ImageSubfolder};
}

// True when value is a valid index into a list of items entries; e.g. with six folder items, 5
// passes while 6 and -1 fail.
bool IsChoice(int value, qsizetype items)
{
    return value >= 0 && value < items;
}

constexpr QStringView kForbidden = kForbiddenNameCharacters;

// A usable name is non-empty, has none of kForbiddenNameCharacters, and neither starts nor ends
// with a space; e.g. " img" fails while "img 1" passes.
bool IsFolderName(QStringView name)
{
    return !name.isEmpty() &&
           std::none_of(name.begin(), name.end(), [](QChar c) { return kForbidden.contains(c); }) &&
           name.front() != u' ' && name.back() != u' ';
}

// The path must be absolute, and each part between '/' separators must be a usable name; empty
// parts are skipped, so doubled or trailing slashes do not fail the check.
bool IsFolderPath(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return false;
    const QStringList folders = path.split(u'/', Qt::SkipEmptyParts);
    return std::all_of(folders.cbegin(), folders.cend(),
                       [](const QString& folder) { return IsFolderName(folder); });
}

} // namespace

TSaveImageForm TSaveImageForm::Load(const TSettings& settings, bool wireless)
{
    const TSaveImageKeys keys = SaveImageKeys(wireless);
    TSaveImageForm form;
    form.wireless = wireless;
    form.pathFollowsSaveFile = settings.Bool(keys.pathFollowsSaveFile);
    form.basePath = settings.Text(keys.basePath);
    // storedPath keeps the loaded value so that RefillEmptyPath can restore it after the user
    // clears the box.
    form.storedPath = form.basePath;
    const int choice = settings.Int(keys.folderChoice);
    // A stored index outside the combo, e.g. 9 with six folder items, falls back to 0, not to the
    // struct default of 3.
    form.folderChoice = IsChoice(choice, FolderItems().size()) ? choice : 0;
    form.folderName = settings.Text(keys.folderName);
    const int subfolder = settings.Int(keys.subfolder);
    form.subfolder = IsChoice(subfolder, SubfolderItems().size()) ? subfolder : 0;
    return form;
}

QString TSaveImageForm::Caption(bool wireless)
{
    return (wireless ? u"手机端宝贝详情图片"_s : u"宝贝描述图片"_s) + u" 保存选项"_s;
}

QStringList TSaveImageForm::FolderItems()
{
    return {u"随机码方式"_s, u"日期时间"_s,    u"与CSV文件同名"_s, u"CSV文件名+\"_描述图片\""_s,
            u"自定义"_s,     u"忽略该文件夹"_s};
}

QStringList TSaveImageForm::SubfolderItems()
{
    return {u"宝贝标题"_s, u"宝贝编号"_s, u"随机码方式"_s, u"日期时间"_s, u"忽略该文件夹"_s};
}

QString TSaveImageForm::FolderHint() const
{
    static const std::array<QString, 6> kHints = {
        u"创建32位随机码文件夹"_s,
        u"创建17位日期时间文件夹"_s,
        u"有可能与宝贝图片混在一起"_s,
        u"例如\"csvXXXX_描述图片\""_s,
        QString(),
        u"不便于区分每次下载宝贝"_s,
    };
    // Index 4, the custom name, has an empty hint, and an out-of-range choice also gives an empty
    // string.
    return IsChoice(folderChoice, qsizetype(kHints.size())) ? kHints[folderChoice] : QString();
}

QString TSaveImageForm::SubfolderHint() const
{
    static const std::array<QString, 5> kHints = {
        u"标题含有特殊字符将被过滤"_s, u"该编号可打开CSV文件查看"_s, u"创建32位随机码文件夹"_s,
        u"创建17位日期时间文件夹"_s,   u"不便于区分每个宝贝图片"_s,
    };
    return IsChoice(subfolder, qsizetype(kHints.size())) ? kHints[subfolder] : QString();
}

QString TSaveImageForm::PathLine(const QString& saveFile) const
{
    static const std::array<QString, 5> kPlaceholders = {
        u"<宝贝标题>"_s, u"<宝贝编号>"_s, u"<随机码文件夹>"_s, u"<日期时间文件夹>"_s, QString(),
    };
    // PathLine always starts from basePath as typed, even when pathFollowsSaveFile is set; Preview
    // takes the save file's folder in that case.
    TDescFolderRunNames noRun;
    QString line =
        DescImageRunFolder(basePath.trimmed(), folderChoice, TItemList::SaveFileBaseName(saveFile),
                           false, folderName, noRun)
            .path;
    // The last subfolder choice has an empty placeholder, so nothing is appended; e.g. subfolder 1
    // appends '/' and the item-number placeholder.
    if (IsChoice(subfolder, qsizetype(kPlaceholders.size())) && !kPlaceholders[subfolder].isEmpty())
        line += u'/' + kPlaceholders[subfolder];
    // The line is built with '/' and converted only here, so it shows the platform's own
    // separators.
    return QDir::toNativeSeparators(line);
}

void TSaveImageForm::RefillEmptyPath()
{
    // Only a box that is blank after trimming is refilled; any other text, even an invalid path,
    // is kept for CheckPath to report.
    if (basePath.trimmed().isEmpty())
        basePath = storedPath;
}

QString TSaveImageForm::BadPathMessage()
{
    return u"保存路径不合法，请重新输入！\r\n保存路径可直接填入，也可以点击“保存”后面的“浏览”"
           u"选择保存位置。\r\n\r\n提示：保存路径一般形如："_s +
           QDir::toNativeSeparators(QDir::homePath() + u"/xxx/xxx/xxx.csv"_s) +
           u"，其中xxx里面不能包含下面字符之一:\\ / * ? \" : < > | 和 前后带空格。"_s;
}

TStatus TSaveImageForm::CheckPath() const
{
    // The path is trimmed before the check, which matches the value Save stores.
    if (!IsFolderPath(basePath.trimmed()))
        return Fail(TFailure::Refused, BadPathMessage());
    return {};
}

TStatus TSaveImageForm::Check() const
{
    // The checks run in order and return the first failure: combo indices first, then the base
    // path, then the custom name.
    if (!IsChoice(folderChoice, FolderItems().size()) ||
        !IsChoice(subfolder, SubfolderItems().size()))
        return Fail(TFailure::Refused, u"请选择图片的保存文件夹"_s);
    if (TStatus path = CheckPath(); !path)
        return path;
    // The custom name becomes a folder of the path.
    if (folderChoice == 4 && !folderName.trimmed().isEmpty() && !IsFolderName(folderName.trimmed()))
        return Fail(TFailure::Refused, BadPathMessage());
    return {};
}

TStatus TSaveImageForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    const TSaveImageKeys keys = SaveImageKeys(wireless);
    settings.SetBool(keys.pathFollowsSaveFile, pathFollowsSaveFile);
    // basePath is stored trimmed, while folderName is stored exactly as typed.
    settings.SetText(keys.basePath, basePath.trimmed());
    settings.SetInt(keys.folderChoice, folderChoice);
    settings.SetText(keys.folderName, folderName);
    settings.SetInt(keys.subfolder, subfolder);
    return {};
}

// --- TReplaceOptionForm ----------------------------------------------------------------

TReplaceOptionForm TReplaceOptionForm::Load(const TSettings& settings, bool wireless)
{
    // An unknown stored type falls back to 0, the local address.
    const TImageLinkOption link = TImageLinkOption::FromSettings(settings, wireless);
    TReplaceOptionForm form;
    form.wireless = wireless;
    form.replaceType = IsChoice(link.replaceType, TypeItems().size()) ? link.replaceType : 0;
    form.address = link.webFolder;
    return form;
}

QString TReplaceOptionForm::Caption(bool wireless)
{
    return wireless ? u"替换手机端宝贝详情图片链接选项"_s : u"替换宝贝描述图片链接选项"_s;
}

QStringList TReplaceOptionForm::TypeItems()
{
    return {u"本地地址"_s, u"指定域名空间"_s};
}

QStringList TReplaceOptionForm::PreviewLabels()
{
    return {u"源地址："_s, u"替换后地址："_s, u"实际存放路径："_s};
}

void TReplaceOptionForm::LeaveAddress()
{
    address = address.trimmed();
    // Trims first and then adds one '/', so " a/b " becomes "a/b/"; an empty address stays empty.
    if (!address.isEmpty() && !address.endsWith(u'/'))
        address += u'/';
}

TStatus TReplaceOptionForm::Check() const
{
    if (!IsChoice(replaceType, TypeItems().size()))
        return Fail(TFailure::Refused, u"请选择图片空间类型"_s);
    // Type 0 needs no address; type 1 rejects an address that is blank after trimming.
    if (replaceType == 1 && address.trimmed().isEmpty())
        return Fail(TFailure::Refused, u"请输入域名空间文件夹地址"_s);
    return {};
}

TStatus TReplaceOptionForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    // Save is const, so the final '/' is added to a copy; the form's own address keeps what the
    // user typed.
    TReplaceOptionForm left = *this;
    left.LeaveAddress();
    settings.SetInt(wireless ? TOption::ReplaceType_Wap : TOption::ReplaceType, replaceType);
    settings.SetText(wireless ? TOption::ReplaceAddr_Wap : TOption::ReplaceAddr, left.address);
    return {};
}

TReplaceOptionForm::TPreview TReplaceOptionForm::Preview(const TSettings& settings,
                                                         const QString& saveFile,
                                                         const TNamingSources& sources) const
{
    // The run's folder as an item job makes it, then the item's own folder and the first
    // image's name, with this window's values in place of the stored ones.
    TSettings edited = settings;
    TReplaceOptionForm left = *this;
    left.LeaveAddress();
    // Only the address goes into the settings copy; the replace type is passed directly in the
    // TImageLinkOption below.
    edited.SetText(wireless ? TOption::ReplaceAddr_Wap : TOption::ReplaceAddr, left.address);
    // The save options come from the stored settings, so edits in a save window that were not
    // saved do not show here.
    const TSaveImageForm save = TSaveImageForm::Load(settings, wireless);
    const QString base =
        save.pathFollowsSaveFile ? QFileInfo(saveFile).absolutePath() : save.basePath.trimmed();
    TDescFolderRunNames names;
    // Passing true with a fresh names object lets the run folder get the unique part a run would
    // make.
    const TDescImageFolder run =
        DescImageRunFolder(base, save.folderChoice, TItemList::SaveFileBaseName(saveFile), true,
                           save.folderName, names);
    const TExampleItem item = ExampleItem();
    const TItemImageFolder folder = ItemImageFolder(edited, wireless, run.path, run.folderName,
                                                    item.title, item.itemNumber, sources);
    const TImageNamingRule rule = TImageNamingRule::FromSettings(
        settings, wireless ? TImageRuleSet::Wireless : TImageRuleSet::Description);
    // Only the first example name is used; value(0) gives an empty name when the rule yields none.
    const QString path = QDir(folder.path).filePath(ExampleImageNames(rule, 1, sources).value(0));
    // The replaced address combines this form's replaceType with the webFolder that
    // ItemImageFolder derived from the edited settings.
    return {item.imageAddress,
            ImageReplacementAddress(path, TImageLinkOption{replaceType, folder.webFolder}),
            QDir::toNativeSeparators(path)};
}

} // namespace shopharvest
