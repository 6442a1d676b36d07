/*
 * Downloads the images a description or wireless description names, stores them in the item's
 * image folder and rewrites the text to point at them. StoreDescriptionImages sets the client's
 * Referer, builds one TDescImagePass and runs it; the pass scans and selects candidates, then
 * claims each address in the run's image ledger, which decides whether to download, reuse an
 * earlier result or wait for another worker. A download reserves a target file, fetches with
 * retries, repairs the suffix and fits the image, then settles the claim; TOpenClaim fails the
 * claim and removes its file on any other way out.
 */
#include "imaging/desc_image_step.h"

#include <chrono>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include "config/settings.h"
#include "engine/page_fetcher.h"
#include "imaging/desc_images.h"
#include "imaging/image_fit.h"
#include "imaging/image_type.h"
#include "imaging/item_image_folder.h"
#include "imaging/main_images.h"
#include "items/description.h"
#include "items/item_context.h"
#include "support/page_address.h"
#include "support/pattern.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

using F = TColumnField;
using namespace std::chrono_literals;

// How often a worker waiting for another's download asks again, at the latest.
constexpr auto kClaimPoll = 250ms;

// Every progress line of the pass goes through here as a worker log carrying free text.
void LogImage(TItemContext& item, TWorkerEvent event, QString text)
{
    item.Log(TWorkerLog::WithText(event, std::move(text)));
}

// The address a description names, made whole against the page it came from; only http and
// https addresses are fetched (a local file must never end up among the seller's uploads).
TResult<QString> FetchableAddress(const QString& address, const TItemRecord& record)
{
    // Relative addresses resolve against the description's own address when the record has one,
    // else against the item page.
    const QString base = record.input.DescUrl.isEmpty() ? record.input.PageUrl
                                                        : record.input.DescUrl;
    const QString whole = ResolvePageAddress(address, base);
    // The scheme test ignores case; any other result is refused and never fetched.
    if (!whole.startsWith(u"http://"_s, Qt::CaseInsensitive) &&
        !whole.startsWith(u"https://"_s, Qt::CaseInsensitive))
        return Fail(TFailure::Refused, u"只下载 http 和 https 地址的图片：" + address);
    return whole;
}

// A claim of the ledger that fails itself when its owner leaves without settling it (a Stop,
// a file error or an exception), so that no worker waits for it; the file it holds for the
// address goes with it, since nothing links a file whose claim was never settled.
class TOpenClaim
{
public:
    TOpenClaim(TImageLedger& ledger, QString address, TImageTable table, TImageOwner owner)
        : m_ledger(ledger), m_address(std::move(address)), m_table(table),
          m_owner(std::move(owner))
    {}
    // The ledger's answer is dropped here, since a destructor cannot report it.
    ~TOpenClaim()
    {
        if (m_closed)
            return;
        if (!m_file.isEmpty())
            QFile::remove(m_file);
        (void)m_ledger.FailImage(m_address, m_table, m_owner);
    }
    TOpenClaim(const TOpenClaim&) = delete;
    TOpenClaim& operator=(const TOpenClaim&) = delete;

    // The file reserved for the address, where it lies now.
    void Hold(const QString& path) { m_file = path; }

    // m_closed is set before the ledger call, so even a refused settle leaves the destructor
    // nothing to do.
    TStatus Settle(const QString& path, bool deleteWidthHeight, const QString& replacement)
    {
        m_closed = true;
        return m_ledger.SettleImage(m_address, path, m_table, deleteWidthHeight, replacement,
                                    m_owner);
    }
    TStatus Fail()
    {
        m_closed = true;
        return m_ledger.FailImage(m_address, m_table, m_owner);
    }

private:
    TImageLedger& m_ledger;
    QString m_address;
    TImageTable m_table;
    TImageOwner m_owner;
    QString m_file;
    bool m_closed = false;
};

// One pass over the images of a description (or of the wireless description).
class TDescImagePass
{
public:
    // Options, fitting, naming rule and ledger table are all chosen by the wireless flag once, for
    // the whole pass.
    TDescImagePass(TItemContext& item, bool wireless, const TNamingSources& sources)
        : m_item(item), m_wireless(wireless), m_sources(sources),
          m_options(TDescImageOptions::FromSettings(item.Settings(), wireless)),
          m_fit(ImageFitOptionsOf(item.Settings(), wireless ? TImageFitVariant::Wireless
                                                            : TImageFitVariant::Description)),
          m_rule(TImageNamingRule::FromSettings(item.Settings(), wireless
                                                                     ? TImageRuleSet::Wireless
                                                                     : TImageRuleSet::Description)),
          m_table(wireless ? TImageTable::Wireless : TImageTable::Description)
    {}

