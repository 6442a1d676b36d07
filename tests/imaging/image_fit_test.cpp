/*
 * Exercises the image fitting step against real files written with libvips: options read per
 * variant from settings, the scale factor and rounded sides that bring a size into a width and
 * height range, the aspect-ratio message, and FitImageFile rewriting a file in place. Each fixture
 * test writes into its own temporary folder, and the suite first checks that the image library is
 * ready. The file cases check the outcome kind, its message, the stored size and the detected
 * type. They also check that a file left Unchanged or Failed keeps its exact bytes. Further tests
 * cover animated GIF frames, EXIF orientation, damaged or oversized headers, non-image content and
 * eight threads fitting at once.
 */
#include "imaging/image_fit.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// glib names a field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")

#include <QFile>
#include <QTemporaryDir>

#include "common/files.h"
#include "config/settings.h"
#include "imaging/image_type.h"

namespace shopharvest {
namespace {

using namespace Qt::StringLiterals;
using test::ReadBytes;
using test::WriteBytes;
using vips::VImage;

// A colourful three-band image, so an encoder has detail to keep.
VImage MakeImage(int width, int height)
{
    // xyz gives two bands holding each pixel's x and y; joining x, y and x + y makes three bands
    // that vary across the image, and the cast makes them 8-bit samples.
    const VImage xy = VImage::xyz(width, height);
    return xy[0].bandjoin(xy[1]).bandjoin(xy[0] + xy[1]).cast(VIPS_FORMAT_UCHAR);
}

// Saves a width x height image at path in the format its suffix names (".jpg", ".png",
// ".gif", ".bmp").
void SaveImage(const QString& path, int width, int height)
{
    MakeImage(width, height).write_to_file(QFile::encodeName(path).constData());
}

// Pixel size of a file as stored; the defaulted == lets EXPECT_EQ compare whole sizes.
struct TStoredSize
{
    int width = 0;
    int height = 0;
    bool operator==(const TStoredSize&) const = default;
};

TStoredSize StoredSize(const QString& path)
{
    // Loaded with default options, so the size is the pixel layout in the file; the orientation
    // test relies on this to see whether pixels were actually turned.
    const VImage image = VImage::new_from_file(QFile::encodeName(path).constData());
    return {image.width(), image.height()};
}

class ImageFit : public testing::Test
{
protected:
    // Checked once for the whole suite, since every fixture test writes and reads files through
    // the image library.
    static void SetUpTestSuite() { ASSERT_TRUE(ImageLibraryReady()); }

