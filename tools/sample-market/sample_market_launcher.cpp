/*
 * Launches the sample-market server binary as a child process on a port the system picks, reads
 * that port from the first line the server prints, and then drives the running server through HTTP
 * control requests to the loopback address. Start must succeed before any control call, because it
 * creates the temporary folder that CaFile names and sets m_port, which every Control call
 * connects to. Each control wrapper posts to or gets one path under /__control/ and reports
 * success only on a 200 status. Requests and HeldAnswersAfterWait also parse the JSON the server
 * sends back.
 */
#include "sample_market_launcher.h"

#include <csignal>
#include <set>

#include <sys/prctl.h>

#include <httplib.h>

#include <QRegularExpression>

namespace {

// Start-up is a local process launch; this only bounds a broken build.
constexpr int kStartWaitMs = 20000;

} // namespace

TSampleMarket::~TSampleMarket()
{
    // The server is killed rather than asked to stop, and the wait is bounded by the start limit.
    // Nothing happens when Start never created the process.
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(kStartWaitMs);
    }
}

bool TSampleMarket::Start(const QString& root, QString& error, const QStringList& extraArguments)
{
    // The folder comes first because CaFile names a file inside it, and that path goes to the
    // server as --ca-file.
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid()) {
        error = QStringLiteral("no temporary folder for the authority's certificate: ") +
                m_folder->errorString();
        return false;
    }
    m_process = std::make_unique<QProcess>();
    // The server's error output goes straight to this process's stderr, so only standard output,
    // where the port line appears, is read below.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes must not leave its server behind: it would hold the test runner's
    // output open and keep the run waiting.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Port 0 lets the server choose a free port. extraArguments follow the fixed arguments.
    m_process->start(QStringLiteral(SAMPLE_MARKET_BINARY),
                     QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                 QStringLiteral("--root"), root, QStringLiteral("--ca-file"),
                                 CaFile()} +
                         extraArguments);
    if (!m_process->waitForStarted(kStartWaitMs)) {
        error = QStringLiteral("sample-market did not start: ") + m_process->errorString();
        return false;
    }
    // Reads until at least one full line has arrived, since the start line may come in several
    // chunks. A timeout on any single wait fails the start and reports whatever was read so far.
    QByteArray output;
    while (!output.contains('\n')) {
        if (!m_process->waitForReadyRead(kStartWaitMs)) {
            error =
                QStringLiteral("sample-market printed no port: ") + QString::fromLocal8Bit(output);
            return false;
        }
        output += m_process->readAllStandardOutput();
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"))
            .match(QString::fromLatin1(output));
    if (!match.hasMatch()) {
        error = QStringLiteral("unexpected start line: ") + QString::fromLocal8Bit(output);
        return false;
    }
    m_port = match.captured(1).toInt();
    return true;
}

QString TSampleMarket::CaFile() const
{
    return m_folder ? m_folder->filePath(QStringLiteral("authority.pem")) : QString();
}

std::string TSampleMarket::Control(const std::string& method, const std::string& path,
                                   const std::string& body, bool& ok)
{
    // A new client is made for each call, so no connection is shared between control requests.
    // m_port is 0 until Start succeeds.
    httplib::Client client("127.0.0.1", m_port);
    client.set_connection_timeout(10);
    // Above the longest wait a control request may ask the server for.
    client.set_read_timeout(60);
    // Any method other than "POST" is sent as a GET with no body.
    const httplib::Result result =
        method == "POST" ? client.Post(path, body, "application/json") : client.Get(path);
    // ok is false on a transport failure or on any non-200 status, but the body of a non-200
    // answer is still returned.
    ok = result && result->status == 200;
    return result ? result->body : std::string();
}

bool TSampleMarket::AddRoutes(const nlohmann::json& routes)
{
    bool ok = false;
    Control("POST", "/__control/routes", nlohmann::json{{"routes", routes}}.dump(), ok);
    return ok;
}

bool TSampleMarket::Clear()
{
    bool ok = false;
    Control("POST", "/__control/clear", "{}", ok);
    return ok;
}

bool TSampleMarket::Solve()
{
    bool ok = false;
    Control("POST", "/__control/solve", "{}", ok);
    return ok;
}

std::vector<nlohmann::json> TSampleMarket::Requests()
{
    bool ok = false;
    // The server answers with one JSON object per line. On failure the body is ignored and the
    // result is empty.
    const std::string lines = Control("GET", "/__control/requests", {}, ok);
    std::vector<nlohmann::json> requests;
    size_t start = 0;
    while (ok && start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        // Empty lines are skipped, including a blank line between two newlines.
        if (end > start)
            requests.push_back(nlohmann::json::parse(lines.substr(start, end - start)));
        // When the last line has no newline, end is the size, so end + 1 ends the loop.
        start = end + 1;
    }
    return requests;
}

int TSampleMarket::ConnectionsUsed()
{
    // Requests without a "connection" field all count as connection 0, so together they add at
    // most one to the count.
    std::set<long long> connections;
    for (const nlohmann::json& request : Requests())
        connections.insert(request.value("connection", 0LL));
    return int(connections.size());
}

int TSampleMarket::HeldAnswers()
{
    // atLeast 0 with no wait asks for the current count at once.
    return HeldAnswersAfterWait(0, 0);
}

int TSampleMarket::HeldAnswersAfterWait(int atLeast, int waitMs)
{
    bool ok = false;
    const std::string body = Control("GET",
                                     "/__control/active?at_least=" + std::to_string(atLeast) +
                                         "&wait_ms=" + std::to_string(waitMs),
                                     {}, ok);
    // -1 marks a failed request and is distinct from a real count of 0.
    return ok ? nlohmann::json::parse(body).at("active").get<int>() : -1;
}
