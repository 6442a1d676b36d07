/*
 * Answers the run controller's requests for a program without a window and turns Ctrl-C into a
 * main-thread call. TCliFrontend writes messages, questions and logs to stderr or as JSON events.
 * On a terminal it keeps a one-line progress display redrawn below the log, and it batches stderr
 * flushes through a zero-interval timer. An access block is stopped at once or queued until one
 * line of stdin answers every queued block. Watch connects the controller's signals, and
 * FinishProgress closes the progress line before a summary. TInterruptWatcher's signal handler
 * only writes a byte to a pipe, and the real work runs from the event loop.
 */
#include "cli/job_frontend.h"

#include <csignal>
#include <utility>

#include <unistd.h>

#include "jobs/run_controller.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

TCliFrontend::TCliFrontend(TCliContext& context)
    : m_context(context), m_progressShown(!context.json && isatty(STDERR_FILENO))
{
    m_clock.start();
    // Single-shot with zero interval, the flush happens once control returns to the event loop, so
    // a burst of lines costs one flush.
    m_errFlush.setSingleShot(true);
    m_errFlush.setInterval(0);
    QObject::connect(&m_errFlush, &QTimer::timeout, &m_errFlush, [this] { m_context.err.flush(); });
}

TAnswer TCliFrontend::Ask(const QString& text, TQuestion buttons)
{
    Say(u"question"_s, text);
    // The one three-way question is whether an existing save file is overwritten or merged.
    if (buttons == TQuestion::YesNoCancel) {
        // Without --overwrite or --merge the answer is Cancel, and the user is told which option
        // to give.
        if (!m_saveFileAnswer)
            Say(u"message"_s, u"the save file exists: answer with --overwrite or --merge"_s);
        return m_saveFileAnswer.value_or(TAnswer::Cancel);
    }
    // Every other question gets No without waiting for input.
    return TAnswer::No;
}

void TCliFrontend::Inform(const QString& text)
{
    Say(u"message"_s, text);
}

bool TCliFrontend::WelcomeTips(bool& dontRemindAgain)
{
    dontRemindAgain = false;
    return true;
}

namespace {

QString BlockName(TAccessBlock::TKind kind)
{
    // Both IP-limit kinds leave the switch for the shared iplimit name, which is also the result
    // for any value outside the enumerators.
    switch (kind) {
    case TAccessBlock::Login:
        return u"login"_s;
    case TAccessBlock::CheckCode:
        return u"check"_s;
    case TAccessBlock::IpLimit:
    case TAccessBlock::PropertyIpLimit:
        break;
    }
    return u"iplimit"_s;
}

QString BlockPrompt(const TAccessBlock& block, TBlockPolicy policy)
{
    QString what;
    switch (block.kind) {
    case TAccessBlock::Login:
        what = u"log in (shopharvest-cli login --cookie-file FILE in another terminal)"_s;
        break;
    case TAccessBlock::CheckCode:
        what = u"solve the check page in a browser: "_s + block.address;
        break;
    case TAccessBlock::IpLimit:
    case TAccessBlock::PropertyIpLimit:
        what = u"change the IP or wait a while"_s;
        break;
    }
    return u"the marketplace blocked the run: "_s + what + u", then press Enter to go on"_s +
           (policy == TBlockPolicy::Ask ? u" (or type stop and Enter to stop)"_s : QString());
}

} // namespace

QString TakeBlockPolicy(TArgReader& reader, TBlockPolicy& policy)
{
    QString value;
    if (!reader.TakeValue(value))
        return reader.ValueMissing();
    // On an unknown word policy is left unchanged and the usage error is returned.
    if (value == u"stop")
        policy = TBlockPolicy::Stop;
    else if (value == u"wait")
        policy = TBlockPolicy::Wait;
    else if (value == u"ask")
        policy = TBlockPolicy::Ask;
    else
        return u"--on-block takes stop, wait or ask"_s;
    return {};
}

TBlockPolicy DefaultBlockPolicy()
{
    return isatty(STDIN_FILENO) ? TBlockPolicy::Ask : TBlockPolicy::Stop;
}

