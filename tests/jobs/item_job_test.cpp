// The item job with a stand-in for the per-item routine: claiming, retries, the download
// interval, the writer, Stop, and the start checks.
#include "jobs/run_controller.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "common/fake_frontend.h"
#include "common/fake_clock.h"
#include "common/files.h"
#include "common/job_harness.h"
#include "common/short_file.h"
#include "jobs/item_preflight.h"
#include "store/item_store.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

// A routine that gives every item its link.
bool Succeed(TItemContext& item)
{
    item.Record().link = item.Attempt().link;
    return true;
}

class ItemJobTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.IsValid());
        ASSERT_TRUE(m_store.Open().Ok());
        m_settings.SetBool(TOption::WelcomeNotice2, false);
        m_settings.SetInt(TOption::DBThreadNum, 3);
        m_settings.SetInt(TOption::BabyError, 2);
        m_saveFile = m_dir.FilePath(u"out/shop.csv"_s);
        m_frontend.answer = TAnswer::Yes;
    }

    void AddRows(int count)
    {
        for (int i = 1; i <= count; ++i)
            ASSERT_TRUE(m_store.List().InsertListRow(
                u"宝贝 "_s + QString::number(i), u"1", m_saveFile,
                u"http://item.taobao.com/item.htm?id="_s + QString::number(i)));
    }

    // Runs an item job with routine to its end (bounded); gives how often the end came.
    int Run(TItemRoutine routine, const std::function<void(TRunController&)>& whileRunning = {})
    {
        TRunController controller(m_frontend, m_store, m_settings, nullptr);
        controller.SetItemPipeline({std::move(routine), LinkLayouts()});
        if (m_clock)
            controller.SetClock(*m_clock);
        if (m_saveFileMaker)
            controller.SetSaveFileMaker(m_saveFileMaker);
        m_frontend.Watch(controller);
        const int ended = RunToEnd(
            controller, [&] { return controller.StartItemJob(m_saveFile, {}); },
            [&] {
                if (whileRunning)
                    whileRunning(controller);
            });
        m_summary = controller.LastSummary();
        return ended;
    }

    QString SaveFileText() const
    {
        QFile file(m_saveFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        if (!bytes.startsWith("\xFF\xFE"))
            return u"(no byte-order mark)"_s;
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
    }

    TTempDataFolder m_dir;
    TItemStore m_store{m_dir.DatabasePath()};
    TSettings m_settings;
    TFakeFrontend m_frontend;
    QString m_saveFile;
    TClock* m_clock = nullptr;
    TSaveFileMaker m_saveFileMaker;
    TJobSummary m_summary;
};

TEST_F(ItemJobTest, WritesEveryRowAndEmptiesTheList)
{
    AddRows(7);
    QMutex mutex;
    QSet<QThread*> workers;
    EXPECT_EQ(Run([&](TItemContext& item) {
                  QMutexLocker lock(&mutex);
                  workers.insert(QThread::currentThread());
                  return Succeed(item);
              }),
              1);
    EXPECT_EQ(m_summary.itemsTaken, 7);
    EXPECT_EQ(m_summary.rowsWritten, 7);
    EXPECT_EQ(m_summary.itemsFailed, 0);
    const QString text = SaveFileText();
    EXPECT_TRUE(text.startsWith(u"header\r\n"_s));
    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(text.contains(u"id="_s + QString::number(i) + u"\r\n")) << i;
    EXPECT_TRUE(m_store.List().ListRows(m_saveFile, {}).Value().isEmpty());
    EXPECT_TRUE(workers.size() <= 3 && !workers.isEmpty());
    EXPECT_TRUE(m_frontend.Logged(u" : 程序执行完毕，共下载 7 个宝贝, 成功 7 个，失败 0 个"));
}

