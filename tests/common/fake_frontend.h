#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "jobs/frontend.h"

namespace shopharvest {
class TRunController;
}

namespace shopharvest::test {

// A front end for tests and benchmarks: answers every question with answer, keeps what it was
// told, and, once watching a controller, what the controller said.
class TFakeFrontend final : public TFrontend
{
public:
    TAnswer Ask(const QString& text, TQuestion buttons) override;
    void Inform(const QString& text) override;
    bool WelcomeTips(bool& dontRemindAgain) override;
    void OpenPage(const QString& address) override;
    void ResolveAccessBlock(const TAccessBlock& block,
                            std::function<void(const TBlockAnswer&)> done) override;

    // Keeps the controller's log lines, states, rows and addresses from now on.
    void Watch(TRunController& controller);
    // True when a run-log line contains text.
    bool Logged(QStringView text) const;

    TAnswer answer = TAnswer::No;
    // How access blocks are resolved: by resolveBlock when set (a scripted user), else with
    // blockAnswer at once.
    TBlockAnswer blockAnswer;
    std::function<TBlockAnswer(const TAccessBlock&)> resolveBlock;
    QStringList questions;
    QStringList messages;
    QStringList openedPages;
    QList<TAccessBlock> blocks;
    QStringList log; // the run log, emptied when the controller empties it
    QList<std::pair<int, QString>> workerLog;
    QList<TRunState> states;
    QStringList addresses;
    QStringList savePaths;
    int rowsAdded = 0;
    int progressReports = 0;
};

} // namespace shopharvest::test
