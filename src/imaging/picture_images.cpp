#include "imaging/picture_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/settings.h"
#include "engine/page_fetcher.h"
#include "imaging/image_type.h"
#include "imaging/item_image_folder.h"
#include "imaging/main_images.h"
#include "items/data_format.h"
#include "items/item_context.h"
#include "rules/rule_random.h"
#include "support/text.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

using F = TColumnField;

// What one pass needs of the settings.
struct TPassSetup
{
    TImagePass pass = TImagePass::Main;
    QList<TSizeRung> ladder;
    int quality = -1;
    bool skipFailed = true; // fail option 1: a failed image is left out
    TImageNamingRule rule;
    bool copy = false;          // a copy goes into the item's description-image folder
    bool copyFirstOnly = false; // of the first stored image only
};

TPassSetup SetupOf(const TSettings& settings, TImagePass pass)
{
    const bool main = pass == TImagePass::Main;
    TPassSetup setup;
    setup.pass = pass;
    setup.ladder = SizeLadder(settings, pass);
    setup.quality = settings.Int(main ? TOption::LImageQuality : TOption::SImageQuality);
    setup.skipFailed = settings.Int(main ? TOption::LImageFailSel : TOption::SImageFailSel) == 1;
    setup.rule =
        TImageNamingRule::FromSettings(settings, main ? TImageRuleSet::Main : TImageRuleSet::Sale);
    setup.copy = settings.Bool(TOption::DownLoadImage) &&
                 settings.Bool(main ? TOption::CopyTitleImage : TOption::CopySaleImage);
    setup.copyFirstOnly =
        settings.Int(main ? TOption::CopyTitleImageRange : TOption::CopySaleImageRange) == 1;
    return setup;
}

void LogImage(TItemContext& item, TWorkerEvent event, QString text)
{
    item.Log(TWorkerLog::WithText(event, std::move(text)));
}

TImageKind KindOf(TImagePass pass)
{
    return pass == TImagePass::Main ? TImageKind::Main : TImageKind::Sale;
}

// How the ladder ended for one image.
enum class TLadderEnd
{
    Stored,
    Failed,
    Stopped,
};

// Tries the enabled rungs in order, each with its retries, until one stores the image at path.
TLadderEnd StoreByLadder(TItemContext& item, const TPassSetup& setup, const QString& address,
                         const QString& path, int index, int count, QString& error)
{
    bool first = true;
    error = u"没有可用的图片尺寸"_s;
    for (const TSizeRung& rung : setup.ladder) {
        if (!rung.enabled)
            continue;
        if (!item.SafePoint()) {
            error = QString::fromUtf16(kFetchStoppedText);
            return TLadderEnd::Stopped;
        }
        const QString asked = RungAddress(address, rung);
        LogImage(item, TWorkerEvent::ImageProgress,
                 first ? DownloadStartLine(rung.label, setup.pass, index, count, asked)
                       : RungSwitchLine(rung.label, asked));
        first = false;
        item.Record().work.ImagesTried = true;
        for (int attempt = 1;; ++attempt) {
            TFetchResult fetched = DownloadFile(item.Client(), asked, path, setup.quality);
            // An error page answered with success is no picture: the request failed.
            if (fetched.Ok() && !FileHasImageSignature(path))
                fetched.error = {TFetchError::File, QString::fromUtf16(kNotAnImageText)};
            if (fetched.Ok()) {
                item.Log(TWorkerLog::ImageEnded(true, SuccessLine(attempt > 1), KindOf(setup.pass),
                                                asked));
                return TLadderEnd::Stored;
            }
            error = fetched.error.text;
            if (fetched.error.kind == TFetchError::Stopped)
                return TLadderEnd::Stopped;
            if (attempt > rung.retries) {
                LogImage(item, TWorkerEvent::ImageProgress, FailureLine(attempt > 1, error));
                break;
            }
            LogImage(item, TWorkerEvent::ImageProgress, RetryLine(attempt, error));
        }
    }
    return TLadderEnd::Failed;
}

