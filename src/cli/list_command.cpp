#include "cli/commands.h"

#include <csignal>

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>

#include "cli/cli_settings.h"
#include "jobs/run_controller.h"
#include "store/item_store.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli list ADDRESS --save FILE [--single-page] [--start N] [--end M]\n"
    "                            [--threads N] [--yes|--no]\n"
    "\n"
    "Runs a list job: reads every list page behind the address (a shop, a shop category or\n"
    "search, a marketplace list) and adds the items found to the item list of the data folder,\n"
    "for the save file FILE. A single item address adds its one row. The run log goes to\n"
    "stderr; Ctrl-C stops the job as the Stop button does (the summary is still written), a\n"
    "second Ctrl-C ends the program. --json prints every log line and the summary as objects.\n"
    "\n"
    "  --save FILE     the save file the items are listed for\n"
    "  --single-page   read only the page the address shows, with all its items\n"
    "  --start N       first page to read (the settings' StartPage otherwise)\n"
    "  --end M         last page to read (EndPage)\n"
    "  --threads N     page workers, 1 to 20 (DBListThreadNum)\n"
    "  --yes, --no     keep (--yes) or delete (--no) the item list rows left from the last run\n"
    "\n"
    "Exit status: 0 when the job ran (failed pages are listed in the summary), 1 when it could\n"
    "not start, 3 when it was stopped (the summary lists the pages not read).\n");

// The run controller's questions answered for a program without a window: nothing is opened,
// and a question is answered with its safe choice after the text is shown.
class TCliFrontend final : public TFrontend
{
public:
    explicit TCliFrontend(TCliContext& context)
        : m_context(context), m_progressShown(!context.json && isatty(STDERR_FILENO))
    {
        m_clock.start();
    }

    TAnswer Ask(const QString& text, TQuestion) override
    {
        Say(u"question"_s, text);
        return TAnswer::No;
    }
    void Inform(const QString& text) override { Say(u"message"_s, text); }
    bool WelcomeTips(bool& dontRemindAgain) override
    {
        dontRemindAgain = false;
        return true;
    }
    void OpenPage(const QString&) override {}

    // Shows what the controller tells: its logs, the address it moved to, the progress.
    void Watch(TRunController& controller)
    {
        QObject::connect(&controller, &TRunController::RunLogLine, &controller,
                         [this](const QString& line) { Say(u"log"_s, line); });
        QObject::connect(&controller, &TRunController::WorkerLogLine, &controller,
                         [this](int worker, const QString& line) {
                             Say(u"worker"_s, u"[线程 "_s + QString::number(worker) + u"] " + line);
                         });
        QObject::connect(&controller, &TRunController::RowsAdded, &controller,
                         [this](int count) { rowsAdded += count; });
        QObject::connect(&controller, &TRunController::AddressShown, &controller,
                         [this](const QString& address) { Say(u"address"_s, address); });
        QObject::connect(
            &controller, &TRunController::ListProgress, &controller,
            [this](int done, int toRead, int listed) { ShowProgress(done, toRead, listed); });
    }

    void ShowProgress(int pagesDone, int pagesToRead, int itemsListed)
    {
        if (!m_progressShown)
            return;
        const double seconds = std::max(m_clock.elapsed(), qint64(1)) / 1000.0;
        m_progress = QStringLiteral("[%1/%2 页, %3 个宝贝, %4 页/秒]")
                         .arg(pagesDone)
                         .arg(pagesToRead)
                         .arg(itemsListed)
                         .arg(pagesDone / seconds, 0, 'f', 1);
        m_context.err << "\r\033[K" << m_progress;
        m_context.err.flush();
    }

    // Ends the progress line before the summary.
    void FinishProgress()
    {
        if (m_progressShown && !m_progress.isEmpty()) {
            m_context.err << '\n';
            m_context.err.flush();
        }
    }

    int rowsAdded = 0;

private:
    void Say(const QString& event, const QString& text)
    {
        if (m_context.json) {
            m_context.PrintJson({{"event", event.toStdString()}, {"text", text.toStdString()}});
        } else {
            QString shown = text;
            shown.replace(u"\r\n"_s, u"\n"_s);
            // On a terminal the progress line stays below the log.
            if (m_progressShown)
                m_context.err << "\r\033[K";
            m_context.err << shown << '\n';
            if (m_progressShown && !m_progress.isEmpty())
                m_context.err << m_progress;
            m_context.err.flush();
        }
    }

    TCliContext& m_context;
    const bool m_progressShown;
    QElapsedTimer m_clock;
    QString m_progress;
};

// Turns Ctrl-C into a Stop on the main thread; a second one ends the program at once.
class TInterruptWatcher final
{
public:
    explicit TInterruptWatcher(std::function<void()> onInterrupt)
        : m_onInterrupt(std::move(onInterrupt))
    {
        if (pipe(s_pipe) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            char byte = 0;
            if (read(s_pipe[0], &byte, 1) == 1) {
                std::signal(SIGINT, SIG_DFL); // the next Ctrl-C ends the program
                m_onInterrupt();
            }
        });
        m_previous = std::signal(SIGINT, [](int) {
            const char byte = 1;
            [[maybe_unused]] const auto written = write(s_pipe[1], &byte, 1);
        });
    }
    ~TInterruptWatcher()
    {
        if (!m_notifier)
            return;
        std::signal(SIGINT, m_previous == SIG_ERR ? SIG_DFL : m_previous);
        m_notifier.reset();
        close(s_pipe[0]);
        close(s_pipe[1]);
    }
    TInterruptWatcher(const TInterruptWatcher&) = delete;
    TInterruptWatcher& operator=(const TInterruptWatcher&) = delete;

