// The main window driven for real on the offscreen platform: start-up, the grid and its menus,
// the boxes, the close rules, and list and item jobs started from the buttons against the
// sample marketplace.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>

#include "app/add_items_dialog.h"
#include "app/app_composition.h"
#include "app/gui_frontend.h"
#include "app/help_window.h"
#include "app/item_grid_model.h"
#include "app/login_window.h"
#include "app/option_window.h"
#include "app/option_window_list.h"
#include "app/options_layout.h"
#include "app/scripted_file_chooser.h"
#include "app/tips_windows.h"
#include "common/fake_frontend.h"
#include "common/files.h"
#include "common/job_harness.h"
#include "common/shop_pages.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "items/worker_log.h"
#include "jobs/open_platform_check.h"
#include "jobs/run_controller.h"
#include "output/list_export.h"
#include "sources/address_entry.h"
#include "sample_market_launcher.h"
#include "store/item_store.h"
#include "store/store_messages.h"
#include "test_support.h"
#include "world/world_properties.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

// The shop host that the written sample pages use and that the search addresses are built on.
const QString kHost = u"shop1.taobao.com"_s;

// Runs act, then the event loop until the controller has ended the job, at most a minute; true
// when it ended. The job's state holds until the loop delivers the workers' reports, so act may
// look at the controls of a job that has just started.
bool WaitForJobEnd(TRunController& controller, const std::function<void()>& act)
{
    // A local loop, so the wait returns as soon as JobEnded fires and not at the next outer event.
    QEventLoop loop;
    bool ended = false;
    // The loop is the context object, so this connection ends when the function returns and the
    // loop is destroyed.
    QObject::connect(&controller, &TRunController::JobEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    // The one-minute timeout quits the loop without setting ended, so the result is false.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    act();
    // If act ended the job synchronously, ended is already true and exec is skipped, since the
    // loop would otherwise wait out the whole minute.
    if (!ended)
        loop.exec();
    return ended;
}

// Runs the event loop until done holds, at most a minute; each round waits for the next
// event. True when done holds.
bool WaitUntil(const std::function<bool()>& done)
{
    // The condition is read once more at the end, so a condition that comes true as the bound
    // expires still counts.
    const QDeadlineTimer bound(60000);
    while (!done() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1000);
    return done();
}

// Each test gets a fresh temporary data folder, its own settings file, secret store, item store
// and fake front end. The sample marketplace starts only in the tests that call StartMarket or
// Start.
class AppMainWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The variable is set before OpenSecretStore runs below, so the store the settings use is
        // chosen by it.
        qputenv("SHOPHARVEST_SECRET_STORE", "file");
        ASSERT_TRUE(m_dir.IsValid());
        m_root = m_dir.FilePath(u"root"_s);
        m_outFolder = m_dir.FilePath(u"out"_s);
        QDir().mkpath(m_root);
        // The store's reports go to a callback that drops them, so they never reach the fake front
        // end's messages.
        m_file = std::make_unique<TSettingsFile>(
            m_dir.Path(), OpenSecretStore(m_dir.Path(), [](const QString&) {}));
    }

    void StartMarket()
    {
        QString error;
        // On failure the market's error text is printed and the test stops.
        ASSERT_TRUE(m_market.Start(m_root, error)) << error.toStdString();
    }

    // The settings file the window finds at start-up: no tips, no close question, the save
    // folder in the test's folder, the sample marketplace as proxy when it runs.
    void WriteSettings(const std::function<void(TSettings&)>& change = {})
    {
        TSettings settings;
        settings.SetBool(TOption::WelcomeNotice, false);
        settings.SetBool(TOption::WelcomeNotice2, false);
        settings.SetBool(TOption::noticeagain, false);
        settings.SetBool(TOption::IsTbInterface, false);
        settings.SetText(TOption::SaveFilePath, m_outFolder);
        // Both counts are set to 1 for every test that opens a window.
        settings.SetInt(TOption::BabyError, 1);
        settings.SetInt(TOption::ListError, 1);
        // Port is non-zero only once the market has started, so tests without a market keep their
        // default proxy settings.
        if (m_market.Port() != 0)
            PointAtMarket(settings, m_market.Port());
        // The test's change runs last, so it overrides any of the defaults above.
        if (change)
            change(settings);
        const TConfigResult<> saved = m_file->Save(settings);
        // The window reads this file at start-up, so a failed save stops the test before a window
        // opens.
        ASSERT_TRUE(saved.Ok()) << saved.ErrorText().toStdString();
    }

    // Reads the file back from disk. This shows what the window has saved, as against m_settings
    // in memory.
    TSettings SavedSettings()
    {
        TSettings settings;
        EXPECT_TRUE(m_file->Load(settings).Ok());
        return settings;
    }

    std::unique_ptr<TMainFrm> OpenWindow()
    {
        // The same parts feed the run controller and the start-up, so both work on one store, one
        // set of settings and one settings file.
        const TAppParts parts{m_frontend, m_store, m_settings, *m_file};
        auto window = std::make_unique<TMainFrm>(m_frontend, m_files, m_store, m_settings, *m_file,
                                                 m_dir.Path(), MakeRunController(parts));
        // RunStartUp loads settings and the store and may ask about leftover rows before the
        // test's body looks at the window.
        EXPECT_TRUE(RunStartUp(parts, *window));
        // The fake front end follows the controller, which lets it react to the run as the desktop
        // front end would.
        m_frontend.Watch(window->Controller());
        return window;
    }

    template <typename T> static T* Child(const TMainFrm& window, const QString& name)
    {
        // A missing child is reported by name through EXPECT_NE, so a test that goes on to use the
        // null pointer still leaves a readable failure.
        T* child = window.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }

    static QString SaveFile(const TMainFrm& window)
    {
        // The save-file box holds the path of the file the grid's rows belong to.
        return Child<QLineEdit>(window, u"EdtSaveFile"_s)->text();
    }

    void AddRows(const TMainFrm& window, const QList<std::pair<QString, QString>>& rows)
    {
        // Rows are bound to the window's current save file, so the grid, which shows only that
        // file's rows, can list them.
        for (const auto& [name, link] : rows)
            ASSERT_TRUE(m_store.List().InsertListRow(name, u"1.5", SaveFile(window), link).Ok());
    }

    static QStringList GridNames(TMainFrm& window)
    {
        QStringList names;
        // Names in grid order, read from the rows in the form they are stored.
        for (int row = 0; row < window.GridModel().rowCount(); ++row)
            names << window.GridModel().Row(row).name;
        return names;
    }

    static QStringList WorkerTabs(const TMainFrm& window)
    {
        const auto* tabs = Child<QTabWidget>(window, u"InfoPGC"_s);
        QStringList captions;
        // Tab 0 is skipped: the export and clear steps below treat it as the run log's tab, so
        // only worker tabs are listed.
        for (int index = 1; index < tabs->count(); ++index)
            captions << tabs->tabText(index);
        return captions;
    }

    static QString RunLog(const TMainFrm& window)
    {
        return Child<QPlainTextEdit>(window, u"LogMemo"_s)->toPlainText();
    }

    TTempDataFolder m_dir;
    QString m_root;
    QString m_outFolder;
    TSampleMarket m_market;
    std::unique_ptr<TSettingsFile> m_file;
    TSettings m_settings;
    // Initialised in-class from m_dir, so m_dir must stay declared before it.
    TItemStore m_store{m_dir.DatabasePath()};
    TFakeFrontend m_frontend;
    // Hands out the paths in answers in order; an empty path is a cancelled dialog.
    TScriptedFileChooser m_files;
};

// ---- Start-up -------------------------------------------------------------------------------

