#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "config/settings.h"
#include "engine/page_fetcher.h"
#include "engine/run_control.h"
#include "items/item_context.h"
#include "store/item_store.h"

#include "common/suite_market.h"

namespace shopharvest::test {

// The first bytes of a JPEG and its end: what the image steps check a stored file by.
inline QByteArray JpegBytes()
{
    return QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");
}

// One item's attempt as a worker makes it: its own client on the suite's marketplace, the
// run's stop, the record and the lines it logged. watch sees each line after it is kept (on
// the thread that runs the step) and may throw to stand for a step that breaks there.
struct TBenchItem
{
    TBenchItem(TSuiteMarket& market, TImageLedger& images, const TSettings& settings,
               TRunControl& control, const TRunImageFolders& folders)
        : client(market.ClientSettings()), context(
                                               client, control,
                                               [this](const TWorkerLog& line) {
                                                   log.push_back(line);
                                                   if (watch)
                                                       watch(line);
                                               },
                                               images, settings, attempt, record, folders)
    {}

    TItemAttempt attempt;
    TItemRecord record;
    std::vector<TWorkerLog> log;
    std::function<void(const TWorkerLog&)> watch;
    THttpClient client;
    TItemContext context;
};

// What the image steps of one test work with: the run's image folders and its image ledger in
// a temporary folder, a settings snapshot, and the marketplace's files as the test serves them.
class TImageStepBench final
{
public:
    explicit TImageStepBench(TSuiteMarket& market) : m_market(market) {}

    // False when the folder, the database or the marketplace is not there.
    bool Ready() { return m_folder.isValid() && m_market.Started() && m_store.Open() && Clear(); }

    // Forgets the served files and the requests, and removes the stored pictures.
    bool Clear()
    {
        for (const QString& file : FilesIn(Folders().main)) {
            if (!QDir(Folders().main).remove(file))
                return false;
        }
        return m_market.Market().Clear();
    }

    // Serves bytes at each address; an address not served answers 404.
    bool Serve(const std::map<QString, QByteArray>& files)
    {
        nlohmann::json routes = nlohmann::json::array();
        for (const auto& [address, bytes] : files)
            routes.push_back(
                {{"url", address.toStdString()}, {"body_hex", bytes.toHex().toStdString()}});
        return m_market.Market().AddRoutes(routes);
    }

    // How often each address was asked for since the last Clear.
    std::map<QString, int> Requests()
    {
        std::map<QString, int> asked;
        for (const nlohmann::json& request : m_market.Market().Requests())
            ++asked[QString::fromStdString(request.value("url", std::string()))];
        return asked;
    }

    TRunImageFolders Folders() const
    {
        return {.main = m_folder.filePath(QStringLiteral("pictures")),
                .description = m_folder.filePath(QStringLiteral("desc")),
                .descriptionName = QStringLiteral("desc"),
                .wireless = m_folder.filePath(QStringLiteral("wap")),
                .wirelessName = QStringLiteral("wap")};
    }

    // The files of a folder, by name.
    static QStringList FilesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    // An attempt of worker of the run runId, stopped by control.
    std::unique_ptr<TBenchItem> Item(TRunControl& control, int worker = 1,
                                     const QString& runId = QStringLiteral("run-1"))
    {
        auto item =
            std::make_unique<TBenchItem>(m_market, m_store.Images(), settings, control, Folders());
        item->context.SetImageOwner({runId, worker});
        return item;
    }

    TImageLedger& Ledger() { return m_store.Images(); }

    TSettings settings;

private:
    TSuiteMarket& m_market;
    QTemporaryDir m_folder;
    TItemStore m_store{m_folder.filePath(QStringLiteral("items.db"))};
};

} // namespace shopharvest::test
