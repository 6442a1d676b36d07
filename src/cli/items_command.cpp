/*
 * Implements the items command, which shows and edits the stored item list from the command line.
 * RunItems parses the arguments into a TItemsOptions and checks any save file name. It then opens
 * the store, settling the rows left from the last run, and gives every row to the save file when
 * one is named. Last it dispatches on the action. Listing goes through ListItems, adding through
 * AddItems, and the row-changing actions through Report, which prints a JSON object or a line of
 * text. Every failure goes through Fail to stderr with the failure exit code.
 */
#include <optional>
#include <utility>

#include <QTextStream>

#include "cli/cli_settings.h"
#include "cli/commands.h"
#include "sources/address_entry.h"
#include "sources/list_extraction.h"
#include "output/save_file.h"
#include "store/item_store.h"
#include "store/store_messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The option rules this text states are the ones ParseItemsArguments enforces.
const QString kItemsUsage = QStringLiteral(
    "Usage: shopharvest-cli items [--save FILE] [--keywords K] [--yes|--no]\n"
    "       shopharvest-cli items clear [--yes|--no]\n"
    "       shopharvest-cli items dedupe --by link|name [--yes|--no]\n"
    "       shopharvest-cli items delete ID... [--yes|--no]\n"
    "       shopharvest-cli items release [--yes|--no]\n"
    "       shopharvest-cli items add --save FILE ADDRESS... [--yes|--no]\n\n"
    "Shows and edits the item list of the data folder (DB1.MDB).\n\n"
    "  (no action)      the rows as the window's list shows them: ID, name, price, link and\n"
    "                   whether an item job has taken the row; --json prints one object a row\n"
    "  clear            delete every row\n"
    "  dedupe --by K    delete rows repeating the link (K = link) or the name (K = name) of a\n"
    "                   row with a lower ID, over every save file\n"
    "  delete ID...     delete the rows with these IDs\n"
    "  release          make the rows taken by item jobs that no longer run wait again\n"
    "  add ADDRESS...   add single items by their addresses (as the add-items box does); every\n"
    "                   address must be an item address, or nothing is added\n\n"
    "Options:\n"
    "  --save FILE      the current save file: at start-up every row is given to it and waits\n"
    "                   again, and the list shows its rows (without it: every row)\n"
    "  --keywords K     show only rows whose name holds the keywords: commas separate\n"
    "                   alternatives, spaces words that must all occur\n"
    "  --yes, --no      keep (--yes) or delete (--no) the rows left from the last run; without\n"
    "                   either the question is asked on a terminal, else the rows are kept\n");

enum class TAction
{
    List,
    Clear,
    Dedupe,
    Delete,
    Release,
    Add,
};

// Filled only by ParseItemsArguments; RunItems and the action helpers only read it afterwards.
struct TItemsOptions
{
    TAction action = TAction::List;
    std::optional<QString> saveFile;
    QString keywords;
    // Set even when --keywords is given an empty value, so the check against the other actions
    // still notices the option.
    bool keywordsGiven = false;
    // Empty unless --by was given; only dedupe accepts it.
    std::optional<TDuplicateKey> dedupeBy;
    // Empty when neither --yes nor --no was given; passed unchanged to OpenCliStore.
    std::optional<bool> keepLeftovers;
    // Filled only for delete, each ID at least 1.
    QList<qint64> ids;
    // Filled only for add, in command-line order.
    QStringList addresses;
};