TEST_F(AppMainWindowTest, StartUpAsksAboutTheRowsOfTheLastRun)
{
    struct TCase
    {
        const char* name;
        TAnswer answer;
        int rowsShown;
    };
    // Answering Yes keeps the three leftover rows, and No deletes them.
    const TCase cases[] = {{"kept", TAnswer::Yes, 3}, {"deleted", TAnswer::No, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings();
        // The store is opened and emptied before the window opens, so the only rows at start-up
        // are the three written here.
        ASSERT_TRUE(m_store.Open().Ok());
        ASSERT_TRUE(m_store.List().ClearList().Ok());
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(m_store.List()
                            .InsertListRow(u"旧宝贝 %1"_s.arg(i), u"2", u"/old/last.csv"_s,
                                           u"http://item.taobao.com/item.htm?id=%1"_s.arg(i))
                            .Ok());
        // The same fake front end serves both cases, so the questions of the first case are
        // cleared first.
        m_frontend.questions.clear();
        m_frontend.answer = c.answer;
        const std::unique_ptr<TMainFrm> window = OpenWindow();
        EXPECT_EQ(m_frontend.questions, QStringList{kLeftoverRowsQuestion.toString()});
        // Kept rows belong to the new save file and are shown; deleted rows are gone.
        EXPECT_EQ(window->GridModel().rowCount(), c.rowsShown);
        // The store itself holds 3 or 0 rows: deleted rows are removed from the store, not just
        // hidden in the grid.
        EXPECT_EQ(m_store.List().CountAllRows().Value(), c.rowsShown);
        EXPECT_EQ(Child<QLabel>(*window, u"GridFooter"_s)->text(),
                  u"宝贝总数："_s + QString::number(c.rowsShown));
    }
}

TEST_F(AppMainWindowTest, StartUpWithAnEmptyListAsksNothing)
{
    WriteSettings([](TSettings& settings) {
        // A stored keyword and an address history, but no rows, so there is nothing to ask about
        // at start-up.
        settings.SetText(TOption::UDKeyWord, u"连衣裙"_s);
        settings.SetList(TWordList::AddressList,
                         {u"http://a.taobao.com/"_s, u"http://b.taobao.com/"_s});
    });
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    EXPECT_TRUE(m_frontend.questions.isEmpty());
    EXPECT_TRUE(m_frontend.messages.isEmpty());
    EXPECT_EQ(Child<QLineEdit>(*window, u"KeyEdt"_s)->text(), u"连衣裙"_s);
    const auto* address = Child<QComboBox>(*window, u"AddressCmb"_s);
    ASSERT_EQ(address->count(), 2);
    EXPECT_EQ(address->itemText(0), u"http://a.taobao.com/"_s);
    // The history fills the drop-down list, but the address box starts empty.
    EXPECT_TRUE(address->currentText().isEmpty());
    EXPECT_FALSE(Child<QLabel>(*window, u"URLLabel1"_s)->isVisibleTo(window.get()));
}

TEST_F(AppMainWindowTest, SaveFileBoxHoldsTheFolderAndTheTimeOfStart)
{
    WriteSettings();
    // The stamp is taken between these two times. Either minute is accepted, so a start that
    // crosses a minute boundary still passes.
    const QDateTime before = QDateTime::currentDateTime();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    const QDateTime after = QDateTime::currentDateTime();
    // The file is named csv followed by eight digits of the start time in month, day, hour and
    // minute order, with .csv, inside the configured save folder.
    const QRegularExpression form(u"^"_s + QRegularExpression::escape(m_outFolder) +
                                  u"/csv(\\d{8})\\.csv$"_s);
    const QRegularExpressionMatch match = form.match(SaveFile(*window));
    ASSERT_TRUE(match.hasMatch()) << SaveFile(*window).toStdString();
    const QString stamp = match.captured(1);
    EXPECT_TRUE(stamp == before.toString(u"MMddHHmm"_s) || stamp == after.toString(u"MMddHHmm"_s))
        << stamp.toStdString();
}

// Without a save folder of its own the save file goes into the user's documents folder, never
// into the folder the program was started from.
TEST_F(AppMainWindowTest, SaveFileBoxStartsInTheDocumentsFolder)
{
    WriteSettings([](TSettings& settings) {
        // The save folder is set back to its default value.
        settings.SetText(TOption::SaveFilePath,
                         std::get<QString>(settings.DefaultValue(TOption::SaveFilePath)));
    });
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_FALSE(documents.isEmpty());
    // Only the folder is compared, since the file's name carries the time of start.
    EXPECT_EQ(QFileInfo(SaveFile(*window)).absolutePath(), documents)
        << SaveFile(*window).toStdString();
}

// A list title keeps the list's stored codes of the voiced katakana in the item list; wherever
// a person reads it (the grid, the list exports, the log) it reads as the shop wrote it.
TEST_F(AppMainWindowTest, TitlesReadAsTheShopWroteThem)
{
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    // The stored title keeps the list's codes; the shown title is the same text with the katakana
    // in place.
    const QString stored = u"韩版 休闲 j30D6ラウス j30ACj30D9"_s;
    const QString shown = u"韩版 休闲 ブラウス ガベ"_s;
    AddRows(*window, {{stored, u"http://item.taobao.com/item.htm?id=7"_s}});
    // The reload reads the rows of the current save file with an empty keyword filter.
    window->GridModel().Reload(SaveFile(*window), QString()).Ok();
    ASSERT_EQ(window->GridModel().rowCount(), 1);
    // Row returns the stored form, while data() for the name column returns the shown form. Code
    // that copies rows must use Row, so the codes survive.
    EXPECT_EQ(window->GridModel().Row(0).name, stored); // the list keeps its form
    EXPECT_EQ(window->GridModel().data(window->GridModel().index(0, TItemGridModel::NameColumn)),
              shown);

    const QString exported = m_dir.FilePath(u"list.txt"_s);
    ASSERT_TRUE(
        ExportItemList(m_store.List(), SaveFile(*window), QString(), exported, TListFormat::Text)
            .Ok());
    const QString text = QString::fromUtf8(test::ReadBytes(exported));
    EXPECT_TRUE(text.contains(shown)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"j30D6"_s));

    // The worker log line for the start of an item also shows the title as the shop wrote it.
    const QString line =
        WorkerLogText(TWorkerLog::ItemStarting(1, 1, 0, stored), TLogTarget::WorkerLog);
    EXPECT_TRUE(line.contains(shown)) << line.toStdString();

    Child<QTableView>(*window, u"DBGridEh1"_s)->selectAll();
    // The name copy takes the shown form and ends every line with CRLF, including the last.
    Child<QAction>(*window, u"CopyBabyNameMI"_s)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), shown + u"\r\n"_s);
}

TEST_F(AppMainWindowTest, StartUpFailuresEndTheStartWithTheirMessage)
{
    struct TCase
    {
        const char* name;
        // Making a folder at that path means opening it as a file fails.
        QString blockedPath; // made a folder, so that it cannot be read as a file
        bool asked;          // a Yes/No question (Yes opens the help page) or a message
        QString begins;
    };
    const TCase cases[] = {
        {"database", m_dir.DatabasePath(), true, u"打开数据库失败，错误信息："_s},
        {"settings", m_file->FilePath(), false, u"初始化参数失败"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDataFolder folder;
        // The same file names are placed in a fresh folder, so each case breaks only its own
        // start-up.
        const QString blocked = QString(c.blockedPath).replace(m_dir.Path(), folder.Path());
        ASSERT_TRUE(QDir().mkpath(blocked));
        TSettingsFile file(folder.Path(), OpenSecretStore(folder.Path(), [](const QString&) {}));
        TItemStore store(folder.DatabasePath());
        TFakeFrontend frontend;
        // Yes answers the database question, which opens the help page.
        frontend.answer = TAnswer::Yes;
        TSettings settings;
        const TAppParts parts{frontend, store, settings, file};
        TMainFrm window(frontend, m_files, store, settings, file, folder.Path(),
                        MakeRunController(parts));
        // RunStartUp reports the failure as false instead of going on with a half-opened window.
        EXPECT_FALSE(RunStartUp(parts, window));
        const QStringList& shown = c.asked ? frontend.questions : frontend.messages;
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().startsWith(c.begins)) << shown.first().toStdString();
        // Only the database failure offers the help page, and only because Yes was given.
        EXPECT_EQ(frontend.openedPages.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(shown.first().contains(kStartUpFailureYes));
            // The help page named by the old address is served locally.
            EXPECT_TRUE(frontend.openedPages.first().endsWith(u"/help/UnRegisterOLEDB.asp"_s));
        }
    }
}

// ---- Grid and boxes -------------------------------------------------------------------------

TEST_F(AppMainWindowTest, KeywordFilterNarrowsTheGrid)
{
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    AddRows(*window, {{u"红色 连衣裙"_s, u"http://item.taobao.com/item.htm?id=1"_s},
                      {u"红色 裤子"_s, u"http://item.taobao.com/item.htm?id=2"_s},
                      {u"蓝色 连衣裙"_s, u"http://item.taobao.com/item.htm?id=3"_s},
                      {u"100% 棉 T恤"_s, u"http://item.taobao.com/item.htm?id=4"_s}});
    // A row of another save file is never shown, whatever the filter.
    ASSERT_TRUE(m_store.List()
                    .InsertListRow(u"红色 其它"_s, u"1", u"/x/other.csv"_s,
                                   u"http://item.taobao.com/item.htm?id=5"_s)
                    .Ok());
    struct TCase
    {
        QString keywords;
        QStringList names;
    };
    // A space inside the keywords still matches only the row that has both words; a comma,
    // full-width or not, matches rows with either word; outer spaces are dropped. % is a plain
    // character, so it matches the one row that holds it, not all rows; an empty filter shows all
    // four rows of this file.
    const TCase cases[] = {
        {u"红色"_s, {u"红色 连衣裙"_s, u"红色 裤子"_s}},
        {u"红色 连衣裙"_s, {u"红色 连衣裙"_s}},
        {u"裤子，蓝色"_s, {u"红色 裤子"_s, u"蓝色 连衣裙"_s}},
        {u"  裤子,蓝色  "_s, {u"红色 裤子"_s, u"蓝色 连衣裙"_s}},
        {u"%"_s, {u"100% 棉 T恤"_s}},
        {u"绿色"_s, {}},
        {u""_s, {u"红色 连衣裙"_s, u"红色 裤子"_s, u"蓝色 连衣裙"_s, u"100% 棉 T恤"_s}},
    };
    auto* keywords = Child<QLineEdit>(*window, u"KeyEdt"_s);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.keywords.toStdString());
        // Setting the text refreshes the grid and its footer at once, with no button press.
        keywords->setText(c.keywords);
        EXPECT_EQ(GridNames(*window), c.names);
        EXPECT_EQ(Child<QLabel>(*window, u"GridFooter"_s)->text(),
                  u"宝贝总数："_s + QString::number(c.names.size()));
    }
}

