/*
 * Tests open-platform app key pairs and decides, before an item job, whether the job uses the open
 * platform. Tests run on their own threads; each answer comes back to the main thread as a queued
 * call. A passed pair is remembered by its key and a digest of its secret, so it is not tested
 * again. Run resets the decision each time and either decides at once or leaves a pending pair;
 * TestPendingPair must follow to test that pair and settle the decision before calling decided.
 */
#include "jobs/open_platform_check.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDateTime>
#include <QPointer>
#include <QThread>

#include "config/settings.h"
#include "engine/fetch_settings.h"
#include "jobs/frontend.h"
#include "store/key_pool.h"
#include "support/messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The map of passed pairs keeps a SHA-256 digest, not the secret itself, and two secrets are
// compared by their digests.
QByteArray SecretDigest(const QString& secret)
{
    return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
}

const QString kAskWithoutPair =
    u"新版增加了使用“淘宝官方接口”的方式下载宝贝属性，下载的准确率更高、速度更快，推荐使用。"
    u"\r\n但是您还没有设置“App_Key”和“App_Secret”参数。"_s;

} // namespace

QString AppKeyHelpAddress()
{
    return u"https://shopharvest.example.com/help/#AppKey"_s;
}

QString MissingAppKeyText()
{
    return u"注意：请先输入App_Key和App_Secret参数再点击“测试”(调用淘宝官方接口获取宝贝属性时所需)"
           u"！"
           u"\r\n如果不清楚该参数设置，请参考“软件信息—>使用说明”文档！"_s;
}

QString AppKeyTestText(const QString& appKey, const QString&, const TApiError& error)
{
    if (!error.failed)
        return u"测试通过，可以正常使用！"_s;
    return u"测试失败！"_s + FormatApiError(appKey, error) +
           u"\r\n如果点击“下载宝贝”，“宝贝属性”和“销售属性”将通过“下载属性文件方式”获取！";
}

TAppKeyTestResult TestAppKeyPair(const TFetchSettings& fetch, const QString& gateway,
                                 const QString& appKey, const QString& appSecret)
{
    // A blank key after trimming, or an empty secret, fails without any request and returns the
    // missing-pair text.
    if (appKey.trimmed().isEmpty() || appSecret.isEmpty())
        return {false, MissingAppKeyText()};
    const TApiError error =
        TestAppKey(fetch, gateway, {0, appKey.trimmed(), appSecret, TAppKey::InUse},
                   QDateTime::currentDateTime());
    return {!error.failed, AppKeyTestText(appKey.trimmed(), appSecret, error)};
}

TOpenPlatformCheck::TOpenPlatformCheck(TFrontend& frontend, TKeyPool& pool)
    : m_frontend(frontend), m_pool(pool)
{}

// Each running test is waited for. Then the unique_ptrs delete the threads, which also drops their
// queued answers, so no callback runs against a destroyed check.
TOpenPlatformCheck::~TOpenPlatformCheck()
{
    // Deleting a thread drops its answer still waiting in the queue.
    for (const std::unique_ptr<QThread>& test : m_tests)
        test->wait();
}

bool TOpenPlatformCheck::PassedBefore(const QString& appKey, const QString& appSecret) const
{
    const auto found = m_passed.constFind(appKey);
    // A pair passes only when its key is known and the secret's digest matches. A changed secret
    // therefore means a new test.
    return found != m_passed.constEnd() && *found == SecretDigest(appSecret);
}

void TOpenPlatformCheck::Remember(const QString& appKey, const QString& appSecret, bool passed)
{
    // A failed pair is forgotten, so the next Run tests it again.
    if (passed)
        m_passed.insert(appKey, SecretDigest(appSecret));
    else
        m_passed.remove(appKey);
}

void TOpenPlatformCheck::TestAway(const TFetchSettings& fetch, const QString& gateway,
                                  const TAppKey& key,
                                  std::function<void(const TApiError&)> answered)
{
    // Shared by the thread, which writes it, and the finished handler, which reads it after the
    // thread is done.
    auto error = std::make_shared<TApiError>();
    // fetch, gateway and key are captured by value, so the thread never touches the caller's
    // objects.
    QThread* test = QThread::create([fetch, gateway, key, error] {
        *error = TestAppKey(fetch, gateway, key, QDateTime::currentDateTime());
    });
    // The list owns the thread until its finished handler runs.
    m_tests.emplace_back(test);
    // The thread object lives on this thread, so its end arrives here as a queued call.
    QObject::connect(test, &QThread::finished, test,
                     [this, test, error, answered = std::move(answered)] {
                         // After finished, wait returns once the thread's run has fully returned.
                         // release keeps erase from deleting the thread inside its own signal, and
                         // deleteLater deletes it afterwards. The answer comes last, once the list
                         // no longer holds the thread.
                         test->wait();
                         const auto found =
                             std::find_if(m_tests.begin(), m_tests.end(),
                                          [test](const auto& kept) { return kept.get() == test; });
                         found->release();
                         m_tests.erase(found);
                         test->deleteLater();
                         answered(*error);
                     });
    test->start();
}

