/*
 * Builds signed taobao.item.get calls and reads their XML answers into an item record.
 * ApiRequestForm lists the parameters in name order, stamps them in China time and appends an MD5
 * sign. GetItemByApi posts that form, and ReadApiError decides from error_response whether the
 * call failed. Only an answer without an error reaches ReadItemAnswer, which pulls elements out by
 * pattern into the record and returns the cateProps text. TestAppKey sends the same call for a
 * fixed item and one field over its own post, and TApiKeyRotation puts a mutex around a shared key
 * pool so workers take and retire keys one at a time.
 */
#include "items/open_platform.h"

#include <QCryptographicHash>
#include <QMutexLocker>

#include "engine/page_fetcher.h"
#include "items/item_record.h"
#include "support/formatters.h"
#include "support/host_tokens.h"
#include "support/pattern.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;
using F = TColumnField;

namespace {

// Eight hours in seconds (28800), the offset ApiTimestamp converts to; an instant at 16:00 UTC is
// stamped as 00:00 of the following day.
constexpr int kChinaOffsetSeconds = 8 * 3600;
// The item the test call asks for; any item id will do, the answer's error is what counts.
constexpr QStringView kTestItemId = u"2533364185";

// Uses ExtractByPattern's default mode over every match; First below differs only by kFirstOnly
// and is used where only the first occurrence may count, such as the first SKU's properties or the
// first created element.
QString All(QStringView text, QStringView pattern)
{
    return ExtractByPattern(text, pattern, u"$1");
}

QString First(QStringView text, QStringView pattern)
{
    return ExtractByPattern(text, pattern, u"$1", kFirstOnly);
}

// Line breaks are removed before trimming, so a value made only of breaks and spaces gives the
// fallback, which every caller here passes as the current time.
QDateTime ApiDate(QStringView text, const QDateTime& fallback)
{
    const QString trimmed = RemoveBreaks(text).trimmed();
    if (trimmed.isEmpty())
        return fallback;
    return ParseDateTimeLoose(trimmed, fallback);
}

// pid:vid:property name:value name entries of the SKUs into pid:vid:value name aliases.
QString AliasesOfSkus(QStringView answer)
{
    QStringList aliases;
    for (const QString& names :
         ExtractPieces(answer, u"<properties_name>(.*?)</properties_name>", u"$1")) {
        for (const QString& entry : names.split(u';', Qt::SkipEmptyParts)) {
            // Example: "20:30:Colour:Red" becomes "20:30:Red"; the optional minus signs keep
            // negative ids, and an alias repeated across SKUs is added once.
            const QString alias = ExtractByPattern(entry, u"^(-?\\d+):(-?\\d+):(.*?):(.*?)$",
                                                   u"$1:$2:$4", kFirstOnly);
            if (!alias.isEmpty() && !aliases.contains(alias))
                aliases.append(alias);
        }
    }
    // A non-empty result always ends in ";" so ReadItemAnswer can append property_alias straight
    // after it.
    return aliases.isEmpty() ? QString() : aliases.join(u';') + u';';
}

// Input properties that are sale properties of the SKUs leave both input lists.
void DropSaleInputs(QStringView answer, TItemRecord& record)
{
    // Only the first SKU's properties name the sale pids, e.g. "20:30;40:50" gives 20 and 40;
    // later SKUs are not read.
    const QString firstSku = First(answer, u"<properties>(.*?)</properties>");
    QStringList salePids;
    for (const QString& pair : firstSku.split(u';', Qt::SkipEmptyParts))
        salePids.append(pair.section(u':', 0, 0));
    QStringList pids = record[F::inputPids].split(u',');
    QStringList values = record[F::inputValues].split(u',');
    // The two lists are paired by position; when their counts differ no pairing is possible and
    // both stay as read.
    if (pids.size() != values.size())
        return;
    // Walking from the end keeps the indices still to visit valid after removeAt; pids "20,40"
    // with values "A,B" and sale pid 40 leave "20" and "A".
    for (qsizetype i = pids.size() - 1; i >= 0; --i) {
        if (salePids.contains(pids[i].trimmed())) {
            pids.removeAt(i);
            values.removeAt(i);
        }
    }
    record[F::inputPids] = RemoveTrailing(pids.join(u','), u',');
    record[F::inputValues] = RemoveTrailing(values.join(u','), u',');
}

QString SkuEntries(QStringView answer, int saleOuterId)
{
    const QString skus = First(answer, u"(<skus.*?</skus>)");
    QString out;
    for (const QString& sku : ExtractPieces(skus, u"<sku>(.*?)</sku>", u"$1")) {
        QString entry;
        // With saleOuterId 0 the SKU's outer_id becomes its merchant code, unless that outer_id is
        // itself one or two pid:vid pairs; the entry has the form price:quantity:code:properties;
        // as in "9.5:4:AB:20:30;".
        if (saleOuterId == 0 &&
            !MatchesPattern(sku, u"<outer_id>(-?\\d+:-?\\d+;)?-?\\d+:-?\\d+</outer_id>")) {
            entry = ExtractByPattern(
                sku,
                u"<outer_id>(.*?)</outer_id>.*?<price>(-?\\d+(\\.\\d+)?)</price>.*?<properties>"
                u"((-?\\d+:-?\\d+;)*(-?\\d+:-?\\d+))</properties>.*?<quantity>(-?\\d+(\\.\\d+)?)"
                u"</quantity>",
                u"$2:$7:$1:$4;", kFirstOnly);
        }
        // Reached when the code was not wanted, looked like pid:vid, or the first pattern failed;
        // the code part is then empty, as in "9.5:4::20:30;". A SKU matching neither pattern adds
        // nothing.
        if (entry.isEmpty()) {
            entry = ExtractByPattern(sku,
                                     u"<price>(-?\\d+(\\.\\d+)?)</price>.*?<properties>((-?\\d+:-?"
                                     u"\\d+;)*(-?\\d+:-?\\d+))</properties>.*?<quantity>(-?\\d+("
                                     u"\\.\\d+)?)</quantity>",
                                     u"$1:$6::$3;", kFirstOnly);
        }
        // A merchant code holds no ":" and no line break: the SKU line could not be cut.
        const qsizetype codeStart = entry.indexOf(u':', entry.indexOf(u':') + 1) + 1;
        // codeStart lies just past the second ":" since price and quantity hold none, codeEnd at
        // the next ":"; "9:4:A<CR><LF>B:20:30;" becomes "9:4:AB:20:30;". An empty code gives
        // codeEnd equal to codeStart and is left as it is.
        const qsizetype codeEnd = entry.indexOf(u':', codeStart);
        if (codeStart > 0 && codeEnd > codeStart) {
            QString code = entry.mid(codeStart, codeEnd - codeStart);
            code.remove(u'\r');
            code.remove(u'\n');
            entry = entry.left(codeStart) + code + entry.mid(codeEnd);
        }
        out += entry;
    }
    return out;
}

QString FoodParameters(QStringView answer)
{
    // All fourteen names are written in this order, each as name:value, with an empty value when
    // the element is absent, e.g. "contact:x;design_code:;factory:...".
    static constexpr QStringView kNames[] = {u"contact",
                                             u"design_code",
                                             u"factory",
                                             u"factory_site",
                                             u"food_additive",
                                             u"mix",
                                             u"period",
                                             u"plan_storage",
                                             u"prd_license_no",
                                             u"product_date_end",
                                             u"product_date_start",
                                             u"stock_date_end",
                                             u"stock_date_start",
                                             u"supplier"};
    const QString food = All(answer, u"<food_security>(.*?)</food_security>");
    // An answer without food_security gives an empty text rather than fourteen empty entries.
    if (food.isEmpty())
        return {};
    QString out;
    for (QStringView name : kNames) {
        if (!out.isEmpty())
            out += u';';
        const QString pattern = u"<"_s + name + u">(.*?)</" + name + u'>';
        out += name + u':' + All(food, pattern);
    }
    return out;
}

} // namespace