// Copies a stored picture into the item's description-image folder as name + ".jpg". A file
// already there with the same bytes counts as the copy; one with other bytes keeps its name and
// the copy takes a free one.
TResult<QString> CopyIntoDescFolder(TItemContext& item, const QString& file, const QString& name,
                                    const TPassSetup& setup, const TNamingSources& sources)
{
    const TResult<TItemImageFolder> folder = EnsureItemImageFolder(item, false, sources);
    if (!folder)
        return folder.Error();
    const QString target = QDir(folder.Value().path).filePath(name + u".jpg"_s);
    if (QFile::copy(file, target))
        return target;
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return Fail(TFailure::Io, file);
    const QByteArray bytes = source.readAll();
    QFile existing(target);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return target;
    TResult<QString> free =
        ClaimImageName(name, u".jpg"_s, setup.rule, FolderClaimer(folder.Value().path), sources);
    if (!free)
        return free.Error();
    const QString claimed = QDir(folder.Value().path).filePath(free.Value() + u".jpg"_s);
    // The claim made the file empty and holds its name: the bytes are written into it, so that
    // no other worker can take the name in between.
    QFile copy(claimed);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(bytes) < 0 ||
        !copy.flush())
        return Fail(TFailure::Io, claimed);
    return claimed;
}

// One pass over the images of its kind. picture grows by every stored image (main pass), or is
// the sale-picture value with each stored swatch named by its file (sale pass).
class TPass
{
public:
    TPass(TItemContext& item, const TPassSetup& setup, TDataFormat format, QString extension,
          const TNamingSources& sources)
        : m_item(item), m_setup(setup), m_format(format), m_extension(std::move(extension)),
          m_sources(sources)
    {}

    // False when the item fails (its message set).
    bool RunMain(const QStringList& addresses, QString& picture);
    bool RunSale(const QStringList& addresses, QString& salePicture);

private:
    // Stores one image; the name without its extension, or empty when it was left out. False
    // when the pass fails.
    bool StoreOne(const QString& original, int index, int count, QString& name, QString& address);
    // With the copy option the picture just stored goes into the item's description-image
    // folder too (only the first stored one when so chosen); copy is its path, or empty.
    bool CopyForDescription(int storedIndex, const QString& name, const QString& address,
                            QString& copy);
    bool Failed(const QString& reason)
    {
        m_item.Record().work.ImageFailed = true;
        return m_item.Fail(PassFailedText(m_setup.pass, reason));
    }

    TItemContext& m_item;
    const TPassSetup& m_setup;
    TDataFormat m_format;
    QString m_extension;
    const TNamingSources& m_sources;
    int m_stored = 0;
};

bool TPass::StoreOne(const QString& original, int index, int count, QString& name, QString& address)
{
    TItemRecord& record = m_item.Record();
    name.clear();
    const TResult<QString> normalized = NormalizeImageAddress(original);
    if (!normalized) {
        // An address that cannot be fetched (another scheme) fails like an image no rung has.
        address = original.trimmed();
        LogImage(m_item, TWorkerEvent::ImageProgress, FailureLine(false, normalized.ErrorText()));
    } else {
        address = normalized.Value();
        QString error;
        const TResult<TReservedImage> reserved =
            ReservePictureFile(m_item.ImageFolder(), address, record[F::title], record[F::num_id],
                               m_extension, m_setup.rule, m_sources);
        if (!reserved)
            return Failed(reserved.ErrorText());
        switch (
            StoreByLadder(m_item, m_setup, address, reserved.Value().path, index, count, error)) {
        case TLadderEnd::Stored:
            record.work.CreatedFiles.append(reserved.Value().path);
            name = reserved.Value().name;
            return true;
        case TLadderEnd::Stopped:
            QFile::remove(reserved.Value().path);
            return Failed(error);
        case TLadderEnd::Failed:
            QFile::remove(reserved.Value().path);
            break;
        }
    }
    if (!m_setup.skipFailed)
        return Failed(ImageUnavailableText(m_setup.pass, address));
    m_item.Log(
        TWorkerLog::ImageEnded(false, ImageSkippedLine(address), KindOf(m_setup.pass), address));
    return true;
}

bool TPass::CopyForDescription(int storedIndex, const QString& name, const QString& address,
                               QString& copy)
{
    copy.clear();
    if (!m_setup.copy || (m_setup.copyFirstOnly && storedIndex > 0))
        return true;
    TItemRecord& record = m_item.Record();
    const TResult<QString> copied =
        CopyIntoDescFolder(m_item, record.work.CreatedFiles.constLast(), name, m_setup, m_sources);
    if (!copied)
        return Failed(u"无法将"_s + PassKindWord(m_setup.pass) + u"图片：" + address +
                      u"\r\n下载一份到：" + copied.ErrorText());
    record.work.CreatedFiles.append(copied.Value());
    copy = copied.Value();
    return true;
}

