/*
 * Reads a marketplace list job page by page for several workers. RunFirstPage runs on the first
 * worker alone: it retries the first page, follows a first page that points to another list and
 * any shop redirection, reads the page count and chooses the range, stores the first page's rows,
 * and only then fixes the address, kind and paging that page workers read without a lock.
 * RunPageWorker lets workers take page numbers from one counter under the mutex, retrying each
 * page and recording it as ended or failed. UnreadPages turns pages never ended into addresses a
 * later run still has to read.
 */
#include "jobs/shared_list_work.h"

#include <exception>

#include "sources/shop_redirect.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using namespace AddressKind;

// An error raised while reading a page (a pattern that ran into its limits on an odd page)
// fails that attempt with its text; it never ends the worker.
template <typename TAttempt> bool GuardedAttempt(TAttempt&& attempt, bool& final, QString& error)
{
    // Only std::exception is caught; the failure is marked not final, so the caller's retry loop
    // counts it like any other failed attempt.
    try {
        return attempt();
    } catch (const std::exception& raised) {
        final = false;
        error = QString::fromUtf8(raised.what());
        return false;
    }
}

} // namespace

// A negative retry count is clamped to zero so each page still gets one attempt; the working
// address and kind start as the user's.
TSharedListWork::TSharedListWork(QString address, TAddressKind kind, TPageOptions options,
                                 int listErrors)
    : m_userAddress(address), m_userKind(kind), m_options(options),
      m_listErrors(std::max(listErrors, 0)), m_address(std::move(address)), m_kind(kind)
{}

void TSharedListWork::SetPageCounter(int value)
{
    QMutexLocker lock(&m_mutex);
    m_pageCounter = value;
}

int TSharedListWork::ListedTotal() const
{
    QMutexLocker lock(&m_mutex);
    return m_listedTotal;
}

QStringList TSharedListWork::FailedPages() const
{
    QMutexLocker lock(&m_mutex);
    return m_failedPages;
}

void TSharedListWork::AddFailedPage(const QString& address)
{
    QMutexLocker lock(&m_mutex);
    m_failedPages.append(address);
}

bool TSharedListWork::RunFirstPage(TListWorkerIo& io)
{
    // Attempts run from 0 to m_listErrors, so listErrors 2 gives three tries; an uncounted failure
    // steps the counter back so that try is repeated, and a final failure ends the loop early.
    for (int attempt = 0; attempt <= m_listErrors; ++attempt) {
        if (io.Stopped())
            return false;
        io.Log(TWorkerLog::FirstPageAttempt(attempt));
        bool final = false;
        QString error;
        if (GuardedAttempt([&] { return FirstPageAttempt(io, final, error); }, final, error)) {
            QMutexLocker lock(&m_mutex);
            m_firstPageEnded = true;
            return true;
        }
        io.Log(TWorkerLog::PageAttemptFailed(error));
        if (io.TakeUncountedFailure())
            --attempt;
        else if (final)
            break;
    }
    // After a Stop the first page stays unended, so UnreadPages still hands back the user's
    // address; an empty range is not reported as a failed page.
    if (!io.Stopped()) {
        if (!EmptyRange())
            AddFailedPage(m_userAddress);
        QMutexLocker lock(&m_mutex);
        m_firstPageEnded = true;
    }
    return false;
}

std::optional<TEmptyRange> TSharedListWork::EmptyRange() const
{
    QMutexLocker lock(&m_mutex);
    return m_emptyRange;
}