TEST_F(ItemJobTest, RetriesFollowBabyErrorAndTheRetryPermission)
{
    struct TCase
    {
        const char* name;
        int babyError;
        bool allowRetry;
        bool throws;
        int attemptsPerItem;
    };
    const TCase cases[] = {
        {"NoRetries", 0, true, false, 1},
        {"FiveRetries", 5, true, false, 6},
        {"RetryForbidden", 5, false, false, 1},
        {"ThrowingRoutine", 2, true, true, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_store.List().ClearList());
        AddRows(2);
        m_settings.SetInt(TOption::BabyError, c.babyError);
        std::atomic<int> attempts{0};
        EXPECT_EQ(Run([&](TItemContext& item) {
                      ++attempts;
                      if (c.throws)
                          throw std::runtime_error("broken page");
                      item.Attempt().message = u"宝贝已下架"_s;
                      item.Attempt().retryAllowed = c.allowRetry;
                      return false;
                  }),
                  1);
        EXPECT_EQ(attempts, 2 * c.attemptsPerItem);
        EXPECT_EQ(m_summary.itemsTaken, 2);
        EXPECT_EQ(m_summary.itemsFailed, 2);
        EXPECT_EQ(m_summary.failedLinks.size(), 2);
        // Failed items stay in the list and wait again for a later run.
        const auto rows = m_store.List().ListRows(m_saveFile, {}).Value();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_FALSE(rows[0].taken);
        EXPECT_TRUE(m_frontend.Logged(u"读取失败的宝贝页面地址："));
    }
}

TEST_F(ItemJobTest, WorkersAreCappedByTheRows)
{
    AddRows(10);
    m_settings.SetInt(TOption::DBThreadNum, 20);
    EXPECT_EQ(Run(Succeed), 1);
    QSet<int> ended;
    for (const auto& [worker, line] : std::as_const(m_frontend.workerLog)) {
        if (line.contains(u"执行完毕"))
            ended.insert(worker);
    }
    QSet<int> expected;
    for (int i = 1; i <= 10; ++i)
        expected.insert(i);
    EXPECT_EQ(ended, expected); // ten item workers; the writer is number 11 and logs no end
    EXPECT_EQ(m_summary.rowsWritten, 10);
}

TEST_F(ItemJobTest, DownloadIntervalSeparatesEveryAttempt)
{
    AddRows(4);
    m_settings.SetInt(TOption::DBThreadNum, 3);
    m_settings.SetInt(TOption::DownInterval, 30);
    TFakeClock clock;
    m_clock = &clock;
    QMutex mutex;
    QList<std::pair<TClock::TTime, TClock::TTime>> spans; // start and end of every attempt
    EXPECT_EQ(Run([&](TItemContext& item) {
                  const TClock::TTime start = clock.Now();
                  clock.Advance(std::chrono::seconds(5)); // the item's own download time
                  QMutexLocker lock(&mutex);
                  spans.append({start, clock.Now()});
                  return Succeed(item);
              }),
              1);
    ASSERT_EQ(spans.size(), 4);
    std::sort(spans.begin(), spans.end());
    for (qsizetype i = 1; i < spans.size(); ++i)
        EXPECT_GE(spans[i].first - spans[i - 1].second, std::chrono::seconds(30))
            << "attempt " << i;
}

TEST_F(ItemJobTest, StopKeepsWhatWasHandedOver)
{
    AddRows(3);
    m_settings.SetInt(TOption::DBThreadNum, 1);
    std::mutex mutex;
    std::condition_variable changed;
    bool secondStarted = false;
    bool release = false;
    EXPECT_EQ(Run(
                  [&](TItemContext& item) {
                      if (item.Attempt().ordinal == 1)
                          return Succeed(item);
                      std::unique_lock lock(mutex);
                      secondStarted = true;
                      changed.notify_all();
                      changed.wait(lock, [&] { return release; });
                      item.Attempt().message = u"下载已被停止！"_s;
                      return false;
                  },
                  [&](TRunController& controller) {
                      {
                          std::unique_lock lock(mutex);
                          ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30),
                                                       [&] { return secondStarted; }));
                      }
                      controller.StopJob();
                      std::lock_guard lock(mutex);
                      release = true;
                      changed.notify_all();
                  }),
              1);
    EXPECT_EQ(m_summary.itemsTaken, 2);
    EXPECT_EQ(m_summary.rowsWritten, 1);
    EXPECT_TRUE(SaveFileText().contains(u"id=1\r\n"_s));
    const auto rows = m_store.List().ListRows(m_saveFile, {}).Value();
    ASSERT_EQ(rows.size(), 2); // the written item left the list, the others wait again
    EXPECT_FALSE(rows[0].taken);
    EXPECT_FALSE(rows[1].taken); // claimed with the others, never tried
    EXPECT_TRUE(m_frontend.Logged(u"正在下载 1 个"));
}