QString DefaultApiGateway()
{
    return ExpandHosts(u"https://gw.api.⟨market⟩.com/router/rest");
}

QString ApiTimestamp(const QDateTime& instant)
{
    return instant.toOffsetFromUtc(kChinaOffsetSeconds).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString ApiSignature(const TApiParameters& parameters, QStringView secret)
{
    // Example: secret "s" with parameters a=1 and b=2 hashes the UTF-8 of "sa1b2s"; the pairs are
    // taken in list order, not sorted here.
    QString text = secret.toString();
    for (const auto& [name, value] : parameters)
        text += name + value;
    text += secret;
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString ItemFields()
{
    return u"cid,seller_cids,props,input_pids,input_str,num,property_alias,sku,outer_id,"
           u"approve_status,has_discount,has_invoice,has_warranty,has_showcase,valid_thru,"
           u"list_time,modified,delist_time,postage_id,location,freight_payer,post_fee,"
           u"express_fee,ems_fee,food_security"_s;
}

QByteArray ApiRequestForm(const QString& appKey, QStringView secret, const QString& fields,
                          const QString& itemId, const QDateTime& instant)
{
    // The list is kept in ascending order of name because ApiSignature signs it as it stands; a
    // new parameter must be inserted at its place in that order.
    const TApiParameters parameters = {
        {u"app_key"_s, appKey},
        {u"fields"_s, fields},
        {u"format"_s, u"xml"_s},
        {u"method"_s, u"taobao.item.get"_s},
        {u"num_iid"_s, itemId},
        {u"sign_method"_s, u"md5"_s},
        {u"timestamp"_s, ApiTimestamp(instant)},
        {u"v"_s, u"2.0"_s},
    };
    QStringList pairs;
    for (const auto& [name, value] : parameters)
        pairs.append(name + u'=' + value);
    // sign is appended after signing, so it is not part of the signed text.
    pairs.append(u"sign="_s + ApiSignature(parameters, secret));
    return pairs.join(u'&').toUtf8();
}

TApiError ReadApiError(QStringView answer)
{
    TApiError error;
    // The message fields are read before the error check, so an answer without error_response may
    // still carry them while failed stays false and number stays 0.
    error.message = All(answer, u"<msg>(.*?)</msg>");
    error.subCode = All(answer, u"<sub_code>(.*?)</sub_code>");
    error.subMessage = All(answer, u"<sub_msg>(.*?)</sub_msg>");
    // Both the bare tag and a tag with attributes mark an error answer.
    if (!answer.contains(u"<error_response>") && !answer.contains(u"<error_response "))
        return error;
    error.failed = true;
    bool ok = false;
    // Example: code "27" gives 27, while "0", "abc" or no code at all give -1.
    const int number = All(answer, u"<code>(.*?)</code>").trimmed().toInt(&ok);
    // An error with code 0 or none that reads would otherwise pass for success.
    error.number = ok && number != 0 ? number : -1;
    return error;
}

QString FormatApiError(QStringView appKey, const TApiError& error)
{
    QString text = u"当前使用App Key："_s + appKey +
                   u"\r\n请检查App参数是否填写正确或者已经超过调用次数上限？\r\n错 误 号：" +
                   QString::number(error.number) + u"\r\n返回信息：" + error.message + u"\r\n";
    // Sub-code and sub-message lines are added only when non-empty; every line ends in CR LF.
    if (!error.subCode.isEmpty())
        text += u"子错误号："_s + error.subCode + u"\r\n";
    if (!error.subMessage.isEmpty())
        text += u"返回信息："_s + error.subMessage + u"\r\n";
    return text;
}

QString FormatApiErrorShort(const TApiError& error)
{
    return u"错误代号："_s + QString::number(error.number) + u"\r\n错误信息：" + error.message +
           u"\r\n";
}

QString ReadItemAnswer(QString answer, TItemRecord& record, const TApiReadOptions& options)
{
    // Category properties come from the whole answer; a non-empty text is made to end in ";" like
    // the pairs PropertiesFromFile builds.
    QString cateProps = All(answer, u"<props>(.*?)</props>");
    if (!cateProps.isEmpty())
        cateProps = EnsureTrailing(cateProps, u';');
    // A cid already in the record is kept; the answer only fills an empty one.
    if (record[F::cid].isEmpty())
        record[F::cid] = All(answer, u"<cid>(.*?)</cid>");
    record[F::seller_cids] = All(answer, u"<seller_cids>(.*?)</seller_cids>");
    record[F::inputPids] = All(answer, u"<input_pids>(.*?)</input_pids>");
    record[F::inputValues] = All(answer, u"<input_str>(.*?)</input_str>");

    // SKU aliases come first; only when no SKU carried properties_name are sale properties taken
    // out of the input lists, and then the item's own property_alias is appended.
    record[F::propAlias] = AliasesOfSkus(answer);
    if (record[F::propAlias].isEmpty())
        DropSaleInputs(answer, record);
    record[F::propAlias] += All(answer, u"<property_alias>(.*?)</property_alias>");
    // propUserInput above 0 discards the input lists just read and filtered.
    if (options.propUserInput > 0) {
        record[F::inputPids].clear();
        record[F::inputValues].clear();
    }

    record.input.DetailStock = All(answer, u"<num>(.*?)</num>");
    record[F::postage_id] = All(answer, u"<postage_id>(.*?)</postage_id>");
    record[F::skuProps] = SkuEntries(answer, options.saleOuterId);

    // One instant serves as the fallback of every date read below.
    const QDateTime now = QDateTime::currentDateTime();
    record.input.CreatedTime = ApiDate(First(answer, u"<created>(.*?)</created>"), now);
    record[F::location_state] = All(answer, u"<state>(.*?)</state>");
    record[F::location_city] = All(answer, u"<city>(.*?)</city>");
    record.input.FreeShipping = All(answer, u"<freight_payer>(.*?)</freight_payer>") == u"seller";
    record[F::post_fee] = All(answer, u"<post_fee>(.*?)</post_fee>");
    record[F::express_fee] = All(answer, u"<express_fee>(.*?)</express_fee>");
    record[F::ems_fee] = All(answer, u"<ems_fee>(.*?)</ems_fee>");

    // The item's own elements follow; the SKUs' elements of the same names must not count.
    record.input.ApiSkuText = First(answer, u"(<skus.*?</skus>)");
    // answer is the function's own copy, so removing the SKU block leaves the caller's text
    // untouched while ApiSkuText keeps the block.
    if (!record.input.ApiSkuText.isEmpty())
        answer.remove(record.input.ApiSkuText);
    // With any other outerIdChoice, outer_id keeps whatever the record held.
    if (options.outerIdChoice == 0)
        record[F::outer_id] = All(answer, u"<outer_id>(.*?)</outer_id>");

    // Each flag is true only for the exact text compared, so a missing element reads as false.
    record.input.ApiOnSale = All(answer, u"<approve_status>(.*?)</approve_status>") == u"onsale";
    record.input.ApiHasDiscount = All(answer, u"<has_discount>(.*?)</has_discount>") == u"true";
    record.input.ApiHasInvoice = All(answer, u"<has_invoice>(.*?)</has_invoice>") == u"true";
    record.input.ApiHasWarranty = All(answer, u"<has_warranty>(.*?)</has_warranty>") == u"true";
    record.input.ApiHasShowcase = All(answer, u"<has_showcase>(.*?)</has_showcase>") == u"true";
    record[F::valid_thru] = All(answer, u"<valid_thru>(.*?)</valid_thru>");
    record.input.ListTime = ApiDate(All(answer, u"<list_time>(.*?)</list_time>"), now);
    record.input.ModifiedTime = ApiDate(All(answer, u"<modified>(.*?)</modified>"), now);
    record.input.DelistTime = ApiDate(All(answer, u"<delist_time>(.*?)</delist_time>"), now);
    // DatesRead is set even when every date fell back to now.
    record.input.DatesRead = true;
    record[F::foodparame] = FoodParameters(answer);
    return cateProps;
}

TResult<TApiError, TApiFailure> GetItemByApi(THttpClient& client, const QString& gateway,
                                             const TAppKey& key, const QString& itemId,
                                             TItemRecord& record, const TApiReadOptions& options,
                                             const QDateTime& now)
{
    const QByteArray form = ApiRequestForm(key.appKey, key.appSecret, ItemFields(), itemId, now);
    // The form is posted as UTF-8 over the worker's client; a failed post or an empty body becomes
    // a Transport failure.
    const TPageResult page = PostForm(client, gateway, form, TPageEncoding::Utf8);
    if (!page.Ok() || page.text.isEmpty()) {
        // The transport's text is appended only when the post itself failed and supplied one; an
        // empty body from a successful post gets the plain message.
        const QString reason = page.Ok() || page.error.text.isEmpty()
                                   ? u"调用接口返回结果失败"_s
                                   : u"调用接口返回结果失败，"_s + page.error.text;
        return Fail(TApiFailure::Transport, u"更新宝贝属性失败: "_s + reason);
    }
    const TApiError error = ReadApiError(page.text);
    // The record is touched only when failed is false; the TApiError is returned in both cases, so
    // the caller judges it.
    if (!error.failed)
        record[F::cateProps] = ReadItemAnswer(page.text, record, options);
    return error;
}

TApiError TestAppKey(const TFetchSettings& settings, const QString& gateway, const TAppKey& key,
                     const QDateTime& now)
{
    // A one-field request for the fixed item; only the error part of the answer is read.
    const QByteArray form =
        ApiRequestForm(key.appKey, key.appSecret, u"iid"_s, kTestItemId.toString(), now);
    // PostOnce works from the settings instead of a worker's client, and a transport failure comes
    // back in the TApiError shape with number -1 rather than as a separate failure kind.
    const TPageResult page = PostOnce(settings, gateway, form, TPageEncoding::Utf8);
    if (!page.Ok() || page.text.isEmpty()) {
        TApiError error;
        error.failed = true;
        error.number = -1;
        error.message = page.Ok() ? u"调用接口返回结果失败"_s : page.error.text;
        return error;
    }
    return ReadApiError(page.text);
}

TKeyClaim TApiKeyRotation::NextAppKey()
{
    // The mutex serialises every use of the shared pool, so a take and a retire from two callers
    // never interleave.
    QMutexLocker gate(&m_gate);
    return m_pool.TakeKey();
}

TStatus TApiKeyRotation::RetireAppKey(qint64 id)
{
    QMutexLocker gate(&m_gate);
    return m_pool.RetireKey(id);
}

} // namespace shopharvest
