#pragma once

#include <memory>

#include "jobs/shared_item_work.h"
#include "jobs/item_preflight.h"
#include "jobs/job.h"
#include "items/property_service.h"
#include "jobs/worker_reports.h"

namespace shopharvest {

class TItemStore;

// An item job under the run controller: the item workers and the save-file writer of a plan
// that passed the start's checks; the end gives unfinished rows back and writes the summary.
class TItemRun final : public TJob
{
public:
    // The run's property service (property and sale-property files in the data folder, the
    // maker's server of the settings, the open platform as api says) is made here, on the
    // main thread, before any worker starts.
    TItemRun(TItemStore& store, TItemJobPlan plan, TItemRoutine routine,
             const TSettings& runSettings, TClock& clock = SystemClock(),
             TOpenPlatformUse api = {});
    ~TItemRun() override;

    void Start(TJobHost& host) override;
    void Stop() override;
    void DeliverReports() override { m_reports.Deliver(); }
    void WorkerEnded(TJobHost& host, TMyThread& worker) override;
    void End(TJobHost& host, bool stopped) override;
    TJobSummary Summary() const override;
    int WorkerCount() const { return m_options.workers; }

private:
    TItemStore& m_store;
    TItemJobPlan m_plan;
    const TItemWorkOptions m_options;
    TWorkerReports m_reports;
    TSharedItemWork m_work;
    TJobSummary m_summary;
    int m_itemsEnded = 0; // main thread: the progress reports
    int m_itemsFailedSoFar = 0;
};

} // namespace shopharvest
