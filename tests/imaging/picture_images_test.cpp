// The picture step on one item against files the marketplace serves on loopback: what the fail
// options, the size ladder, the selection mode and the formats leave in the picture values, on
// disk and in the record's list of created files.
#include "imaging/picture_images.h"

#include <gtest/gtest.h>

#include <QDir>

#include "rules/rule_random.h"

#include "common/files.h"
#include "common/image_step_bench.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;
using shopharvest::test::TImageStepBench;
using shopharvest::test::TSuiteMarket;
using F = TColumnField;

namespace {

// Every served and expected address lies under this host, and Requests keys each count by the full
// address, so tests look counts up as kHost plus a file name.
const QString kHost = u"http://img.shop.test/"_s;

// A gallery of the given files of kHost, as an item page lists it.
QString GalleryPage(const QStringList& files)
{
    QString page = u"<ul id=\"J_UlThumb\">"_s;
    for (const QString& file : files)
        page += u"<li><img src=\"" + kHost + file + u"\"></li>";
    return page + u"</ul>";
}

// The served bytes of one image: a JPEG whose last byte tells the images apart.
QByteArray ImageBytes(char mark)
{
    return shopharvest::test::JpegBytes() + mark;
}

// The file names of a picture value of the seller assistant's layout ("name:1:i:|;" each),
// checking each entry's index.
QStringList NamesOf(const QString& picture)
{
    QStringList names;
    // SkipEmptyParts drops the piece after the final |;, and an empty value gives no names.
    const QStringList entries = picture.split(u"|;"_s, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QStringList parts = entries[i].split(u':');
        EXPECT_EQ(parts.size(), 4) << entries[i].toStdString();
        EXPECT_EQ(parts.value(1), u"1"_s) << entries[i].toStdString();
        // The index must equal the position, so an image left out must not leave a gap in the
        // numbering.
        EXPECT_EQ(parts.value(2), QString::number(i)) << entries[i].toStdString();
        names.append(parts.value(0));
    }
    return names;
}

class PictureImageStepTest : public testing::Test
{
protected:
    // One market server serves the whole suite; it is started once, and each test resets its
    // routes through the bench.
    static void SetUpTestSuite() { s_market.Start(); }
    static void TearDownTestSuite() { s_market.Stop(); }

    // A bench that is not ready fails the test before any step runs, with the market's start error
    // as the message.
    void SetUp() override { ASSERT_TRUE(m_bench.Ready()) << s_market.StartError(); }

    // Runs the step on an item with page; false when the item failed.
    bool Run(const QString& page, const QString& extension = u".tbi"_s)
    {
        m_item = m_bench.Item(m_control);
        m_item->record.input.PageHtml = page;
        m_item->record[F::title] = u"纯棉T恤"_s;
        m_item->record[F::num_id] = u"101"_s;
        // The fixed seed keeps any shuffled order the settings ask for the same on every run.
        TPictureImageStep step(std::make_shared<TSeededRandom>(1));
        return step.Images(m_item->context, extension);
    }

    QString PicturePath(const QString& fileName) const
    {
        return QDir(m_bench.Folders().main).filePath(fileName);
    }

