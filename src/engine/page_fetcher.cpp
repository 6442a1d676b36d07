#include "engine/page_fetcher.h"

#include <algorithm>
#include <cctype>

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include "engine/fetch_body.h"
#include "engine/fetch_messages.h"
#include "engine/jump_link.h"
#include "support/file_write.h"
#include "support/host_tokens.h"
#include "support/url_codec.h"

namespace shopharvest {

namespace {

constexpr int kMaxRedirects = 20;
constexpr char kUserAgent[] = "Mozilla/4.0";
constexpr char kAcceptHeader[] = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
constexpr char kNoCacheHeader[] = "Pragma: no-cache";
constexpr char kFormTypeHeader[] = "Content-Type: application/x-www-form-urlencoded";
// An empty value keeps libcurl from adding "Expect: 100-continue" to larger forms: the form
// goes out at once, as it always did.
constexpr char kNoExpectHeader[] = "Expect:";
// Kept connections per client: the proxy, and a tunnel for each marketplace host an item
// touches (item page, detail, description, images, property services).
constexpr long kKeptConnections = 16;

struct TEasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct TSlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct TX509Deleter
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using TEasyHandle = std::unique_ptr<CURL, TEasyDeleter>;
using TSlist = std::unique_ptr<curl_slist, TSlistDeleter>;
using TCertificate = std::unique_ptr<X509, TX509Deleter>;

// curl_global_init is not thread-safe on every build; it runs once, before any client.
void InitCurlOnce()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
}

TSlist MakeHeaders(bool post)
{
    curl_slist* list = nullptr;
    list = curl_slist_append(list, kAcceptHeader);
    list = curl_slist_append(list, kNoCacheHeader);
    if (post) {
        list = curl_slist_append(list, kFormTypeHeader);
        list = curl_slist_append(list, kNoExpectHeader);
    }
    return TSlist(list);
}

// The certificates of the PEM files; an error text naming the file when one cannot be read or
// holds none.
struct TAuthorities
{
    std::vector<TCertificate> certificates;
    QString error;
};

TAuthorities LoadAuthorities(const QStringList& files)
{
    TAuthorities loaded;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            loaded.error =
                QString::fromUtf16(kCaFileText) + path + u" (" + file.errorString() + u')';
            return loaded;
        }
        const QByteArray pem = file.readAll();
        BIO* memory = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        size_t found = 0;
        while (X509* certificate = PEM_read_bio_X509(memory, nullptr, nullptr, nullptr)) {
            loaded.certificates.emplace_back(certificate);
            ++found;
        }
        BIO_free(memory);
        if (found == 0) {
            loaded.error = QString::fromUtf16(kCaFileText) + path +
                           QStringLiteral(" (文件中没有 PEM 格式的证书)");
            return loaded;
        }
    }
    return loaded;
}

// Called by libcurl for every new TLS connection, after the system's authorities were loaded
// into the context's store: the extra ones join them there.
CURLcode AddAuthorities(CURL*, void* context, void* user)
{
    const auto* certificates = static_cast<const std::vector<TCertificate>*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    for (const TCertificate& certificate : *certificates)
        X509_STORE_add_cert(store, certificate.get()); // one already there stays as it is
    return CURLE_OK;
}

bool IsRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsHttpScheme(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

} // namespace

// What one answer (one redirect hop) leaves behind. Written by libcurl's callbacks on the
// fetching thread.
struct THopAnswer
{
    QByteArray body;
    QByteArray reason; // the reason phrase of the last status line
    bool overflow = false;

    void Clear()
    {
        body.clear();
        reason.clear();
        overflow = false;
    }
};

struct THttpClient::TState
{
    TEasyHandle handle;
    TSlist getHeaders;
    TSlist postHeaders;
    TFetchSettings settings;
    TResolvedProxy proxy;
    QString referer;
    QString cookie;
    QString lastLocation;
    TLocationHandler locationHandler;
    TAuthorities authorities;
    std::atomic<bool> stopRequested{false};
    THopAnswer answer;
    char errorText[CURL_ERROR_SIZE] = {};
    // libcurl keeps pointers to option strings on some builds; these outlive every request.
    QByteArray urlBytes;
    QByteArray refererBytes;
    QByteArray cookieBytes;
    QByteArray proxyBytes;
    QByteArray proxyUserBytes;
    QByteArray proxyPasswordBytes;
};

