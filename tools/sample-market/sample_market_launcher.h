#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <QProcess>
#include <QTemporaryDir>

// Runs the built sample-market on a free loopback port for a test or a benchmark and
// talks to its control requests. Route scripts are the server's JSON routes.
class TSampleMarket final
{
public:
    TSampleMarket() = default;
    ~TSampleMarket();
    TSampleMarket(const TSampleMarket&) = delete;
    TSampleMarket& operator=(const TSampleMarket&) = delete;

    // Starts the server with root as its file folder; false with error when it does not
    // report its port within a bounded wait.
    bool Start(const QString& root, QString& error, const QStringList& extraArguments = {});
    int Port() const { return m_port; }
    // The PEM file of the server's test authority, which a client adds to trust its
    // "https://" answers.
    QString CaFile() const;

    // Adds routes (the "routes" array of a script); a route for the same address replaces.
    bool AddRoutes(const nlohmann::json& routes);
    // Drops the routes and the request log.
    bool Clear();
    // Lifts the access blocks (--block) in force but the login ones, as a person solving the
    // marketplace's check would.
    bool Solve();
    // Every request the server saw since the last Clear, oldest first.
    std::vector<nlohmann::json> Requests();
    // How many client connections those requests came on.
    int ConnectionsUsed();
    // Answers the server now holds back in a delay, a stall or silence; -1 on failure.
    int HeldAnswers();
    // The same after the server waited (up to waitMs) for at least atLeast held answers.
    int HeldAnswersAfterWait(int atLeast, int waitMs);

private:
    std::string Control(const std::string& method, const std::string& path, const std::string& body,
                        bool& ok);

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_folder; // holds the authority's certificate
    int m_port = 0;
};