// Parses the arguments; a usage error text when they are wrong.
QString ParseItemsArguments(const QStringList& args, TItemsOptions& options)
{
    QStringList positional;
    // The options named to the reader are exactly the ones whose value the loop takes with
    // TakeValue.
    TArgReader reader(args, {u"--save"_s, u"--keywords"_s, u"--by"_s});
    while (reader.Next()) {
        const QString& arg = reader.Arg();
        QString value;
        if (arg == u"--save") {
            // When TakeValue finds no value, the reader's own error text becomes the usage error.
            if (!reader.TakeValue(value))
                return reader.ValueMissing();
            options.saveFile = value;
        } else if (arg == u"--keywords") {
            if (!reader.TakeValue(options.keywords))
                return reader.ValueMissing();
            options.keywordsGiven = true;
        } else if (arg == u"--by") {
            if (!reader.TakeValue(value))
                return reader.ValueMissing();
            // Only the exact words link and name are accepted, so --by Link is refused.
            if (value == u"link")
                options.dedupeBy = TDuplicateKey::Link;
            else if (value == u"name")
                options.dedupeBy = TDuplicateKey::Name;
            else
                return QStringLiteral("--by must be link or name, not '%1'").arg(value);
        } else if (arg == u"--yes" || arg == u"--no") {
            const bool keep = arg == u"--yes";
            // Repeating the same flag is allowed; only --yes together with --no is an error, in
            // either order.
            if (options.keepLeftovers && *options.keepLeftovers != keep)
                return QStringLiteral("--yes and --no exclude each other");
            options.keepLeftovers = keep;
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            return QStringLiteral("unknown option '%1'").arg(arg);
        } else {
            positional.append(arg);
        }
    }

    // The first positional argument names the action; the rest stay in positional for the checks
    // below.
    if (!positional.isEmpty()) {
        const QString action = positional.takeFirst();
        if (action == u"clear")
            options.action = TAction::Clear;
        else if (action == u"dedupe")
            options.action = TAction::Dedupe;
        else if (action == u"delete")
            options.action = TAction::Delete;
        else if (action == u"release")
            options.action = TAction::Release;
        else if (action == u"add")
            options.action = TAction::Add;
        else
            return QStringLiteral("unknown items action '%1'").arg(action);
    }
    if (options.action == TAction::Delete) {
        if (positional.isEmpty())
            return QStringLiteral("delete needs the IDs of the rows");
        for (const QString& text : std::as_const(positional)) {
            bool ok = false;
            const qint64 id = text.toLongLong(&ok);
            // toLongLong fails on text such as 12a and on numbers beyond qint64. 0 parses but is
            // refused, so every ID kept is at least 1.
            if (!ok || id <= 0)
                return QStringLiteral("'%1' is not a row ID").arg(text);
            options.ids.append(id);
        }
    } else if (options.action == TAction::Add) {
        if (positional.isEmpty())
            return QStringLiteral("add needs at least one item address");
        // AddItems dereferences saveFile, so add without --save is refused here.
        if (!options.saveFile)
            return QStringLiteral("add needs --save FILE");
        options.addresses = positional;
    } else if (!positional.isEmpty()) {
        return QStringLiteral("unexpected argument '%1'").arg(positional.first());
    }
    // These cross-checks run after the action is known, since the options may come before or after
    // it.
    if (options.action == TAction::Dedupe && !options.dedupeBy)
        return QStringLiteral("dedupe needs --by link or --by name");
    if (options.action != TAction::Dedupe && options.dedupeBy)
        return QStringLiteral("--by belongs to dedupe");
    if (options.action != TAction::List && options.keywordsGiven)
        return QStringLiteral("--keywords belongs to the list");
    return {};
}

// "12.50": the grid's price format.
QString FormatPrice(const std::optional<TMoney>& price)
{
    if (!price)
        return {};
    // The price is rounded to whole cents, then its units are divided by the units per cent. The
    // sign is handled apart so small negative amounts keep it: -5 cents gives magnitude 5, integer
    // part 0 and remainder 05, printed as -0.05. 1250 cents prints as 12.50.
    const qint64 cents = RoundToCent(*price).units / (TMoney::kScale / 100);
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QChar(u'0'));
}