namespace {

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* answer = static_cast<THopAnswer*>(user);
    const size_t bytes = size * count;
    if (answer->body.size() + qsizetype(bytes) > kMaxBodyBytes) {
        answer->overflow = true;
        return 0; // makes libcurl fail the transfer with a write error
    }
    answer->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t ReadHeader(char* data, size_t size, size_t count, void* user)
{
    auto* answer = static_cast<THopAnswer*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 404 Not Found": the reason is everything after the status number.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        answer->reason = second < 0 ? QByteArray() : line.mid(second + 1);
    }
    return bytes;
}

// Called by libcurl on the fetching thread, also while nothing arrives (about once a second
// then), so a Stop from another thread ends the transfer without waiting for the time-out.
// True when a transfer failed because the kept connection it went out on was closed by the
// server: nothing came back, and no new connection was made for it.
bool DeadKeptConnection(CURL* handle, CURLcode code)
{
    if (code != CURLE_GOT_NOTHING && code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR)
        return false;
    long connects = 0;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &connects);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return connects == 0 && status == 0;
}

int TransferProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* stopRequested = static_cast<const std::atomic<bool>*>(user);
    return stopRequested->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

THttpClient::THttpClient(TFetchSettings settings) : m_state(std::make_unique<TState>())
{
    InitCurlOnce();
    m_state->settings = std::move(settings);
    m_state->handle.reset(curl_easy_init());
    m_state->getHeaders = MakeHeaders(false);
    m_state->postHeaders = MakeHeaders(true);
    CURL* handle = m_state->handle.get();
    if (handle) {
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // HTTP/1.1 keeps the connection for the next request; libcurl holds it in the handle's
        // own cache and drops one the server closed.
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(handle, CURLOPT_MAXCONNECTS, kKeptConnections);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        // The system's authorities from their bundle file alone, where the bundle exists:
        // libcurl keeps the store it read from a file for the handle's later connections, but
        // with a certificate folder (the build's default CApath) it reads everything again for
        // every new TLS connection, milliseconds of CPU each.
        char* bundle = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle &&
            QFileInfo(QString::fromLocal8Bit(bundle)).isFile())
            curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &m_state->answer);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, ReadHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &m_state->answer);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, TransferProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &m_state->stopRequested);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, m_state->errorText);
    }
    UseAuthorities(*m_state);
    ApplyProxy(*this);
}

THttpClient::~THttpClient() = default;

void THttpClient::UseAuthorities(TState& state)
{
    state.authorities = LoadAuthorities(state.settings.caFiles);
    CURL* handle = state.handle.get();
    if (!handle)
        return;
    const bool extra = !state.authorities.certificates.empty();
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, extra ? AddAuthorities : nullptr);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA,
                     extra ? &state.authorities.certificates : nullptr);
}

const TFetchSettings& THttpClient::Settings() const
{
    return m_state->settings;
}

void THttpClient::SetSettings(TFetchSettings settings)
{
    const bool newAuthorities = settings.caFiles != m_state->settings.caFiles;
    m_state->settings = std::move(settings);
    if (newAuthorities)
        UseAuthorities(*m_state);
}

const QString& THttpClient::Referer() const
{
    return m_state->referer;
}

void THttpClient::SetReferer(const QString& referer)
{
    m_state->referer = referer;
}

const QString& THttpClient::Cookie() const
{
    return m_state->cookie;
}

void THttpClient::SetCookie(const QString& cookie)
{
    m_state->cookie = cookie;
}

const QString& THttpClient::LastLocation() const
{
    return m_state->lastLocation;
}

void THttpClient::SetLocationHandler(TLocationHandler handler)
{
    m_state->locationHandler = std::move(handler);
}

const TResolvedProxy& THttpClient::Proxy() const
{
    return m_state->proxy;
}

void THttpClient::Stop()
{
    m_state->stopRequested.store(true);
}

void THttpClient::ClearStop()
{
    m_state->stopRequested.store(false);
}

