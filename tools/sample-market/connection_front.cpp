/*
 * Provides the listening side that stands in front of the marketplace's HTTP server. Serve accepts
 * each client and starts a detached thread running Relay. Relay reads the first request head,
 * answers a CONNECT with 200 and then a TLS handshake using the authority's context for the host,
 * connects to the backend on loopback, forwards any head bytes already read, and then Pump copies
 * data both ways. m_live, guarded by m_mutex, ties each connection id to its sockets and to the
 * relay's own backend port. That lets NoteRequest map a request back to its client connection, and
 * lets Drop and Stop shut its sockets down. Each Relay erases its entry and signals
 * m_relaysChanged, which Stop waits on.
 */
#include "connection_front.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace shopharvest::market {

namespace {

// A request head is far smaller; a client that sends more without ending it is not HTTP.
constexpr size_t kMaxHeadBytes = 256 * 1024;
// A client that connects and says nothing is dropped after this long.
constexpr int kFirstBytesWaitMs = 60000;
// Stop waits this long for the relays to leave; they only wait on sockets Stop shuts down.
constexpr auto kRelaysLeaveWait = std::chrono::seconds(10);
// Size of the copy buffer each Pump allocates, one per relay thread.
constexpr size_t kBufferBytes = 64 * 1024;

// Turns off Nagle's algorithm so small writes go out at once instead of waiting to be combined; a
// failure is ignored.
void NoDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// send may write fewer bytes than asked, so it loops until all are sent and retries on EINTR.
// MSG_NOSIGNAL makes a closed peer give EPIPE instead of SIGPIPE. Any other error, or a zero
// result, returns false.
bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

// SSL_write takes an int length, so each call is capped at 1<<30 bytes. Any non-positive result
// ends the loop with false.
bool SslWriteAll(SSL* ssl, const char* data, size_t size)
{
    while (size > 0) {
        const int written = SSL_write(ssl, data, int(std::min<size_t>(size, 1 << 30)));
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Reads up to the end of the first request head ("\r\n\r\n"); head holds every byte read,
// which may include the start of a body. False when the client closed or said nothing.
bool ReadHead(int fd, std::string& head)
{
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        // Checked before each read, so head can exceed the limit by at most one buffer before the
        // relay gives up.
        if (head.size() > kMaxHeadBytes)
            return false;
        pollfd waiting{fd, POLLIN, 0};
        // A 60 s timeout (result 0) or an error ends the relay with false.
        const int ready = ::poll(&waiting, 1, kFirstBytesWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        head.append(buffer, size_t(got));
    }
    return true;
}

// "CONNECT host:443 HTTP/1.1": the host, lower case, without port or brackets.
std::string TunnelHost(const std::string& head)
{
    // Example: "CONNECT Shop.Example:443 HTTP/1.1" takes the text between the first two spaces,
    // "Shop.Example:443", cuts at the last ":" and lower-cases to "shop.example". "[::1]:443"
    // gives "::1". A target with no ":" is kept whole, because rfind's npos keeps the full length.
    const size_t start = head.find(' ') + 1;
    const size_t end = head.find(' ', start);
    std::string target = head.substr(start, end == std::string::npos ? end : end - start);
    if (!target.empty() && target.front() == '[') {
        const size_t close = target.find(']');
        target = target.substr(1, close == std::string::npos ? close : close - 1);
    } else {
        target = target.substr(0, target.rfind(':'));
    }
    std::transform(target.begin(), target.end(), target.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return target;
}

// Connects to the HTTP server on loopback. localPort receives this socket's own port, which the
// server sees as the peer port and later passes to NoteRequest. Returns the descriptor, or -1.
int ConnectBackend(int port, int& localPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    NoDelay(fd);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    localPort = ntohs(local.sin_port);
    return fd;
}

// Moves bytes both ways until either side ends. ssl null: the client side is plain.
void Pump(int clientFd, SSL* ssl, int backendFd)
{
    std::string buffer(kBufferBytes, '\0');
    bool backendEnded = false;
    for (;;) {
        // TLS may already hold decrypted bytes taken from the socket, which poll cannot see, so
        // pending data skips the poll and is read at once.
        bool clientReadable = ssl && SSL_pending(ssl) > 0;
        bool backendReadable = false;
        if (!clientReadable) {
            pollfd fds[2] = {{clientFd, POLLIN, 0}, {backendFd, POLLIN, 0}};
            // No timeout: only the peer, or a shutdown from Stop or Drop, wakes this poll.
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                break;
            // Any revents, POLLHUP and POLLERR included, counts as readable; the read that follows
            // then returns 0 or an error and ends the loop.
            clientReadable = fds[0].revents != 0;
            backendReadable = fds[1].revents != 0;
        }
        if (clientReadable) {
            ssize_t got = 0;
            if (ssl) {
                got = SSL_read(ssl, buffer.data(), int(buffer.size()));
                // A TLS record that has only partly arrived gives WANT_READ; the loop polls again
                // instead of ending.
                if (got <= 0 && SSL_get_error(ssl, int(got)) == SSL_ERROR_WANT_READ)
                    continue;
            } else {
                got = ::recv(clientFd, buffer.data(), buffer.size(), 0);
                if (got < 0 && errno == EINTR)
                    continue;
            }
            // End of data from the client, or a failed forward, ends the relay; backendEnded stays
            // false, so no TLS close is sent.
            if (got <= 0 || !SendAll(backendFd, buffer.data(), size_t(got)))
                break;
        }
        if (backendReadable) {
            const ssize_t got = ::recv(backendFd, buffer.data(), buffer.size(), 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                backendEnded = true;
                break;
            }
            const bool sent = ssl ? SslWriteAll(ssl, buffer.data(), size_t(got))
                                  : SendAll(clientFd, buffer.data(), size_t(got));
            if (!sent)
                break;
        }
    }
    // The server closed the connection in order: the client is told so in TLS as well.
    if (ssl && backendEnded)
        SSL_shutdown(ssl);
}

} // namespace

// Only a reference is kept, so the authority must outlive the front.
TConnectionFront::TConnectionFront(TTestAuthority& authority) : m_authority(authority)
{}

TConnectionFront::~TConnectionFront()
{
    // Stop runs before the listening socket is closed, so Serve sees m_stopping and relays get up
    // to 10 s to leave.
    Stop();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

// Port 0 lets the kernel choose; getsockname then reads the port actually bound. SO_REUSEADDR lets
// a restarted server bind a port still in TIME_WAIT. On failure m_listenFd stays open and is
// closed by the destructor.
int TConnectionFront::Bind(int port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return -1;
    const int on = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    socklen_t length = sizeof address;
    // Many workers connect at once; a short queue would drop some of their first packets.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 256) != 0 ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

void TConnectionFront::Serve()
{
    for (;;) {
        // Blocks outside the lock. After Stop shuts the listening socket down, accept fails and
        // the m_stopping check below returns.
        const int clientFd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        std::unique_lock lock(m_mutex);
        if (m_stopping) {
            if (clientFd >= 0)
                ::close(clientFd);
            return;
        }
        if (clientFd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors: wait for a relay to end instead of spinning.
            m_relaysChanged.wait_for(lock, std::chrono::milliseconds(100));
            continue;
        }
        NoDelay(clientFd);
        // Ids start at 1, so 0 stays free to mean "unknown" in TConnectionInfo.
        const long long id = ++m_accepted;
        // The entry is made before the thread starts, so Stop and Drop can reach the connection
        // from its first moment.
        TLive& live = m_live[id];
        live.clientFd = clientFd;
        live.info.id = id;
        lock.unlock();
        // Detached threads are never joined; Stop's wait for m_live to empty is the only thing
        // that tracks them.
        std::thread([this, id, clientFd] { Relay(id, clientFd); }).detach();
    }
}

void TConnectionFront::Stop()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    // Shutting the listening socket down wakes the blocked accept in Serve.
    if (m_listenFd >= 0)
        ::shutdown(m_listenFd, SHUT_RDWR);
    // Shutting down each relay's sockets makes its blocked poll or recv return, so the relay
    // leaves.
    for (const auto& [id, live] : m_live)
        ShutDown(live);
    // The predicate is checked first, so Stop returns at once when no relay is left, as on the
    // destructor's second call.
    m_relaysChanged.wait_for(lock, kRelaysLeaveWait, [this] { return m_live.empty(); });
}

// shutdown rather than close: the Relay thread still owns the descriptors and closes them under
// the lock, so a number is never closed here while that thread still uses it.
void TConnectionFront::ShutDown(const TLive& live)
{
    ::shutdown(live.clientFd, SHUT_RDWR);
    if (live.backendFd >= 0)
        ::shutdown(live.backendFd, SHUT_RDWR);
}

// Linear search by the relay's local port. The copy returned already counts this request, so the
// first request on a connection reports 1; an unknown port gives id 0.
TConnectionInfo TConnectionFront::NoteRequest(int backendPort)
{
    std::lock_guard lock(m_mutex);
    for (auto& [id, live] : m_live) {
        if (live.backendPort == backendPort) {
            ++live.info.requests;
            return live.info;
        }
    }
    return {};
}

void TConnectionFront::Drop(long long id)
{
    std::lock_guard lock(m_mutex);
    // An id no longer in m_live belongs to a connection that has already ended, and is ignored.
    if (const auto found = m_live.find(id); found != m_live.end()) {
        // The client finds the connection closed where it expected an answer.
        ShutDown(found->second);
    }
}

void TConnectionFront::Relay(long long id, int clientFd)
{
    SSL* ssl = nullptr;
    int backendFd = -1;
    std::string head;
    bool ready = ReadHead(clientFd, head);
    // rfind from position 0 is a prefix test: the head must start with "CONNECT ".
    if (ready && head.rfind("CONNECT ", 0) == 0) {
        const std::string host = TunnelHost(head);
        SSL_CTX* context = m_authority.ContextFor(host);
        const std::string answer = context ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                           : "HTTP/1.1 502 No certificate for the host\r\n"
                                             "Content-Length: 0\r\nConnection: close\r\n\r\n";
        // Without a context the 502 is still sent, but ready becomes false, so the relay ends
        // right after that answer.
        ready = SendAll(clientFd, answer.data(), answer.size()) && context;
        if (ready) {
            ssl = SSL_new(context);
            ready = ssl && SSL_set_fd(ssl, clientFd) == 1 && SSL_accept(ssl) == 1;
        }
        // Any bytes after the CONNECT head are not a request for the backend, so nothing is
        // forwarded on the tunnel.
        head.clear(); // a client waits for the 200 before it starts TLS
        std::lock_guard lock(m_mutex);
        // m_live[id] exists because Serve inserted it before starting this thread, and only this
        // thread erases it.
        m_live[id].info.tls = true;
        m_live[id].info.host = host;
    }
    if (ready) {
        int localPort = 0;
        // The backend connection is made outside the lock, so other relays and NoteRequest are not
        // held up by the connect.
        backendFd = ConnectBackend(m_backendPort, localPort);
        std::lock_guard lock(m_mutex);
        TLive& live = m_live[id];
        live.backendFd = backendFd;
        live.backendPort = localPort;
        // If Stop ran before backendFd was recorded, it could not shut that socket down, so the
        // relay gives up itself instead of pumping on a socket nothing will wake.
        ready = backendFd >= 0 && !m_stopping;
    }
    // For a plain connection, head holds the first request (and possibly the start of its body)
    // already read from the client, and it goes to the backend first; for a tunnel it is empty.
    if (ready && (head.empty() || SendAll(backendFd, head.data(), head.size())))
        Pump(clientFd, ssl, backendFd);
    // The TLS state is freed before its descriptor is closed below.
    if (ssl)
        SSL_free(ssl);
    {
        std::lock_guard lock(m_mutex);
        // Erasing and closing under the same lock means Stop and Drop never shut down a descriptor
        // number that has already been closed and perhaps reused.
        m_live.erase(id);
        ::close(clientFd);
        if (backendFd >= 0)
            ::close(backendFd);
    }
    // Wakes Stop's wait for m_live to empty and Serve's wait for a free descriptor.
    m_relaysChanged.notify_all();
}

} // namespace shopharvest::market
