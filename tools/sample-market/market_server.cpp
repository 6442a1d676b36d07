/*
 * Runs a scripted marketplace test server: requests come in through m_front, which relays them to
 * an httplib server bound to a loopback port. Each request is logged and turned into a
 * TMarketRequest, then answered by the newest matching scripted route, then the plugged-in TWorld,
 * then a file under root/<host>/. The answer is finally delivered with its configured faults:
 * delays, silences, missing or false lengths, early closes and stalls. One mutex guards routes,
 * the world, the request log, the active count and the stop flag. Hold keeps waiting handlers
 * counted, so /__control/active can report them, and Stop wakes them all.
 */
#include "market_server.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>
#include <zlib.h>

namespace shopharvest::market {

namespace {

using TJson = nlohmann::ordered_json;

// Lowers ASCII letters byte by byte; the unsigned char cast keeps std::tolower defined for bytes
// above 127.
std::string ToLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Drops the port from an authority and lowers it, e.g. "Shop.Test:443" gives "shop.test". A
// bracketed IPv6 authority keeps its brackets, so "[::1]:8080" gives "[::1]". With no closing
// bracket, the whole text is kept.
std::string HostWithoutPort(const std::string& authority)
{
    if (!authority.empty() && authority.front() == '[') {
        const size_t end = authority.find(']');
        return ToLower(authority.substr(0, end == std::string::npos ? end : end + 1));
    }
    return ToLower(authority.substr(0, authority.find(':')));
}

// The address without its ":port", so a route written for the real host also matches.
std::string WithoutPort(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return url;
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = url.find_first_of("/?", authorityStart);
    const std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    const size_t colon = authority.find(':');
    if (colon == std::string::npos)
        return url;
    return url.substr(0, authorityStart) + authority.substr(0, colon) +
           (authorityEnd == std::string::npos ? std::string() : url.substr(authorityEnd));
}

TMarketRequest ToMarketRequest(const httplib::Request& request, const TConnectionInfo& connection)
{
    TMarketRequest market;
    market.method = request.method;
    market.cookie = request.get_header_value("Cookie");
    market.referer = request.get_header_value("Referer");
    market.body = request.body;
    const std::string& target = request.target;
    const size_t schemeEnd = target.find("://");
    if (schemeEnd != std::string::npos && target.front() != '/') {
        market.url = target;
        const size_t authorityStart = schemeEnd + 3;
        const size_t authorityEnd = target.find_first_of("/?", authorityStart);
        market.host = HostWithoutPort(target.substr(authorityStart, authorityEnd - authorityStart));
        market.pathAndQuery =
            authorityEnd == std::string::npos ? std::string("/") : target.substr(authorityEnd);
        // A query right after the authority still gets a leading slash, so pathAndQuery always
        // starts with '/'.
        if (market.pathAndQuery.front() == '?')
            market.pathAndQuery.insert(0, "/");
    } else {
        const std::string authority = request.get_header_value("Host");
        market.host = HostWithoutPort(authority);
        market.pathAndQuery = target.empty() ? std::string("/") : target;
        // The Host header goes into url unlowered and with its port, while host is lowered and
        // portless.
        market.url = (connection.tls ? "https://" : "http://") + authority + market.pathAndQuery;
    }
    market.connection = connection.id;
    return market;
}

// Compresses in one deflate call with Z_FINISH into a buffer sized up front; returns false unless
// the whole stream ended, and the caller then keeps the plain body.
bool GzipCompress(const std::string& data, std::string& out)
{
    z_stream stream{};
    // 15 window bits plus 16: a gzip header instead of a zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    // deflateBound gives the worst-case deflate size; the 32 extra bytes leave room beyond it for
    // the gzip header and trailer.
    out.resize(deflateBound(&stream, uLong(data.size())) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // Shrinks the buffer to the bytes actually produced.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END;
}

// A host name is used as a folder name: letters, digits, dots and dashes only.
bool IsPlainHost(const std::string& host)
{
    // Also rejects "..", so a host cannot name a folder above root; slashes fail the character
    // test.
    return !host.empty() && host.find("..") == std::string::npos &&
           std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; });
}

// Reads the file in binary, so body bytes arrive unchanged; on failure data is left untouched.
bool ReadWholeFile(const std::filesystem::path& path, std::string& data)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    data = content.str();
    return true;
}

