#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "engine/fetch_error.h"
#include "support/result.h"

namespace shopharvest {

// What a fetch brings back: a page is returned as its body, a file is written to a path.
enum class TFetchKind
{
    Page,
    File
};

// How page bytes become text. Marketplace pages are GBK; GB18030 is its superset.
enum class TPageEncoding
{
    Declared, // the charset the answer declares (header, then meta), GB18030 when none
    Gb18030,
    Utf8
};

// The proxy values of the settings file (section ProxyOption).
struct TProxySettings
{
    int useProxy = 0; // UseProxy: 0 no proxy, 1 the system's proxy, 2 the server below
    QString server;   // PServer
    int port = 0;     // PPort
    QString user;     // PUser
    QString password; // PPassW: a secret, never logged
};

// Everything a client needs from the settings; the caller fills it when it creates the client.
struct TFetchSettings
{
    std::chrono::milliseconds pageTimeout{std::chrono::seconds(60)};  // PageTimeout
    std::chrono::milliseconds fileTimeout{std::chrono::seconds(120)}; // ImageTimeout
    TProxySettings proxy;
    // LoginCookie: replaces the request's Cookie header on marketplace hosts while
    // loginCookieWanted says the current address kind needs the login. A secret.
    QString loginCookie;
    // The address-kind rule. Called on the fetching thread before every request and every
    // redirect hop, so it must be safe to call from any worker.
    std::function<bool()> loginCookieWanted;
    // PEM files of certificate authorities trusted besides the system's own; certificates are
    // checked either way.
    QStringList caFiles;
};

// A proxy as it is handed to the HTTP client; an empty host means a direct connection.
struct TResolvedProxy
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    bool operator==(const TResolvedProxy&) const = default;
};

// The proxy of UseProxy 1 from a proxy list such as "http=10.0.0.1:8080;https=10.0.0.1:8443"
// or a plain "10.0.0.1:8080". A "scheme://" in front and a path after the port are dropped,
// since the Linux variables hold a URL.
TResolvedProxy ProxyFromList(QStringView list);
// The proxy for the given settings; UseProxy 1 reads http_proxy, then HTTP_PROXY.
TResolvedProxy ResolveProxy(const TProxySettings& settings);

// The proxy host as the connection takes it: an IPv6 address in brackets, once.
QString ProxyHostText(QStringView host);

// True for hosts of the marketplace and the mall and for the pharmacy's yao host, the only
// hosts the login cookie may be sent to.
bool IsMarketplaceHost(QStringView host);

// One fetch as the caller asks for it. The Referer and Cookie left unset are the client's
// current ones, which earlier steps (a jump link's location handler among them) may have set.
// Every member has an initializer, so designated initializers may leave any of them out.
struct TFetchRequest
{
    QString url{};
    TFetchKind kind = TFetchKind::Page;
    // Set means a POST of these bytes as a form, even when they are empty; unset a GET.
    std::optional<QByteArray> form{};
    // Used for this request only; the client's own value stays as it was.
    std::optional<QString> referrer{};
    // Used for this request only. The login cookie still replaces it where the login rule
    // applies (TFetchSettings::loginCookie).
    std::optional<QString> cookie{};
    QString filePath{};   // file kind: where the answer is written
    int jpegQuality = -1; // file kind: a JPEG answer is encoded again at this quality when >= 0
    // The address's non-ASCII characters become UTF-8 percent escapes (and spaces "+") first.
    bool utf8Address = false;
    // When set, asked for the host of the address and of every redirect hop before that hop
    // is requested: a refused host ends the fetch (TFetchError::HostRefused) without a byte
    // sent to it.
    std::function<bool(QStringView host)> hostAllowed{};
    // False ends the fetch at the first answer, a redirect included: its status and location
    // are the result.
    bool followRedirects = true;
};

// What a fetch found out, also when it failed: the access-block checks read the status, the
// final address and the locations of failed fetches as much as of good ones.
struct [[nodiscard]] TFetchResult
{
    QByteArray body{}; // page kind, on success; NUL bytes removed
    // The address last asked for, after the redirects followed, and the status of its answer
    // (0 when no status line of it arrived).
    QString finalUrl{};
    int status = 0;
    QStringList locations{};     // every redirect location seen, in order
    TError<TFetchError> error{}; // kind None on success; the text is shown to the user
    QString contentType{};       // the Content-Type header of the last answer, as sent