TEST_F(ItemJobTest, AFinishedRowReachesTheFileWhileTheNextItemRuns)
{
    AddRows(2);
    m_settings.SetInt(TOption::DBThreadNum, 1);
    bool firstInFile = false;
    EXPECT_EQ(Run([&](TItemContext& item) {
                  if (item.Attempt().ordinal == 2) {
                      const QDeadlineTimer bound(std::chrono::seconds(10));
                      while (!(firstInFile = SaveFileText().contains(u"id=1\r\n"_s)) &&
                             !bound.hasExpired())
                          QThread::msleep(5);
                  }
                  return Succeed(item);
              }),
              1);
    EXPECT_TRUE(firstInFile);
    EXPECT_EQ(m_summary.rowsWritten, 2);
}

TEST_F(ItemJobTest, WriterFailureFailsTheRemainingItems)
{
    // The writer's file takes the new file's header, then refuses every write, as a full disk
    // does.
    AddRows(4);
    m_settings.SetInt(TOption::DBThreadNum, 1);
    const qint64 headerBytes = 2 + 2 * u"header\r\n"_s.size();
    m_saveFileMaker = [headerBytes](const QString& path) {
        return std::make_unique<TShortFile>(path, headerBytes);
    };
    EXPECT_EQ(Run(Succeed), 1);
    EXPECT_EQ(m_summary.rowsWritten, 0);
    EXPECT_EQ(m_summary.itemsTaken, 4);
    EXPECT_EQ(m_summary.itemsFailed, 4);
    // The list of failed links says the same as the count.
    EXPECT_EQ(m_summary.failedLinks.size(), 4);
    EXPECT_TRUE(m_frontend.Logged(u"写入“保存文件”失败！"));
    // Nothing reached the file, so every item is still in the list, waiting.
    const auto rows = m_store.List().ListRows(m_saveFile, {}).Value();
    EXPECT_EQ(rows.size(), 4);
    EXPECT_TRUE(
        std::none_of(rows.cbegin(), rows.cend(), [](const TItemRow& row) { return row.taken; }));
}

// The start's checks on their own, in their order; each failure says why and starts nothing.
TEST_F(ItemJobTest, PreflightRefusals)
{
    TItemJobPreflight preflight(m_frontend, m_store, m_settings, nullptr);
    preflight.SetLayoutFactory(LinkLayouts());
    TSettings runSettings;

    EXPECT_FALSE(preflight.Run(u" "_s, {}, runSettings));
    EXPECT_FALSE(preflight.Run(u"relative/shop.csv"_s, {}, runSettings));
    EXPECT_FALSE(preflight.Run(m_dir.FilePath(u"bad. /shop.csv"_s), {}, runSettings));
    EXPECT_FALSE(preflight.Run(m_saveFile, {}, runSettings)); // no rows yet
    ASSERT_EQ(m_frontend.messages.size(), 4);
    EXPECT_EQ(m_frontend.messages[0], u"请输入保存文件！"_s);
    EXPECT_TRUE(m_frontend.messages[1].startsWith(u"保存文件路径不合法，请重新输入！"_s));
    EXPECT_TRUE(m_frontend.messages[2].startsWith(u"保存文件路径不合法，请重新输入！"_s));
    EXPECT_EQ(m_frontend.messages[3], u"请先下载(或添加)宝贝列表再执行下载！"_s);

    // The open-platform check comes after the rows are counted and may end the start.
    AddRows(1);
    int checks = 0;
    preflight.SetOpenPlatformCheck([&checks] { return ++checks > 1; });
    EXPECT_FALSE(preflight.Run(m_saveFile, {}, runSettings));
    EXPECT_EQ(checks, 1);

    // A name without ".csv" gets it (and the box is told), an existing file is asked about;
    // Cancel starts nothing and leaves the file alone.
    m_frontend.messages.clear();
    QStringList corrected;
    preflight.SetSaveFileCorrected([&corrected](const QString& path) { corrected.append(path); });
    QDir().mkpath(QFileInfo(m_saveFile).absolutePath());
    QFile existing(m_saveFile);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    m_frontend.answer = TAnswer::Cancel;
    EXPECT_FALSE(preflight.Run(m_saveFile.chopped(4), {}, runSettings));
    EXPECT_TRUE(m_frontend.messages.contains(u"保存文件没有后缀名，程序将自动添加！"_s));
    EXPECT_EQ(corrected, QStringList{m_saveFile});
    ASSERT_EQ(m_frontend.questions.size(), 1);
    EXPECT_TRUE(m_frontend.questions.first().startsWith(u"当前保存文件已经存在"_s));
    EXPECT_EQ(SaveFileText(), u"(no byte-order mark)"_s);
}

