/*
 * Carries a list worker's I/O: pages come through the worker's own HTTP client, rows go into the
 * item list under the job's save file, and log lines, row counts and address changes go to the
 * main thread through the reports. Fetch records how many block resolutions the gate had seen, and
 * every block report carries that number. AccessBlocked and ReportIpLimit hand the block to the
 * gate and remember whether the outcome was uncounted, until TakeUncountedFailure reads and clears
 * that flag.
 */
#include "jobs/list_worker_io.h"

#include <utility>

#include "engine/run_control.h"
#include "engine/worker.h"
#include "store/item_list.h"

namespace shopharvest {

TListWorkerIoImpl::TListWorkerIoImpl(TMyThread& worker, TItemList& store, QString saveFile,
                                     TWorkerReports& reports, TAccessGate& gate)
    : m_worker(worker), m_store(store), m_saveFile(std::move(saveFile)), m_reports(reports),
      m_gate(gate)
{}

TPageResult TListWorkerIoImpl::Fetch(const QString& address, TPageEncoding encoding)
{
    // The client is refreshed from the gate before each fetch. The returned resolution count tells
    // the gate, at a later block, which of the user's resolutions this request already had.
    m_resolutionsAtFetch = m_gate.RefreshClient(m_worker.Client());
    return GetPage(m_worker.Client(), address, encoding);
}

void TListWorkerIoImpl::SetCookie(const QString& cookie)
{
    m_worker.Client().SetCookie(cookie);
}

void TListWorkerIoImpl::SetReferer(const QString& address)
{
    m_worker.Client().SetReferer(address);
}

TBlockOutcome TListWorkerIoImpl::AccessBlocked(const TAccessCheck& check, TAddressKind kind,
                                               bool firstPage, QString& solvedPage)
{
    THttpClient& client = m_worker.Client();
    const TFetchSettings& settings = client.Settings();
    // A login cookie counts as sent only when the settings have a callback, it answers yes, and
    // the cookie is not empty.
    const bool loginSent = settings.loginCookieWanted && settings.loginCookieWanted() &&
                           !settings.loginCookie.isEmpty();
    TBlockReport report;
    report.check = check;
    report.login.guestOrLoginList = IsGuestOrLoginList(kind);
    report.login.firstPage = firstPage;
    const QString guest = FixedListCookie(kind);
    // True only when no login cookie went out, this kind of list has a fixed guest cookie, and the
    // client's cookie is exactly that cookie.
    report.login.sentAsGuest = !loginSent && !guest.isEmpty() && client.Cookie() == guest;
    report.sentLogin = loginSent ? settings.loginCookie : QString();
    report.resolutionsAtStart = m_resolutionsAtFetch;
    if (check.kind == TAccessBlockKind::CheckCode) {
        // The check's line in the run log.
        m_reports.ReportLogLine(m_worker.Number(),
                               TWorkerLog::AccessBlocked(QString::fromUtf16(kCheckCodeBlockText)));
    }
    // The gate may fill solvedPage with a page it obtained while the block was resolved.
    const TBlockOutcome outcome = m_gate.Blocked(report, solvedPage);
    // Each block overwrites the flag, so only the latest outcome is taken.
    m_uncounted = outcome == TBlockOutcome::Uncounted;
    return outcome;
}

TBlockOutcome TListWorkerIoImpl::ReportIpLimit()
{
    TBlockReport report;
    report.check.kind = TAccessBlockKind::IpLimit;
    report.resolutionsAtStart = m_resolutionsAtFetch;
    // An IP limit has no page to solve, so any page the gate returns is thrown away.
    QString unused;
    const TBlockOutcome outcome = m_gate.Blocked(report, unused);
    m_uncounted = outcome == TBlockOutcome::Uncounted;
    return outcome;
}

bool TListWorkerIoImpl::TakeUncountedFailure()
{
    // Returns the flag and clears it, so one uncounted failure is taken at most once.
    return std::exchange(m_uncounted, false);
}

// True once the run's control refuses the safe point.
bool TListWorkerIoImpl::Stopped()
{
    // A safe point: the worker holds nothing here, so a paused run may hold it.
    return !m_worker.Control().SafePoint();
}

void TListWorkerIoImpl::Log(const TWorkerLog& line)
{
    m_reports.ReportLogLine(m_worker.Number(), line);
}

void TListWorkerIoImpl::ShowAddress(const QString& address)
{
    m_reports.ReportAddressChanged(address);
}

bool TListWorkerIoImpl::StoreRows(const QList<TListRecord>& rows, QString& error)
{
    // Only title, price and link are passed to the list.
    QList<TNewListRow> newRows;
    newRows.reserve(rows.size());
    for (const TListRecord& row : rows)
        newRows.append({row.title, row.price, row.link});
    const TResult<qint64> stored = m_store.InsertListRows(m_saveFile, newRows);
    if (!stored) {
        error = stored.ErrorText();
        return false;
    }
    // Reported only after the insert succeeded; the count is the number of rows handed in.
    m_reports.ReportRowsStored(int(rows.size()));
    return true;
}

} // namespace shopharvest