void TCliFrontend::ResolveAccessBlock(const TAccessBlock& block,
                                      std::function<void(const TBlockAnswer&)> done)
{
    if (m_context.json) {
        m_context.PrintJson({{"event", "block"},
                             {"kind", BlockName(block.kind).toStdString()},
                             {"address", block.address.toStdString()},
                             {"text", block.message.toStdString()}});
    } else {
        Say(u"message"_s, block.message);
    }
    // Under Stop each block is answered at once with a default TBlockAnswer and its kind is
    // recorded for the summary; stdin is not read.
    if (m_blockPolicy == TBlockPolicy::Stop) {
        stoppedByBlock = BlockName(block.kind);
        done({});
        return;
    }
    // Blocks met while one waits are answered by the same line.
    m_waitingBlocks.emplace_back(block.kind, std::move(done));
    // A stdin reader is already waiting, so this block only joins the queue and no second prompt
    // is printed.
    if (m_input)
        return;
    Say(u"question"_s, BlockPrompt(block, m_blockPolicy));
    // One line of stdin answers; the end of stdin stops the run.
    m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(m_input.get(), &QSocketNotifier::activated, m_input.get(), [this] {
        QByteArray line;
        char byte = 0;
        ssize_t got = 0;
        // Reads one byte at a time up to the newline, so nothing past the answer line is consumed;
        // the newline itself is dropped.
        while ((got = read(STDIN_FILENO, &byte, 1)) == 1 && byte != '\n')
            line.append(byte);
        // Ownership is released and deletion deferred because the notifier is the sender of the
        // signal being handled. With m_input empty again, a later block opens a new reader.
        m_input.release()->deleteLater();
        // End of stdin with nothing read stops the run, but a partial line ended by end of input
        // counts as an answer: abc then end of file resolves the blocks. Under Ask the line stop,
        // surrounding spaces ignored, also stops.
        const bool stop = (got != 1 && line.isEmpty()) ||
                          (m_blockPolicy == TBlockPolicy::Ask && line.trimmed() == "stop");
        TBlockAnswer answer;
        if (!stop) {
            answer.resolution = TBlockResolution::Resolved;
            // The login is read at answer time, so a cookie stored by the login command while the
            // run waited is passed on.
            if (m_loginCookie)
                answer.loginCookie = m_loginCookie();
        }
        // The queue is swapped out before the callbacks run, so a block raised from a callback
        // starts a fresh queue. On stop only the first queued kind is recorded, and only if no
        // kind was recorded yet.
        for (auto& [kind, done] : std::exchange(m_waitingBlocks, {})) {
            if (stop && stoppedByBlock.isEmpty())
                stoppedByBlock = BlockName(kind);
            done(answer);
        }
    });
}

void TCliFrontend::Watch(TRunController& controller)
{
    // Each connection uses the controller as its context object, so it ends when the controller is
    // destroyed.
    QObject::connect(&controller, &TRunController::RunLogLine, &controller,
                     [this](const QString& line) { Say(u"log"_s, line); });
    // Unheard, the workers' lines are not even made.
    if (m_workerLogShown) {
        QObject::connect(&controller, &TRunController::WorkerLogLine, &controller,
                         [this](int worker, const QString& line) {
                             Say(u"worker"_s, u"[线程 "_s + QString::number(worker) + u"] " + line);
                         });
    }
    QObject::connect(&controller, &TRunController::RowsAdded, &controller,
                     [this](int count) { rowsAdded += count; });
    // The run log names the address the job moved to; as text it is not said a second time.
    QObject::connect(&controller, &TRunController::AddressShown, &controller,
                     [this](const QString& address) {
                         if (m_context.json)
                             Say(u"address"_s, address);
                     });
    QObject::connect(
        &controller, &TRunController::ListProgress, &controller,
        [this](int done, int toRead, int listed) { ShowListProgress(done, toRead, listed); });
    QObject::connect(&controller, &TRunController::ItemProgress, &controller,
                     [this](int ended, int failed, int total) {
                         m_itemProgress = {ended, failed, total};
                         ShowItemProgress();
                     });
    QObject::connect(&controller, &TRunController::ImageEnded, &controller,
                     [this](bool stored, const QString& address) {
                         if (stored)
                             ++imagesStored;
                         else
                             failedImages.append(address);
                         ShowItemProgress();
                     });
}

void TCliFrontend::ShowProgress(const QString& progress)
{
    m_progress = progress;
    // \r\033[K moves to the line start and erases the line, so the new text replaces the old
    // progress.
    m_context.err << "\r\033[K" << m_progress;
    if (!m_errFlush.isActive())
        m_errFlush.start();
}

