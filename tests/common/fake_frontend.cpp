/*
 * Stands in for the user interface in tests. Each call through the front-end interface is recorded
 * in a public list and answered at once from a public field. Watch copies the controller's signals
 * into further lists, so a test can check afterwards what was asked, shown and logged.
 */
#include "common/fake_frontend.h"

#include <algorithm>

#include "jobs/run_controller.h"

namespace shopharvest::test {

// The buttons are ignored: every question gets the same answer field.
TAnswer TFakeFrontend::Ask(const QString& text, TQuestion)
{
    questions.append(text);
    return answer;
}

void TFakeFrontend::Inform(const QString& text)
{
    messages.append(text);
}

// Always accepts the tips and leaves the reminder on.
bool TFakeFrontend::WelcomeTips(bool& dontRemindAgain)
{
    dontRemindAgain = false;
    return true;
}

void TFakeFrontend::OpenPage(const QString& address)
{
    openedPages.append(address);
}

// done runs before this returns, so the caller gets the answer synchronously, from resolveBlock
// when it is set, else blockAnswer.
void TFakeFrontend::ResolveAccessBlock(const TAccessBlock& block,
                                       std::function<void(const TBlockAnswer&)> done)
{
    blocks.append(block);
    done(resolveBlock ? resolveBlock(block) : blockAnswer);
}

// The controller is the context of each connection, so the connections drop when it is destroyed;
// the lambdas hold this, so this object must live at least as long. Calling Watch twice records
// each signal twice.
void TFakeFrontend::Watch(TRunController& controller)
{
    QObject::connect(&controller, &TRunController::RunLogLine, &controller,
                     [this](const QString& line) { log.append(line); });
    QObject::connect(&controller, &TRunController::RunLogCleared, &controller,
                     [this] { log.clear(); });
    QObject::connect(&controller, &TRunController::WorkerLogLine, &controller,
                     [this](int worker, const QString& line) {
                         workerLog.append({worker, line});
                     });
    QObject::connect(&controller, &TRunController::StateChanged, &controller,
                     [this](TRunState state) { states.append(state); });
    QObject::connect(&controller, &TRunController::RowsAdded, &controller,
                     [this](int count) { rowsAdded += count; });
    QObject::connect(&controller, &TRunController::AddressShown, &controller,
                     [this](const QString& address) { addresses.append(address); });
    QObject::connect(&controller, &TRunController::SaveFileShown, &controller,
                     [this](const QString& path) { savePaths.append(path); });
    QObject::connect(&controller, &TRunController::ListProgress, &controller,
                     [this](int, int, int) { ++progressReports; });
}

// Only lines since the last RunLogCleared are searched, since that signal empties log.
bool TFakeFrontend::Logged(QStringView text) const
{
    return std::any_of(log.cbegin(), log.cend(),
                       [text](const QString& line) { return line.contains(text); });
}

} // namespace shopharvest::test