private:
    static inline int s_pipe[2] = {-1, -1};
    std::function<void()> m_onInterrupt;
    std::unique_ptr<QSocketNotifier> m_notifier;
    void (*m_previous)(int) = SIG_DFL;
};

struct TListArguments
{
    QString address;
    QString saveFile;
    std::optional<bool> keepLeftovers;
    QList<std::pair<TOption, QString>> overrides;
};

QString ParseListArguments(const QStringList& args, TListArguments& parsed)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value = [&](TOption option) -> QString {
            if (i + 1 >= args.size())
                return arg + u" needs a value";
            parsed.overrides.append({option, args[++i]});
            return {};
        };
        QString error;
        if (arg == u"--save") {
            if (i + 1 >= args.size())
                return u"--save needs a file"_s;
            parsed.saveFile = args[++i];
        } else if (arg == u"--single-page") {
            parsed.overrides.append({TOption::DownLoadMode, u"1"_s});
        } else if (arg == u"--start") {
            error = value(TOption::StartPage);
        } else if (arg == u"--end") {
            error = value(TOption::EndPage);
        } else if (arg == u"--threads") {
            error = value(TOption::DBListThreadNum);
        } else if (arg == u"--yes" || arg == u"--no") {
            parsed.keepLeftovers = arg == u"--yes";
        } else if (arg.startsWith(u'-')) {
            return u"unknown option '"_s + arg + u'\'';
        } else if (parsed.address.isEmpty()) {
            parsed.address = arg;
        } else {
            return u"list takes one address"_s;
        }
        if (!error.isEmpty())
            return error;
    }
    if (parsed.address.isEmpty())
        return u"list needs an address"_s;
    if (parsed.saveFile.isEmpty())
        return u"list needs --save FILE"_s;
    return {};
}

int RunList(TCliContext& context)
{
    TListArguments arguments;
    if (const QString error = ParseListArguments(context.args, arguments); !error.isEmpty())
        return context.UsageError(error);

    TSettings settings;
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    for (const auto& [option, text] : std::as_const(arguments.overrides)) {
        if (const TConfigStatus set = settings.SetFromText(option, text); !set)
            return context.UsageError(QString::fromUtf16(OptionDef(option).key) + u": " +
                                      set.ErrorText());
    }

    TItemStore store(TItemDatabase::DatabasePathIn(context.home));
    if (!OpenCliStore(context, store, arguments.keepLeftovers, u"list"_s))
        return kExitFailed;

    TCliFrontend frontend(context);
    TRunController controller(frontend, store, settings, &file);
    frontend.Watch(controller);
    QEventLoop loop;
    QObject::connect(&controller, &TRunController::JobEnded, &loop, &QEventLoop::quit);
    const TInterruptWatcher interrupts([&controller] { controller.StopJob(); });
    if (!controller.StartListJob(arguments.address, arguments.saveFile))
        return kExitFailed;
    if (controller.State() != TRunState::Idle)
        loop.exec();
    frontend.FinishProgress();
    store.Database().CloseThreadConnection();

    const QString database = QDir::toNativeSeparators(store.Database().Path());
    const TJobSummary& summary = controller.LastSummary();
    const QString saveFileName = TItemList::SaveFileBaseName(arguments.saveFile);
    if (context.json) {
        const auto array = [](const QStringList& pages) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const QString& page : pages)
                list.push_back(page.toStdString());
            return list;
        };
        nlohmann::ordered_json event = {{"event", "summary"},
                                        {"listed", frontend.rowsAdded},
                                        {"stopped", summary.stopped},
                                        {"failedPages", array(summary.failedPages)}};
        if (summary.stopped)
            event["unreadPages"] = array(summary.unreadPages);
        if (summary.emptyRange)
            event["listPages"] = summary.emptyRange->listPages;
        event["database"] = database.toStdString();
        event["saveFile"] = saveFileName.toStdString();
        context.PrintJson(event);
    } else {
        if (summary.stopped)
            context.out << "stopped: ";
        context.out << "listed " << frontend.rowsAdded << " items into " << database
                    << " (save file " << saveFileName << ")\n";
        if (!summary.failedPages.isEmpty())
            context.out << summary.failedPages.size() << " pages could not be read\n";
        if (const std::optional<TEmptyRange>& range = summary.emptyRange) {
            context.out << "the page range " << range->startPage << '-' << range->endPage
                        << " holds no page: the list has " << range->listPages << " pages\n";
        }
        if (summary.stopped) {
            context.out << summary.unreadPages.size() << " pages were not read:\n";
            for (const QString& page : summary.unreadPages)
                context.out << "  " << page << '\n';
        }
    }
    return summary.stopped ? kExitStopped : kExitDone;
}

} // namespace

TCliCommand ListCommand()
{
    return {QStringLiteral("list"), QStringLiteral("list the items behind a shop or list address"),
            kUsage, RunList};
}

} // namespace shopharvest
