/*
 * Implements the list command, which runs one list job from the command line and reports what it
 * added. Arguments are parsed into a TListArguments first. RunList then loads the data folder's
 * settings, lays the command-line overrides over them, checks the address and opens the item
 * store. Only then does it start a TRunController job and spin a local event loop until the job
 * ends. The summary comes last, either as text or as one JSON object, and the exit status depends
 * only on whether the job was stopped.
 */
#include "cli/commands.h"

#include <QDir>
#include <QEventLoop>

#include "cli/address_forms.h"
#include "cli/cli_settings.h"
#include "cli/job_frontend.h"
#include "jobs/run_controller.h"
#include "store/item_store.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The usage text is joined from three parts so that the shared kOnBlockUsage text sits between the
// option list and the exit statuses.
const QString kUsage =
    QStringLiteral(
        "Usage: shopharvest-cli list ADDRESS --save FILE [--single-page] [--start N] [--end M]\n"
        "                            [--threads N] [--yes|--no] [--on-block stop|wait|ask]\n"
        "\n"
        "Runs a list job: reads every list page behind the address (a shop, a shop category or\n"
        "search, a marketplace list) and adds the items found to the item list of the data "
        "folder,\n"
        "for the save file FILE. A single item address adds its one row. The run log goes to\n"
        "stderr; Ctrl-C stops the job as the Stop button does (the summary is still written), a\n"
        "second Ctrl-C ends the program. --json prints every log line and the summary as objects.\n"
        "\n"
        "  --save FILE     the save file the items are listed for\n"
        "  --single-page   read only the page the address shows, with all its items\n"
        "  --start N       first page to read (the settings' StartPage otherwise)\n"
        "  --end M         last page to read (EndPage)\n"
        "  --threads N     page workers, 1 to 20 (DBListThreadNum)\n"
        "  --yes, --no     keep (--yes) or delete (--no) the item list rows left from the last "
        "run\n") +
    QString::fromUtf8(kOnBlockUsage) +
    QStringLiteral("\n"
                   "Exit status: 0 when the job ran (failed pages are listed in the summary), 1 "
                   "when it could\n"
                   "not start, 3 when it was stopped (the summary lists the pages not read).\n");

// Holds the result of parsing. keepLeftovers stays empty when neither --yes nor --no was given,
// and OpenCliStore gets it in that state.
struct TListArguments
{
    QString address;
    QString saveFile;
    std::optional<bool> keepLeftovers;
    TBlockPolicy onBlock = DefaultBlockPolicy();
    TCliOverrides overrides;
};

// Returns an empty string on success and the error text otherwise. Settings options are not
// applied here: they are collected as text overrides, because the settings file has not been
// loaded yet.
QString ParseListArguments(const QStringList& args, TListArguments& parsed)
{
    TArgReader reader(args);
    while (reader.Next()) {
        const QString& arg = reader.Arg();
        QString value;
        if (arg == u"--save") {
            if (!reader.TakeValue(parsed.saveFile))
                return u"--save needs a file"_s;
        } else if (arg == u"--single-page") {
            // --single-page carries no value of its own: it becomes a DownLoadMode override of
            // "1".
            parsed.overrides.append({TOption::DownLoadMode, u"1"_s});
        } else if (arg == u"--start" || arg == u"--end" || arg == u"--threads") {
            if (!reader.TakeValue(value))
                return reader.ValueMissing();
            // The three value options differ only in the setting they override, so one branch
            // serves all of them.
            const TOption option = arg == u"--start" ? TOption::StartPage
                                   : arg == u"--end" ? TOption::EndPage
                                                     : TOption::DBListThreadNum;
            // The value is not checked here; ApplyCliOverrides receives it as text after the
            // settings load.
            parsed.overrides.append({option, value});
        } else if (arg == u"--yes" || arg == u"--no") {
            // When both --yes and --no appear, the last one wins.
            parsed.keepLeftovers = arg == u"--yes";
        } else if (arg == u"--on-block") {
            if (const QString error = TakeBlockPolicy(reader, parsed.onBlock); !error.isEmpty())
                return error;
        } else if (arg.startsWith(u'-')) {
            return u"unknown option '"_s + arg + u'\'';
        } else if (parsed.address.isEmpty()) {
            parsed.address = arg;
        } else {
            return u"list takes one address"_s;
        }
    }
    // The required arguments are checked only after the loop, so options and the address may come
    // in any order.
    if (parsed.address.isEmpty())
        return u"list needs an address"_s;
    if (parsed.saveFile.isEmpty())
        return u"list needs --save FILE"_s;
    return {};
}