bool THttpClient::IsStopped() const
{
    return m_state->stopRequested.load();
}

TResolvedProxy ProxyFromList(QStringView list)
{
    QStringView entry = list.trimmed();
    // A list naming one proxy per scheme: only the plain-HTTP entry counts.
    const qsizetype httpAt = entry.indexOf(u"http=");
    if (httpAt >= 0) {
        entry = entry.mid(httpAt + 5);
        const qsizetype end = entry.indexOf(u';');
        if (end >= 0)
            entry = entry.left(end);
    }
    entry = entry.trimmed();
    const qsizetype schemeEnd = entry.indexOf(u"://");
    if (schemeEnd >= 0)
        entry = entry.mid(schemeEnd + 3);
    const qsizetype at = entry.lastIndexOf(u'@');
    if (at >= 0)
        entry = entry.mid(at + 1);
    const qsizetype colon = entry.indexOf(u':');
    if (colon < 0)
        return {};
    QStringView portText = entry.mid(colon + 1);
    const qsizetype slash = portText.indexOf(u'/');
    if (slash >= 0)
        portText = portText.left(slash);
    TResolvedProxy proxy;
    proxy.host = entry.left(colon).toString();
    bool numeric = false;
    const int port = portText.toInt(&numeric);
    proxy.port = numeric ? port : 0;
    if (proxy.host.isEmpty())
        return {};
    return proxy;
}

TResolvedProxy ResolveProxy(const TProxySettings& settings)
{
    switch (settings.useProxy) {
    case 1: {
        QString list = qEnvironmentVariable("http_proxy");
        if (list.isEmpty())
            list = qEnvironmentVariable("HTTP_PROXY");
        return ProxyFromList(list);
    }
    case 2:
        if (settings.server.isEmpty())
            return {};
        return {settings.server, settings.port, settings.user, settings.password};
    default:
        return {};
    }
}

QString ProxyHostText(QStringView host)
{
    const bool ipv6 = host.contains(u':') && !host.startsWith(u'[');
    return ipv6 ? u'[' + host.toString() + u']' : host.toString();
}

bool IsMarketplaceHost(QStringView host)
{
    static const QString kDomains[] = {
        ExpandHosts(u"⟨market⟩.com"),       ExpandHosts(u"⟨market⟩.hk"),
        ExpandHosts(u"⟨mall⟩.com"),         ExpandHosts(u"⟨mall⟩.hk"),
        ExpandHosts(u"yao.⟨pharmacy⟩.com"), ExpandHosts(u"yao.⟨pharmacy⟩.hk"),
    };
    QString lower = host.toString().toLower();
    if (lower.endsWith(u'.'))
        lower.chop(1);
    for (const QString& domain : kDomains) {
        if (lower == domain)
            return true;
        if (lower.size() > domain.size() && lower.endsWith(domain) &&
            lower[lower.size() - domain.size() - 1] == u'.')
            return true;
    }
    return false;
}

void ApplyProxy(THttpClient& client)
{
    THttpClient::TState& state = *client.m_state;
    state.proxy = ResolveProxy(state.settings.proxy);
    CURL* handle = state.handle.get();
    if (!handle)
        return;
    // An empty proxy also keeps libcurl from taking one from the environment by itself, and
    // an empty no-proxy list keeps the chosen proxy for every host.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    if (state.proxy.host.isEmpty()) {
        state.proxyBytes.clear();
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, nullptr);
        return;
    }
    state.proxyBytes = ProxyHostText(state.proxy.host).toUtf8();
    curl_easy_setopt(handle, CURLOPT_PROXY, state.proxyBytes.constData());
    curl_easy_setopt(handle, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    curl_easy_setopt(handle, CURLOPT_PROXYPORT, long(state.proxy.port));
    state.proxyUserBytes = state.proxy.user.toUtf8();
    state.proxyPasswordBytes = state.proxy.password.toUtf8();
    curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME,
                     state.proxy.user.isEmpty() ? nullptr : state.proxyUserBytes.constData());
    curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD,
                     state.proxy.user.isEmpty() ? nullptr : state.proxyPasswordBytes.constData());
}

