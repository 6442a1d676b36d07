// The description-image step on items against files the marketplace serves on loopback: the
// failure modes, a link's image, an address two items share through the run's image ledger,
// a Stop while another worker holds an address, and a claim its step leaves by an exception.
#include "imaging/desc_image_step.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QSemaphore>
#include <QThread>

#include "imaging/desc_images.h"
#include "imaging/image_naming.h"
#include "support/pattern.h"

#include "common/image_step_bench.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;
using shopharvest::test::TBenchItem;
using shopharvest::test::TImageStepBench;
using shopharvest::test::TSuiteMarket;
using F = TColumnField;

namespace {

// The address every test here serves or fails except the Stop test, which uses its own wireless
// address; kImageTag is the img fragment the scan finds around it.
const QString kImage = u"http://img.shop.test/desc/d1.jpg"_s;
const QString kImageTag = u"<img src=\""_s + kImage + u"\">";

// Each wait of these tests ends within this, whatever the step does.
constexpr int kBoundMs = 20'000;

// The loopback market is shared by the whole suite, while each test gets its own bench, run
// control and step, so the ledger, settings and counters of one test never carry into the next.
class DescImageStepTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_market.Start(); }
    static void TearDownTestSuite() { s_market.Stop(); }

    // A bench that is not ready aborts the test and prints the market's start error, the usual
    // reason the bench cannot reach its files.
    void SetUp() override { ASSERT_TRUE(m_bench.Ready()) << s_market.StartError(); }

    // Appends the worker number to the page address and num_id, so worker 2 gets "id=102" and
    // num_id "102" and two items of one run stay apart.
    std::unique_ptr<TBenchItem> Item(int worker = 1)
    {
        std::unique_ptr<TBenchItem> item = m_bench.Item(m_control, worker);
        item->record.input.PageUrl =
            u"http://item.shop.test/item.htm?id=10"_s + QString::number(worker);
        item->record[F::title] = u"纯棉T恤"_s;
        item->record[F::num_id] = u"10"_s + QString::number(worker);
        return item;
    }

    // The description-image files of the run.
    QStringList StoredFiles() const
    {
        QStringList files;
        // Subdirectories are walked so that a stored file below the description folder still
        // counts.
        QDirIterator it(m_bench.Folders().description, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // What the ledger tells another worker of the run about the address now.
    TImageClaim LedgerState(const QString& address = kImage,
                            TImageTable table = TImageTable::Description)
    {
        // Asks as worker 9 of "run-1" with the third argument true; the returned kind shows how
        // the step left the address (Reuse once settled, NotReady while another worker holds it).
        return m_bench.Ledger().ClaimImage(address, table, true, {u"run-1"_s, 9});
    }

    static inline TSuiteMarket s_market;
    TImageStepBench m_bench{s_market};
    TRunControl m_control;
    TDescImageStep m_step;
};

TEST_F(DescImageStepTest, FailureModesDecideRetriesAndCode)
{
    struct TCase
    {
        const char* name;
        int mode;
        int asked;
        bool codeKept;
    };
    // asked is the number of requests the market sees: mode 3 with TryRepeatTimes 2 makes 1 + 2 =
    // 3, modes 1 and 2 ask once; RepeatTimes 4 never shows in a count.
    const TCase cases[] = {
        {"1 keeps the code", 1, 1, true},
        {"2 with DeleteHtml removes the code without retry", 2, 1, false},
        {"3 retries TryRepeatTimes, then removes the code", 3, 1 + 2, false},
    };
    // DeleteHtml on is what lets mode 2 strip the tag instead of keeping it.
    m_bench.settings.SetBool(TOption::DeleteHtml, true);
    m_bench.settings.SetInt(TOption::TryRepeatTimes, 2);
    m_bench.settings.SetInt(TOption::RepeatTimes, 4);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clear must empty the stored files and request counts, or the per-case counts below would
        // add up across cases.
        ASSERT_TRUE(m_bench.Clear());
        // Each case is a run of its own: the ledger's rows of one run do not answer another's.
        m_bench.settings.SetInt(TOption::FailDownLoad, c.mode);
        std::unique_ptr<TBenchItem> item =
            m_bench.Item(m_control, 1, u"run-mode-"_s + QString::number(c.mode));
        const QString before = u"<p>前"_s + kImageTag + u"后</p>";
        QString description = before;

        ASSERT_TRUE(m_step.ProcessDescription(item->context, description))
            << item->attempt.message.toStdString();

        // Nothing is served in this test, so every download fails; removal keeps the text on
        // either side of the tag and drops only the tag.
        EXPECT_EQ(description, c.codeKept ? before : u"<p>前后</p>"_s);
        EXPECT_EQ(m_bench.Requests()[kImage], c.asked);
        EXPECT_TRUE(StoredFiles().isEmpty()) << StoredFiles().join(u' ').toStdString();
        // Asked as worker 9 of the case's own run; a settled failure reads as Reuse with succeeded
        // false and no local name.
        const TImageClaim state = m_bench.Ledger().ClaimImage(
            kImage, TImageTable::Description, true, {u"run-mode-"_s + QString::number(c.mode), 9});
        EXPECT_EQ(state.kind, TImageClaim::Reuse) << "the address is settled";
        EXPECT_FALSE(state.succeeded) << "as failed";
        EXPECT_TRUE(state.localName.isEmpty());
    }
}

