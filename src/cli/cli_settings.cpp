/*
 * Connects the command line to the settings, the secret store and the item list. It loads the
 * settings and prints their warnings, applies the values given for one run, and opens the item
 * store and settles its leftover rows. OpenCliSecrets wraps the store in TCliFileSecrets only when
 * the store is the data folder's secrets file, so that the notice from SecretFileNotice is printed
 * with the first secret written there. Every failure is printed on the context's err stream.
 */
#include "cli/cli_settings.h"

#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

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
    // The shared question text may carry CRLF line ends; on a terminal it is printed with LF
    // alone.
    question.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Any answer other than y, yes, n or no asks the question again.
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
    QString reason;
    std::shared_ptr<TSecretStore> store =
        OpenSecretStore(context.home, [&reason](const QString& warning) { reason = warning; });
    const QString filePath = SecretFilePath(context.home);
    // Describe names the file store by its native path; any other store is returned unwrapped.
    if (store->Describe() != QDir::toNativeSeparators(filePath))
        return store;
    // The reason caught by the opening's warning callback goes into the notice instead of being
    // printed now.
    return std::make_shared<TCliFileSecrets>(std::move(store), filePath,
                                             SecretFileNotice(context.home, reason), context.err);
}

QString SecretFileNotice(const QString& dataFolder, const QString& reason)
{
    const QString file = QDir::toNativeSeparators(SecretFilePath(dataFolder));
    // A reported failure wins. Otherwise the notice tells a file chosen through
    // SHOPHARVEST_SECRET_STORE=file apart from one used because no secret service answered.
    if (!reason.isEmpty())
        return reason;
    if (qEnvironmentVariable("SHOPHARVEST_SECRET_STORE") == u"file")
        return QStringLiteral("passwords and the login cookie are kept in %1, readable by its "
                              "owner only (SHOPHARVEST_SECRET_STORE=file)")
            .arg(file);
    return QStringLiteral("No secret service answers; passwords and the login cookie are kept "
                          "in %1, readable by its owner only.")
        .arg(file);
}

TCliFileSecrets::TCliFileSecrets(std::shared_ptr<TSecretStore> store, QString filePath,
                                 QString notice, QTextStream& err)
    : m_store(std::move(store)), m_filePath(std::move(filePath)), m_notice(std::move(notice)),
      m_err(err)
{}

TResult<QString> TCliFileSecrets::Read(const QString& name)
{
    return m_store->Read(name);
}

TStatus TCliFileSecrets::Write(const QString& name, const QString& value)
{
    // This is checked before the write, which may create the file. An empty value never counts as
    // the first secret.
    const bool first = !value.isEmpty() && !QFileInfo::exists(m_filePath);
    TStatus written = m_store->Write(name, value);
    // The notice follows only a successful write; once the file exists, no later write prints it
    // again.
    if (written && first) {
        m_err << "shopharvest-cli: warning: " << m_notice << '\n';
        m_err.flush();
    }
    return written;
}

QString TCliFileSecrets::Describe() const
{
    return m_store->Describe();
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
    // Warnings are printed before the failure check, so they show even when the load fails.
    if (!result) {
        context.err << kLoadSettingsFailedText << '\n' << result.ErrorText() << '\n';
        return false;
    }
    return true;
}

QString StoredLoginCookie(const TSettingsFile& file)
{
    TSettings settings;
    const TSection section = OptionDef(TOption::LoginCookie).section;
    // Only the login cookie's section is read.
    if (!file.Load(settings, std::span(&section, 1)))
        return {};
    return settings.Text(TOption::LoginCookie);
}

bool HasTerminal()
{
    return isatty(fileno(stdin)) && isatty(fileno(stderr));
}

std::optional<int> ApplyCliOverrides(const TCliContext& context, const TCliOverrides& overrides,
                                     TSettings& settings)
{
    for (const auto& [option, text] : overrides) {
        // Overrides apply in order; the first refused value stops there, with the option's key put
        // before its message.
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
    // Open's value is the number of rows left from the last run; with none, there is nothing to
    // ask.
    if (leftoverRows.Value() == 0)
        return true;
    bool keep = true;
    // The answer comes from the --yes or --no flag first, then from a question on a terminal;
    // otherwise the rows are kept.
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
