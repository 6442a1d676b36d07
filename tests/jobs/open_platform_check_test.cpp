// The item start's open-platform check and the interactive test of a pair: the questions
// without a pair, the test of the options' pair once per program run against the sample
// marketplace's gateway, the run-log lines of each outcome and the spare pairs it prepares.
#include "jobs/open_platform_check.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "common/fake_frontend.h"
#include "common/suite_market.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "store/item_database.h"
#include "store/item_store.h"
#include "test_support.h"
#include "world/world_properties.h"

using namespace shopharvest;

namespace {

QString Key(size_t index)
{
    return QString::fromLatin1(market::world::kWorldAppKeys[index].key);
}
QString Secret(size_t index)
{
    return QString::fromLatin1(market::world::kWorldAppKeys[index].secret);
}

class OpenPlatformCheckTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_market.Start(); }
    static void TearDownTestSuite() { s_market.Stop(); }

    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(s_market.Started()) << s_market.StartError();
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<TItemStore>(TItemDatabase::DatabasePathIn(m_dir.path()));
        ASSERT_TRUE(m_store->Open().Ok());
        ASSERT_TRUE(
            m_store->Keys().SetSecretStore(MakeFileSecretStore(m_dir.filePath(u"secrets.json"_s))));
        m_settings.SetText(TOption::ApiGateway, kGateway);
        m_settings.SetBool(TOption::IsTbInterface, true);
    }

    // Runs the check and, when it leaves the pair to test, the test until its outcome is
    // decided (at most a minute); the run log's lines go to log.
    bool Check(TOpenPlatformCheck& check, QStringList& log)
    {
        if (!check.Run(m_settings))
            return false;
        if (!check.TestPending())
            return true;
        QEventLoop loop;
        bool decided = false;
        check.TestPendingPair(
            s_market.ClientSettings(), [&log](const QString& text) { log.append(text); },
            [&log](const QString& line) { log.append(line); }, &loop,
            [&] {
                decided = true;
                loop.quit();
            });
        // The answer comes as a queued call, never within the call that asked.
        EXPECT_FALSE(decided);
        QTimer::singleShot(kAnswerBoundMs, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(decided);
        return true;
    }

    // The interactive test of a pair until its answer is told (at most a minute): whether it
    // passed, nothing when no answer came.
    static std::optional<bool> ShowTest(TOpenPlatformCheck& check, const QString& key,
                                        const QString& secret)
    {
        QEventLoop loop;
        std::optional<bool> passed;
        check.ShowAppKeyTest(s_market.ClientSettings(), kGateway, key, secret, &loop,
                             [&](bool works) {
                                 passed = works;
                                 loop.quit();
                             });
        if (!passed) {
            QTimer::singleShot(kAnswerBoundMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return passed;
    }

    static constexpr int kAnswerBoundMs = 60000;
    static inline const QString kGateway = u"http://gw.api.taobao.com/router/rest"_s;

    static inline test::TSuiteMarket s_market;
    QTemporaryDir m_dir;
    std::unique_ptr<TItemStore> m_store;
    TSettings m_settings;
    test::TFakeFrontend m_frontend;
};

// Without a pair the user is asked; the answer decides whether the start goes on.
TEST_F(OpenPlatformCheckTest, WithoutAPairTheUserDecides)
{
    struct TCase
    {
        const char* name;
        bool propertyFiles;
        TAnswer answer;
        bool goesOn;
        bool helpOpened;
    };
    const TCase cases[] = {
        {"files, yes", true, TAnswer::Yes, true, false},
        {"files, no: the help page", true, TAnswer::No, false, true},
        {"files, cancel", true, TAnswer::Cancel, false, false},
        {"no files, yes", false, TAnswer::Yes, true, false},
        {"no files, no", false, TAnswer::No, false, false},
    };
    for (const TCase& c : cases) {
        test::TFakeFrontend frontend;
        frontend.answer = c.answer;
        m_settings.SetBool(TOption::IsPropsFile, c.propertyFiles);
        TOpenPlatformCheck check(frontend, m_store->Keys());
        QStringList log;
        EXPECT_EQ(Check(check, log), c.goesOn) << c.name;
        ASSERT_EQ(frontend.questions.size(), 1) << c.name;
        EXPECT_TRUE(frontend.questions[0].startsWith(u"新版增加了使用“淘宝官方接口”的方式下载宝贝属"
                                                     u"性，下载的准确率更高、速度更快，推荐使用。"))
            << c.name;
        EXPECT_EQ(!frontend.openedPages.isEmpty(), c.helpOpened) << c.name;
        EXPECT_FALSE(check.Use().use) << c.name;
        EXPECT_TRUE(log.isEmpty()) << c.name;
    }
    // The interface off: nothing is asked or tested.
    m_settings.SetBool(TOption::IsTbInterface, false);
    TOpenPlatformCheck check(m_frontend, m_store->Keys());
    QStringList log;
    EXPECT_TRUE(Check(check, log));
    EXPECT_TRUE(m_frontend.questions.isEmpty());
}

// The options' pair tested at the gateway: each outcome's log lines and whether the run uses
// the interface, with the spare pairs or not.
TEST_F(OpenPlatformCheckTest, ThePairsTestDecidesTheRun)
{
    struct TCase
    {
        const char* name;
        size_t pair;
        QString secret;
        bool spares;
        bool propertyFiles;
        QStringView result;
        bool uses;
        bool errorLine;
    };
    const TCase cases[] = {
        {"passes", 2, Secret(2), false, true,
         u"测试通过，将通过“使用淘宝官方接口方式”获取宝贝属性！", true, false},
        {"fails, spare pairs", 3, Secret(3), true, true, u"测试失败，将使用“备用参数”", true,
         false},
        {"fails, property files", 0, u"wrong"_s, false, true,
         u"测试失败，仍通过“下载属性文件方式”获取宝贝属性！", false, true},
        {"fails, no properties", 0, u"wrong"_s, false, false, u"测试失败，继续下载的宝贝将没有属性",
         false, true},
    };
    // One check, as one program run has.
    TOpenPlatformCheck check(m_frontend, m_store->Keys());
    for (const TCase& c : cases) {
        qint64 spare = 0;
        if (c.spares) {
            const TResult<qint64> added = m_store->Keys().AddKey(Key(1), Secret(1));
            ASSERT_TRUE(added.Ok());
            spare = added.Value();
        }
        m_settings.SetText(TOption::App_Key, Key(c.pair));
        m_settings.SetText(TOption::App_Secret, c.secret);
        m_settings.SetBool(TOption::IsPropsFile, c.propertyFiles);
        QStringList log;
        ASSERT_TRUE(Check(check, log)) << c.name;
        ASSERT_GE(log.size(), 3) << c.name;
        EXPECT_EQ(log[0], u" : 正在测试App参数，请稍候..."_s) << c.name;
        EXPECT_TRUE(log[1].contains(c.result)) << c.name << log[1].toStdString();
        EXPECT_EQ(log.size(), c.errorLine ? 4 : 3) << c.name;
        if (c.errorLine) {
            EXPECT_TRUE(log[2].contains(u"当前使用App Key：" + Key(c.pair))) << c.name;
        }
        EXPECT_TRUE(log.last().isEmpty()) << c.name;
        EXPECT_FALSE(log.join(u'\n').contains(c.secret)) << c.name;
        EXPECT_EQ(check.Use().use, c.uses) << c.name;
        // With the spare pairs the workers start without the options' pair.
        EXPECT_EQ(check.Use().mainKey.appKey.isEmpty(), !c.uses || c.spares) << c.name;
        if (spare != 0) {
            ASSERT_TRUE(m_store->Keys().RemoveKey(spare).Ok());
        }
    }
    // A pair that passed is not tested again in this program run.
    m_settings.SetText(TOption::App_Key, Key(2));
    m_settings.SetText(TOption::App_Secret, Secret(2));
    QStringList log;
    ASSERT_TRUE(Check(check, log));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(check.Use().use);
}

// The interactive test tells the user through the front end, and the item start then trusts
// the pair that passed.
TEST_F(OpenPlatformCheckTest, ShowAppKeyTestTellsTheUser)
{
    struct TCase
    {
        const char* name;
        QString key;
        QString secret;
        bool passes;
        QStringView told;
    };
    const TCase cases[] = {
        {"no secret", Key(1), QString(), false, u"注意：请先输入App_Key和App_Secret参数"},
        {"a wrong secret", Key(1), u"wrong"_s, false, u"测试失败！当前使用App Key：22222222"},
        {"the pair works", Key(1), Secret(1), true, u"测试通过，可以正常使用！"},
    };
    for (const TCase& c : cases) {
        test::TFakeFrontend frontend;
        TOpenPlatformCheck check(frontend, m_store->Keys());
        EXPECT_EQ(ShowTest(check, c.key, c.secret), c.passes) << c.name;
        ASSERT_EQ(frontend.messages.size(), 1) << c.name;
        EXPECT_TRUE(frontend.messages[0].startsWith(c.told)) << c.name;
        EXPECT_FALSE(!c.secret.isEmpty() && frontend.messages[0].contains(c.secret)) << c.name;
        EXPECT_EQ(check.PassedBefore(c.key, c.secret), c.passes) << c.name;
        // The item start tests only a pair that has not passed.
        m_settings.SetBool(TOption::Isproperty, true);
        m_settings.SetText(TOption::App_Key, c.key);
        m_settings.SetText(TOption::App_Secret, c.secret.isEmpty() ? u"x"_s : c.secret);
        ASSERT_TRUE(check.Run(m_settings)) << c.name;
        EXPECT_EQ(check.TestPending(), !c.passes) << c.name;
    }
}

// The test of a pair answers later: the caller's events run meanwhile, and a caller gone by
// then is not called back, though the item start still learns the outcome.
TEST_F(OpenPlatformCheckTest, TheTestOfAPairAnswersLater)
{
    test::TFakeFrontend frontend;
    TOpenPlatformCheck check(frontend, m_store->Keys());
    bool eventRan = false;
    QTimer::singleShot(0, [&] { eventRan = true; });
    EXPECT_EQ(ShowTest(check, Key(1), Secret(1)), true);
    EXPECT_TRUE(eventRan);

    bool called = false;
    {
        QObject gone;
        check.ShowAppKeyTest(s_market.ClientSettings(), kGateway, Key(2), Secret(2), &gone,
                             [&](bool) { called = true; });
    }
    // The answer is an event: each round waits for the next one.
    const QDeadlineTimer bound(kAnswerBoundMs);
    while (!check.PassedBefore(Key(2), Secret(2)) && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1000);
    EXPECT_TRUE(check.PassedBefore(Key(2), Secret(2)));
    EXPECT_FALSE(called);
    EXPECT_EQ(frontend.messages.size(), 1);
}

} // namespace
