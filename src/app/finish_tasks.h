#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/finish_windows.h"

class QWidget;

namespace shopharvest {

struct TJobSummary;
class TFrontend;
class TSettings;
class TSoundPlayer;
class TSystemActions;

// The finish tasks of setting FinishTask (the options page's TaskCbb lists them in this
// order).
enum class TFinishTask
{
    None = 0,
    CloseProgram = 1,
    PowerOff = 2,
    Reboot = 3,
    LogOff = 4,
    Lock = 5,
    Suspend = 6,
    Hibernate = 7,
};
inline constexpr int kFinishTaskCount = 8;

// The item text of a task in TaskCbb and in the countdown window; empty outside 0 to 7.
QString FinishTaskText(int task);

// What happens when an item job has ended: the sound tip, then the task chosen on the options
// page, after the countdown window when one is asked for. Main thread.
class TFinishTasks final : public QObject
{
    Q_OBJECT

public:
    // settings: the program's current settings (read at every job end, so that the options
    // page's changes count). quit ends the program as the tray menu's exit does. parent is
    // the countdown window's parent (the main window), may be null.
    TFinishTasks(const TSettings& settings, TFrontend& frontend, TSystemActions& actions,
                 TSoundPlayer& player, std::function<void()> quit, QWidget* parent = nullptr);
    ~TFinishTasks() override;

    // To be called once an item job has ended (not a list job), with the summary's
    // completedNormally: plays the sound tip when it is on; when the job completed normally
    // and a task is chosen, shows the countdown window or runs the task at once. Returns at
    // once; the countdown window runs the task when it ends by itself or by "立即执行".
    void OnItemJobEnded(bool completedNormally);
    // The same for any job's end (TRunController::JobEnded with its LastSummary()): a list
    // job's end does nothing.
    void OnJobEnded(const TJobSummary& summary);

    // Runs a task now (1 to 7); a refused system action is told to the user.
    void RunTask(int task);

    // The countdown window while it is shown, else null.
    TFinishTipsFrm* CountdownWindow() const { return m_countdown; }

private:
    void RunSystemAction(TFinishTask task);

    const TSettings& m_settings;
    TFrontend& m_frontend;
    TSystemActions& m_actions;
    TSoundPlayer& m_player;
    std::function<void()> m_quit;
    QPointer<QWidget> m_parent;
    QPointer<TFinishTipsFrm> m_countdown;
};

} // namespace shopharvest
