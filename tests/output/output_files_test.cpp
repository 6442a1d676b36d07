// The run's folders and the uniquely named item files beside the save file.
#include "output/image_folders.h"
#include "support/unique_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "common/files.h"
#include "support/pattern.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

TEST(OutputFilesTest, DescImageRunFolders)
{
    struct TCase
    {
        const char* name;
        int choice;
        QString userFolder;
        QString folderPattern; // the whole last part the choice adds
    };
    const TCase cases[] = {
        {"UniqueName", 0, {}, u"^[0-9A-F]{32}$"_s},
        {"TimeStamp", 1, {}, u"^20[0-9]{15}$"_s},
        {"SaveFileName", 2, {}, u"^list$"_s},
        {"SaveFileNameDescImages", 3, {}, u"^list_描述图片$"_s},
        {"UserFolder", 4, u"  my images "_s, u"^my images$"_s},
        {"EmptyUserFolder", 4, u"  "_s, u"^$"_s},
        {"None", 5, {}, u"^$"_s},
        {"Unknown", 9, {}, u"^$"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDescFolderRunNames run;
        const TDescImageFolder folder =
            DescImageRunFolder(u"/data/out//"_s, c.choice, u"list"_s, true, c.userFolder, run);
        EXPECT_TRUE(MatchesPattern(folder.folderName, c.folderPattern))
            << folder.folderName.toStdString();
        EXPECT_EQ(folder.path, folder.folderName.isEmpty() ? u"/data/out"_s
                                                           : u"/data/out/"_s + folder.folderName);
    }
}

// A run keeps its unique part: every later call without the new-run flag gives the same folder,
// and only a new run makes a new one.
TEST(OutputFilesTest, DescImageRunFolderKeptForTheRun)
{
    TDescFolderRunNames run;
    const TDescImageFolder first = DescImageRunFolder(u"/d"_s, 0, u"list"_s, true, {}, run);
    EXPECT_EQ(DescImageRunFolder(u"/d"_s, 0, u"list"_s, false, {}, run).path, first.path);
    EXPECT_NE(DescImageRunFolder(u"/d"_s, 0, u"list"_s, true, {}, run).path, first.path);

    // Before any run there is no unique part: the base alone.
    TDescFolderRunNames none;
    EXPECT_EQ(DescImageRunFolder(u"/d/"_s, 0, u"list"_s, false, {}, none).path, u"/d"_s);
    EXPECT_EQ(DescImageRunFolder(u"/d/"_s, 1, u"list"_s, false, {}, none).path, u"/d"_s);
    const QString stamped = DescImageRunFolder(u"/d"_s, 1, u"list"_s, true, {}, none).path;
    EXPECT_EQ(DescImageRunFolder(u"/d"_s, 1, u"list"_s, false, {}, none).path, stamped);
}

TEST(OutputFilesTest, MainImageFolders)
{
    EXPECT_EQ(MainImageFolder(u"/d/out/list.csv"_s, false), u"/d/out/list"_s);
    EXPECT_EQ(MainImageFolder(u"/d/out/list.v2.csv"_s, false), u"/d/out/list.v2"_s);
    EXPECT_EQ(MainImageFolder(u"/d/out/list.csv"_s, true), u"/d/out/images"_s);
}

TEST(OutputFilesTest, UniqueFileInANewFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = u"<p>宝贝描述</p>"_s;
    QStringEncoder gbk("GB18030");
    ASSERT_TRUE(gbk.isValid());
    struct TCase
    {
        const char* name;
        TFileEncoding encoding;
        QByteArray bytes;
    };
    const TCase cases[] = {
        {"Utf8", TFileEncoding::Utf8, text.toUtf8()},
        {"SystemCodePage", TFileEncoding::SystemCodePage, gbk.encode(text)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString::fromLatin1(c.name) + u"/images"_s);
        const auto saved = SaveUniqueFile(text, folder, u".htm"_s, c.encoding);
        ASSERT_TRUE(saved) << saved.ErrorText().toStdString();
        EXPECT_TRUE(MatchesPattern(saved.Value(),
                                   u"^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                   u"[0-9A-F]{12}\\}\\.htm$"_s))
            << saved.Value().toStdString();
        EXPECT_EQ(ReadBytes(folder + u'/' + saved.Value()), c.bytes);
    }
}

// Names already taken grow by 0, 1, 2, ... one after the other; no existing file is touched.
TEST(OutputFilesTest, UniqueFileNeverOverwrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList taken = {u"desc.htm"_s, u"desc0.htm"_s, u"desc01.htm"_s};
    for (const QString& name : taken)
        ASSERT_TRUE(WriteBytes(dir.filePath(name), name.toUtf8()));
    const auto fixedName = [] { return u"desc"_s; };
    const auto saved =
        SaveUniqueFile(u"new"_s, dir.path(), u".htm"_s, TFileEncoding::Utf8, fixedName);
    ASSERT_TRUE(saved) << saved.ErrorText().toStdString();
    EXPECT_EQ(saved.Value(), u"desc012.htm"_s);
    EXPECT_EQ(ReadBytes(dir.filePath(saved.Value())), "new");
    for (const QString& name : taken)
        EXPECT_EQ(ReadBytes(dir.filePath(name)), name.toUtf8());
}

// A folder where no file can be made ends the tries with the error instead of trying for ever.
TEST(OutputFilesTest, UniqueFileGivesUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteBytes(dir.filePath(u"plain file"_s), "x"));
    struct TCase
    {
        const char* name;
        QString folder;
        QString error;
    };
    const TCase cases[] = {
        // The kernel's own folder takes no new files, not even from root.
        {"NoFileCanBeMade", u"/proc"_s, u"保存文件“/proc/"_s},
        {"FolderIsAFile", dir.filePath(u"plain file/images"_s), u"无法创建文件夹："_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        int names = 0;
        const auto saved =
            SaveUniqueFile(u"text"_s, c.folder, u".htm"_s, TFileEncoding::Utf8,
                           [&names]() -> QString { return u"desc"_s + QString::number(++names); });
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.ErrorText().startsWith(c.error)) << saved.ErrorText().toStdString();
        EXPECT_LE(names, 1);
    }
}

} // namespace
