#pragma once

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "connection_front.h"
#include "test_authority.h"

namespace shopharvest::market {

// One request as the marketplace sees it. The tool talks to the server as to an HTTP proxy,
// so most plain requests carry an absolute address; a request inside a CONNECT tunnel gets
// "https://" + Host, a direct one "http://" + Host.
struct TMarketRequest
{
    std::string method;
    std::string url;          // "http[s]://host[:port]/path?query", as the client wrote it
    std::string host;         // lower case, without port
    std::string pathAndQuery; // "/path?query"
    std::string cookie;
    std::string referer;
    std::string body;
    long long connection = 0; // the client connection it came on, numbered from 1
};

// An answer and the faults of its delivery.
struct TMarketAnswer
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType = "text/html";
    std::string body;
    bool gzip = false;             // the body is sent gzip-compressed ...
    bool announceGzip = false;     // ... and only with this says so in Content-Encoding
    int delayMs = 0;               // wait before the status line
    bool noAnswer = false;         // never answer; the connection is held until the server ends
    bool omitLength = false;       // no Content-Length; the connection closes after the body
    long long declaredLength = -1; // Content-Length to claim; the connection closes after the body
    long long closeAfter = -1;     // send this many bytes of the body, then close
    long long stallAfter = -1;     // send this many bytes, wait stallMs, send the rest
    int stallMs = 0;
};

// A scripted answer for one address (or every address that begins with it).
struct TRoute
{
    std::string url;
    bool prefix = false;
    std::string method; // empty: any
    TMarketAnswer answer;
};

// Reads routes from a script: {"routes": [{"url": ..., "status": ..., ...}, ...]}. File
// names in "body_file" are taken relative to baseFolder.
bool ParseScript(const std::string& json, const std::filesystem::path& baseFolder,
                 std::vector<TRoute>& routes, std::string& error);

// The generated marketplace of later versions plugs in here: it is asked after the scripted
// routes and before the file folder. Answer runs on the server's worker threads.
class TWorld
{
public:
    virtual ~TWorld() = default;
    virtual std::optional<TMarketAnswer> Answer(const TMarketRequest& request) = 0;
    // The control request's stand-in for a person who solves the marketplace's checks.
    virtual void SolveChecks() {}
};

// The server: scripted routes, then the world, then files under root/<host>/<path>[?query].
// It is an HTTP proxy that also answers CONNECT as an intercepting HTTPS proxy, with host
// certificates of its own test authority. Connections are kept open between requests unless
// SetKeepAlive(false). Requests to "/__control/..." on the server itself drive it:
//   GET  /__control/requests  every request so far, one JSON object a line, with the number
//                             of the client connection it came on
//   GET  /__control/active    {"active": N}, answers now held in a delay, stall or silence;
//                             with ?at_least=K&wait_ms=T it first waits (up to T ms) for K
//   POST /__control/routes    adds the routes of a script in the body (same address replaces)
//   POST /__control/clear     drops every scripted route and the request log
//   POST /__control/solve     lifts the world's access blocks but the login ones
class TMarketServer final
{
public:
    TMarketServer(std::filesystem::path root, const std::filesystem::path& logFile);
    ~TMarketServer();
    TMarketServer(const TMarketServer&) = delete;
    TMarketServer& operator=(const TMarketServer&) = delete;

    void AddRoutes(std::vector<TRoute> routes);
    void SetWorld(std::shared_ptr<TWorld> world);
    // Every marketplace answer waits this long first, like a distant server (benchmarks).
    void SetLatency(int ms);
    // False: one request per connection, for the clients and tests that need it.
    void SetKeepAlive(bool keepAlive);
    // Above zero: a connection is cut, without an answer, when its request number
    // dropAfter + 1 arrives, as a server that drops kept connections does.
    void SetDropAfter(int dropAfter);
    TTestAuthority& Authority() { return m_authority; }

    // Binds 127.0.0.1:port (0: any free port); the port, or -1.
    int Bind(int port);
    // Serves until Stop; blocks. False when the server behind the front could not run.
    bool Listen();
    void Stop();

private:
    void Handle(const httplib::Request& request, httplib::Response& response);
    void HandleControl(const httplib::Request& request, httplib::Response& response);
    TMarketAnswer Answer(const TMarketRequest& request);
    std::optional<TMarketAnswer> AnswerFromFile(const TMarketRequest& request) const;
    void Log(const TMarketRequest& request);
    void Deliver(TMarketAnswer answer, httplib::Response& response);
    // Waits up to ms (forever when negative) or until the server stops; counted as active.
    void Hold(int ms);

    std::filesystem::path m_root;
    TTestAuthority m_authority;
    // Takes the client connections and relays them to m_server on a port of its own.
    TConnectionFront m_front{m_authority};
    httplib::Server m_server;
    std::thread m_serverThread;
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_stopped;
    std::condition_variable m_activeChanged;
    bool m_stopping = false;
    std::vector<TRoute> m_routes;
    std::shared_ptr<TWorld> m_world;
    std::vector<std::string> m_requestLog;
    std::ofstream m_logFile;
    int m_active = 0;
    int m_latencyMs = 0;
    int m_dropAfter = 0;
};

} // namespace shopharvest::market
