/*
 * Keeps the table of open-platform keys and moves their secrets into a secret store under
 * "SetApp/<ID>". PrepareForJob frees every key and reads each secret into an in-memory snapshot
 * guarded by m_jobSecretsMutex. TakeKey then claims keys with one SQL statement and pairs them
 * with that snapshot, so workers never touch the store. The edit operations (AddKey, UpdateKey,
 * RemoveKey) keep the snapshot current through KnowPair or direct removal. ListKeys shows every
 * key with its secret for editing.
 */
#include "store/key_pool.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "config/secret_store.h"
#include "store/item_database.h"
#include "store/sql_statement.h"
#include "store/store_messages.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// For example, key ID 7 is kept under the entry "SetApp/7".
QString KeySecretName(qint64 id)
{
    return u"SetApp/"_s + QString::number(id);
}

TAppKey::TState StateFromValue(int value)
{
    // Any IsUsed value other than 1 or 2, NULL included (toInt gives 0), counts as Free.
    return value == 1 ? TAppKey::InUse : value == 2 ? TAppKey::UsedUp : TAppKey::Free;
}

} // namespace

TKeyPool::TKeyPool(TItemDatabase& database) : m_database(database)
{}

TKeyPool::~TKeyPool() = default;

TStatus TKeyPool::SetSecretStore(std::shared_ptr<TSecretStore> secrets)
{
    m_secrets = std::move(secrets);
    // A null store is accepted and only clears the pointer; nothing is migrated.
    if (!m_secrets)
        return {};
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return db.Error();
    QSqlQuery query(db.Value());
    if (TStatus read = RunSql(
            query, u"SELECT ID, AppSecret FROM SetApp WHERE COALESCE(AppSecret, '') <> ''"_s);
        !read)
        return read;
    // All rows are read and the query finished before any write runs on the same connection.
    QList<std::pair<qint64, QString>> inClear;
    while (query.next())
        inClear.append({query.value(0).toLongLong(), query.value(1).toString()});
    query.finish();
    for (const auto& [id, secret] : std::as_const(inClear)) {
        // Each secret is written to the store before its column is cleared, so a failed write
        // stops with the column still holding the secret and nothing is lost.
        if (TStatus written = m_secrets->Write(KeySecretName(id), secret); !written)
            return written;
        if (const TResult<qint64> cleared =
                m_database.Change(u"UPDATE SetApp SET AppSecret = '' WHERE ID = ?"_s, {id});
            !cleared)
            return cleared.Error();
    }
    return {};
}

TResult<QString> TKeyPool::ReadSecret(qint64 id, const QString& column)
{
    // A non-empty column from an older file wins over the store's entry.
    if (!column.isEmpty())
        return column;
    if (!m_secrets)
        return Fail(TFailure::Refused,
                    u"no secret store holds the App Secret of %1"_s.arg(KeySecretName(id)));
    return m_secrets->Read(KeySecretName(id));
}

TStatus TKeyPool::ResetKeyPool()
{
    // Every row is set to 0, used-up keys (2) included, so a new job may use them all again.
    if (const TResult<qint64> reset = m_database.Change(u"UPDATE SetApp SET IsUsed = 0"_s); !reset)
        return reset.Error();
    return {};
}

int TKeyPool::PreparedKeyCount()
{
    QMutexLocker locker(&m_jobSecretsMutex);
    return int(m_jobSecrets.size());
}

