#include "imaging/image_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <dlfcn.h>

// glib names a field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <vips/vips.h>
#pragma pop_macro("signals")

#include <QByteArray>
#include <QFile>

#include "config/settings.h"
#include "imaging/image_type.h"
#include "support/file_write.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// libvips and the hundred libraries it needs are loaded when the first image is fitted or
// measured, not at the program's start: every command, and every run that fits no image,
// starts faster and takes ten megabytes less. Its functions are reached through this table.
struct TVips
{
    decltype(&vips_version) version;
    decltype(&vips_init) init;
    decltype(&vips_concurrency_set) concurrencySet;
    decltype(&vips_cache_set_max) cacheSetMax;
    decltype(&vips_error_buffer_copy) errorBufferCopy;
    decltype(&vips_jpegload) jpegload;
    decltype(&vips_pngload) pngload;
    decltype(&vips_gifload) gifload;
    decltype(&vips_magickload) magickload;
    decltype(&vips_image_get_width) width;
    decltype(&vips_image_get_height) height;
    decltype(&vips_image_get_typeof) getTypeof;
    decltype(&vips_image_get_int) getInt;
    decltype(&vips_image_set_int) setInt;
    decltype(&vips_image_hasalpha) hasAlpha;
    decltype(&vips_image_copy_memory) copyMemory;
    decltype(&vips_autorot) autorot;
    decltype(&vips_resize) resize;
    decltype(&vips_copy) copy;
    decltype(&vips_flatten) flatten;
    decltype(&vips_array_double_newv) arrayDoubleNewv;
    decltype(&vips_area_unref) areaUnref;
    decltype(&vips_image_write_to_buffer) writeToBuffer;
    decltype(&g_object_unref) objectUnref;
    decltype(&g_free) free;
};

template <class T>
bool Resolve(void* library, const char* name, T& function)
{
    function = reinterpret_cast<T>(dlsym(library, name));
    return function != nullptr;
}

// The library of the ABI the program was built against, started; nullptr when it cannot be.
const TVips* LoadVips()
{
    // libtool's rule: the file's version is the ABI's, current minus age.
    const QByteArray file =
        "libvips.so." + QByteArray::number(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);
    void* library = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static TVips vips;
    const bool resolved =
        Resolve(library, "vips_version", vips.version) &&
        Resolve(library, "vips_init", vips.init) &&
        Resolve(library, "vips_concurrency_set", vips.concurrencySet) &&
        Resolve(library, "vips_cache_set_max", vips.cacheSetMax) &&
        Resolve(library, "vips_error_buffer_copy", vips.errorBufferCopy) &&
        Resolve(library, "vips_jpegload", vips.jpegload) &&
        Resolve(library, "vips_pngload", vips.pngload) &&
        Resolve(library, "vips_gifload", vips.gifload) &&
        Resolve(library, "vips_magickload", vips.magickload) &&
        Resolve(library, "vips_image_get_width", vips.width) &&
        Resolve(library, "vips_image_get_height", vips.height) &&
        Resolve(library, "vips_image_get_typeof", vips.getTypeof) &&
        Resolve(library, "vips_image_get_int", vips.getInt) &&
        Resolve(library, "vips_image_set_int", vips.setInt) &&
        Resolve(library, "vips_image_hasalpha", vips.hasAlpha) &&
        Resolve(library, "vips_image_copy_memory", vips.copyMemory) &&
        Resolve(library, "vips_autorot", vips.autorot) &&
        Resolve(library, "vips_resize", vips.resize) &&
        Resolve(library, "vips_copy", vips.copy) &&
        Resolve(library, "vips_flatten", vips.flatten) &&
        Resolve(library, "vips_array_double_newv", vips.arrayDoubleNewv) &&
        Resolve(library, "vips_area_unref", vips.areaUnref) &&
        Resolve(library, "vips_image_write_to_buffer", vips.writeToBuffer) &&
        Resolve(library, "g_object_unref", vips.objectUnref) &&
        Resolve(library, "g_free", vips.free);
    // The same check as the library's own start macro: the ABI in the file is the one built for.
    if (!resolved || vips.version(3) - vips.version(5) != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE)
        return nullptr;
    if (vips.init("shopharvest") != 0)
        return nullptr;
    // Each worker runs its own pipeline on its own thread, so libvips gets no helper threads of
    // its own: 20 workers with the default (one per core) would start 20 x cores threads. The
    // operation cache is off: a file fitted in place keeps its name, and a cached decode of the
    // old content must never answer a later load of the new one.
    vips.concurrencySet(1);
    vips.cacheSetMax(0);
    return &vips;
}

