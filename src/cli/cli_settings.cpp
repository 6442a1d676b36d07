#include "cli/cli_settings.h"

#include <cstdio>

#include <unistd.h>

#include "config/settings_messages.h"
#include "store/item_store.h"
#include "store/store_messages.h"

namespace shopharvest {

namespace {

// Asks the start-up question on the terminal; end of input keeps the rows.
bool AskKeepOnTerminal(QTextStream& err)
{
    QTextStream in(stdin);
    QString question = kLeftoverRowsQuestion.toString();
    question.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (;;) {
        err << question << " [y/n] ";
        err.flush();
        const QString answer = in.readLine().trimmed().toLower();
        if (answer.isNull() || answer == u"y" || answer == u"yes")
            return true;
        if (answer == u"n" || answer == u"no")
            return false;
    }
}

} // namespace

std::shared_ptr<TSecretStore> OpenCliSecrets(const TCliContext& context)
{
    return OpenSecretStore(context.home, [&context](const QString& warning) {
        context.err << "shopharvest-cli: warning: " << warning << '\n';
        context.err.flush();
    });
}

void PrintCliWarnings(const TCliContext& context, const QStringList& warnings)
{
    for (const QString& warning : warnings)
        context.err << "shopharvest-cli: warning: " << warning << '\n';
}

bool LoadCliSettings(const TCliContext& context, const TSettingsFile& file, TSettings& settings)
{
    const TConfigResult<> result = file.Load(settings);
    PrintCliWarnings(context, result.Warnings());
    if (!result) {
        context.err << kLoadSettingsFailedText << '\n' << result.ErrorText() << '\n';
        return false;
    }
    return true;
}

bool HasTerminal()
{
    return isatty(fileno(stdin)) && isatty(fileno(stderr));
}

std::optional<int> ApplyCliOverrides(const TCliContext& context, const TCliOverrides& overrides,
                                     TSettings& settings)
{
    for (const auto& [option, text] : overrides) {
        if (const TConfigStatus set = settings.SetFromText(option, text); !set)
            return context.UsageError(QString::fromUtf16(OptionDef(option).key) + u": " +
                                      set.ErrorText());
    }
    return std::nullopt;
}

bool OpenCliStore(const TCliContext& context, TItemStore& store, std::optional<bool> keepLeftovers,
                  const QString& command)
{
    const TResult<qint64> leftoverRows = store.Open();
    if (!leftoverRows) {
        context.err << "shopharvest-cli " << command << ": " << leftoverRows.ErrorText() << '\n';
        return false;
    }
    for (const QString& note : store.RecoveryNotes())
        context.err << note << '\n';
    if (leftoverRows.Value() == 0)
        return true;
    bool keep = true;
    if (keepLeftovers) {
        keep = *keepLeftovers;
    } else if (HasTerminal()) {
        keep = AskKeepOnTerminal(context.err);
    } else {
        context.err << "shopharvest-cli " << command << ": " << leftoverRows.Value()
                    << " rows left from the last run are kept (answer with --yes or --no)\n";
    }
    if (!keep) {
        if (const TResult<qint64> cleared = store.List().ClearList(); !cleared) {
            context.err << "shopharvest-cli " << command << ": " << cleared.ErrorText() << '\n';
            return false;
        }
    }
    return true;
}

} // namespace shopharvest