TEST_F(DescImageStepTest, LinkWithOneImageIsRewrittenInsideTheLink)
{
    ASSERT_TRUE(m_bench.Serve({{kImage, test::JpegBytes()}}));
    std::unique_ptr<TBenchItem> item = Item();
    const QString link = u"<a href=\"http://shop.test/x.htm\">"_s;
    QString description = u"<p>"_s + link + kImageTag + u"</a></p>";

    ASSERT_TRUE(m_step.ProcessDescription(item->context, description))
        << item->attempt.message.toStdString();

    const QStringList files = StoredFiles();
    ASSERT_EQ(files.size(), 1);
    const QString replacement = ImageReplacementAddress(files[0], {});
    EXPECT_TRUE(replacement.startsWith(u"file://"_s)) << replacement.toStdString();
    // Only the img inside the link is rewritten; the link's href is not part of the expected
    // change.
    EXPECT_EQ(description, u"<p>"_s + link + u"<img src=\"" + replacement + u"\"></a></p>");
    const TImageClaim state = LedgerState();
    EXPECT_EQ(state.kind, TImageClaim::Reuse);
    EXPECT_EQ(state.localName, files[0]);
    EXPECT_EQ(state.replacement, replacement);
}

TEST_F(DescImageStepTest, SecondItemReusesTheAddressWithoutARequest)
{
    ASSERT_TRUE(m_bench.Serve({{kImage, test::JpegBytes()}}));
    std::unique_ptr<TBenchItem> first = Item(1);
    std::unique_ptr<TBenchItem> second = Item(2);
    QString firstText = u"<div>"_s + kImageTag + u"</div>";
    QString secondText = u"<p>"_s + kImageTag + u"</p>";

    ASSERT_TRUE(m_step.ProcessDescription(first->context, firstText));
    ASSERT_TRUE(m_step.ProcessDescription(second->context, secondText))
        << second->attempt.message.toStdString();

    // The map must hold exactly one address asked once, so the second item made no request at all.
    EXPECT_EQ(m_bench.Requests(), (std::map<QString, int>{{kImage, 1}}));
    const QStringList files = StoredFiles();
    ASSERT_EQ(files.size(), 1);
    const QString replacement = ImageReplacementAddress(files[0], {});
    EXPECT_EQ(firstText, u"<div><img src=\""_s + replacement + u"\"></div>");
    EXPECT_EQ(secondText, u"<p><img src=\""_s + replacement + u"\"></p>");
    // The second item's own log must carry the reuse line, which separates reuse from a second
    // download that happened to go uncounted.
    const auto reused =
        std::find_if(second->log.begin(), second->log.end(),
                     [](const TWorkerLog& line) { return line.text == ImageExistsLine(); });
    EXPECT_NE(reused, second->log.end()) << "the second item says it reused the image";
}

