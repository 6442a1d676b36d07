#include "engine/connection_check.h"

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "engine/page_fetcher.h"
#include "support/host_tokens.h"

#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(ConnectionCheckTest, TheCheckPageIsTheMarketplacesHomePage)
{
    EXPECT_EQ(ConnectionCheckPage(), ExpandHosts(u"https://www.⟨market⟩.com/"));
}

// A job would not start on a chosen proxy without its server or port; neither does the test,
// which fails without going out directly.
TEST(ConnectionCheckTest, AProxyWithoutServerOrPortFailsAtOnce)
{
    EnsureApplication();
    struct TCase
    {
        const char* name;
        QString server;
        QString port;
    };
    const TCase cases[] = {
        {"no server", QString(), u"8080"_s},
        {"no port", u"127.0.0.1"_s, QString()},
    };
    for (const TCase& c : cases) {
        TSettings settings;
        settings.SetInt(TOption::UseProxy, 2);
        settings.SetText(TOption::PServer, c.server);
        settings.SetText(TOption::PPort, c.port);
        TConnectionCheck check;
        std::optional<bool> outcome;
        check.Start(settings, u"http://127.0.0.1:1/"_s,
                    [&outcome](bool reached) { outcome = reached; });
        EXPECT_EQ(outcome, std::optional<bool>(false)) << c.name;
        EXPECT_FALSE(check.Running()) << c.name;
    }
}

// Closing the window while the page has not answered aborts the request instead of waiting
// for its time-out, and the outcome is dropped.
TEST(ConnectionCheckTest, EndingARunningCheckAbortsItsRequest)
{
    EnsureApplication();
    // A server that takes connections into its backlog and never answers.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString page = u"http://127.0.0.1:%1/"_s.arg(ntohs(address.sin_port));

    TSettings settings;
    settings.SetInt(TOption::PageTimeout, 120);
    std::promise<void> requestArrived;
    // The check is made and ended on a thread of its own, so that its end can be waited for
    // with a bound.
    std::future<bool> ended = std::async(std::launch::async, [&] {
        bool called = false;
        TConnectionCheck check;
        check.Start(settings, page, [&called](bool) { called = true; });
        requestArrived.get_future().wait();
        return called;
    });
    pollfd waiting{silent, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 30'000), 1);
    const int connection = accept(silent, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    requestArrived.set_value();
    // Far below the page time-out: only an abort ends it this soon.
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(ended.get());
    close(connection);
    close(silent);
}

} // namespace
