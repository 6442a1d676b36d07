#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "items/property_service.h"

class QObject;
class QThread;

namespace shopharvest {

class TFrontend;
class TKeyPool;
class TSettings;
struct TFetchSettings;

// The maker's help page on obtaining an App key pair.
QString AppKeyHelpAddress();

// The words of the interactive test of a pair, without its box: the missing-pair note, the
// pass, or the failure with the gateway's error (the App Key, never the secret).
QString AppKeyTestText(const QString& appKey, const QString& appSecret, const TApiError& error);
QString MissingAppKeyText();

// Tests a pair at the gateway (a missing key or secret fails at once) and gives the words that
// tell the user. A plain blocking call, bounded by the fetch settings' time-out: for a thread
// with no events to serve (a command, a test thread).
struct TAppKeyTestResult
{
    bool passed = false;
    QString text;
};
TAppKeyTestResult TestAppKeyPair(const TFetchSettings& fetch, const QString& gateway,
                                 const QString& appKey, const QString& appSecret);

// The item start's open-platform check and the interactive test of a pair, with the pairs
// that passed in this program run: the item start tests a pair once per program run, and not
// at all after it passed the interactive test. Lives on the main thread, which calls every
// method. A pair's test runs on a thread of its own and its answer comes back as a queued
// call, so the main thread's events go on while the gateway answers.
class TOpenPlatformCheck final
{
public:
    using TLog = std::function<void(const QString& text)>;

    TOpenPlatformCheck(TFrontend& frontend, TKeyPool& pool);
    // Waits for the tests still running, each bounded by its fetch time-out; their answers are
    // dropped.
    ~TOpenPlatformCheck();
    TOpenPlatformCheck(const TOpenPlatformCheck&) = delete;
    TOpenPlatformCheck& operator=(const TOpenPlatformCheck&) = delete;

    // The start's questions and preparations: when item or sale properties are wanted through
    // the interface, asks when no pair is set and prepares the spare pairs of the key pool.
    // False ends the start (the user was told why). When the options' pair has yet to pass in
    // this program run, TestPending() says so and TestPendingPair decides Use().
    bool Run(const TSettings& settings);
    bool TestPending() const { return m_pendingKey.has_value(); }
    // Tests the pair Run left to test: writes the run-log line before the test, then, once the
    // answer is in, the outcome's lines (log puts the time in front, logRaw not), decides Use()
    // and calls decided. Nothing is called once context is gone.
    void TestPendingPair(const TFetchSettings& fetch, TLog log, TLog logRaw, QObject* context,
                         std::function<void()> decided);
    // How the run uses the open platform, as the last Run (and its pair's test) decided.
    const TOpenPlatformUse& Use() const { return m_use; }

    // The interactive test of a pair (the options page): tests it at the gateway and, once the
    // answer is in, tells the user through the frontend and calls done with whether it works.
    // The outcome is kept for the item start even when context is gone; done is not called
    // then.
    void ShowAppKeyTest(const TFetchSettings& fetch, const QString& gateway, const QString& appKey,
                        const QString& appSecret, QObject* context,
                        std::function<void(bool passed)> done);
    // Whether this pair (key and secret) passed its test earlier in this program run.
    bool PassedBefore(const QString& appKey, const QString& appSecret) const;

private:
    void Remember(const QString& appKey, const QString& appSecret, bool passed);
    // Tests key at the gateway on a thread of its own; answered gets the gateway's answer on
    // the main thread.
    void TestAway(const TFetchSettings& fetch, const QString& gateway, const TAppKey& key,
                  std::function<void(const TApiError&)> answered);

    TFrontend& m_frontend;
    TKeyPool& m_pool;
    TOpenPlatformUse m_use;
    std::optional<TAppKey> m_pendingKey; // the options' pair Run left to test
    bool m_propertyFiles = false;        // IsPropsFile of the last Run
    // The pairs that passed, by key and a digest of the secret (the secret itself is not
    // kept here).
    QHash<QString, QByteArray> m_passed;
    std::vector<std::unique_ptr<QThread>> m_tests; // the tests still running
};

} // namespace shopharvest