// Unknown or missing extensions fall back to text/html, matching TMarketAnswer's default.
std::string ContentTypeOf(const std::filesystem::path& path)
{
    const std::string extension = ToLower(path.extension().string());
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".png")
        return "image/png";
    if (extension == ".gif")
        return "image/gif";
    if (extension == ".json" || extension == ".js")
        return "application/json";
    if (extension == ".txt")
        return "text/plain";
    return "text/html";
}

// These three helpers return the fallback when the key is missing or has another JSON type, so
// "repeat": "3" counts as absent.
long long NumberOr(const TJson& object, const char* key, long long fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<long long>() : fallback;
}

bool BoolOr(const TJson& object, const char* key, bool fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

std::string TextOr(const TJson& object, const char* key, const std::string& fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

} // namespace

// On the first bad entry it returns false with error set; routes parsed before it stay in routes,
// and HandleControl only adds them on success.
bool ParseScript(const std::string& json, const std::filesystem::path& baseFolder,
                 std::vector<TRoute>& routes, std::string& error)
{
    // With exceptions off, malformed JSON yields a discarded value instead of throwing.
    const TJson script = TJson::parse(json, nullptr, false);
    if (script.is_discarded() || !script.is_object() || !script.contains("routes") ||
        !script["routes"].is_array()) {
        error = "a script is a JSON object with a \"routes\" array";
        return false;
    }
    for (const TJson& entry : script["routes"]) {
        if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) {
            error = "every route needs a \"url\" text";
            return false;
        }
        TRoute route;
        route.url = entry["url"].get<std::string>();
        route.prefix = BoolOr(entry, "prefix", false);
        route.method = TextOr(entry, "method", "");
        TMarketAnswer& answer = route.answer;
        answer.body = TextOr(entry, "body", "");
        // Bytes that are not UTF-8 (broken streams, binary files) come as hex.
        const std::string hex = TextOr(entry, "body_hex", "");
        // body_hex replaces body; for example, "41ff" gives the two bytes 0x41 and 0xff.
        if (!hex.empty()) {
            if (hex.size() % 2 != 0 ||
                hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                error = "body_hex needs pairs of hex digits";
                return false;
            }
            answer.body.clear();
            for (size_t i = 0; i < hex.size(); i += 2)
                answer.body += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        }
        // "repeat" builds big bodies (limit tests, benchmarks) without a big script.
        const long long repeat = NumberOr(entry, "repeat", 1);
        // The body so far is the unit, so body "ab" with repeat 3 gives "ababab". Zero or negative
        // repeats leave the body as it is.
        if (repeat > 1) {
            const std::string unit = answer.body;
            answer.body.reserve(unit.size() * size_t(repeat));
            for (long long i = 1; i < repeat; ++i)
                answer.body += unit;
        }
        // A body_file replaces whatever body, body_hex and repeat built, since it is read last.
        const std::string bodyFile = TextOr(entry, "body_file", "");
        if (!bodyFile.empty() && !ReadWholeFile(baseFolder / bodyFile, answer.body)) {
            error = "cannot read body_file " + bodyFile;
            return false;
        }
        const std::string redirect = TextOr(entry, "redirect", "");
        // A redirect without an explicit status answers 302 and adds a Location header; an
        // explicit status still wins.
        answer.status = int(NumberOr(entry, "status", redirect.empty() ? 200 : 302));
        if (!redirect.empty())
            answer.headers.emplace_back("Location", redirect);
        if (const auto headers = entry.find("headers");
            headers != entry.end() && headers->is_object()) {
            for (const auto& [name, value] : headers->items()) {
                if (value.is_string())
                    answer.headers.emplace_back(name, value.get<std::string>());
            }
        }
        // Without content_type the default text/html stays.
        answer.contentType = TextOr(entry, "content_type", answer.contentType);
        answer.gzip = BoolOr(entry, "gzip", false);
        answer.announceGzip = BoolOr(entry, "announce_gzip", false);
        answer.delayMs = int(NumberOr(entry, "delay_ms", 0));
        answer.noAnswer = BoolOr(entry, "no_answer", false);
        answer.omitLength = BoolOr(entry, "omit_length", false);
        answer.declaredLength = NumberOr(entry, "declared_length", -1);
        answer.closeAfter = NumberOr(entry, "close_after", -1);
        answer.stallAfter = NumberOr(entry, "stall_after", -1);
        answer.stallMs = int(NumberOr(entry, "stall_ms", 0));
        routes.push_back(std::move(route));
    }
    return true;
}

