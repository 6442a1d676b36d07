/*
 * Reads what the seller types into the address box and the add-items box, and builds the messages
 * shown around them. ReadAddressEntry normalises and classifies one address and attaches a Yes/No
 * question for the two kinds it refuses. ReadItemBatch splits the add-items text into lines, drops
 * the blank ones and checks that each remaining line is an item address. PutAddressesFirst
 * reorders the address history so a typed batch ends on top, comparing letters without regard to
 * case.
 */
#include "sources/address_entry.h"

#include <algorithm>

#include <QHash>
#include <QSet>

#include "config/settings_messages.h"
#include "support/host_tokens.h"
#include "support/messages.h"
#include "support/text.h"
#include "support/text_list.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

QString UnrecognisedQuestion()
{
    return u"请输入正确的淘宝地址，是否查看软件支持下载的地址格式？"_s;
}

QString UnreadableMarketQuestion()
{
    return ExpandHosts(u"目前淘宝市场部分网址使用了新技术，软件无法下载，"
                       u"请先用浏览器打开该页面，把需要的宝贝地址复制到“添加宝贝”窗口中下载，"
                       u"并请留意星禾网站的软件更新。\r\n\r\n"
                       u"无法下载的网址格式：\r\n"
                       u"http://www.⟨market⟩.com/go/market...\r\n"
                       u"http://www.⟨market⟩.com/market...\r\n"
                       u"http://spu.⟨market⟩.com/spu..\r\n\r\n"
                       u"可以下载的网址格式：\r\n"
                       u"http://list.⟨market⟩.com/market...\r\n"
                       u"http://s.⟨market⟩.com/ 的分类搜索\r\n"
                       u"http://search.⟨market⟩.com/ 的分类搜索\r\n\r\n"
                       u"是否查看软件支持下载的网址格式？");
}

QString ItemBatchFormatMessage()
{
    return ExpandHosts(
        u"请输入正确的宝贝地址，一行一个地址，注意前后不带空格，详细宝贝地址格式可参见使用说明，"
        u"常见前缀格式为：\r\nhttp://(XXXX.)item.⟨market⟩.com/...");
}

} // namespace

TAddressEntry ReadAddressEntry(QStringView boxText)
{
    TAddressEntry entry;
    const QStringView text = boxText.trimmed();
    // Whitespace-only text leaves the address empty and the kind at its default, unrecognised, so
    // it gets the unrecognised question.
    if (!text.isEmpty()) {
        entry.address = NormalizeAddress(text);
        entry.kind = ClassifyAddress(entry.address);
    }
    // A single item address starts no list job but gets no refusal question, since it is no error.
    if (entry.kind == AddressKind::kUnrecognised)
        entry.refusal = UnrecognisedQuestion();
    else if (entry.kind == AddressKind::kUnreadableMarket)
        entry.refusal = UnreadableMarketQuestion();
    return entry;
}

QString AddressFormatHelpAddress()
{
    return u"https://shopharvest.example.com/help/#AddressFormat"_s;
}

bool PutAddressesFirst(QStringList& history, const QStringList& addresses)
{
    // An empty batch leaves the history as it is; false tells the caller there is nothing to save.
    if (addresses.isEmpty())
        return false;
    // Case-insensitive comparison is equality of the case-folded texts.
    const auto key = [](const QString& text) { return text.toCaseFolded(); };
    QHash<QString, qsizetype> firstInHistory;
    // Walking backward makes each later insert overwrite an earlier one, so the first occurrence
    // in the history wins: for ["A", "a"] the key "a" maps to 0.
    for (qsizetype i = history.size() - 1; i >= 0; --i)
        firstInHistory.insert(key(history[i]), i);
    // Nothing changes when every address is the one already on top.
    const QString top = history.isEmpty() ? QString() : key(history.first());
    // For history ["X", ...] and addresses ["x", "X"] every key equals the top's, so nothing moves
    // and nothing needs saving.
    if (!history.isEmpty() &&
        std::all_of(addresses.begin(), addresses.end(),
                    [&](const QString& address) { return key(address) == top; }))
        return false;

    // The spelling each address keeps: the history's, or its first in the batch.
    QHash<QString, QString> spelling;
    for (const QString& address : addresses) {
        const QString folded = key(address);
        if (!spelling.contains(folded)) {
            const auto found = firstInHistory.constFind(folded);
            spelling.insert(folded, found != firstInHistory.cend() ? history[*found] : address);
        }
    }
    // Newest first: the batch from its end, each address once, then the history without the
    // entries that moved.
    QStringList result;
    result.reserve(history.size() + spelling.size());
    QSet<qsizetype> moved;
    QSet<QString> placed;
    // With history [H1, H2] and addresses [A, B], where A matches H2 by case, the result is [B,
    // H2, H1]: B is newest, A keeps H2's spelling, and index 1 is marked as moved. Only the first
    // occurrence in the history moves; a later case-variant stays where it is.
    for (qsizetype i = addresses.size() - 1; i >= 0; --i) {
        const QString folded = key(addresses[i]);
        if (placed.contains(folded))
            continue;
        placed.insert(folded);
        result.append(spelling.value(folded));
        if (const auto found = firstInHistory.constFind(folded); found != firstInHistory.cend())
            moved.insert(*found);
    }
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (!moved.contains(i))
            result.append(history[i]);
    }
    history = std::move(result);
    return true;
}

QString HistorySaveFailedMessage()
{
    return kAddressListSaveFailedText.toString() + kSupportContact;
}

QString ListStartLogText(TAddressKind kind)
{
    return u"正在读取“"_s + AddressKindName(kind) + u"”页面，提取宝贝列表，请稍候...";
}

TItemBatch ReadItemBatch(QStringView memoText)
{
    QStringList lines;
    SplitToList(memoText, u"\r\n", lines);
    TItemBatch batch;
    // Walked from the last line up: the bottom-most bad line is the one reported, by its
    // index in the box (only lines below it have been dropped).
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].trimmed().isEmpty()) {
            lines.removeAt(i);
            continue;
        }
        // Each line is normalised before the test, and the normalised form is what the batch
        // keeps.
        lines[i] = NormalizeAddress(lines[i]);
        if (!IsItemAddress(lines[i])) {
            batch.error = ItemBatchFormatMessage() + u"\r\n\r\n当前错误的行内容：" + lines[i] +
                          u"\r\n当前错误的行 号：" + QString::number(i);
            return batch;
        }
    }
    // When every line was blank, the general format message is shown, with no line named.
    if (lines.isEmpty()) {
        batch.error = ItemBatchFormatMessage();
        return batch;
    }
    batch.addresses = lines;
    return batch;
}

QString ItemBatchInsertFailedMessage(const QString& error)
{
    return error + u"\r\n请检查输入的宝贝地址是否正确，" + RetryAdviceWithContact();
}

} // namespace shopharvest