TEST_F(AppMainWindowTest, SaveFileChangeMovesTheRowsAndTheImageFolder)
{
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    AddRows(*window, {{u"宝贝 1"_s, u"http://item.taobao.com/item.htm?id=1"_s},
                      {u"宝贝 2"_s, u"http://item.taobao.com/item.htm?id=2"_s}});
    const QString oldFile = SaveFile(*window);
    const QString newFolder = m_dir.FilePath(u"elsewhere"_s);
    // Typing a new path moves the rows to the new file at once, without a separate save.
    Child<QLineEdit>(*window, u"EdtSaveFile"_s)->setText(newFolder + u"/shop2.csv"_s);

    // Afterwards the store finds the two rows under shop2 and none under the old path.
    EXPECT_EQ(m_store.List().ListRows(u"shop2"_s, {}).Value().size(), 2);
    EXPECT_TRUE(m_store.List().ListRows(oldFile, {}).Value().isEmpty());
    EXPECT_EQ(window->GridModel().rowCount(), 2);
    // Description images kept beside the save file follow it, in the file at once.
    EXPECT_EQ(SavedSettings().Text(TOption::DescImagePath), newFolder);
    EXPECT_EQ(SavedSettings().Text(TOption::DescImagePath_Wap), newFolder);

    // The browse dialog gives a new path the same way; a cancelled one changes nothing.
    m_files.answers = {m_dir.FilePath(u"third.csv"_s), QString()};
    Child<QPushButton>(*window, u"VisBtn"_s)->click();
    EXPECT_EQ(SaveFile(*window), m_dir.FilePath(u"third.csv"_s));
    EXPECT_EQ(m_store.List().ListRows(u"third"_s, {}).Value().size(), 2);
    Child<QPushButton>(*window, u"VisBtn"_s)->click();
    // A cancelled browse leaves the path as it was.
    EXPECT_EQ(SaveFile(*window), m_dir.FilePath(u"third.csv"_s));
}

TEST_F(AppMainWindowTest, DuplicateRemovalKeepsTheLowestId)
{
    struct TCase
    {
        const char* action;
        // Indexes into the five rows added below, in the order they were added.
        QList<int> keptPositions; // of the rows added, in order
    };
    const TCase cases[] = {
        {"DeleteRepeatBabyLinkMI", {0, 1, 4}},
        {"DeleteRepeatBabyNameMI", {0, 1, 3}},
    };
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.action);
        // The list is emptied for each case, so both see the same five rows with new ids.
        ASSERT_TRUE(m_store.List().ClearList().Ok());
        AddRows(*window, {{u"甲"_s, u"http://item.taobao.com/item.htm?id=1"_s},
                          {u"乙"_s, u"http://item.taobao.com/item.htm?id=2"_s},
                          {u"甲"_s, u"http://item.taobao.com/item.htm?id=1"_s},
                          {u"丙"_s, u"http://item.taobao.com/item.htm?id=2"_s},
                          {u"甲"_s, u"http://item.taobao.com/item.htm?id=3"_s}});
        // The ids are read before the removal, in the order of adding; the expectation maps kept
        // positions to them.
        const QList<TItemRow> before = m_store.List().ListRows(SaveFile(*window), {}).Value();
        ASSERT_EQ(before.size(), 5);
        m_frontend.messages.clear();
        Child<QAction>(*window, QString::fromLatin1(c.action))->trigger();

        QList<qint64> expected;
        for (int position : c.keptPositions)
            expected << before[position].id;
        QList<qint64> shown;
        for (int row = 0; row < window->GridModel().rowCount(); ++row)
            shown << window->GridModel().RowId(row);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(m_frontend.messages, QStringList{kDuplicatesRemoved.toString()});
    }
}

TEST_F(AppMainWindowTest, SelectedRowsAreCopiedAndDeleted)
{
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    AddRows(*window, {{u"甲"_s, u"http://item.taobao.com/item.htm?id=1"_s},
                      {u"乙"_s, u"http://item.taobao.com/item.htm?id=2"_s},
                      {u"丙"_s, u"http://item.taobao.com/item.htm?id=3"_s}});
    // The grid is read once more after the rows are added, so the selection below points at real
    // rows.
    ASSERT_TRUE(window->GridModel().Reload().Ok());
    auto* grid = Child<QTableView>(*window, u"DBGridEh1"_s);
    // The first and third rows are selected, and the second stays out.
    grid->selectionModel()->select(window->GridModel().index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(window->GridModel().index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);

    Child<QAction>(*window, u"CopyBabyLinkMI"_s)->trigger();
    // Each copied link or name ends with CRLF, in grid order.
    EXPECT_EQ(
        QApplication::clipboard()->text(),
        u"http://item.taobao.com/item.htm?id=1\r\nhttp://item.taobao.com/item.htm?id=3\r\n"_s);
    Child<QAction>(*window, u"CopyBabyNameMI"_s)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"甲\r\n丙\r\n"_s);

    Child<QAction>(*window, u"DeleteBabyMI"_s)->trigger();
    EXPECT_EQ(GridNames(*window), QStringList{u"乙"_s});
    // Deleting clears the selection, so no index points at a removed row.
    EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());

    Child<QAction>(*window, u"SelectAllMI"_s)->trigger();
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);

    // Double-clicking a row opens its link.
    emit grid->doubleClicked(window->GridModel().index(0, 0));
    EXPECT_EQ(m_frontend.openedPages, QStringList{u"http://item.taobao.com/item.htm?id=2"_s});
}

TEST_F(AppMainWindowTest, AddItemsDialogAddsAllLinesOrNone)
{
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    Child<QPushButton>(*window, u"AddBtn"_s)->click();
    auto* dialog = window->findChild<TAddItemsFrm*>();
    ASSERT_NE(dialog, nullptr);
    auto* memo = dialog->findChild<QPlainTextEdit*>(u"AddrMemo"_s);
    ASSERT_NE(memo, nullptr);

    // Lines: an item address without a scheme, an empty line, and an address that is no item.
    memo->setPlainText(u"//item.taobao.com/item.htm?id=9\n\nhttp://www.example.com/x\n"_s);
    dialog->AddItems();
    // One message names the line that was rejected. None of the lines is added, not even the valid
    // first line.
    ASSERT_EQ(m_frontend.messages.size(), 1);
    EXPECT_TRUE(m_frontend.messages.first().endsWith(u"当前错误的行 号：2"_s))
        << m_frontend.messages.first().toStdString();
    EXPECT_EQ(window->GridModel().rowCount(), 0);

    m_frontend.messages.clear();
    // Leading slashes and surrounding spaces are accepted; both lines become http addresses.
    memo->setPlainText(u"//item.taobao.com/item.htm?id=9\n item.taobao.com/item.htm?id=10 \n"_s);
    dialog->AddItems();
    EXPECT_EQ(m_frontend.messages, QStringList{u"添加成功！"_s});
    // New rows get the placeholder name until an item job fills it in.
    EXPECT_EQ(GridNames(*window), (QStringList{u"待定"_s, u"待定"_s}));
    EXPECT_EQ(window->GridModel().Row(1).link, u"http://item.taobao.com/item.htm?id=10"_s);
    // The grid's current row moves to the last row added.
    EXPECT_EQ(Child<QTableView>(*window, u"DBGridEh1"_s)->currentIndex().row(), 1);
}

TEST_F(AppMainWindowTest, SingleItemAddressAddsItsRowAndEntersTheHistory)
{
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    auto* address = Child<QComboBox>(*window, u"AddressCmb"_s);
    address->setEditText(u"//item.taobao.com/item.htm?id=77"_s);
    Child<QPushButton>(*window, u"DownListBtn"_s)->click();
    // An item address adds its row directly, and no job starts.
    EXPECT_EQ(window->Controller().State(), TRunState::Idle);
    ASSERT_EQ(window->GridModel().rowCount(), 1);
    EXPECT_EQ(window->GridModel().Row(0).name, u"待定"_s);
    EXPECT_EQ(window->GridModel().Row(0).link, u"http://item.taobao.com/item.htm?id=77"_s);
    ASSERT_EQ(address->count(), 1);
    // The address enters the history in the form it was stored, with http added.
    EXPECT_EQ(address->itemText(0), u"http://item.taobao.com/item.htm?id=77"_s);
    // The history is saved to the file at once.
    EXPECT_EQ(SavedSettings().List(TWordList::AddressList),
              QStringList{u"http://item.taobao.com/item.htm?id=77"_s});

    // An address of no known kind starts nothing and offers the help page.
    m_frontend.answer = TAnswer::Yes;
    address->setEditText(u"http://www.example.com/"_s);
    Child<QPushButton>(*window, u"DownListBtn"_s)->click();
    ASSERT_EQ(m_frontend.questions.size(), 1);
    EXPECT_TRUE(m_frontend.questions.first().startsWith(u"请输入正确的淘宝地址"_s));
    EXPECT_EQ(m_frontend.openedPages.size(), 1);
    // The unknown address adds no row; the earlier row stays.
    EXPECT_EQ(window->GridModel().rowCount(), 1);
}

