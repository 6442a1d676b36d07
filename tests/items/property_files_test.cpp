// The property files of a run: one download per category per run, the local copies, the
// sources in order with their retries, and the answers that end a source at once.
#include "items/property_files.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/page_fetcher.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// A file with exactly one property. The tests check props.size() == 1 to tell a downloaded or
// cached copy from anything else.
const std::string kFileText =
    "var props={\"item_prop\":[{\"pid\":20000,\"name\":\"品牌\",\"parent_pid\":0,"
    "\"is_enum_prop\":true}]};\nvar propvalues={\"prop_value\":[{\"pid\":20000,\"vid\":1,"
    "\"name\":\"A\"}]};";

// Two sources on loopback whose answers the test chooses, with a count of the requests each
// path got.
class TFileServer final
{
public:
    // Each path segment names a source. The mode set for that source decides the answer: file
    // text, an access-limit reply, an empty page, or status 500 for any other mode.
    TFileServer()
    {
        m_server.Get(
            R"(/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
                const std::string source = request.matches[1];
                std::lock_guard lock(m_mutex);
                // Counts are kept per "source?cid", so each category's requests can be checked on
                // their own. A source and category never asked return 0 from Requests.
                ++m_requests[source + "?" + request.get_param_value("cid")];
                // A source without a set mode answers with the good file.
                const std::string mode = m_modes.count(source) ? m_modes[source] : "good";
                if (mode == "good")
                    response.set_content(kFileText, "text/html; charset=utf-8");
                else if (mode == "limited")
                    response.set_content("{\"error_code_invalid_request\":1}", "text/html");
                else if (mode == "empty")
                    response.set_content("<html></html>", "text/html");
                else
                    response.status = 500;
            });
        // Binds to a free loopback port. The worker thread then only runs the accept loop.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        httplib::Client probe("127.0.0.1", m_port);
        // The probe request proves the server answers before any test relies on it. Clear then
        // drops the probe's own count.
        m_ready = bool(probe.Get("/probe"));
        Clear();
    }
    // stop must come before join, or the listening thread would never return.
    ~TFileServer()
    {
        m_server.stop();
        m_thread.join();
    }
    TFileServer(const TFileServer&) = delete;
    TFileServer& operator=(const TFileServer&) = delete;

    bool Ready() const { return m_ready; }
    QString Address(const char* source) const
    {
        return u"http://127.0.0.1:%1/%2?cid="_s.arg(m_port).arg(QString::fromLatin1(source));
    }
    void SetMode(const std::string& source, const std::string& mode)
    {
        std::lock_guard lock(m_mutex);
        m_modes[source] = mode;
    }
    // operator[] inserts a zero for a key never requested, so an unseen path reads as 0 requests.
    int Requests(const std::string& sourceAndCategory)
    {
        std::lock_guard lock(m_mutex);
        return m_requests[sourceAndCategory];
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_ready = false;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_modes;
    std::map<std::string, int> m_requests;
};

class PropertyFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Ready());
        ASSERT_TRUE(m_dir.isValid());
    }

    // Each test gets a cache folder inside its own temporary directory. The market source comes
    // first with 2 retries, then maker with 1 retry.
    TPropertyFileOptions Options(bool force = false)
    {
        TPropertyFileOptions options;
        options.cacheFolder = m_dir.filePath(u"ItemCatalog"_s);
        options.force = force;
        options.sources = {{u"淘宝服务器"_s, m_server.Address("market"), 2, true},
                           {u"星禾服务器"_s, m_server.Address("maker"), 1, false}};
        return options;
    }

    TFileServer m_server;
    QTemporaryDir m_dir;
};

