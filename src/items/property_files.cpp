/*
 * Fetches each category's property file and sale-property file for a run. It looks in the run's
 * memory cache first, then in the local GB18030 copy on disk, then at the download sources in the
 * order the settings give. The two options builders turn settings into that ordered source list.
 * Each Get holds its class's mutex for the whole lookup, and uses the local copy unless a forced
 * refresh has not yet happened for that category in this run. A downloaded text is saved to disk
 * before it is cached. A property file that cannot be parsed loses its local copy and its
 * downloaded mark.
 */
#include "items/property_files.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "config/settings.h"
#include "engine/page_fetcher.h"
#include "support/host_tokens.h"
#include "support/pattern.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The verdict on one fetched page. The fetch loops return on Good, try the same source again on
// Retry while tries remain, and leave the source at once on Limited.
enum class TSourceAnswer
{
    Good,
    Retry,   // worth another try
    Limited, // the marketplace limits this address: the source is given up at once
};

// Keeps only the ASCII digits, so "c-123" gives "123" and an id with no digits gives an empty
// string, which both Get methods refuse.
QString DigitsOnly(const QString& id)
{
    QString digits;
    for (QChar c : id) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

QString LocalPath(const QString& folder, const QString& categoryId)
{
    // Category "123" is kept as folder/123.htm, so ids that differ only in their non-digit
    // characters share one local copy.
    return QDir(folder).filePath(DigitsOnly(categoryId) + u".htm");
}

std::optional<QString> ReadLocal(const QString& path)
{
    // A missing or unreadable file gives nullopt, which the callers treat as having no local copy.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Copies are read in GB18030, the encoding WriteLocal writes, so a text read back matches the
    // text that was saved.
    QStringDecoder decoder("GB18030");
    return QString(decoder.decode(file.readAll()));
}

bool WriteLocal(const QString& path, const QString& text)
{
    // mkpath creates the cache folder on first use. QSaveFile replaces the target only on commit,
    // so a failed write leaves any earlier copy in place.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QStringEncoder encoder("GB18030");
    file.write(encoder.encode(text));
    return file.commit();
}

// On every outcome but Good, message is overwritten with the reason. That reason is what the next
// retry line and the final failure report.
TSourceAnswer Judge(const TPropertySource& source, const TPageResult& page, QString& message)
{
    // A failed transfer is always worth another try, whatever the source.
    if (!page.Ok()) {
        message = page.error.text;
        return TSourceAnswer::Retry;
    }
    const QString& text = page.text;
    // Only marketplace sources get these text checks; answers from the maker's server go straight
    // to the content check below.
    if (source.marketplace) {
        if (text.contains(u"error_code_invalid_request")) {
            message = u"访问的页面不存在，可能淘宝限制了该服务器IP访问量，无需重试！"_s;
            return TSourceAnswer::Limited;
        }
        if (text.contains(u"Fatal error")) {
            message = u"服务器的文件内容不全，无需重试！"_s;
            return TSourceAnswer::Limited;
        }
        // Code and msg are always put in the message, each from its first match; sub_code and
        // sub_msg are added only when present. Unlike the two checks above, this answer is
        // retried.
        if (text.contains(u"error_response")) {
            message = u"请参考官方返回信息，错误号："_s +
                      ExtractByPattern(text, u"\"code\":(\\d+)", u"$1", kFirstOnly) +
                      u"\r\n返回信息：" +
                      ExtractByPattern(text, u"\"msg\":\"(.*?)\"", u"$1", kFirstOnly) + u"\r\n";
            const QString subCode =
                ExtractByPattern(text, u"\"sub_code\":\"(.*?)\"", u"$1", kFirstOnly);
            const QString subMessage =
                ExtractByPattern(text, u"\"sub_msg\":\"(.*?)\"", u"$1", kFirstOnly);
            if (!subCode.isEmpty())
                message += u"子错误号："_s + subCode + u"\r\n";
            if (!subMessage.isEmpty())
                message += u"返回信息："_s + subMessage + u"\r\n";
            return TSourceAnswer::Retry;
        }
    }
    // A page without both script assignments, an empty one included, is retried.
    if (!IsPropertyFileText(text)) {
        message = u"文件内容为空！"_s;
        return TSourceAnswer::Retry;
    }
    return TSourceAnswer::Good;
}

// Progress lines are optional: an empty log function is skipped.
void Say(const TPropertyLog& log, const TWorkerLog& line)
{
    if (log)
        log(line);
}

// A sale-property file is the category's publish page with its sale-property blocks. A page
// the marketplace's access block put in its place is told in blocked.
TSourceAnswer JudgeSaleFile(const TPageResult& page, QString& message, TAccessCheck& blocked)
{
    // The access check runs before the Ok test, with an empty text for a failed page, so a block
    // is caught even when the fetch failed. The block is passed out with propertyFiles set.
    if (const TAccessCheck check = ClassifyItemAnswer(page, page.Ok() ? page.text : QString());
        check.kind != TAccessBlockKind::None) {
        blocked = check;
        blocked.propertyFiles = true;
        message = QString::fromUtf16(check.kind == TAccessBlockKind::Login ? kLoginBlockText
                                                                           : kIpLimitBlockText);
        return TSourceAnswer::Limited;
    }
    if (!page.Ok()) {
        message = page.error.text;
        return TSourceAnswer::Retry;
    }
    // A publish page with no data-pid attribute holds no sale-property blocks and is retried.
    if (!page.text.contains(u"data-pid=")) {
        message = u"文件内容为空！"_s;
        return TSourceAnswer::Retry;
    }
    return TSourceAnswer::Good;
}

// The maker's property-file server: path on the server of the settings, "isup=1" asking it to
// refresh its copy first.
TPropertySource MakerServerSource(QString server, QStringView path, bool refresh, int retries)
{
    // Trailing slashes are trimmed so that "server/" and "/cat.aspx" join as
    // "server/cat.aspx?cid=", or "server/cat.aspx?isup=1&cid=" with refresh.
    while (server.endsWith(u'/'))
        server.chop(1);
    QString address = server + path + u'?';
    if (refresh)
        address += u"isup=1&"_s;
    // Not a marketplace source, so Judge checks only its content and it is fetched in its declared
    // encoding.
    return {u"星禾服务器"_s, address + u"cid="_s, retries, false};
}

} // namespace

