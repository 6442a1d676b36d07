/*
 * Stores TSettings on disk: Main-scope options go to settings_tb.ini in a "settings" subfolder of
 * the data folder, word lists go to files beside it, secret options go to a TSecretStore, and each
 * template goes to a subfolder with its own ini file and template lists. Load and LoadTemplate
 * fill a copy and assign it to the caller only after every list has loaded, so a failure leaves
 * the caller's values as they were. Save and SaveTemplate read the existing file first and change
 * only the chosen sections' keys. RestoreDefaults moves the file to a backup name and loads again,
 * which yields defaults.
 */
#include "config/settings_file.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/ini_file.h"
#include "config/settings_messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kSettingsFileName = u"settings_tb.ini"_s;
const QString kBackupFileName = u"settings_bak_tb.ini"_s;
const QString kSettingsFolderName = u"settings"_s;
const QString kSecretBackupSuffix = u".bak"_s;

// An empty span means every section of the scope. A given span is filtered instead, so Template
// sections passed to Load or Save are dropped.
std::vector<TSection> SectionsOfScope(std::span<const TSection> sections, TSectionScope scope)
{
    std::vector<TSection> chosen;
    if (sections.empty()) {
        for (const TSectionDef& def : AllSections()) {
            if (def.scope == scope)
                chosen.push_back(def.id);
        }
    } else {
        for (TSection section : sections) {
            if (SectionDef(section).scope == scope)
                chosen.push_back(section);
        }
    }
    return chosen;
}

bool Contains(const std::vector<TSection>& sections, TSection section)
{
    return std::find(sections.begin(), sections.end(), section) != sections.end();
}

// The lists that go with the chosen sections; a load or save of every section also takes
// the lists kept on their own.
std::vector<TWordList> ListsOf(const std::vector<TSection>& sections, bool everySection)
{
    std::vector<TWordList> lists;
    for (const TWordListDef& def : AllWordLists()) {
        // A list tied to a section goes with that section. A list with no section goes only when
        // everySection is set, which happens when the caller passed no sections.
        if (def.section ? Contains(sections, *def.section) : everySection)
            lists.push_back(def.id);
    }
    return lists;
}

// These are the same two kinds the TSettings constructor handles in its second pass.
bool IsDependentDefault(const TOptionDef& def)
{
    return def.fallback.kind == TDefaultKind::ByDataFormat ||
           def.fallback.kind == TDefaultKind::TemplateTips;
}

// Reads the options of the sections from the document into settings; secrets are left to
// the caller. Defaults that follow other values are taken once everything else is read.
void ReadSections(const TIniDocument& document, const std::vector<TSection>& sections,
                  TSettings& settings)
{
    std::vector<TOption> dependent;
    for (TSection section : sections) {
        const QStringView sectionName = SectionDef(section).Name();
        for (const TOptionDef& def : SectionOptions(section)) {
            if (def.IsSecret())
                continue;
            std::optional<TOptionValue> value;
            if (const auto text = document.Value(sectionName, def.Key()))
                value = ParseStoredValue(def, *text);
            // A missing or unreadable key takes the default. Dependent defaults wait until the
            // end, so they see SaveDataType and OrderID as loaded, even when those come from a
            // later section.
            if (value)
                settings.SetValue(def.id, *value);
            else if (IsDependentDefault(def))
                dependent.push_back(def.id);
            else
                settings.SetValue(def.id, settings.DefaultValue(def.id));
        }
    }
    for (TOption option : dependent)
        settings.SetValue(option, settings.DefaultValue(option));
}

void WriteSections(TIniDocument& document, const std::vector<TSection>& sections,
                   const TSettings& settings)
{
    for (TSection section : sections) {
        const QStringView sectionName = SectionDef(section).Name();
        for (const TOptionDef& def : SectionOptions(section)) {
            // Read-only and secret options are never written. Keys of other sections already in
            // the document stay as they were read.
            if (def.IsReadOnly() || def.IsSecret())
                continue;
            document.SetValue(sectionName, def.Key(), settings.FormatValue(def.id));
        }
    }
}

// The name is joined onto the settings folder. Refusing separators, colons, "." and ".." and
// control characters keeps the path one folder below it, so "../x" and "a/b" are refused.
bool IsPlainFolderName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// Wraps an error together with the warnings gathered before it.
template <typename T>
TConfigResult<T> Failure(TError<TConfigError> error, const QStringList& warnings)
{
    TConfigResult<T> result(std::move(error));
    result.AddWarnings(warnings);
    return result;
}

TError<TConfigError> NotATemplateName(const QString& name)
{
    return Fail(TConfigError::Refused,
                QStringLiteral("'%1' is not a usable template name").arg(name));
}

