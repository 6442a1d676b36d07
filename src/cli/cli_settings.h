#pragma once

#include <memory>

#include "cli/cli.h"
#include "config/secret_store.h"
#include "config/settings_file.h"

namespace shopharvest {

class TItemStore;

// The secret store of the data folder. When it is the secrets file, the warning that says so
// goes to stderr once: when the first secret is written into the file. Commands that store no
// secret say nothing about it.
std::shared_ptr<TSecretStore> OpenCliSecrets(const TCliContext& context);
// Why the secrets of the data folder live in its secrets file, and where: reason is the
// secret service's failure as the opening reported it (empty when it was not reported).
QString SecretFileNotice(const QString& dataFolder, const QString& reason);

// The secrets file, saying the notice on stderr when a write puts the first secret into it.
class TCliFileSecrets final : public TSecretStore
{
public:
    TCliFileSecrets(std::shared_ptr<TSecretStore> store, QString filePath, QString notice,
                    QTextStream& err);

    TResult<QString> Read(const QString& name) override;
    TStatus Write(const QString& name, const QString& value) override;
    QString Describe() const override;

private:
    std::shared_ptr<TSecretStore> m_store;
    QString m_filePath;
    QString m_notice;
    QTextStream& m_err;
};
// Loads every option of the data folder; prints the failure text and returns false when the
// file cannot be read.
bool LoadCliSettings(const TCliContext& context, const TSettingsFile& file, TSettings& settings);
// Values given on the command line for this run, as option and text; the first that cannot be
// taken is a usage error (its exit status), else nothing.
using TCliOverrides = QList<std::pair<TOption, QString>>;
std::optional<int> ApplyCliOverrides(const TCliContext& context, const TCliOverrides& overrides,
                                     TSettings& settings);
void PrintCliWarnings(const TCliContext& context, const QStringList& warnings);

// Opens the item list of the data folder and settles the rows left from the last run: kept
// with keepLeftovers true, deleted with false; without an answer the question is asked on a
// terminal, and without one the rows are kept and that is said. False after printing why
// the list cannot be used.
bool OpenCliStore(const TCliContext& context, TItemStore& store, std::optional<bool> keepLeftovers,
                  const QString& command);
// True when standard input and error are a terminal, so that questions can be asked.
bool HasTerminal();
// The login cookie the data folder holds now (empty when none or unreadable).
QString StoredLoginCookie(const TSettingsFile& file);

} // namespace shopharvest