namespace {

QString TimeoutText(TFetchKind kind)
{
    return QString::fromUtf16(kind == TFetchKind::Page ? kPageTimeoutText : kFileTimeoutText);
}

QString IncompleteText(TFetchKind kind)
{
    return QString::fromUtf16(kind == TFetchKind::Page ? kPageIncompleteText : kFileIncompleteText);
}

} // namespace

TFetchResult FetchUrl(THttpClient& client, const TFetchRequest& request)
{
    using Clock = std::chrono::steady_clock;
    THttpClient::TState& state = *client.m_state;
    const TFetchKind kind = request.kind;
    // Filled as the fetch goes, so a failure still tells how far it came.
    TFetchResult result;
    const auto failed = [&result](TFetchError why, QString text) {
        result.body.clear();
        result.error = Fail(why, std::move(text));
        return std::move(result);
    };
    CURL* handle = state.handle.get();
    if (!handle)
        return failed(TFetchError::Network,
                      QStringLiteral("无法创建网络连接（libcurl 初始化失败）"));
    // An authority the user named but that cannot be read is reported rather than left out,
    // which would only show later as an untrusted certificate.
    if (!state.authorities.error.isEmpty())
        return failed(TFetchError::Certificate, state.authorities.error);
    const auto timeout =
        kind == TFetchKind::Page ? state.settings.pageTimeout : state.settings.fileTimeout;
    const Clock::time_point deadline = Clock::now() + timeout;

    // Buffers are emptied whatever way the fetch ends.
    struct TClearOnExit
    {
        THttpClient::TState& state;
        ~TClearOnExit()
        {
            state.answer.Clear();
            curl_easy_setopt(state.handle.get(), CURLOPT_POSTFIELDS, nullptr);
        }
    } clearOnExit{state};

    const QByteArray form = request.form.value_or(QByteArray());
    QString hopUrl = request.utf8Address ? UrlEncodeUtf8(request.url) : request.url;
    bool hopPost = request.form.has_value();
    int redirects = 0;
    long status = 0;
    for (;;) {
        result.finalUrl = hopUrl;
        result.status = 0;
        if (state.stopRequested.load())
            return failed(TFetchError::Stopped, QString::fromUtf16(kFetchStoppedText));
        if (request.hostAllowed && !request.hostAllowed(QUrl(hopUrl).host()))
            return failed(TFetchError::HostRefused, hopUrl);
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            return failed(TFetchError::TimedOut, TimeoutText(kind));

        state.answer.Clear();
        state.errorText[0] = '\0';
        state.urlBytes = hopUrl.toUtf8();
        curl_easy_setopt(handle, CURLOPT_URL, state.urlBytes.constData());
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(remaining.count()));
        if (hopPost) {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(form.size()));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, form.constData());
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, state.postHeaders.get());
        } else {
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, state.getHeaders.get());
        }
        // Read at every hop: a location handler may have changed the client's Referer.
        const QString referer = request.referrer.value_or(state.referer);
        state.refererBytes = referer.toUtf8();
        curl_easy_setopt(handle, CURLOPT_REFERER,
                         referer.isEmpty() ? nullptr : state.refererBytes.constData());

        // The login cookie goes only to the marketplace's own hosts, checked again at every
        // hop so a redirect cannot carry it elsewhere.
        QString cookie = request.cookie.value_or(state.cookie);
        const TFetchSettings& settings = state.settings;
        if (!settings.loginCookie.isEmpty() && settings.loginCookieWanted &&
            IsMarketplaceHost(QUrl(hopUrl).host()) && settings.loginCookieWanted())
            cookie = settings.loginCookie;
        state.cookieBytes = cookie.toUtf8();
        curl_easy_setopt(handle, CURLOPT_COOKIE,
                         cookie.isEmpty() ? nullptr : state.cookieBytes.constData());

        CURLcode code = curl_easy_perform(handle);
        if (DeadKeptConnection(handle, code) && !state.stopRequested.load()) {
            // The server closed a kept connection as the request went out on it. libcurl has
            // dropped that connection; the request is sent once more on a new one.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return failed(TFetchError::TimedOut, TimeoutText(kind));
            state.answer.Clear();
            state.errorText[0] = '\0';
            curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(left.count()));
            code = curl_easy_perform(handle);
        }
        // libcurl resets the code at every transfer, so 0 means this hop got no status line.
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        result.status = int(status);
        char* contentType = nullptr;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
        result.contentType = contentType ? QString::fromLatin1(contentType) : QString();
        if (code != CURLE_OK) {
            if (code == CURLE_ABORTED_BY_CALLBACK && state.stopRequested.load())
                return failed(TFetchError::Stopped, QString::fromUtf16(kFetchStoppedText));
            if (code == CURLE_OPERATION_TIMEDOUT)
                return failed(TFetchError::TimedOut, TimeoutText(kind));
            if (code == CURLE_PARTIAL_FILE)
                return failed(TFetchError::Incomplete, IncompleteText(kind));
            if (code == CURLE_WRITE_ERROR && state.answer.overflow)
                return failed(TFetchError::TooLarge, QString::fromUtf16(kBodyTooLargeText));
            // libcurl refuses a header line beyond its limit this way; nothing else of a
            // transfer runs it out of memory.
            if (code == CURLE_OUT_OF_MEMORY)
                return failed(TFetchError::TooLarge,
                              QString::fromUtf16(kHeaderTooLargeText) + hopUrl);
            const QString message = state.errorText[0]
                                        ? QString::fromLocal8Bit(state.errorText)
                                        : QString::fromLatin1(curl_easy_strerror(code));
            if (code == CURLE_PEER_FAILED_VERIFICATION)
                return failed(TFetchError::Certificate,
                              QString::fromUtf16(kCertificateText) + QUrl(hopUrl).host() +
                                  QString::fromUtf16(kCertificateReasonText) + message);
            return failed(TFetchError::Network, message);
        }
        const char* redirectUrl = nullptr;
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirectUrl);
        if (!IsRedirectStatus(status) || !redirectUrl || !*redirectUrl)
            break;

        const QString location = QString::fromUtf8(redirectUrl);
        result.locations.append(location);
        state.lastLocation = location;
        if (state.locationHandler)
            state.locationHandler(client, location);
        // A t_js page ends the fetch: the caller asks for the real page itself.
        if (IsJumpLinkLocation(location) || !request.followRedirects)
            break;
        if (++redirects > kMaxRedirects) {
            return failed(TFetchError::RedirectRefused,
                          QString::fromUtf16(kTooManyRedirectsText) + location);
        }
        if (!IsHttpScheme(location))
            return failed(TFetchError::RedirectRefused,
                          QString::fromUtf16(kBadRedirectText) + location);
        if (status == 303 || ((status == 301 || status == 302) && hopPost))
            hopPost = false;
        hopUrl = location;
    }

    if (status >= 400 && status != 401 && status != 407 && status != 501) {
        return failed(TFetchError::Status, QString::fromLatin1(state.answer.reason) +
                                               QString::fromUtf16(kErrorCodeText) +
                                               QString::number(status));
    }
    curl_off_t declaredLength = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declaredLength);
    if (declaredLength > 0 && curl_off_t(state.answer.body.size()) != declaredLength)
        return failed(TFetchError::Incomplete, IncompleteText(kind));

    QByteArray data = std::move(state.answer.body);
    if (LooksGzipped(data)) {
        TResult<QByteArray, TFetchError> inflated = InflateBody(data);
        if (!inflated)
            return failed(inflated.ErrorKind(), inflated.ErrorText());
        data = std::move(inflated).Value();
    }

    if (kind == TFetchKind::File) {
        if (request.jpegQuality >= 0 && LooksJpeg(data)) {
            QByteArray recoded;
            QString error;
            if (!RecodeJpeg(data, request.jpegQuality, recoded, error))
                return failed(TFetchError::File, error);
            data = std::move(recoded);
        }
        if (const TStatus written = WriteFileWhole(request.filePath, data); !written)
            return failed(TFetchError::File, written.ErrorText());
    } else {
        result.body = RemoveNulBytes(data);
    }
    return result;
}