// The failures of an operation that goes on after one: the last is the error, the earlier
// ones become warnings so that none is lost.
class TFailures
{
public:
    void Add(TError<TConfigError> error)
    {
        // For example, Add(A) followed by Add(B) leaves B as the error and A's text as a warning.
        if (m_last)
            m_warnings << m_last->text;
        m_last = std::move(error);
    }
    // Adds a warning without becoming the error.
    void Warn(const QString& warning) { m_warnings << warning; }

    TConfigResult<> Outcome() const
    {
        if (m_last)
            return Failure<void>(*m_last, m_warnings);
        TConfigResult<> result;
        result.AddWarnings(m_warnings);
        return result;
    }

private:
    std::optional<TError<TConfigError>> m_last;
    QStringList m_warnings;
};

} // namespace

QString SecretName(const TOptionDef& def)
{
    // The key under which the store holds a secret, in the form "Section/Key".
    return SectionDef(def.section).Name() + u'/' + def.Key();
}

// Every path derives from m_folder. secrets may be null, which Load and Save report.
TSettingsFile::TSettingsFile(const QString& dataFolder, std::shared_ptr<TSecretStore> secrets)
    : m_folder(QDir(dataFolder).filePath(kSettingsFolderName)), m_secrets(std::move(secrets))
{}

QString TSettingsFile::Folder() const
{
    return m_folder;
}

QString TSettingsFile::FilePath() const
{
    return QDir(m_folder).filePath(kSettingsFileName);
}

QString TSettingsFile::BackupPath() const
{
    return QDir(m_folder).filePath(kBackupFileName);
}

QString TSettingsFile::WordListPath(TWordList list) const
{
    return QDir(m_folder).filePath(WordListDef(list).FileName());
}

TConfigResult<> TSettingsFile::Load(TSettings& settings, std::span<const TSection> sections) const
{
    QStringList warnings;
    const std::vector<TSection> chosen = SectionsOfScope(sections, TSectionScope::Main);
    // read holds an error, an empty optional for a missing file, or the document.
    TResult<std::optional<TIniDocument>, TConfigError> read = ReadIniFile(FilePath());
    // If the rename fails, the original read error is returned and nothing is loaded. Otherwise
    // the load goes on as for a missing file, so every chosen option takes its default.
    if (!read && read.ErrorKind() == TConfigError::NotSettings) {
        // Kept, not overwritten by the next save: moved aside under a dated name first.
        const QString aside = Folder() + u"/settings_tb.unreadable-"_s +
                              QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s) +
                              u".ini"_s;
        if (!QFile::rename(FilePath(), aside))
            return read.Error();
        warnings << QStringLiteral("设置文件“%1”无法读取，已改名为“%2”保存，现在使用默认设置。")
                        .arg(QDir::toNativeSeparators(FilePath()), QDir::toNativeSeparators(aside));
        read = std::optional<TIniDocument>();
    }
    if (!read)
        return read.Error();
    const TIniDocument document = read.Value().value_or(TIniDocument());

    // loaded starts as a copy, so options outside the chosen sections, and secrets the store
    // cannot give, keep their current values.
    TSettings loaded = settings;
    ReadSections(document, chosen, loaded);

    for (TSection section : chosen) {
        for (const TOptionDef& def : SectionOptions(section)) {
            if (!def.IsSecret())
                continue;
            if (!m_secrets) {
                // The value in memory stays; a later save tries the store again.
                warnings << QStringLiteral("no secret store");
                continue;
            }
            const TResult<QString> stored = m_secrets->Read(SecretName(def));
            // A failed read becomes a warning and leaves that secret as it was.
            if (!stored) {
                warnings << stored.ErrorText();
                continue;
            }
            QString value = stored.Value();
            if (value.isEmpty()) {
                // An older file kept it in clear; the next save moves it to the store.
                value = document.Value(SectionDef(section).Name(), def.Key()).value_or(QString());
            }
            loaded.SetText(def.id, value);
        }
    }

    // A list that fails to load stops the whole load: settings stays untouched, and the warnings
    // so far go with the error.
    for (TWordList list : ListsOf(chosen, sections.empty())) {
        TResult<QStringList, TConfigError> lines = LoadWordList(WordListPath(list));
        if (!lines)
            return Failure<void>(lines.Error(), warnings);
        loaded.SetList(list, lines.Value());
    }
    // Only at this point are the caller's settings replaced.
    settings = loaded;
    TConfigResult<> result;
    result.AddWarnings(warnings);
    return result;
}