// Tabs and line breaks of a page's text would break the columns of the text listing.
QString OneCell(QString text)
{
    // Each character is taken by reference, so the loop changes the local copy in place.
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

// Returns the failure exit code so callers can return its result directly.
int Fail(TCliContext& context, const QString& message)
{
    context.err << "shopharvest-cli items: " << message << '\n';
    return kExitFailed;
}

int ListItems(TCliContext& context, TItemList& list, const TItemsOptions& options)
{
    // With a save file only that file's rows are read, otherwise every row. Both apply the keyword
    // filter, which is empty when --keywords was not given.
    const TResult<QList<TItemRow>> rows = options.saveFile
                                              ? list.ListRows(*options.saveFile, options.keywords)
                                              : list.ListAllRows(options.keywords);
    if (!rows)
        return Fail(context, rows.ErrorText());
    if (context.json) {
        for (const TItemRow& row : rows.Value()) {
            // The name is shown through ListTitleShown as in the window's list. price starts as
            // JSON null and is replaced by the formatted text only when the row has a price.
            nlohmann::ordered_json object{{"id", row.id},
                                          {"name", ListTitleShown(row.name).toStdString()},
                                          {"price", nullptr},
                                          {"link", row.link.toStdString()},
                                          {"file", row.fileName.toStdString()},
                                          {"taken", row.taken}};
            if (row.price)
                object["price"] = FormatPrice(row.price).toStdString();
            context.PrintJson(object);
        }
        return kExitDone;
    }
    // The text form is a tab-separated table with a header line, each free-text cell passed
    // through OneCell, and a closing line with the row count.
    context.out << "ID\tname\tprice\tlink\ttaken\n";
    for (const TItemRow& row : rows.Value()) {
        context.out << row.id << '\t' << OneCell(ListTitleShown(row.name)) << '\t'
                    << FormatPrice(row.price) << '\t' << OneCell(row.link) << '\t'
                    << (row.taken ? "yes" : "no") << '\n';
    }
    context.out << "宝贝总数：" << rows.Value().size() << '\n';
    return kExitDone;
}

// Prints the outcome of an action that changed rows.
int Report(TCliContext& context, const TResult<qint64>& changed, const char* key,
           const QString& text)
{
    // key names the JSON field that holds the count, and text holds a %1 placeholder for it. A
    // failed result prints its error instead.
    if (!changed)
        return Fail(context, changed.ErrorText());
    if (context.json)
        context.PrintJson({{key, changed.Value()}});
    else
        context.out << text.arg(changed.Value()) << '\n';
    return kExitDone;
}

// Adds single items the way the add-items box does: every address is checked first, and a bad
// one adds nothing.
int AddItems(TCliContext& context, TItemList& list, const TItemsOptions& options)
{
    // The addresses are joined with CRLF so ReadItemBatch receives them as the lines of one text.
    // An invalid batch returns before InsertAddressRows, so nothing is written.
    const TItemBatch batch = ReadItemBatch(options.addresses.join(u"\r\n"_s));
    if (!batch.IsValid())
        return Fail(context, batch.error);
    // The batch's addresses are inserted under the pending name into the save file. The result's
    // value is reported as lastId in JSON.
    const TResult<qint64> added =
        list.InsertAddressRows(kPendingItemName.toString(), *options.saveFile, batch.addresses);
    if (!added)
        return Fail(context, ItemBatchInsertFailedMessage(added.ErrorText()));
    if (context.json)
        context.PrintJson({{"added", batch.addresses.size()}, {"lastId", added.Value()}});
    else
        context.out << QString::fromUtf16(kItemBatchAdded) << '\n';
    return kExitDone;
}

int RunItems(TCliContext& context)
{
    TItemsOptions options;
    if (const QString error = ParseItemsArguments(context.args, options); !error.isEmpty())
        return context.UsageError(error);

    // The name is checked before the store is opened, so a refused name leaves the data folder
    // untouched.
    if (options.saveFile) {
        if (const QString refusal = SaveFileNameRefusal(*options.saveFile); !refusal.isEmpty())
            return Fail(context, refusal);
    }

    TItemStore store(TItemDatabase::DatabasePathIn(context.home));
    // Opening settles the leftover rows by keepLeftovers; no message is printed here when it
    // fails, only the exit code is returned.
    if (!OpenCliStore(context, store, options.keepLeftovers, u"items"_s))
        return kExitFailed;
    // The rows are assigned to the save file before any action runs, so list, dedupe and the rest
    // all act on the assigned rows. A failure stops the command first.
    if (options.saveFile) {
        if (const TStatus assigned = store.List().AssignRowsToFile(*options.saveFile, true);
            !assigned)
            return Fail(context, assigned.ErrorText());
    }

    switch (options.action) {
    case TAction::List:
        return ListItems(context, store.List(), options);
    case TAction::Clear:
        return Report(context, store.List().ClearList(), "deleted",
                      QStringLiteral("deleted %1 rows"));
    case TAction::Dedupe: {
        // A failed dedupe gets the generic operation-failed prefix. On success Report appends the
        // count to the duplicates-removed text, as in " (3)".
        const TResult<qint64> removed = store.List().RemoveDuplicates(*options.dedupeBy);
        if (!removed)
            return Fail(context, kOperationFailed.toString() + removed.ErrorText());
        return Report(context, removed, "deleted",
                      kDuplicatesRemoved.toString() + QStringLiteral(" (%1)"));
    }
    case TAction::Delete:
        return Report(context, store.List().DeleteRows(options.ids), "deleted",
                      QStringLiteral("deleted %1 rows"));
    case TAction::Release:
        return Report(context, store.List().ReleaseRowsOfEndedRuns(), "released",
                      QStringLiteral("released %1 rows"));
    case TAction::Add:
        return AddItems(context, store.List(), options);
    }
    // Reached only for a value outside the enumerators.
    return kExitFailed;
}

} // namespace

// Registers the command under the name items with its summary, its usage text and RunItems.
TCliCommand ItemsCommand()
{
    return {QStringLiteral("items"), QStringLiteral("show and edit the item list"), kItemsUsage,
            RunItems};
}

} // namespace shopharvest