// Four threads ask for the same two categories at once, one of them twice per thread. All twelve
// answers must carry the file, yet each category reaches the server only once.
TEST_F(PropertyFilesTest, OneDownloadPerCategoryPerRun)
{
    TPropertyFiles files(Options());
    std::atomic<int> failures = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            THttpClient client(TFetchSettings{});
            for (const QString& category : {u"50010850"_s, u"162104"_s, u"50010850"_s}) {
                const auto answer = files.Get(client, category);
                if (!answer || answer.Value().file.props.size() != 1)
                    ++failures;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(m_server.Requests("market?50010850"), 1);
    EXPECT_EQ(m_server.Requests("market?162104"), 1);
    // A download is kept as "<category>.htm" in the cache folder, where later runs find it.
    EXPECT_TRUE(QFile::exists(m_dir.filePath(u"ItemCatalog/50010850.htm"_s)));

    // The next run reads the local copies.
    m_server.Clear();
    // A new TPropertyFiles over the same folder answers from the saved copy without any request.
    TPropertyFiles next(Options());
    THttpClient client(TFetchSettings{});
    ASSERT_TRUE(next.Get(client, u"50010850"_s).Ok());
    EXPECT_EQ(m_server.Requests("market?50010850"), 0);

    // Forced: once per run, then the run's copy.
    TPropertyFiles forced(Options(true));
    // With force set, the first Get downloads again and the second uses the copy this run already
    // has, so the count stays at 1.
    ASSERT_TRUE(forced.Get(client, u"50010850"_s).Ok());
    ASSERT_TRUE(forced.Get(client, u"50010850"_s).Ok());
    EXPECT_EQ(m_server.Requests("market?50010850"), 1);
}

// A forced refresh in which both sources fail still succeeds from the saved copy. It marks
// keptLocalCopy and records why the refresh failed.
TEST_F(PropertyFilesTest, ForcedRefreshThatFailsKeepsTheLocalCopy)
{
    THttpClient client(TFetchSettings{});
    {
        TPropertyFiles first(Options());
        ASSERT_TRUE(first.Get(client, u"1512"_s).Ok());
    }
    // Any mode other than good, limited or empty makes the server answer 500.
    m_server.SetMode("market", "broken");
    m_server.SetMode("maker", "broken");
    TPropertyFiles forced(Options(true));
    const auto answer = forced.Get(client, u"1512"_s);
    ASSERT_TRUE(answer.Ok()) << answer.ErrorText().toStdString();
    EXPECT_TRUE(answer.Value().keptLocalCopy);
    EXPECT_FALSE(answer.Value().reason.isEmpty());
    EXPECT_EQ(answer.Value().file.props.size(), 1);
    EXPECT_TRUE(QFile::exists(m_dir.filePath(u"ItemCatalog/1512.htm"_s)));
}

// Request counts follow the retry settings of Options. An empty answer is tried 1 + retries times,
// giving 3 for market and 2 for maker. An access-limit answer ends market after one request.
TEST_F(PropertyFilesTest, SourcesInOrder)
{
    struct TCase
    {
        const char* name;
        std::string market;
        std::string maker;
        bool ok;
        int marketRequests;
        int makerRequests;
    };
    const TCase cases[] = {
        {"first source answers", "good", "good", true, 1, 0},
        {"access-limited source left at once", "limited", "good", true, 1, 1},
        {"empty answers tried again, then the next source", "empty", "good", true, 3, 1},
        {"every source fails", "broken", "empty", false, 3, 2},
    };
    // Each case uses a fresh category number, so neither the saved copies nor the request counts
    // of earlier cases affect it.
    int category = 100;
    for (const TCase& c : cases) {
        m_server.SetMode("market", c.market);
        m_server.SetMode("maker", c.maker);
        const QString id = QString::number(++category);
        TPropertyFiles files(Options());
        THttpClient client(TFetchSettings{});
        const auto answer = files.Get(client, id);
        EXPECT_EQ(answer.Ok(), c.ok) << c.name;
        EXPECT_EQ(m_server.Requests("market?" + id.toStdString()), c.marketRequests) << c.name;
        EXPECT_EQ(m_server.Requests("maker?" + id.toStdString()), c.makerRequests) << c.name;
        // When every source fails, the error reports the last source tried, here maker.
        if (!c.ok) {
            EXPECT_TRUE(answer.ErrorText().startsWith(u"通过“星禾服务器”下载属性文件失败，原因: "))
                << c.name;
        }
    }
    TPropertyFiles files(Options());
    THttpClient client(TFetchSettings{});
    // A category id that is not a number is refused.
    EXPECT_FALSE(files.Get(client, u"abc"_s).Ok());
}

} // namespace