TConfigResult<> TSettingsFile::Save(const TSettings& settings,
                                    std::span<const TSection> sections) const
{
    // Failures are collected, so one failing secret or list does not stop the rest.
    TFailures failures;
    const std::vector<TSection> chosen = SectionsOfScope(sections, TSectionScope::Main);
    // A file that exists but cannot be read is not overwritten: it may hold what the user set.
    const TResult<std::optional<TIniDocument>, TConfigError> read = ReadIniFile(FilePath());
    if (!read)
        return read.Error();
    // A missing file starts from an empty document.
    TIniDocument document = read.Value().value_or(TIniDocument());

    WriteSections(document, chosen, settings);

    // Every secret option is visited, chosen or not, so clear-text secrets left in the file are
    // handled on every save.
    for (const TOptionDef& def : AllOptions()) {
        if (!def.IsSecret())
            continue;
        const QStringView sectionName = SectionDef(def.section).Name();
        const std::optional<QString> clear = document.Value(sectionName, def.Key());
        // Without a store nothing can be written, and continue keeps any clear-text key in the
        // file.
        if (!m_secrets) {
            failures.Add(Fail(TConfigError::Secrets,
                              QStringLiteral("no secret store for %1").arg(SecretName(def))));
            continue;
        }
        // A chosen secret is written from memory. If the write fails, the key stays in the file
        // and the next save tries again.
        if (Contains(chosen, def.section)) {
            if (const TStatus written = m_secrets->Write(SecretName(def), settings.Text(def.id));
                !written) {
                failures.Add(Fail(TConfigError::Secrets, written.ErrorText()));
                continue;
            }
        } else if (clear && !clear->isEmpty()) {
            // Moved out of an older file: taken by the store unless the store has its own.
            const TResult<QString> stored = m_secrets->Read(SecretName(def));
            if (!stored) {
                failures.Warn(stored.ErrorText());
                continue;
            }
            // The clear value is moved only when the store holds nothing. When the store already
            // has a value, the clear key is still removed below.
            if (stored.Value().isEmpty()) {
                if (const TStatus moved = m_secrets->Write(SecretName(def), *clear); !moved) {
                    failures.Warn(moved.ErrorText());
                    continue;
                }
            }
        }
        // Reached once the store holds the value or nothing needed moving, so the clear text
        // leaves the file.
        document.RemoveKey(sectionName, def.Key());
    }

    // If the file cannot be written, no list is saved, and earlier secret failures become
    // warnings.
    if (const TConfigStatus written = WriteIniFile(FilePath(), document); !written) {
        failures.Add(written.Error());
        return failures.Outcome();
    }

    // Every list is tried; each failure is added, and the last one becomes the error.
    for (TWordList list : ListsOf(chosen, sections.empty())) {
        if (const TConfigStatus saved = SaveWordList(WordListPath(list), settings.List(list));
            !saved)
            failures.Add(saved.Error());
    }
    return failures.Outcome();
}

TConfigStatus TSettingsFile::LoadList(TWordList list, TSettings& settings) const
{
    // Loads one list without touching the other lists or the options.
    TResult<QStringList, TConfigError> lines = LoadWordList(WordListPath(list));
    if (!lines)
        return lines.Error();
    settings.SetList(list, lines.Value());
    return {};
}

TConfigStatus TSettingsFile::SaveList(TWordList list, const TSettings& settings) const
{
    return SaveWordList(WordListPath(list), settings.List(list));
}

TConfigResult<QString> TSettingsFile::RestoreDefaults(TSettings& settings) const
{
    QStringList warnings;
    const QString file = FilePath();
    const QString backup = BackupPath();
    // With no file there is nothing to back up, and the previous backup stays.
    if (QFileInfo::exists(file)) {
        // rename() replaces the old backup in one step, so it is kept until the move has
        // succeeded.
        std::error_code code;
        // toStdU16String carries non-ASCII folder names intact into the filesystem path.
        std::filesystem::rename(std::filesystem::path(file.toStdU16String()),
                                std::filesystem::path(backup.toStdU16String()), code);
        if (code) {
            // This fails before any secret or setting has been touched.
            return Fail(TConfigError::BackupFailed, u"修改选项备份文件名失败，错误代码："_s +
                                                        QString::number(code.value()) + u" ("_s +
                                                        QString::fromLocal8Bit(code.message()) +
                                                        u")\r\n"_s + kRetryAdvice);
        }
    }

    for (const TOptionDef& def : AllOptions()) {
        // Without a store, secrets are left as they are.
        if (!def.IsSecret() || !m_secrets)
            continue;
        // Kept under a backup name, like the file; an unset secret leaves the old backup.
        const TResult<QString> value = m_secrets->Read(SecretName(def));
        if (!value) {
            warnings << value.ErrorText();
            continue;
        }
        if (value.Value().isEmpty())
            continue;
        TStatus moved = m_secrets->Write(SecretName(def) + kSecretBackupSuffix, value.Value());
        // The live secret is cleared only after its backup was written, so a failed backup leaves
        // it in place.
        if (moved)
            moved = m_secrets->Write(SecretName(def), QString());
        if (!moved)
            warnings << moved.ErrorText();
    }

    TSettings defaults;
    // The file is gone now, so every Main option takes its default. Lists are read from their
    // files as they stand, and a secret cleared above loads as empty text.
    const TConfigResult<> loaded = Load(defaults);
    warnings << loaded.Warnings();
    if (!loaded) {
        return Failure<QString>(
            Fail(loaded.ErrorKind(), kRestoreFailedText + u"\r\n"_s + loaded.ErrorText()),
            warnings);
    }
    // The caller's settings change only after a successful load. The result's value is the message
    // shown to the user.
    settings = defaults;
    TConfigResult<QString> result(
        u"还原成功，所有选项已经恢复到默认设置！原来的选项全部备份在："_s + u"\r\n"_s +
        QDir::toNativeSeparators(backup) + u"\r\n\r\n"_s + u"如果您需要查看原来的设置，只要把"_s +
        kBackupFileName + u"改成"_s + kSettingsFileName + u"，然后重启软件即可！"_s);
    result.AddWarnings(warnings);
    return result;
}