// The log file is opened in append mode, so several runs add to one file.
TMarketServer::TMarketServer(std::filesystem::path root, const std::filesystem::path& logFile)
    : m_root(std::move(root))
{
    if (!logFile.empty())
        m_logFile.open(logFile, std::ios::binary | std::ios::app);
    // Held answers (delays, silences) and kept connections each hold a thread; a small pool
    // would let a few of them starve every other request.
    m_server.new_task_queue = [] { return new httplib::ThreadPool(256); };
    SetKeepAlive(true);
    // Without it a kept connection waits for the client's delayed acknowledgement (40 ms)
    // before an answer's last segment leaves, and that, not the program, would set every
    // benchmark's pace.
    m_server.set_tcp_nodelay(true);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    };
    // Every listed method goes to one handler; routing happens in Handle, not by path pattern.
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
    m_server.Put(".*", handler);
    m_server.Delete(".*", handler);
    m_server.Options(".*", handler);
    m_server.Patch(".*", handler);
}

TMarketServer::~TMarketServer()
{
    Stop();
    if (m_serverThread.joinable())
        m_serverThread.join();
}

// Within one batch a later route also replaces an earlier one with the same url and method, since
// each is erased for before it is appended.
void TMarketServer::AddRoutes(std::vector<TRoute> routes)
{
    std::lock_guard lock(m_mutex);
    for (TRoute& route : routes) {
        std::erase_if(m_routes, [&](const TRoute& old) {
            return old.url == route.url && old.method == route.method;
        });
        m_routes.push_back(std::move(route));
    }
}

void TMarketServer::SetWorld(std::shared_ptr<TWorld> world)
{
    std::lock_guard lock(m_mutex);
    m_world = std::move(world);
}

namespace {

// The HTTP library listens with a backlog of 5: twenty clients connecting at once lose some
// connects, which they only try again a second later. Listening again on the bound socket
// (found among the process's descriptors by its port) gives the queue a workable length.
void WidenListenQueue(int port)
{
    // Scans descriptors 3 to 4095 for a listening socket. Calling listen again on an already
    // listening socket changes its backlog.
    for (int fd = 3; fd < 4096; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
            continue;
        sockaddr_in address = {};
        socklen_t length = sizeof address;
        // Only an IPv4 socket bound to the backend's port is widened, so other listeners in the
        // process keep their queue.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port)
            ::listen(fd, 256);
    }
}

} // namespace

// The httplib server takes a free loopback port, and the front is bound to the requested port and
// pointed at it. The result is the front's port or its failure value.
int TMarketServer::Bind(int port)
{
    const int backend = m_server.bind_to_any_port("127.0.0.1");
    if (backend <= 0)
        return -1;
    WidenListenQueue(backend);
    m_front.SetBackend(backend);
    return m_front.Bind(port);
}

// Runs the backend on its own thread while the front serves on the caller's thread. When the front
// returns, the backend is stopped and joined before served is read, so the captured reference
// stays valid.
bool TMarketServer::Listen()
{
    bool served = true;
    m_serverThread = std::thread([this, &served] { served = m_server.listen_after_bind(); });
    m_front.Serve();
    m_server.stop();
    m_serverThread.join();
    return served;
}

// The flag is set under the mutex before notifying, so a Hold that checks its predicate cannot
// miss the wake-up.
void TMarketServer::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_front.Stop();
    m_server.stop();
}