// libvips, loaded and started once per process by whichever worker needs it first.
const TVips* Vips()
{
    static const TVips* const vips = LoadVips();
    return vips;
}

// An error of libvips, with the text of its error buffer.
struct TVipsError
{
    QString text;
};

// libvips keeps one error buffer for the process: it is taken (copied and emptied) under the
// library's lock, so another worker's error may come along, but none is read half-written.
[[noreturn]] void ThrowVipsError(const TVips& vips)
{
    char* text = vips.errorBufferCopy();
    TVipsError error{QString::fromUtf8(text).trimmed()};
    vips.free(text);
    throw error;
}

// One reference to an image, dropped with the holder.
class TImage
{
public:
    TImage(const TVips& vips, VipsImage* image) : m_vips(&vips), m_image(image) {}
    TImage(TImage&& other) noexcept
        : m_vips(other.m_vips), m_image(std::exchange(other.m_image, nullptr))
    {}
    TImage& operator=(TImage&& other) noexcept
    {
        std::swap(m_image, other.m_image);
        m_vips = other.m_vips;
        return *this;
    }
    ~TImage()
    {
        if (m_image)
            m_vips->objectUnref(m_image);
    }

    VipsImage* Get() const { return m_image; }
    int Width() const { return m_vips->width(m_image); }
    int Height() const { return m_vips->height(m_image); }
    // The int metadata item, or fallback when the image has none.
    int IntOr(const char* name, int fallback) const
    {
        int value = fallback;
        if (m_vips->getTypeof(m_image, name) == 0 || m_vips->getInt(m_image, name, &value) != 0)
            return fallback;
        return value;
    }

private:
    const TVips* m_vips;
    VipsImage* m_image;
};

// The image an operation made into its out parameter, or its error thrown.
template <class TOperation>
TImage Made(const TVips& vips, TOperation operation)
{
    VipsImage* out = nullptr;
    if (operation(&out) != 0 || !out)
        ThrowVipsError(vips);
    return {vips, out};
}

// The JPEG quality of a re-encode when the user chose none.
constexpr int kDefaultJpegQuality = 90;

TFitOutcome Failed(QString message)
{
    return {TFitKind::Failed, 0, 0, std::move(message)};
}

// The loader of each type, chosen from the content so no other loader ever sees the file.
// Decode errors (a cut or damaged file) fail the load instead of giving a grey image.
TImage Load(const TVips& vips, const QString& path, TImageType type)
{
    const QByteArray name = QFile::encodeName(path);
    const char* file = name.constData();
    return Made(vips, [&vips, file, type](VipsImage** out) {
        switch (type) {
        case TImageType::Jpeg:
            return vips.jpegload(file, out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                 VIPS_FAIL_ON_ERROR, nullptr);
        case TImageType::Png:
            return vips.pngload(file, out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                VIPS_FAIL_ON_ERROR, nullptr);
        case TImageType::Gif: // every frame
            return vips.gifload(file, out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                VIPS_FAIL_ON_ERROR, "n", -1, nullptr);
        case TImageType::Bmp:
            return vips.magickload(file, out, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                   VIPS_FAIL_ON_ERROR, nullptr);
        case TImageType::Other: // never asked: only the four types are fitted
            break;
        }
        return -1;
    });
}

int PageHeight(const TImage& image)
{
    const int pageHeight = image.IntOr(VIPS_META_PAGE_HEIGHT, 0);
    if (pageHeight > 0 && image.Height() % pageHeight == 0)
        return pageHeight;
    return image.Height();
}

int Orientation(const TImage& image)
{
    return image.IntOr(VIPS_META_ORIENTATION, 1);
}