TStatus TKeyPool::PrepareForJob()
{
    // The keys are freed before the secrets are read, so the pool and the snapshot describe the
    // same start of a job.
    if (TStatus reset = ResetKeyPool(); !reset)
        return reset;
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return db.Error();
    QSqlQuery query(db.Value());
    if (TStatus read = RunSql(query, u"SELECT ID, Appkey, AppSecret FROM SetApp ORDER BY ID"_s);
        !read)
        return read;
    struct TStored
    {
        qint64 id;
        QString appKey;
        QString column;
    };
    QList<TStored> keys;
    // The rows are collected and the query finished before the secret store is asked, one key at a
    // time.
    while (query.next()) {
        keys.append(
            {query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString()});
    }
    query.finish();

    QHash<qint64, TJobPair> whole;
    QHash<qint64, QString> unreadable;
    for (const TStored& stored : std::as_const(keys)) {
        const TResult<QString> secret = ReadSecret(stored.id, stored.column);
        if (!secret)
            unreadable.insert(stored.id, secret.ErrorText());
        else if (secret.Value().isEmpty())
            unreadable.insert(stored.id, u"%1 is empty"_s.arg(KeySecretName(stored.id)));
        else
            whole.insert(stored.id, {stored.appKey, secret.Value()});
    }
    QMutexLocker locker(&m_jobSecretsMutex);
    // The whole snapshot is replaced at once, dropping pairs and reasons from the previous job.
    m_jobSecrets = std::move(whole);
    m_unreadableKeys = std::move(unreadable);
    return {};
}

TKeyClaim TKeyPool::TakeKey()
{
    TKeyClaim claim;
    // Returns a copy of the claim with the failure prefix before the reason.
    auto failed = [&claim](const QString& reason) {
        claim.result = TTakeResult::Failed;
        claim.error = kTakeKeyFailed.toString() + reason;
        return claim;
    };
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return failed(db.ErrorText());

    QList<qint64> whole;
    {
        QMutexLocker locker(&m_jobSecretsMutex);
        // The IDs are copied under the lock and the lock is released before the SQL runs, so
        // workers do not hold it while waiting on the database.
        whole = m_jobSecrets.keys();
    }
    QSqlQuery query(db.Value());
    if (!whole.isEmpty()) {
        // The key in use when there is one, else the lowest free key, which becomes the key
        // in use, in one statement: callers racing for the first key all end up with it. Keys
        // without a readable secret are not candidates, so they stay free.
        const QString sql = u"UPDATE SetApp SET IsUsed = 1 WHERE ID = (SELECT ID FROM SetApp "
                            u"WHERE COALESCE(IsUsed, 0) IN (0, 1) AND ID IN ("_s +
                            Placeholders(whole.size()) +
                            u") ORDER BY COALESCE(IsUsed, 0) DESC, ID LIMIT 1) "
                            u"RETURNING ID"_s;
        if (TStatus ran = RunSql(query, sql, ToVariants(whole)); !ran)
            return failed(ran.ErrorText());
        // No returned row means that no key with a readable secret is free or in use.
        if (query.next()) {
            claim.result = TTakeResult::Taken;
            claim.key.id = query.value(0).toLongLong();
            claim.key.state = TAppKey::InUse;
            query.finish();
            QMutexLocker locker(&m_jobSecretsMutex);
            const TJobPair pair = m_jobSecrets.value(claim.key.id);
            claim.key.appKey = pair.appKey;
            claim.key.appSecret = pair.appSecret;
            return claim;
        }
        query.finish();
    }

    // No whole key is left: either the pool is used up, or the keys left cannot be used.
    if (TStatus ran = RunSql(
            query, u"SELECT ID FROM SetApp WHERE COALESCE(IsUsed, 0) IN (0, 1) ORDER BY ID"_s);
        !ran)
        return failed(ran.ErrorText());
    QStringList reasons;
    {
        QMutexLocker locker(&m_jobSecretsMutex);
        while (query.next()) {
            const qint64 id = query.value(0).toLongLong();
            // A key with no recorded reason was not in the table when PrepareForJob read it.
            reasons.append(m_unreadableKeys.value(
                id,
                u"the secret of %1 was not read at the start of the job"_s.arg(KeySecretName(id))));
        }
    }
    query.finish();
    // Every key is used up: the pool is exhausted, not broken.
    if (reasons.isEmpty()) {
        claim.result = TTakeResult::NoneLeft;
        return claim;
    }
    return failed(u"no key left has a readable App Secret ("_s + reasons.join(u"; "_s) + u')');
}

TStatus TKeyPool::RetireKey(qint64 id)
{
    // Marking a key 2 keeps TakeKey from choosing it until ResetKeyPool.
    if (const TResult<qint64> retired =
            m_database.Change(u"UPDATE SetApp SET IsUsed = 2 WHERE ID = ?"_s, {id});
        !retired)
        return DatabaseFailure(kRetireKeyFailed.toString() + retired.ErrorText());
    return {};
}