TEST_F(AppMainWindowTest, SinglePageModeAsksAndIsSavedAtOnce)
{
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    auto* mode = Child<QCheckBox>(*window, u"Chk_DownloadMode"_s);
    // Cancel turns the click back, so the box stays unchecked and nothing is saved.
    m_frontend.answer = TAnswer::Cancel;
    mode->click();
    EXPECT_FALSE(mode->isChecked());
    EXPECT_FALSE(SavedSettings().Bool(TOption::DownLoadMode));
    m_frontend.answer = TAnswer::Yes;
    mode->click();
    EXPECT_TRUE(mode->isChecked());
    EXPECT_TRUE(SavedSettings().Bool(TOption::DownLoadMode));
    // Each click asks, whichever answer follows.
    EXPECT_EQ(m_frontend.questions.size(), 2);
}

// ---- Closing --------------------------------------------------------------------------------

TEST_F(AppMainWindowTest, CloseRulesWithoutAJob)
{
    struct TCase
    {
        const char* name;
        bool minWhenClose;
        bool noticeAgain;
        // Empty means the tips were cancelled. It is only read when noticeAgain makes the tips
        // show.
        std::optional<TCloseTipsAnswer> tipsAnswer; // when the close tips are shown
        bool closes;
        bool inTray;
        // Every case but the last has a tray.
        bool trayAvailable = true;
    };
    const TCase cases[] = {
        {"minimise set", true, false, std::nullopt, false, true},
        {"close set", false, false, std::nullopt, true, false},
        {"tips say tray", false, true, TCloseTipsAnswer{true, false}, false, true},
        {"tips say quit", true, true, TCloseTipsAnswer{false, true}, true, false},
        {"tips cancelled", false, true, std::nullopt, false, false},
        // Without a tray on the desktop the window is minimised, never lost.
        {"minimise without tray", true, false, std::nullopt, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings([&](TSettings& settings) {
            settings.SetBool(TOption::MinWhenClose, c.minWhenClose);
            settings.SetBool(TOption::noticeagain, c.noticeAgain);
        });
        const std::unique_ptr<TMainFrm> window = OpenWindow();
        window->SetTrayAvailable(c.trayAvailable);
        int tipsShown = 0;
        // The prompt replaces the real close tips. It counts its calls and gives the case's
        // answer.
        window->SetCloseTipsPrompt([&](bool) {
            ++tipsShown;
            return c.tipsAnswer;
        });
        // A keyword typed before closing shows whether the boxes are saved even when the window
        // stays.
        Child<QLineEdit>(*window, u"KeyEdt"_s)->setText(u"关键"_s);
        window->show();
        bool closedSignal = false;
        QObject::connect(window.get(), &TMainFrm::Closed, window.get(),
                         [&] { closedSignal = true; });
        // close returns whether the window accepted the close. Closed is emitted only when it did.
        EXPECT_EQ(window->close(), c.closes);
        EXPECT_EQ(closedSignal, c.closes);
        EXPECT_EQ(window->IsInTray(), c.inTray);
        // A window sent to the tray is hidden but not closed.
        EXPECT_EQ(window->isVisible(), !c.closes && !c.inTray);
        // Only the case without a tray is minimised; the tray cases are hidden instead.
        EXPECT_EQ(window->isMinimized(), !c.trayAvailable);
        // The tips show only when noticeagain is set, and never more than once per close.
        EXPECT_EQ(tipsShown, c.noticeAgain ? 1 : 0);
        const TSettings saved = SavedSettings();
        // The boxes are saved on every close, whatever follows.
        EXPECT_EQ(saved.Text(TOption::UDKeyWord), u"关键"_s);
        EXPECT_EQ(saved.Text(TOption::SaveFilePath), m_outFolder);
        if (c.tipsAnswer) {
            // The answer of the tips becomes the stored close rule.
            EXPECT_EQ(saved.Bool(TOption::MinWhenClose), c.tipsAnswer->minimiseToTray);
            EXPECT_EQ(saved.Bool(TOption::noticeagain), c.tipsAnswer->askAgain);
        }
        // Shown again from the tray menu.
        if (c.inTray) {
            // N1 is the tray menu's show item.
            Child<QAction>(*window, u"N1"_s)->trigger();
            EXPECT_TRUE(window->isVisible());
            // The minimise button hides it again, and the tray menu's exit ends the program
            // without the close rules.
            Child<QPushButton>(*window, u"MinBtn"_s)->click();
            EXPECT_TRUE(window->IsInTray());
            // X1 ends the program and emits Closed, and the tips are not asked again.
            Child<QAction>(*window, u"X1"_s)->trigger();
            EXPECT_TRUE(closedSignal);
            EXPECT_EQ(tipsShown, c.noticeAgain ? 1 : 0);
        }
    }
}

// ---- Jobs from the buttons ------------------------------------------------------------------

// The controls of each run state, as the run passes through them: idle, listing, paused,
// listing again, idle, downloading, paused, downloading again, idle. Boxes: true = editable.
struct TControlExpectation
{
    const char* name;
    // One flag per control or group. Add and Clear share one column, as do Pause and Stop, and the
    // three delete menu items.
    bool chkDownloadMode, downList, addClear, downBaby, pauseStop, saveFileEditable, keyEditable,
        deleteItems;
};

void ExpectControls(const TMainFrm& window, const TControlExpectation& row)
{
    SCOPED_TRACE(row.name);
    // A missing control is reported by name and counts as disabled.
    const auto enabled = [&](const char* name) {
        auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget && widget->isEnabled();
    };
    const auto actionEnabled = [&](const char* name) {
        auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action && action->isEnabled();
    };
    // The two line edits are judged by read-only, not by enabled.
    const auto editable = [&](const char* name) {
        auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit && !edit->isReadOnly();
    };
    EXPECT_EQ(enabled("Chk_DownloadMode"), row.chkDownloadMode);
    EXPECT_EQ(enabled("DownListBtn"), row.downList);
    EXPECT_EQ(enabled("AddBtn"), row.addClear);
    EXPECT_EQ(enabled("ClearBtn"), row.addClear);
    EXPECT_EQ(enabled("DownBabyBtn"), row.downBaby);
    EXPECT_EQ(enabled("PauseBtn"), row.pauseStop);
    EXPECT_EQ(enabled("StopBtn"), row.pauseStop);
    EXPECT_EQ(editable("EdtSaveFile"), row.saveFileEditable);
    EXPECT_EQ(editable("KeyEdt"), row.keyEditable);
    for (const char* item : {"DeleteBabyMI", "DeleteRepeatBabyNameMI", "DeleteRepeatBabyLinkMI"})
        EXPECT_EQ(actionEnabled(item), row.deleteItems) << item;
}

// name, 单页下载, 下载列表, 添加/清空, 下载宝贝, 暂停/停止, 保存文件, 关键词, 删除菜单
const TControlExpectation kIdle{"idle", true, true, true, true, false, true, true, true};
// While listing, the keyword stays editable, and the save file and the delete items are locked.
const TControlExpectation kListing{"listing", false, false, false, false, true, false, true, false};
// A pause frees Add, Clear and the delete items, but the other job buttons stay off.
const TControlExpectation kPausedListing{
    "paused listing", false, false, true, false, true, false, true, true};
// While downloading, the single-page box is enabled, but the keyword is locked, unlike while
// listing.
const TControlExpectation kDownloading{"downloading", true,  false, false, false,
                                       true,          false, false, false};
// Pausing a download frees Add, Clear and the delete items; the keyword and the save file stay
// locked.
const TControlExpectation kPausedDownloading{
    "paused downloading", true, false, true, false, true, false, false, true};

TEST_F(AppMainWindowTest, ListAndItemJobsFromTheButtonsFollowTheControlTable)
{
    // Two search pages of three items each, so the list job finds 6 items.
    ASSERT_TRUE(WriteShopPages(m_root, kHost, 2, 3));
    StartMarket();
    // Two item workers, so the item job shows two worker tabs.
    WriteSettings([](TSettings& settings) { settings.SetInt(TOption::DBThreadNum, 2); });
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    window->show();
    TRunController& controller = window->Controller();
    auto* pause = Child<QPushButton>(*window, u"PauseBtn"_s);
    ExpectControls(*window, kIdle);

    // The list job: its state holds until the event loop delivers the workers' reports.
    Child<QComboBox>(*window, u"AddressCmb"_s)->setEditText(ShopSearchAddress(kHost, 1));
    ASSERT_TRUE(WaitForJobEnd(controller, [&] {
        // A failed ASSERT inside this lambda only leaves the lambda; the wait then runs until the
        // job ends or the minute passes.
        Child<QPushButton>(*window, u"DownListBtn"_s)->click();
        ASSERT_EQ(controller.State(), TRunState::Listing);
        ExpectControls(*window, kListing);
        // Pausing and continuing happen within the same call, before the loop delivers any report,
        // so the state read here comes only from the clicks.
        pause->click();
        EXPECT_EQ(controller.State(), TRunState::PausedListing);
        EXPECT_EQ(pause->text(), u"&H继续"_s);
        ExpectControls(*window, kPausedListing);
        pause->click();
        EXPECT_EQ(controller.State(), TRunState::Listing);
        EXPECT_EQ(pause->text(), u"&P暂停"_s);
        ExpectControls(*window, kListing);
    }));
    EXPECT_EQ(controller.State(), TRunState::Idle);
    ExpectControls(*window, kIdle);
    // 2 pages of 3 items each give the 6 items in the log and in the grid.
    EXPECT_TRUE(RunLog(*window).contains(u"共提取了 6 个宝贝！"_s))
        << RunLog(*window).toStdString();
    EXPECT_EQ(window->GridModel().rowCount(), 6);
    // The list address enters the history at position 0.
    EXPECT_EQ(Child<QComboBox>(*window, u"AddressCmb"_s)->itemText(0), ShopSearchAddress(kHost, 1));

    // The item job on the listed rows (the items are not in the marketplace and fail): one
    // tab per worker, as many as DBThreadNum allows, marked while the job runs.
    Child<QLineEdit>(*window, u"KeyEdt"_s)->setText(u"宝贝 100"_s); // the three rows of page 1
    ASSERT_EQ(window->GridModel().rowCount(), 3);
    ASSERT_TRUE(WaitForJobEnd(controller, [&] {
        Child<QPushButton>(*window, u"DownBabyBtn"_s)->click();
        ASSERT_EQ(controller.State(), TRunState::Downloading);
        ExpectControls(*window, kDownloading);
        // A tab caption ending in ... marks a worker whose job is running.
        EXPECT_EQ(WorkerTabs(*window), (QStringList{u"线程 1..."_s, u"线程 2..."_s}));
        pause->click();
        EXPECT_EQ(controller.State(), TRunState::PausedDownloading);
        EXPECT_EQ(pause->text(), u"&H继续"_s);
        // Pausing writes a pause line into each worker's log.
        for (const char* memo : {"WorkerMemo1", "WorkerMemo2"}) {
            EXPECT_TRUE(Child<QPlainTextEdit>(*window, QString::fromLatin1(memo))
                            ->toPlainText()
                            .contains(u"正在暂停程序..."_s))
                << memo;
        }
        // While paused, the captions lose their running mark.
        EXPECT_EQ(WorkerTabs(*window), (QStringList{u"线程 1"_s, u"线程 2"_s}));
        ExpectControls(*window, kPausedDownloading);
        pause->click();
        EXPECT_EQ(controller.State(), TRunState::Downloading);
        EXPECT_EQ(pause->text(), u"&P暂停"_s);
        EXPECT_EQ(WorkerTabs(*window), (QStringList{u"线程 1..."_s, u"线程 2..."_s}));
        ExpectControls(*window, kDownloading);
    }));
    ExpectControls(*window, kIdle);
    EXPECT_EQ(WorkerTabs(*window), (QStringList{u"线程 1"_s, u"线程 2"_s}));
    EXPECT_TRUE(RunLog(*window).contains(u"共下载 3 个宝贝"_s)) << RunLog(*window).toStdString();
    for (const char* memo : {"WorkerMemo1", "WorkerMemo2"})
        EXPECT_FALSE(
            Child<QPlainTextEdit>(*window, QString::fromLatin1(memo))->toPlainText().isEmpty())
            << memo;
    // The failed items wait for the next run, in the grid again.
    EXPECT_EQ(window->GridModel().rowCount(), 3);

    // The run log and the grid are exported to the files chosen, the extension added.
    Child<QTabWidget>(*window, u"InfoPGC"_s)->setCurrentIndex(0);
    // Both paths lack an extension, and the chosen filter adds one.
    m_files.answers = {m_dir.FilePath(u"run log"_s), m_dir.FilePath(u"grid"_s)};
    // Filter 0 saves the log as .txt, and filter 3 saves the grid as .csv.
    m_files.filterPicks = {0, 3}; // the log as text, the grid as comma-separated text
    // ExportIMI exports the log of the current tab, set to the run log above.
    Child<QAction>(*window, u"ExportIMI"_s)->trigger();
    Child<QAction>(*window, u"ExportBabyMI"_s)->trigger();
    QFile runLogFile(m_dir.FilePath(u"run log.txt"_s));
    ASSERT_TRUE(runLogFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(runLogFile.readAll()).contains(u"共下载 3 个宝贝"_s));
    QFile gridFile(m_dir.FilePath(u"grid.csv"_s));
    ASSERT_TRUE(gridFile.open(QIODevice::ReadOnly));
    const QString grid = QString::fromUtf8(gridFile.readAll());
    ASSERT_EQ(window->GridModel().rowCount(), 3);
    for (int row = 0; row < window->GridModel().rowCount(); ++row)
        EXPECT_TRUE(grid.contains(window->GridModel().Row(row).name)) << row;

    // The log menu empties the log shown, or every log.
    Child<QTabWidget>(*window, u"InfoPGC"_s)->setCurrentIndex(1);
    // ClearIMI empties only the current tab, here WorkerMemo1.
    Child<QAction>(*window, u"ClearIMI"_s)->trigger();
    EXPECT_TRUE(Child<QPlainTextEdit>(*window, u"WorkerMemo1"_s)->toPlainText().isEmpty());
    EXPECT_FALSE(Child<QPlainTextEdit>(*window, u"WorkerMemo2"_s)->toPlainText().isEmpty());
    EXPECT_FALSE(RunLog(*window).isEmpty());
    // AllClearMI empties every log, the run log included.
    Child<QAction>(*window, u"AllClearMI"_s)->trigger();
    EXPECT_TRUE(Child<QPlainTextEdit>(*window, u"WorkerMemo2"_s)->toPlainText().isEmpty());
    EXPECT_TRUE(RunLog(*window).isEmpty());

    // A list job starts with the worker tabs of the last item job gone.
    ASSERT_TRUE(WaitForJobEnd(controller, [&] {
        Child<QPushButton>(*window, u"DownListBtn"_s)->click();
        // The worker tabs are removed as the list job starts.
        EXPECT_TRUE(WorkerTabs(*window).isEmpty());
    }));
}

// A sample shop listed and downloaded from the buttons. With "自动关闭软件" chosen and no
// countdown, the program ends once the item job has completed.
TEST_F(AppMainWindowTest, DownloadsASampleShopAndThenRunsTheFinishTask)
{
    QString error;
    // The seed-1 market serves the sample shop used below.
    ASSERT_TRUE(m_market.Start(m_root, error, {u"--seed"_s, u"1"_s})) << error.toStdString();
    WriteSettings([](TSettings& settings) {
        settings.SetInt(TOption::DBThreadNum, 3);
        // Finish task 1 with LapseTips off closes the program at once when the item job has
        // completed.
        settings.SetInt(TOption::FinishTask, 1);
        settings.SetBool(TOption::LapseTips, false);
    });
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    window->show();
    bool closed = false;
    QObject::connect(window.get(), &TMainFrm::Closed, window.get(), [&] { closed = true; });
    TRunController& controller = window->Controller();
    Child<QComboBox>(*window, u"AddressCmb"_s)->setEditText(u"http://yaya.taobao.com/"_s);
    ASSERT_TRUE(
        WaitForJobEnd(controller, [&] { Child<QPushButton>(*window, u"DownListBtn"_s)->click(); }));
    // The seed-1 shop lists 11 items.
    ASSERT_EQ(window->GridModel().rowCount(), 11);
    EXPECT_FALSE(closed); // a list job has no finish task

    // The status area follows the item job: the bar's value at each item's end, its label.
    auto* bar = Child<QProgressBar>(*window, u"ItemProgressBar"_s);
    auto* label = Child<QLabel>(*window, u"ItemProgressLabel"_s);
    QList<int> values;
    QStringList labels;
    QObject::connect(&controller, &TRunController::ItemProgress, window.get(), [&] {
        EXPECT_TRUE(bar->isVisible());
        // The bar's maximum is the job's row count.
        EXPECT_EQ(bar->maximum(), 11);
        values << bar->value();
        labels << label->text();
    });
    // On a timeout, the front end's messages are printed.
    ASSERT_TRUE(WaitForJobEnd(controller, [&] {
        Child<QPushButton>(*window, u"DownBabyBtn"_s)->click();
    })) << m_frontend.messages.join(u'\n').toStdString();
    const TJobSummary& summary = controller.LastSummary();
    EXPECT_EQ(summary.rowsWritten, 11) << RunLog(*window).toStdString();
    EXPECT_EQ(summary.itemsFailed, 0);
    // Every written row leaves the grid, so it is empty after the job.
    EXPECT_EQ(window->GridModel().rowCount(), 0);
    EXPECT_GT(QFileInfo(SaveFile(*window)).size(), 0);
    ASSERT_FALSE(values.isEmpty());
    // Each report's value is at least the one before, and the last is 11 of 11.
    EXPECT_TRUE(std::is_sorted(values.cbegin(), values.cend()));
    EXPECT_EQ(values.last(), 11);
    EXPECT_TRUE(labels.last().startsWith(u"已完成 11/11 个宝贝，失败 0 个，"_s))
        << labels.last().toStdString();
    // The end is said in the window, the bar gone.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(window->JobEndNotice().startsWith(u"下载宝贝完成：已保存 11 个宝贝，失败 0 个。"_s))
        << window->JobEndNotice().toStdString();
    // Closed fires only after the item job, as the finish task.
    EXPECT_TRUE(closed);
}

// The options page tests the App key pair at the gateway of the settings and says the result.
// The options page's login mode button opens the login window in its options mode.
TEST_F(AppMainWindowTest, LoginModeButtonOpensTheLoginOptions)
{
    // Nothing the browser asks for leaves the machine: its proxy refuses.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, 1));
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    auto* button = Child<QPushButton>(*window, u"LoginModeBtn"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    button->click();
    auto* login = window->findChild<TLoginWang_TbFrm*>();
    ASSERT_NE(login, nullptr);
    // The options page's button opens the window in options mode, not in block mode.
    EXPECT_EQ(login->Mode(), TLoginMode::Options);
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(login->windowTitle(), u"登陆模式选项"_s);
    // Opening it also puts the options explanation into Memo1.
    EXPECT_EQ(Child<QPlainTextEdit>(*window, u"Memo1"_s)->toPlainText(), LoginOptionsExplanation());
    login->close();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

// Every button of the options page is shown, and each option window opens with its caption.
TEST_F(AppMainWindowTest, EveryOptionsPageButtonIsShownAndOpensItsWindow)
{
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    const std::pair<const char16_t*, const char16_t*> captions[] = {
        {u"Button3", u"自定义字段"},
        {u"Button4", u"添加新的字段"},
        {u"DownImageBtn", u"宝贝描述图片 下载范围"},
        {u"DownImageBtn_Wap", u"手机端宝贝详情图片 下载范围"},
        {u"DownImageOptionBtn", u"宝贝描述图片 其它选项"},
        {u"DownImageOptionBtn_Wap", u"手机端宝贝详情图片 其它选项"},
        {u"SaveImageBtn", u"宝贝描述图片 保存选项"},
        {u"SaveImageBtn_Wap", u"手机端宝贝详情图片 保存选项"},
        {u"RenameImageBtn", u"宝贝描述图片 命名选项"},
        {u"RenameImageBtn_Wap", u"手机端宝贝详情图片 命名选项"},
        {u"DescFailOptionBtn", u"宝贝描述图片 下载失败选项"},
        {u"DescFailOptionBtn_Wap", u"手机端宝贝详情图片 下载失败选项"},
        {u"ReplaceOptionBtn", u"替换宝贝描述图片链接选项"},
        {u"ReplaceOptionBtn_Wap", u"替换手机端宝贝详情图片链接选项"},
        {u"DeleteImageBtn", u"宝贝描述图片 删除图片"},
        {u"btn1", u"手机端详情图片 删除图片"},
        {u"LogoFailOptionBtn", u"宝贝主图 下载选项"},
        {u"LogoOrderOptionBtn", u"宝贝主图 排序选项"},
        {u"RenameTbiBtn", u"宝贝主图 命名选项"},
        {u"Button2", u"下载宝贝基本价格(一口价/拍卖起拍价) 选项"},
        {u"Button7", u"修改价格（淘宝助理基本信息页面))"},
        {u"PriceBtn", u"修改销售属性价格（淘宝助理销售属性页面))"},
        {u"Button6", u"修改数量（淘宝助理基本信息页面))"},
        {u"NumberBtn", u"修改销售属性数量（淘宝助理销售属性页面))"},
        {u"SaleOptbtn", u"下载销售属性 选项"},
        {u"PropOptBtn", u"下载宝贝属性 选项"},
        {u"PropsFileOptBtn", u"下载宝贝属性文件 选项"},
        {u"SalePropOptBtn", u"下载销售属性文件 选项"},
        {u"bakBtn", u"添加备用App参数"},
        {u"btnOtherOption", u"宝贝描述其它选项设置"},
        {u"EditDescBtn", u"宝贝描述 批量编辑 模板选择"},
        {u"Button9", u"其它选项设置"},
        {u"Button5", u"设置代理服务器"},
    };
    // Every button in OptionButtons exists on the page and is not hidden.
    for (const TOptionButton& button : OptionButtons()) {
        const auto* control = Child<QPushButton>(*window, button.Name());
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->isHidden()) << button.Name().toStdString();
    }
    TOptionWindows& windows = window->OptionWindows();
    for (const auto& [name, caption] : captions) {
        const QString buttonName = QString::fromUtf16(name);
        SCOPED_TRACE(buttonName.toStdString());
        // The registry opens each window by its button's name and shows it. reject closes it
        // before the next window opens.
        TOptionWindow* opened = windows.Open(buttonName);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->windowTitle(), QString::fromUtf16(caption));
        EXPECT_TRUE(opened->isVisible());
        opened->reject();
    }

    // The page's button opens the same window the registry holds.
    Child<QPushButton>(*window, u"Button5"_s)->click();
    EXPECT_TRUE(windows.Window(u"Button5"_s)->isVisible());
    windows.Window(u"Button5"_s)->reject();
    // And the address box's menu opens the address list.
    auto* addressList = window->findChild<QAction*>(u"AddrMgrBMI"_s);
    ASSERT_NE(addressList, nullptr);
    EXPECT_TRUE(addressList->isVisible());
    addressList->trigger();
    // The address list window is kept in the same registry, under its own key.
    ASSERT_NE(windows.Window(kAddressListWindow.toString()), nullptr);
    EXPECT_EQ(windows.Window(kAddressListWindow.toString())->windowTitle(), u"淘宝地址列表管理"_s);
    EXPECT_TRUE(windows.Window(kAddressListWindow.toString())->isVisible());
}

TEST_F(AppMainWindowTest, OptionsPageTestsTheAppKeyPair)
{
    QString error;
    ASSERT_TRUE(m_market.Start(m_root, error, {u"--seed"_s, u"1"_s})) << error.toStdString();
    // The sample world's key pair at index 1, which the market's gateway accepts.
    const QString key = QString::fromLatin1(market::world::kWorldAppKeys[1].key);
    const QString secret = QString::fromLatin1(market::world::kWorldAppKeys[1].secret);
    WriteSettings([&](TSettings& settings) {
        // The gateway address is set so that the test reaches the sample market through its proxy.
        settings.SetText(TOption::ApiGateway, u"http://gw.api.taobao.com/router/rest"_s);
    });
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    auto* testButton = Child<QPushButton>(*window, u"TestBtn"_s);
    // Both boxes are checked, and the test button must be enabled after them.
    Child<QCheckBox>(*window, u"Chk_Props"_s)->setChecked(true);
    Child<QCheckBox>(*window, u"chk_TbInterface"_s)->setChecked(true);
    ASSERT_TRUE(testButton->isEnabled());
    Child<QLineEdit>(*window, u"Edt_Key"_s)->setText(key);
    Child<QLineEdit>(*window, u"Edt_Secret"_s)->setText(u"wrong"_s);
    // The answer comes later; the button waits for it.
    testButton->click();
    // The button stays disabled until the answer arrives, so a second test cannot start while one
    // is waiting.
    EXPECT_FALSE(testButton->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return testButton->isEnabled(); }));
    Child<QLineEdit>(*window, u"Edt_Secret"_s)->setText(secret);
    testButton->click();
    ASSERT_TRUE(WaitUntil([&] { return testButton->isEnabled(); }));
    // One message per test, in order: the wrong secret fails, and the right one passes.
    ASSERT_EQ(m_frontend.messages.size(), 2) << m_frontend.messages.join(u'\n').toStdString();
    EXPECT_TRUE(m_frontend.messages[0].startsWith(u"测试失败！"_s));
    EXPECT_TRUE(m_frontend.messages[1].startsWith(u"测试通过，可以正常使用！"_s));
    EXPECT_TRUE(testButton->isEnabled());
}

