// The open-platform client: the signed request, its China-time stamp whatever the machine's
// zone, the reading of answers and errors, and the rotation of spare keys across workers.
#include "items/open_platform.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "config/secret_store.h"
#include "engine/page_fetcher.h"
#include "items/item_record.h"
#include "store/item_store.h"
#include "common/suite_market.h"
#include "common/zone_override.h"
#include "test_support.h"
#include "world/market_world.h"
#include "world/world_properties.h"

using namespace shopharvest;
using F = TColumnField;

namespace {

using test::TZoneOverride;

TEST(OpenPlatformTest, SignatureKnownAnswer)
{
    // The parameters are listed in name order, the order the signature and the form both use.
    const TApiParameters parameters = {
        {u"app_key"_s, u"12345678"_s},
        {u"fields"_s, u"iid"_s},
        {u"format"_s, u"xml"_s},
        {u"method"_s, u"taobao.item.get"_s},
        {u"num_iid"_s, u"2533364185"_s},
        {u"sign_method"_s, u"md5"_s},
        {u"timestamp"_s, u"2026-12-13 22:00:00"_s},
        {u"v"_s, u"2.0"_s},
    };
    // This pins the uppercase hex MD5 signature for this exact parameter set and secret. Any
    // change to ordering, joining or case breaks it.
    EXPECT_EQ(ApiSignature(parameters, u"S3cr3t"), u"723AE3AC0AC8D1A067CF9157D83C2300"_s);

    // 14:00 UTC is 22:00 in China.
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(1797170400, Qt::UTC);
    // The form is built from the key, secret, fields, item id and the instant. It lists the
    // parameters in name order with sign appended last, and the timestamp's space is left
    // unescaped.
    const QByteArray form =
        ApiRequestForm(u"12345678"_s, u"S3cr3t", u"iid"_s, u"2533364185"_s, instant);
    EXPECT_EQ(form, QByteArray("app_key=12345678&fields=iid&format=xml&method=taobao.item.get&"
                               "num_iid=2533364185&sign_method=md5&timestamp=2026-12-13 22:00:00&"
                               "v=2.0&sign=723AE3AC0AC8D1A067CF9157D83C2300"));
    // The secret only feeds the signature and is never sent in the form.
    EXPECT_FALSE(form.contains("S3cr3t"));
}

TEST(OpenPlatformTest, TimestampIsChinaTimeInEveryZone)
{
    // The instant is checked in zones from UTC-8 to UTC+14.
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(1797170400, Qt::UTC);
    for (const char* zone : {"UTC", "America/Los_Angeles", "Asia/Shanghai", "Pacific/Kiritimati"}) {
        TZoneOverride override(zone);
        // The UTC instant and the same instant converted to local time must both print as China
        // time. So the stamp comes from the instant itself, not from the zone of the machine or of
        // the QDateTime.
        EXPECT_EQ(ApiTimestamp(instant), u"2026-12-13 22:00:00"_s) << zone;
        EXPECT_EQ(ApiTimestamp(instant.toLocalTime()), u"2026-12-13 22:00:00"_s) << zone;
    }
}

TEST(OpenPlatformTest, ErrorAnswers)
{
    struct TCase
    {
        const char* name;
        QString answer;
        bool failed;
        int number;
        bool stops;
    };
    // Without an error_response the answer is not a failure and its number is 0. A code that does
    // not parse as an integer, a code of 0, or a missing code all give -1. Of these cases only 530
    // stops the item.
    const TCase cases[] = {
        {"item answer", u"<item_get_response><item><num>3</num></item></item_get_response>"_s,
         false, 0, false},
        {"error with a code",
         u"<error_response><code>7</code><msg>App Call Limited</msg></error_response>"_s, true, 7,
         false},
        {"error 530", u"<error_response><code>530</code><msg>x</msg></error_response>"_s, true, 530,
         true},
        {"error whose code does not read",
         u"<error_response><code>isv.x</code><msg>bad</msg></error_response>"_s, true, -1, false},
        {"error with code 0", u"<error_response><code>0</code></error_response>"_s, true, -1,
         false},
        {"error without a code", u"<error_response><msg>Invalid signature</msg></error_response>"_s,
         true, -1, false},
    };
    for (const TCase& c : cases) {
        const TApiError error = ReadApiError(c.answer);
        EXPECT_EQ(error.failed, c.failed) << c.name;
        EXPECT_EQ(error.number, c.number) << c.name;
        EXPECT_EQ(error.StopsItem(), c.stops) << c.name;
    }
    // sub_code and sub_msg are read as well.
    TApiError error =
        ReadApiError(u"<error_response><code>27</code><msg>Invalid session</msg>"
                     u"<sub_code>isv.a</sub_code><sub_msg>b</sub_msg></error_response>");
    // The long form names the App Key and every part of the error, with CRLF line ends.
    EXPECT_EQ(
        FormatApiError(u"12345678", error),
        u"当前使用App Key：12345678\r\n请检查App参数是否填写正确或者已经超过调用次数上限？\r\n"
        u"错 误 号：27\r\n返回信息：Invalid session\r\n子错误号：isv.a\r\n返回信息：b\r\n"_s);
    // The short form carries only the code and message.
    EXPECT_EQ(FormatApiErrorShort(error), u"错误代号：27\r\n错误信息：Invalid session\r\n"_s);
}

// The fixture's two SKUs differ in shape. The first has a merchant code and names. The second's
// outer_id is itself a property pair, its properties hold the custom value -1001, and it has no
// properties_name.
const QString kItemAnswer =
    u"<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item>"
    u"<approve_status>onsale</approve_status><cid>50010850</cid>"
    u"<created>2026-01-02 03:04:05</created><ems_fee>20.00</ems_fee>"
    u"<express_fee>10.00</express_fee><freight_payer>seller</freight_payer>"
    u"<has_discount>true</has_discount><has_invoice>false</has_invoice>"
    u"<input_pids>20000,1632501</input_pids><input_str>品牌甲,货号1</input_str>"
    u"<list_time>2026-02-03 04:05:06</list_time><location><city>杭州</city><state>浙江</state>"
    u"</location><num>12</num><outer_id>ITEM-9/1</outer_id><postage_id>0</postage_id>"
    u"<props>20000:3;1627207:28320;1627207:-1001</props>"
    u"<property_alias>1627207:28320:酒红</property_alias>"
    u"<skus><sku><outer_id>AB-1/2</outer_id><price>12.50</price>"
    u"<properties>1627207:28320;20509:28314</properties>"
    u"<properties_name>1627207:28320:颜色分类:红色;20509:28314:尺码:S</properties_name>"
    u"<quantity>3</quantity></sku>"
    u"<sku><outer_id>1627207:-1001</outer_id><price>13.00</price>"
    u"<properties>1627207:-1001;20509:28314</properties><quantity>0</quantity></sku></skus>"
    u"<valid_thru>7</valid_thru></item></item_get_response>"_s;

TEST(OpenPlatformTest, ItemAnswer)
{
    TItemRecord record;
    const QString cateProps = ReadItemAnswer(kItemAnswer, record, TApiReadOptions{});
    // The returned props keep their order and end with a semicolon.
    EXPECT_EQ(cateProps, u"20000:3;1627207:28320;1627207:-1001;"_s);
    EXPECT_EQ(record[F::cid], u"50010850"_s);
    // Merchant codes keep their "-" and "/"; a SKU whose outer id is a property pair has
    // none; custom value ids keep their sign.
    EXPECT_EQ(record[F::skuProps],
              u"12.50:3:AB-1/2:1627207:28320;20509:28314;13.00:0::1627207:-1001;20509:28314;"_s);
    // The alias field lists each named SKU pair as pid:vid:value, with the property name dropped,
    // then appends property_alias.
    EXPECT_EQ(record[F::propAlias], u"1627207:28320:红色;20509:28314:S;1627207:28320:酒红"_s);
    EXPECT_EQ(record[F::outer_id], u"ITEM-9/1"_s);
    // freight_payer "seller" is expected to read as free shipping, approve_status "onsale" as on
    // sale, and num as the detail stock.
    EXPECT_TRUE(record.input.FreeShipping);
    EXPECT_TRUE(record.input.ApiOnSale);
    EXPECT_TRUE(record.input.ApiHasDiscount);
    EXPECT_FALSE(record.input.ApiHasInvoice);
    EXPECT_EQ(record.input.DetailStock, u"12"_s);
    EXPECT_EQ(record[F::location_state], u"浙江"_s);
    EXPECT_EQ(record[F::location_city], u"杭州"_s);
    // Both times compare equal to local wall-clock values built from the same digits, so they are
    // read without zone conversion.
    EXPECT_EQ(record.input.ListTime, QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(record.input.CreatedTime, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(record.input.ApiSkuText.startsWith(u"<skus>"));

    // Without SKU names the sale properties leave the input properties.
    QString plain = kItemAnswer;
    plain.remove(
        u"<properties_name>1627207:28320:颜色分类:红色;20509:28314:尺码:S</properties_name>"_s);
    plain.replace(u"<input_pids>20000,1632501</input_pids>"_s,
                  u"<input_pids>20000,20509</input_pids>"_s);
    TItemRecord second;
    ReadItemAnswer(plain, second,
                   TApiReadOptions{.saleOuterId = 1, .propUserInput = 0, .outerIdChoice = 1});
    EXPECT_EQ(second[F::inputPids], u"20000"_s);
    EXPECT_EQ(second[F::inputValues], u"品牌甲"_s);
    EXPECT_EQ(second[F::propAlias], u"1627207:28320:酒红"_s);
    EXPECT_EQ(second[F::skuProps],
              u"12.50:3::1627207:28320;20509:28314;13.00:0::1627207:-1001;20509:28314;"_s);
    EXPECT_TRUE(second[F::outer_id].isEmpty());
}

// The sample marketplace's gateway checks the signature of the world's pairs and a time stamp
// window in China time, as the marketplace's does; the client reaches it through the
// marketplace as its proxy, at the gateway's real address.
class OpenPlatformGatewayTest : public ::testing::Test
{
protected:
    // One sample market serves the whole suite, and each test checks Started before using it.
    static void SetUpTestSuite() { s_market.Start(); }
    static void TearDownTestSuite() { s_market.Stop(); }

    // An item of the world that the gateway answers, with its expected properties.
    static nlohmann::ordered_json WorldItem()
    {
        const nlohmann::ordered_json expected = market::TMarketWorld(1).Expected();
        for (const auto& item : expected["items"]) {
            if (item.contains("properties") &&
                !item["properties"]["api"]["sku_props"].get<std::string>().empty())
                return item;
        }
        return {};
    }

    // Ids run from 1 at index 0, and every pair is marked InUse. The refusal cases below use
    // indexes 3 and 4 for the limited and the stopping pairs.
    static TAppKey WorldKey(size_t index)
    {
        const auto& pair = market::world::kWorldAppKeys[index];
        return {qint64(index + 1), QString::fromLatin1(pair.key), QString::fromLatin1(pair.secret),
                TAppKey::InUse};
    }

    static inline test::TSuiteMarket s_market;
    static inline const QString kGateway = u"http://gw.api.taobao.com/router/rest"_s;
};

TEST_F(OpenPlatformGatewayTest, GatewayAcceptsTheCallInEveryZone)
{
    ASSERT_TRUE(s_market.Started()) << s_market.StartError();
    const nlohmann::ordered_json item = WorldItem();
    ASSERT_FALSE(item.is_null());
    const QString itemId = QString::fromStdString(item["id"].get<std::string>());
    const QString cateProps =
        QString::fromStdString(item["properties"]["api"]["cate_props"].get<std::string>());
    THttpClient client(s_market.ClientSettings());
    // The same call is made under three zones, and each must succeed and fill cateProps exactly as
    // the world expects.
    for (const char* zone : {"America/Los_Angeles", "Asia/Shanghai", "Europe/Berlin"}) {
        TZoneOverride override(zone);
        TItemRecord record;
        const auto result = GetItemByApi(client, kGateway, WorldKey(0), itemId, record,
                                         TApiReadOptions{}, QDateTime::currentDateTime());
        ASSERT_TRUE(result.Ok()) << zone << result.ErrorText().toStdString();
        EXPECT_FALSE(result.Value().failed) << zone << result.Value().message.toStdString();
        EXPECT_EQ(record[F::cateProps], cateProps) << zone;
    }

    // The gateway's refusals, each an error the client reads as a failure.
    struct TCase
    {
        const char* name;
        TAppKey key;
        int number;
    };
    // The gateway's numbers are expected per refusal: 25 for a wrong secret, 29 for an unknown
    // key, 28 for a missing key. On every refusal the record's cateProps stays empty.
    const TCase refusals[] = {
        {"wrong secret", {1, WorldKey(0).appKey, u"other"_s, TAppKey::InUse}, 25},
        {"unknown key", {1, u"99999999"_s, u"x"_s, TAppKey::InUse}, 29},
        {"missing key", {1, QString(), u"x"_s, TAppKey::InUse}, 28},
        {"calls limited", WorldKey(3), 7},
        {"stops the item", WorldKey(4), 530},
    };
    for (const TCase& c : refusals) {
        TItemRecord record;
        const auto refused = GetItemByApi(client, kGateway, c.key, itemId, record,
                                          TApiReadOptions{}, QDateTime::currentDateTime());
        // Ok means the transport worked; the refusal itself lives in Value().
        ASSERT_TRUE(refused.Ok()) << c.name;
        EXPECT_TRUE(refused.Value().failed) << c.name;
        EXPECT_EQ(refused.Value().number, c.number) << c.name;
        EXPECT_EQ(refused.Value().StopsItem(), c.number == 530) << c.name;
        EXPECT_TRUE(record[F::cateProps].isEmpty()) << c.name;
    }

    // A stamp an hour off China time is refused.
    TItemRecord late;
    // The stamp is made from the instant passed in, so shifting that instant by 3600 seconds is
    // enough to be refused, with error 43.
    const auto stale = GetItemByApi(client, kGateway, WorldKey(0), itemId, late, TApiReadOptions{},
                                    QDateTime::currentDateTime().addSecs(3600));
    ASSERT_TRUE(stale.Ok());
    EXPECT_EQ(stale.Value().number, 43);

    // TestAppKey takes fetch settings rather than a client and returns the error directly.
    const TApiError tested =
        TestAppKey(s_market.ClientSettings(), kGateway, WorldKey(0), QDateTime::currentDateTime());
    EXPECT_FALSE(tested.failed) << tested.message.toStdString();
}

TEST(OpenPlatformTest, TransportFailureNamesNoSecret)
{
    // The loopback server answers one path with an empty 200 body and another with a 502 whose
    // body is the secret's own text.
    httplib::Server server;
    server.Post("/empty", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "text/xml");
    });
    server.Post("/broken", [](const httplib::Request&, httplib::Response& response) {
        response.status = 502;
        response.set_content("TopSecretValue", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&server] { server.listen_after_bind(); });
    httplib::Client probe("127.0.0.1", port);
    // The probe's GET only has to connect, and any reply counts, so it confirms the server is
    // accepting before the calls.
    ASSERT_TRUE(bool(probe.Get("/")));

    THttpClient client(TFetchSettings{});
    const TAppKey key{1, u"12345678"_s, u"TopSecretValue"_s, TAppKey::InUse};
    for (const char* path : {"/empty", "/broken"}) {
        TItemRecord record;
        const auto result = GetItemByApi(
            client, u"http://127.0.0.1:%1%2"_s.arg(port).arg(QString::fromLatin1(path)), key,
            u"42"_s, record, TApiReadOptions{}, QDateTime::currentDateTime());
        // Neither an empty body nor a 502 yields a result. The error text must start with the
        // fixed prefix and must not echo the body that holds the secret.
        ASSERT_FALSE(result.Ok()) << path;
        EXPECT_TRUE(result.ErrorText().startsWith(u"更新宝贝属性失败: 调用接口返回结果失败"))
            << path;
        EXPECT_FALSE(result.ErrorText().contains(u"TopSecretValue")) << path;
        const TApiError tested = TestAppKey(
            TFetchSettings{}, u"http://127.0.0.1:%1%2"_s.arg(port).arg(QString::fromLatin1(path)),
            key, QDateTime::currentDateTime());
        // TestAppKey reports such a transport failure as number -1, with no secret in its message.
        EXPECT_EQ(tested.number, -1) << path;
        EXPECT_FALSE(tested.message.contains(u"TopSecretValue")) << path;
    }
    // stop() has to come first so that listen_after_bind returns and the join can finish.
    server.stop();
    thread.join();
}

class TMemorySecretStore final : public TSecretStore
{
public:
    // The mutex guards the map because workers may reach the store at the same time. Reading a
    // name never written inserts and returns a default QString.
    TResult<QString> Read(const QString& name) override
    {
        std::lock_guard lock(m_mutex);
        return m_values[name];
    }
    TStatus Write(const QString& name, const QString& value) override
    {
        std::lock_guard lock(m_mutex);
        m_values[name] = value;
        return {};
    }
    QString Describe() const override { return u"memory"_s; }

private:
    std::mutex m_mutex;
    std::map<QString, QString> m_values;
};

// Every worker's call fails, so each retires the pair it used and takes the next: a retired
// pair never comes back, and every pair is retired once the pool is used up.
TEST(OpenPlatformTest, KeyRotationAcrossWorkers)
{
    EnsureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The store lives in a temporary directory, so every run starts with an empty pool.
    TItemStore store(TItemDatabase::DatabasePathIn(dir.path()));
    ASSERT_TRUE(store.Open().Ok());
    TKeyPool& pool = store.Keys();
    ASSERT_TRUE(pool.SetSecretStore(std::make_shared<TMemorySecretStore>()));
    std::map<qint64, QString> secrets;
    // Six pairs are added, and each one's secret is remembered by its returned id to check what
    // the rotation hands out.
    for (int i = 1; i <= 6; ++i) {
        const TResult<qint64> id = pool.AddKey(u"key%1"_s.arg(i), u"secret%1"_s.arg(i));
        ASSERT_TRUE(id.Ok()) << id.ErrorText().toStdString();
        secrets[id.Value()] = u"secret%1"_s.arg(i);
    }
    // PrepareForJob runs before the rotation is built and any pair is taken.
    ASSERT_TRUE(pool.PrepareForJob());

    TApiKeyRotation rotation(pool);
    std::mutex logMutex;
    struct TEvent
    {
        bool retired;
        qint64 id;
    };
    std::vector<TEvent> log;
    std::vector<QString> wrongSecrets;
    std::vector<std::thread> workers;
    // Each of the four workers loops until NextAppKey gives anything other than Taken. An ASSERT
    // inside a lambda ends only that worker.
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (;;) {
                TKeyClaim claim;
                {
                    // Taken and logged in one step, so that the log's order is the pool's.
                    std::lock_guard lock(logMutex);
                    claim = rotation.NextAppKey();
                    if (claim.result != TTakeResult::Taken)
                        return;
                    log.push_back({false, claim.key.id});
                    if (secrets[claim.key.id] != claim.key.appSecret)
                        wrongSecrets.push_back(claim.key.appKey);
                }
                // The call fails with this pair: retire it (another worker may have already).
                std::lock_guard lock(logMutex);
                ASSERT_TRUE(rotation.RetireAppKey(claim.key.id).Ok());
                log.push_back({true, claim.key.id});
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_TRUE(wrongSecrets.empty());
    std::map<qint64, bool> retired;
    // The log is replayed in order, and no id may be handed out again after its retirement.
    for (const TEvent& event : log) {
        if (event.retired)
            retired[event.id] = true;
        else
            EXPECT_FALSE(retired[event.id])
                << "pair " << event.id << " handed out after retirement";
    }
    // Every one of the six pairs was retired, and afterwards the rotation reports NoneLeft.
    EXPECT_EQ(retired.size(), secrets.size());
    EXPECT_EQ(rotation.NextAppKey().result, TTakeResult::NoneLeft);
}

} // namespace