    // Static and inline, so one market lives across the suite and the bench, built per test, is
    // made from it.
    static inline TSuiteMarket s_market;
    TImageStepBench m_bench{s_market};
    TRunControl m_control;
    std::unique_ptr<shopharvest::test::TBenchItem> m_item;
};

TEST_F(PictureImageStepTest, FailOptionDecidesOnAnImageThatFailsEveryRung)
{
    struct TCase
    {
        const char* name;
        int failOption;
        bool ok;
        int thirdAsked;           // requests of the third image
        QList<char> storedImages; // the marks of the files left, in the value's order
    };
    // b.jpg is never served, so each rung for it fails, while c.jpg is served. Option 1 skips b
    // and goes on, leaving a and c with indexes 0 and 1 and c asked once. Option 0 fails the item
    // at b, so c is never asked and only a's file exists.
    const TCase cases[] = {
        {"option 1 leaves the image out", 1, true, 1, {'a', 'c'}},
        {"option 0 fails the item at the image", 0, false, 0, {'a'}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_bench.Clear());
        ASSERT_TRUE(m_bench.Serve(
            {{kHost + u"a.jpg", ImageBytes('a')}, {kHost + u"c.jpg", ImageBytes('c')}}));
        // The bench is cleared first in each row, so request counts and files start from nothing.
        m_bench.settings.SetInt(TOption::LImageFailSel, c.failOption);

        EXPECT_EQ(Run(GalleryPage({u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s})), c.ok);

        std::map<QString, int> asked = m_bench.Requests();
        // Original and 720x720, each with its one retry.
        EXPECT_EQ(asked[kHost + u"b.jpg"], 2);
        EXPECT_EQ(asked[kHost + u"b.jpg_720x720.jpg"], 2);
        EXPECT_EQ(asked[kHost + u"c.jpg"], c.thirdAsked);

        const QStringList files = TImageStepBench::FilesIn(m_bench.Folders().main);
        ASSERT_EQ(files.size(), c.storedImages.size()) << files.join(u' ').toStdString();
        const TItemRecord& record = m_item->record;
        if (c.ok) {
            const QStringList names = NamesOf(record[F::picture]);
            ASSERT_EQ(names.size(), c.storedImages.size()) << record[F::picture].toStdString();
            for (qsizetype i = 0; i < names.size(); ++i)
                EXPECT_EQ(test::ReadBytes(PicturePath(names[i] + u".tbi")),
                          ImageBytes(c.storedImages[i]));
            // One created file is recorded per stored picture.
            EXPECT_EQ(record.work.CreatedFiles.size(), names.size());
        } else {
            EXPECT_EQ(m_item->attempt.message,
                      u"下载宝贝图片失败，原因: 宝贝图片无法下载，失败链接："_s + kHost + u"b.jpg");
            // A failed item keeps no picture value and is flagged ImageFailed, even though a's
            // file was written before the failure.
            EXPECT_TRUE(record[F::picture].isEmpty());
            EXPECT_TRUE(record.work.ImageFailed);
            // The worker removes what the failed attempt made: the first image's file.
            EXPECT_EQ(record.work.CreatedFiles, QStringList{PicturePath(files.value(0))});
            EXPECT_EQ(test::ReadBytes(PicturePath(files.value(0))), ImageBytes('a'));
        }
    }
}

TEST_F(PictureImageStepTest, LadderFallsBackToTheRungThatAnswers)
{
    // The original gets 2 retries and is not served, so it is asked three times before the ladder
    // moves on. The 720x720 variant answers on the first try, and its bytes are stored under the
    // picture's name.
    m_bench.settings.SetInt(TOption::LImage1RT, 2);
    ASSERT_TRUE(m_bench.Serve({{kHost + u"a.jpg_720x720.jpg", ImageBytes('7')}}));

    ASSERT_TRUE(Run(GalleryPage({u"a.jpg"_s}))) << m_item->attempt.message.toStdString();

    std::map<QString, int> asked = m_bench.Requests();
    EXPECT_EQ(asked[kHost + u"a.jpg"], 1 + 2) << "the original with its retries";
    EXPECT_EQ(asked[kHost + u"a.jpg_720x720.jpg"], 1);
    const QStringList names = NamesOf(m_item->record[F::picture]);
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(test::ReadBytes(PicturePath(names[0] + u".tbi")), ImageBytes('7'));
}

TEST_F(PictureImageStepTest, NothingIsDownloadedWithoutModeOrRung)
{
    struct TCase
    {
        const char* name;
        int mode;
        bool originalOn;
        bool rung720On;
        std::map<QString, int> asked;
    };
    // Mode 7 keeps no image. With the original and 720x720 rungs off and the rest off by default,
    // no rung is left. With only 720x720 on, that variant is asked once. Requests is compared as a
    // whole, so a.jpg must not be asked in that row.
    const TCase cases[] = {
        {"mode 7, blank", 7, true, true, {}},
        {"every rung off", 0, false, false, {}},
        {"only the 720x720 rung on", 0, false, true, {{kHost + u"a.jpg_720x720.jpg", 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_bench.Clear());
        ASSERT_TRUE(m_bench.Serve({{kHost + u"a.jpg", ImageBytes('a')},
                                   {kHost + u"a.jpg_720x720.jpg", ImageBytes('7')}}));
        m_bench.settings.SetInt(TOption::DownLoadImageMode, c.mode);
        m_bench.settings.SetBool(TOption::LImage1Sel, c.originalOn);
        m_bench.settings.SetBool(TOption::LImage2Sel, c.rung720On);

        ASSERT_TRUE(Run(GalleryPage({u"a.jpg"_s})));

        EXPECT_EQ(m_bench.Requests(), c.asked);
        // Picture names and stored files must both match the number of addresses asked, 0 or 1.
        EXPECT_EQ(NamesOf(m_item->record[F::picture]).size(), qsizetype(c.asked.size()));
        EXPECT_EQ(TImageStepBench::FilesIn(m_bench.Folders().main).size(),
                  qsizetype(c.asked.size()));
    }
}

TEST_F(PictureImageStepTest, PaipaiNamesTheFilesOnePerLine)
{
    // SaveDataType picks the picture layout; this one names the files with their extension, one
    // per line.
    m_bench.settings.SetInt(TOption::SaveDataType, int(TDataFormat::Paipai));
    ASSERT_TRUE(
        m_bench.Serve({{kHost + u"a.jpg", ImageBytes('a')}, {kHost + u"b.jpg", ImageBytes('b')}}));

    // The Paipai layout's picture extension.
    ASSERT_TRUE(Run(GalleryPage({u"a.jpg"_s, u"b.jpg"_s}), u".jpg"_s));

    const QStringList lines = m_item->record[F::picture].split(u'\n');
    ASSERT_EQ(lines.size(), 2) << m_item->record[F::picture].toStdString();
    // The distinct last byte shows that the lines follow gallery order.
    EXPECT_EQ(test::ReadBytes(PicturePath(lines[0])), ImageBytes('a')) << lines[0].toStdString();
    EXPECT_EQ(test::ReadBytes(PicturePath(lines[1])), ImageBytes('b')) << lines[1].toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(u".jpg"_s)) << line.toStdString();
}

TEST_F(PictureImageStepTest, SkippedSwatchLeavesNoWebAddress)
{
    const QString page = u"<ul class=\"key-item img\">"
                         u"<li data-value=\"1627207:1\"><img src=\""_s +
                         kHost + u"s1.jpg\"></li><li data-value=\"1627207:2\"><img src=\"" + kHost +
                         u"s2.jpg\"></li></ul>";
    // s2.jpg is not served, so the second swatch fails while the step still succeeds.
    ASSERT_TRUE(m_bench.Serve({{kHost + u"s1.jpg", ImageBytes('1')}}));

    ASSERT_TRUE(Run(page)) << m_item->attempt.message.toStdString();

    const QStringList files = TImageStepBench::FilesIn(m_bench.Folders().main);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    EXPECT_EQ(test::ReadBytes(PicturePath(files[0])), ImageBytes('1'));
    const QString name = QFileInfo(files[0]).completeBaseName();
    const TItemRecord& record = m_item->record;
    // The sale value keeps only the stored swatch, named by its file's base name, and drops the
    // failed swatch's entry.
    EXPECT_EQ(record[F::SalePictureText], name + u":2:0:1627207:1|;");
    // The picture field must not carry a swatch web address left unreplaced.
    EXPECT_FALSE(record[F::picture].contains(kHost)) << record[F::picture].toStdString();
    EXPECT_EQ(m_bench.Requests()[kHost + u"s2.jpg"], 2) << "the skipped swatch was tried";
}

} // namespace