// A pair that fails its test at the item start hands over to the spare pairs, whose secrets
// the window's key pool reads from the settings' secret store.
TEST_F(AppMainWindowTest, ItemStartUsesTheSparePairsWhenTheMainPairFails)
{
    QString error;
    ASSERT_TRUE(m_market.Start(m_root, error, {u"--seed"_s, u"1"_s})) << error.toStdString();
    WriteSettings([&](TSettings& settings) {
        settings.SetText(TOption::ApiGateway, u"http://gw.api.taobao.com/router/rest"_s);
        settings.SetBool(TOption::Isproperty, true);
        settings.SetBool(TOption::IsTbInterface, true);
        settings.SetText(TOption::App_Key,
                         QString::fromLatin1(market::world::kWorldAppKeys[1].key));
        // The main pair has a wrong secret, so its test at the item start fails.
        settings.SetText(TOption::App_Secret, u"wrong"_s);
    });
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    // The spare pair is added to the store after the window opens; the key pool reads it when the
    // item job starts.
    ASSERT_TRUE(m_store.Keys()
                    .AddKey(QString::fromLatin1(market::world::kWorldAppKeys[2].key),
                            QString::fromLatin1(market::world::kWorldAppKeys[2].secret))
                    .Ok());
    TRunController& controller = window->Controller();
    Child<QComboBox>(*window, u"AddressCmb"_s)->setEditText(u"http://yaya.taobao.com/"_s);
    ASSERT_TRUE(
        WaitForJobEnd(controller, [&] { Child<QPushButton>(*window, u"DownListBtn"_s)->click(); }));
    ASSERT_TRUE(
        WaitForJobEnd(controller, [&] { Child<QPushButton>(*window, u"DownBabyBtn"_s)->click(); }));
    EXPECT_TRUE(RunLog(*window).contains(u"测试失败，将使用“备用参数”"_s))
        << RunLog(*window).toStdString();
    // With the spare pair all 11 items are written.
    EXPECT_EQ(controller.LastSummary().rowsWritten, 11);
}