TResult<QList<TAppKey>> TKeyPool::ListKeys()
{
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return db.Error();
    QSqlQuery query(db.Value());
    if (TStatus read =
            RunSql(query, u"SELECT ID, Appkey, AppSecret, IsUsed FROM SetApp ORDER BY ID"_s);
        !read)
        return read.Error();
    QList<TAppKey> keys;
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        keys.append({id, query.value(1).toString(), query.value(2).toString(),
                     StateFromValue(query.value(3).toInt())});
    }
    query.finish();
    // An unreadable secret shows as empty: the list is for editing the pool, and the job
    // skips such a key.
    for (TAppKey& key : keys)
        key.appSecret = ReadSecret(key.id, key.appSecret).ValueOr(QString());
    return keys;
}

TResult<qint64> TKeyPool::AddKey(const QString& appKey, const QString& appSecret)
{
    // Refused before touching the table, so no row is created without a place for its secret.
    if (!m_secrets)
        return Fail(TFailure::Refused, u"没有可保存App Secret的安全存储"_s);
    TResult<QSqlDatabase> db = m_database.Connection();
    if (!db)
        return db.Error();
    QSqlQuery query(db.Value());
    // The row is inserted with an empty AppSecret column, so the secret never reaches the database
    // file.
    if (TStatus added = RunSql(
            query,
            u"INSERT INTO SetApp (Appkey, AppSecret, IsUsed) VALUES (?, '', 0) RETURNING ID"_s,
            {appKey});
        !added)
        return added.Error();
    if (!query.next())
        return DatabaseFailure(SqlErrorText(query.lastError()));
    const qint64 id = query.value(0).toLongLong();
    query.finish();
    if (const TStatus written = m_secrets->Write(KeySecretName(id), appSecret); !written) {
        (void)RemoveKey(id);
        return written.Error();
    }
    // The secret is known here without asking the store again.
    KnowPair(id, appKey, appSecret);
    return id;
}

TStatus TKeyPool::RemoveKey(qint64 id)
{
    // The row goes first; the store entry is cleared only after it, by writing an empty text.
    if (const TResult<qint64> removed =
            m_database.Change(u"DELETE FROM SetApp WHERE ID = ?"_s, {id});
        !removed)
        return removed.Error();
    {
        QMutexLocker locker(&m_jobSecretsMutex);
        m_jobSecrets.remove(id);
        m_unreadableKeys.remove(id);
    }
    if (m_secrets) {
        if (TStatus removed = m_secrets->Write(KeySecretName(id), {}); !removed)
            return removed;
    }
    return {};
}

TStatus TKeyPool::UpdateKey(qint64 id, const QString& appKey, const QString& appSecret)
{
    if (!m_secrets)
        return Fail(TFailure::Refused, u"没有可保存App Secret的安全存储"_s);
    // The secret first: when it cannot be written, the row keeps its old pair whole.
    if (TStatus written = m_secrets->Write(KeySecretName(id), appSecret); !written)
        return written;
    const TResult<qint64> changed =
        m_database.Change(u"UPDATE SetApp SET Appkey = ? WHERE ID = ?"_s, {appKey, id});
    if (!changed)
        return changed.Error();
    // Zero changed rows means the ID was deleted meanwhile; the secret just written is cleared
    // again.
    if (changed.Value() == 0) {
        (void)m_secrets->Write(KeySecretName(id), {}); // no row keeps it
        return Fail(TFailure::Refused, u"该App参数已被删除"_s);
    }
    KnowPair(id, appKey, appSecret);
    return {};
}

void TKeyPool::KnowPair(qint64 id, const QString& appKey, const QString& appSecret)
{
    QMutexLocker locker(&m_jobSecretsMutex);
    // Both maps lose the ID first, so it ends up in exactly one of them.
    m_jobSecrets.remove(id);
    m_unreadableKeys.remove(id);
    if (appSecret.isEmpty())
        m_unreadableKeys.insert(id, u"%1 is empty"_s.arg(KeySecretName(id)));
    else
        m_jobSecrets.insert(id, {appKey, appSecret});
}

} // namespace shopharvest