// What a start that passes gives the job: the rows, the save file written anew or kept for
// merging, the image folder, the layout, and the writer holding the file.
TEST_F(ItemJobTest, PreflightPlans)
{
    struct TCase
    {
        const char* name;
        bool existing;
        TAnswer answer;
        int imageDirName;
        QString expectedText;
        QString expectedFolder;
    };
    const TCase cases[] = {
        {"NewFile", false, TAnswer::Yes, 0, u"header\r\n"_s, u"out/shop"_s},
        {"Overwrite", true, TAnswer::Yes, 1, u"header\r\n"_s, u"out/images"_s},
        {"Merge", true, TAnswer::No, 0, u"header\r\nold row\r\n"_s, u"out/shop"_s},
    };
    AddRows(3);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_saveFile);
        if (c.existing) {
            ASSERT_TRUE(CreateSaveFile(m_saveFile, u"header\r\nold row\r\n"_s));
        }
        m_frontend.answer = c.answer;
        m_settings.SetInt(TOption::ImageDirName, c.imageDirName);
        TItemJobPreflight preflight(m_frontend, m_store, m_settings, nullptr);
        preflight.SetLayoutFactory(LinkLayouts());
        TSettings runSettings;
        std::optional<TItemJobPlan> plan = preflight.Run(m_saveFile, {}, runSettings);
        ASSERT_TRUE(plan) << m_frontend.messages.join(u'\n').toStdString();
        EXPECT_EQ(plan->saveFile, m_saveFile);
        EXPECT_EQ(plan->rowsToDownload, 3);
        EXPECT_EQ(plan->imageFolder, m_dir.FilePath(c.expectedFolder));
        EXPECT_TRUE(QFileInfo(plan->imageFolder).isDir());
        EXPECT_EQ(SaveFileText(), c.expectedText);
        EXPECT_EQ(runSettings.Int(TOption::ImageDirName), c.imageDirName);
        // The writer holds the file against another program's writer until the job ends.
        TSaveFileWriter other;
        EXPECT_EQ(other.Open(m_saveFile).ErrorKind(), TSaveFileError::InUse);
        plan.reset();
        EXPECT_TRUE(other.Open(m_saveFile));
    }
}

// A cleaned save-file name keeps the rows listed under the name as entered.
TEST_F(ItemJobTest, PreflightMovesRowsToTheCleanedName)
{
    const QString entered = m_dir.FilePath(u"out/bad?name"_s);
    for (int i = 1; i <= 2; ++i)
        ASSERT_TRUE(m_store.List().InsertListRow(u"宝贝"_s, u"1", entered,
                                                 u"http://item.taobao.com/item.htm?id="_s +
                                                     QString::number(i)));
    TItemJobPreflight preflight(m_frontend, m_store, m_settings, nullptr);
    preflight.SetLayoutFactory(LinkLayouts());
    TSettings runSettings;
    const std::optional<TItemJobPlan> plan = preflight.Run(entered, {}, runSettings);
    ASSERT_TRUE(plan) << m_frontend.messages.join(u'\n').toStdString();
    EXPECT_EQ(plan->saveFile, m_dir.FilePath(u"out/badname.csv"_s));
    EXPECT_EQ(plan->rowsToDownload, 2);
    EXPECT_EQ(m_store.List().ListRows(plan->saveFile, {}).Value().size(), 2);
    EXPECT_TRUE(m_frontend.messages.contains(u"保存文件没有后缀名，程序将自动添加！"_s));
}

