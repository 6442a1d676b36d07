/*
 * Builds worker progress lines and turns them into words. Every named constructor goes through one
 * helper that fills the shared slots (number, of, retry, text, and sometimes detail, next or
 * step), each event using them as the header's table lists. WorkerLogText reads those same slots
 * back per event, so a constructor and its case in the switch must agree on which slot holds what.
 * LogTarget and MarkedWithDots decide, per event alone, which log a line goes to and whether it
 * gets two dots.
 */
#include "items/worker_log.h"

#include "sources/list_extraction.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Every constructor passes only the values its event uses, so all other slots stay 0, empty or
// default-constructed.
TWorkerLog Line(TWorkerEvent event, int number = 0, int of = 0, int retry = 0, QString text = {},
                TRedirectStep step = {})
{
    TWorkerLog line;
    line.event = event;
    line.number = number;
    line.of = of;
    line.retry = retry;
    line.text = std::move(text);
    line.step = step;
    return line;
}

} // namespace

// A retry of 0 marks the first try; WorkerLogText words a 0 retry and a higher one differently.
TWorkerLog TWorkerLog::FirstPageAttempt(int retry)
{
    return Line(TWorkerEvent::FirstPageAttempt, 0, 0, retry);
}

// The first page goes into number and the last into of; WorkerLogText derives the page count from
// the two.
TWorkerLog TWorkerLog::PageRange(int firstPage, int lastPage)
{
    return Line(TWorkerEvent::PageRange, firstPage, lastPage);
}

TWorkerLog TWorkerLog::PageAttempt(int page, int lastPage, int retry)
{
    return Line(TWorkerEvent::PageAttempt, page, lastPage, retry);
}

// The listed total is stored in number, the slot PageStored's words read.
TWorkerLog TWorkerLog::PageStored(int listedTotal)
{
    return Line(TWorkerEvent::PageStored, listedTotal);
}

TWorkerLog TWorkerLog::PageAttemptFailed(QString reason)
{
    return Line(TWorkerEvent::PageAttemptFailed, 0, 0, 0, std::move(reason));
}

TWorkerLog TWorkerLog::AccessBlocked(QString text)
{
    return Line(TWorkerEvent::AccessBlocked, 0, 0, 0, std::move(text));
}

// The address is kept in text, and the step is kept so that RedirectStepLog can word the line.
TWorkerLog TWorkerLog::Redirect(TRedirectStep step, QString address)
{
    return Line(TWorkerEvent::Redirect, 0, 0, 0, std::move(address), step);
}

TWorkerLog TWorkerLog::ItemAttemptFailed(QString reason)
{
    return Line(TWorkerEvent::ItemAttemptFailed, 0, 0, 0, std::move(reason));
}

TWorkerLog TWorkerLog::ClaimFailed(QString error)
{
    return Line(TWorkerEvent::ClaimFailed, 0, 0, 0, std::move(error));
}

// The three counts go into number, of and retry in that order, and WorkerLogText reads them back
// from those slots by name.
TWorkerLog TWorkerLog::ItemWorkerEnded(int tried, int succeeded, int failed)
{
    return Line(TWorkerEvent::ItemWorkerEnded, tried, succeeded, failed);
}

// The event is passed in, so one builder serves both the property-file and the sale-property-file
// retry. The source goes into text and the reason into detail.
TWorkerLog TWorkerLog::SourceRetry(TWorkerEvent event, QString source, int retry, QString reason)
{
    TWorkerLog line = Line(event, 0, 0, retry, std::move(source));
    line.detail = std::move(reason);
    return line;
}

TWorkerLog TWorkerLog::SourceSwitching(QString source, QString reason, QString nextSource)
{
    // The next source goes into next, the only slot besides text and detail that this event fills.
    TWorkerLog line = Line(TWorkerEvent::PropertySourceSwitching, 0, 0, 0, std::move(source));
    line.detail = std::move(reason);
    line.next = std::move(nextSource);
    return line;
}

TWorkerLog TWorkerLog::ImageEnded(bool stored, QString text, TImageKind kind, QString address)
{
    // The image kind is stored as its integer in number. stored picks ImageStored or ImageFailed,
    // which EndsAnImage counts alike.
    TWorkerLog line = Line(stored ? TWorkerEvent::ImageStored : TWorkerEvent::ImageFailed,
                           static_cast<int>(kind), 0, 0, std::move(text));
    line.detail = std::move(address);
    return line;
}

// Any event may be given here. Its words appear only if the event's case in WorkerLogText reads
// text.
TWorkerLog TWorkerLog::WithText(TWorkerEvent event, QString text)
{
    return Line(event, 0, 0, 0, std::move(text));
}

TWorkerLog TWorkerLog::CustomAreaFetching()
{
    return Line(TWorkerEvent::CustomAreaFetching);
}

