#include "imaging/item_image_folder.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "config/settings.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

const TNamingSources kSources{[] { return u"0123abcd"_s; },
                              [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)); }};

// The item's folder below the run's by the second-level choice, its name safe for the file
// system after the seller's character table, and the web folder the description links.
TEST(ItemImageFolder, SubfolderByChoice)
{
    const struct
    {
        const char* name;
        int choice;
        QString title;
        QString path;
    } cases[] = {
        {"title", 0, u"韩版 连衣裙"_s, u"/run/韩版 连衣裙"_s},
        {"title made safe", 0, u"a/b:c\\d"_s, u"/run/abcd"_s},
        // The table turns the title into something no folder may be called.
        {"title replaced into dots", 0, u"xx"_s, u"/run/520"_s},
        {"title that is only dots", 0, u".."_s, u"/run/520"_s},
        {"title too long", 0, QString(200, u'长'), u"/run/520"_s},
        {"item number", 1, u"t"_s, u"/run/520"_s},
        {"random", 2, u"t"_s, u"/run/0123abcd"_s},
        {"time", 3, u"t"_s, u"/run/20260102030405006"_s},
        {"none", 4, u"t"_s, u"/run"_s},
    };
    for (const auto& c : cases) {
        TSettings settings;
        settings.SetInt(TOption::ImageSubfolder, c.choice);
        settings.SetBool(TOption::TitlecharReplace, true);
        settings.SetList(TWordList::Titlechar1List, {u"x"_s});
        settings.SetList(TWordList::Titlechar2List, {u"."_s});
        EXPECT_EQ(ItemImageFolder(settings, false, u"/run"_s, {}, c.title, u"520"_s, kSources).path,
                  c.path)
            << c.name;
    }
}

TEST(ItemImageFolder, WebFolderJoinsTheRunFolderAndTheItemFolder)
{
    const struct
    {
        const char* name;
        QString runName;
        int choice;
        QString webFolder;
    } cases[] = {
        {"both", u"shop_img"_s, 1, u"http://img.example.com/up/shop_img/520"_s},
        {"run folder only", u"shop_img"_s, 4, u"http://img.example.com/up/shop_img"_s},
        {"item folder only", {}, 1, u"http://img.example.com/up/520"_s},
        {"neither", {}, 4, u"http://img.example.com/up"_s},
        // Folder names are spelled percent-encoded in the address, like the file name.
        {"a name with % and a space", u"100% 新品"_s, 1,
         u"http://img.example.com/up/100%25%20%E6%96%B0%E5%93%81/520"_s},
    };
    for (const auto& c : cases) {
        TSettings settings;
        settings.SetInt(TOption::ImageSubfolder_Wap, c.choice);
        settings.SetText(TOption::ReplaceAddr_Wap, u"http://img.example.com/up/"_s);
        EXPECT_EQ(ItemImageFolder(settings, true, u"/run"_s, c.runName, u"t"_s, u"520"_s).webFolder,
                  c.webFolder)
            << c.name;
    }
}

} // namespace
