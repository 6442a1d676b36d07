// Fitting typical description images (790 x 1000 JPEGs brought to the default width of 750),
// next to the libvips command-line thumbnailer doing the same work on the same files.
#include <benchmark/benchmark.h>

#include <vector>

// glib names a field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "imaging/image_fit.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

constexpr int kImages = 20;

// A folder of kImages photo-like JPEGs (smooth gradients, shapes and grain) at quality 90,
// the size a shop's description images often have.
struct TImageSet
{
    QTemporaryDir dir;
    QStringList originals;

    TImageSet()
    {
        ImageLibraryReady();
        for (int i = 0; i < kImages; ++i) {
            using vips::VImage;
            const VImage xy = VImage::xyz(790, 1000);
            const VImage shade = (xy[0] * (0.2 + 0.01 * i) + xy[1] * 0.15);
            const VImage rings = ((xy[0] - 395) * (xy[0] - 395) + (xy[1] - 500) * (xy[1] - 500))
                                     .pow(0.5)
                                     .sin()
                                     .linear(40.0, 100.0);
            const VImage grain = VImage::gaussnoise(790, 1000, VImage::option()->set("sigma", 6.0));
            const VImage image = shade.bandjoin(rings).bandjoin(shade * 0.5 + rings * 0.5) + grain;
            const QString path = dir.filePath(u"original_%1.jpg"_s.arg(i));
            image.cast(VIPS_FORMAT_UCHAR)
                .jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 90));
            originals << path;
        }
    }
};

const TImageSet& ImageSet()
{
    static const TImageSet set;
    return set;
}

void SetPerImage(benchmark::State& state)
{
    state.counters["per_image"] = benchmark::Counter(
        kImages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void FitDescriptionImages(benchmark::State& state)
{
    const TImageSet& set = ImageSet();
    QTemporaryDir work;
    QStringList copies;
    for (const QString& original : set.originals)
        copies << work.filePath(QFileInfo(original).fileName());
    TImageFitOptions options;
    options.fitSize = true; // default range: width 0..750

    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kImages; ++i) {
            QFile::remove(copies[i]);
            QFile::copy(set.originals[i], copies[i]);
        }
        state.ResumeTiming();
        for (const QString& copy : copies) {
            const TFitOutcome outcome = FitImageFile(copy, options);
            if (outcome.kind != TFitKind::Rescaled || outcome.width != 750) {
                state.SkipWithError("an image was not fitted");
                return;
            }
        }
    }
    SetPerImage(state);
}
BENCHMARK(FitDescriptionImages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files through one vipsthumbnail process (width 750, JPEG quality 90), its start
// included; range(0) is the libvips worker-thread count it may use (0: its default, one per
// core), 1 matching what each of our workers gets.
void VipsThumbnailSameImages(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(u"vipsthumbnail"_s);
    if (program.isEmpty()) {
        state.SkipWithError("vipsthumbnail is not installed (package libvips-tools)");
        return;
    }
    const TImageSet& set = ImageSet();
    QTemporaryDir out;
    QStringList arguments{u"--size"_s, u"750x"_s, u"-o"_s, out.filePath(u"%s.jpg[Q=90]"_s)};
    arguments += set.originals;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (state.range(0) > 0)
        environment.insert(u"VIPS_CONCURRENCY"_s, QString::number(state.range(0)));

    for (auto _ : state) {
        QProcess thumbnailer;
        thumbnailer.setProcessEnvironment(environment);
        thumbnailer.start(program, arguments);
        if (!thumbnailer.waitForFinished(60'000) || thumbnailer.exitCode() != 0) {
            state.SkipWithError("vipsthumbnail failed");
            return;
        }
    }
    SetPerImage(state);
}
BENCHMARK(VipsThumbnailSameImages)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