TWorkerLog TWorkerLog::CustomAreaFetched()
{
    return Line(TWorkerEvent::CustomAreaFetched);
}

TWorkerLog TWorkerLog::WirelessFetching()
{
    return Line(TWorkerEvent::WirelessFetching);
}

TWorkerLog TWorkerLog::WirelessFetched()
{
    return Line(TWorkerEvent::WirelessFetched);
}

TWorkerLog TWorkerLog::ItemStarting(int ordinal, int total, int retry, QString title)
{
    // The title comes from the item list; the log shows it as the shop wrote it.
    return Line(TWorkerEvent::ItemStarting, ordinal, total, retry, ListTitleShown(title));
}

TWorkerLog TWorkerLog::ItemOpening(int retry)
{
    return Line(TWorkerEvent::ItemOpening, 0, 0, retry);
}

TWorkerLog TWorkerLog::DateFilterSkipped(QString label)
{
    return Line(TWorkerEvent::DateFilterSkipped, 0, 0, 0, std::move(label));
}

// Gives an event with every slot at its default, for events whose words use no values.
TWorkerLog TWorkerLog::Of(TWorkerEvent event)
{
    return Line(event);
}

// Returns the words that follow the time (and the worker's name in the run log). Most begin with a
// space because they are joined straight after that prefix. ownLog changes the wording only for
// ItemWorkerEnded, ItemStarting, ItemOpening and ItemSucceeded. time is written only inside the
// multi-line texts, after a line break, where the continuation needs its own stamp.
QString WorkerLogText(const TWorkerLog& log, TLogTarget where, const QString& time)
{
    const bool ownLog = where == TLogTarget::WorkerLog;
    switch (log.event) {
    case TWorkerEvent::FirstPageAttempt:
        if (log.retry == 0)
            return u" 正在读取宝贝列表的页码和分页链接..."_s;
        return u" 正在重新读取宝贝列表的页码和分页链接(重试次数："_s + QString::number(log.retry) +
               u")...";
    case TWorkerEvent::PageRange:
        return u" 读取成功，宝贝页码从第 "_s + QString::number(log.number) + u" 页到第 " +
               QString::number(log.of) + u" 页下载，总页码数是 " +
               QString::number(std::max(log.of - log.number + 1, 0)) + u" 页！";
    case TWorkerEvent::PageAttempt: {
        const QString of = QString::number(log.number) + u'/' + QString::number(log.of);
        if (log.retry == 0)
            return u" 正在读取宝贝列表的第 "_s + of + u" 页...";
        return u" 重新读取宝贝列表的第 "_s + of + u" 页(重试次数：" + QString::number(log.retry) +
               u")...";
    }
    case TWorkerEvent::PageStored:
        return u" 读取成功， 共提取了 "_s + QString::number(log.number) + u" 个宝贝！";
    case TWorkerEvent::PageAttemptFailed:
    case TWorkerEvent::AccessBlocked:
    case TWorkerEvent::ItemAttemptFailed:
        // These reasons are shown exactly as the worker gave them, behind one space.
        return u' ' + log.text;
    case TWorkerEvent::Redirect:
        return RedirectStepLog(log.step, log.text);
    case TWorkerEvent::ClaimFailed:
        return u" ...失败: "_s + log.text;
    case TWorkerEvent::ItemWorkerEnded: {
        // The counts are read back from the slots ItemWorkerEnded put them in: tried in number,
        // succeeded in of and failed in retry.
        const int tried = log.number;
        const int succeeded = log.of;
        const int failed = log.retry;
        QString text = (ownLog ? u" :"_s : QString()) + u" 执行完毕，共下载 "_s +
                       QString::number(tried) + u" 个宝贝, 成功 " + QString::number(succeeded) +
                       u" 个，失败 " + QString::number(failed);
        // Items neither succeeded nor failed are still downloading. Tried 10, succeeded 6 and
        // failed 2 add "2 downloading"; tried 10, succeeded 8 and failed 2 end the line after the
        // failures.
        if (tried - succeeded != failed)
            return text + u" 个，正在下载 " + QString::number(tried - succeeded - failed) + u" 个";
        return text + u" 个";
    }
    case TWorkerEvent::CustomAreaFetching:
        return u" 正在下载宝贝描述自定义内容区..."_s;
    case TWorkerEvent::CustomAreaFetched:
        return u" 下载宝贝描述自定义内容区完成！"_s;
    case TWorkerEvent::WirelessFetching:
        return u" 正在下载手机端宝贝详情..."_s;
    case TWorkerEvent::WirelessFetched:
        return u" 下载手机端宝贝详情完成！"_s;
    case TWorkerEvent::ItemStarting: {
        const QString of = QString::number(log.number) + u'/' + QString::number(log.of);
        if (log.retry == 0)
            return u" 正在下载第 "_s + of + u" 个宝贝： " + log.text;
        // Only a retried start reads differently in the worker's own log; a first start has the
        // same words in both logs.
        return (ownLog ? u" 正在重新下载第 "_s : u" 重新下载第 "_s) + of + u" 个宝贝(重试次数：" +
               QString::number(log.retry) + u")： " + log.text;
    }
    case TWorkerEvent::ItemOpening:
        return (ownLog ? u" :"_s : QString()) +
               (log.retry == 0 ? u" 正在开启下载..."_s : u" 正在重新开启下载..."_s);
    case TWorkerEvent::ItemSucceeded:
        return ownLog ? u" : ..下载成功！"_s : u" 下载成功！"_s;
    case TWorkerEvent::ItemWriting:
        return u" 正在写入保存文件..."_s;
    case TWorkerEvent::DetailFetching:
        return u" 正在下载宝贝相关信息..."_s;
    case TWorkerEvent::DetailFetched:
        return u" 下载宝贝相关信息完成！"_s;
    case TWorkerEvent::VipPriceFetching:
        return u" 正在下载店铺Vip价格..."_s;
    case TWorkerEvent::VipPriceFetched:
        return u" 下载店铺Vip价格完成！"_s;
    case TWorkerEvent::AuctionFetching:
        return u" 正在下载拍卖价格..."_s;
    case TWorkerEvent::AuctionFetched:
        return u" 下载拍卖价格完成！"_s;
    case TWorkerEvent::SoldFetching:
        return u" 正在下载已售出数量..."_s;
    case TWorkerEvent::SoldFetched:
        return u" 下载已售出数量完成！"_s;
    case TWorkerEvent::DateFilterSkipped:
        return u" 未能读取宝贝的"_s + log.text + u"不按它过滤。";
    case TWorkerEvent::PropertyFileDownloading:
        return u" 正在下载属性文件..."_s;
    case TWorkerEvent::PropertyFileRetry:
        return u" “"_s + log.text + u"”下载属性文件失败，正在重新下载，重试次数：" +
               QString::number(log.retry) + u"，原因：" + log.detail;
    case TWorkerEvent::PropertiesUpdating:
        return u" 正在更新宝贝属性..."_s;
    case TWorkerEvent::PropertyFileDownloaded:
        return u" 下载属性文件完成，正在读取属性文件，更新宝贝属性..."_s;
    case TWorkerEvent::PropertyFileReading:
        return u" 正在读取属性文件，更新宝贝属性..."_s;
    case TWorkerEvent::PropertiesUpdated:
        return u" 更新宝贝属性完成！"_s;
    case TWorkerEvent::ApiFallsBackToFiles:
        // The returned message follows a line break, and time then opens the continuation line
        // that says the properties are still updated from the category files.
        return u" 通过“使用淘宝开放平台接口的方式”失败，官方返回信息为\r\n"_s + log.text + time +
               u" 当前宝贝属性仍通过“下载类目下所有属性自动匹配方式”更新！";
    case TWorkerEvent::ApiKeyFailed:
        return u" 通过当前App参数调用“淘宝官方接口”失败！\r\n"_s + log.text + u"\r\n" + time +
               u" 切换到下一组备用App参数，正在更新宝贝属性...";
    case TWorkerEvent::ApiGivenUp:
        return u" 通过“使用淘宝开放平台接口的方式”失败，官方返回信息为\r\n"_s + log.text + time +
               u" 继续下载的宝贝将没有属性，请选择另外一种下载商品属性的方式：“下载类目下所有"
               u"属性自动匹配方式”，确保商品仍然有属性！";
    case TWorkerEvent::NoSpareApiKeys:
        // An empty text keeps the line on a single line; otherwise the text follows on a second
        // line with its own time stamp.
        return u" 没有可用的备用App参数，请通过“选项->备用”中设置！"_s +
               (log.text.isEmpty() ? QString() : u"\r\n"_s + time + u" " + log.text);
    case TWorkerEvent::PropertySourceSwitching:
        return u" 通过“"_s + log.text + u"”下载属性文件失败，原因：" + log.detail + u"\r\n" + time +
               u" 正在切换到“" + log.next + u"”下载属性文件...";
    case TWorkerEvent::SalePropertiesUpdating:
        return u" 正在更新宝贝销售属性..."_s;
    case TWorkerEvent::SalePropertiesUpdated:
        return u" 更新宝贝销售属性完成！"_s;
    case TWorkerEvent::SalePropertyFileReading:
        return u" 正在读取销售属性文件，更新宝贝销售属性..."_s;
    case TWorkerEvent::SalePropertyFileDownloading:
        return u" 正在下载销售属性文件......"_s;
    case TWorkerEvent::SalePropertyFileRetried:
        return u" 重新下载销售属性文件成功！"_s;
    case TWorkerEvent::SalePropertyFileRetry:
        return u" “"_s + log.text + u"”下载销售属性文件失败，正在重新下载，重试次数：" +
               QString::number(log.retry) + u"，原因：" + log.detail;
    case TWorkerEvent::SalePropertyFileDownloaded:
        return u" 下载销售属性文件完成，正在读取销售属性文件，更新宝贝销售属性..."_s;
    // Image steps make their whole words themselves, so these are returned unchanged, without the
    // leading space the other lines get.
    case TWorkerEvent::ImageProgress:
    case TWorkerEvent::ImageStored:
    case TWorkerEvent::ImageFailed:
        return log.text;
    case TWorkerEvent::DescriptionFetching:
        return u" 正在下载宝贝描述..."_s;
    case TWorkerEvent::DescriptionDone:
        return u" 下载宝贝描述完成！"_s;
    case TWorkerEvent::DescriptionEditing:
        return u" 正在编辑宝贝描述..."_s;
    case TWorkerEvent::DescriptionEdited:
        return u" 宝贝描述编辑完成！"_s;
    }
    // Reached only for a value outside the enum, which gets empty words.
    return {};
}