    // The text with its images stored and linked; an error ends the item.
    TStatusOf<TDescriptionError> Run(QString& text);

private:
    enum class TEnd
    {
        Done,
        Error,
    };
    TEnd One(QString& text, const TDescImageCandidate& candidate, int index, int count);
    // Waits for a claim another worker holds; Failed when the run stops or the wait is over.
    TImageClaim Claim(const QString& address);
    TEnd Reuse(QString& text, const TDescImageCandidate& candidate, const TImageClaim& claim);
    void ImageFailed(QString& text, const TDescImageCandidate& candidate, bool removeCode);
    void Rewrite(QString& text, const TDescImageCandidate& candidate, const QString& path,
                 const QString& replacement, bool deleteWidthHeight);
    // Each image that is not stored lands in the record's FailedImages, whatever the reason.
    void Ended(bool stored, QString text, const QString& address)
    {
        if (!stored)
            m_item.Record().work.FailedImages.append(address);
        m_item.Log(TWorkerLog::ImageEnded(
            stored, std::move(text), m_wireless ? TImageKind::Wireless : TImageKind::Description,
            address));
    }
    // Keeps the error for Run to return; One itself only reports Error.
    TEnd Error(TDescriptionError kind, QString message)
    {
        m_error = {kind, std::move(message)};
        return TEnd::Error;
    }

    TItemContext& m_item;
    bool m_wireless;
    const TNamingSources& m_sources;
    TDescImageOptions m_options;
    TImageFitOptions m_fit;
    TImageNamingRule m_rule;
    TImageTable m_table;
    TItemImageFolder m_folder;
    TError<TDescriptionError> m_error;
};

TStatusOf<TDescriptionError> TDescImagePass::Run(QString& text)
{
    // With downloads off, the text is left as it came.
    if (!m_options.download)
        return {};
    const TDescImageCandidates candidates = SelectCandidates(
        m_wireless ? ScanWirelessImages(text) : ScanDescriptionImages(text, m_options),
        m_options);
    if (candidates.isEmpty())
        return {};
    // The folder is made only when there is at least one candidate, so an item without images
    // creates none.
    const TResult<TItemImageFolder> folder = EnsureItemImageFolder(m_item, m_wireless, m_sources);
    if (!folder)
        return Fail(TDescriptionError::Images, folder.ErrorText());
    m_folder = folder.Value();
    const int count = int(candidates.size());
    for (int i = 0; i < count; ++i) {
        // Checked before each image, so Pause holds the worker between images and Stop ends the
        // item with the stopped text.
        if (!m_item.SafePoint())
            return Fail(TDescriptionError::Stopped, QString::fromUtf16(kFetchStoppedText));
        if (One(text, candidates[i], i + 1, count) == TEnd::Error)
            return m_error;
    }
    LogImage(m_item, TWorkerEvent::ImageProgress, DescPassFinishedLine(m_wireless));
    return {};
}

TImageClaim TDescImagePass::Claim(const QString& address)
{
    // The holder is another worker of this run, downloading with its retries: it settles or
    // fails its claim well within this, even on its last retry.
    const auto longest = std::chrono::seconds(qint64(m_options.timeoutSeconds) *
                                              (m_options.FailureRetries() + 1)) +
                         30s;
    // Example: a 30-second timeout with 2 retries gives 30 × 3 + 30 = 120 seconds.
    const QDeadlineTimer deadline(longest);
    for (;;) {
        // NotReady is the ledger's answer while another worker holds the address; any other answer
        // ends the wait.
        TImageClaim claim = m_item.Images().ClaimImage(address, m_table, m_options.noRepeat,
                                                       m_item.ImageOwner());
        if (claim.kind != TImageClaim::NotReady)
            return claim;
        if (m_item.Stopped()) {
            claim.kind = TImageClaim::Failed;
            claim.error = QString::fromUtf16(kFetchStoppedText);
            return claim;
        }
        if (deadline.hasExpired()) {
            // Not this item's failure to record: the row stays with its holder.
            claim.kind = TImageClaim::NotReady;
            return claim;
        }
        // Returns at a release or after 250 ms at the latest, then the ledger is asked again.
        m_item.Images().WaitForRelease(kClaimPoll);
    }
}

