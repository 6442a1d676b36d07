#pragma once

#include <memory>

#include <QString>

#include "jobs/job.h"
#include "jobs/shared_list_work.h"
#include "jobs/worker_reports.h"

namespace shopharvest {

class TItemStore;

// A list job under the run controller: the first list worker reads the first page, then the
// page workers read the rest of the range; the end removes duplicate links when asked and
// writes the summary.
class TListRun final : public TJob
{
public:
    TListRun(TItemStore& store, QString address, TAddressKind kind, QString saveFile,
             const TSettings& runSettings);
    ~TListRun() override;

    void Start(TJobHost& host) override;
    void Stop() override;
    void DeliverReports() override { m_reports.Deliver(); }
    void WorkerEnded(TJobHost& host, TMyThread& worker) override;
    void End(TJobHost& host, bool stopped) override;
    TJobSummary Summary() const override;

private:
    void StartPageWorkers(TJobHost& host);
    void StartWorker(TJobHost& host, int number, bool firstPage);

    TItemStore& m_store;
    const QString m_saveFile;
    const int m_listThreads;
    const bool m_removeDuplicates;
    TSharedListWork m_work;
    TWorkerReports m_reports;
    TMyThread* m_firstWorker = nullptr;
    bool m_stopped = false;
    int m_pagesStored = 0;
    TJobSummary m_summary;
};

} // namespace shopharvest