bool TSharedListWork::FirstPageAttempt(TListWorkerIo& io, bool& final, QString& error)
{
    // Every attempt starts again from the user's address: a redirection that failed half-way
    // must not leave the next attempt without one.
    TAddressKind kind = m_userKind;
    // ReadFirstListPage may update kind from the page it read; the reader lambda below keeps its
    // own copy, so its follow-up reads leave this one alone.
    TRead read = ReadFirstListPage(io, m_userAddress, kind);
    if (!read.ok) {
        final = read.final;
        error = read.error;
        return false;
    }

    const TFirstPageReader reader = [this, &io](const QString& address, TAddressKind readKind,
                                                QString& readError) -> std::optional<QString> {
        TAddressKind changed = readKind;
        const TRead again = ReadFirstListPage(io, address, changed);
        if (!again.ok) {
            readError = again.error;
            return std::nullopt;
        }
        return again.text;
    };
    TShopListStart start{read.address, kind, read.text};
    const bool redirected = RedirectShopAddress(
        start, m_options.singlePage, reader,
        [&io](TRedirectStep step, const QString& address) {
            io.Log(TWorkerLog::Redirect(step, address));
            if (!address.isEmpty())
                io.ShowAddress(address);
        },
        error);
    if (!redirected)
        return false;

    TListPaging paging;
    if (!ReadPageCount(start.kind, start.page, start.address, paging, error))
        return false;
    // An empty range is final, so no retries follow, and RunFirstPage then sees EmptyRange set and
    // does not list the address as failed.
    if (!ChoosePageRange(paging, m_options, error)) {
        // Not a page that failed: the list is there, the chosen range holds none of its pages.
        QMutexLocker lock(&m_mutex);
        m_emptyRange = TEmptyRange{paging.totalPages, m_options.startPage, m_options.endPage};
        final = true;
        return false;
    }
    if (!DeriveNextPageTemplate(start.kind, start.address, start.page, paging, m_options, reader,
                                error))
        return false;

    // Set only once every check has passed, before any page worker exists, which is why page
    // workers read them without the mutex.
    m_address = start.address;
    m_kind = start.kind;
    m_paging = paging;
    io.Log(TWorkerLog::PageRange(paging.firstPage, paging.lastPage));
    // When the range does not store the first page, the attempt succeeds without extracting its
    // records.
    if (!StoresFirstPage(paging, m_options))
        return true;

    io.Log(TWorkerLog::PageAttempt(paging.firstPage, paging.lastPage, 0));
    QStringList records = ExtractListRecords(start.page, m_kind, m_options.singlePage);
    KeepItemRecords(records, start.address);
    if (records.isEmpty()) {
        error = ZeroRowsMessage(m_address);
        return false;
    }
    {
        QMutexLocker lock(&m_mutex);
        // The first page's record count becomes the expectation that later shop-family pages are
        // checked against.
        m_countCheck.Expect(int(records.size()));
    }
    return StoreRecords(io, records, error);
}

void TSharedListWork::RunPageWorker(TListWorkerIo& io)
{
    for (;;) {
        if (io.Stopped())
            return;
        int page = 0;
        {
            QMutexLocker lock(&m_mutex);
            // Each increment hands one page number to exactly one worker; with the counter at 1,
            // the first worker to ask gets page 2.
            page = ++m_pageCounter;
        }
        if (page > m_paging.lastPage)
            return;
        const QString address = PageAddress(m_kind, m_paging, page);
        bool done = false;
        for (int attempt = 0; attempt <= m_listErrors && !done; ++attempt) {
            if (io.Stopped())
                return;
            io.Log(TWorkerLog::PageAttempt(page, m_paging.lastPage, attempt));
            bool final = false;
            QString error;
            done = GuardedAttempt([&] { return PageAttempt(io, page, address, final, error); },
                                  final, error);
            if (!done) {
                io.Log(TWorkerLog::PageAttemptFailed(error));
                if (io.TakeUncountedFailure())
                    --attempt;
                else if (final)
                    break;
            }
        }
        // A page given up without a Stop is failed and ended; a page cut short by a Stop is
        // neither, so UnreadPages still lists it.
        if (!done && !io.Stopped())
            AddFailedPage(address);
        if (done || !io.Stopped()) {
            QMutexLocker lock(&m_mutex);
            m_pagesEnded.insert(page);
        }
    }
}

QStringList TSharedListWork::UnreadPages() const
{
    QMutexLocker lock(&m_mutex);
    // Before the first page has ended there is no paging yet, so only the entry address can be
    // given back.
    if (!m_firstPageEnded)
        return {m_userAddress};
    QStringList unread;
    const bool firstStored = StoresFirstPage(m_paging, m_options);
    for (int page = m_paging.firstPage; page <= m_paging.lastPage; ++page) {
        // Skipped only when the first worker stored it, since the first worker does not record it
        // in m_pagesEnded.
        if (page == m_paging.firstPage && firstStored)
            continue;
        if (!m_pagesEnded.contains(page))
            unread.append(PageAddress(m_kind, m_paging, page));
    }
    return unread;
}

bool TSharedListWork::PageAttempt(TListWorkerIo& io, int page, const QString& address, bool& final,
                                  QString& error)
{
    const TRead read = ReadListPage(io, address);
    if (!read.ok) {
        final = read.final;
        error = read.error;
        return false;
    }
    QStringList records = ExtractListRecords(read.text, m_kind, m_options.singlePage);
    KeepItemRecords(records, read.address);
    if (records.isEmpty()) {
        error = ZeroRowsMessage(address);
        return false;
    }
    // Only shop-family pages have their count compared with the first page's; a non-empty message
    // fails the attempt, which stays retryable.
    if (IsShopFamily(m_kind)) {
        QMutexLocker lock(&m_mutex);
        error = m_countCheck.Check(int(records.size()), page == m_paging.lastPage, address);
        if (!error.isEmpty())
            return false;
    }
    return StoreRecords(io, records, error);
}

