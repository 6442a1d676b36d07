/*
 * Implements the download command. It checks its arguments, the addresses and the save file, and
 * opens the item list. It then lists or adds the addresses and runs one item job that writes the
 * waiting rows into a seller-tool CSV file. RunDownload drives a TRunController through a
 * TCliFrontend and waits in a local event loop for each job's JobEnded, while a TInterruptWatcher
 * turns Ctrl-C into StopJob. Every check that can refuse the run comes before anything enters the
 * item list.
 */
#include "cli/commands.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <map>

#include "cli/address_forms.h"
#include "cli/cli_settings.h"
#include "cli/job_frontend.h"
#include "jobs/item_pipeline.h"
#include "jobs/run_controller.h"
#include "output/save_file.h"
#include "output/seller_tool_layout.h"
#include "sources/address_entry.h"
#include "store/item_store.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kUsage =
    QStringLiteral(
        "Usage: shopharvest-cli download [ADDRESS...] --save FILE [--format 0-3]\n"
        "                                [--overwrite|--merge] [--threads N] [--keywords K]\n"
        "                                [--yes|--no] [--verbose] [--seed N]\n"
        "                                [--on-block stop|wait|ask]\n"
        "\n"
        "Runs an item job over the rows of the item list listed for the save file FILE: every\n"
        "item's page is read and written as one row of the seller-tool CSV file FILE. With\n"
        "addresses, each is first listed (a shop or list address) or added (a single item).\n"
        "The run log goes to stderr, with each worker's own log under --verbose; Ctrl-C stops the\n"
        "job as the Stop button does: items not yet written stay in the item list for the next\n"
        "run. --json prints every log line and the summary as objects.\n"
        "\n"
        "  --save FILE       the save file (a .csv file; the extension is added when missing)\n"
        "  --format N        the seller-tool layout: 0 seller assistant, 1 its older layout,\n"
        "                    2 Paipai, 3 Alibaba (SaveDataType)\n"
        "  --overwrite       an existing save file is written anew\n"
        "  --merge           rows are appended to an existing save file of the same layout\n"
        "  --threads N       item workers, 1 to 20 (DBThreadNum)\n"
        "  --keywords K      only the rows whose title holds K\n"
        "  --yes, --no       keep (--yes) or delete (--no) the item list rows left from the last "
        "run\n"
        "  --verbose         show each worker's own log\n"
        "  --seed N          the seed of the title shuffle and cut-down (a new one each run\n"
        "                    without it), so that a run can be repeated\n") +
    QString::fromUtf8(kOnBlockUsage) +
    QStringLiteral(
        "\n"
        "Exit status: 0 when the job ran (the items that failed are listed), 1 when it could not\n"
        "start or the save file could not be written, 3 when it was stopped.\n");

// An unset optional means the flag was not given. An unset saveFileAnswer refuses an existing save
// file, and an unset keepLeftovers leads to the question or to keeping the rows.
struct TDownloadArguments
{
    QStringList addresses;
    QString saveFile;
    QString keywords;
    std::optional<TAnswer> saveFileAnswer;
    std::optional<bool> keepLeftovers;
    bool verbose = false;
    std::optional<quint64> seed;
    TBlockPolicy onBlock = DefaultBlockPolicy();
    // --format and --threads are kept as option and text, in the order given; they are checked
    // only when ApplyCliOverrides sets them.
    TCliOverrides overrides;
};

QString ParseDownloadArguments(const QStringList& args, TDownloadArguments& parsed)
{
    // No inline options are named here, so "--save=FILE" is reported as an unknown option.
    TArgReader reader(args);
    while (reader.Next()) {
        const QString& arg = reader.Arg();
        QString value;
        if (arg == u"--save") {
            if (!reader.TakeValue(parsed.saveFile))
                return reader.ValueMissing();
        } else if (arg == u"--format" || arg == u"--threads") {
            if (!reader.TakeValue(value))
                return reader.ValueMissing();
            parsed.overrides.append(
                {arg == u"--format" ? TOption::SaveDataType : TOption::DBThreadNum, value});
        } else if (arg == u"--keywords") {
            if (!reader.TakeValue(parsed.keywords))
                return reader.ValueMissing();
        } else if (arg == u"--overwrite" || arg == u"--merge") {
            // --overwrite stands for a yes to the existing-file question and --merge for a no.
            // Giving the same flag twice is allowed, but giving both is a usage error.
            const TAnswer answer = arg == u"--overwrite" ? TAnswer::Yes : TAnswer::No;
            if (parsed.saveFileAnswer && *parsed.saveFileAnswer != answer)
                return u"--overwrite and --merge exclude each other"_s;
            parsed.saveFileAnswer = answer;
        } else if (arg == u"--yes" || arg == u"--no") {
            // When both --yes and --no are given, the last one wins.
            parsed.keepLeftovers = arg == u"--yes";
        } else if (arg == u"--verbose") {
            parsed.verbose = true;
        } else if (arg == u"--seed") {
            if (!reader.TakeValue(value))
                return reader.ValueMissing();
            bool ok = false;
            // --seed takes only a whole number that fits in 64 bits; "1.5" or "abc" is a usage
            // error.
            parsed.seed = value.toULongLong(&ok);
            if (!ok)
                return u"--seed needs a whole number"_s;
        } else if (arg == u"--on-block") {
            if (const QString error = TakeBlockPolicy(reader, parsed.onBlock); !error.isEmpty())
                return error;
        } else if (arg.startsWith(u'-')) {
            return u"unknown option '"_s + arg + u'\'';
        } else {
            // Every argument not starting with '-' is an address, kept in order.
            parsed.addresses.append(arg);
        }
    }
    // Only --save is required; without addresses, the job runs over rows already in the item list.
    if (parsed.saveFile.isEmpty())
        return u"download needs --save FILE"_s;
    return {};
}

