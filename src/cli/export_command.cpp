/*
 * Implements the export subcommand, which reads the item list from the data folder's database and
 * writes it to a file in one of five formats. ParseExportArguments fills a TExportOptions from the
 * command line and settles the format, from --format or else from the file's extension. RunExport
 * then applies the extension rule and refuses an existing file unless --overwrite is given. After
 * that it opens the item store and passes the list, with the save-file and keyword filters, to
 * ExportItemList. Failures are reported through Fail, either as a JSON event or as a prefixed
 * stderr line.
 */
#include <optional>

#include <QFileInfo>

#include "cli/commands.h"
#include "output/list_export.h"
#include "store/item_store.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Help text handed out with the command by ExportCommand; its options match the branches of
// ParseExportArguments.
const QString kExportUsage = QStringLiteral(
    "Usage: shopharvest-cli export FILE [--save SAVEFILE] [--keywords K]\n"
    "                              [--format txt|xlsx|rtf|html|csv] [--overwrite]\n\n"
    "Writes the item list of the data folder (DB1.MDB) to FILE as the window's list shows it:\n"
    "name, price and link of every row, with a line of column titles. The list is only read.\n\n"
    "  --save SAVEFILE  only the rows of this save file (its name without folder and\n"
    "                   extension); without it every row\n"
    "  --keywords K     only rows whose name holds the keywords: commas separate\n"
    "                   alternatives, spaces words that must all occur\n"
    "  --format F       txt (tab-separated), xlsx (Excel workbook), rtf, html or csv; without\n"
    "                   it FILE's extension says the format (.txt, .xlsx, .rtf, .htm or .html,\n"
    "                   .csv). FILE gets the format's extension when its name does not end\n"
    "                   with it (list gives list.csv; list.CSV stays)\n"
    "  --overwrite      replace an existing file; without it an existing file is left as it\n"
    "                   is and the command fails\n\n"
    "Text, CSV and HTML files are UTF-8 with a byte-order mark. Exit status: 0 written, 1 the\n"
    "list could not be read, the file exists or could not be written, 2 bad usage.\n");

// The parsed options. format is empty only until ParseExportArguments settles it, so RunExport may
// dereference it after a successful parse.
struct TExportOptions
{
    QString file;
    // Unset when no --save was given; the value is passed to ExportItemList as given.
    std::optional<QString> saveFile;
    // Empty when --keywords is absent; a later --keywords replaces an earlier one.
    QString keywords;
    std::optional<TListFormat> format;
    bool overwrite = false;
};

// Parses the arguments; a usage error text when they are wrong.
QString ParseExportArguments(const QStringList& args, TExportOptions& options)
{
    QStringList positional;
    // The reader is built with the names of the three options that take a value.
    TArgReader reader(args, {u"--save"_s, u"--keywords"_s, u"--format"_s});
    while (reader.Next()) {
        const QString& arg = reader.Arg();
        QString value;
        if (arg == u"--save") {
            // A repeated --save keeps the last value.
            if (!reader.TakeValue(value))
                return reader.ValueMissing();
            options.saveFile = value;
        } else if (arg == u"--keywords") {
            if (!reader.TakeValue(options.keywords))
                return reader.ValueMissing();
        } else if (arg == u"--format") {
            if (!reader.TakeValue(value))
                return reader.ValueMissing();
            // ListFormatNamed yields no value for an unknown name, and that becomes a usage error
            // quoting the name.
            options.format = ListFormatNamed(value);
            if (!options.format)
                return QStringLiteral("--format must be txt, xlsx, rtf, html or csv, not '%1'")
                    .arg(value);
        } else if (arg == u"--overwrite") {
            options.overwrite = true;
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            return QStringLiteral("unknown option '%1'").arg(arg);
        } else {
            positional.append(arg);
        }
    }
    // Exactly one positional argument is allowed, and it is the file to write.
    if (positional.isEmpty())
        return QStringLiteral("export needs the FILE to write");
    if (positional.size() > 1)
        return QStringLiteral("unexpected argument '%1'").arg(positional[1]);
    options.file = positional.first();
    if (options.file.isEmpty())
        return QStringLiteral("FILE must not be empty");
    // When --format was given, the file's extension is not consulted here.
    if (!options.format) {
        options.format = ListFormatOfPath(options.file);
        if (!options.format)
            return QStringLiteral("cannot tell the format of '%1': give --format, or name the "
                                  "file .xlsx (an Excel workbook), .rtf, .htm, .csv or .txt")
                .arg(options.file);
    }
    // An empty string tells RunExport the arguments are good.
    return {};
}

// Reports the message and returns kExitFailed, so callers can return its result directly. In JSON
// mode the message goes out as a failed event instead of to stderr.
int Fail(TCliContext& context, const QString& message)
{
    if (context.json)
        context.PrintJson({{"event", "failed"}, {"text", message.toStdString()}});
    else
        context.err << "shopharvest-cli export: " << message << '\n';
    return kExitFailed;
}

int RunExport(TCliContext& context)
{
    TExportOptions options;
    // A parse error goes through UsageError, not Fail, which keeps bad usage apart from a failure
    // while running.
    if (const QString error = ParseExportArguments(context.args, options); !error.isEmpty())
        return context.UsageError(error);

    // The extension rule comes before the existence check, so that "notes" never replaces
    // "notes.txt" unasked.
    const QString path =
        QFileInfo(ApplyExtensionRule(options.file, *options.format)).absoluteFilePath();
    // This check runs before the store is opened, so an existing file fails the command without
    // reading the list.
    if (QFileInfo::exists(path) && !options.overwrite)
        return Fail(context, path + u" exists: --overwrite replaces it"_s);

    TItemStore store(TItemDatabase::DatabasePathIn(context.home));
    const TResult<qint64> opened = store.Open();
    if (!opened)
        return Fail(context, opened.ErrorText());
    // Recovery notes go to stderr even in JSON mode, which leaves standard output to the result.
    for (const QString& note : store.RecoveryNotes())
        context.err << note << '\n';

    // On success, written holds the number of rows written; it is reported below.
    const TResult<qint64> written =
        ExportItemList(store.List(), options.saveFile, options.keywords, path, *options.format);
    if (!written)
        return Fail(context, written.ErrorText());
    if (context.json) {
        context.PrintJson(
            {{"file", path.toStdString()},
             {"format", ListFormatInfo(*options.format).name.toString().toStdString()},
             {"rows", written.Value()}});
    } else {
        context.out << "导出成功！" << ' ' << path << " (" << written.Value() << " rows)\n";
    }
    return kExitDone;
}

} // namespace

// Registers the command with its name, one-line summary, usage text and runner.
TCliCommand ExportCommand()
{
    return {QStringLiteral("export"),
            QStringLiteral("write the item list to an Excel, RTF, HTML, CSV or text file"),
            kExportUsage, RunExport};
}

} // namespace shopharvest
