/*
 * Implements the fetch subcommand, which fetches a single address through THttpClient and FetchUrl
 * and shows the answer. RunFetch parses its options, then builds the fetch settings with
 * FetchSettingsFromHome. That function loads the data folder's settings and lays the proxy and
 * time-out overrides from TFetchOverrides over them. Without --out the answer is fetched as a page
 * and printed decoded; with --out FILE it is fetched as a file into FILE, and --out - prints the
 * raw bytes. The outcome is printed as text or as one JSON object, and a failed fetch's error text
 * also goes to stderr.
 */
#include "cli/commands.h"

#include <chrono>
#include <optional>

#include <QFileInfo>

#include "cli/cli_settings.h"
#include "engine/fetch_settings.h"
#include "engine/page_fetcher.h"

namespace shopharvest {

namespace {

// Values given on the command line; they win over the data folder's settings.
struct TFetchOverrides
{
    // Unset keeps the data folder's proxy. A default-built value, as --no-proxy sets, replaces it
    // like any other.
    std::optional<TProxySettings> proxy;
    std::optional<std::chrono::milliseconds> pageTimeout;
    std::optional<std::chrono::milliseconds> fileTimeout;
};

// The fetch settings of the data folder with the command line's values on top; nothing when
// the settings cannot be read (the reason is printed).
std::optional<TFetchSettings> FetchSettingsFromHome(const TCliContext& context,
                                                    const TFetchOverrides& overrides)
{
    TSettings stored;
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    // LoadCliSettings prints its own reason, so the empty result needs no further message.
    if (!LoadCliSettings(context, file, stored))
        return std::nullopt;
    // Overrides are applied field by field, so a time-out given on the command line leaves the
    // stored proxy in place.
    TFetchSettings settings = FetchSettingsFrom(stored);
    if (overrides.proxy)
        settings.proxy = *overrides.proxy;
    if (overrides.pageTimeout)
        settings.pageTimeout = *overrides.pageTimeout;
    if (overrides.fileTimeout)
        settings.fileTimeout = *overrides.fileTimeout;
    return settings;
}

// Help text handed out with the command by FetchCommand; its options match the branches of
// RunFetch.
const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli fetch ADDRESS [--post BODY] [--out FILE] [--jpeg-quality Q]\n"
    "                             [--referer R] [--cookie C] [--utf8]\n"
    "                             [--proxy HOST:PORT | --system-proxy | --no-proxy]\n"
    "                             [--page-timeout SECONDS] [--file-timeout SECONDS]\n"
    "\n"
    "Fetches one address the way the download workers do and prints the page, or writes\n"
    "the answer to a file. On failure the fetch's error text goes to stderr (exit 1).\n"
    "\n"
    "  --post BODY           send BODY as a form (POST) instead of a GET\n"
    "  --out FILE            write the answer to FILE (fetched as a file, not a page); - for\n"
    "                        standard output, the bytes as they came\n"
    "  --jpeg-quality Q      with --out: encode a JPEG answer again at quality Q (0-100)\n"
    "  --referer R           the Referer header\n"
    "  --cookie C            the Cookie header\n"
    "  --utf8                read the page as UTF-8 (default: the charset the page declares,\n"
    "                        else GBK/GB18030)\n"
    "  --proxy HOST:PORT     use this HTTP proxy\n"
    "  --system-proxy        use the proxy of the http_proxy / HTTP_PROXY variable\n"
    "  --no-proxy            connect directly\n"
    "  --page-timeout SECONDS, --file-timeout SECONDS\n"
    "                        time allowed for a page or a file\n"
    "\n"
    "The proxy and time-out options override the data folder's settings.\n");

// Accepts a decimal count of seconds above 0 and up to one day. For example, "1.5" gives 1500 ms,
// while "0", "-2", "90000" and "abc" give nothing. The product is truncated to whole milliseconds.
std::optional<std::chrono::milliseconds> ParseSeconds(const QString& text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 24 * 3600)
        return std::nullopt;
    return std::chrono::milliseconds(qint64(seconds * 1000));
}