// A maximum of one request per connection makes httplib close each connection after its answer;
// the idle timeout is in seconds.
void TMarketServer::SetKeepAlive(bool keepAlive)
{
    // A kept connection waits this long for its next request, as common servers do; a
    // client finds one that timed out closed and opens another.
    m_server.set_keep_alive_max_count(keepAlive ? 1000000 : 1);
    m_server.set_keep_alive_timeout(keepAlive ? 30 : 5);
}

void TMarketServer::SetDropAfter(int dropAfter)
{
    std::lock_guard lock(m_mutex);
    m_dropAfter = dropAfter;
}

// m_active counts every handler waiting here, whether for latency, delay, stall or silence, and
// each change wakes /__control/active waiters. Once stopping, a negative ms returns at once.
void TMarketServer::Hold(int ms)
{
    std::unique_lock lock(m_mutex);
    ++m_active;
    m_activeChanged.notify_all();
    if (ms < 0)
        m_stopped.wait(lock, [this] { return m_stopping; });
    else
        m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
    --m_active;
    m_activeChanged.notify_all();
}

// Control requests skip NoteRequest, logging, latency and drops, so querying the server never
// changes what it records.
void TMarketServer::Handle(const httplib::Request& request, httplib::Response& response)
{
    if (request.target.rfind("/__control/", 0) == 0) {
        HandleControl(request, response);
        return;
    }
    // The connection's request count includes this request.
    const TConnectionInfo connection = m_front.NoteRequest(request.remote_port);
    const TMarketRequest market = ToMarketRequest(request, connection);
    // Logged before anything is sent, so a client that has its answer finds its request here.
    Log(market);
    int latency = 0;
    int dropAfter = 0;
    {
        std::lock_guard lock(m_mutex);
        latency = m_latencyMs;
        dropAfter = m_dropAfter;
    }
    // With dropAfter 2, requests 1 and 2 of a connection are answered and request 3 cuts it; a
    // dropped request is still in the log.
    if (dropAfter > 0 && connection.requests > dropAfter) {
        m_front.Drop(connection.id);
        response.status = 500; // never reaches the client
        return;
    }
    // Latency is taken under the lock but waited outside it, counted as active, before the answer
    // is even chosen.
    if (latency > 0)
        Hold(latency);
    Deliver(Answer(market), response);
}

void TMarketServer::SetLatency(int ms)
{
    std::lock_guard lock(m_mutex);
    m_latencyMs = ms;
}

void TMarketServer::HandleControl(const httplib::Request& request, httplib::Response& response)
{
    const std::string path = request.path;
    if (path == "/__control/requests") {
        std::string lines;
        {
            std::lock_guard lock(m_mutex);
            for (const std::string& line : m_requestLog)
                lines += line + '\n';
        }
        response.set_content(lines, "application/x-ndjson");
    } else if (path == "/__control/active") {
        // Missing or non-numeric parameters become 0, so a plain GET returns the current count
        // without waiting.
        const int atLeast = request.has_param("at_least")
                                ? std::atoi(request.get_param_value("at_least").c_str())
                                : 0;
        const int waitMs = request.has_param("wait_ms")
                               ? std::atoi(request.get_param_value("wait_ms").c_str())
                               : 0;
        std::unique_lock lock(m_mutex);
        // The wait also ends on stop or on timeout; the count is read under the same lock.
        m_activeChanged.wait_for(lock, std::chrono::milliseconds(waitMs),
                                 [&] { return m_stopping || m_active >= atLeast; });
        response.set_content(TJson{{"active", m_active}}.dump(), "application/json");
    } else if (path == "/__control/routes" && request.method == "POST") {
        std::vector<TRoute> routes;
        std::string error;
        if (!ParseScript(request.body, m_root, routes, error)) {
            response.status = 400;
            response.set_content(error, "text/plain");
            return;
        }
        const size_t count = routes.size();
        AddRoutes(std::move(routes));
        response.set_content(TJson{{"added", count}}.dump(), "application/json");
    } else if (path == "/__control/solve" && request.method == "POST") {
        // The world is copied out under the lock and called outside it, so a slow SolveChecks does
        // not block other requests.
        std::shared_ptr<TWorld> world;
        {
            std::lock_guard lock(m_mutex);
            world = m_world;
        }
        if (world)
            world->SolveChecks();
        response.set_content("{}", "application/json");
    } else if (path == "/__control/clear" && request.method == "POST") {
        // Clear leaves the world, latency, drop setting and active count as they are.
        std::lock_guard lock(m_mutex);
        m_routes.clear();
        m_requestLog.clear();
        response.set_content("{}", "application/json");
    } else {
        response.status = 404;
        response.set_content("unknown control request", "text/plain");
    }
}

