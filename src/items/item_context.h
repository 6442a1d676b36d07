#pragma once

#include <functional>

#include <QString>

#include "engine/access_block.h"
#include "items/item_record.h"
#include "items/worker_log.h"
#include "rules/desc_templates.h"
#include "store/image_ledger.h"

namespace shopharvest {

class TAccessGate;
class THttpClient;
class TItemPropertyService;
struct TApiWorkerState;
class TRunControl;
class TSettings;

// One attempt at one item of the item list.
struct TItemAttempt
{
    qint64 rowId = 0;
    QString link;
    QString title;
    // The address as it stood in the item list before the first attempt; link is the current
    // one, which normalisation and jumps replace for the next attempts.
    QString listedLink;
    int ordinal = 0; // the item's number in the run, in claiming order
    int total = 0;   // the items of the run
    int retry = 0;   // 0 on the first attempt
    QString message; // the reason of a failure
    bool retryAllowed = true;
    // The failure met an access block the run paused for (or that the user resolved
    // meanwhile): trying again uses up no retry.
    bool uncounted = false;
    // The user's resolutions of access blocks when the attempt started.
    quint64 blockResolutions = 0;
    // The access block an item page of the attempt met.
    TAccessCheck block;
};

// Where the run stores images: the main-image folder, and the run's description and wireless
// description image folders with the name of their last part (empty when the run downloads
// no such images). An item's own description-image folder lies below the run's.
struct TRunImageFolders
{
    QString main;
    QString description;
    QString descriptionName;
    QString wireless;
    QString wirelessName;
};

// What the per-item routine may use: the worker's HTTP client, the run's stop and pause, the
// worker's log, the description-image ledger, the run's settings snapshot, the attempt and the
// record it fills. Made by the item worker for each attempt and used on its thread only.
class TItemContext final
{
public:
    TItemContext(THttpClient& client, TRunControl& control,
                 std::function<void(const TWorkerLog&)> log, TImageLedger& images,
                 const TSettings& settings, TItemAttempt& attempt, TItemRecord& record,
                 TRunImageFolders folders = {});

    THttpClient& Client() { return m_client; }
    // True once the run is being stopped: the routine gives up at its next step.
    bool Stopped() const;
    // Between steps: holds while the run is paused; false once it is being stopped. Call it
    // only where no lock, gate or transaction is held.
    bool SafePoint();
    void Log(const TWorkerLog& line) { m_log(line); }
    TImageLedger& Images() { return m_images; }
    // Who the image ledger's claims of this attempt belong to: the run and the worker.
    const TImageOwner& ImageOwner() const { return m_imageOwner; }
    void SetImageOwner(TImageOwner owner) { m_imageOwner = std::move(owner); }
    // The run's batch-editing templates, in their order; none when the run has none.
    const QList<TDescTemplate>& DescTemplates() const { return *m_descTemplates; }
    void SetDescTemplates(const QList<TDescTemplate>* templates)
    {
        m_descTemplates = templates ? templates : &kNoTemplates;
    }
    const TSettings& Settings() const { return m_settings; }
    TItemAttempt& Attempt() { return m_attempt; }
    const TItemAttempt& Attempt() const { return m_attempt; }
    TItemRecord& Record() { return m_record; }
    const TItemRecord& Record() const { return m_record; }
    // The attempt fails with message; always false, for the step to return.
    bool Fail(QString message);
    // The same for a filter or a delisted item: trying again cannot change the answer.
    bool Skip(QString message);
    // The run's main-image folder.
    const QString& ImageFolder() const { return m_folders.main; }
    const TRunImageFolders& Folders() const { return m_folders; }
    // The run's property service and the worker's open-platform state; both null when the
    // run has none (the property steps then leave the item as the page gives it).
    void SetPropertyService(TItemPropertyService* service, TApiWorkerState* state)
    {
        m_propertyService = service;
        m_apiState = state;
    }
    TItemPropertyService* PropertyService() const { return m_propertyService; }
    TApiWorkerState* ApiState() const { return m_apiState; }
    // The run's access blocks; null when the run has none (a block only fails the attempt).
    void SetAccessGate(TAccessGate* gate) { m_accessGate = gate; }
    TAccessGate* AccessGate() const { return m_accessGate; }

private:
    THttpClient& m_client;
    TRunControl& m_control;
    std::function<void(const TWorkerLog&)> m_log;
    TImageLedger& m_images;
    const TSettings& m_settings;
    TItemAttempt& m_attempt;
    TItemRecord& m_record;
    TRunImageFolders m_folders;
    TImageOwner m_imageOwner;
    static inline const QList<TDescTemplate> kNoTemplates{};
    const QList<TDescTemplate>* m_descTemplates = &kNoTemplates;
    TItemPropertyService* m_propertyService = nullptr;
    TApiWorkerState* m_apiState = nullptr;
    TAccessGate* m_accessGate = nullptr;
};

// The per-item routine: downloads the item into the context's record. False with the reason in
// the attempt's message (clearing retryAllowed when a retry cannot help). Runs on an item
// worker's thread; an exception counts as a failed attempt.
using TItemRoutine = std::function<bool(TItemContext& item)>;

} // namespace shopharvest
