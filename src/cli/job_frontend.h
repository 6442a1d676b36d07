#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include "cli/cli.h"
#include "jobs/frontend.h"

namespace shopharvest {

class TRunController;

// The run controller's questions answered for a program without a window: nothing is opened,
// the texts go to stderr (or out as JSON events), and a question gets its safe answer unless
// the command line chose one.
class TCliFrontend final : public TFrontend
{
public:
    explicit TCliFrontend(TCliContext& context);

    TAnswer Ask(const QString& text, TQuestion buttons) override;
    void Inform(const QString& text) override;
    bool WelcomeTips(bool& dontRemindAgain) override;
    void OpenPage(const QString&) override {}

    // The answer to the question whether an existing save file is overwritten (Yes) or merged
    // into (No); without one the item job is not started.
    void SetSaveFileAnswer(std::optional<TAnswer> answer) { m_saveFileAnswer = answer; }
    // Worker logs are shown only when asked for.
    void SetWorkerLogShown(bool shown) { m_workerLogShown = shown; }

    // Shows what the controller tells: its logs, the address it moved to, the progress.
    void Watch(TRunController& controller);
    // Ends the progress line before the summary.
    void FinishProgress();

    int rowsAdded = 0;
    int imagesStored = 0;     // images stored (or found stored) by the item job
    QStringList failedImages; // the addresses of the images it gave up

private:
    void Say(const QString& event, const QString& text);
    void ShowProgress(const QString& progress);
    void ShowListProgress(int pagesDone, int pagesToRead, int itemsListed);
    void ShowItemProgress();

    TCliContext& m_context;
    const bool m_progressShown;
    bool m_workerLogShown = true;
    std::optional<TAnswer> m_saveFileAnswer;
    QElapsedTimer m_clock;
    QString m_progress;
    // The item job's last progress: items ended, of them failed, items of the run.
    std::tuple<int, int, int> m_itemProgress{0, 0, 0};
};

// Turns Ctrl-C into a call on the main thread; a second one ends the program at once.
class TInterruptWatcher final
{
public:
    explicit TInterruptWatcher(std::function<void()> onInterrupt);
    ~TInterruptWatcher();
    TInterruptWatcher(const TInterruptWatcher&) = delete;
    TInterruptWatcher& operator=(const TInterruptWatcher&) = delete;

private:
    static inline int s_pipe[2] = {-1, -1};
    std::function<void()> m_onInterrupt;
    std::unique_ptr<QSocketNotifier> m_notifier;
    void (*m_previous)(int) = nullptr;
};

} // namespace shopharvest