bool TPass::RunMain(const QStringList& addresses, QString& picture)
{
    TItemRecord& record = m_item.Record();
    TMainPictureValue value(m_format);
    QString firstCopy;
    for (qsizetype position = 0; position < addresses.size(); ++position) {
        QString name;
        QString address;
        if (!StoreOne(addresses[position], int(position + 1), int(addresses.size()), name, address))
            return false;
        if (name.isEmpty())
            continue;
        const int index = value.Count();
        value.Add(name, m_extension);
        QString copy;
        if (!CopyForDescription(index, name, address, copy))
            return false;
        if (index == 0)
            firstCopy = copy;
        // The description links the copy the way it links its own stored images.
        if (index == 0 && record.work.DescHasFirstImageToken) {
            const TImageLinkOption link{
                TImageLinkOption::FromSettings(m_item.Settings(), false).replaceType,
                record.work.DescImageWebFolder};
            record.work.FirstImageRef =
                firstCopy.isEmpty() ? address : ImageReplacementAddress(firstCopy, link);
        }
    }
    picture = value.Value();
    return true;
}

bool TPass::RunSale(const QStringList& addresses, QString& salePicture)
{
    const bool namesInValue =
        m_format == TDataFormat::SellerAssistant || m_format == TDataFormat::SellerAssistantV4;
    for (qsizetype position = 0; position < addresses.size(); ++position) {
        QString name;
        QString address;
        if (!StoreOne(addresses[position], int(position + 1), int(addresses.size()), name, address))
            return false;
        if (name.isEmpty()) {
            // A swatch left out names no web address in the value.
            salePicture = DropSwatch(salePicture, addresses[position]);
            continue;
        }
        QString copy;
        if (!CopyForDescription(m_stored++, name, address, copy))
            return false;
        if (namesInValue)
            salePicture = ReplaceSwatchAddress(salePicture, addresses[position], name);
    }
    if (!namesInValue)
        salePicture.clear();
    return true;
}

} // namespace

TPictureImageStep::TPictureImageStep(std::shared_ptr<TRandomSource> random, TNamingSources sources)
    : m_random(std::move(random)), m_sources(std::move(sources))
{}

bool TPictureImageStep::Images(TItemContext& item, const QString& extension)
{
    const TSettings& settings = item.Settings();
    TItemRecord& record = item.Record();
    const TDataFormat format = DataFormatFrom(settings);

    const int mode = MainImageModeFrom(settings.Int(TOption::DownLoadImageMode));
    const TPassSetup main = SetupOf(settings, TImagePass::Main);
    if (mode != kMainImagesNotDownloaded && AnyRungEnabled(main.ladder)) {
        const QStringList addresses =
            ReorderMainImages(ExtractMainImages(record.input.PageHtml, mode), settings, *m_random);
        record.work.ImagesTried = false;
        QString picture;
        TPass pass(item, main, format, extension, m_sources);
        if (!pass.RunMain(addresses, picture)) {
            record[F::picture].clear();
            return false;
        }
        record[F::picture] = picture;
        if (record.work.ImagesTried)
            LogImage(item, TWorkerEvent::ImageProgress, PassFinishedLine(TImagePass::Main));
    }

    const TPassSetup sale = SetupOf(settings, TImagePass::Sale);
    if (settings.Bool(TOption::IsSalePros) && settings.Int(TOption::SaleImageMode) != 1 &&
        AnyRungEnabled(sale.ladder)) {
        record.work.ImagesTried = false;
        QString salePicture = BuildSalePicture(record.input.PageHtml, format);
        TPass pass(item, sale, format, extension, m_sources);
        if (!pass.RunSale(ExtractSaleImages(record.input.PageHtml), salePicture)) {
            record[F::SalePictureText].clear();
            record.columns.AlibabaSkuPics.clear();
            return false;
        }
        record[F::SalePictureText] = salePicture;
        record.columns.AlibabaSkuPics = salePicture;
        if (format == TDataFormat::SellerAssistant || format == TDataFormat::SellerAssistantV4)
            record[F::picture] += salePicture;
        if (record.work.ImagesTried)
            LogImage(item, TWorkerEvent::ImageProgress, PassFinishedLine(TImagePass::Sale));
    }

    // An item folder that received nothing is not left behind (the run's own folder stays).
    if (const QString& folder = record.work.DescImageFolder;
        !folder.isEmpty() && QDir::cleanPath(folder) != QDir::cleanPath(item.Folders().description))
        QDir().rmdir(folder);

    if (format != TDataFormat::Paipai && record.work.DescHasFirstImageToken &&
        !record.work.FirstImageRef.isEmpty()) {
        record[F::description] =
            ReplaceText(record[F::description], u"【第一张图片】", record.work.FirstImageRef, true);
        record.work.FirstImageRef.clear();
    }
    return true;
}

} // namespace shopharvest