    bool Ok() const { return error.kind == TFetchError::None; }
};

// A page as text. The body is decoded into text and not kept.
struct [[nodiscard]] TPageResult : TFetchResult
{
    QString text{};
    // What the text was decoded from: Utf8 or Gb18030, never Declared.
    TPageEncoding encoding = TPageEncoding::Gb18030;
};

class THttpClient;
TFetchResult FetchUrl(THttpClient& client, const TFetchRequest& request);
void ApplyProxy(THttpClient& client);

// One HTTP client per worker, kept for the worker's life, so the Referer, Cookie and last
// location one step sets are seen by the next. It keeps its connections open between fetches
// (HTTP/1.1), to the proxy and through its CONNECT tunnels as well, and uses them again for
// the same host. Owned and used by one thread; only Stop, ClearStop and IsStopped may be
// called from others.
class THttpClient final
{
public:
    // Runs on the fetching thread for every redirect hop, before the hop is followed.
    using TLocationHandler = std::function<void(THttpClient& client, const QString& location)>;

    explicit THttpClient(TFetchSettings settings = {});
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    const TFetchSettings& Settings() const;
    // New settings take effect with the next fetch; the proxy only after ApplyProxy. Kept
    // connections stay; new certificate authorities count from the next new connection.
    void SetSettings(TFetchSettings settings);

    // Per-request state set by the callers; it stays until changed.
    const QString& Referer() const;
    void SetReferer(const QString& referer);
    const QString& Cookie() const;
    void SetCookie(const QString& cookie);
    // The last redirect location any fetch of this client saw.
    const QString& LastLocation() const;
    void SetLocationHandler(TLocationHandler handler);
    // The proxy in use since the last ApplyProxy.
    const TResolvedProxy& Proxy() const;

    // Aborts the running fetch and makes every later one fail at once as Stopped until
    // ClearStop. Any thread.
    void Stop();
    void ClearStop();
    bool IsStopped() const;

private:
    friend TFetchResult FetchUrl(THttpClient& client, const TFetchRequest& request);
    friend void ApplyProxy(THttpClient& client);

    struct TState;
    // Reads the settings' extra certificate authorities and hands them to libcurl.
    static void UseAuthorities(TState& state);
    std::unique_ptr<TState> m_state;
};

// The text a fetch fails with when Stop aborted it.
inline constexpr char16_t kFetchStoppedText[] = u"下载已被停止！";

// The request's answer as a page.
TPageResult FetchPage(THttpClient& client, const TFetchRequest& request,
                      TPageEncoding encoding = TPageEncoding::Declared);
// A page GET; the body decoded as GB18030 unless UTF-8 is asked for.
TPageResult GetPage(THttpClient& client, const QString& url,
                    TPageEncoding encoding = TPageEncoding::Declared);
// A file GET; a JPEG is encoded again at jpegQuality when it is 0 or more.
TFetchResult DownloadFile(THttpClient& client, const QString& url, const QString& filePath,
                          int jpegQuality);
// The same after the address's non-ASCII characters became UTF-8 percent escapes.
TFetchResult DownloadFileUtf8(THttpClient& client, const QString& url, const QString& filePath,
                              int jpegQuality);
// A page POST of a form body.
TPageResult PostForm(THttpClient& client, const QString& url, const QByteArray& form,
                     TPageEncoding encoding = TPageEncoding::Declared);
// One POST on a fresh client made from settings, freed afterwards.
TPageResult PostOnce(const TFetchSettings& settings, const QString& url, const QByteArray& form,
                     TPageEncoding encoding = TPageEncoding::Declared);

// The bytes as text; false when the system lacks the GB18030 codec.
bool Gb18030Available();
// With Declared, the charset of the Content-Type, else of the page's own meta tag; GBK,
// GB2312, an unknown or no charset read as GB18030.
QString DecodePageBytes(const QByteArray& bytes, TPageEncoding encoding,
                        QStringView contentType = {});

} // namespace shopharvest
