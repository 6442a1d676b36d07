/*
 * Tests what follows the end of a download job. TFinishTasks plays the chosen sound and then runs
 * the chosen task, either at once or after a countdown window; the task is quitting the program or
 * a system action such as power off or lock. Fakes of the system actions and sound player record
 * what they are asked. It also covers volume clamping in the media player and the login-manager
 * D-Bus method used for each action. TLogindSystemActions is driven against a fake login manager
 * served on a private peer-to-peer bus from its own thread. Finally, the sound-tip settings window
 * TFinishSoundFrm is tested with a real settings file.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>
#include <optional>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include "app/finish_tasks.h"
#include "app/finish_windows.h"
#include "app/scripted_file_chooser.h"
#include "app/sound_player.h"
#include "app/system_actions.h"
#include "common/fake_frontend.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "jobs/job.h"

using namespace Qt::StringLiterals;

namespace shopharvest {
namespace {

// Records the actions asked for; an action with a refusal text fails with it.
class TFakeSystemActions final : public TSystemActions
{
public:
    // Actions in the order they were asked, and for each refused action the error text it fails
    // with.
    QList<TSystemAction> performed;
    std::map<TSystemAction, QString> refusals;

    TStatus PowerOff() override { return Perform(TSystemAction::PowerOff); }
    TStatus Reboot() override { return Perform(TSystemAction::Reboot); }
    TStatus LogOff() override { return Perform(TSystemAction::LogOff); }
    TStatus Lock() override { return Perform(TSystemAction::Lock); }
    TStatus Suspend() override { return Perform(TSystemAction::Suspend); }
    TStatus Hibernate() override { return Perform(TSystemAction::Hibernate); }

private:
    // The action is recorded before the refusal check, so a refused action still shows in
    // performed.
    TStatus Perform(TSystemAction action)
    {
        performed << action;
        if (const auto refusal = refusals.find(action); refusal != refusals.end())
            return Fail(refusal->second);
        return {};
    }
};

// A player without an audio device: keeps what it was asked and plays what the test says.
class TFakeSoundPlayer final : public TSoundPlayer
{
public:
    // Counters and recorded arguments let tests count calls. The transport calls also update
    // state, which decides what the sound window's Play button does.
    QStringList played;
    int pauses = 0;
    int resumes = 0;
    int stops = 0;
    int releases = 0;
    QList<qint64> seeks;
    TPlayState state = TPlayState::Stopped;
    qint64 position = 0;
    qint64 duration = 0;
    int volume = kMaxVolume;

    void Play(const QString& path) override
    {
        played << path;
        state = TPlayState::Playing;
    }
    void Pause() override
    {
        ++pauses;
        state = TPlayState::Paused;
    }
    void Resume() override
    {
        ++resumes;
        state = TPlayState::Playing;
    }
    void Stop() override
    {
        ++stops;
        state = TPlayState::Stopped;
    }
    // Only records the request; the position stays wherever Advance last put it.
    void Seek(qint64 positionMs) override { seeks << positionMs; }
    qint64 Position() const override { return position; }
    qint64 Duration() const override { return duration; }
    void SetVolume(int value) override { volume = value; }
    int Volume() const override { return volume; }
    TPlayState State() const override { return state; }
    void Release() override
    {
        ++releases;
        state = TPlayState::Stopped;
    }

    // The sound has moved on, as the real player tells it.
    void Advance(qint64 positionMs, qint64 durationMs)
    {
        position = positionMs;
        duration = durationMs;
        emit DurationChanged(durationMs);
        emit PositionChanged(positionMs);
    }
};

// Lets windows closed with WA_DeleteOnClose go.
void DeleteClosedWindows()
{
    // Windows closed with WA_DeleteOnClose are only deleted through posted deferred-delete events.
    // Flushing them lets a QPointer to such a window turn null within the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts every visible countdown window among all top-level widgets, so one shown but not reported
// by TFinishTasks would still be caught.
int ShownCountdowns()
{
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<TFinishTipsFrm*>(widget) && widget->isVisible())
            ++shown;
    }
    return shown;
}

class FinishTasksTest : public ::testing::Test
{
protected:
    // Defaults for every test: no sound, no task, countdown on but with zero seconds. ChooseTask
    // overrides the last three.
    FinishTasksTest()
    {
        settings.SetBool(TOption::SoundTips, false);
        settings.SetInt(TOption::FinishTask, 0);
        settings.SetBool(TOption::LapseTips, true);
        settings.SetInt(TOption::LapseTime, 0);
    }
    // Deletes countdown windows closed during the test, so they cannot linger into the next test's
    // count.
    ~FinishTasksTest() override { DeleteClosedWindows(); }

    void ChooseTask(int task, bool lapseTips, int lapseTime)
    {
        settings.SetInt(TOption::FinishTask, task);
        settings.SetBool(TOption::LapseTips, lapseTips);
        settings.SetInt(TOption::LapseTime, lapseTime);
    }

    TSettings settings;
    test::TFakeFrontend frontend;
    TFakeSystemActions actions;
    TFakeSoundPlayer player;
    int quits = 0;
    // Declared after the settings, fakes and quit counter, so all of them exist when the
    // references are bound. The quit callback only counts.
    TFinishTasks tasks{settings, frontend, actions, player, [this] { ++quits; }};
};

TEST_F(FinishTasksTest, AStoppedJobNeverRunsItsTask)
{
    struct TCase
    {
        int task;
        bool lapseTips;
        int lapseTime;
    };
    // Covers tasks with and without a countdown; a job that did not complete normally must run
    // none of them and show no window.
    const TCase cases[] = {
        {1, false, 0}, {2, false, 0}, {3, true, 0}, {5, true, 10}, {6, false, 10}, {7, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.task);
        ChooseTask(c.task, c.lapseTips, c.lapseTime);
        tasks.OnItemJobEnded(false);
        EXPECT_TRUE(actions.performed.isEmpty());
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(tasks.CountdownWindow(), nullptr);
        EXPECT_EQ(ShownCountdowns(), 0);
    }
}

TEST_F(FinishTasksTest, NoTaskChosenDoesNothing)
{
    // Task 0 means no task, whatever the countdown settings say.
    ChooseTask(0, true, 10);
    tasks.OnItemJobEnded(true);
    EXPECT_TRUE(actions.performed.isEmpty());
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(tasks.CountdownWindow(), nullptr);
    EXPECT_TRUE(frontend.messages.isEmpty());
}

TEST_F(FinishTasksTest, WithoutACountdownTheTaskRunsAtOnce)
{
    struct TCase
    {
        const char* name;
        bool lapseTips;
        int lapseTime;
    };
    // A countdown is shown only when tips are on and the time is above zero. Otherwise task 5
    // locks at once.
    const TCase cases[] = {
        {"zero seconds", true, 0},
        {"countdown off", false, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        actions.performed.clear();
        ChooseTask(5, c.lapseTips, c.lapseTime);
        tasks.OnItemJobEnded(true);
        EXPECT_EQ(actions.performed, QList<TSystemAction>{TSystemAction::Lock});
        EXPECT_EQ(tasks.CountdownWindow(), nullptr);
        EXPECT_EQ(ShownCountdowns(), 0);
    }
}

TEST_F(FinishTasksTest, TasksMapToTheirSystemActions)
{
    struct TCase
    {
        int task;
        TSystemAction action;
        QString text;
    };
    const TCase cases[] = {
        {2, TSystemAction::PowerOff, u"关闭计算机"_s},
        {3, TSystemAction::Reboot, u"重启计算机"_s},
        {4, TSystemAction::LogOff, u"注销用户名"_s},
        {5, TSystemAction::Lock, u"锁定计算机"_s},
        {6, TSystemAction::Suspend, u"计算机待机"_s},
        {7, TSystemAction::Hibernate, u"计算机休眠"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.task);
        actions.performed.clear();
        ChooseTask(c.task, false, 0);
        tasks.OnItemJobEnded(true);
        EXPECT_EQ(actions.performed, QList<TSystemAction>{c.action});
        // FinishTaskText also supplies the task name shown in the countdown label.
        EXPECT_EQ(FinishTaskText(c.task), c.text);
    }
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(frontend.messages.isEmpty());
}

TEST_F(FinishTasksTest, TaskOneEndsTheProgramWithoutASystemAction)
{
    ChooseTask(1, false, 0);
    tasks.OnItemJobEnded(true);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(actions.performed.isEmpty());
}

TEST_F(FinishTasksTest, ARefusedActionIsToldWithItsReason)
{
    struct TCase
    {
        int task;
        TSystemAction action;
        QString message;
    };
    // Each refusal yields exactly one message, opening with the action's own sentence and carrying
    // the reason text from the failed call.
    const TCase cases[] = {
        {5, TSystemAction::Lock, u"无法锁定计算机！"_s},
        {6, TSystemAction::Suspend, u"无法待机计算机！"_s},
        {7, TSystemAction::Hibernate, u"无法休眠计算机！"_s},
        {2, TSystemAction::PowerOff, u"无法关闭计算机！"_s},
        {3, TSystemAction::Reboot, u"无法重启计算机！"_s},
        {4, TSystemAction::LogOff, u"无法注销用户！"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.task);
        frontend.messages.clear();
        actions.refusals = {{c.action, u"Access denied"_s}};
        ChooseTask(c.task, false, 0);
        tasks.OnItemJobEnded(true);
        ASSERT_EQ(frontend.messages.size(), 1);
        EXPECT_TRUE(frontend.messages.first().startsWith(c.message))
            << frontend.messages.first().toStdString();
        EXPECT_TRUE(frontend.messages.first().contains(u"Access denied"_s));
    }
}

TEST_F(FinishTasksTest, TheCountdownShowsTheTaskAndCountsDownBySeconds)
{
    // Task 2 with a three-second countdown. Tick is called directly instead of waiting for the
    // one-second timer: two ticks bring the label from 3 to 1, and nothing has run yet.
    ChooseTask(2, true, 3);
    tasks.OnItemJobEnded(true);
    TFinishTipsFrm* window = tasks.CountdownWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"操作提示"_s);
    EXPECT_EQ(window->findChild<QLabel*>(u"Tipslbl"_s)->text(),
              u"您预定的任务[关闭计算机]将会在"_s);
    QLabel* seconds = window->findChild<QLabel*>(u"LapseTimelbl"_s);
    EXPECT_EQ(seconds->text(), u"3"_s);
    EXPECT_TRUE(window->Timer().isActive());
    EXPECT_EQ(window->Timer().interval(), 1000);
    EXPECT_EQ(window->findChild<QPushButton*>(u"OKBtn"_s)->text(), u"立即执行"_s);
    EXPECT_EQ(window->findChild<QPushButton*>(u"CancelBtn"_s)->text(), u"停止执行"_s);

    window->Tick();
    window->Tick();
    EXPECT_EQ(seconds->text(), u"1"_s);
    EXPECT_TRUE(actions.performed.isEmpty());
}

TEST_F(FinishTasksTest, TheCountdownReachingZeroRunsTheTaskOnce)
{
    // With two seconds, the second Tick reaches zero: the task runs once, the timer stops and the
    // window hides. A further Tick runs nothing more.
    ChooseTask(6, true, 2);
    tasks.OnItemJobEnded(true);
    // A QPointer lets the test see the window's deletion after it closes itself.
    QPointer<TFinishTipsFrm> window = tasks.CountdownWindow();
    ASSERT_NE(window, nullptr);
    window->Tick();
    EXPECT_TRUE(actions.performed.isEmpty());
    window->Tick();
    EXPECT_EQ(actions.performed, QList<TSystemAction>{TSystemAction::Suspend});
    EXPECT_FALSE(window->Timer().isActive());
    EXPECT_FALSE(window->isVisible());
    window->Tick(); // a late timer step after the end runs nothing more
    DeleteClosedWindows();
    EXPECT_TRUE(window.isNull());
    // TFinishTasks must not keep handing out the deleted window.
    EXPECT_EQ(tasks.CountdownWindow(), nullptr);
    EXPECT_EQ(actions.performed.size(), 1);
}

TEST_F(FinishTasksTest, TheCountdownEndsByTheUsersChoice)
{
    struct TCase
    {
        const char* name;
        std::function<void(TFinishTipsFrm&)> choose;
        bool runs;
    };
    // Only "run now" performs the action. Stop and the close box cancel it. In all three cases the
    // timer stops and the window is deleted, without quitting or messages.
    const TCase cases[] = {
        {"run now", [](TFinishTipsFrm& w) { w.findChild<QPushButton*>(u"OKBtn"_s)->click(); },
         true},
        {"stop", [](TFinishTipsFrm& w) { w.findChild<QPushButton*>(u"CancelBtn"_s)->click(); },
         false},
        {"close box", [](TFinishTipsFrm& w) { w.close(); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        actions.performed.clear();
        ChooseTask(7, true, 10);
        tasks.OnItemJobEnded(true);
        QPointer<TFinishTipsFrm> window = tasks.CountdownWindow();
        ASSERT_NE(window, nullptr);
        c.choose(*window);
        EXPECT_EQ(actions.performed.size(), c.runs ? 1 : 0);
        EXPECT_FALSE(window->Timer().isActive());
        DeleteClosedWindows();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(quits, 0);
        EXPECT_TRUE(frontend.messages.isEmpty());
    }
}

TEST_F(FinishTasksTest, TheSoundTipPlaysWhenOnWithAFile)
{
    struct TCase
    {
        const char* name;
        bool soundTips;
        QString path;
        bool completedNormally;
        QStringList played;
    };
    // The sound plays even for a stopped job. The path is trimmed, and an empty or blank path
    // plays nothing. The default task 0 keeps system actions out of it.
    const TCase cases[] = {
        {"on", true, u"/snd/done.wav"_s, true, {u"/snd/done.wav"_s}},
        {"on, stopped job", true, u"/snd/done.wav"_s, false, {u"/snd/done.wav"_s}},
        {"trimmed", true, u"  /snd/done.wav \t"_s, true, {u"/snd/done.wav"_s}},
        {"off", false, u"/snd/done.wav"_s, true, {}},
        {"empty path", true, QString(), true, {}},
        {"blank path", true, u"   "_s, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        player.played.clear();
        settings.SetBool(TOption::SoundTips, c.soundTips);
        settings.SetText(TOption::SoundPath, c.path);
        tasks.OnItemJobEnded(c.completedNormally);
        EXPECT_EQ(player.played, c.played);
    }
}

TEST_F(FinishTasksTest, TheSoundStartsBeforeTheTask)
{
    settings.SetBool(TOption::SoundTips, true);
    settings.SetText(TOption::SoundPath, u"/snd/done.wav"_s);
    ChooseTask(1, false, 0);
    qsizetype playedAtQuit = -1;
    // A separate TFinishTasks whose quit callback notes how many sounds had been played when it
    // ran; 1 shows the sound was started first.
    TFinishTasks closing(settings, frontend, actions, player,
                         [&] { playedAtQuit = player.played.size(); });
    closing.OnItemJobEnded(true);
    EXPECT_EQ(playedAtQuit, 1);
}

TEST_F(FinishTasksTest, OnlyAnItemJobsEndIsFollowed)
{
    settings.SetBool(TOption::SoundTips, true);
    settings.SetText(TOption::SoundPath, u"/snd/done.wav"_s);
    ChooseTask(5, false, 0);
    struct TCase
    {
        const char* name;
        bool itemJob;
        bool completedNormally;
        int played;
        int performed;
    };
    // OnJobEnded ignores a job that is not an item job, sound included. A stopped item job gets
    // the sound but not the task.
    const TCase cases[] = {
        {"list job", false, false, 0, 0},
        {"stopped item job", true, false, 1, 0},
        {"item job", true, true, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        player.played.clear();
        actions.performed.clear();
        TJobSummary summary;
        summary.itemJob = c.itemJob;
        summary.completedNormally = c.completedNormally;
        tasks.OnJobEnded(summary);
        EXPECT_EQ(player.played.size(), c.played);
        EXPECT_EQ(actions.performed.size(), c.performed);
    }
}

// Before any sound the transport calls must be harmless and the position and duration read zero.
// The volume is kept even without a sound and clamped to 0 through kMaxVolume.
TEST(SoundPlayerTest, BeforeTheFirstSoundNothingIsPlayedAndTheVolumeIsKept)
{
    TMediaSoundPlayer player;
    player.Pause();
    player.Resume();
    player.Stop();
    player.Seek(1000);
    player.Release();
    EXPECT_EQ(player.State(), TSoundPlayer::TPlayState::Stopped);
    EXPECT_EQ(player.Position(), 0);
    EXPECT_EQ(player.Duration(), 0);
    player.SetVolume(4000);
    EXPECT_EQ(player.Volume(), 4000);
    player.SetVolume(20000);
    EXPECT_EQ(player.Volume(), TSoundPlayer::kMaxVolume);
    player.SetVolume(-1);
    EXPECT_EQ(player.Volume(), 0);
}

TEST(SoundPlayerTest, TheVolumeBarMapsOntoTheOutputVolume)
{
    struct TCase
    {
        int volume;
        float output;
    };
    // The mapping is linear with clamping: 2500 gives 0.25, and values outside 0 to 10000 are held
    // at the ends.
    const TCase cases[] = {{0, 0.0f}, {2500, 0.25f}, {10000, 1.0f}, {-5, 0.0f}, {20000, 1.0f}};
    for (const TCase& c : cases)
        EXPECT_FLOAT_EQ(OutputVolume(c.volume), c.output) << c.volume;
}

TEST(SystemActionsTest, EachActionCallsItsLoginManagerMethod)
{
    struct TCase
    {
        TSystemAction action;
        bool onSession;
        QString method;
    };
    // PowerOff, Reboot, Suspend and Hibernate go to the manager object. LogOff and Lock go to a
    // session object, with LogOff sent as Terminate.
    const TCase cases[] = {
        {TSystemAction::PowerOff, false, u"PowerOff"_s},
        {TSystemAction::Reboot, false, u"Reboot"_s},
        {TSystemAction::LogOff, true, u"Terminate"_s},
        {TSystemAction::Lock, true, u"Lock"_s},
        {TSystemAction::Suspend, false, u"Suspend"_s},
        {TSystemAction::Hibernate, false, u"Hibernate"_s},
    };
    for (const TCase& c : cases) {
        const TLogindCall call = LogindCallOf(c.action);
        EXPECT_EQ(call.onSession, c.onSession) << c.method.toStdString();
        EXPECT_EQ(call.method, c.method);
    }
}

TEST(SystemActionsTest, WithoutABusEveryActionFailsWithAReason)
{
    // A connection that never connected: what a machine without a system bus gives.
    TLogindSystemActions actions(QDBusConnection(u"shopharvest-no-bus"_s), QString(), 1);
    for (TSystemAction action :
         {TSystemAction::PowerOff, TSystemAction::Reboot, TSystemAction::LogOff,
          TSystemAction::Lock, TSystemAction::Suspend, TSystemAction::Hibernate}) {
        const TStatus done = PerformSystemAction(actions, action);
        EXPECT_FALSE(done.Ok()) << static_cast<int>(action);
        EXPECT_FALSE(done.ErrorText().isEmpty());
    }
}

// A login manager on a private peer-to-peer D-Bus connection, served from its own thread so
// that the main thread's blocking calls are answered. It keeps every call it was asked, and
// refuses the methods named in refused as a policy without a password would.
class TFakeLogind final : public QObject
{
    Q_OBJECT

public:
    // Shared by the test thread and the service thread; the mutex guards every field.
    struct TState
    {
        QMutex mutex;
        QStringList calls;
        QStringList refused;
        QMap<uint, QString> sessionOfPid;

        // Runs on the service thread; false when the call is refused.
        bool Record(const QString& call, const QString& method)
        {
            const QMutexLocker lock(&mutex);
            calls << call;
            return !refused.contains(method);
        }
    };

    // Moved to the thread before it starts, so queued calls to this object and the server's
    // signals run on m_thread. The main thread's blocking D-Bus calls are then answered instead of
    // waiting on themselves.
    TFakeLogind()
    {
        moveToThread(&m_thread);
        m_thread.start();
    }
    // QDBusServer and the registered objects live on the service thread, so Shut runs there
    // through a blocking queued call. Only then is the thread stopped.
    ~TFakeLogind() override
    {
        QMetaObject::invokeMethod(
            this, [this] { Shut(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // A client connection to the fake; not connected when it could not be set up.
    QDBusConnection Connect(const QString& name)
    {
        QString address;
        QMetaObject::invokeMethod(
            this, [this, &address] { address = Listen(); }, Qt::BlockingQueuedConnection);
        QDBusConnection connection = QDBusConnection::connectToPeer(address, name);
        // The objects are registered on the service thread once the peer is accepted.
        if (!m_registered.tryAcquire(1, 10000))
            return QDBusConnection(name + u"-failed"_s);
        return connection;
    }

    QStringList Calls()
    {
        // Returns a copy taken under the lock, since the service thread may still be appending.
        const QMutexLocker lock(&m_state.mutex);
        return m_state.calls;
    }
    void Refuse(const QString& method)
    {
        const QMutexLocker lock(&m_state.mutex);
        m_state.refused << method;
    }
    void AddSession(uint pid, const QString& session)
    {
        const QMutexLocker lock(&m_state.mutex);
        m_state.sessionOfPid.insert(pid, session);
    }

private:
    QString Listen();
    void Shut()
    {
        // The objects are deleted before the server that accepted their connection.
        m_objects.clear();
        m_server.reset();
    }

    // m_server and m_objects are emptied by Shut before the thread stops, so their member
    // destructors have nothing left to delete.
    QThread m_thread;
    TState m_state;
    QSemaphore m_registered;
    std::unique_ptr<QDBusServer> m_server;
    std::vector<std::unique_ptr<QObject>> m_objects;
};

// Its public slots are exported as methods of the manager interface; QDBusContext supplies
// sendErrorReply for refusals.
class TFakeLogindManager final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit TFakeLogindManager(TFakeLogind::TState& state) : m_state(state) {}

public slots:
    // interactive is recorded as a suffix. The expected calls have no suffix, so
    // TLogindSystemActions must send false.
    void PowerOff(bool interactive) { Act(u"PowerOff"_s, interactive); }
    void Reboot(bool interactive) { Act(u"Reboot"_s, interactive); }
    void Suspend(bool interactive) { Act(u"Suspend"_s, interactive); }
    void Hibernate(bool interactive) { Act(u"Hibernate"_s, interactive); }
    // Returns a session path for any id without checking that the session exists.
    QDBusObjectPath GetSession(const QString& id)
    {
        m_state.Record(u"GetSession "_s + id, u"GetSession"_s);
        return QDBusObjectPath(u"/org/freedesktop/login1/session/"_s + id);
    }
    // Record takes and releases the mutex before the lookup locks it again; QMutex is not
    // recursive, so the lock at the lookup must not be held across Record. An unknown PID gets a
    // NoSessionForPID error; the test with PID 99 expects the actions to fall back to the "auto"
    // session after it.
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        m_state.Record(u"GetSessionByPID "_s + QString::number(pid), u"GetSessionByPID"_s);
        const QMutexLocker lock(&m_state.mutex);
        if (!m_state.sessionOfPid.contains(pid)) {
            sendErrorReply(u"org.freedesktop.login1.NoSessionForPID"_s,
                           u"PID does not belong to any known session"_s);
            return {};
        }
        return QDBusObjectPath(u"/org/freedesktop/login1/session/"_s + m_state.sessionOfPid[pid]);
    }

private:
    // A refused method answers AccessDenied with "Permission denied", the text the refusal test
    // looks for in the error.
    void Act(const QString& method, bool interactive)
    {
        if (!m_state.Record(method + (interactive ? u" interactive"_s : QString()), method))
            sendErrorReply(QDBusError::AccessDenied, u"Permission denied"_s);
    }

    TFakeLogind::TState& m_state;
};

// One object per session id; its calls are recorded as "id.Method".
class TFakeLogindSession final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")

public:
    TFakeLogindSession(TFakeLogind::TState& state, QString name)
        : m_state(state), m_name(std::move(name))
    {}

public slots:
    void Lock() { Act(u"Lock"_s); }
    void Terminate() { Act(u"Terminate"_s); }

private:
    void Act(const QString& method)
    {
        if (!m_state.Record(m_name + u'.' + method, method))
            sendErrorReply(QDBusError::AccessDenied, u"Permission denied"_s);
    }

    TFakeLogind::TState& m_state;
    QString m_name;
};

// Runs on the service thread. Anonymous authentication lets the client connect without
// credentials. Each accepted peer gets the manager and sessions c3, c7 and auto. They are kept in
// m_objects because registering does not hand them over, and the semaphore is released last so
// Connect returns only once all paths exist.
QString TFakeLogind::Listen()
{
    m_server = std::make_unique<QDBusServer>();
    m_server->setAnonymousAuthenticationAllowed(true);
    connect(m_server.get(), &QDBusServer::newConnection, this, [this](const QDBusConnection& peer) {
        QDBusConnection connection = peer;
        auto manager = std::make_unique<TFakeLogindManager>(m_state);
        connection.registerObject(u"/org/freedesktop/login1"_s, manager.get(),
                                  QDBusConnection::ExportAllSlots);
        m_objects.push_back(std::move(manager));
        for (const QString& session : {u"c3"_s, u"c7"_s, u"auto"_s}) {
            auto object = std::make_unique<TFakeLogindSession>(m_state, session);
            connection.registerObject(u"/org/freedesktop/login1/session/"_s + session, object.get(),
                                      QDBusConnection::ExportAllSlots);
            m_objects.push_back(std::move(object));
        }
        m_registered.release();
    });
    return m_server->address();
}

TEST(LogindSystemActionsTest, CallsTheLoginManagerAndItsSessions)
{
    struct TCase
    {
        const char* name;
        TSystemAction action;
        QString sessionId;
        uint pid;
        QStringList calls;
    };
    // A named session id is looked up with GetSession. An empty id makes the actions ask
    // GetSessionByPID, where PID 4242 maps to c7.
    const TCase cases[] = {
        {"power off", TSystemAction::PowerOff, u"c3"_s, 4242, {u"PowerOff"_s}},
        {"reboot", TSystemAction::Reboot, u"c3"_s, 4242, {u"Reboot"_s}},
        {"suspend", TSystemAction::Suspend, u"c3"_s, 4242, {u"Suspend"_s}},
        {"hibernate", TSystemAction::Hibernate, u"c3"_s, 4242, {u"Hibernate"_s}},
        {"lock the named session",
         TSystemAction::Lock,
         u"c3"_s,
         4242,
         {u"GetSession c3"_s, u"c3.Lock"_s}},
        {"log off the process's session",
         TSystemAction::LogOff,
         QString(),
         4242,
         {u"GetSessionByPID 4242"_s, u"c7.Terminate"_s}},
        {"lock outside a session",
         TSystemAction::Lock,
         QString(),
         99,
         {u"GetSessionByPID 99"_s, u"auto.Lock"_s}},
    };
    // Gives each peer connection a new name, since a name still in use would reuse the old
    // connection.
    int connections = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeLogind logind;
        logind.AddSession(4242, u"c7"_s);
        const QString name = u"shopharvest-fake-logind-"_s + QString::number(++connections);
        QDBusConnection bus = logind.Connect(name);
        ASSERT_TRUE(bus.isConnected());
        TLogindSystemActions actions(bus, c.sessionId, c.pid);
        const TStatus done = PerformSystemAction(actions, c.action);
        EXPECT_TRUE(done.Ok()) << done.ErrorText().toStdString();
        EXPECT_EQ(logind.Calls(), c.calls);
        // Closes this case's connection before the fake is destroyed at the end of the pass.
        QDBusConnection::disconnectFromPeer(name);
    }
}

TEST(LogindSystemActionsTest, ARefusalCarriesTheSystemsReason)
{
    // Refuses one manager method and one session method, so both error paths are checked to carry
    // the reply's message.
    for (const auto& [action, method] : {std::pair{TSystemAction::Suspend, u"Suspend"_s},
                                         std::pair{TSystemAction::Lock, u"Lock"_s}}) {
        SCOPED_TRACE(method.toStdString());
        TFakeLogind logind;
        logind.Refuse(method);
        const QString name = u"shopharvest-refusing-logind-"_s + method;
        QDBusConnection bus = logind.Connect(name);
        ASSERT_TRUE(bus.isConnected());
        TLogindSystemActions actions(bus, u"c3"_s, 1);
        const TStatus done = PerformSystemAction(actions, action);
        EXPECT_FALSE(done.Ok());
        EXPECT_TRUE(done.ErrorText().contains(u"Permission denied"_s))
            << done.ErrorText().toStdString();
        QDBusConnection::disconnectFromPeer(name);
    }
}

class FinishSoundFrmTest : public ::testing::Test
{
protected:
    // settingsFile is built after folder, which is declared first, so the temporary folder exists
    // for the settings and secrets files.
    FinishSoundFrmTest()
        : settingsFile(folder.path(), MakeFileSecretStore(folder.filePath(u"secrets.json"_s)))
    {}

    // Stores a SoundPath in the settings file, and another one in the program's settings.
    void StoreSoundPath(const QString& stored)
    {
        TSettings onDisk;
        onDisk.SetText(TOption::SoundPath, stored);
        ASSERT_TRUE(settingsFile.Save(onDisk).Ok());
        settings.SetText(TOption::SoundPath, u"/in/memory.wav"_s);
    }

    // Created on first use, so a test can prepare the settings and their file before the
    // constructor reads them.
    TFinishSoundFrm& Window()
    {
        if (!window) {
            window = std::make_unique<TFinishSoundFrm>(settings, settingsFile, frontend, chooser,
                                                       player);
            window->show();
        }
        return *window;
    }
    template <typename T> T* Child(const QString& name) { return Window().findChild<T*>(name); }
    void Click(const QString& button) { Child<QPushButton>(button)->click(); }
    QString Box() { return Child<QLineEdit>(u"edtSoundPath"_s)->text(); }

    QTemporaryDir folder;
    TSettingsFile settingsFile;
    TSettings settings;
    test::TFakeFrontend frontend;
    TScriptedFileChooser chooser;
    TFakeSoundPlayer player;
    std::unique_ptr<TFinishSoundFrm> window;
};

TEST_F(FinishSoundFrmTest, ShowsItsControls)
{
    EXPECT_EQ(Window().windowTitle(), u"下载宝贝完成声音提示"_s);
    // The & marks each caption's keyboard mnemonic.
    const std::pair<const char16_t*, const char16_t*> buttons[] = {
        {u"btnBrowse", u"&B浏览"},
        {u"btnSave", u"&S保  存"},
        {u"btnExit", u"&T退  出"},
        {u"btnHelp", u"&H帮  助"},
    };
    for (const auto& [name, caption] : buttons) {
        QPushButton* button = Child<QPushButton>(QString::fromUtf16(name));
        ASSERT_NE(button, nullptr) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(button->text(), QString::fromUtf16(caption));
    }
    for (const char16_t* name : {u"btnPlay", u"btnPause", u"btnStop"})
        EXPECT_NE(Child<QPushButton>(QString::fromUtf16(name)), nullptr);
    QSlider* volume = Child<QSlider>(u"VolumeBar"_s);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->minimum(), 0);
    EXPECT_EQ(volume->maximum(), 10000);
    EXPECT_NE(Child<QSlider>(u"PositionBar"_s), nullptr);
}

TEST_F(FinishSoundFrmTest, ShowsTheStoredSoundFile)
{
    // The window shows the path from the settings file, not the one held in memory.
    StoreSoundPath(u"/stored/tada.wav"_s);
    EXPECT_EQ(Box(), u"/stored/tada.wav"_s);
    EXPECT_TRUE(frontend.messages.isEmpty());
}

TEST_F(FinishSoundFrmTest, AnUnreadableSettingsFileIsToldAndTheProgramsValueShown)
{
    // A folder where the settings file should be cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(settingsFile.FilePath()));
    settings.SetText(TOption::SoundPath, u"/in/memory.wav"_s);
    EXPECT_EQ(Box(), u"/in/memory.wav"_s);
    ASSERT_FALSE(frontend.messages.isEmpty());
    EXPECT_TRUE(frontend.messages.last().startsWith(kLoadSettingsFailedText));
}

TEST_F(FinishSoundFrmTest, BrowsePlaysTheChosenFile)
{
    StoreSoundPath(u"/stored/tada.wav"_s);
    chooser.answers = {u"/chosen/bell.mp3"_s};
    Click(u"btnBrowse"_s);
    // The box shows the chosen path with native separators, while the player gets it unchanged.
    // The dialog starts in the stored file's folder.
    EXPECT_EQ(Box(), QDir::toNativeSeparators(u"/chosen/bell.mp3"_s));
    EXPECT_EQ(player.played, QStringList{u"/chosen/bell.mp3"_s});
    EXPECT_EQ(chooser.initialPaths, QStringList{u"/stored"_s});

    // Cancelling leaves the box as it was and plays nothing.
    chooser.answers = {QString()}; // cancelled
    Click(u"btnBrowse"_s);
    EXPECT_EQ(Box(), QDir::toNativeSeparators(u"/chosen/bell.mp3"_s));
    EXPECT_EQ(player.played.size(), 1);
}

TEST_F(FinishSoundFrmTest, PlayResumesPlaysTheBoxOrAsksForAFile)
{
    struct TCase
    {
        const char* name;
        TSoundPlayer::TPlayState state;
        QString box;
        QStringList played;
        int resumes;
        int dialogs;
    };
    // Play resumes a paused sound. Otherwise it plays the trimmed box path, restarting even while
    // something plays. A blank box opens the file dialog instead, counted by its caption.
    const TCase cases[] = {
        {"paused", TSoundPlayer::TPlayState::Paused, u"/a.wav"_s, {}, 1, 0},
        {"a file", TSoundPlayer::TPlayState::Stopped, u" /a.wav "_s, {u"/a.wav"_s}, 0, 0},
        {"playing", TSoundPlayer::TPlayState::Playing, u"/a.wav"_s, {u"/a.wav"_s}, 0, 0},
        {"no file", TSoundPlayer::TPlayState::Stopped, u"  "_s, {}, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        player.played.clear();
        player.resumes = 0;
        chooser.captions.clear();
        player.state = c.state;
        Child<QLineEdit>(u"edtSoundPath"_s)->setText(c.box);
        Click(u"btnPlay"_s);
        EXPECT_EQ(player.played, c.played);
        EXPECT_EQ(player.resumes, c.resumes);
        EXPECT_EQ(chooser.captions.size(), c.dialogs);
    }
}

TEST_F(FinishSoundFrmTest, PauseStopAndVolumeReachThePlayer)
{
    Click(u"btnPause"_s);
    Click(u"btnStop"_s);
    Child<QSlider>(u"VolumeBar"_s)->setValue(2500);
    EXPECT_EQ(player.pauses, 1);
    EXPECT_EQ(player.stops, 1);
    EXPECT_EQ(player.volume, 2500);
}

TEST_F(FinishSoundFrmTest, ThePositionBarFollowsTheSound)
{
    Window();
    // 61,000 ms shows as 0:01:01, and 3,723,000 ms, which is 3,723 s, as 1:02:03. The bar takes
    // the duration as its maximum.
    player.Advance(61'000, 3'723'000);
    QSlider* bar = Child<QSlider>(u"PositionBar"_s);
    EXPECT_EQ(bar->maximum(), 3'723'000);
    EXPECT_EQ(bar->value(), 61'000);
    EXPECT_EQ(Child<QLabel>(u"PositionLbl"_s)->text(),
              u"当前位置: 0:01:01      持续时间: 1:02:03"_s);
    // Moves made for the player's updates do not seek; a user step on the bar sends exactly one
    // seek.
    EXPECT_TRUE(player.seeks.isEmpty()); // the bar's own moves are not sent back
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(player.seeks.size(), 1);
}

TEST_F(FinishSoundFrmTest, SaveStoresTheFileAndCloses)
{
    // Save writes the box into both the program's settings and the file, reports success, hides
    // the window and releases the player.
    StoreSoundPath(u"/stored/tada.wav"_s);
    Child<QLineEdit>(u"edtSoundPath"_s)->setText(u"/new/chime.wav"_s);
    Click(u"btnSave"_s);
    EXPECT_EQ(settings.Text(TOption::SoundPath), u"/new/chime.wav"_s);
    TSettings reread;
    ASSERT_TRUE(settingsFile.Load(reread).Ok());
    EXPECT_EQ(reread.Text(TOption::SoundPath), u"/new/chime.wav"_s);
    EXPECT_EQ(frontend.messages, QStringList{kSaveSettingsDoneText.toString()});
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(player.releases, 1);
}

TEST_F(FinishSoundFrmTest, AFailedSaveIsToldAndTheWindowCloses)
{
    StoreSoundPath(u"/stored/tada.wav"_s);
    Window();
    // The settings file cannot be replaced once its place is taken by a folder.
    ASSERT_TRUE(QFile::remove(settingsFile.FilePath()));
    ASSERT_TRUE(QDir().mkpath(settingsFile.FilePath()));
    Click(u"btnSave"_s);
    ASSERT_FALSE(frontend.messages.isEmpty());
    EXPECT_TRUE(frontend.messages.last().startsWith(kSaveSettingsFailedText));
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(FinishSoundFrmTest, ExitAndTheCloseBoxGiveThePlayerBack)
{
    // Exit and the close box each release the player once. Without saving, SoundPath keeps its
    // default.
    Click(u"btnExit"_s);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(player.releases, 1);
    Window().show();
    Window().close();
    EXPECT_EQ(player.releases, 2);
    EXPECT_EQ(settings.Text(TOption::SoundPath), TSettings().Text(TOption::SoundPath));
}

TEST_F(FinishSoundFrmTest, HelpOpensTheSoundTipPage)
{
    Click(u"btnHelp"_s);
    ASSERT_EQ(frontend.openedPages.size(), 1);
    // The help page is opened at the sound-tip section's anchor.
    EXPECT_TRUE(frontend.openedPages.first().endsWith(u"#DownloadcompleteSoundtips"_s));
}

TEST_F(FinishSoundFrmTest, APlayerFailureIsTold)
{
    Window();
    // The player's failure text reaches the user unchanged.
    emit player.Failed(u"无法播放声音文件“/x.wav”：not found"_s);
    EXPECT_EQ(frontend.messages, QStringList{u"无法播放声音文件“/x.wav”：not found"_s});
}

} // namespace
} // namespace shopharvest

#include "finish_tasks_test.moc"