TEST_F(AppMainWindowTest, ClosingDuringAJobAsksAndNoKeepsItRunning)
{
    ASSERT_TRUE(WriteShopPages(m_root, kHost, 2, 3));
    StartMarket();
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    window->show();
    TRunController& controller = window->Controller();
    Child<QComboBox>(*window, u"AddressCmb"_s)->setEditText(ShopSearchAddress(kHost, 1));
    bool closed = true;
    ASSERT_TRUE(WaitForJobEnd(controller, [&] {
        Child<QPushButton>(*window, u"DownListBtn"_s)->click();
        ASSERT_EQ(controller.State(), TRunState::Listing);
        // No leaves the job running and the window open.
        m_frontend.answer = TAnswer::No;
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(controller.State(), TRunState::Listing);
        ASSERT_EQ(m_frontend.questions.size(), 1);
        EXPECT_TRUE(m_frontend.questions.first().startsWith(u"程序正在下载，是否强制退出？"_s));
        m_frontend.answer = TAnswer::Yes;
        // Yes forces the close during the same call. The job then ends stopped, and the loop sees
        // JobEnded.
        closed = window->close();
    }));
    EXPECT_TRUE(closed);
    // The summary marks the job as stopped, not as completed.
    EXPECT_TRUE(controller.LastSummary().stopped);
    EXPECT_TRUE(RunLog(*window).contains(u"正在终止程序..."_s));
}