QStringList TSettingsFile::TemplateNames() const
{
    QStringList names;
    const QDir folder(m_folder);
    // A template is any subfolder holding its own settings file, listed in name order.
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo::exists(QDir(folder.filePath(name)).filePath(kSettingsFileName)))
            names << name;
    }
    return names;
}

TConfigStatus TSettingsFile::LoadTemplate(const QString& name, TSettings& settings) const
{
    if (!IsPlainFolderName(name))
        return NotATemplateName(name);
    const QDir folder(QDir(m_folder).filePath(name));
    const TResult<std::optional<TIniDocument>, TConfigError> read =
        ReadIniFile(folder.filePath(kSettingsFileName));
    if (!read)
        return read.Error();
    TSettings loaded = settings;
    // Only Template-scope options are read, and a missing file gives them their defaults. Main
    // options and word lists keep their current values.
    ReadSections(read.Value().value_or(TIniDocument()),
                 SectionsOfScope({}, TSectionScope::Template), loaded);
    for (int i = 0; i < kTemplateListCount; ++i) {
        const auto list = static_cast<TTemplateList>(i);
        TResult<QStringList, TConfigError> lines =
            LoadWordList(folder.filePath(TemplateListFileName(list)));
        // Every template list must load before settings is replaced.
        if (!lines)
            return lines.Error();
        loaded.SetTemplateList(list, lines.Value());
    }
    settings = loaded;
    return {};
}

TConfigStatus TSettingsFile::SaveTemplate(const QString& name, const TSettings& settings) const
{
    if (!IsPlainFolderName(name))
        return NotATemplateName(name);
    const QDir folder(QDir(m_folder).filePath(name));
    const QString path = folder.filePath(kSettingsFileName);
    // The existing file is read so that keys outside the template sections survive. An unreadable
    // file stops the save before anything is written.
    const TResult<std::optional<TIniDocument>, TConfigError> read = ReadIniFile(path);
    if (!read)
        return read.Error();
    TIniDocument document = read.Value().value_or(TIniDocument());
    WriteSections(document, SectionsOfScope({}, TSectionScope::Template), settings);
    if (TConfigStatus written = WriteIniFile(path, document); !written)
        return written;
    // The ini file is written before the lists. The first failing list stops the rest and leaves
    // the lists already saved as written.
    for (int i = 0; i < kTemplateListCount; ++i) {
        const auto list = static_cast<TTemplateList>(i);
        if (TConfigStatus saved = SaveWordList(folder.filePath(TemplateListFileName(list)),
                                               settings.TemplateList(list));
            !saved)
            return saved;
    }
    return {};
}

TConfigStatus TSettingsFile::DeleteTemplate(const QString& name) const
{
    if (!IsPlainFolderName(name))
        return NotATemplateName(name);
    QDir folder(QDir(m_folder).filePath(name));
    // Only the files a template is made of are removed. A missing one is skipped, and the first
    // that cannot be removed stops with an error.
    QStringList files{kSettingsFileName};
    for (int i = 0; i < kTemplateListCount; ++i)
        files << TemplateListFileName(static_cast<TTemplateList>(i));
    for (const QString& file : files) {
        const QString path = folder.filePath(file);
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return Fail(TConfigError::WriteFailed,
                        QStringLiteral("cannot delete %1").arg(QDir::toNativeSeparators(path)));
    }
    folder.rmdir(folder.absolutePath()); // only when nothing else is in it
    return {};
}

} // namespace shopharvest
