#include "items/worker_log.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

TWorkerLog TWorkerLog::FirstPageAttempt(int retry)
{
    return {.event = TWorkerEvent::FirstPageAttempt, .retry = retry};
}

TWorkerLog TWorkerLog::PageRange(int firstPage, int lastPage)
{
    return {.event = TWorkerEvent::PageRange, .number = firstPage, .of = lastPage};
}

TWorkerLog TWorkerLog::PageAttempt(int page, int lastPage, int retry)
{
    return {.event = TWorkerEvent::PageAttempt, .number = page, .of = lastPage, .retry = retry};
}

TWorkerLog TWorkerLog::PageStored(int listedTotal)
{
    return {.event = TWorkerEvent::PageStored, .number = listedTotal};
}

TWorkerLog TWorkerLog::PageAttemptFailed(QString reason)
{
    return {.event = TWorkerEvent::PageAttemptFailed, .text = std::move(reason)};
}

TWorkerLog TWorkerLog::Redirect(TRedirectStep step, QString address)
{
    return {.event = TWorkerEvent::Redirect, .text = std::move(address), .step = step};
}

TWorkerLog TWorkerLog::ItemAttemptFailed(QString reason)
{
    return {.event = TWorkerEvent::ItemAttemptFailed, .text = std::move(reason)};
}

TWorkerLog TWorkerLog::ClaimFailed(QString error)
{
    return {.event = TWorkerEvent::ClaimFailed, .text = std::move(error)};
}

TWorkerLog TWorkerLog::ItemWorkerEnded(int tried, int succeeded, int failed)
{
    return {
        .event = TWorkerEvent::ItemWorkerEnded, .number = tried, .of = succeeded, .retry = failed};
}

QString WorkerLogText(const TWorkerLog& log)
{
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
    case TWorkerEvent::ItemAttemptFailed:
        return u' ' + log.text;
    case TWorkerEvent::Redirect:
        return RedirectStepLog(log.step, log.text);
    case TWorkerEvent::ClaimFailed:
        return u" ...失败: "_s + log.text;
    case TWorkerEvent::ItemWorkerEnded: {
        const int tried = log.number;
        const int succeeded = log.of;
        const int failed = log.retry;
        QString text = u" 执行完毕，共下载 "_s + QString::number(tried) + u" 个宝贝, 成功 " +
                       QString::number(succeeded) + u" 个，失败 " + QString::number(failed);
        if (tried - succeeded != failed)
            return text + u" 个，正在下载 " + QString::number(tried - succeeded - failed) + u" 个";
        return text + u" 个";
    }
    }
    return {};
}

bool MarkedWithDots(TWorkerEvent event)
{
    return event == TWorkerEvent::PageStored || event == TWorkerEvent::PageRange;
}

TLogTarget LogTarget(TWorkerEvent event)
{
    switch (event) {
    case TWorkerEvent::FirstPageAttempt:
    case TWorkerEvent::PageRange:
    case TWorkerEvent::PageAttempt:
    case TWorkerEvent::PageStored:
    case TWorkerEvent::PageAttemptFailed:
    case TWorkerEvent::Redirect:
        return TLogTarget::RunLog;
    case TWorkerEvent::ItemAttemptFailed:
    case TWorkerEvent::ClaimFailed:
    case TWorkerEvent::ItemWorkerEnded:
        return TLogTarget::Both;
    }
    return TLogTarget::WorkerLog;
}

} // namespace shopharvest