TPropertyFileOptions SalePropertyFileOptionsFrom(const TSettings& settings,
                                                 const QString& cacheFolder,
                                                 const QString& serverAddress)
{
    TPropertyFileOptions options;
    options.cacheFolder = cacheFolder;
    // Only a ForceIndex2 of exactly 1 forces a download; any other value uses a local copy when
    // one exists.
    options.force = settings.Int(TOption::ForceIndex2) == 1;
    if (settings.Bool(TOption::IsDownItemCat21) && !serverAddress.isEmpty())
        options.sources.append(MakerServerSource(serverAddress, u"/tbcat2.aspx",
                                                 settings.Bool(TOption::IsUpdateBeforeDown2),
                                                 settings.Int(TOption::CatFileRetryCount21)));
    if (settings.Bool(TOption::IsDownItemCat22))
        options.sources.append(
            {u"淘宝服务器"_s,
             ExpandHosts(u"http://upload.⟨market⟩.com/auction/publish/publish.htm?action=upload%"
                         u"2FuploadAction&event_submit_do_input_auction_info=1&_fma.pu._0.ca="),
             settings.Int(TOption::CatFileRetryCount22), true});
    return options;
}

// Item-file sources in the order tried: the two marketplace tool pages, then the maker's server at
// /cat.aspx, which needs a server address.
TPropertyFileOptions PropertyFileOptionsFrom(const TSettings& settings, const QString& cacheFolder,
                                             const QString& serverAddress)
{
    TPropertyFileOptions options;
    options.cacheFolder = cacheFolder;
    options.force = settings.Int(TOption::ForceIndex) == 1;
    if (settings.Bool(TOption::IsDownItemCat1))
        options.sources.append(
            {u"淘宝服务器"_s,
             ExpandHosts(u"http://api.⟨market⟩.com/apitools/ajax_props.do?act=props&cid="),
             settings.Int(TOption::CatFileRetryCount1), true});
    if (settings.Bool(TOption::IsDownItemCat2))
        options.sources.append(
            {u"淘宝服务器2"_s,
             ExpandHosts(
                 u"http://dev.open.⟨market⟩.com/api_tool/props/ajaxProps.php?action=props&cid="),
             settings.Int(TOption::CatFileRetryCount2), true});
    if (settings.Bool(TOption::IsDownItemCat3) && !serverAddress.isEmpty())
        options.sources.append(MakerServerSource(serverAddress, u"/cat.aspx",
                                                 settings.Bool(TOption::IsUpdateBeforeDown),
                                                 settings.Int(TOption::CatFileRetryCount3)));
    return options;
}