// The steps run in a fixed order: parse, load the settings, apply the overrides, check the
// address, open the store, run the job, print the summary. Every step before the job returns early
// with its own exit status.
int RunList(TCliContext& context)
{
    TListArguments arguments;
    if (const QString error = ParseListArguments(context.args, arguments); !error.isEmpty())
        return context.UsageError(error);

    TSettings settings;
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    // The overrides are applied after the file is loaded, so they win over the stored values; a
    // refusal yields the exit status to return.
    if (const std::optional<int> refused =
            ApplyCliOverrides(context, arguments.overrides, settings))
        return *refused;

    // The address is refused before the store is opened, so a bad address leaves the database
    // untouched.
    if (const QString refusal = ListAddressRefusal(arguments.address); !refusal.isEmpty()) {
        context.err << "shopharvest-cli list: " << refusal;
        return kExitFailed;
    }

    TItemStore store(TItemDatabase::DatabasePathIn(context.home));
    if (!OpenCliStore(context, store, arguments.keepLeftovers, u"list"_s))
        return kExitFailed;

    TCliFrontend frontend(context);
    // The login cookie is read from the settings file only when the block policy needs it. The
    // lambda keeps a reference to file, which is declared before frontend and therefore outlives
    // it.
    frontend.SetBlockPolicy(arguments.onBlock, [&file] { return StoredLoginCookie(file); });
    TRunController controller(frontend, store, settings, &file);
    frontend.Watch(controller);
    QEventLoop loop;
    // The loop is connected to JobEnded before the job starts, so no end signal can be missed.
    QObject::connect(&controller, &TRunController::JobEnded, &loop, &QEventLoop::quit);
    // Installed before the job starts, so a Ctrl-C at any time during the run reaches StopJob.
    const TInterruptWatcher interrupts([&controller] { controller.StopJob(); });
    if (!controller.StartListJob(arguments.address, arguments.saveFile))
        return kExitFailed;
    // When StartListJob already ended the job (state Idle), JobEnded has fired and nothing would
    // quit the loop, so exec is skipped.
    if (controller.State() != TRunState::Idle)
        loop.exec();
    frontend.FinishProgress();

    const QString database = QDir::toNativeSeparators(store.Database().Path());
    const TJobSummary& summary = controller.LastSummary();
    const QString saveFileName = TItemList::SaveFileBaseName(arguments.saveFile);
    if (context.json) {
        const auto array = [](const QStringList& pages) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const QString& page : pages)
                list.push_back(page.toStdString());
            return list;
        };
        nlohmann::ordered_json event = {{"event", "summary"},
                                        {"listed", frontend.rowsAdded},
                                        {"stopped", summary.stopped},
                                        {"failedPages", array(summary.failedPages)}};
        // unreadPages is present only for a stopped job; failedPages is always present, even when
        // empty.
        if (summary.stopped)
            event["unreadPages"] = array(summary.unreadPages);
        if (!frontend.stoppedByBlock.isEmpty())
            event["blocked"] = frontend.stoppedByBlock.toStdString();
        if (summary.emptyRange)
            event["listPages"] = summary.emptyRange->listPages;
        event["database"] = database.toStdString();
        event["saveFile"] = saveFileName.toStdString();
        context.PrintJson(event);
    } else {
        // A stop caused by a block takes the place of the plain "stopped:" prefix.
        if (!frontend.stoppedByBlock.isEmpty())
            context.out << "stopped by the marketplace (" << frontend.stoppedByBlock << "): ";
        else if (summary.stopped)
            context.out << "stopped: ";
        context.out << "listed " << frontend.rowsAdded << " items into " << database
                    << " (save file " << saveFileName << ")\n";
        if (!summary.failedPages.isEmpty())
            context.out << summary.failedPages.size() << " pages could not be read\n";
        // Example: a range of 5-9 on a list of 3 pages prints "the page range 5-9 holds no page:
        // the list has 3 pages".
        if (const std::optional<TEmptyRange>& range = summary.emptyRange) {
            context.out << "the page range " << range->startPage << '-' << range->endPage
                        << " holds no page: the list has " << range->listPages << " pages\n";
        }
        if (summary.stopped) {
            context.out << summary.unreadPages.size() << " pages were not read:\n";
            for (const QString& page : summary.unreadPages)
                context.out << "  " << page << '\n';
        }
    }
    // Failed pages do not change the status: only a stopped job gives kExitStopped.
    return summary.stopped ? kExitStopped : kExitDone;
}

} // namespace

// Registers the command name, its one-line description, the usage text and the function that runs
// it.
TCliCommand ListCommand()
{
    return {QStringLiteral("list"), QStringLiteral("list the items behind a shop or list address"),
            kUsage, RunList};
}

} // namespace shopharvest
