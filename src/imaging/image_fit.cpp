#include "imaging/image_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

// glib names a field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <vips/vips8>
#pragma pop_macro("signals")

#include <QByteArray>
#include <QFile>

#include "config/settings.h"
#include "imaging/image_type.h"
#include "support/file_write.h"

namespace shopharvest {

using namespace Qt::StringLiterals;
using vips::VImage;

// libvips starts once per process, from whichever worker needs it first. Each worker runs its
// own pipeline on its own thread, so libvips gets no helper threads of its own: 20 workers
// with the default (one per core) would start 20 x cores threads. The operation cache is
// off: a file fitted in place keeps its name, and a cached decode of the old content must never
// answer a later load of the new one.
bool ImageLibraryReady()
{
    static const bool ready = [] {
        if (VIPS_INIT("shopharvest") != 0)
            return false;
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    return ready;
}

namespace {

// The JPEG quality of a re-encode when the user chose none.
constexpr int kDefaultJpegQuality = 90;

TFitOutcome Failed(QString message)
{
    return {TFitKind::Failed, 0, 0, std::move(message)};
}

// The loader of each type, chosen from the content so no other loader ever sees the file.
// Decode errors (a cut or damaged file) fail the load instead of giving a grey image.
VImage Load(const QString& path, TImageType type)
{
    const QByteArray name = QFile::encodeName(path);
    auto options = [] {
        return VImage::option()
            ->set("access", VIPS_ACCESS_SEQUENTIAL)
            ->set("fail_on", VIPS_FAIL_ON_ERROR);
    };
    switch (type) {
    case TImageType::Jpeg:
        return VImage::jpegload(name.constData(), options());
    case TImageType::Png:
        return VImage::pngload(name.constData(), options());
    case TImageType::Gif:
        return VImage::gifload(name.constData(), options()->set("n", -1)); // every frame
    case TImageType::Bmp:
        return VImage::magickload(name.constData(), options());
    case TImageType::Other:
        break;
    }
    throw vips::VError("not an image type that is fitted");
}

int PageHeight(const VImage& image)
{
    if (image.get_typeof(VIPS_META_PAGE_HEIGHT) != 0) {
        const int pageHeight = image.get_int(VIPS_META_PAGE_HEIGHT);
        if (pageHeight > 0 && image.height() % pageHeight == 0)
            return pageHeight;
    }
    return image.height();
}

int Orientation(const VImage& image)
{
    return image.get_typeof(VIPS_META_ORIENTATION) != 0 ? image.get_int(VIPS_META_ORIENTATION) : 1;
}

// Orientations 5 to 8 turn the image by a quarter: its displayed width is its stored height.
bool TurnsQuarter(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QByteArray Encode(VImage image, TImageType type, const TImageFitOptions& options)
{
    void* data = nullptr;
    std::size_t size = 0;
    switch (type) {
    case TImageType::Jpeg:
    case TImageType::Bmp: {
        if (image.has_alpha())
            image = image.flatten(VImage::option()->set("background", 255.0));
        const int quality = options.setQuality ? options.quality : kDefaultJpegQuality;
        image.write_to_buffer(".jpg", &data, &size, VImage::option()->set("Q", quality));
        break;
    }
    case TImageType::Png: {
        // Without a chosen quality the encoder's own level (6) is used.
        auto saveOptions = VImage::option();
        if (options.setQuality) {
            const int tenth = options.quality / 10;
            saveOptions->set("compression", tenth < 2 ? 9 : 10 - tenth);
        }
        image.write_to_buffer(".png", &data, &size, saveOptions);
        break;
    }
    case TImageType::Gif:
        image.write_to_buffer(".gif", &data, &size);
        break;
    case TImageType::Other:
        break;
    }
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    g_free(data);
    return bytes;
}

QString Number(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

TImageFitOptions ImageFitOptionsOf(const TSettings& settings, TImageFitVariant variant)
{
    const bool wireless = variant == TImageFitVariant::Wireless;
    const auto pick = [wireless](TOption description, TOption wirelessOption) {
        return wireless ? wirelessOption : description;
    };
    TImageFitOptions options;
    options.repairSuffix = settings.Bool(pick(TOption::RepairSuffix, TOption::RepairSuffix_Wap));
    options.fitSize = settings.Bool(pick(TOption::UDImageSize, TOption::UDImageSize_Wap));
    options.range.minWidth = settings.Int(pick(TOption::UDMinWidth, TOption::UDMinWidth_Wap));
    options.range.maxWidth = settings.Int(pick(TOption::UDMaxWidth, TOption::UDMaxWidth_Wap));
    options.range.minHeight = settings.Int(pick(TOption::UDMinHeight, TOption::UDMinHeight_Wap));
    options.range.maxHeight = settings.Int(pick(TOption::UDMaxHeight, TOption::UDMaxHeight_Wap));
    options.deleteOutOfRange =
        settings.Bool(pick(TOption::UDDelOutSize, TOption::UDDelOutSize_Wap));
    options.checkRatio = settings.Bool(pick(TOption::IsImageScale, TOption::IsImageScale_Wap));
    options.ratioLimit = settings.Real(pick(TOption::ImageScale, TOption::ImageScale_Wap));
    options.setQuality = settings.Bool(pick(TOption::IsImageQuality, TOption::IsImageQuality_Wap));
    options.quality = settings.Int(pick(TOption::ImageQuality, TOption::ImageQuality_Wap));
    return options;
}

std::optional<QString> RatioFault(int width, int height, double limit)
{
    const double ratio = static_cast<double>(width) / height;
    if (ratio <= limit && ratio >= 1.0 / limit)
        return std::nullopt;
    const QString shown = Number(std::round(limit * 100.0) / 100.0);
    return u"该图片(宽度"_s + QString::number(width) + u"，高度"_s + QString::number(height) +
           u"，宽高比例>"_s + shown + u" 或者<(1/"_s + shown + u')';
}

float ScaleFactor(int width, int height, const TSizeRange& range)
{
    const auto ratio = [](int limit, int side) {
        return static_cast<float>(static_cast<double>(limit) / side);
    };
    const float a = ratio(range.minWidth, width);
    const float c = ratio(range.maxWidth, width);
    const float b = ratio(range.minHeight, height);
    const float s = ratio(range.maxHeight, height);
    if (std::max(a, b) > std::min(c, s))
        return 0.0f; // the width and the height range ask for factors that do not meet
    if (a > 1.0f)
        return b > 1.0f ? std::max(a, b) : a;
    if (c > 1.0f)
        return s <= 1.0f ? s : (b > 1.0f ? b : 1.0f);
    return s <= 1.0f ? std::min(c, s) : c;
}

int ScaledSide(int side, float factor)
{
    const double exact = static_cast<double>(side) * static_cast<double>(factor);
    double rounded = std::round(exact);
    if (std::abs(exact - std::trunc(exact)) == 0.5)
        rounded = 2.0 * std::round(exact / 2.0);
    return static_cast<int>(rounded);
}

QString OutOfRangeMessage(int width, int height, const TSizeRange& range)
{
    return u"该图片(宽度"_s + QString::number(width) + u"，高度"_s + QString::number(height) +
           u")无法按比例缩放到输入的范围内：宽度最小"_s + QString::number(range.minWidth) +
           u"，最大"_s + QString::number(range.maxWidth) + u"，高度最小"_s +
           QString::number(range.minHeight) + u"，最大"_s + QString::number(range.maxHeight);
}

TFitOutcome ImageSizeOfFile(const QString& path)
{
    const TImageType type = ImageTypeOfFile(path);
    if (type == TImageType::Other || !ImageLibraryReady())
        return {};
    try {
        VImage image = Load(path, type);
        const int pageHeight = PageHeight(image);
        const bool turned = TurnsQuarter(Orientation(image));
        TFitOutcome size;
        size.width = turned ? pageHeight : image.width();
        size.height = turned ? image.width() : pageHeight;
        return size;
    } catch (const vips::VError&) {
        return {};
    }
}

TFitOutcome FitImageFile(const QString& path, const TImageFitOptions& options)
{
    if (!options.Active())
        return {};
    const TImageType type = ImageTypeOfFile(path);
    if (type == TImageType::Other)
        return {};
    if (!ImageLibraryReady())
        return Failed(u"图片处理库 libvips 无法启动，图片无法适配。"_s);

    try {
        // Only the header is read here; pixels are decoded when the image is saved.
        VImage image = Load(path, type);
        const int storedWidth = image.width();
        const int pageHeight = PageHeight(image);
        const int pages = image.height() / std::max(pageHeight, 1);
        if (storedWidth <= 0 || pageHeight <= 0)
            return Failed(u"图片的宽度或高度为 0，无法读取。"_s);
        if (static_cast<long long>(storedWidth) * pageHeight * pages > kMaxImagePixels)
            return Failed(u"该图片(宽度"_s + QString::number(storedWidth) + u"，高度"_s +
                          QString::number(pageHeight) + u")超过 "_s +
                          QString::number(kMaxImagePixels / 1'000'000) + u" 百万像素，不予处理"_s);

        const int orientation = Orientation(image);
        const bool turned = TurnsQuarter(orientation);
        const int width = turned ? pageHeight : storedWidth;
        const int height = turned ? storedWidth : pageHeight;

        if (options.checkRatio) {
            if (auto fault = RatioFault(width, height, options.ratioLimit))
                return Failed(*std::move(fault));
        }
        // The factor is taken from the range even when only the ratio or the quality is
        // asked for: an image outside the range is then left as it is, or fails with
        // deleteOutOfRange, and is never re-encoded.
        float factor = ScaleFactor(width, height, options.range);
        if (factor == 0.0f) {
            if (options.deleteOutOfRange)
                return Failed(OutOfRangeMessage(width, height, options.range));
            return {TFitKind::Unchanged, width, height, {}};
        }
        if (!options.fitSize)
            factor = 1.0f;
        else if (factor == 1.0f && !options.setQuality)
            return {TFitKind::Unchanged, width, height, {}};

        const int newWidth = ScaledSide(width, factor);
        const int newHeight = ScaledSide(height, factor);
        if (newWidth < 1 || newHeight < 1)
            return Failed(OutOfRangeMessage(width, height, options.range));

        if (orientation != 1) {
            // Turning needs the whole image; it is within the pixel bound checked above.
            image = image.copy_memory().autorot();
        }
        if (factor != 1.0f) {
            // libvips has no Gaussian kernel; Mitchell-Netravali (B = C = 1/3) is its closest:
            // a smooth, nearly non-negative bell that blurs a little rather than ringing the
            // way Lanczos does. The scales are exact ratios so the result has the new size.
            image = image.resize(static_cast<double>(newWidth) / width,
                                 VImage::option()
                                     ->set("vscale", static_cast<double>(newHeight) / height)
                                     ->set("kernel", VIPS_KERNEL_MITCHELL));
            if (pages > 1) {
                image = image.copy();
                image.set(VIPS_META_PAGE_HEIGHT, newHeight);
            }
        }
        const QByteArray bytes = Encode(image, type, options);
        if (bytes.isEmpty())
            return Failed(u"图片无法重新编码。"_s);
        // Written beside the image and renamed over it: a failed save leaves the old file.
        if (const TStatus written = WriteFileWhole(path, bytes); !written)
            return Failed(written.ErrorText());
        return {factor != 1.0f ? TFitKind::Rescaled : TFitKind::Reencoded, newWidth, newHeight, {}};
    } catch (const vips::VError& error) {
        return Failed(u"图片无法读取："_s + QString::fromUtf8(error.what()).trimmed());
    }
}

} // namespace shopharvest
