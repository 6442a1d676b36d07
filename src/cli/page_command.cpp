/*
 * Implements the page command, which reads the first page of one list address and prints the
 * paging details and rows found, storing nothing. TPageIo is the worker I/O given to a
 * TSharedListWork. It fetches through an HTTP client built from the settings, counts every block
 * without waiting, and gathers rows and log lines in memory for RunPage to print. The address is
 * normalized and classified before the settings load, and only kinds that start a list job are
 * read.
 */
#include "cli/commands.h"

#include "cli/cli_settings.h"
#include "engine/fetch_settings.h"
#include "sources/address_kind.h"
#include "jobs/shared_list_work.h"
#include "rules/title_rules.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli page ADDRESS [--single-page]\n"
    "\n"
    "Reads the first page of a list address as a list job does (a shop home is taken to its\n"
    "all-items list) and prints what it found: the page numbers, the address of the next\n"
    "pages and the items, one per line (link, price, title, separated by tabs). Nothing is\n"
    "stored. --json prints one object.\n"
    "\n"
    "  --single-page   read the page as single-page mode does (every item block of the page)\n");

// Reads with a client of the data folder's settings and keeps the rows instead of storing.
class TPageIo final : public TListWorkerIo
{
public:
    // The client is built from the settings passed in, so page fetches use the data folder's fetch
    // settings.
    explicit TPageIo(TFetchSettings settings) : m_client(std::move(settings)) {}

    TPageResult Fetch(const QString& address, TPageEncoding encoding) override
    {
        return GetPage(m_client, address, encoding);
    }
    void SetCookie(const QString& cookie) override { m_client.SetCookie(cookie); }
    void SetReferer(const QString& address) override { m_client.SetReferer(address); }
    // Every access block is counted and nothing waits or asks, so a blocked page simply fails the
    // read.
    TBlockOutcome AccessBlocked(const TAccessCheck&, TAddressKind, bool, QString&) override
    {
        return TBlockOutcome::Counted;
    }
    TBlockOutcome ReportIpLimit() override { return TBlockOutcome::Counted; }
    // The job reports no uncounted failures and is never stopped, because this command has no
    // Ctrl-C handling or retry.
    bool TakeUncountedFailure() override { return false; }
    bool Stopped() override { return false; }
    // Log lines are trimmed and kept; RunPage prints them in the JSON object, or on stderr when
    // the read fails.
    void Log(const TWorkerLog& line) override { log.append(WorkerLogText(line).trimmed()); }
    void ShowAddress(const QString&) override {}
    // Rows are appended in memory and the call always succeeds, so the database is never touched.
    bool StoreRows(const QList<TListRecord>& page, QString&) override
    {
        rows += page;
        return true;
    }

    // Public so that RunPage can read what the job produced after RunFirstPage returns.
    QStringList log;
    QList<TListRecord> rows;

private:
    THttpClient m_client;
};

// Argument errors and a non-list address return before the settings are loaded, so these checks
// work without a readable data folder.
int RunPage(TCliContext& context)
{
    QString input;
    bool singlePage = false;
    TArgReader reader(context.args);
    while (reader.Next()) {
        const QString& arg = reader.Arg();
        if (arg == u"--single-page")
            singlePage = true;
        else if (arg.startsWith(u'-'))
            return context.UsageError(QStringLiteral("unknown option '%1'").arg(arg));
        else if (input.isEmpty())
            input = arg;
        else
            return context.UsageError(QStringLiteral("page takes one address"));
    }
    if (input.isEmpty())
        return context.UsageError(QStringLiteral("page needs an address"));

    // The address is classified in its normalized form, and the error message shows that form
    // rather than the input.
    const QString address = NormalizeAddress(input);
    const TAddressKind kind = ClassifyAddress(address);
    if (!StartsListJob(kind)) {
        context.err << "shopharvest-cli page: " << address << " is no list address ("
                    << AddressKindName(kind) << ")\n";
        return kExitFailed;
    }
    TSettings settings;
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;

    TPageIo io(FetchSettingsFrom(settings));
    TSharedListWork job(address, kind, {1, 100000, singlePage}, 0);
    job.SetTitleRule(ListTitleRule(settings));
    // Only the first page is read, whatever the brace-initialized range allows.
    const bool read = job.RunFirstPage(io);
    const TListPaging& paging = job.Paging();
    // The JSON object is printed even when the read fails, with ok false and whatever rows and log
    // lines were gathered.
    if (context.json) {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (const TListRecord& row : std::as_const(io.rows)) {
            items.push_back({{"link", row.link.toStdString()},
                             {"price", FormatMoney(row.price).toStdString()},
                             {"title", row.title.toStdString()}});
        }
        nlohmann::ordered_json log = nlohmann::ordered_json::array();
        for (const QString& line : std::as_const(io.log))
            log.push_back(line.toStdString());
        context.PrintJson({{"ok", read},
                           {"address", job.Address().toStdString()},
                           {"kind", job.Kind()},
                           {"currentPage", paging.currentPage},
                           {"totalPages", paging.totalPages},
                           {"firstPage", paging.firstPage},
                           {"lastPage", paging.lastPage},
                           {"pageSize", paging.pageSize},
                           {"nextTemplate", paging.nextTemplate.toStdString()},
                           {"items", items},
                           {"log", log}});
    } else if (read) {
        context.out << "address\t" << job.Address() << '\n'
                    << "kind\t" << job.Kind() << '\t' << AddressKindName(job.Kind()) << '\n'
                    << "pages\t" << paging.currentPage << '/' << paging.totalPages << "\tread "
                    << paging.firstPage << '-' << paging.lastPage << '\n'
                    << "next\t" << paging.nextTemplate << '\n';
        for (const TListRecord& row : std::as_const(io.rows))
            context.out << row.link << '\t' << FormatMoney(row.price) << '\t' << row.title << '\n';
    }
    // On failure the log also goes to stderr, in JSON mode too, and the status is kExitFailed.
    if (!read) {
        for (const QString& line : std::as_const(io.log))
            context.err << line << '\n';
        return kExitFailed;
    }
    return kExitDone;
}

} // namespace

// Registers the page command with its description, usage text and handler.
TCliCommand PageCommand()
{
    return {QStringLiteral("page"), QStringLiteral("read one list page and show what it holds"),
            kUsage, RunPage};
}

} // namespace shopharvest