bool MarkedWithDots(TWorkerEvent event)
{
    // Only these three events get the dots; every other event, including failures, is written
    // without them.
    return event == TWorkerEvent::PageStored || event == TWorkerEvent::PageRange ||
           event == TWorkerEvent::ItemSucceeded;
}

TLogTarget LogTarget(TWorkerEvent event)
{
    // List-page and redirect events go only to the run log. An item's start, opening, success,
    // failures, claim failures and end go to both logs. The step-by-step events go only to the
    // worker's own log.
    switch (event) {
    case TWorkerEvent::FirstPageAttempt:
    case TWorkerEvent::PageRange:
    case TWorkerEvent::PageAttempt:
    case TWorkerEvent::PageStored:
    case TWorkerEvent::PageAttemptFailed:
    case TWorkerEvent::AccessBlocked:
    case TWorkerEvent::Redirect:
        return TLogTarget::RunLog;
    case TWorkerEvent::ItemAttemptFailed:
    case TWorkerEvent::ClaimFailed:
    case TWorkerEvent::ItemWorkerEnded:
    case TWorkerEvent::ItemStarting:
    case TWorkerEvent::ItemOpening:
    case TWorkerEvent::ItemSucceeded:
        return TLogTarget::Both;
    case TWorkerEvent::ItemWriting:
    case TWorkerEvent::DetailFetching:
    case TWorkerEvent::DetailFetched:
    case TWorkerEvent::VipPriceFetching:
    case TWorkerEvent::VipPriceFetched:
    case TWorkerEvent::AuctionFetching:
    case TWorkerEvent::AuctionFetched:
    case TWorkerEvent::SoldFetching:
    case TWorkerEvent::SoldFetched:
    case TWorkerEvent::DateFilterSkipped:
    case TWorkerEvent::DescriptionFetching:
    case TWorkerEvent::DescriptionDone:
    case TWorkerEvent::DescriptionEditing:
    case TWorkerEvent::DescriptionEdited:
    case TWorkerEvent::CustomAreaFetching:
    case TWorkerEvent::CustomAreaFetched:
    case TWorkerEvent::WirelessFetching:
    case TWorkerEvent::WirelessFetched:
    case TWorkerEvent::PropertyFileDownloading:
    case TWorkerEvent::PropertyFileRetry:
    case TWorkerEvent::PropertiesUpdating:
    case TWorkerEvent::PropertyFileDownloaded:
    case TWorkerEvent::PropertyFileReading:
    case TWorkerEvent::PropertiesUpdated:
    case TWorkerEvent::ApiFallsBackToFiles:
    case TWorkerEvent::ApiKeyFailed:
    case TWorkerEvent::ApiGivenUp:
    case TWorkerEvent::NoSpareApiKeys:
    case TWorkerEvent::PropertySourceSwitching:
    case TWorkerEvent::SalePropertiesUpdating:
    case TWorkerEvent::SalePropertiesUpdated:
    case TWorkerEvent::SalePropertyFileReading:
    case TWorkerEvent::SalePropertyFileDownloading:
    case TWorkerEvent::SalePropertyFileRetried:
    case TWorkerEvent::SalePropertyFileRetry:
    case TWorkerEvent::SalePropertyFileDownloaded:
    case TWorkerEvent::ImageProgress:
    case TWorkerEvent::ImageStored:
    case TWorkerEvent::ImageFailed:
        return TLogTarget::WorkerLog;
    }
    // Reached only for a value outside the enum, which falls back to the worker's own log.
    return TLogTarget::WorkerLog;
}

} // namespace shopharvest