nlohmann::ordered_json JsonList(const QStringList& texts)
{
    // The list starts as an explicit array, so an empty list prints as [] and not as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& text : texts)
        list.push_back(text.toStdString());
    return list;
}

// The item job's save-file checks that need no item list, made before any address is listed:
// a refusal after listing would leave the listed rows behind for a file that cannot take them.
// Empty when the start may go on.
QString SaveFileProblem(const TSettings& settings, const QString& saveFile,
                        std::optional<TAnswer> existingFileAnswer)
{
    // CheckSaveFile gives the path that will be written, which all later checks use.
    const TResult<TSaveFilePath, TSaveFileError> checked = CheckSaveFile(saveFile);
    if (!checked)
        return checked.ErrorText();
    const QString& path = checked.Value().path;
    // A new file needs no answer, so --overwrite or --merge is required only when the file exists.
    if (!QFileInfo::exists(path))
        return {};
    if (!existingFileAnswer)
        return u"the save file "_s + QDir::toNativeSeparators(path) +
               u" exists: answer with --overwrite (write it anew) or --merge (append the rows "
               u"to it)"_s;
    if (const TStatusOf<TSaveFileError> free = CheckSaveFileFree(path); !free)
        return free.ErrorText();
    // Merging also needs the existing file to fit the layout the settings choose. The command-line
    // --format counts here because the overrides are applied before this check.
    if (*existingFileAnswer == TAnswer::No) {
        const std::unique_ptr<TCsvLayout> layout = SellerToolLayouts()(settings);
        if (const auto target = CheckMergeTarget(path, layout->Header()); !target)
            return target.ErrorText();
    }
    return {};
}

// The save files other than saveFile that rows of the item list wait for, with their rows.
std::map<QString, qint64> RowsOfOtherSaveFiles(TItemList& list, const QString& saveFile)
{
    std::map<QString, qint64> rows;
    // A failed read gives an empty map, and the caller then prints nothing.
    const TResult<QList<TItemRow>> all = list.ListAllRows(QString());
    if (!all)
        return rows;
    // Rows are matched by the save file's base name, so a file of the same name in another folder
    // counts as this one.
    const QString own = TItemList::SaveFileBaseName(saveFile);
    for (const TItemRow& row : all.Value()) {
        // Counting per name in a std::map prints the file names in sorted order.
        if (row.fileName != own)
            ++rows[row.fileName];
    }
    return rows;
}

// Said after the start found no row to download: which save files the rows of the list wait
// for, so that the user can name one of them.
void PrintRowsOfOtherSaveFiles(const TCliContext& context, TItemList& list, const QString& saveFile,
                               const QString& keywords)
{
    qint64 ownRows = 0;
    if (!list.CountRows(saveFile, QString(), ownRows))
        return;
    // Rows for this file exist, so the start found nothing only because of the keywords. Without
    // keywords, nothing more is said.
    if (ownRows > 0) {
        if (!keywords.isEmpty())
            context.err << "the item list holds " << ownRows << " rows for the save file "
                        << TItemList::SaveFileBaseName(saveFile)
                        << ", none of them with the keywords '" << keywords << "'\n";
        return;
    }
    const std::map<QString, qint64> others = RowsOfOtherSaveFiles(list, saveFile);
    if (others.empty())
        return;
    context.err << "the item list holds no row for the save file "
                << TItemList::SaveFileBaseName(saveFile)
                << "; its rows wait for other save files:\n";
    for (const auto& [name, count] : others)
        context.err << "  " << name << ".csv: " << count << " rows\n";
    context.err << "download them with --save naming that file (in any folder); "
                   "'shopharvest-cli items' shows the rows\n";
}

