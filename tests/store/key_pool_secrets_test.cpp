// The key pool's App secrets on the threads of an item job.
#include "store/key_pool.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QHash>
#include <QMutex>
#include <QTemporaryDir>

#include "config/secret_store.h"
#include "store/item_store.h"
#include "store/store_messages.h"
#include "common/side_connection.h"

using namespace shopharvest;

namespace {

// A secret store that, like the desktop's secret service, must be used on the main thread
// only: it records the thread of every call, and reads of one entry fail.
class TRecordingSecretStore final : public TSecretStore
{
public:
    // Every call is recorded under the mutex because the test reads the threads after the worker
    // joins; a read of the entry named by FailReadsOf returns an Io failure, and any other name
    // returns the stored value, or an empty string when nothing is stored.
    TResult<QString> Read(const QString& name) override
    {
        QMutexLocker locker(&m_mutex);
        m_threads.push_back(std::this_thread::get_id());
        if (name == m_failingEntry)
            return Fail(TFailure::Io, u"the secret service did not answer for %1"_s.arg(name));
        return m_values.value(name);
    }

    // An empty value removes the entry instead of storing it, so a later Read of that name gives
    // an empty string, as for a name never written.
    TStatus Write(const QString& name, const QString& value) override
    {
        QMutexLocker locker(&m_mutex);
        m_threads.push_back(std::this_thread::get_id());
        if (value.isEmpty())
            m_values.remove(name);
        else
            m_values.insert(name, value);
        return {};
    }

    QString Describe() const override { return u"the recording test store"_s; }

    // Only one entry fails at a time; a second call replaces the first.
    void FailReadsOf(const QString& name)
    {
        QMutexLocker locker(&m_mutex);
        m_failingEntry = name;
    }

    // Returns a copy taken under the lock, so the caller can loop over it without holding the
    // mutex.
    std::vector<std::thread::id> Threads()
    {
        QMutexLocker locker(&m_mutex);
        return m_threads;
    }

private:
    // Guards the three members below, since the store may be called from any thread and the test
    // checks which one.
    QMutex m_mutex;
    QHash<QString, QString> m_values;
    QString m_failingEntry;
    std::vector<std::thread::id> m_threads;
};

// Expects PrepareForJob to read every secret on the main thread, and the worker's TakeKey to hand
// out only keys whose secret was read and is non-empty, then to fail once only such keys are left.
TEST(KeyPoolSecretsTest, WorkersNeverAskTheSecretStoreAndSkipKeysWithoutASecret)
{
    EnsureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TItemStore store(TItemDatabase::DatabasePathIn(dir.path()));
    ASSERT_TRUE(store.Open().Ok());
    auto secrets = std::make_shared<TRecordingSecretStore>();
    TKeyPool& keys = store.Keys();
    ASSERT_TRUE(keys.SetSecretStore(secrets));

    struct TKeyCase
    {
        const char* name;
        QString appKey;
        QString secret;
        bool readFails;
        bool handedOut;
    };
    // Keys are added in this order, so the unreadable one gets the lowest id; handedOut marks the
    // two of the four that TakeKey should return.
    const TKeyCase cases[] = {
        {"the lowest key, whose secret cannot be read", u"unreadable"_s, u"s1"_s, true, false},
        {"a whole key", u"whole1"_s, u"s2"_s, false, true},
        {"a key without a secret", u"empty"_s, QString(), false, false},
        {"another whole key", u"whole2"_s, u"s4"_s, false, true},
    };
    // Maps each new row id back to its case, since ids come from the pool and are not known
    // beforehand.
    QHash<qint64, const TKeyCase*> byId;
    for (const TKeyCase& c : cases) {
        const TResult<qint64> id = keys.AddKey(c.appKey, c.secret);
        ASSERT_TRUE(id.Ok()) << id.ErrorText().toStdString();
        byId.insert(id.Value(), &c);
        // The failing name is built from the id just returned, so AddKey stores the secret but
        // reading it back fails.
        if (c.readFails)
            secrets->FailReadsOf(u"SetApp/"_s + QString::number(id.Value()));
    }

    // The main thread reads the secrets at the start of the job.
    const std::thread::id mainThread = std::this_thread::get_id();
    // Runs on the main thread, so every store call made here carries mainThread.
    ASSERT_TRUE(keys.PrepareForJob());

    std::vector<TKeyClaim> claims;
    std::thread worker([&] {
        for (;;) {
            // Each taken key is retired at once so a later TakeKey cannot return it again; the
            // loop ends at the first result that is not Taken, and the size check ends it after
            // five claims should keys keep coming.
            TKeyClaim claim = keys.TakeKey();
            const bool taken = claim.result == TTakeResult::Taken;
            if (taken) {
                EXPECT_TRUE(keys.RetireKey(claim.key.id));
            }
            claims.push_back(std::move(claim));
            if (!taken || claims.size() > std::size(cases))
                break;
        }
    });
    worker.join();

    // Covers AddKey's writes as well as PrepareForJob's reads; none may come from the worker.
    for (const std::thread::id thread : secrets->Threads())
        EXPECT_EQ(thread, mainThread) << "the secret store was used on a worker's thread";

    // Two whole keys plus one failed claim: 2 + 1 = 3.
    ASSERT_EQ(claims.size(), 3u);
    // Checks every claim except the last, which is the failure.
    for (const TKeyClaim& claim : std::vector(claims.begin(), claims.end() - 1)) {
        const TKeyCase* c = byId.value(claim.key.id);
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->name);
        EXPECT_TRUE(c->handedOut);
        EXPECT_EQ(claim.key.appKey, c->appKey);
        EXPECT_EQ(claim.key.appSecret, c->secret);
    }
    // The keys left have no secret: a clear failure instead of a key.
    const TKeyClaim& last = claims.back();
    EXPECT_EQ(last.result, TTakeResult::Failed);
    EXPECT_EQ(last.key.id, 0);
    EXPECT_TRUE(last.key.appSecret.isEmpty());
    EXPECT_TRUE(last.error.startsWith(kTakeKeyFailed)) << last.error.toStdString();
    // The failure text must name the secret entry of each skipped key, here the unreadable one and
    // the one without a secret.
    for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
        if (!it.value()->handedOut) {
            EXPECT_TRUE(last.error.contains(u"SetApp/"_s + QString::number(it.key())))
                << it.value()->name << ": " << last.error.toStdString();
        }
    }

    // The skipped keys stay free for a later job.
    const TResult<QList<TAppKey>> listed = keys.ListKeys();
    ASSERT_TRUE(listed.Ok());
    for (const TAppKey& key : listed.Value()) {
        SCOPED_TRACE(byId.value(key.id)->name);
        // Retired keys show as UsedUp, while the two skipped keys stay Free.
        EXPECT_EQ(key.state, byId.value(key.id)->handedOut ? TAppKey::UsedUp : TAppKey::Free);
    }
}