// Orientations 5 to 8 turn the image by a quarter: its displayed width is its stored height.
bool TurnsQuarter(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QByteArray Encode(const TVips& vips, TImage image, TImageType type,
                  const TImageFitOptions& options)
{
    void* data = nullptr;
    std::size_t size = 0;
    int result = -1;
    switch (type) {
    case TImageType::Jpeg:
    case TImageType::Bmp: {
        if (vips.hasAlpha(image.Get())) {
            image = Made(vips, [&vips, &image](VipsImage** out) {
                VipsArrayDouble* white = vips.arrayDoubleNewv(1, 255.0);
                const int flattened = vips.flatten(image.Get(), out, "background", white, nullptr);
                vips.areaUnref(VIPS_AREA(white));
                return flattened;
            });
        }
        const int quality = options.setQuality ? options.quality : kDefaultJpegQuality;
        result = vips.writeToBuffer(image.Get(), ".jpg", &data, &size, "Q", quality, nullptr);
        break;
    }
    case TImageType::Png:
        // Without a chosen quality the encoder's own level (6) is used.
        if (options.setQuality) {
            const int tenth = options.quality / 10;
            result = vips.writeToBuffer(image.Get(), ".png", &data, &size, "compression",
                                        tenth < 2 ? 9 : 10 - tenth, nullptr);
        } else {
            result = vips.writeToBuffer(image.Get(), ".png", &data, &size, nullptr);
        }
        break;
    case TImageType::Gif:
        result = vips.writeToBuffer(image.Get(), ".gif", &data, &size, nullptr);
        break;
    case TImageType::Other:
        break;
    }
    if (result != 0)
        ThrowVipsError(vips);
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    vips.free(data);
    return bytes;
}

QString Number(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

bool ImageLibraryReady()
{
    return Vips() != nullptr;
}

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
    const TVips* vips = type == TImageType::Other ? nullptr : Vips();
    if (!vips)
        return {};
    try {
        const TImage image = Load(*vips, path, type);
        const int pageHeight = PageHeight(image);
        const bool turned = TurnsQuarter(Orientation(image));
        TFitOutcome size;
        size.width = turned ? pageHeight : image.Width();
        size.height = turned ? image.Width() : pageHeight;
        return size;
    } catch (const TVipsError&) {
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
    const TVips* vips = Vips();
    if (!vips)
        return Failed(u"图片处理库 libvips 无法启动，图片无法适配。"_s);

    try {
        // Only the header is read here; pixels are decoded when the image is saved.
        TImage image = Load(*vips, path, type);
        const int storedWidth = image.Width();
        const int pageHeight = PageHeight(image);
        const int pages = image.Height() / std::max(pageHeight, 1);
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
            TImage inMemory(*vips, vips->copyMemory(image.Get()));
            if (!inMemory.Get())
                ThrowVipsError(*vips);
            image = Made(*vips, [vips, &inMemory](VipsImage** out) {
                return vips->autorot(inMemory.Get(), out, nullptr);
            });
        }
        if (factor != 1.0f) {
            // libvips has no Gaussian kernel; Mitchell-Netravali (B = C = 1/3) is its closest:
            // a smooth, nearly non-negative bell that blurs a little rather than ringing the
            // way Lanczos does. The scales are exact ratios so the result has the new size.
            const double hscale = static_cast<double>(newWidth) / width;
            const double vscale = static_cast<double>(newHeight) / height;
            image = Made(*vips, [&](VipsImage** out) {
                return vips->resize(image.Get(), out, hscale, "vscale", vscale, "kernel",
                                    VIPS_KERNEL_MITCHELL, nullptr);
            });
            if (pages > 1) {
                image = Made(*vips, [&](VipsImage** out) {
                    return vips->copy(image.Get(), out, nullptr);
                });
                vips->setInt(image.Get(), VIPS_META_PAGE_HEIGHT, newHeight);
            }
        }
        const QByteArray bytes = Encode(*vips, std::move(image), type, options);
        if (bytes.isEmpty())
            return Failed(u"图片无法重新编码。"_s);
        // Written beside the image and renamed over it: a failed save leaves the old file.
        if (const TStatus written = WriteFileWhole(path, bytes); !written)
            return Failed(written.ErrorText());
        return {factor != 1.0f ? TFitKind::Rescaled : TFitKind::Reencoded, newWidth, newHeight, {}};
    } catch (const TVipsError& error) {
        return Failed(u"图片无法读取："_s + error.text);
    }
}

} // namespace shopharvest
