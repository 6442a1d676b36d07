#include "jobs/open_platform_check.h"

#include <memory>

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include "config/settings.h"
#include "engine/fetch_settings.h"
#include "jobs/frontend.h"
#include "store/key_pool.h"
#include "support/messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Tests a pair on a thread of its own while this thread goes on handling its events: the
// window repaints and shows the run log's line before the answer comes, user input held back
// until then. The test ends within the fetch settings' time-out.
TApiError TestAppKeyAway(const TFetchSettings& fetch, const QString& gateway, const TAppKey& key)
{
    TApiError error;
    const std::unique_ptr<QThread> thread(QThread::create(
        [&] { error = TestAppKey(fetch, gateway, key, QDateTime::currentDateTime()); }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    return error;
}

// The pairs that passed in this program run, by key and a digest of the secret (the secret
// itself is not kept here).
QMutex g_passedMutex;
QHash<QString, QByteArray> g_passed;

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

bool AppKeyPassedBefore(const QString& appKey, const QString& appSecret)
{
    QMutexLocker lock(&g_passedMutex);
    const auto found = g_passed.constFind(appKey);
    return found != g_passed.constEnd() && *found == SecretDigest(appSecret);
}

void RememberAppKeyTest(const QString& appKey, const QString& appSecret, bool passed)
{
    QMutexLocker lock(&g_passedMutex);
    if (passed)
        g_passed.insert(appKey, SecretDigest(appSecret));
    else
        g_passed.remove(appKey);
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
    if (appKey.trimmed().isEmpty() || appSecret.isEmpty()) {
        RememberAppKeyTest(appKey, appSecret, false);
        return {false, MissingAppKeyText()};
    }
    const TApiError error =
        TestAppKeyAway(fetch, gateway, {0, appKey.trimmed(), appSecret, TAppKey::InUse});
    RememberAppKeyTest(appKey, appSecret, !error.failed);
    return {!error.failed, AppKeyTestText(appKey.trimmed(), appSecret, error)};
}

bool ShowAppKeyTest(TFrontend& frontend, const TFetchSettings& fetch, const QString& gateway,
                    const QString& appKey, const QString& appSecret)
{
    const TAppKeyTestResult result = TestAppKeyPair(fetch, gateway, appKey, appSecret);
    frontend.Inform(result.text);
    return result.passed;
}

bool TOpenPlatformCheck::Run(const TSettings& settings, const TFetchSettings& fetch,
                             const TLog& log, const TLog& logRaw)
{
    m_use = {};
    m_use.gateway = settings.Text(TOption::ApiGateway);
    const bool wanted = settings.Bool(TOption::Isproperty) || settings.Bool(TOption::IsSalePros);
    if (!wanted || !settings.Bool(TOption::IsTbInterface))
        return true;
    const bool propertyFiles = settings.Bool(TOption::IsPropsFile);
    const QString appKey = settings.Text(TOption::App_Key).trimmed();
    const QString appSecret = settings.Text(TOption::App_Secret).trimmed();
    if (appKey.isEmpty() || appSecret.isEmpty()) {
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
    const TAppKey mainKey{0, appKey, appSecret, TAppKey::InUse};
    if (AppKeyPassedBefore(appKey, appSecret)) {
        m_use = {true, mainKey, m_use.gateway};
        return true;
    }
    log(u" : 正在测试App参数，请稍候..."_s);
    const TApiError error = TestAppKeyAway(fetch, m_use.gateway, mainKey);
    RememberAppKeyTest(appKey, appSecret, !error.failed);
    if (!error.failed) {
        log(u" : 测试通过，将通过“使用淘宝官方接口方式”获取宝贝属性！"_s);
        m_use = {true, mainKey, m_use.gateway};
    } else if (m_pool.PreparedKeyCount() > 0) {
        log(u" : 测试失败，将使用“备用参数”，仍通过“使用淘宝官方接口方式”获取宝贝属性！"_s);
        // The workers start with the spare pairs.
        m_use = {true, TAppKey{}, m_use.gateway};
    } else {
        log(propertyFiles ? u" : 测试失败，仍通过“下载属性文件方式”获取宝贝属性！"_s
                          : u" : 测试失败，继续下载的宝贝将没有属性，请确认“淘宝授权码”测试通过之后"
                            u"再重新下载宝贝！"_s);
        logRaw(FormatApiError(appKey, error));
    }
    logRaw(QString());
    return true;
}

} // namespace shopharvest