TEST_F(DescImageStepTest, StopEndsTheWaitForAnotherWorkersClaim)
{
    const QString address = u"http://img.shop.test/wap/w1.jpg"_s;
    ASSERT_TRUE(m_bench.Serve({{address, test::JpegBytes()}}));
    // Worker 2 of the run is downloading the address and does not settle it.
    ASSERT_EQ(
        m_bench.Ledger().ClaimImage(address, TImageTable::Wireless, true, {u"run-1"_s, 2}).kind,
        TImageClaim::Download);

    std::unique_ptr<TBenchItem> item = Item(1);
    // Released by every log line of the item, so the first release shows the step has begun before
    // Stop is sent.
    QSemaphore started;
    // The first line comes before the step asks the ledger for the address.
    item->watch = [&started](const TWorkerLog&) { started.release(); };
    QString wireless = u"<wapDesc><img>"_s + address + u"</img></wapDesc>";
    TStatusOf<TDescriptionError> result;
    // The step runs on its own thread because it blocks on worker 2's claim; the lambda captures
    // by reference, so the thread must end before result, wireless and item go out of scope.
    std::unique_ptr<QThread> worker(
        QThread::create([&] { result = m_step.WirelessImages(item->context, wireless); }));
    worker->start();

    // Stop is sent even when the start was not seen, and the assertions wait until the thread has
    // ended.
    const bool reached = started.tryAcquire(1, kBoundMs);
    m_control.Stop();
    const bool ended = worker->wait(QDeadlineTimer(kBoundMs));
    // Failing worker 2's claim settles the address, which ends the step's wait even if it ignored
    // the Stop.
    if (!ended) {
        // Let the worker go before the test's objects do.
        (void)m_bench.Ledger().FailImage(address, TImageTable::Wireless, {u"run-1"_s, 2});
        ASSERT_TRUE(worker->wait(QDeadlineTimer(kBoundMs)));
    }
    EXPECT_TRUE(reached);
    ASSERT_TRUE(ended) << "the waiting step did not see the Stop";
    // Stopped means no request was made, the wireless text is unchanged and worker 2 still holds
    // the claim.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Error().kind, TDescriptionError::Stopped);
    EXPECT_EQ(m_bench.Requests()[address], 0);
    EXPECT_EQ(wireless, u"<wapDesc><img>"_s + address + u"</img></wapDesc>");
    EXPECT_EQ(LedgerState(address, TImageTable::Wireless).kind, TImageClaim::NotReady)
        << "the claim stays with its holder";
}

TEST_F(DescImageStepTest, ClaimLeftByAnExceptionIsFailed)
{
    // Mode 2 removes the code without retry, so exactly one request is made before the watch
    // throws.
    m_bench.settings.SetInt(TOption::FailDownLoad, 2);
    std::unique_ptr<TBenchItem> item = Item();
    int lines = 0;
    // The first line comes before the claim; the second, the failed download's, after it.
    item->watch = [&lines](const TWorkerLog&) {
        // The throw on the second line lands after the claim is taken, so the step must settle the
        // claim as failed on its way out and report the exception's text as the attempt's message.
        if (++lines == 2)
            throw TPatternError(u"模式超出限制"_s);
    };
    QString description = u"<p>"_s + kImageTag + u"</p>";

    EXPECT_FALSE(m_step.ProcessDescription(item->context, description));

    EXPECT_EQ(item->attempt.message, u"模式超出限制"_s);
    EXPECT_EQ(m_bench.Requests()[kImage], 1);
    const TImageClaim state = LedgerState();
    EXPECT_EQ(state.kind, TImageClaim::Reuse) << "no row stays not ready";
    EXPECT_FALSE(state.succeeded);
    EXPECT_TRUE(StoredFiles().isEmpty()) << StoredFiles().join(u' ').toStdString();
}

} // namespace
