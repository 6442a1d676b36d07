#pragma once

#include <atomic>

#include <QList>
#include <QMutex>
#include <QWaitCondition>

namespace shopharvest {

class THttpClient;

// Pause, Continue and Stop of one run, as the workers see them. Workers call SafePoint
// between steps, where they hold no lock, gate or transaction: a paused run holds them there,
// and a stopped run sends them home. Stop also aborts every running transfer of the run.
class TRunControl final
{
public:
    // Main thread.
    void Pause();
    void Continue();
    void Stop();
    // A new run: not paused, not stopped.
    void Reset();

    bool IsPaused() const;
    bool IsStopped() const { return m_stopped.load(); }

    // Worker threads: waits while the run is paused; false once it is being stopped.
    bool SafePoint();

    // The clients Stop aborts; a worker registers its own for its run.
    void AddClient(THttpClient* client);
    void RemoveClient(THttpClient* client);

private:
    mutable QMutex m_mutex; // guards m_paused and m_clients
    QWaitCondition m_resumed;
    bool m_paused = false;
    std::atomic<bool> m_stopped{false};
    QList<THttpClient*> m_clients;
};

} // namespace shopharvest