int RunFetch(TCliContext& context)
{
    QString address;
    QString outFile;
    QString referer;
    QString cookie;
    // Unset when there is no --post; when set, the body text is sent as UTF-8 bytes.
    std::optional<QByteArray> form;
    bool utf8 = false;
    // -1 means no re-encoding was asked for; any value that is given is checked to lie in 0 to
    // 100.
    int jpegQuality = -1;
    TFetchOverrides overrides;

    TArgReader reader(context.args);
    while (reader.Next()) {
        const QString& arg = reader.Arg();
        QString text;
        if (arg == u"--post") {
            if (!reader.TakeValue(text))
                return context.UsageError(QStringLiteral("--post needs a body"));
            form = text.toUtf8();
        } else if (arg == u"--out") {
            if (!reader.TakeValue(outFile) || outFile.isEmpty())
                return context.UsageError(QStringLiteral("--out needs a file"));
        } else if (arg == u"--jpeg-quality") {
            bool ok = false;
            // If the value is missing, ok stays false and the same usage error follows.
            if (reader.TakeValue(text))
                jpegQuality = text.toInt(&ok);
            if (!ok || jpegQuality < 0 || jpegQuality > 100)
                return context.UsageError(
                    QStringLiteral("--jpeg-quality needs a number from 0 to 100"));
        } else if (arg == u"--referer") {
            if (!reader.TakeValue(referer))
                return context.UsageError(QStringLiteral("--referer needs an address"));
        } else if (arg == u"--cookie") {
            if (!reader.TakeValue(cookie))
                return context.UsageError(QStringLiteral("--cookie needs a cookie string"));
        } else if (arg == u"--utf8") {
            utf8 = true;
        } else if (arg == u"--proxy") {
            // The last colon splits host from port, so an IPv6 host keeps its inner colons:
            // "[::1]:8080" gives host "[::1]" and port 8080. With no value or no colon, colon is
            // -1.
            const qsizetype colon = reader.TakeValue(text) ? text.lastIndexOf(u':') : -1;
            bool ok = false;
            // The port is parsed only when a colon follows at least one character. With ":8080" or
            // no colon, ok stays false and the check below refuses the value.
            const int port = colon > 0 ? text.mid(colon + 1).toInt(&ok) : 0;
            QString host = text.left(colon);
            // An IPv6 address is written in brackets before its port: [::1]:8080.
            if (host.startsWith(u'[') && host.endsWith(u']'))
                host = host.mid(1, host.size() - 2);
            // An empty host, or a port outside 1 to 65535, is refused as well.
            if (!ok || port <= 0 || port > 65535 || host.isEmpty())
                return context.UsageError(QStringLiteral("--proxy needs HOST:PORT"));
            // The three proxy options overwrite each other, so the last of --proxy, --system-proxy
            // and --no-proxy wins.
            overrides.proxy = TProxySettings{2, host, port, {}, {}};
        } else if (arg == u"--system-proxy") {
            overrides.proxy = TProxySettings{1, {}, 0, {}, {}};
        } else if (arg == u"--no-proxy") {
            overrides.proxy = TProxySettings{};
        } else if (arg == u"--page-timeout" || arg == u"--file-timeout") {
            // A missing value and an unparsable one both end as an empty result, which gives the
            // same usage error.
            const auto timeout = reader.TakeValue(text) ? ParseSeconds(text) : std::nullopt;
            if (!timeout)
                return context.UsageError(arg + u" needs a number of seconds above 0");
            (arg == u"--page-timeout" ? overrides.pageTimeout : overrides.fileTimeout) = timeout;
        } else if (arg.startsWith(u'-')) {
            // Any argument starting with "-" counts as an option here, so a lone "-" is refused as
            // unknown.
            return context.UsageError(QStringLiteral("fetch: unknown option '%1'").arg(arg));
        } else if (address.isEmpty()) {
            address = arg;
        } else {
            return context.UsageError(QStringLiteral("fetch takes one address"));
        }
    }
    if (address.isEmpty())
        return context.UsageError(QStringLiteral("fetch needs an address"));
    // Checked after all arguments are read, so the order of --jpeg-quality and --out does not
    // matter.
    if (jpegQuality >= 0 && outFile.isEmpty())
        return context.UsageError(QStringLiteral("--jpeg-quality needs --out"));

    const std::optional<TFetchSettings> settings = FetchSettingsFromHome(context, overrides);
    // FetchSettingsFromHome has already printed the reason.
    if (!settings)
        return kExitFailed;
    THttpClient client(*settings);
    // "-" is turned into an empty file name, so the fetch below is made as a page. Its body is
    // then written out here instead of being saved to a file.
    const bool toStandardOutput = outFile == u"-";
    if (toStandardOutput)
        outFile.clear();
    const TFetchKind kind = outFile.isEmpty() ? TFetchKind::Page : TFetchKind::File;
    // filePath is empty for a page fetch; a file fetch saves to outFile.
    const TFetchResult result = FetchUrl(client, {.url = address,
                                                  .kind = kind,
                                                  .form = form,
                                                  .referrer = referer,
                                                  .cookie = cookie,
                                                  .filePath = outFile,
                                                  .jpegQuality = jpegQuality});

    // In JSON mode the result is one object with the address and ok. It adds the error text on
    // failure, the absolute path of a saved file, or the decoded body of a page.
    if (context.json) {
        nlohmann::ordered_json object = {{"address", address.toStdString()}, {"ok", result.Ok()}};
        if (!result.Ok())
            object["error"] = result.error.text.toStdString();
        else if (kind == TFetchKind::File)
            object["file"] = QFileInfo(outFile).absoluteFilePath().toStdString();
        else
            object["body"] =
                DecodePageBytes(result.body, utf8 ? TPageEncoding::Utf8 : TPageEncoding::Declared,
                                result.contentType)
                    .toStdString();
        context.PrintJson(object);
    } else if (result.Ok() && toStandardOutput) {
        // The bytes as they came, for a pipe; a stream without a device takes them as Latin-1.
        context.out.flush();
        if (QIODevice* device = context.out.device())
            device->write(result.body);
        else
            context.out << QString::fromLatin1(result.body);
    } else if (result.Ok() && kind == TFetchKind::Page) {
        // Without --utf8 the decoding follows the charset the page declares, as the usage text
        // describes.
        context.out << DecodePageBytes(
            result.body, utf8 ? TPageEncoding::Utf8 : TPageEncoding::Declared, result.contentType);
    }
    // This runs in JSON mode too, so a failure's text appears both in the object and on stderr.
    if (!result.Ok())
        context.err << result.error.text << '\n';
    return result.Ok() ? kExitDone : kExitFailed;
}

} // namespace

// Registers the command with its name, one-line summary, usage text and runner.
TCliCommand FetchCommand()
{
    return {QStringLiteral("fetch"), QStringLiteral("fetch one address as the workers do"), kUsage,
            RunFetch};
}

} // namespace shopharvest
