#pragma once

#include <functional>

#include <QString>

#include "items/property_service.h"

namespace shopharvest {

class TFrontend;
class TKeyPool;
class TSettings;
struct TFetchSettings;

// The maker's help page on obtaining an App key pair.
QString AppKeyHelpAddress();

// Whether this pair (key and secret) passed its test earlier in this program run (the
// interactive test or an item start); the item start tests a pair once per program run.
bool AppKeyPassedBefore(const QString& appKey, const QString& appSecret);
void RememberAppKeyTest(const QString& appKey, const QString& appSecret, bool passed);

// The words of the interactive test of a pair, without its box: the missing-pair note, the
// pass, or the failure with the gateway's error (the App Key, never the secret). passed says
// which.
QString AppKeyTestText(const QString& appKey, const QString& appSecret, const TApiError& error);
QString MissingAppKeyText();

// Tests a pair at the gateway (a missing key or secret fails at once) and gives the words that
// tell the user; the result is remembered for the item start. The caller's events go on while
// it waits for the gateway.
struct TAppKeyTestResult
{
    bool passed = false;
    QString text;
};
TAppKeyTestResult TestAppKeyPair(const TFetchSettings& fetch, const QString& gateway,
                                 const QString& appKey, const QString& appSecret);

// The interactive test of a pair (the options page, the key pool window, the command line):
// tests it at the gateway and tells the user through the frontend; true when it works. Main
// thread; the call waits for the gateway's answer (bounded by the fetch settings' time-out).
bool ShowAppKeyTest(TFrontend& frontend, const TFetchSettings& fetch, const QString& gateway,
                    const QString& appKey, const QString& appSecret);

// The item start's open-platform check: when item or sale properties are wanted through the
// interface, asks when no pair is set, tests the options' pair once per program run, writes
// the result to the run log, and prepares the spare pairs of the key pool. Main thread.
class TOpenPlatformCheck final
{
public:
    using TLog = std::function<void(const QString& text)>;

    TOpenPlatformCheck(TFrontend& frontend, TKeyPool& pool) : m_frontend(frontend), m_pool(pool) {}

    // False ends the start (the user was told why). log writes a run-log line after the
    // time, logRaw one without it.
    bool Run(const TSettings& settings, const TFetchSettings& fetch, const TLog& log,
             const TLog& logRaw);
    // How the run uses the open platform, as the last Run decided.
    const TOpenPlatformUse& Use() const { return m_use; }

private:
    TFrontend& m_frontend;
    TKeyPool& m_pool;
    TOpenPlatformUse m_use;
};

} // namespace shopharvest
