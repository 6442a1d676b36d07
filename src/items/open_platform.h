#pragma once

#include <utility>

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringView>

#include "store/key_pool.h"
#include "support/result.h"

namespace shopharvest {

struct TItemRecord;
struct TFetchSettings;
class THttpClient;

// The open platform's gateway (taobao.item.get). The address is the caller's to choose; this
// is where the marketplace answers.
QString DefaultApiGateway();

// The time stamp the gateway checks: China time (UTC+8) of the instant, "yyyy-MM-dd
// HH:mm:ss", whatever the zone of the machine.
QString ApiTimestamp(const QDateTime& instant);

using TApiParameters = QList<std::pair<QString, QString>>;

// The signature of parameters already in ascending order of name: the upper-case MD5 of the
// secret, every name immediately followed by its value, and the secret again.
QString ApiSignature(const TApiParameters& parameters, QStringView secret);

// The form of one call: the parameters in order, then sign, joined by "&" as they stand.
QByteArray ApiRequestForm(const QString& appKey, QStringView secret, const QString& fields,
                          const QString& itemId, const QDateTime& instant);

// The fields taobao.item.get is asked for.
QString ItemFields();

// An error the gateway answered. Any error_response is a failure, also when its code does
// not read as a number (the number is then -1).
struct TApiError
{
    bool failed = false;
    int number = 0;
    QString message;
    QString subCode;
    QString subMessage;

    // Error 530 stops the item instead of moving on to the next key.
    bool StopsItem() const { return failed && number == 530; }
};

TApiError ReadApiError(QStringView answer);

// The error for the worker's log: the App Key only, never its secret.
QString FormatApiError(QStringView appKey, const TApiError& error);
QString FormatApiErrorShort(const TApiError& error);

// Options of reading an answer into the record.
struct TApiReadOptions
{
    int saleOuterId = 0;   // SaleOuterID: 0 takes a SKU's outer id as its merchant code
    int propUserInput = 0; // PropUserInput: above 0 the input properties are dropped
    int outerIdChoice = 0; // UDOuterid: 0 takes the item's outer id
};

// The item of a taobao.item.get answer without an error into the record: item properties,
// category, input properties, aliases, stock, SKUs (value ids keep their sign, merchant
// codes every character), dates, location, freight, flags and food parameters. Gives the
// cateProps text.
QString ReadItemAnswer(QString answer, TItemRecord& record, const TApiReadOptions& options);

enum class TApiFailure
{
    Transport, // the post failed or the answer was empty
};

// One taobao.item.get for the item over the worker's client. The answer's error, if any, is
// in the result; a failed post or an empty answer is a failure whose text names no secret.
TResult<TApiError, TApiFailure> GetItemByApi(THttpClient& client, const QString& gateway,
                                             const TAppKey& key, const QString& itemId,
                                             TItemRecord& record, const TApiReadOptions& options,
                                             const QDateTime& now);

// The test call of a pair on a client of its own: the gateway's error (number 0 when the pair
// works), or number -1 with the transport's message.
TApiError TestAppKey(const TFetchSettings& settings, const QString& gateway, const TAppKey& key,
                     const QDateTime& now);

// The spare pairs of a run: one caller at a time takes the next pair or retires the one in
// use. A retired pair is never handed out again in the run.
class TApiKeyRotation final
{
public:
    explicit TApiKeyRotation(TKeyPool& pool) : m_pool(pool) {}

    // The pair in use, else the next spare one.
    TKeyClaim NextAppKey();
    TStatus RetireAppKey(qint64 id);

private:
    TKeyPool& m_pool;
    QMutex m_gate;
};

} // namespace shopharvest
