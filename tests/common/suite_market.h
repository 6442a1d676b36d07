#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QTemporaryDir>

#include "engine/page_fetcher.h"
#include "sample_market_launcher.h"

namespace shopharvest::test {

// A sample marketplace that the tests of one suite share: started once over a temporary root
// (filled first by prepareRoot), stopped when the suite ends. A test asserts Started() first.
class TSuiteMarket final
{
public:
    void Start(const std::function<void(const QString& root)>& prepareRoot = {},
               const QStringList& extraArguments = {})
    {
        m_root = std::make_unique<QTemporaryDir>();
        if (prepareRoot)
            prepareRoot(m_root->path());
        m_market = std::make_unique<TSampleMarket>();
        QString error;
        m_started = m_market->Start(m_root->path(), error, extraArguments);
        m_startError = error.toStdString();
    }
    void Stop()
    {
        m_market.reset();
        m_root.reset();
    }

    bool Started() const { return m_started; }
    const std::string& StartError() const { return m_startError; }
    QString Root() const { return m_root->path(); }
    TSampleMarket& Market() { return *m_market; }

    // Client settings that reach the marketplace through it as a proxy and trust its
    // "https://" answers.
    TFetchSettings ClientSettings() const
    {
        TFetchSettings settings;
        settings.proxy = {2, QStringLiteral("127.0.0.1"), m_market->Port(), {}, {}};
        settings.caFiles = {m_market->CaFile()};
        return settings;
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<TSampleMarket> m_market;
    bool m_started = false;
    std::string m_startError;
};

} // namespace shopharvest::test
