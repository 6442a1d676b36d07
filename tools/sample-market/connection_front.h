#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include <openssl/ssl.h>

#include "test_authority.h"

namespace shopharvest::market {

// What the marketplace knows of the connection a request came on.
struct TConnectionInfo
{
    long long id = 0;       // 1, 2, ... in the order the connections were accepted; 0 unknown
    bool tls = false;       // inside a CONNECT tunnel, decrypted here
    std::string host;       // the tunnel's host, empty for a plain connection
    long long requests = 0; // requests seen on the connection, this one included
};

// The marketplace's listening side. It accepts every client connection itself and relays it
// to the HTTP server behind it on another loopback port: a "CONNECT host:port" is answered like
// an intercepting HTTPS proxy does (200, then TLS with a certificate for host signed by the
// test authority), any other request is passed on as it came. Knowing each connection lets the
// server number the connections in its request log and cut one on purpose.
// One thread per connection; the relay ends when either side closes.
class TConnectionFront final
{
public:
    explicit TConnectionFront(TTestAuthority& authority);
    ~TConnectionFront();
    TConnectionFront(const TConnectionFront&) = delete;
    TConnectionFront& operator=(const TConnectionFront&) = delete;

    // Binds 127.0.0.1:port (0: any free port); the port, or -1.
    int Bind(int port);
    // The port of the HTTP server the connections are relayed to.
    void SetBackend(int port) { m_backendPort = port; }
    // Accepts until Stop; blocks.
    void Serve();
    // Ends the accepting and every relay; waits (bounded) for the relays to leave.
    void Stop();

    // Counts a request that reached the server from backendPort (the relay's own end) and
    // says which client connection it came on.
    TConnectionInfo NoteRequest(int backendPort);
    // Cuts the connection without a word to the client, as a server that drops it does.
    void Drop(long long id);

private:
    struct TLive
    {
        int clientFd = -1;
        int backendFd = -1;
        int backendPort = 0;
        TConnectionInfo info;
    };

    void Relay(long long id, int clientFd);
    void ShutDown(const TLive& live);

    TTestAuthority& m_authority;
    int m_listenFd = -1;
    std::atomic<int> m_backendPort{0};
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_relaysChanged;
    bool m_stopping = false;
    long long m_accepted = 0;
    std::map<long long, TLive> m_live;
};

} // namespace shopharvest::market
