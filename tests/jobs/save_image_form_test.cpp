// The description images' save window: its hints and the folder line per choice, the check
// of the path box, and a save that touches exactly its variant's keys.
#include "jobs/save_image_form.h"

#include <gtest/gtest.h>

#include "common/changed_options.h"
#include <QUrl>

#include "config/settings.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Each folder choice and each subfolder choice is checked against its own hint and the one box it
// enables, on a fresh form per row so that no value from an earlier row leaks in.
TEST(SaveImageForm, EachChoiceHasItsHintAndItsControls)
{
    // Row i is choice i. Only choice 4 has an empty hint, and it is the only one that enables the
    // folder name box.
    const struct
    {
        int choice;
        QString hint;
        bool nameEnabled;
    } folders[] = {
        {0, u"创建32位随机码文件夹"_s, false},
        {1, u"创建17位日期时间文件夹"_s, false},
        {2, u"有可能与宝贝图片混在一起"_s, false},
        {3, u"例如\"csvXXXX_描述图片\""_s, false},
        {4, QString(), true},
        {5, u"不便于区分每次下载宝贝"_s, false},
    };
    // Ties the table to the form's item list, so a choice added to FolderItems without a row here
    // fails the test instead of going unchecked.
    ASSERT_EQ(TSaveImageForm::FolderItems().size(), qsizetype(std::size(folders)));
    for (const auto& f : folders) {
        TSaveImageForm form;
        form.folderChoice = f.choice;
        EXPECT_EQ(form.FolderHint(), f.hint) << f.choice;
        EXPECT_EQ(form.FolderNameEnabled(), f.nameEnabled) << f.choice;
    }
    // Only subfolder choice 0 enables the title rename box. The other four choices leave it
    // disabled.
    const struct
    {
        int choice;
        QString hint;
        bool renameEnabled;
    } subfolders[] = {
        {0, u"标题含有特殊字符将被过滤"_s, true}, {1, u"该编号可打开CSV文件查看"_s, false},
        {2, u"创建32位随机码文件夹"_s, false},    {3, u"创建17位日期时间文件夹"_s, false},
        {4, u"不便于区分每个宝贝图片"_s, false},
    };
    ASSERT_EQ(TSaveImageForm::SubfolderItems().size(), qsizetype(std::size(subfolders)));
    for (const auto& s : subfolders) {
        TSaveImageForm form;
        form.subfolder = s.choice;
        EXPECT_EQ(form.SubfolderHint(), s.hint) << s.choice;
        EXPECT_EQ(form.RenameTitleEnabled(), s.renameEnabled) << s.choice;
    }
    // The flag selects the mobile-detail variant, for both the save form and the replace-link
    // form.
    EXPECT_EQ(TSaveImageForm::Caption(false), u"宝贝描述图片 保存选项"_s);
    EXPECT_EQ(TSaveImageForm::Caption(true), u"手机端宝贝详情图片 保存选项"_s);
    EXPECT_EQ(TReplaceOptionForm::Caption(false), u"替换宝贝描述图片链接选项"_s);
    EXPECT_EQ(TReplaceOptionForm::Caption(true), u"替换手机端宝贝详情图片链接选项"_s);
}

// The path line joins basePath, the run folder the choice gives and the item's placeholder.
// Folders that only a run can make (a random code or a time stamp) are left out of the line.
TEST(SaveImageForm, PathLineShowsTheRunFolderAndTheItemPlaceholder)
{
    const struct
    {
        int folderChoice;
        int subfolder;
        QString line;
    } cases[] = {
        {3, 0, u"/data/shop/out.v1_描述图片/<宝贝标题>"_s},
        {2, 1, u"/data/shop/out.v1/<宝贝编号>"_s},
        {4, 2, u"/data/shop/自己的/<随机码文件夹>"_s},
        {5, 3, u"/data/shop/<日期时间文件夹>"_s},
        // A unique name or time stamp is only made by a run.
        {0, 0, u"/data/shop/<宝贝标题>"_s},
        {1, 4, u"/data/shop"_s},
    };
    for (const auto& c : cases) {
        TSaveImageForm form;
        // The trailing slash is not doubled. For example, "/data/shop/" joined with a run folder
        // gives "/data/shop/out.v1".
        form.basePath = u"/data/shop/"_s;
        // The spaces show that the custom name is trimmed before it enters the line: case {4, 2}
        // expects "自己的".
        form.folderName = u" 自己的 "_s;
        form.folderChoice = c.folderChoice;
        form.subfolder = c.subfolder;
        // Only the save file's name counts. "/home/seller/out.v1.csv" loses its folder and its
        // last suffix, so choices 2 and 3 put "out.v1" under basePath, and choice 3 appends
        // "_描述图片".
        EXPECT_EQ(form.PathLine(u"/home/seller/out.v1.csv"_s), c.line)
            << c.folderChoice << "/" << c.subfolder;
    }
}