bool Gb18030Available()
{
    return QStringDecoder("GB18030").isValid();
}

namespace {

// The charset a Content-Type value or the page's meta tag names, lowered; empty when none.
QByteArray DeclaredCharset(const QByteArray& bytes, QStringView contentType)
{
    const auto charsetIn = [](QByteArrayView text) -> QByteArray {
        const QByteArray lower = text.toByteArray().toLower();
        const qsizetype at = lower.indexOf("charset=");
        if (at < 0)
            return {};
        qsizetype start = at + 8;
        while (start < lower.size() && (lower[start] == '"' || lower[start] == '\''))
            ++start;
        qsizetype end = start;
        while (end < lower.size() &&
               (std::isalnum(uchar(lower[end])) || lower[end] == '-' || lower[end] == '_'))
            ++end;
        return lower.mid(start, end - start);
    };
    if (QByteArray charset = charsetIn(contentType.toLatin1()); !charset.isEmpty())
        return charset;
    // A meta tag sits in the head: the first part of the page is enough.
    const QByteArray head = bytes.left(4096);
    const qsizetype meta = head.toLower().indexOf("<meta");
    return meta < 0 ? QByteArray() : charsetIn(QByteArrayView(head).sliced(meta));
}

// Utf8 or Gb18030: what DecodePageBytes reads the bytes as.
TPageEncoding ResolvePageEncoding(const QByteArray& bytes, TPageEncoding encoding,
                                  QStringView contentType)
{
    if (encoding != TPageEncoding::Declared)
        return encoding;
    const QByteArray charset = DeclaredCharset(bytes, contentType);
    return charset == "utf-8" || charset == "utf8" ? TPageEncoding::Utf8 : TPageEncoding::Gb18030;
}

} // namespace

