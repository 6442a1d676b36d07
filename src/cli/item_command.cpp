#include "cli/commands.h"

#include <QTemporaryDir>

#include "cli/cli_settings.h"
#include "engine/fetch_settings.h"
#include "engine/run_control.h"
#include "items/download_item.h"
#include "output/seller_tool_layout.h"
#include "sources/address_kind.h"
#include "store/item_store.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli item ADDRESS [--format 0-3]\n"
    "\n"
    "Reads one item as the item job does, with the settings of the data folder, and prints\n"
    "the fields of its record and the CSV row it would write; writes nothing. The item's log\n"
    "goes to stderr. --json prints the log lines and the result as objects.\n"
    "\n"
    "  --format N   the seller-tool layout: 0 seller assistant, 1 its older layout, 2 Paipai,\n"
    "               3 Alibaba (SaveDataType)\n"
    "\n"
    "Exit status: 0 when the item was read, 1 when it could not be (the reason is printed).\n");

int RunItem(TCliContext& context)
{
    QString address;
    std::optional<QString> format;
    for (qsizetype i = 0; i < context.args.size(); ++i) {
        const QString& arg = context.args[i];
        if (arg == u"--format") {
            if (i + 1 >= context.args.size())
                return context.UsageError(u"--format needs a value"_s);
            format = context.args[++i];
        } else if (arg.startsWith(u'-')) {
            return context.UsageError(u"unknown option '"_s + arg + u'\'');
        } else if (address.isEmpty()) {
            address = arg;
        } else {
            return context.UsageError(u"item takes one address"_s);
        }
    }
    if (address.isEmpty())
        return context.UsageError(u"item needs an address"_s);
    const QString link = NormalizeAddress(address);
    if (!IsItemAddress(link))
        return context.UsageError(u"not an item address: "_s + address);

    TSettings settings;
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    if (format) {
        if (const TConfigStatus set = settings.SetFromText(TOption::SaveDataType, *format); !set)
            return context.UsageError(u"SaveDataType: "_s + set.ErrorText());
    }
    if (const QString problem = ProxySettingsProblem(settings); !problem.isEmpty()) {
        context.err << problem << '\n';
        return kExitFailed;
    }

    // Nothing of the data folder is touched: the image ledger and any file an item step
    // saves live in a folder that goes with the command.
    QTemporaryDir scratch;
    TItemStore store(scratch.filePath(u"scratch.db"_s));
    if (!scratch.isValid() || !store.Open()) {
        context.err << "cannot make a scratch folder for the item\n";
        return kExitFailed;
    }
    THttpClient client(FetchSettingsFrom(settings));
    TRunControl control;
    TItemAttempt attempt;
    attempt.link = link;
    attempt.title = u"待定"_s;
    attempt.ordinal = 1;
    attempt.total = 1;
    TItemRecord record;
    const auto log = [&context](const TWorkerLog& line) {
        const QString text = WorkerLogText(line, TLogTarget::WorkerLog).trimmed();
        if (context.json)
            context.PrintJson({{"event", "worker"}, {"text", text.toStdString()}});
        else
            context.err << text << '\n';
    };
    TItemContext item(client, control, log, store.Images(), settings, attempt, record,
                      scratch.filePath(u"images"_s));
    TItemSteps steps;
    const bool read = DownloadItem(item, steps);
    store.Database().CloseThreadConnection();
    if (!read) {
        if (context.json)
            context.PrintJson({{"event", "failed"}, {"text", attempt.message.toStdString()}});
        else
            context.err << attempt.message << '\n';
        return kExitFailed;
    }

    const QString row = MakeCsvLayout(settings)->Row(record);
    if (context.json) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        for (int i = 0; i < kColumnFieldCount; ++i) {
            const TColumnFieldDef& def = ColumnFieldDef(TColumnField(i));
            fields[QString::fromUtf16(def.key.data(), qsizetype(def.key.size())).toStdString()] =
                record.columns[i].toStdString();
        }
        context.PrintJson({{"event", "item"},
                           {"link", record.link.toStdString()},
                           {"seller", record.sellerNick.toStdString()},
                           {"fields", fields},
                           {"row", row.toStdString()}});
        return kExitDone;
    }
    context.out << "link: " << record.link << '\n';
    context.out << "seller: " << record.sellerNick << '\n';
    for (int i = 0; i < kColumnFieldCount; ++i) {
        const QString& value = record.columns[i];
        if (value.isEmpty())
            continue;
        const TColumnFieldDef& def = ColumnFieldDef(TColumnField(i));
        QString shown = value.size() > 200 ? value.left(200) + u"…" : value;
        shown.replace(u'\n', u' ').remove(u'\r');
        context.out << QString::fromUtf16(def.key.data(), qsizetype(def.key.size())) << ": "
                    << shown << '\n';
    }
    context.out << "row: " << row;
    return kExitDone;
}

} // namespace

TCliCommand ItemCommand()
{
    return {QStringLiteral("item"), QStringLiteral("read one item and show its record and row"),
            kUsage, RunItem};
}

} // namespace shopharvest