// Lookup order is scripted routes, then the world, then files, and finally a plain-text 404 naming
// the url.
TMarketAnswer TMarketServer::Answer(const TMarketRequest& request)
{
    const std::string portless = WithoutPort(request.url);
    std::shared_ptr<TWorld> world;
    {
        std::lock_guard lock(m_mutex);
        // The newest route wins, so a test can lay a fault over an earlier answer.
        for (auto route = m_routes.rbegin(); route != m_routes.rend(); ++route) {
            if (!route->method.empty() && route->method != request.method)
                continue;
            const bool matches =
                route->prefix
                    ? request.url.rfind(route->url, 0) == 0 || portless.rfind(route->url, 0) == 0
                    : request.url == route->url || portless == route->url;
            if (matches)
                return route->answer;
        }
        // The world is copied only when no route matched, and is asked after the lock is released.
        world = m_world;
    }
    if (world) {
        if (std::optional<TMarketAnswer> answer = world->Answer(request))
            return *answer;
    }
    if (std::optional<TMarketAnswer> answer = AnswerFromFile(request))
        return *answer;
    TMarketAnswer missing;
    missing.status = 404;
    missing.contentType = "text/plain";
    missing.body = "no such page: " + request.url;
    return missing;
}

std::optional<TMarketAnswer> TMarketServer::AnswerFromFile(const TMarketRequest& request) const
{
    // Files are only served when a root is set and the host is a plain folder name.
    if (m_root.empty() || !IsPlainHost(request.host))
        return std::nullopt;
    std::string path = request.pathAndQuery;
    std::string query;
    // The query is split off, so "/dir/?q=1" becomes path "/dir/" and query "?q=1".
    if (const size_t mark = path.find('?'); mark != std::string::npos) {
        query = path.substr(mark);
        path.resize(mark);
    }
    // A folder path gets index.html, so the example tries root/host/dir/index.html?q=1 first, then
    // root/host/dir/index.html.
    if (path.empty() || path.back() == '/')
        path += "index.html";
    const std::filesystem::path hostFolder = (m_root / request.host).lexically_normal();
    std::vector<std::filesystem::path> candidates;
    if (!query.empty())
        candidates.push_back(hostFolder / (path.substr(1) + query));
    candidates.push_back(hostFolder / path.substr(1));
    for (const std::filesystem::path& candidate : candidates) {
        // Normalizing folds ".." away, so "/../other/x" ends outside hostFolder and fails the
        // element-by-element prefix check.
        const std::filesystem::path normal = candidate.lexically_normal();
        // The address must not lead out of the host's folder.
        const auto [folderEnd, unused] =
            std::mismatch(hostFolder.begin(), hostFolder.end(), normal.begin(), normal.end());
        if (folderEnd != hostFolder.end())
            continue;
        // The error_code overload keeps a missing or unreadable path from throwing; the next
        // candidate is tried.
        std::error_code error;
        if (!std::filesystem::is_regular_file(normal, error))
            continue;
        TMarketAnswer answer;
        if (!ReadWholeFile(normal, answer.body))
            continue;
        answer.contentType = ContentTypeOf(normal);
        return answer;
    }
    return std::nullopt;
}