QString DecodePageBytes(const QByteArray& bytes, TPageEncoding encoding, QStringView contentType)
{
    encoding = ResolvePageEncoding(bytes, encoding, contentType);
    if (encoding == TPageEncoding::Utf8)
        return QString::fromUtf8(bytes);
    // Opening the converter costs more than decoding a page: each thread keeps its own.
    thread_local QStringDecoder decoder("GB18030");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    decoder.resetState();
    return decoder.decode(bytes);
}

namespace {

TPageResult ToPage(TFetchResult fetched, TPageEncoding encoding)
{
    TPageResult page{std::move(fetched), {}};
    if (page.Ok()) {
        page.encoding = ResolvePageEncoding(page.body, encoding, page.contentType);
        page.text = DecodePageBytes(page.body, page.encoding);
    }
    // Pages reach 64 MB; the bytes are not held twice.
    page.body.clear();
    return page;
}

TFetchRequest FileRequest(const QString& url, const QString& filePath, int jpegQuality)
{
    TFetchRequest request;
    request.url = url;
    request.kind = TFetchKind::File;
    request.filePath = filePath;
    request.jpegQuality = jpegQuality;
    return request;
}

} // namespace

TPageResult FetchPage(THttpClient& client, const TFetchRequest& request, TPageEncoding encoding)
{
    return ToPage(FetchUrl(client, request), encoding);
}

TPageResult GetPage(THttpClient& client, const QString& url, TPageEncoding encoding)
{
    return ToPage(FetchUrl(client, {.url = url}), encoding);
}

TFetchResult DownloadFile(THttpClient& client, const QString& url, const QString& filePath,
                          int jpegQuality)
{
    return FetchUrl(client, FileRequest(url, filePath, jpegQuality));
}

TFetchResult DownloadFileUtf8(THttpClient& client, const QString& url, const QString& filePath,
                              int jpegQuality)
{
    TFetchRequest request = FileRequest(url, filePath, jpegQuality);
    request.utf8Address = true;
    return FetchUrl(client, request);
}

TPageResult PostForm(THttpClient& client, const QString& url, const QByteArray& form,
                     TPageEncoding encoding)
{
    return ToPage(FetchUrl(client, {.url = url, .form = form}), encoding);
}

TPageResult PostOnce(const TFetchSettings& settings, const QString& url, const QByteArray& form,
                     TPageEncoding encoding)
{
    THttpClient client(settings);
    return PostForm(client, url, form, encoding);
}

} // namespace shopharvest
