/*
 * Runs the fetch command against a sample marketplace that is started afresh for each test. The
 * tests check printing of a decoded page, writing to a file, to "-" and to a named pipe, and that
 * request options reach the server. Each test runs the command through the data folder and then
 * checks what was sent in the marketplace's recorded requests. Each record is a JSON object with
 * url, method, body, referer and cookie. SetUp must have started the marketplace before any run,
 * because the data folder's settings route the commands through it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/host_tokens.h"

#include "common/cli_run.h"
#include "sample_market_launcher.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// The fetch command against the sample marketplace, with the proxy taken from the data
// folder's settings as the workers take it.
class FetchCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.IsValid());
        QString error;
        // The marketplace serves the files under the test data's engine/market folder. If it fails
        // to start, the test stops with the error text.
        ASSERT_TRUE(
            m_home.StartMarket(QStringLiteral(SHOPHARVEST_TEST_DATA "/engine/market"), error))
            << error.toStdString();
    }

    TCliRun Run(const QStringList& arguments) { return m_home.Run(arguments); }

    TCliHome m_home;
};

TEST_F(FetchCommandTest, PrintsThePageDecodedFromGbk)
{
    // The served page is GBK-encoded. The printed text must hold the price line in decoded form,
    // and the last recorded request must be the URL asked for.
    const TCliRun run = Run({u"fetch"_s, u"http://item.taobao.com/gbk_page.htm"_s});
    EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(u"宝贝价格：￥12.50"_s)) << run.out.toStdString();
    ASSERT_FALSE(m_home.Market().Requests().empty());
    EXPECT_EQ(m_home.Market().Requests().back().at("url"), "http://item.taobao.com/gbk_page.htm");
}

TEST_F(FetchCommandTest, WritesFilesAndReportsFailures)
{
    const QString file = m_home.FilePath(u"page.htm"_s);
    TCliRun run = Run({u"fetch"_s, u"http://item.taobao.com/gbk_page.htm"_s, u"--out"_s, file});
    EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("<html>"));

    // A page the marketplace does not serve must fail with a message on standard error and print
    // nothing on standard output.
    run = Run({u"fetch"_s, u"http://item.taobao.com/missing.htm"_s});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_FALSE(run.err.trimmed().isEmpty());
    EXPECT_TRUE(run.out.isEmpty());
}

// "-" is standard output: the bytes as they came, and no file of that name.
TEST_F(FetchCommandTest, DashIsStandardOutput)
{
    const TCliRun run =
        Run({u"fetch"_s, u"http://item.taobao.com/gbk_page.htm"_s, u"--out"_s, u"-"_s});
    EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
    QFile served(
        QStringLiteral(SHOPHARVEST_TEST_DATA "/engine/market/item.taobao.com/gbk_page.htm"));
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    // Comparing as Latin-1 maps each output byte back to itself. With "-" the page's bytes are
    // passed through undecoded and must equal the served file exactly.
    EXPECT_EQ(run.out.toLatin1(), served.readAll());
    EXPECT_FALSE(QFile::exists(u"-"_s));
}

// A pipe named as the output is written into, never replaced by a new regular file.
TEST_F(FetchCommandTest, OutputToAPipeKeepsThePipe)
{
    const QString pipe = m_home.FilePath(u"pipe"_s);
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Held open at both ends, so that neither the command's open nor this read ever waits.
    const int held = open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    const TCliRun run =
        Run({u"fetch"_s, u"http://item.taobao.com/gbk_page.htm"_s, u"--out"_s, pipe});
    EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
    char buffer[4096];
    // The descriptor is non-blocking, so one read of up to 4096 bytes returns whatever the command
    // left in the pipe. Only the start of the page is checked.
    const ssize_t size = read(held, buffer, sizeof buffer);
    close(held);
    EXPECT_TRUE(size > 0 && QByteArray(buffer, int(size)).startsWith("<html>"));
    struct stat status = {};
    ASSERT_EQ(stat(QFile::encodeName(pipe).constData(), &status), 0);
    // The path is still a FIFO after the run, so the command wrote into it instead of replacing
    // it.
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(FetchCommandTest, OptionsReachTheRequest)
{
    // ExpandHosts fills the ⟨market⟩ placeholder. The added route makes the marketplace answer
    // that address with the body "ok".
    const std::string address = ExpandHosts(u"http://shop.⟨market⟩.com/echo").toStdString();
    ASSERT_TRUE(
        m_home.Market().AddRoutes(nlohmann::json::array({{{"url", address}, {"body", "ok"}}})));
    struct TCase
    {
        const char* name;
        QStringList options;
        std::string method;
        std::string body;
        std::string referer;
        std::string cookie;
    };
    const TCase cases[] = {
        {"plain GET", {}, "GET", "", "", ""},
        {"form", {u"--post"_s, u"a=1"_s}, "POST", "a=1", "", ""},
        {"an empty form is still a POST", {u"--post"_s, QString()}, "POST", "", "", ""},
        {"Referer and Cookie",
         {u"--referer"_s, u"http://www.example.com/r"_s, u"--cookie"_s, u"c=1"_s},
         "GET",
         "",
         "http://www.example.com/r",
         "c=1"},
    };
    for (const TCase& c : cases) {
        // Counting requests before each run lets the test assert exactly one new request per case.
        // The last request is then the one this case sent.
        const size_t before = m_home.Market().Requests().size();
        const TCliRun run =
            Run(QStringList{u"fetch"_s, QString::fromStdString(address)} + c.options);
        EXPECT_EQ(run.status, kExitDone) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, u"ok"_s) << c.name;
        const auto requests = m_home.Market().Requests();
        ASSERT_EQ(requests.size(), before + 1) << c.name;
        EXPECT_EQ(requests.back().at("method"), c.method) << c.name;
        EXPECT_EQ(requests.back().at("body"), c.body) << c.name;
        EXPECT_EQ(requests.back().at("referer"), c.referer) << c.name;
        EXPECT_EQ(requests.back().at("cookie"), c.cookie) << c.name;
    }
}

} // namespace