// An accepted path is absolute, and no folder in it has a "*" or ":" or a leading or trailing
// space. A trailing slash and a space inside a name are both allowed.
TEST(SaveImageForm, PathBoxTakesOnlyAbsolutePathsOfUsableFolderNames)
{
    const struct
    {
        const char* name;
        QString path;
        bool ok;
    } cases[] = {
        {"absolute", u"/data/shop images"_s, true},
        {"trailing slash", u"/data/shop/"_s, true},
        {"empty", QString(), false},
        {"relative", u"data/shop"_s, false},
        {"star", u"/data/a*b"_s, false},
        {"colon", u"/data/a:b"_s, false},
        {"leading space in a folder", u"/data/ shop"_s, false},
        {"trailing space in a folder", u"/data /shop"_s, false},
    };
    for (const auto& c : cases) {
        TSaveImageForm form;
        // Only the path box varies here, so CheckPath judges it with the other fields left at
        // their defaults.
        form.basePath = c.path;
        const TStatus checked = form.CheckPath();
        EXPECT_EQ(bool(checked), c.ok) << c.name;
        if (!c.ok) {
            // Every refusal carries the same message, whichever rule the path broke.
            EXPECT_EQ(checked.ErrorText(), TSaveImageForm::BadPathMessage()) << c.name;
        }
    }
    // Only the start of the message is fixed. Any text after the blank line is not checked.
    EXPECT_TRUE(TSaveImageForm::BadPathMessage().startsWith(
        u"保存路径不合法，请重新输入！\r\n保存路径可直接填入，也可以点击“保存”后面的“浏览”"
        u"选择保存位置。\r\n\r\n"_s));

    // A custom folder name becomes part of the path.
    TSaveImageForm custom;
    // Check covers more than CheckPath. With choice 4 the custom name joins the path, so its "|"
    // fails the check. Choice 3 ignores folderName, so the same form then passes.
    custom.basePath = u"/data"_s;
    custom.folderChoice = 4;
    custom.folderName = u"a|b"_s;
    EXPECT_FALSE(custom.Check());
    custom.folderChoice = 3;
    EXPECT_TRUE(custom.Check());
}

TEST(SaveImageForm, EmptiedPathIsRefilledAndSavesTouchOnlyTheVariantsKeys)
{
    for (const bool wireless : {false, true}) {
        // Default settings. The copy below is compared against them to list exactly which keys
        // each step wrote.
        const TSettings before;
        TSettings settings = before;
        TSaveImageForm form = TSaveImageForm::Load(settings, wireless);
        const QString stored = form.basePath;
        form.basePath = u"  "_s;
        // A path box holding only spaces gets back the path that Load read from the settings.
        form.RefillEmptyPath();
        EXPECT_EQ(form.basePath, stored);

        form.basePath = u"/srv/wrong:name"_s;
        // A refused save writes nothing at all. The settings stay equal to the untouched copy.
        EXPECT_FALSE(form.Save(settings));
        EXPECT_TRUE(ChangedOptions(before, settings).isEmpty());

        form.basePath = u"/srv/images"_s;
        // Each of the five values differs from its default, so each key the save writes shows up
        // as changed.
        form.pathFollowsSaveFile = false;
        form.folderChoice = 4;
        form.folderName = u"图"_s;
        form.subfolder = 1;
        ASSERT_TRUE(form.Save(settings));
        QStringList expected =
            wireless ? QStringList{u"SAVEIMAGE_Wap/DescImagePathAsCSV_Wap"_s,
                                   u"SAVEIMAGE_Wap/DescImagePath_Wap"_s,
                                   u"SAVEIMAGE_Wap/DescImagefolderSelect_Wap"_s,
                                   u"SAVEIMAGE_Wap/DescImagefolder_Wap"_s,
                                   u"SAVEIMAGE_Wap/ImageSubfolder_Wap"_s}
                     : QStringList{u"SAVEIMAGE/DescImagePathAsCSV"_s, u"SAVEIMAGE/DescImagePath"_s,
                                   u"SAVEIMAGE/DescImagefolderSelect"_s,
                                   u"SAVEIMAGE/DescImagefolder"_s, u"SAVEIMAGE/ImageSubfolder"_s};
        // Sorted because ChangedOptions must give the keys in this sorted order for the comparison
        // to pass.
        expected.sort();
        EXPECT_EQ(ChangedOptions(before, settings), expected) << wireless;

        // Reloading gives the saved path both as the box's value and as storedPath.
        const TSaveImageForm loaded = TSaveImageForm::Load(settings, wireless);
        EXPECT_EQ(loaded.basePath, u"/srv/images"_s);
        EXPECT_EQ(loaded.storedPath, u"/srv/images"_s);
        EXPECT_EQ(loaded.folderChoice, 4);
        EXPECT_EQ(loaded.folderName, u"图"_s);
        EXPECT_EQ(loaded.subfolder, 1);
    }
}

