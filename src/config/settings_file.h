#pragma once

#include <memory>
#include <span>

#include <QString>
#include <QStringList>

#include "config/config_result.h"
#include "config/option_registry.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "config/word_lists.h"

namespace shopharvest {

// The settings file, its backup and the word lists of one data folder:
//   <data>/settings/settings_tb.ini, <data>/settings/settings_bak_tb.ini, <data>/settings/*.txt
// and one sub-folder per description-editing template. Used on the main thread; workers read
// TSettings snapshots.
class TSettingsFile final
{
public:
    TSettingsFile(const QString& dataFolder, std::shared_ptr<TSecretStore> secrets);

    QString Folder() const;     // <data>/settings
    QString FilePath() const;   // settings_tb.ini
    QString BackupPath() const; // settings_bak_tb.ini
    QString WordListPath(TWordList list) const;
    // Where the secrets are kept; the key pool keeps the spare pairs' secrets there too.
    const std::shared_ptr<TSecretStore>& Secrets() const { return m_secrets; }

    // Reads the given sections of the main file (every section when none are given) and
    // the word lists kept with them (with every section: also the lists kept on their own).
    // A missing file or key takes the default; an unreadable file or list fails the load and
    // leaves settings unchanged. Secrets come from the secret store, or from an older file
    // that still holds them in clear; one the store cannot give is a warning and keeps the
    // value in memory.
    TConfigResult<> Load(TSettings& settings, std::span<const TSection> sections = {}) const;
    // Writes the given sections (every section when none are given) and their word lists,
    // keeping whatever else the file holds. Secrets go to the secret store and are removed
    // from the file, also those an older file still holds in clear. A secret or a list that
    // cannot be written does not stop the others; the last such failure is the error and the
    // earlier ones are warnings.
    TConfigResult<> Save(const TSettings& settings, std::span<const TSection> sections = {}) const;

    // One list on its own (the address history, the nick and sale-type lists).
    TConfigStatus LoadList(TWordList list, TSettings& settings) const;
    TConfigStatus SaveList(TWordList list, const TSettings& settings) const;

    // Moves the settings file over the backup (the old backup stays until the move has
    // succeeded) and the secrets to their backup entries, then loads the defaults. The value
    // is the success text to show, naming the backup; on failure settings are unchanged.
    TConfigResult<QString> RestoreDefaults(TSettings& settings) const;

    // Description-editing templates: <data>/settings/<name>/settings_tb.ini with the DESCEDIT
    // section and the template's twelve lists. A name that is not a plain folder name is
    // refused.
    QStringList TemplateNames() const;
    TConfigStatus LoadTemplate(const QString& name, TSettings& settings) const;
    TConfigStatus SaveTemplate(const QString& name, const TSettings& settings) const;
    TConfigStatus DeleteTemplate(const QString& name) const;

private:
    QString m_folder;
    std::shared_ptr<TSecretStore> m_secrets;
};

// The name of a secret in the secret store: "Section/Key".
QString SecretName(const TOptionDef& def);

} // namespace shopharvest
