#pragma once

#include <memory>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include "store/item_list.h"
#include "support/result.h"

namespace shopharvest {

class TItemDatabase;
class TSecretStore;

// One open-platform key of the pool (table SetApp).
struct TAppKey
{
    enum TState : int
    {
        Free = 0,
        InUse = 1,
        UsedUp = 2,
    };
    qint64 id = 0;
    QString appKey;
    QString appSecret;
    TState state = Free;
};

struct TKeyClaim
{
    TTakeResult result = TTakeResult::Failed;
    TAppKey key; // id 0 and empty texts unless Taken
    QString error;
};

// The open-platform key pool (table SetApp). The App secrets are never in the database file:
// they live in the secret store, entry "SetApp/<ID>".
//
// Thread contract: a read of the secret store may wait for the desktop's secret service, so
// it is read on the main thread while no job runs and never by a worker: SetSecretStore,
// PrepareForJob, ListKeys, AddKey, UpdateKey and RemoveKey run on the main thread while no
// job runs.
// TakeKey and RetireKey may be called from any thread; TakeKey reads the secrets that
// PrepareForJob kept in memory and never the secret store. TakeKey is one atomic statement,
// so concurrent callers never make two keys current at once.
class TKeyPool final
{
public:
    explicit TKeyPool(TItemDatabase& database);
    ~TKeyPool();
    TKeyPool(const TKeyPool&) = delete;
    TKeyPool& operator=(const TKeyPool&) = delete;

    TItemDatabase& Database() const { return m_database; }

    // Where the App secrets are kept. Secrets an older file still holds in clear move there
    // now. Without it AddKey refuses a secret.
    TStatus SetSecretStore(std::shared_ptr<TSecretStore> secrets);
    // Every key is free again.
    TStatus ResetKeyPool();
    // At the start of an item job, on the main thread: frees every key and reads every key's
    // secret once into memory for TakeKey. A key whose secret cannot be read (or is empty) is
    // left free but is never handed out during the job.
    TStatus PrepareForJob();
    // The pairs PrepareForJob could read a secret for: the spare pairs a job may use.
    int PreparedKeyCount();
    // The key in use, else the next free key whose secret was read, now in use. NoneLeft when
    // every key is used up; Failed, with the reason, when the keys left have no readable secret.
    TKeyClaim TakeKey();
    TStatus RetireKey(qint64 id);
    // Every key with its secret, read from the secret store.
    TResult<QList<TAppKey>> ListKeys();
    // Refused (TFailure::Refused) without a secret store; a failed write to the store is
    // TFailure::Io.
    TResult<qint64> AddKey(const QString& appKey, const QString& appSecret);
    TStatus RemoveKey(qint64 id);
    // A pair edited in place: its key in the table, its secret in the secret store. Refused
    // like AddKey without a secret store.
    TStatus UpdateKey(qint64 id, const QString& appKey, const QString& appSecret);

private:
    // The secret of a pool key: an older file's column when it still holds one, else the
    // secret store's entry.
    TResult<QString> ReadSecret(qint64 id, const QString& column);

    TItemDatabase& m_database;
    std::shared_ptr<TSecretStore> m_secrets;

    // A pair as the job knows it. TakeKey hands out the key and the secret of one snapshot,
    // so a pair edited meanwhile is never handed out half old, half new.
    struct TJobPair
    {
        QString appKey;
        QString appSecret;
    };
    // The pairs with their key and secret as they are now; the one place that sets them.
    void KnowPair(qint64 id, const QString& appKey, const QString& appSecret);

    // Filled by PrepareForJob on the main thread, read by TakeKey on the workers.
    QMutex m_jobSecretsMutex;
    QHash<qint64, TJobPair> m_jobSecrets;    // key ID -> its key and whole secret
    QHash<qint64, QString> m_unreadableKeys; // key ID -> why its secret could not be read
};

} // namespace shopharvest