TEST(ReplaceOptionForm, AddressGetsItsSlashAndAWebSpaceNeedsOne)
{
    for (const bool wireless : {false, true}) {
        const TSettings before;
        TSettings settings = before;
        TReplaceOptionForm form = TReplaceOptionForm::Load(settings, wireless);
        // A fresh form has replace type 0, under which the address box stays disabled.
        EXPECT_EQ(form.replaceType, 0);
        EXPECT_FALSE(form.AddressEnabled());

        form.replaceType = 1;
        form.address = u"  "_s;
        // Type 1 needs an address. A blank one is refused with its own message and nothing is
        // saved.
        const TStatus refused = form.Save(settings);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.ErrorText(), u"请输入域名空间文件夹地址"_s);
        EXPECT_TRUE(ChangedOptions(before, settings).isEmpty());

        form.address = u" https://img.shop.example/desc "_s;
        // Leaving the box trims it and adds one slash. Leaving it again adds no second slash.
        form.LeaveAddress();
        EXPECT_EQ(form.address, u"https://img.shop.example/desc/"_s);
        form.LeaveAddress();
        EXPECT_EQ(form.address, u"https://img.shop.example/desc/"_s);
        // Saved with its slash even when the box was never left.
        form.address = u"https://img.shop.example/d"_s;
        // Save adds the missing slash itself: ".../d" is stored as ".../d/", as FromSettings shows
        // below.
        ASSERT_TRUE(form.Save(settings));
        const QString section = wireless ? u"ReplaceOption_Wap/"_s : u"ReplaceOption/"_s;
        const QString suffix = wireless ? u"_Wap"_s : QString();
        // Only the variant's address and type keys change.
        QStringList expected{section + u"ReplaceAddr"_s + suffix,
                             section + u"ReplaceType"_s + suffix};
        EXPECT_EQ(ChangedOptions(before, settings), expected) << wireless;
        EXPECT_EQ(TImageLinkOption::FromSettings(settings, wireless).webFolder,
                  u"https://img.shop.example/d/"_s);
    }
}

TEST(ReplaceOptionForm, PreviewShowsTheRunsFileAndItsAddress)
{
    // A save file whose name puts "%" and a space into the folder: the path shows them as
    // they are, the local address encodes them and decodes back to the same file.
    TSettings settings;
    settings.SetBool(TOption::DescImagePathAsCSV, true);
    settings.SetInt(TOption::DescImagefolderSelect, 3); // the save file's name + "_描述图片"
    settings.SetInt(TOption::ImageSubfolder, 1);        // the item number
    const QString saveFile = u"/srv/shop/100% 新品.csv"_s;

    TReplaceOptionForm form = TReplaceOptionForm::Load(settings, false);
    // Replace type 0 keeps the image local, so the replaced link is a file URL.
    const TReplaceOptionForm::TPreview local = form.Preview(settings, saveFile);
    EXPECT_TRUE(local.source.startsWith(u"https://"_s)) << local.source.toStdString();
    const QString folder = u"/srv/shop/100% 新品_描述图片/612345678901/"_s;
    EXPECT_TRUE(local.path.startsWith(folder)) << local.path.toStdString();
    // Whatever follows the item folder is the file name. Only its ".jpg" ending is fixed.
    const QString fileName = local.path.mid(folder.size());
    EXPECT_TRUE(fileName.endsWith(u".jpg"_s)) << fileName.toStdString();
    // In the file URL, "%" becomes %25 and the space becomes %20, while the path keeps both as
    // they are. The round trip below checks that decoding gives the same file again.
    EXPECT_TRUE(local.replaced.startsWith(u"file:///srv/shop/100%25%20"_s))
        << local.replaced.toStdString();
    EXPECT_EQ(QUrl(local.replaced).toLocalFile(), local.path);

    // A web space: the run's folder name and the item's folder below the address.
    form.replaceType = 1;
    form.address = u"https://img.shop.example/d"_s;
    const TReplaceOptionForm::TPreview web = form.Preview(settings, saveFile);
    // Both types name the same local file. Only the replaced link differs.
    EXPECT_EQ(web.path, local.path);
    // The run folder and the file name are each percent-encoded on their own, and the slashes
    // between the pieces are kept.
    EXPECT_EQ(web.replaced,
              u"https://img.shop.example/d/"_s +
                  QString::fromLatin1(QUrl::toPercentEncoding(u"100% 新品_描述图片"_s)) +
                  u"/612345678901/"_s + QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
}

} // namespace