void TOpenPlatformCheck::ShowAppKeyTest(const TFetchSettings& fetch, const QString& gateway,
                                        const QString& appKey, const QString& appSecret,
                                        QObject* context, std::function<void(bool passed)> done)
{
    // A pair left incomplete is forgotten, the user is told, and done(false) is called at once
    // without starting a thread.
    if (appKey.trimmed().isEmpty() || appSecret.isEmpty()) {
        Remember(appKey, appSecret, false);
        m_frontend.Inform(MissingAppKeyText());
        done(false);
        return;
    }
    TestAway(fetch, gateway, {0, appKey.trimmed(), appSecret, TAppKey::InUse},
             [this, appKey, appSecret, guard = QPointer<QObject>(context),
              done = std::move(done)](const TApiError& error) {
                 // Remembered even when the context is gone; the guard only stops the message and
                 // done.
                 Remember(appKey, appSecret, !error.failed);
                 if (!guard)
                     return;
                 m_frontend.Inform(AppKeyTestText(appKey.trimmed(), appSecret, error));
                 done(!error.failed);
             });
}

bool TOpenPlatformCheck::Run(const TSettings& settings)
{
    // Each run starts with no decision and no pending pair; the gateway is read again from the
    // settings.
    m_use = {};
    m_pendingKey.reset();
    m_use.gateway = settings.Text(TOption::ApiGateway);
    const bool wanted = settings.Bool(TOption::Isproperty) || settings.Bool(TOption::IsSalePros);
    // When neither kind of property is wanted, or the interface option is off, the platform is not
    // used, and true lets the job go on.
    if (!wanted || !settings.Bool(TOption::IsTbInterface))
        return true;
    const bool propertyFiles = settings.Bool(TOption::IsPropsFile);
    const QString appKey = settings.Text(TOption::App_Key).trimmed();
    const QString appSecret = settings.Text(TOption::App_Secret).trimmed();
    if (appKey.isEmpty() || appSecret.isEmpty()) {
        // With property files on, Yes goes on with property files, No opens the help page and does
        // not start, and Cancel does not start. Without property files, the job goes on only on
        // Yes, and its items get no properties.
        if (propertyFiles) {
            const TAnswer answer = m_frontend.Ask(
                kAskWithoutPair +
                    u"\r\n\r\n选择“是”：继续下载，宝贝属性通过“下载属性文件方式”获取。"
                    u"\r\n选择“否”：查看如何获取App参数。\r\n选择“取消”：暂时退出不下载。"_s,
                TQuestion::YesNoCancel);
            if (answer == TAnswer::No)
                m_frontend.OpenPage(AppKeyHelpAddress());
            return answer == TAnswer::Yes;
        }
        return m_frontend.Ask(kAskWithoutPair + u"\r\n\r\n选择“是”：继续下载，宝贝将没有属性。"
                                                u"\r\n选择“否”：暂时退出不下载。"_s,
                              TQuestion::YesNo) == TAnswer::Yes;
    }

    // The spare pairs: every one free again, their secrets read once for the workers.
    if (const TStatus prepared = m_pool.PrepareForJob(); !prepared) {
        m_frontend.Inform(u"初始化备用参数失败，错误信息："_s + prepared.ErrorText() + u"\r\n\r\n" +
                          RetryAdviceWithContact());
        return false;
    }
    // The settings' pair is the main key, id 0, in use.
    const TAppKey mainKey{0, appKey, appSecret, TAppKey::InUse};
    // A pair that passed earlier with the same secret is used at once, without a new test.
    if (PassedBefore(appKey, appSecret)) {
        m_use = {true, mainKey, m_use.gateway};
        return true;
    }
    // Otherwise Run still returns true. The decision waits for TestPendingPair, and the job's
    // start must call it.
    m_pendingKey = mainKey;
    m_propertyFiles = propertyFiles;
    return true;
}

void TOpenPlatformCheck::TestPendingPair(const TFetchSettings& fetch, TLog log, TLog logRaw,
                                         QObject* context, std::function<void()> decided)
{
    // Takes the pending pair and clears it, so a pair is tested once per Run.
    const TAppKey mainKey = m_pendingKey.value();
    m_pendingKey.reset();
    log(u" : 正在测试App参数，请稍候..."_s);
    TestAway(
        fetch, m_use.gateway, mainKey,
        [this, mainKey, log = std::move(log), logRaw = std::move(logRaw),
         guard = QPointer<QObject>(context), decided = std::move(decided)](const TApiError& error) {
            // Remembered before the guard, so the result counts even if the context has gone; then
            // neither the log lines nor decided are reached.
            Remember(mainKey.appKey, mainKey.appSecret, !error.failed);
            if (!guard)
                return;
            if (!error.failed) {
                log(u" : 测试通过，将通过“使用淘宝官方接口方式”获取宝贝属性！"_s);
                m_use = {true, mainKey, m_use.gateway};
            } else if (m_pool.PreparedKeyCount() > 0) {
                log(u" : 测试失败，将使用“备用参数”，仍通过“使用淘宝官方接口方式”获取宝贝属性！"_s);
                // The workers start with the spare pairs.
                m_use = {true, TAppKey{}, m_use.gateway};
            } else {
                log(m_propertyFiles
                        ? u" : 测试失败，仍通过“下载属性文件方式”获取宝贝属性！"_s
                        : u" : 测试失败，继续下载的宝贝将没有属性，请确认“淘宝授权码”测试通过之后"
                          u"再重新下载宝贝！"_s);
                logRaw(FormatApiError(mainKey.appKey, error));
            }
            logRaw(QString());
            // Reached only while the context lives, after the decision is stored in m_use.
            decided();
        });
}

} // namespace shopharvest
