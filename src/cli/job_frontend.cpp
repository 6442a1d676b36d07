#include "cli/job_frontend.h"

#include <csignal>

#include <unistd.h>

#include "jobs/run_controller.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

TCliFrontend::TCliFrontend(TCliContext& context)
    : m_context(context), m_progressShown(!context.json && isatty(STDERR_FILENO))
{
    m_clock.start();
}

TAnswer TCliFrontend::Ask(const QString& text, TQuestion buttons)
{
    Say(u"question"_s, text);
    // The one three-way question is whether an existing save file is overwritten or merged.
    if (buttons == TQuestion::YesNoCancel) {
        if (!m_saveFileAnswer)
            Say(u"message"_s, u"the save file exists: answer with --overwrite or --merge"_s);
        return m_saveFileAnswer.value_or(TAnswer::Cancel);
    }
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

void TCliFrontend::Watch(TRunController& controller)
{
    QObject::connect(&controller, &TRunController::RunLogLine, &controller,
                     [this](const QString& line) { Say(u"log"_s, line); });
    QObject::connect(&controller, &TRunController::WorkerLogLine, &controller,
                     [this](int worker, const QString& line) {
                         if (m_workerLogShown)
                             Say(u"worker"_s, u"[线程 "_s + QString::number(worker) + u"] " + line);
                     });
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
    m_context.err << "\r\033[K" << m_progress;
    m_context.err.flush();
}

void TCliFrontend::ShowListProgress(int pagesDone, int pagesToRead, int itemsListed)
{
    if (!m_progressShown)
        return;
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
    if (m_progressShown && !m_progress.isEmpty()) {
        m_context.err << '\n';
        m_context.err.flush();
    }
    m_progress.clear();
}

void TCliFrontend::Say(const QString& event, const QString& text)
{
    if (m_context.json) {
        m_context.PrintJson({{"event", event.toStdString()}, {"text", text.toStdString()}});
        return;
    }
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

TInterruptWatcher::TInterruptWatcher(std::function<void()> onInterrupt)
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

TInterruptWatcher::~TInterruptWatcher()
{
    if (!m_notifier)
        return;
    std::signal(SIGINT, m_previous == SIG_ERR ? SIG_DFL : m_previous);
    m_notifier.reset();
    close(s_pipe[0]);
    close(s_pipe[1]);
}

} // namespace shopharvest
