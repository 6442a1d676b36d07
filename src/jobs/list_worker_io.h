#pragma once

#include "jobs/worker_reports.h"
#include "jobs/shared_list_work.h"

namespace shopharvest {

class TItemList;
class TMyThread;

// A list worker's I/O: fetches through the worker's own client, stores rows with the worker's
// own database connection, and reports to the main thread by queued signals (it never waits on
// the main thread, so a Stop there can never deadlock with it).
class TListWorkerIoImpl final : public TListWorkerIo
{
public:
    TListWorkerIoImpl(TMyThread& worker, TItemList& store, QString saveFile,
                      TWorkerReports& reports, TAccessGate& gate);

    TPageResult Fetch(const QString& address, TPageEncoding encoding) override;
    void SetCookie(const QString& cookie) override;
    void SetReferer(const QString& address) override;
    TBlockOutcome AccessBlocked(const TAccessCheck& check, TAddressKind kind, bool firstPage,
                                QString& solvedPage) override;
    TBlockOutcome ReportIpLimit() override;
    bool TakeUncountedFailure() override;
    bool Stopped() override;
    void Log(const TWorkerLog& line) override;
    void ShowAddress(const QString& address) override;
    bool StoreRows(const QList<TListRecord>& rows, QString& error) override;

private:
    TMyThread& m_worker;
    TItemList& m_store;
    const QString m_saveFile;
    TWorkerReports& m_reports;
    TAccessGate& m_gate;
    // The user's resolutions of blocks when the last fetch went out.
    quint64 m_resolutionsAtFetch = 0;
    bool m_uncounted = false;
};

} // namespace shopharvest
