#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include <QString>
#include <QTemporaryDir>

#include "output/csv_layout.h"

namespace shopharvest {
class TRunController;
class TSettings;
} // namespace shopharvest

namespace shopharvest::test {

// A data folder of its own for one test: the item list database and the settings live in it.
class TTempDataFolder final
{
public:
    TTempDataFolder();
    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }
    QString DatabasePath() const;

private:
    QTemporaryDir m_dir;
};

// Points the proxy settings at a sample marketplace on this port.
void PointAtMarket(TSettings& settings, int port);

// The address of the marketplace's item id, and a scripted answer of the sample marketplace
// that serves body at address as the marketplace does (GBK).
QString MarketItemAddress(int id);
nlohmann::json GbkPageRoute(const QString& address, const QString& body);

// A save-file layout for tests: the header line "header" and one line per item, its link.
TCsvLayoutFactory LinkLayouts();

// Starts a job with start and runs the event loop until the controller has ended it, at most
// a bounded time; whileRunning runs once after a successful start. Gives how often the end
// was announced (1 when all went well, -1 when start refused).
int RunToEnd(TRunController& controller, const std::function<bool()>& start,
             const std::function<void()>& whileRunning = {});

} // namespace shopharvest::test