// With real-time display the grid shows the rows as they come; without it the grid is not read
// while the job runs, only at its end.
TEST_F(AppMainWindowTest, RealTimeDisplayDecidesWhetherTheGridFollowsTheJob)
{
    // Three pages of four items each give 12 rows.
    ASSERT_TRUE(WriteShopPages(m_root, kHost, 3, 4));
    StartMarket();
    for (const bool realTime : {true, false}) {
        SCOPED_TRACE(realTime);
        // Each round reopens and empties the store, so the second round starts from no rows.
        ASSERT_TRUE(m_store.Open().Ok());
        ASSERT_TRUE(m_store.List().ClearList().Ok());
        WriteSettings(
            [&](TSettings& settings) { settings.SetBool(TOption::RealTimeDisplay, realTime); });
        const std::unique_ptr<TMainFrm> window = OpenWindow();
        TRunController& controller = window->Controller();
        int readsWhileRunning = 0;
        bool running = false;
        // Each model reset is one read of the grid; only the resets while the state is not Idle
        // are counted.
        QObject::connect(&window->GridModel(), &QAbstractItemModel::modelReset, window.get(),
                         [&] { readsWhileRunning += running ? 1 : 0; });
        // The state signal keeps running up to date, so a reset at the job's end counts as after
        // it.
        QObject::connect(&controller, &TRunController::StateChanged, window.get(),
                         [&](TRunState state) { running = state != TRunState::Idle; });
        Child<QComboBox>(*window, u"AddressCmb"_s)->setEditText(ShopSearchAddress(kHost, 1));
        ASSERT_TRUE(WaitForJobEnd(controller,
                                  [&] { Child<QPushButton>(*window, u"DownListBtn"_s)->click(); }));
        if (realTime)
            EXPECT_GE(readsWhileRunning, 1);
        else
            EXPECT_EQ(readsWhileRunning, 0);
        EXPECT_EQ(window->GridModel().rowCount(), 12);
    }
}

// Lists a sample shop and saves a picture of the window beside the test program, for the
// documentation; its pixels are not checked.
TEST_F(AppMainWindowTest, ScreenshotAfterListingAShop)
{
    ASSERT_TRUE(WriteShopPages(m_root, kHost, 3, 8));
    StartMarket();
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    window->resize(1100, 760);
    window->show();
    Child<QComboBox>(*window, u"AddressCmb"_s)->setEditText(ShopSearchAddress(kHost, 1));
    ASSERT_TRUE(WaitForJobEnd(window->Controller(),
                              [&] { Child<QPushButton>(*window, u"DownListBtn"_s)->click(); }));
    // Three pages of eight items each give 24 rows.
    EXPECT_EQ(window->GridModel().rowCount(), 24);
    // Some rows claimed, as during an item job, to show their colour.
    ASSERT_EQ(m_store.List().TakeNextRow(SaveFile(*window), {}, kEndedRun).result,
              TTakeResult::Taken);
    ASSERT_TRUE(window->GridModel().Reload().Ok());
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(u"main_window.png"_s);
    ASSERT_TRUE(window->grab().save(path));
    std::printf("main window screenshot: %s\n", qPrintable(QDir::toNativeSeparators(path)));
    // And the options page, shown without changes (leaving it asks nothing).
    auto* pages = Child<QTabWidget>(*window, u"DownloadPGC"_s);
    // Page 1 of the download tabs is the options page.
    pages->setCurrentIndex(1);
    const QString optionsPath =
        QDir(QCoreApplication::applicationDirPath()).filePath(u"options_page.png"_s);
    ASSERT_TRUE(window->grab().save(optionsPath));
    std::printf("options page screenshot: %s\n", qPrintable(optionsPath));
    pages->setCurrentIndex(0);
    // Switching pages asks nothing, since no option was changed.
    EXPECT_TRUE(m_frontend.questions.isEmpty());
}

// Saves pictures of the option windows a seller opens most beside the test program, for the
// documentation; their pixels are not checked.
TEST_F(AppMainWindowTest, ScreenshotsOfTheOptionWindows)
{
    WriteSettings();
    const std::unique_ptr<TMainFrm> window = OpenWindow();
    window->show();
    const QDir folder(QCoreApplication::applicationDirPath());
    // Each window is opened through the registry, pictured and closed before the next.
    for (const QString& name : {u"Button7"_s, u"Button3"_s, u"RenameImageBtn"_s,
                                u"DownImageBtn"_s, u"Button5"_s}) {
        TOptionWindow* opened = window->OptionWindows().Open(name);
        ASSERT_NE(opened, nullptr) << name.toStdString();
        const QString path = folder.filePath(u"window_"_s + name + u".png"_s);
        ASSERT_TRUE(opened->grab().save(path)) << path.toStdString();
        std::printf("option window screenshot: %s\n", qPrintable(path));
        opened->reject();
    }
}

// ---- Tips windows ---------------------------------------------------------------------------

TEST(AppTipsWindowsTest, DataFormatTipsShowAndGiveTheChoice)
{
    TFakeFrontend frontend;
    struct TCase
    {
        int stored;
        int shown; // an unknown format shows the first
    };
    // Stored formats 0, 2 and 3 are shown as stored; 7 is outside the four choices and shows as 0.
    for (const TCase c : {TCase{0, 0}, TCase{2, 2}, TCase{3, 3}, TCase{7, 0}}) {
        SCOPED_TRACE(c.stored);
        TWelcome2TipsFrm tips(frontend, c.stored);
        EXPECT_EQ(tips.windowTitle(), u"温馨提示：请先选择软件下载的数据格式"_s);
        EXPECT_EQ(tips.DataFormat(), c.shown);
        EXPECT_FALSE(tips.DontRemindAgain());
        const QList<QRadioButton*> formats = tips.findChildren<QRadioButton*>();
        // The window offers exactly four format choices, and index 1 is clicked in every case.
        ASSERT_EQ(formats.size(), 4);
        formats[1]->click();
        EXPECT_EQ(tips.DataFormat(), 1);
        // The do-not-remind box starts unchecked, and one click sets it.
        tips.findChild<QCheckBox*>(u"Chk_Notice"_s)->click();
        EXPECT_TRUE(tips.DontRemindAgain());
    }
}

TEST(AppTipsWindowsTest, WelcomeTipsOpenTheHelpPages)
{
    TFakeFrontend frontend;
    TWelcomeTipsFrm tips(frontend);
    EXPECT_EQ(tips.windowTitle(), u"温馨提示"_s);
    // Only the buttons whose text ends with >> lead to help pages.
    for (QPushButton* button : tips.findChildren<QPushButton*>()) {
        if (button->text().endsWith(u">>"_s))
            button->click();
    }
    ASSERT_EQ(frontend.openedPages.size(), 2);
    // The two help buttons open different pages.
    EXPECT_NE(frontend.openedPages[0], frontend.openedPages[1]);
    EXPECT_FALSE(tips.DontRemindAgain());
}

TEST(AppTipsWindowsTest, CloseTipsGiveTheChoiceAndTheNotice)
{
    for (const bool minimise : {true, false}) {
        TCloseTipsFrm tips(minimise);
        EXPECT_EQ(tips.windowTitle(), u"关闭提示"_s);
        // The tray choice starts as the constructor's argument.
        EXPECT_EQ(tips.Answer().minimiseToTray, minimise);
        EXPECT_TRUE(tips.Answer().askAgain);
        // The window's only check box turns askAgain off.
        tips.findChild<QCheckBox*>()->click();
        EXPECT_FALSE(tips.Answer().askAgain);
    }
}