// Choosing to merge keeps an existing file only when it can take the layout's rows; an empty
// file gets the header, any other file is refused before anything is changed.
TEST_F(ItemJobTest, PreflightMergeTargets)
{
    struct TCase
    {
        const char* name;
        QByteArray existing;
        bool starts;
        QString expectedText;
    };
    const TCase cases[] = {
        {"Empty", {}, true, u"header\r\n"_s},
        {"Utf8", "header\r\nold row\r\n", false, u"(no byte-order mark)"_s},
        {"OtherHeader", QByteArray("\xFF\xFE", 2) + QByteArray("t\0i\0\r\0\n\0", 8), false,
         u"ti\r\n"_s},
    };
    AddRows(1);
    m_frontend.answer = TAnswer::No;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(m_saveFile, c.existing));
        m_frontend.messages.clear();
        TItemJobPreflight preflight(m_frontend, m_store, m_settings, nullptr);
        preflight.SetLayoutFactory(LinkLayouts());
        TSettings runSettings;
        EXPECT_EQ(preflight.Run(m_saveFile, {}, runSettings).has_value(), c.starts);
        EXPECT_EQ(SaveFileText(), c.expectedText);
        EXPECT_EQ(m_frontend.messages.size(), c.starts ? 0 : 1);
        if (!c.starts) {
            EXPECT_TRUE(m_frontend.messages.first().startsWith(u"不能合并已有的保存文件"_s));
        }
    }
}

// A start refused at its last step (the new save file's header cannot be written) takes away
// what it made: the save file and the folders stay as they were before it.
TEST_F(ItemJobTest, ARefusedStartLeavesNothingBehind)
{
    AddRows(1);
    m_settings.SetBool(TOption::DownLoadImage, true);
    m_settings.SetBool(TOption::DescImagePathAsCSV, true);
    TItemJobPreflight preflight(m_frontend, m_store, m_settings, nullptr);
    preflight.SetLayoutFactory(LinkLayouts());
    preflight.SetSaveFileMaker(
        [](const QString& path) { return std::make_unique<TShortFile>(path, 0); });
    TSettings runSettings;
    EXPECT_FALSE(preflight.Run(m_saveFile, {}, runSettings));
    ASSERT_EQ(m_frontend.messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(m_saveFile));
    EXPECT_TRUE(QDir(m_dir.FilePath(u"out"_s)).isEmpty());
    // The row waits for the next start.
    EXPECT_EQ(m_store.List().CountWaitingRows(m_saveFile, {}).ValueOr(-1), 1);
}

// The description-image folders of the run: beside the save file or below the folder setting,
// each made before the job starts.
TEST_F(ItemJobTest, PreflightDescImageFolders)
{
    AddRows(1);
    m_settings.SetBool(TOption::DownLoadImage, true);
    m_settings.SetBool(TOption::DescImagePathAsCSV, true);
    m_settings.SetInt(TOption::DescImagefolderSelect, 3);
    m_settings.SetBool(TOption::DownLoadImage_Wap, true);
    m_settings.SetBool(TOption::DescImagePathAsCSV_Wap, false);
    m_settings.SetText(TOption::DescImagePath_Wap, m_dir.FilePath(u"wireless/"_s));
    m_settings.SetInt(TOption::DescImagefolderSelect_Wap, 4);
    m_settings.SetText(TOption::DescImagefolder_Wap, u" phone "_s);
    TItemJobPreflight preflight(m_frontend, m_store, m_settings, nullptr);
    preflight.SetLayoutFactory(LinkLayouts());
    TSettings runSettings;
    std::optional<TItemJobPlan> plan = preflight.Run(m_saveFile, {}, runSettings);
    ASSERT_TRUE(plan) << m_frontend.messages.join(u'\n').toStdString();
    EXPECT_EQ(plan->descImageFolder.path, m_dir.FilePath(u"out/shop_描述图片"_s));
    EXPECT_EQ(plan->descImageFolder.folderName, u"shop_描述图片"_s);
    EXPECT_EQ(plan->wirelessImageFolder.path, m_dir.FilePath(u"wireless/phone"_s));
    EXPECT_TRUE(QFileInfo(plan->descImageFolder.path).isDir());
    EXPECT_TRUE(QFileInfo(plan->wirelessImageFolder.path).isDir());

    plan.reset();
    m_settings.SetBool(TOption::DownLoadImage, false);
    m_settings.SetBool(TOption::DownLoadImage_Wap, false);
    plan = preflight.Run(m_saveFile, {}, runSettings);
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->descImageFolder.path.isEmpty());
    EXPECT_TRUE(plan->wirelessImageFolder.path.isEmpty());
}

} // namespace