void TCliFrontend::ShowListProgress(int pagesDone, int pagesToRead, int itemsListed)
{
    if (!m_progressShown)
        return;
    // Elapsed time is clamped to at least 1 ms to avoid dividing by zero; 30 pages after 12000 ms
    // show 2.5 pages per second.
    const double seconds = std::max(m_clock.elapsed(), qint64(1)) / 1000.0;
    ShowProgress(QStringLiteral("[%1/%2 页, %3 个宝贝, %4 页/秒]")
                     .arg(pagesDone)
                     .arg(pagesToRead)
                     .arg(itemsListed)
                     .arg(pagesDone / seconds, 0, 'f', 1));
}

void TCliFrontend::ShowItemProgress()
{
    if (!m_progressShown)
        return;
    const auto [itemsEnded, itemsFailed, itemsToDownload] = m_itemProgress;
    const double minutes = std::max(m_clock.elapsed(), qint64(1)) / 60000.0;
    const double perMinute = itemsEnded / minutes;
    QString left = u"--"_s;
    if (perMinute > 0) {
        // The time left uses the average rate since the clock started: 40 items ended after 4
        // minutes give 10 per minute, so the 60 of 100 left take 360 seconds, shown as 6:00.
        // Before any item ends the rate is 0 and -- is shown.
        const qint64 seconds = qint64((itemsToDownload - itemsEnded) / perMinute * 60.0);
        left = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
    }
    ShowProgress(QStringLiteral("[%1/%2 个宝贝, 失败 %3, 图片 %4 失败 %5, %6 个/分钟, 剩余 %7]")
                     .arg(itemsEnded)
                     .arg(itemsToDownload)
                     .arg(itemsFailed)
                     .arg(imagesStored)
                     .arg(failedImages.size())
                     .arg(perMinute, 0, 'f', 1)
                     .arg(left));
}

void TCliFrontend::FinishProgress()
{
    // The newline keeps the last progress line on screen, and the pending timer flush is replaced
    // by an immediate one.
    if (m_progressShown && !m_progress.isEmpty())
        m_context.err << '\n';
    // The job's last lines come before anything the command prints after it.
    m_errFlush.stop();
    m_context.err.flush();
    m_progress.clear();
}

void TCliFrontend::Say(const QString& event, const QString& text)
{
    if (m_context.json) {
        m_context.PrintJson({{"event", event.toStdString()}, {"text", text.toStdString()}});
        return;
    }
    QString shown = text;
    // CRLF line ends become LF so each line break prints once.
    shown.replace(u"\r\n"_s, u"\n"_s);
    // On a terminal the progress line stays below the log.
    if (m_progressShown)
        m_context.err << "\r\033[K";
    m_context.err << shown << '\n';
    // The progress line is drawn again after the text, so it stays last on the terminal.
    if (m_progressShown && !m_progress.isEmpty())
        m_context.err << m_progress;
    // A run's lines come many at a time; anything else is something to read now.
    if (event == u"log" || event == u"worker") {
        if (!m_errFlush.isActive())
            m_errFlush.start();
    } else {
        m_context.err.flush();
    }
}

TInterruptWatcher::TInterruptWatcher(std::function<void()> onInterrupt)
    : m_onInterrupt(std::move(onInterrupt))
{
    // If the pipe cannot be made, neither the notifier nor the handler is installed, and the
    // destructor then does nothing.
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
    // A signal handler is a plain function and cannot capture this, which is why the pipe is
    // static. The handler only writes one byte, and the notifier above does the work on the main
    // thread. The replaced handler is kept for the destructor.
    m_previous = std::signal(SIGINT, [](int) {
        const char byte = 1;
        [[maybe_unused]] const auto written = write(s_pipe[1], &byte, 1);
    });
}

TInterruptWatcher::~TInterruptWatcher()
{
    if (!m_notifier)
        return;
    // The replaced handler is restored, or the default when installing it failed, before the pipe
    // ends are closed.
    std::signal(SIGINT, m_previous == SIG_ERR ? SIG_DFL : m_previous);
    m_notifier.reset();
    close(s_pipe[0]);
    close(s_pipe[1]);
}

} // namespace shopharvest