TDescImagePass::TEnd TDescImagePass::One(QString& text, const TDescImageCandidate& candidate,
                                         int index, int count)
{
    LogImage(m_item, TWorkerEvent::ImageProgress,
             DescDownloadStartLine(m_wireless, index, count, candidate.address));
    const TImageClaim claim = Claim(candidate.address);
    switch (claim.kind) {
    // A failed claim ends the item: as stopped when the run is stopping, otherwise as an image
    // error.
    case TImageClaim::Failed:
        return Error(m_item.Stopped() ? TDescriptionError::Stopped : TDescriptionError::Images,
                     claim.error);
    // A timed-out wait costs only this image, handled by the failure mode; the item goes on.
    case TImageClaim::NotReady:
        LogImage(m_item, TWorkerEvent::ImageProgress, FailureLine(false, u"等待其他线程下载超时"_s));
        ImageFailed(text, candidate, m_options.FailureRemovesCode());
        return TEnd::Done;
    case TImageClaim::Reuse:
        return Reuse(text, candidate, claim);
    case TImageClaim::Download:
        break;
    }

    // From here every early return leaves the claim open, and its destructor fails it and removes
    // the reserved file.
    TOpenClaim open(m_item.Images(), candidate.address, m_table, m_item.ImageOwner());
    const TItemRecord& record = m_item.Record();
    QString extension = AddressExtension(candidate.address);
    // An address without an extension is stored as .jpg.
    if (extension.isEmpty())
        extension = u".jpg"_s;
    const TImageLinkOption link{TImageLinkOption::FromSettings(m_item.Settings(), m_wireless)
                                    .replaceType,
                                m_folder.webFolder};
    const TResult<TDescImageTarget> target = ReserveDescImageTarget(
        m_folder.path, AddressFileName(candidate.address), extension, record[F::title],
        record[F::num_id], m_rule, link, m_sources);
    if (!target)
        return Error(TDescriptionError::Images, target.ErrorText());
    QString path = target.Value().file.path;
    QString replacement = target.Value().replacementAddress;
    // Held at once, so an error from here on also removes the reserved file.
    open.Hold(path);

    // A refused address skips the loop and fails with attempt still 1, so its failure line reports
    // no retries.
    const TResult<QString> address = FetchableAddress(candidate.address, record);
    QString error = address ? QString() : address.ErrorText();
    const int retries = m_options.FailureRetries();
    int attempt = 1;
    bool stored = false;
    // Worked example with 2 retries: attempts 1, 2 and 3 run, the first two log a retry line when
    // they fail, and the loop leaves with attempt 3.
    for (; address; ++attempt) {
        const TFetchResult fetched = DownloadFileUtf8(m_item.Client(), address.Value(), path, -1);
        // A stop during a transfer ends the item at once, without further attempts.
        if (fetched.error.kind == TFetchError::Stopped)
            return Error(TDescriptionError::Stopped, fetched.error.text);
        if (fetched.Ok()) {
            // With suffix repair on, a download without an image signature counts as a failed
            // attempt.
            if (!m_options.repairSuffix || FileHasImageSignature(path)) {
                stored = true;
                break;
            }
            error = QString::fromUtf16(kNotAnImageText);
        } else {
            error = fetched.error.text;
        }
        if (attempt > retries)
            break;
        LogImage(m_item, TWorkerEvent::ImageProgress, RetryLine(attempt, error));
    }
    if (!stored) {
        // attempt > 1 tells the failure line whether retries were made.
        LogImage(m_item, TWorkerEvent::ImageProgress, FailureLine(attempt > 1, error));
        // The failure mode "keep" keeps what arrived; nothing arrived when the file is empty.
        if (m_options.failMode != TDescImageFailMode::Keep || QFileInfo(path).size() == 0)
            QFile::remove(path);
        ImageFailed(text, candidate, m_options.FailureRemovesCode());
        // Failing the claim tells waiting workers the address failed; only a ledger error ends the
        // item.
        if (const TStatus failed = open.Fail(); !failed)
            return Error(TDescriptionError::Images, failed.ErrorText());
        return TEnd::Done;
    }

    if (m_options.repairSuffix) {
        // Repair may rename the file; the replacement address and the held path then follow the
        // new name.
        const TResult<QString, TSuffixFault> repaired = RepairImageSuffix(path);
        if (!repaired)
            return Error(TDescriptionError::Images, repaired.ErrorText());
        if (repaired.Value() != path) {
            path = repaired.Value();
            replacement = ImageReplacementAddress(path, link);
            open.Hold(path);
        }
    }
    // A file that cannot be fitted is deleted, and its fragment leaves the text whatever the
    // failure mode.
    const TFitOutcome fitted = FitImageFile(path, m_fit);
    if (fitted.kind == TFitKind::Failed) {
        LogImage(m_item, TWorkerEvent::ImageProgress, FailureLine(false, fitted.message));
        QFile::remove(path);
        text = RemoveFragment(text, candidate.fragment);
        Ended(false, ImageFitRemovedLine(candidate.address), candidate.address);
        if (const TStatus failed = open.Fail(); !failed)
            return Error(TDescriptionError::Images, failed.ErrorText());
        return TEnd::Done;
    }
    // Width and height are dropped from the tag only when the image was rescaled and the option
    // asks for it.
    const bool deleteWidthHeight = fitted.Rescaled() && m_options.deleteWidthHeight;
    // Settled before the text is rewritten, so a ledger error ends the item with this image's code
    // unchanged.
    if (const TStatus settled = open.Settle(path, deleteWidthHeight, replacement); !settled)
        return Error(TDescriptionError::Images, settled.ErrorText());
    // With replacement off, the image is stored but the text keeps the original address.
    if (m_options.replace)
        Rewrite(text, candidate, path, replacement, deleteWidthHeight);
    Ended(true, SuccessLine(attempt > 1), candidate.address);
    return TEnd::Done;
}

