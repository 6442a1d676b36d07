#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QStringView>

class QObject;
class QThread;

namespace shopharvest {

class THttpClient;
class TSettings;
struct TFetchSettings;

// The page the connection test asks for: the marketplace's home page, which answers 200.
QString ConnectionCheckPage();

// The result line of the connection test: while it runs, and its two outcomes.
inline constexpr QStringView kConnectionCheckingText = u"正在测试网络连接...";
inline constexpr QStringView kConnectionReachedText = u"网络连接成功，软件可以正常使用！";
inline constexpr QStringView kConnectionFailedText = u"网络连接失败，请尝试使用其它方式！";

// The connection test of the proxy window on a thread of its own, so the window goes on while
// the page answers. Lives on the thread that starts it, which must run an event loop; one test
// at a time.
class TConnectionCheck final
{
public:
    TConnectionCheck();
    // Aborts a running test and waits for its thread; its outcome is dropped.
    ~TConnectionCheck();
    TConnectionCheck(const TConnectionCheck&) = delete;
    TConnectionCheck& operator=(const TConnectionCheck&) = delete;

    bool Running() const { return m_thread != nullptr; }
    // Tests the proxy settings as a job would use them; done gets the outcome on this thread.
    // Settings a job refuses to start with (a chosen proxy without its server or port) fail
    // at once, with done called before Start returns.
    void Start(const TSettings& settings, const QString& page, std::function<void(bool)> done);

private:
    void Finish();

    std::unique_ptr<QObject> m_receiver; // takes the thread's end on this thread
    std::unique_ptr<QThread> m_thread;
    // Used on the test's thread only; this thread calls Stop on it alone.
    std::shared_ptr<THttpClient> m_client;
    std::shared_ptr<bool> m_reached;
    std::function<void(bool)> m_done;
};

} // namespace shopharvest