// A pool opened on an existing database holds no secrets until PrepareForJob, so TakeKey fails
// before it and succeeds after.
TEST(KeyPoolSecretsTest, NoKeyIsHandedOutBeforeItsSecretWasRead)
{
    EnsureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = TItemDatabase::DatabasePathIn(dir.path());
    auto secrets = std::make_shared<TRecordingSecretStore>();
    {
        // This store writes the key and its secret, then goes out of scope; the next one opens the
        // same path with the same secret store.
        TItemStore first(path);
        ASSERT_TRUE(first.Open().Ok());
        ASSERT_TRUE(first.Keys().SetSecretStore(secrets));
        ASSERT_TRUE(first.Keys().AddKey(u"k"_s, u"s"_s).Ok());
    }
    // Another run of the program: the pool's memory is empty until the job starts.
    TItemStore store(path);
    ASSERT_TRUE(store.Open().Ok());
    ASSERT_TRUE(store.Keys().SetSecretStore(secrets));
    const TKeyClaim early = store.Keys().TakeKey();
    EXPECT_EQ(early.result, TTakeResult::Failed);
    EXPECT_TRUE(early.key.appKey.isEmpty());

    ASSERT_TRUE(store.Keys().PrepareForJob());
    const TKeyClaim claim = store.Keys().TakeKey();
    ASSERT_EQ(claim.result, TTakeResult::Taken) << claim.error.toStdString();
    EXPECT_EQ(claim.key.appSecret, u"s"_s);
}

// UpdateKey keeps the row id, keeps the secret only in the secret store, and reaches a running
// job's later claims.
TEST(KeyPoolSecretsTest, AnEditedPairKeepsItsRowAndItsSecretStaysInTheStore)
{
    EnsureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TItemStore store(TItemDatabase::DatabasePathIn(dir.path()));
    ASSERT_TRUE(store.Open().Ok());
    // Before any secret store is set the update is expected to be refused; no row with id 1 exists
    // yet either.
    EXPECT_EQ(store.Keys().UpdateKey(1, u"k"_s, u"s"_s).ErrorKind(), TFailure::Refused);
    auto secrets = std::make_shared<TRecordingSecretStore>();
    ASSERT_TRUE(store.Keys().SetSecretStore(secrets));
    const TResult<qint64> added = store.Keys().AddKey(u"k1"_s, u"s1"_s);
    ASSERT_TRUE(added.Ok());

    ASSERT_TRUE(store.Keys().UpdateKey(added.Value(), u"k1b"_s, u"s1b"_s).Ok());
    const QList<TAppKey> keys = store.Keys().ListKeys().ValueOr({});
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].id, added.Value());
    EXPECT_EQ(keys[0].appKey, u"k1b"_s);
    EXPECT_EQ(keys[0].appSecret, u"s1b"_s);
    // The entry name is "SetApp/" followed by the row id, as in the first test.
    EXPECT_EQ(secrets->Read(u"SetApp/%1"_s.arg(added.Value())).ValueOr({}), u"s1b"_s);
    // Never in the database file.
    EXPECT_EQ(test::TSideConnection(TItemDatabase::DatabasePathIn(dir.path()))
                  .Column(u"SELECT COALESCE(AppSecret, '') FROM SetApp"_s),
              QVariantList{QString()});

    // COALESCE above turns NULL into an empty string, so the single row passes whether its
    // AppSecret is NULL or empty.
    ASSERT_TRUE(store.Keys().PrepareForJob());
    const TKeyClaim claim = store.Keys().TakeKey();
    ASSERT_EQ(claim.result, TTakeResult::Taken) << claim.error.toStdString();
    EXPECT_EQ(claim.key.appKey, u"k1b"_s);
    EXPECT_EQ(claim.key.appSecret, u"s1b"_s);

    // Edited while a job runs: the job is handed the new pair whole, never one half of it.
    ASSERT_TRUE(store.Keys().UpdateKey(added.Value(), u"k1c"_s, u"s1c"_s).Ok());
    const TKeyClaim again = store.Keys().TakeKey();
    ASSERT_EQ(again.result, TTakeResult::Taken) << again.error.toStdString();
    EXPECT_EQ(again.key.appKey, u"k1c"_s);
    EXPECT_EQ(again.key.appSecret, u"s1c"_s);
    // A pair deleted meanwhile is not written back.
    ASSERT_TRUE(store.Keys().RemoveKey(added.Value()).Ok());
    // Once the row is removed, updating its id must fail.
    EXPECT_FALSE(store.Keys().UpdateKey(added.Value(), u"k1d"_s, u"s1d"_s).Ok());
}

} // namespace