TDescImagePass::TEnd TDescImagePass::Reuse(QString& text, const TDescImageCandidate& candidate,
                                           const TImageClaim& claim)
{
    // A non-empty local name means an earlier item stored this address; its path, replacement and
    // width-height choice are reused as they were.
    if (!claim.localName.isEmpty()) {
        if (m_options.replace)
            Rewrite(text, candidate, claim.localName, claim.replacement, claim.deleteWidthHeight);
        Ended(true, ImageExistsLine(), candidate.address);
        return TEnd::Done;
    }
    // It failed for an earlier item: the failure mode's code removal applies here too.
    ImageFailed(text, candidate, m_options.FailureRemovesCode());
    return TEnd::Done;
}

void TDescImagePass::ImageFailed(QString& text, const TDescImageCandidate& candidate,
                                 bool removeCode)
{
    if (removeCode) {
        text = RemoveFragment(text, candidate.fragment);
        Ended(false, ImageCodeRemovedLine(candidate.address), candidate.address);
    } else {
        Ended(false, ImageSkippedLine(candidate.address), candidate.address);
    }
}

void TDescImagePass::Rewrite(QString& text, const TDescImageCandidate& candidate,
                             const QString& path, const QString& replacement,
                             bool deleteWidthHeight)
{
    // The wireless text only swaps the address; the width-height flag plays no part there.
    if (m_wireless) {
        text = RewriteWireless(text, candidate.address, replacement);
        return;
    }
    TDescRewrite how{deleteWidthHeight, m_options.guard, 0, 0};
    // The guard needs the stored file's real size, read only when it is on.
    if (how.guard) {
        const TFitOutcome size = ImageSizeOfFile(path);
        how.realWidth = size.width;
        how.realHeight = size.height;
    }
    text = RewriteDescription(std::move(text), candidate, replacement, how);
}

} // namespace

TStatusOf<TDescriptionError> StoreDescriptionImages(TItemContext& item, bool wireless,
                                                    const TNamingSources& sources, QString& text)
{
    // The client's Referer is the item's while its images are fetched, whatever way this ends.
    struct TRefererScope
    {
        THttpClient& client;
        QString kept = client.Referer();
        ~TRefererScope() { client.SetReferer(kept); }
    } scope{item.Client()};
    item.Client().SetReferer(item.Record().link);
    try {
        return TDescImagePass(item, wireless, sources).Run(text);
    } catch (const TPatternError& error) {
        return Fail(TDescriptionError::Pattern, QString::fromUtf8(error.what()));
    }
}

TDescImageStep::TDescImageStep(TNamingSources sources) : m_sources(std::move(sources))
{}

bool TDescImageStep::ProcessDescription(TItemContext& item, QString& description)
{
    // A description error is handed to item.Fail, and its result becomes the step's answer.
    if (const auto done = StoreDescriptionImages(item, false, m_sources, description); !done)
        return item.Fail(done.ErrorText());
    return true;
}

TStatusOf<TDescriptionError> TDescImageStep::WirelessImages(TItemContext& item, QString& wireless)
{
    // Returns the status without failing the item, leaving that choice to the caller.
    return StoreDescriptionImages(item, true, m_sources, wireless);
}

} // namespace shopharvest
