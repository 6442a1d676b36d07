#pragma once

#include <memory>

#include "cli/cli.h"
#include "config/settings_file.h"

namespace shopharvest {

class TItemStore;

// The secret store of the data folder; its one-time warning goes to stderr.
std::shared_ptr<TSecretStore> OpenCliSecrets(const TCliContext& context);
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

} // namespace shopharvest
