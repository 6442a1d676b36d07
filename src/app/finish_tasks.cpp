/*
 * Runs what follows the end of an item job. TFinishTasks reads the sound and task settings at each
 * end, plays the sound tip, and then runs the task at once or shows a TFinishTipsFrm countdown
 * whose accepted signal runs it. RunTask treats closing the program (the quit callback) apart from
 * system actions. System actions go through PerformSystemAction, and each has its own refusal
 * text. The countdown is held by a QPointer, which reads null once the window has deleted itself.
 */
#include "app/finish_tasks.h"

#include <array>

#include <QWidget>

#include "app/finish_windows.h"
#include "app/sound_player.h"
#include "app/system_actions.h"
#include "config/settings.h"
#include "jobs/frontend.h"
#include "jobs/job.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// Indexed by task number in TFinishTask order; index 0 is the "not chosen" entry and is never run.
constexpr std::array<QStringView, kFinishTaskCount> kTaskTexts = {
    u"未选择",     u"自动关闭软件", u"关闭计算机", u"重启计算机",
    u"注销用户名", u"锁定计算机",   u"计算机待机", u"计算机休眠",
};

struct TActionOfTask
{
    TSystemAction action;
    QStringView refusedText; // what the user is told when the system refuses
};

// Tasks 2 to 7. A refused shut-down, restart or log-off is told as well: leaving it silent
// would let the user believe the computer is going down.
TActionOfTask ActionOfTask(TFinishTask task)
{
    switch (task) {
    case TFinishTask::PowerOff:
        return {TSystemAction::PowerOff, u"无法关闭计算机！"};
    case TFinishTask::Reboot:
        return {TSystemAction::Reboot, u"无法重启计算机！"};
    case TFinishTask::LogOff:
        return {TSystemAction::LogOff, u"无法注销用户！"};
    case TFinishTask::Lock:
        return {TSystemAction::Lock, u"无法锁定计算机！"};
    case TFinishTask::Suspend:
        return {TSystemAction::Suspend, u"无法待机计算机！"};
    case TFinishTask::Hibernate:
    // The default also catches values outside 2 to 7, which would then run as hibernation; RunTask
    // only passes 2 to 7.
    default:
        return {TSystemAction::Hibernate, u"无法休眠计算机！"};
    }
}

} // namespace

QString FinishTaskText(int task)
{
    // Both negative and too-large numbers give an empty text.
    if (task < 0 || task >= kFinishTaskCount)
        return {};
    return kTaskTexts[static_cast<std::size_t>(task)].toString();
}

TFinishTasks::TFinishTasks(const TSettings& settings, TFrontend& frontend, TSystemActions& actions,
                           TSoundPlayer& player, std::function<void()> quit, QWidget* parent)
    : QObject(parent), m_settings(settings), m_frontend(frontend), m_actions(actions),
      m_player(player), m_quit(std::move(quit)), m_parent(parent)
{}

TFinishTasks::~TFinishTasks()
{
    // A countdown still shown must not run a task through this object once it is gone.
    if (m_countdown) {
        m_countdown->disconnect(this);
        delete m_countdown;
    }
}

void TFinishTasks::OnItemJobEnded(bool completedNormally)
{
    // Trimmed, so a path of only spaces counts as no sound.
    const QString soundPath = m_settings.Text(TOption::SoundPath).trimmed();
    if (m_settings.Bool(TOption::SoundTips) && !soundPath.isEmpty())
        m_player.Play(soundPath);

    const int task = m_settings.Int(TOption::FinishTask);
    // The sound plays even after an abnormal end, but the task runs only after a normal one; 0
    // (none) and out-of-range values run nothing.
    if (!completedNormally || task < 1 || task >= kFinishTaskCount)
        return;
    const int seconds = m_settings.Int(TOption::LapseTime);
    // With the tips off or a delay below one second the task runs at once, e.g. LapseTime 0 skips
    // the window.
    if (!m_settings.Bool(TOption::LapseTips) || seconds < 1) {
        RunTask(task);
        return;
    }
    if (m_countdown) // one countdown at a time; the one shown already runs its task
        return;
    m_countdown = new TFinishTipsFrm(FinishTaskText(task), seconds, m_parent);
    // The dialog deletes itself once it is done, accepted or rejected. m_countdown then becomes
    // null, and the next job end can show a new countdown.
    m_countdown->setAttribute(Qt::WA_DeleteOnClose);
    m_countdown->setWindowModality(Qt::ApplicationModal);
    // task is captured by value, so later setting changes do not alter the pending task; a
    // rejected window ("停止执行") runs nothing.
    connect(m_countdown, &QDialog::accepted, this, [this, task] { RunTask(task); });
    m_countdown->show();
}

void TFinishTasks::OnJobEnded(const TJobSummary& summary)
{
    // A list job's end is ignored entirely, sound included.
    if (summary.itemJob)
        OnItemJobEnded(summary.completedNormally);
}

void TFinishTasks::RunTask(int task)
{
    const auto finishTask = static_cast<TFinishTask>(task);
    // With no quit callback, choosing to close the program does nothing.
    if (finishTask == TFinishTask::CloseProgram) {
        if (m_quit)
            m_quit();
        return;
    }
    // Values 0 and 8 or more are ignored.
    if (task > static_cast<int>(TFinishTask::CloseProgram) && task < kFinishTaskCount)
        RunSystemAction(finishTask);
}

void TFinishTasks::RunSystemAction(TFinishTask task)
{
    const TActionOfTask what = ActionOfTask(task);
    // The user sees the task's refusal text, a CR LF and the system's error text.
    if (const TStatus done = PerformSystemAction(m_actions, what.action); !done)
        m_frontend.Inform(what.refusedText.toString() + u"\r\n"_s + done.ErrorText());
}

} // namespace shopharvest
