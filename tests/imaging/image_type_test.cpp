/*
 * Checks that an image's type is read from the leading bytes of its content, and that a downloaded
 * file is renamed so its suffix matches that type. ImageTypeOf and HasImageSignature are checked
 * on the same heads. RepairImageSuffix runs on real files in temporary folders, and the tests
 * check the returned path, the bytes at the new name, and which files remain.
 */
#include "imaging/image_type.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/files.h"

namespace shopharvest {
namespace {

using namespace Qt::StringLiterals;
using test::ReadBytes;
using test::WriteBytes;

// Only the start of each format is written, since detection reads just the head of the content.
const QByteArray kJpegHead("\xFF\xD8\xFF\xE0", 4);
const QByteArray kPngHead("\x89PNG\r\n", 6);

TEST(ImageType, IsReadFromTheFirstTwoBytes)
{
    struct TCase
    {
        const char* name;
        QByteArray head;
        TImageType type;
        bool signature;
    };
    // A TIFF head counts as an image signature but maps to Other, so such a file is accepted
    // without renaming. Too-short content and HTML are neither a known type nor a signature.
    const TCase cases[] = {
        {"jpeg", kJpegHead, TImageType::Jpeg, true},
        {"gif", "GIF89a", TImageType::Gif, true},
        {"bmp", "BM\x36\x00", TImageType::Bmp, true},
        {"png", kPngHead, TImageType::Png, true},
        {"little-endian tiff is accepted but keeps its suffix", "II*\x00", TImageType::Other, true},
        {"web page instead of an image", "<html>", TImageType::Other, false},
        {"one byte", "\xFF", TImageType::Other, false},
        {"empty", "", TImageType::Other, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageTypeOf(c.head), c.type);
        EXPECT_EQ(HasImageSignature(c.head), c.signature);
    }
}

TEST(ImageSuffix, IsRepairedToTheRealType)
{
    struct TCase
    {
        const char* name;
        QString file;
        QByteArray content;
        QString repaired; // empty: the download fails as not an image
    };
    // JPEG content ends as .jpg, so .jpeg is renamed, while a suffix that already fits is kept
    // even in capitals. Content without a signature fails as NotAnImage instead of being renamed.
    const TCase cases[] = {
        {"png content named jpg", u"a.jpg"_s, kPngHead, u"a.png"_s},
        {"jpeg content named jpeg", u"b.jpeg"_s, kJpegHead, u"b.jpg"_s},
        {"no extension", u"c"_s, "GIF89a", u"c.gif"_s},
        {"fitting extension in capitals", u"d.JPG"_s, kJpegHead, u"d.JPG"_s},
        {"tiff keeps its name", u"e.tif"_s, "II*\x00", u"e.tif"_s},
        {"error page", u"f.jpg"_s, "<html>", QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(WriteBytes(dir.filePath(c.file), c.content));
        const auto repaired = RepairImageSuffix(dir.filePath(c.file));
        if (c.repaired.isEmpty()) {
            ASSERT_FALSE(repaired);
            EXPECT_EQ(repaired.ErrorKind(), TSuffixFault::NotAnImage);
            continue;
        }
        ASSERT_TRUE(repaired) << repaired.ErrorText().toStdString();
        EXPECT_EQ(repaired.Value(), dir.filePath(c.repaired));
        EXPECT_EQ(ReadBytes(dir.filePath(c.repaired)), c.content);
        // A single file left in the folder shows the file was moved to its new name, not copied.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }
}

// The fitting name a.jpg is taken and so is a_1.jpg, so the counter goes on to a_2.jpg. Both older
// files keep their bytes, and a.png no longer exists.
TEST(ImageSuffix, NeverReplacesAFileAtTheNewName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteBytes(dir.filePath(u"a.jpg"_s), "another image"));
    ASSERT_TRUE(WriteBytes(dir.filePath(u"a_1.jpg"_s), "a third image"));
    ASSERT_TRUE(WriteBytes(dir.filePath(u"a.png"_s), kJpegHead));

    const auto repaired = RepairImageSuffix(dir.filePath(u"a.png"_s));

    ASSERT_TRUE(repaired) << repaired.ErrorText().toStdString();
    EXPECT_EQ(repaired.Value(), dir.filePath(u"a_2.jpg"_s));
    EXPECT_EQ(ReadBytes(dir.filePath(u"a_2.jpg"_s)), kJpegHead);
    EXPECT_EQ(ReadBytes(dir.filePath(u"a.jpg"_s)), "another image");
    EXPECT_EQ(ReadBytes(dir.filePath(u"a_1.jpg"_s)), "a third image");
    EXPECT_FALSE(QFile::exists(dir.filePath(u"a.png"_s)));
}

} // namespace
} // namespace shopharvest