bool TSharedListWork::StoreRecords(TListWorkerIo& io, const QStringList& records, QString& error)
{
    QList<TListRecord> rows;
    rows.reserve(records.size());
    for (const QString& record : records)
        rows.append(ParseListRecord(record, m_titleRule));
    if (!io.StoreRows(rows, error))
        return false;
    // The total grows only after StoreRows succeeded, so a page that failed to store never counts.
    int total = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_listedTotal += int(rows.size());
        total = m_listedTotal;
    }
    io.Log(TWorkerLog::PageStored(total));
    return true;
}

TSharedListWork::TRead TSharedListWork::ReadFirstListPage(TListWorkerIo& io, const QString& address,
                                                          TAddressKind& kind)
{
    TRead read = ReadPage(io, FirstPageRequestAddress(kind, address), kind, true);
    // The address kept is the one given, not the request form or final URL that ReadPage returned.
    read.address = address;
    if (!read.ok)
        return read;
    kind = ReclassifyAfterFirstPage(kind, read.text);
    // Some first pages only point to the list behind them; the job goes on with that list.
    if (const std::optional<QString> list = FollowUpListAddress(kind, address, read.text)) {
        // The follow-up read replaces the first one entirely: if it fails, its error is what the
        // attempt reports.
        read = ReadPage(io, FirstPageRequestAddress(kind, *list), kind, true);
        read.address = *list;
        if (read.ok)
            kind = ReclassifyAfterFirstPage(kind, read.text);
    }
    return read;
}

TSharedListWork::TRead TSharedListWork::ReadListPage(TListWorkerIo& io, const QString& address)
{
    return ReadPage(io, ListPageRequestAddress(address), m_kind, false);
}

TSharedListWork::TRead TSharedListWork::ReadPage(TListWorkerIo& io, const QString& requested,
                                                 TAddressKind kind, bool firstPage)
{
    TRead read;
    const QString cookie = FixedListCookie(kind);
    if (!cookie.isEmpty())
        io.SetCookie(cookie);
    io.SetReferer(requested);
    const bool utf8 = ReadsListAsUtf8(kind);
    TPageResult answer = io.Fetch(requested, utf8 ? TPageEncoding::Utf8 : TPageEncoding::Declared);
    bool failed = !answer.Ok() || answer.text.isEmpty();
    // The access-block checks run on every answer but the partner pages' failures (kinds 12
    // and 13), which cannot be marketplace blocks.
    TAccessCheck check;
    // A failed answer is classified with an empty text view rather than whatever body it carried.
    if (!failed || !utf8)
        check = ClassifyListAnswer(answer, failed ? QStringView() : QStringView(answer.text),
                                   ListBlockRules(kind, m_options.forbidCheckCode));
    if (check.kind == TAccessBlockKind::Login || check.kind == TAccessBlockKind::CheckCode) {
        QString solved;
        // Any outcome but Solved fails the attempt without marking it final, so it is retried
        // unless the retries are used up.
        if (io.AccessBlocked(check, kind, firstPage, solved) != TBlockOutcome::Solved) {
            read.error = QString::fromUtf16(
                check.kind == TAccessBlockKind::Login ? kLoginBlockText : kCheckCodeRetryText);
            return read;
        }
        // The page the user's check led to is the page asked for, at its own address (not
        // the check page the request was sent to).
        answer.text = std::move(solved);
        answer.finalUrl = requested;
        answer.error = {};
        failed = false;
    }
    // Reached on a failed fetch too, but not after an unsolved block, which has returned above.
    if (ClearsListCookie(kind))
        io.SetCookie({});
    if (failed) {
        read.error = ListReadFailedMessage(answer.Ok() ? QString() : answer.error.text, requested);
        return read;
    }
    read.text = answer.text;
    read.address = answer.finalUrl.isEmpty() ? requested : answer.finalUrl;
    // Named entities are decoded only on later pages of the global-brand kind; the first page
    // keeps its text as fetched.
    if (!firstPage && kind == kGlobalBrand)
        read.text = DecodeNamedEntities(read.text);
    if (check.kind == TAccessBlockKind::IpLimit) {
        // The first page of a job only fails; a later one asks for the IP-limit pause.
        if (!firstPage)
            io.ReportIpLimit();
        read.error = QString::fromUtf16(kIpLimitBlockText);
        return read;
    }
    // A shop page that is not a list page is final: the page worker stops retrying it and records
    // it as failed, unless the failure was uncounted.
    if (!firstPage && IsShopFamily(kind) && IsNotListPage(read.text)) {
        read.error = QString::fromUtf16(kNotAListMessage);
        read.final = true;
        return read;
    }
    read.ok = true;
    return read;
}

} // namespace shopharvest