TResult<QString> TPropertyFiles::Download(THttpClient& client, const QString& categoryId,
                                          const TPropertyLog& log)
{
    // The message starts with a "no source" reason so that an empty source list still fails with a
    // reason; sourceName then stays empty.
    QString message = u"没有可用的属性文件下载方式"_s;
    QString sourceName;
    Say(log, TWorkerLog::Of(TWorkerEvent::PropertyFileDownloading));
    for (qsizetype s = 0; s < m_options.sources.size(); ++s) {
        const TPropertySource& source = m_options.sources[s];
        sourceName = source.name;
        // Attempts run from 0 to retries, so retries 2 gives three tries. From the second try on,
        // the retry line carries the previous reason.
        for (int attempt = 0; attempt <= source.retries; ++attempt) {
            if (attempt > 0)
                Say(log, TWorkerLog::SourceRetry(TWorkerEvent::PropertyFileRetry, source.name,
                                                 attempt, message));
            const TPageResult page =
                GetPage(client, source.address + categoryId,
                        source.marketplace ? TPageEncoding::Utf8 : TPageEncoding::Declared);
            const TSourceAnswer answer = Judge(source, page, message);
            if (answer == TSourceAnswer::Good)
                return page.text;
            if (answer == TSourceAnswer::Limited)
                break;
        }
        // The switch line is written only when another source follows. After the last source, the
        // failure names that source and its last reason.
        if (s + 1 < m_options.sources.size())
            Say(log,
                TWorkerLog::SourceSwitching(source.name, message, m_options.sources[s + 1].name));
    }
    return Fail(u"通过“"_s + sourceName + u"”下载属性文件失败，原因: " + message);
}

TResult<TPropertyFileAnswer> TPropertyFiles::Get(THttpClient& client, const QString& categoryId,
                                                 const TPropertyLog& log)
{
    if (DigitsOnly(categoryId).isEmpty())
        return Fail(u"很抱歉，无法查询宝贝所属类目，没法下载对应属性文件！"_s);
    // The lock covers the whole fetch, download included. A second worker after the same category
    // waits and then finds it in the cache; workers after other categories wait as well.
    QMutexLocker gate(&m_gate);
    const QString key = DigitsOnly(categoryId);
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
        Say(log, TWorkerLog::Of(TWorkerEvent::PropertiesUpdating));
        return TPropertyFileAnswer{*cached, false, {}};
    }

    const QString path = LocalPath(m_options.cacheFolder, key);
    const std::optional<QString> local = ReadLocal(path);
    // Without force, any local copy is used. With force, a local copy is used only once this run
    // has downloaded the category or kept it after a failed refresh.
    const bool useLocal = local && (!m_options.force || m_downloaded.contains(key));
    TPropertyFileAnswer answer;
    QString text;
    if (useLocal) {
        text = *local;
        Say(log, TWorkerLog::Of(TWorkerEvent::PropertyFileReading));
    } else {
        TResult<QString> downloaded = Download(client, key, log);
        if (downloaded) {
            text = std::move(downloaded).Value();
            // The text is saved before it is parsed; if the save fails, the download is not used.
            if (!WriteLocal(path, text))
                return Fail(u"保存属性文件失败: "_s + path);
            m_downloaded.insert(key);
            Say(log, TWorkerLog::Of(TWorkerEvent::PropertyFileDownloaded));
        } else if (local) {
            // A forced refresh that failed: the copy on disk was good before and stays.
            text = *local;
            // The error of the download travels in reason. The downloaded mark stops later items
            // of the category from forcing another refresh in this run.
            answer.keptLocalCopy = true;
            answer.reason = downloaded.ErrorText();
            m_downloaded.insert(key);
        } else {
            return Fail(downloaded.ErrorText());
        }
    }
    TResult<TPropertyFile> parsed = ParsePropertyFile(text);
    if (!parsed) {
        // A text that cannot be parsed is deleted with its mark, so the next item of the category
        // downloads it afresh.
        QFile::remove(path);
        m_downloaded.remove(key);
        return Fail(parsed.ErrorText());
    }
    answer.file = std::move(parsed).Value();
    // The parsed file is cached, so later items of the category skip both the disk and the parse.
    m_cache.insert(key, answer.file);
    return answer;
}

