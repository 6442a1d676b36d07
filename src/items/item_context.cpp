/*
 * Holds what one attempt's steps share: the client, run control, log, image ledger, settings,
 * attempt, record and the run's image folders. Fail stores the attempt's message and returns
 * false, so a step can end with "return item.Fail(...)". Stopped and SafePoint ask the run
 * control.
 */
#include "items/item_context.h"

#include "engine/run_control.h"

namespace shopharvest {

TItemContext::TItemContext(THttpClient& client, TRunControl& control,
                           std::function<void(const TWorkerLog&)> log, TImageLedger& images,
                           const TSettings& settings, TItemAttempt& attempt, TItemRecord& record,
                           TRunImageFolders folders)
    : m_client(client), m_control(control), m_log(std::move(log)), m_images(images),
      m_settings(settings), m_attempt(attempt), m_record(record),
      m_folders(std::move(folders))
{}

bool TItemContext::Fail(QString message)
{
    m_attempt.message = std::move(message);
    return false;
}

bool TItemContext::Skip(QString message)
{
    // Skip is Fail that also forbids retrying, for filtered or delisted items.
    m_attempt.retryAllowed = false;
    return Fail(std::move(message));
}

bool TItemContext::Stopped() const
{
    return m_control.IsStopped();
}

bool TItemContext::SafePoint()
{
    return m_control.SafePoint();
}

} // namespace shopharvest
