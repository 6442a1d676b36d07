/*
 * Keeps the paused and stopped state of one run under one mutex and wakes the workers held in
 * SafePoint when either changes; Stop also aborts each HTTP client registered through AddClient.
 */
#include "engine/run_control.h"

#include "engine/page_fetcher.h"

namespace shopharvest {

void TRunControl::Pause()
{
    QMutexLocker lock(&m_mutex);
    m_paused = true;
}

void TRunControl::Continue()
{
    QMutexLocker lock(&m_mutex);
    m_paused = false;
    m_resumed.wakeAll();
}

void TRunControl::Stop()
{
    QMutexLocker lock(&m_mutex);
    m_stopped = true;
    // Clearing the pause and waking all waiters lets every held worker leave SafePoint with false.
    m_paused = false;
    for (THttpClient* client : std::as_const(m_clients))
        client->Stop();
    m_resumed.wakeAll();
}

void TRunControl::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_stopped = false;
    m_paused = false;
}

bool TRunControl::IsPaused() const
{
    QMutexLocker lock(&m_mutex);
    return m_paused;
}

bool TRunControl::SafePoint()
{
    QMutexLocker lock(&m_mutex);
    // A loop rather than one wait, so a spurious wake-up keeps the worker held.
    while (m_paused && !m_stopped)
        m_resumed.wait(&m_mutex);
    return !m_stopped;
}

void TRunControl::AddClient(THttpClient* client)
{
    QMutexLocker lock(&m_mutex);
    m_clients.append(client);
    // A client that registers after Stop is aborted at once.
    if (m_stopped)
        client->Stop();
}

void TRunControl::RemoveClient(THttpClient* client)
{
    QMutexLocker lock(&m_mutex);
    m_clients.removeOne(client);
}

} // namespace shopharvest
