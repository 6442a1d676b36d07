// Many workers claiming rows, keys and images of one database at once.
#include "store/item_store.h"

#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "config/secret_store.h"
#include "common/side_connection.h"

using namespace shopharvest;

namespace {

// Threads per race; the image checks also expect kWorkers - 1 NotReady results per image.
constexpr int kWorkers = 8;

// Each test gets a new database in a temporary folder, with a file secret store attached so keys
// can be added.
class ClaimRaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<TItemStore>(TItemDatabase::DatabasePathIn(m_dir.path()));
        // Open must succeed before any table is used.
        ASSERT_TRUE(m_store->Open().Ok());
        ASSERT_TRUE(
            m_store->Keys().SetSecretStore(MakeFileSecretStore(m_dir.filePath(u"secrets.json"_s))));
    }

    // Runs work(worker index) on kWorkers threads released at the same moment; each thread
    // has its own connection, closed when it ends.
    static void RunWorkers(const std::function<void(int)>& work)
    {
        // Each thread waits on the latch until all kWorkers have arrived, so the claims start
        // together and truly contend.
        std::latch start(kWorkers);
        std::vector<std::thread> threads;
        for (int i = 0; i < kWorkers; ++i) {
            // Capturing start and work by reference is valid because every thread is joined before
            // RunWorkers returns.
            threads.emplace_back([&start, &work, i] {
                start.arrive_and_wait();
                work(i);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TItemStore> m_store;
};

TEST_F(ClaimRaceTest, EveryRowIsTakenExactlyOnce)
{
    // 400 pending rows are claimed in batches of 1, 2 or 3 depending on worker % 3, and every id
    // must end up with exactly one worker.
    constexpr int kRows = 400;
    QStringList links;
    for (int i = 0; i < kRows; ++i)
        links.append(u"http://item.example.com/item.htm?id=%1"_s.arg(i));
    ASSERT_TRUE(m_store->List().InsertAddressRows(u"待定"_s, u"shop.csv"_s, links));
    // Rows of another save file and rows outside the keyword filter stay.
    ASSERT_TRUE(m_store->List().InsertListRow(u"待定"_s, u"1", u"other.csv"_s, u"x"_s));
    ASSERT_TRUE(m_store->List().InsertListRow(u"blocked"_s, u"1", u"shop.csv"_s, u"y"_s));

    // Workers claim one row or several at a time.
    std::vector<std::vector<qint64>> taken(kWorkers);
    RunWorkers([&](int worker) {
        for (;;) {
            const TTakenRows claimed =
                m_store->List().TakeNextRows(u"shop.csv"_s, u"待定"_s, kEndedRun, 1 + worker % 3);
            // Any result but Taken ends the worker; it must be NoneLeft with no rows, never
            // Failed.
            if (claimed.result != TTakeResult::Taken) {
                EXPECT_EQ(claimed.result, TTakeResult::NoneLeft) << claimed.error.toStdString();
                EXPECT_TRUE(claimed.rows.isEmpty());
                return;
            }
            // A batch may be smaller than asked for, near the end of the rows.
            EXPECT_LE(claimed.rows.size(), 1 + worker % 3);
            for (const TTakenRow& row : claimed.rows) {
                // Each worker sees the rows in ID order.
                if (!taken[worker].empty()) {
                    EXPECT_LT(taken[worker].back(), row.id);
                }
                taken[worker].push_back(row.id);
            }
        }
    });

    std::map<qint64, int> times;
    for (const std::vector<qint64>& ids : taken) {
        for (qint64 id : ids)
            ++times[id];
    }
    // Exactly kRows distinct ids were taken, each once.
    EXPECT_EQ(times.size(), std::size_t(kRows));
    for (const auto& [id, count] : times)
        EXPECT_EQ(count, 1) << "row " << id;
    const TResult<QList<TItemRow>> rows = m_store->List().ListAllRows({});
    ASSERT_TRUE(rows.Ok());
    qsizetype waiting = 0;
    for (const TItemRow& row : rows.Value())
        waiting += row.taken ? 0 : 1;
    // Only the two rows outside the claim remain waiting: the other file and the other name.
    EXPECT_EQ(waiting, 2);
}

TEST_F(ClaimRaceTest, OneKeyInUseAtATimeAndRetiredKeysNeverReturn)
{
    constexpr int kKeys = 6;
    for (int i = 0; i < kKeys; ++i)
        ASSERT_TRUE(m_store->Keys().AddKey(u"key%1"_s.arg(i), u"secret%1"_s.arg(i)));
    ASSERT_TRUE(m_store->Keys().PrepareForJob());

    // Racing for the first key: all get the same one, and only it is in use.
    std::vector<qint64> first(kWorkers);
    RunWorkers([&](int worker) { first[worker] = m_store->Keys().TakeKey().key.id; });
    // Id 1 is key0, the first key added.
    for (qint64 id : first)
        EXPECT_EQ(id, 1);
    TResult<QList<TAppKey>> keys = m_store->Keys().ListKeys();
    ASSERT_TRUE(keys.Ok());
    int inUse = 0;
    for (const TAppKey& key : keys.Value())
        inUse += key.state == TAppKey::InUse ? 1 : 0;
    EXPECT_EQ(inUse, 1);

    // Using keys up while racing: a worker never gets a key older than one it already had.
    std::vector<std::vector<qint64>> used(kWorkers);
    RunWorkers([&](int worker) {
        for (;;) {
            const TKeyClaim claim = m_store->Keys().TakeKey();
            if (claim.result != TTakeResult::Taken) {
                EXPECT_EQ(claim.result, TTakeResult::NoneLeft) << claim.error.toStdString();
                return;
            }
            // Keys were added as key0 to key5 with ids 1 to 6, so id - 1 gives the name: id 3 is
            // key2.
            EXPECT_EQ(claim.key.appKey, u"key%1"_s.arg(claim.key.id - 1));
            if (!used[worker].empty()) {
                // LE rather than LT: several workers may be handed the same in-use key before one
                // of them retires it.
                EXPECT_LE(used[worker].back(), claim.key.id);
            }
            used[worker].push_back(claim.key.id);
            // Retiring the key makes later TakeKey calls move on to the next one.
            EXPECT_TRUE(m_store->Keys().RetireKey(claim.key.id));
        }
    });
    keys = m_store->Keys().ListKeys();
    ASSERT_TRUE(keys.Ok());
    // Once the race ends every key is UsedUp.
    for (const TAppKey& key : keys.Value())
        EXPECT_EQ(key.state, TAppKey::UsedUp) << "key " << key.id;
}

TEST_F(ClaimRaceTest, EachImageIsDownloadedByOneWorker)
{
    constexpr int kImages = 60;
    QStringList addresses;
    for (int i = 0; i < kImages; ++i)
        addresses.append(u"http://img.example.com/%1.jpg"_s.arg(i));

    // counts[worker][address index][claim kind]
    using TCounts = std::vector<std::map<int, int>>;
    // Runs one race over all images and returns, per image, how often each claim kind was seen
    // across all workers.
    auto race = [&](bool reuseKnown) {
        std::vector<TCounts> counts(kWorkers, TCounts(kImages));
        RunWorkers([&](int worker) {
            for (int i = 0; i < kImages; ++i) {
                // Workers walk the list from different ends so that they meet in the middle.
                const int index = worker % 2 ? i : kImages - 1 - i;
                const TImageClaim claim = m_store->Images().ClaimImage(
                    addresses[index], TImageTable::Description, reuseKnown);
                EXPECT_NE(claim.kind, TImageClaim::Failed) << claim.error.toStdString();
                // A kind not yet seen starts at 0 in the map.
                ++counts[worker][index][claim.kind];
            }
        });
        TCounts total(kImages);
        for (const TCounts& perWorker : counts) {
            for (int i = 0; i < kImages; ++i) {
                for (const auto& [kind, n] : perWorker[i])
                    total[i][kind] += n;
            }
        }
        return total;
    };

    for (const auto& perImage : race(true)) {
        // at() throws for a kind that never occurred, which also fails the test.
        EXPECT_EQ(perImage.at(TImageClaim::Download), 1);
        EXPECT_EQ(perImage.at(TImageClaim::NotReady), kWorkers - 1);
    }
    // Settling stores each image's local name and replacement, so the next race can reuse them.
    for (int i = 0; i < kImages; ++i)
        ASSERT_TRUE(m_store->Images().SettleImage(
            addresses[i], u"%1.jpg"_s.arg(i), TImageTable::Description, false, u"r%1"_s.arg(i)));

    // With reuse on, every worker gets Reuse and none downloads.
    for (const auto& perImage : race(true))
        EXPECT_EQ(perImage.at(TImageClaim::Reuse), kWorkers);

    // Without reuse every settled image is downloaded again, by one worker.
    for (const auto& perImage : race(false)) {
        EXPECT_EQ(perImage.at(TImageClaim::Download), 1);
        EXPECT_EQ(perImage.at(TImageClaim::NotReady), kWorkers - 1);
    }
}

} // namespace
