#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "cli/cli.h"
#include "jobs/frontend.h"

namespace shopharvest {

class TRunController;

// What the command line does when the marketplace blocks a run (--on-block).
enum class TBlockPolicy
{
    Stop, // the run is stopped; the summary says why and what is left
    Wait, // the run waits for a line on stdin (Enter) after the user changed the IP, logged
          // in elsewhere (the login command) or solved the check in a browser
    Ask,  // the same on a terminal, where "stop" stops the run instead
};

// Reads the value of --on-block into policy; the usage error, or empty.
QString TakeBlockPolicy(TArgReader& reader, TBlockPolicy& policy);
// Without --on-block: ask on a terminal, stop without one.
TBlockPolicy DefaultBlockPolicy();
// The option's line of the commands' usage texts.
inline constexpr char kOnBlockUsage[] =
    "  --on-block WHAT   when the marketplace blocks the run (a login, a check page, an IP\n"
    "                    limit): stop it, wait for Enter after changing the IP, logging in\n"
    "                    (login --cookie-file) or solving the check elsewhere, or ask (the\n"
    "                    default on a terminal; stop without one)\n";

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
    void ResolveAccessBlock(const TAccessBlock& block,
                            std::function<void(const TBlockAnswer&)> done) override;

    // The answer to the question whether an existing save file is overwritten (Yes) or merged
    // into (No); without one the item job is not started.
    void SetSaveFileAnswer(std::optional<TAnswer> answer) { m_saveFileAnswer = answer; }
    // Worker logs are shown only when asked for; set before Watch.
    void SetWorkerLogShown(bool shown) { m_workerLogShown = shown; }
    // How access blocks are met; loginCookie reads the login stored now (the login command
    // may have stored one while the run waited).
    void SetBlockPolicy(TBlockPolicy policy, std::function<QString()> loginCookie)
    {
        m_blockPolicy = policy;
        m_loginCookie = std::move(loginCookie);
    }

    // Shows what the controller tells: its logs, the address it moved to, the progress.
    void Watch(TRunController& controller);
    // Ends the progress line before the summary.
    void FinishProgress();

    int rowsAdded = 0;
    QString stoppedByBlock;   // the block that stopped the run: "login", "check" or "iplimit"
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
    TBlockPolicy m_blockPolicy = TBlockPolicy::Stop;
    std::function<QString()> m_loginCookie;
    std::unique_ptr<QSocketNotifier> m_input; // stdin while a block waits for the user
    std::vector<std::pair<TAccessBlock::TKind, std::function<void(const TBlockAnswer&)>>>
        m_waitingBlocks;
    QElapsedTimer m_clock;
    QTimer m_errFlush; // log lines reach stderr together, once the event loop has delivered them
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
