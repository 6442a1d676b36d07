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
                      TWorkerReports& reports);

    TPageResult Fetch(const QString& address, TPageEncoding encoding) override;
    void SetCookie(const QString& cookie) override;
    void SetReferer(const QString& address) override;
    bool AccessBlocked(const TPageResult& answer, QString& message) override;
    void ReportIpLimit() override;
    bool Stopped() override;
    void Log(const TWorkerLog& line) override;
    void ShowAddress(const QString& address) override;
    bool StoreRows(const QList<TListRecord>& rows, QString& error) override;

private:
    TMyThread& m_worker;
    TItemList& m_store;
    const QString m_saveFile;
    TWorkerReports& m_reports;
};

} // namespace shopharvest
