#include "jobs/list_worker_io.h"

#include "engine/run_control.h"
#include "engine/worker.h"
#include "store/item_list.h"

namespace shopharvest {

TListWorkerIoImpl::TListWorkerIoImpl(TMyThread& worker, TItemList& store, QString saveFile,
                                     TWorkerReports& reports)
    : m_worker(worker), m_store(store), m_saveFile(std::move(saveFile)), m_reports(reports)
{}

TPageResult TListWorkerIoImpl::Fetch(const QString& address, TPageEncoding encoding)
{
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

bool TListWorkerIoImpl::AccessBlocked(const TPageResult&, QString&)
{
    // The access-block checks (login redirects, check-code pages) run here once they exist.
    return false;
}

void TListWorkerIoImpl::ReportIpLimit()
{
    // The IP-limit pause is asked for here once the access-block handling exists; until then
    // the page only fails and is retried.
}

bool TListWorkerIoImpl::Stopped()
{
    // A safe point: the worker holds nothing here, so a paused run may hold it.
    return !m_worker.Control().SafePoint();
}

void TListWorkerIoImpl::Log(const TWorkerLog& line)
{
    emit m_reports.LogLine(m_worker.Number(), line);
}

void TListWorkerIoImpl::ShowAddress(const QString& address)
{
    emit m_reports.AddressChanged(address);
}

bool TListWorkerIoImpl::StoreRows(const QList<TListRecord>& rows, QString& error)
{
    QList<TNewListRow> newRows;
    newRows.reserve(rows.size());
    for (const TListRecord& row : rows)
        newRows.append({row.title, row.price, row.link});
    const TResult<qint64> stored = m_store.InsertListRows(m_saveFile, newRows);
    if (!stored) {
        error = stored.ErrorText();
        return false;
    }
    emit m_reports.RowsStored(int(rows.size()));
    return true;
}

} // namespace shopharvest