    // Each test gets a fresh fixture and so a fresh QTemporaryDir, which removes its files when
    // the fixture is destroyed.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// With empty settings the description variant reads as default options, which Active() reports as
// doing nothing. The wireless variant carries its own defaults: width 480 to 620, height up to
// 960, deleting what cannot fit, and a ratio limit of 8.
TEST(ImageFitOptions, AreReadPerVariant)
{
    const TSettings settings;
    const TImageFitOptions description = ImageFitOptionsOf(settings, TImageFitVariant::Description);
    EXPECT_EQ(description, TImageFitOptions{});
    EXPECT_FALSE(description.Active());

    const TImageFitOptions wireless = ImageFitOptionsOf(settings, TImageFitVariant::Wireless);
    EXPECT_TRUE(wireless.fitSize);
    EXPECT_EQ(wireless.range, (TSizeRange{480, 620, 0, 960}));
    EXPECT_TRUE(wireless.deleteOutOfRange);
    EXPECT_TRUE(wireless.checkRatio);
    EXPECT_DOUBLE_EQ(wireless.ratioLimit, 8.0);
    EXPECT_TRUE(wireless.Active());
}

TEST(ScaleFactor, BringsTheImageIntoTheRange)
{
    struct TCase
    {
        const char* name;
        int width, height;
        TSizeRange range;
        float factor;
        int newWidth, newHeight;
    };
    // Ranges read as {least width, greatest width, least height, greatest height}. The factor must
    // satisfy both sides: 400 x 300 into width 800 to 2000 and height from 900 needs 2 for width
    // and 3 for height, so 3 wins, giving 1200 x 900. When no factor satisfies both, as with width
    // at most 100 but height at least 500, ScaleFactor returns 0.
    const TCase cases[] = {
        {"too wide for the default range",
         790,
         1000,
         {0, 750, 0, 100000},
         static_cast<float>(750.0 / 790.0),
         750,
         949},
        {"within the range", 500, 500, {0, 750, 0, 100000}, 1.0f, 500, 500},
        {"too narrow", 400, 300, {800, 1000, 0, 100000}, 2.0f, 800, 600},
        {"too narrow and too low: the larger factor",
         400,
         300,
         {800, 2000, 900, 2000},
         3.0f,
         1200,
         900},
        {"room to grow but too tall", 400, 1000, {0, 1000, 0, 500}, 0.5f, 200, 500},
        {"room to grow and too low", 400, 300, {0, 1000, 600, 2000}, 2.0f, 800, 600},
        {"too wide and too tall: the smaller factor", 1000, 400, {0, 500, 0, 100}, 0.25f, 250, 100},
        {"width and height ranges do not meet", 400, 300, {0, 100, 500, 1000}, 0.0f, 0, 0},
        {"halves round to even", 6, 7, {0, 3, 0, 100}, 0.5f, 3, 4},
        {"halves round to even, downwards", 10, 5, {0, 5, 0, 100}, 0.5f, 5, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float factor = ScaleFactor(c.width, c.height, c.range);
        // Compared exactly: 750.0 / 790.0 narrowed to float is what ScaleFactor must return, and
        // 1000 times it, about 949.4, rounds to 949.
        EXPECT_EQ(factor, c.factor);
        EXPECT_EQ(ScaledSide(c.width, factor), c.newWidth);
        // ScaledSide rounds halves to even: 7 x 0.5 = 3.5 gives 4, while 5 x 0.5 = 2.5 gives 2.
        EXPECT_EQ(ScaledSide(c.height, factor), c.newHeight);
    }
}

TEST(RatioTest, NamesTheSizeAndTheLimit)
{
    // A ratio beyond the limit in either direction names the size; 100 wide by 1000 tall is 1/10,
    // beyond 1/8.
    EXPECT_EQ(RatioFault(100, 1000, 8.0), u"该图片(宽度100，高度1000，宽高比例>8 或者<(1/8)"_s);
    // The limit is printed rounded: 2.499 appears as 2.5.
    EXPECT_EQ(RatioFault(3000, 1000, 2.499),
              u"该图片(宽度3000，高度1000，宽高比例>2.5 或者<(1/2.5)"_s);
    // Exactly 8 to 1 or 1 to 8 passes: the bound itself is allowed.
    EXPECT_EQ(RatioFault(800, 100, 8.0), std::nullopt);
    EXPECT_EQ(RatioFault(100, 800, 8.0), std::nullopt);
}

TEST_F(ImageFit, FitsRealFilesToTheirSizeAndType)
{
    // Variants built from one base: fit uses the default range, outOfRange asks for widths at most
    // 100 with heights from 500 so no factor exists, deleteOutOfRange turns that into a refusal,
    // enlarge demands widths 200 to 400, quality only re-encodes and ratio only checks
    // proportions.
    TImageFitOptions fit;
    fit.fitSize = true;
    TImageFitOptions outOfRange = fit;
    outOfRange.range = {0, 100, 500, 1000};
    TImageFitOptions deleteOutOfRange = outOfRange;
    deleteOutOfRange.deleteOutOfRange = true;
    TImageFitOptions enlarge = fit;
    enlarge.range = {200, 400, 0, 1000};
    TImageFitOptions quality;
    quality.setQuality = true;
    quality.quality = 80;
    TImageFitOptions ratio;
    ratio.checkRatio = true;

    struct TCase
    {
        const char* name;
        QString file;
        int width, height;
        TImageFitOptions options;
        TFitKind kind;
        TStoredSize size; // of the file afterwards
        TImageType type;  // of the file afterwards
        QString message;
    };
    // Traces: 790 x 1000 into the default range gives 750 x 949 as in ScaleFactor; 100 x 50
    // enlarged by 2 reaches width 200; the GIF 1500 x 100 halves to 750 x 50; the BMP, asked only
    // for quality, holds JPEG data afterwards under its .bmp name.
    const TCase cases[] = {
        {"jpeg shrunk to width 750",
         u"a.jpg"_s,
         790,
         1000,
         fit,
         TFitKind::Rescaled,
         {750, 949},
         TImageType::Jpeg,
         {}},
        {"png enlarged to the least width",
         u"a.png"_s,
         100,
         50,
         enlarge,
         TFitKind::Rescaled,
         {200, 100},
         TImageType::Png,
         {}},
        {"gif shrunk",
         u"a.gif"_s,
         1500,
         100,
         fit,
         TFitKind::Rescaled,
         {750, 50},
         TImageType::Gif,
         {}},
        {"bmp re-encoded as jpeg",
         u"a.bmp"_s,
         64,
         48,
         quality,
         TFitKind::Reencoded,
         {64, 48},
         TImageType::Jpeg,
         {}},
        {"within the range and no quality asked",
         u"a.jpg"_s,
         500,
         500,
         fit,
         TFitKind::Unchanged,
         {500, 500},
         TImageType::Jpeg,
         {}},
        {"outside the range, kept",
         u"a.png"_s,
         400,
         300,
         outOfRange,
         TFitKind::Unchanged,
         {400, 300},
         TImageType::Png,
         {}},
        {"outside the range, refused",
         u"a.png"_s,
         400,
         300,
         deleteOutOfRange,
         TFitKind::Failed,
         {400, 300},
         TImageType::Png,
         OutOfRangeMessage(400, 300, outOfRange.range)},
        {"too wide for its height",
         u"a.jpg"_s,
         900,
         100,
         ratio,
         TFitKind::Failed,
         {900, 100},
         TImageType::Jpeg,
         *RatioFault(900, 100, 8.0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(c.file);
        SaveImage(path, c.width, c.height);
        const QByteArray before = ReadBytes(path);

        const TFitOutcome outcome = FitImageFile(path, c.options);

        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(StoredSize(path), c.size);
        EXPECT_EQ(ImageTypeOfFile(path), c.type);
        // A file that was not rewritten, whether passed or refused, must keep its exact bytes; a
        // rewritten one must report the size it stored.
        if (c.kind == TFitKind::Unchanged || c.kind == TFitKind::Failed)
            EXPECT_EQ(ReadBytes(path), before);
        else
            EXPECT_EQ((TStoredSize{outcome.width, outcome.height}), c.size);
        // Each case deletes its file before the next case, which may reuse the name, writes a new
        // one.
        EXPECT_TRUE(QFile::remove(path));
    }
}

TEST_F(ImageFit, KeepsTheFramesOfAnAnimatedGif)
{
    const QString path = Path(u"moving.gif"_s);
    // Two 200 x 100 frames stacked into one 200 x 200 image; a page height of 100 makes the GIF
    // saver write them as two frames.
    VImage frames = MakeImage(200, 100).join(MakeImage(200, 100).invert(), VIPS_DIRECTION_VERTICAL);
    frames.set(VIPS_META_PAGE_HEIGHT, 100);
    frames.gifsave(QFile::encodeName(path).constData());
    TImageFitOptions options;
    options.fitSize = true;
    options.range = {0, 100, 0, 1000};

    const TFitOutcome outcome = FitImageFile(path, options);

    ASSERT_EQ(outcome.kind, TFitKind::Rescaled) << outcome.message.toStdString();
    const VImage stored =
        VImage::new_from_file(QFile::encodeName(path).constData(), VImage::option()->set("n", -1));
    EXPECT_EQ(stored.width(), 100);
    EXPECT_EQ(stored.get_int(VIPS_META_PAGE_HEIGHT), 50);
    EXPECT_EQ(stored.height(), 100);
}

TEST_F(ImageFit, AppliesTheOrientationBeforeItResizes)
{
    // Stored 40 x 20, shown turned a quarter (EXIF orientation 6): 20 x 40 on screen.
    const QString path = Path(u"turned.jpg"_s);
    VImage image = MakeImage(40, 20).copy();
    image.set(VIPS_META_ORIENTATION, 6);
    image.jpegsave(QFile::encodeName(path).constData());
    ASSERT_EQ(
        VImage::new_from_file(QFile::encodeName(path).constData()).get_int(VIPS_META_ORIENTATION),
        6);
    TImageFitOptions options;
    options.fitSize = true;
    // The range applies to the shown shape: 20 wide needs factor 0.5, giving 10 x 20. Applied to
    // the stored 40 x 20 it would need 0.25 and give 10 x 5.
    options.range = {0, 10, 0, 1000};

    const TFitOutcome outcome = FitImageFile(path, options);

    ASSERT_EQ(outcome.kind, TFitKind::Rescaled) << outcome.message.toStdString();
    EXPECT_EQ((TStoredSize{outcome.width, outcome.height}), (TStoredSize{10, 20}));
    // The stored file holds 10 x 20 pixels, so the turn was applied to the pixels and not kept
    // only as a tag.
    EXPECT_EQ(StoredSize(path), (TStoredSize{10, 20}));
}

// A small real JPEG whose frame header claims width x height.
QByteArray JpegClaiming(int width, int height)
{
    void* data = nullptr;
    std::size_t size = 0;
    // write_to_buffer allocates with glib, so the bytes are copied into a QByteArray and the
    // buffer released with g_free.
    MakeImage(16, 16).write_to_buffer(".jpg", &data, &size);
    QByteArray jpeg(static_cast<const char*>(data), static_cast<qsizetype>(size));
    g_free(data);
    // The first FF C0 marks the baseline frame header; without one the function returns empty,
    // which the test rejects by asserting non-empty content.
    const qsizetype frame = jpeg.indexOf(QByteArrayView("\xFF\xC0", 2));
    if (frame < 0)
        return {};
    // FF C0, length (2), precision (1), height (2), width (2)
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

TEST_F(ImageFit, RefusesWhatItCannotOrMustNotDecode)
{
    TImageFitOptions options;
    options.fitSize = true;
    // Both fitting and quality are on, so any case that decoded would be rewritten; every case
    // must fail and leave the bytes untouched.
    options.setQuality = true;
    struct TCase
    {
        const char* name;
        QByteArray content;
        QString messagePart;
    };
    const TCase cases[] = {
        {"jpeg start, then noise", QByteArray("\xFF\xD8\xFF\x00 not an image", 20),
         u"图片无法读取"_s},
        {"png start, then nothing", QByteArray("\x89PNG", 4), u"图片无法读取"_s},
        {"0 x 0 frame", JpegClaiming(0, 0), u"图片无法读取"_s},
        // 400 megapixels claimed by a file of a few hundred bytes: refused from the header
        // alone; decoding it would fail on the missing data instead.
        {"over the pixel bound", JpegClaiming(20000, 20000), u"(宽度20000，高度20000)超过"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.content.isEmpty());
        const QString path = Path(u"bad.jpg"_s);
        ASSERT_TRUE(WriteBytes(path, c.content));

        const TFitOutcome outcome = FitImageFile(path, options);

        EXPECT_EQ(outcome.kind, TFitKind::Failed);
        EXPECT_TRUE(outcome.message.contains(c.messagePart)) << outcome.message.toStdString();
        EXPECT_EQ(ReadBytes(path), c.content);
    }
}

TEST_F(ImageFit, PassesOtherFilesAndInactiveOptions)
{
    const QString text = Path(u"page.jpg"_s);
    ASSERT_TRUE(WriteBytes(text, "<html>"));
    TImageFitOptions options;
    options.setQuality = true;
    // Text under a .jpg name passes Unchanged instead of being reported unreadable like the
    // damaged files above, which begin like images.
    EXPECT_EQ(FitImageFile(text, options).kind, TFitKind::Unchanged);
    EXPECT_EQ(ReadBytes(text), "<html>");

    const QString image = Path(u"a.jpg"_s);
    SaveImage(image, 790, 1000);
    // Default options are inactive, so even a 790-wide image that fitting would shrink is left as
    // it is.
    EXPECT_EQ(FitImageFile(image, TImageFitOptions{}).kind, TFitKind::Unchanged);
    EXPECT_EQ(StoredSize(image), (TStoredSize{790, 1000}));
}

TEST_F(ImageFit, WorkersFitTheirImagesAtTheSameTime)
{
    constexpr int kWorkers = 8;
    QStringList paths;
    for (int i = 0; i < kWorkers; ++i) {
        paths << Path(u"worker_%1.jpg"_s.arg(i));
        // Widths 790 to 797 all exceed 750, so every worker must rescale its own file.
        SaveImage(paths.back(), 790 + i, 1000);
    }
    TImageFitOptions options;
    options.fitSize = true;
    std::vector<TFitOutcome> outcomes(kWorkers);
    {
        // The block ends before results are read: each jthread joins when the vector is destroyed,
        // so every outcome has been written by then.
        std::vector<std::jthread> workers;
        for (int i = 0; i < kWorkers; ++i)
            workers.emplace_back([&, i] { outcomes[i] = FitImageFile(paths[i], options); });
    }
    for (int i = 0; i < kWorkers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].kind, TFitKind::Rescaled) << outcomes[i].message.toStdString();
        EXPECT_EQ(StoredSize(paths[i]).width, 750);
    }
}

} // namespace
} // namespace shopharvest