void TMarketServer::Log(const TMarketRequest& request)
{
    const TJson entry = {{"method", request.method}, {"url", request.url},
                         {"cookie", request.cookie}, {"referer", request.referer},
                         {"body", request.body},     {"connection", request.connection}};
    // The replace handler substitutes invalid UTF-8 in body or cookie instead of throwing from
    // dump.
    const std::string line = entry.dump(-1, ' ', false, TJson::error_handler_t::replace);
    // The in-memory log and the file are written under the mutex, and the file is flushed each
    // line, so concurrent requests never interleave inside a line.
    std::lock_guard lock(m_mutex);
    m_requestLog.push_back(line);
    if (m_logFile.is_open()) {
        m_logFile << line << '\n';
        m_logFile.flush();
    }
}

// The order is silence, delay, status and headers, optional gzip, then one of three body paths: no
// length, plain, or faulty with a length.
void TMarketServer::Deliver(TMarketAnswer answer, httplib::Response& response)
{
    if (answer.noAnswer) {
        Hold(-1);
        return; // only reached when the server stops
    }
    if (answer.delayMs > 0)
        Hold(answer.delayMs);

    response.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        response.set_header(name, value);
    if (answer.gzip) {
        std::string compressed;
        // A failed compression sends the plain body.
        if (GzipCompress(answer.body, compressed))
            answer.body = std::move(compressed);
        if (answer.announceGzip)
            response.set_header("Content-Encoding", "gzip");
    }

    if (answer.omitLength) {
        // The end of the connection ends the body, so the connection is not kept.
        response.set_header("Connection", "close");
        auto body = std::make_shared<std::string>(std::move(answer.body));
        response.set_content_provider(answer.contentType,
                                      [body](size_t offset, httplib::DataSink& sink) {
                                          // A false return makes the HTTP library close the
                                          // connection, which is the only way it ends such a body
                                          // on a kept connection.
                                          if (offset == 0 && !body->empty())
                                              sink.write(body->data(), body->size());
                                          return false;
                                      });
        return;
    }
    // With no length or cut fault, httplib sends the body with its real Content-Length and may
    // keep the connection.
    if (answer.declaredLength < 0 && answer.closeAfter < 0 && answer.stallAfter < 0) {
        response.set_content(answer.body, answer.contentType);
        return;
    }
    // The claimed length is declaredLength when given, else the real size; the bytes written are
    // capped at both.
    const size_t length =
        answer.declaredLength >= 0 ? size_t(answer.declaredLength) : answer.body.size();
    auto body = std::make_shared<std::string>(std::move(answer.body));
    const long long closeAfter = answer.closeAfter;
    const long long stallAfter = answer.stallAfter;
    const int stallMs = answer.stallMs;
    // For example, a 100-byte body with declaredLength 150 claims 150, writes 100, then returns
    // false and drops the connection. With declaredLength 50 it writes 50 and ends normally.
    const bool cutShort =
        answer.declaredLength >= 0 && size_t(answer.declaredLength) > body->size();
    response.set_content_provider(length, answer.contentType,
                                  [this, body, closeAfter, stallAfter, stallMs, cutShort,
                                   length](size_t offset, size_t, httplib::DataSink& sink) {
                                      // Everything is written in the first call; a false return
                                      // drops the connection without sending the rest, which is how
                                      // the faults end an answer early.
                                      if (offset != 0)
                                          return false;
                                      size_t sent = 0;
                                      const size_t total = std::min(length, body->size());
                                      // closeAfter wins over stallAfter: with a 100-byte body and
                                      // closeAfter 40, 40 bytes go out and the connection closes.
                                      if (closeAfter >= 0) {
                                          const size_t part = std::min(total, size_t(closeAfter));
                                          sink.write(body->data(), part);
                                          return false;
                                      }
                                      // With stallAfter 30 and stallMs 500, 30 bytes go out, the
                                      // handler holds up to 500 ms as active, and the remaining
                                      // bytes follow.
                                      if (stallAfter >= 0) {
                                          sent = std::min(total, size_t(stallAfter));
                                          if (!sink.write(body->data(), sent))
                                              return false;
                                          Hold(stallMs);
                                      }
                                      if (total > sent &&
                                          !sink.write(body->data() + sent, total - sent))
                                          return false;
                                      // True only when every claimed byte was written.
                                      return !cutShort;
                                  });
}

} // namespace shopharvest::market