// ---- The desktop front end --------------------------------------------------------------------

// Clicks the button of the next message box once it shows, and notes its title and icon.
struct TBoxClicker
{
    QMessageBox::StandardButton button;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text{};

    // The zero-delay timer runs once the message box's own modal loop handles events, so it finds
    // the box that the next call shows. The ASSERTs inside only leave the lambda.
    void Arm()
    {
        QTimer::singleShot(0, qApp, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            icon = box->icon();
            text = box->text();
            ASSERT_NE(box->button(button), nullptr);
            box->button(button)->click();
        });
    }
};

// Help pages are the program's own: a help address of the windows and of the run controller
// opens the help window on its local page, links inside it are followed there, and a web link
// that cannot be opened says so in the window.
TEST(AppGuiFrontendTest, HelpAddressesOpenTheLocalPagesInTheHelpWindow)
{
    TGuiFrontend frontend;
    QList<QUrl> handedOver;
    // The opener records each address and reports that it could not open it.
    frontend.SetUrlOpener([&handedOver](const QUrl& url) {
        handedOver << url;
        return false;
    });
    struct TCase
    {
        QString address;
        QString page;
        QString holds;
    };
    const TCase cases[] = {
        {HelpPageAddress(u"/help/#QuickSteps"), u"qrc:/help/quick-steps.html"_s, u"简要操作步骤"_s},
        {HelpPageAddress(u"/help/"), u"qrc:/help/index.html"_s, u"ShopHarvest 帮助"_s},
        {AddressFormatHelpAddress(), u"qrc:/help/addresses.html"_s, u"http://s.taobao.com/"_s},
        {AppKeyHelpAddress(), u"qrc:/help/options.html#AppKey"_s, u"如何申请 App Key"_s},
        {HelpPageAddress(u"/help/TbVersion.asp"), u"qrc:/help/data-formats.html"_s,
         u"淘宝助理 V5.X"_s},
        {HelpPageAddress(u"/help/UnRegisterOLEDB.asp"), u"qrc:/help/index.html#ItemListFile"_s,
         u"DB1.MDB"_s},
    };
    // Each help address opens the help window on the listed local page, and the page text holds
    // the expected words.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        frontend.OpenPage(c.address);
        THelpFrm* help = frontend.HelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->CurrentPage().toString(), c.page);
        const auto* browser = help->findChild<QTextBrowser*>(u"HelpBrowser"_s);
        ASSERT_NE(browser, nullptr);
        EXPECT_TRUE(browser->toPlainText().contains(c.holds))
            << browser->toPlainText().toStdString();
    }
    // No help address reaches the desktop opener.
    EXPECT_TRUE(handedOver.isEmpty());

    THelpFrm* help = frontend.HelpWindow();
    auto* browser = help->findChild<QTextBrowser*>(u"HelpBrowser"_s);
    // A relative link is read against the current local help page.
    emit browser->anchorClicked(QUrl(u"quick-steps.html"_s));
    EXPECT_EQ(help->CurrentPage().toString(), u"qrc:/help/quick-steps.html"_s);
    EXPECT_TRUE(help->Notice().isEmpty());
    // A web link goes to the opener; as it fails, the window shows a notice instead of a box.
    emit browser->anchorClicked(QUrl(u"http://example.com/guide"_s));
    EXPECT_EQ(handedOver, QList<QUrl>{QUrl(u"http://example.com/guide"_s)});
    EXPECT_TRUE(help->Notice().startsWith(u"无法打开链接：http://example.com/guide"_s))
        << help->Notice().toStdString();
    help->close();
}

// The tips' help buttons lead into the help window.
TEST(AppGuiFrontendTest, WelcomeTipsOpenTheHelpWindow)
{
    TGuiFrontend frontend;
    // The opener fails every address, so only the help window can show the page.
    frontend.SetUrlOpener([](const QUrl&) { return false; });
    TWelcomeTipsFrm tips(frontend);
    for (QPushButton* button : tips.findChildren<QPushButton*>()) {
        if (button->text() == u"简要操作步骤>>"_s)
            button->click();
    }
    ASSERT_NE(frontend.HelpWindow(), nullptr);
    EXPECT_EQ(frontend.HelpWindow()->CurrentPage().toString(), u"qrc:/help/quick-steps.html"_s);
    frontend.HelpWindow()->close();
}

// A page that is no help page goes to the desktop; when nothing can open it, a box says so.
TEST(AppGuiFrontendTest, APageThatCannotOpenIsSaidInTheWindow)
{
    QWidget window;
    window.setWindowTitle(u"主窗口"_s);
    TGuiFrontend frontend;
    frontend.SetWindow(&window);
    QList<QUrl> handedOver;
    frontend.SetUrlOpener([&handedOver](const QUrl& url) {
        handedOver << url;
        return false;
    });
    const QString item = u"http://item.taobao.com/item.htm?id=7"_s;
    // Clicks OK on the box that opens when the page cannot be opened.
    TBoxClicker clicker{QMessageBox::Ok, {}};
    clicker.Arm();
    frontend.OpenPage(item);
    // The page is handed to the opener once. It fails, so an information box names the page.
    EXPECT_EQ(handedOver, QList<QUrl>{QUrl(item)});
    EXPECT_EQ(clicker.icon, QMessageBox::Information);
    EXPECT_TRUE(clicker.text.startsWith(u"无法打开网页："_s + item)) << clicker.text.toStdString();
    // An item page never opens the help window.
    EXPECT_EQ(frontend.HelpWindow(), nullptr);
}

// Every question box has the main window's title and the question icon.
TEST(AppGuiFrontendTest, BoxesCarryTheWindowCaptionAndGiveTheAnswer)
{
    QWidget window;
    window.setWindowTitle(u"主窗口"_s);
    TGuiFrontend frontend;
    frontend.SetWindow(&window);
    struct TCase
    {
        TQuestion buttons;
        QMessageBox::StandardButton clicked;
        TAnswer answer;
    };
    // The buttons map to answers: Ok gives TAnswer::Yes, and Cancel gives TAnswer::Cancel in both
    // sets.
    const TCase cases[] = {
        {TQuestion::YesNo, QMessageBox::Yes, TAnswer::Yes},
        {TQuestion::YesNo, QMessageBox::No, TAnswer::No},
        {TQuestion::YesNoCancel, QMessageBox::No, TAnswer::No},
        {TQuestion::YesNoCancel, QMessageBox::Cancel, TAnswer::Cancel},
        {TQuestion::OkCancel, QMessageBox::Ok, TAnswer::Yes},
        {TQuestion::OkCancel, QMessageBox::Cancel, TAnswer::Cancel},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.clicked));
        TBoxClicker clicker{c.clicked, {}};
        clicker.Arm();
        EXPECT_EQ(frontend.Ask(u"问题"_s, c.buttons), c.answer);
        EXPECT_EQ(clicker.title, u"主窗口"_s);
        EXPECT_EQ(clicker.icon, QMessageBox::Question);
    }
    // A plain message uses the same title with the information icon.
    TBoxClicker clicker{QMessageBox::Ok, {}};
    clicker.Arm();
    frontend.Inform(u"消息"_s);
    EXPECT_EQ(clicker.title, u"主窗口"_s);
    EXPECT_EQ(clicker.icon, QMessageBox::Information);
}

// ---- The program ----------------------------------------------------------------------------

// Without a display the program says so and points to the command line, instead of Qt's abort.
TEST(AppProgramTest, WithoutADisplayItSaysSoAndEnds)
{
    struct TCase
    {
        const char* name;
        QString display; // empty: none named
    };
    // The first case names no display. The second names one at which the program is expected to
    // find no server.
    const TCase cases[] = {{"none named", QString()}, {"one that does not answer", u":987"_s}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDataFolder home;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All display variables are removed, so only the case's own DISPLAY is left.
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        environment.remove(u"QT_QPA_PLATFORM"_s);
        if (!c.display.isEmpty())
            environment.insert(u"DISPLAY"_s, c.display);
        program.setProcessEnvironment(environment);
        // A fresh home folder for each case, so the run leaves no settings behind.
        program.start(QStringLiteral(SHOPHARVEST_APP_PATH), {u"--home"_s, home.Path()});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        // The program ends normally with exit code 1 and writes its explanation to standard error.
        EXPECT_EQ(program.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_TRUE(err.contains(u"no display was found"_s)) << err.toStdString();
        EXPECT_TRUE(err.contains(u"shopharvest-cli does the same jobs"_s)) << err.toStdString();
    }
}

TEST(AppProgramTest, HelpAndVersionAnswerWithoutADisplay)
{
    struct TCase
    {
        QString argument;
        QString begins;
    };
    const TCase cases[] = {{u"--help"_s, u"Usage: shopharvest"_s},
                           {u"--version"_s, u"shopharvest "_s}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        QProcess program;
        // No display is given, so these answers must come before any window is made.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        environment.remove(u"QT_QPA_PLATFORM"_s);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(SHOPHARVEST_APP_PATH), {c.argument});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        // Help and version print to standard output and exit with 0.
        EXPECT_EQ(program.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(c.begins)) << out.toStdString();
    }
}

} // namespace