TResult<TSalePropertyFiles::TAnswer> TSalePropertyFiles::Get(THttpClient& client,
                                                             const QString& categoryId,
                                                             const TPropertyLog& log,
                                                             TAccessCheck* blocked)
{
    // Holds the last access check JudgeSaleFile made. It reaches the caller only when every source
    // failed and there is no local copy.
    TAccessCheck block;
    const QString key = DigitsOnly(categoryId);
    if (key.isEmpty())
        return Fail(u"很抱歉，无法查询宝贝所属类目，没法下载对应销售属性文件！"_s);
    QMutexLocker gate(&m_gate);
    // cached is true only for this run-cache hit, not for a local copy.
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd())
        return TAnswer{*cached, true};

    const QString path = LocalPath(m_options.cacheFolder, key);
    const std::optional<QString> local = ReadLocal(path);
    // Same rule as the property files. The local text is returned without the data-pid check a
    // download gets.
    if (local && (!m_options.force || m_downloaded.contains(key))) {
        Say(log, TWorkerLog::Of(TWorkerEvent::SalePropertyFileReading));
        m_cache.insert(key, *local);
        return TAnswer{*local, false};
    }
    Say(log, TWorkerLog::Of(TWorkerEvent::SalePropertyFileDownloading));
    QString message = u"没有可用的销售属性文件下载方式"_s;
    QString sourceName;
    for (qsizetype s = 0; s < m_options.sources.size(); ++s) {
        const TPropertySource& source = m_options.sources[s];
        sourceName = source.name;
        for (int attempt = 0; attempt <= source.retries; ++attempt) {
            if (attempt > 0)
                Say(log, TWorkerLog::SourceRetry(TWorkerEvent::SalePropertyFileRetry, source.name,
                                                 attempt, message));
            const TPageResult page = GetPage(client, source.address + key);
            const TSourceAnswer answer = JudgeSaleFile(page, message, block);
            if (answer == TSourceAnswer::Good) {
                // An extra line when the file came only after a retry.
                if (attempt > 0)
                    Say(log, TWorkerLog::Of(TWorkerEvent::SalePropertyFileRetried));
                if (!WriteLocal(path, page.text))
                    return Fail(u"保存销售属性文件失败: "_s + path);
                m_downloaded.insert(key);
                m_cache.insert(key, page.text);
                Say(log, TWorkerLog::Of(TWorkerEvent::SalePropertyFileDownloaded));
                return TAnswer{page.text, false};
            }
            if (answer == TSourceAnswer::Limited)
                break;
        }
        if (s + 1 < m_options.sources.size())
            Say(log,
                TWorkerLog::SourceSwitching(source.name, message, m_options.sources[s + 1].name));
    }
    // Unlike the property files, the fallback after a failed forced refresh carries no reason to
    // the caller.
    if (local) {
        // A forced refresh that failed: the copy on disk was good before and stays.
        m_downloaded.insert(key);
        m_cache.insert(key, *local);
        return TAnswer{*local, false};
    }
    // No source gave the file: a block the marketplace put in its place is told.
    if (blocked)
        *blocked = block;
    return Fail(u"通过“"_s + sourceName + u"”下载宝贝文件失败，原因: " + message);
}

} // namespace shopharvest