int RunDownload(TCliContext& context)
{
    TDownloadArguments arguments;
    // Argument errors exit with status 2 before the settings, the secrets or the store are
    // touched.
    if (const QString error = ParseDownloadArguments(context.args, arguments); !error.isEmpty())
        return context.UsageError(error);

    TSettings settings;
    const std::shared_ptr<TSecretStore> secrets = OpenCliSecrets(context);
    const TSettingsFile file(context.home, secrets);
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    // An override the settings cannot take ends the command with the usage status that
    // ApplyCliOverrides returns.
    if (const std::optional<int> refused =
            ApplyCliOverrides(context, arguments.overrides, settings))
        return *refused;

    // A relative save file is where the user stands, as for any other command-line program.
    arguments.saveFile = QFileInfo(arguments.saveFile).absoluteFilePath();
    // Every address is checked before any is listed, so one refused address stops the run with
    // nothing added.
    for (const QString& address : std::as_const(arguments.addresses)) {
        if (const QString refusal = ListAddressRefusal(address); !refusal.isEmpty()) {
            context.err << "shopharvest-cli download: " << refusal;
            return kExitFailed;
        }
    }
    if (const QString problem =
            SaveFileProblem(settings, arguments.saveFile, arguments.saveFileAnswer);
        !problem.isEmpty()) {
        context.err << "shopharvest-cli download: " << problem << '\n';
        return kExitFailed;
    }

    // The store is opened only after all checks. Its leftover rows are settled by --yes, --no or
    // the question before any address is added.
    TItemStore store(TItemDatabase::DatabasePathIn(context.home));
    if (!OpenCliStore(context, store, arguments.keepLeftovers, u"download"_s))
        return kExitFailed;
    // The spare pairs' secrets, for an item start that uses the open platform.
    if (const TStatus keys = store.Keys().SetSecretStore(secrets); !keys)
        PrintCliWarnings(context, {keys.ErrorText()});

    // The frontend prints the run log and keeps what the summary reads: rows added, images stored
    // and failed, and a stop by the marketplace.
    TCliFrontend frontend(context);
    frontend.SetSaveFileAnswer(arguments.saveFileAnswer);
    frontend.SetWorkerLogShown(arguments.verbose);
    // The block policy gets the stored login cookie through a callback that reads the settings
    // file when it is called.
    frontend.SetBlockPolicy(arguments.onBlock, [&file] { return StoredLoginCookie(file); });
    // Values given on the command line hold for this run only: nothing is saved over the
    // settings file then.
    TRunController controller(frontend, store, settings,
                              arguments.overrides.isEmpty() ? &file : nullptr);
    // Without --seed, the seed is left empty and the item pipeline chooses one.
    controller.SetItemPipeline(MakeItemPipeline({.seed = arguments.seed}));
    controller.SetTemplateFile(&file);
    frontend.Watch(controller);
    QString saveFile = arguments.saveFile;
    // The controller may show a save file path other than the one given. The rows left and the
    // summary use the shown path.
    QObject::connect(&controller, &TRunController::SaveFileShown, &controller,
                     [&saveFile](const QString& path) { saveFile = path; });
    QEventLoop loop;
    // JobEnded quits the loop, and that is how runToEnd gets back from exec.
    QObject::connect(&controller, &TRunController::JobEnded, &loop, &QEventLoop::quit);
    bool interrupted = false;
    // Ctrl-C marks the run as interrupted, so no further address or item job starts, and asks the
    // running job to stop.
    const TInterruptWatcher interrupts([&controller, &interrupted] {
        interrupted = true;
        controller.StopJob();
    });
    const auto runToEnd = [&] {
        // exec runs only while a job is active. A job that ended at once has already sent
        // JobEnded, and its quit would be lost, because exec clears a quit made before it.
        if (controller.State() != TRunState::Idle)
            loop.exec();
        frontend.FinishProgress();
    };

    const QStringList& addresses = arguments.addresses;
    // Addresses are taken in order. A run of single-item addresses is added in one go, and any
    // other address starts a list job that ends before the next address is read. For example, item
    // A, item B, shop S, item C gives an add of A and B, the list job for S, then an add of C.
    for (qsizetype next = 0; next < addresses.size() && !interrupted;) {
        // Item addresses in a row go into the item list together, in one transaction.
        QStringList items;
        for (; next < addresses.size(); ++next) {
            const TAddressEntry entry = ReadAddressEntry(addresses[next]);
            // An address that reads as refused, or as another kind, ends the group; when it comes
            // first, it is started as a list job.
            if (!entry.refusal.isEmpty() || entry.kind != AddressKind::kSingleItem)
                break;
            items.append(addresses[next]);
        }
        if (!items.isEmpty()) {
            // A failed add or list start ends the command with status 1.
            if (!controller.AddItemAddresses(items, arguments.saveFile))
                return kExitFailed;
            // next now points at the address that ended the group.
            continue;
        }
        if (!controller.StartListJob(addresses[next++], arguments.saveFile))
            return kExitFailed;
        runToEnd();
        // A list the marketplace stopped ends the command: its items are not all listed.
        interrupted = interrupted || !frontend.stoppedByBlock.isEmpty();
    }
    bool started = false;
    qint64 rowsToDownload = 0;
    qint64 rowsLeft = 0;
    if (!interrupted) {
        // The waiting rows are counted before the start, as the summary's total; a failed count
        // reads as 0.
        rowsToDownload =
            store.List().CountWaitingRows(arguments.saveFile, arguments.keywords).ValueOr(0);
        // When the item job does not start, the hints about other save files are printed instead.
        started = controller.StartItemJob(arguments.saveFile, arguments.keywords);
        if (started) {
            runToEnd();
            rowsLeft = store.List().CountWaitingRows(saveFile, arguments.keywords).ValueOr(0);
        } else {
            PrintRowsOfOtherSaveFiles(context, store.List(), saveFile, arguments.keywords);
        }
    }
    // With no item job and no interruption, the exit status is 1; an interrupted run goes on to
    // the summary.
    if (!started && !interrupted)
        return kExitFailed;

    const TJobSummary& summary = controller.LastSummary();
    // Ctrl-C at any point, even between jobs, counts as a stop.
    const bool stopped = interrupted || summary.stopped;
    const QString shownFile = QDir::toNativeSeparators(QFileInfo(saveFile).absoluteFilePath());
    if (context.json) {
        // listed and stopped are always present. The download counts appear only when the item job
        // started, and blocked only after a stop by the marketplace.
        nlohmann::ordered_json event = {
            {"event", "summary"}, {"listed", frontend.rowsAdded}, {"stopped", stopped}};
        if (started) {
            event["toDownload"] = rowsToDownload;
            event["items"] = summary.itemsTaken;
            event["written"] = summary.rowsWritten;
            event["left"] = rowsLeft;
            event["failed"] = summary.itemsFailed;
            event["failedLinks"] = JsonList(summary.failedLinks);
            event["imagesStored"] = frontend.imagesStored;
            event["imagesFailed"] = frontend.failedImages.size();
            event["failedImages"] = JsonList(frontend.failedImages);
            if (!summary.writerError.isEmpty())
                event["writerError"] = summary.writerError.toStdString();
        }
        if (!frontend.stoppedByBlock.isEmpty())
            event["blocked"] = frontend.stoppedByBlock.toStdString();
        event["saveFile"] = shownFile.toStdString();
        context.PrintJson(event);
    } else {
        if (!frontend.stoppedByBlock.isEmpty())
            context.out << "stopped by the marketplace (" << frontend.stoppedByBlock << "): ";
        else if (stopped)
            context.out << "stopped: ";
        // The listed count is shown only when addresses were given.
        if (!arguments.addresses.isEmpty())
            context.out << "listed " << frontend.rowsAdded << " items; ";
        if (started) {
            // Stopped, the items started are fewer than those listed: both are said, and what
            // waits for the next download.
            context.out << "downloaded " << summary.rowsWritten << " of " << rowsToDownload
                        << " items";
            if (stopped)
                context.out << " (" << summary.itemsTaken << " started)";
            context.out << " into " << shownFile << '\n';
            if (frontend.imagesStored > 0 || !frontend.failedImages.isEmpty())
                context.out << "images: " << frontend.imagesStored << " stored, "
                            << frontend.failedImages.size() << " failed\n";
            for (const QString& address : frontend.failedImages)
                context.out << "  image not stored: " << address << '\n';
            // The rows left are mentioned only for a stopped run.
            if (stopped && rowsLeft > 0)
                context.out << rowsLeft << " items wait in the item list for the next download\n";
            if (!summary.failedLinks.isEmpty()) {
                context.out << summary.failedLinks.size() << " items failed:\n";
                for (const QString& link : summary.failedLinks)
                    context.out << "  " << link << '\n';
            }
            if (!summary.writerError.isEmpty())
                context.out << "the rows could not be written: " << summary.writerError << '\n';
        } else {
            context.out << "no item was downloaded\n";
        }
    }
    // A stop wins over a writer error: status 3 for a stop, else 1 when the rows could not be
    // written, else 0, even when some items failed.
    if (stopped)
        return kExitStopped;
    return summary.writerError.isEmpty() ? kExitDone : kExitFailed;
}

} // namespace

TCliCommand DownloadCommand()
{
    return {QStringLiteral("download"),
            QStringLiteral("download the listed items into a seller-tool CSV file"), kUsage,
            RunDownload};
}

} // namespace shopharvest
