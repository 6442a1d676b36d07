/*
 * Runs the "settings" command of the command-line tool. RunSettings takes the action from the
 * first argument and passes the context to RunList, RunGet, RunSet, RunRestore or RunPath. Each
 * action checks its argument count first. Section and key names are resolved through
 * SectionArgument and OptionArgument, which return the usage-error status through an
 * out-parameter. Only after that is the settings file opened with the CLI's secret store and
 * loaded. Output is text lines, or JSON objects when context.json is set; secret options only ever
 * show whether they hold a value.
 */
#include "cli/cli_settings.h"
#include "cli/commands.h"

#include <optional>

#include <QDir>

#include "config/option_registry.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"

namespace shopharvest {

namespace {

using namespace Qt::StringLiterals;

// Help text that SettingsCommand hands to the command table. It repeats what the actions below
// check and print, so a change to either side must be made in both.
const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli settings list [SECTION]\n"
    "       shopharvest-cli settings get SECTION KEY\n"
    "       shopharvest-cli settings set SECTION KEY VALUE\n"
    "       shopharvest-cli settings restore\n"
    "       shopharvest-cli settings path\n\n"
    "Shows and changes the options of the settings file (settings/settings_tb.ini in the data\n"
    "folder). Section and key names are matched ignoring letter case. 'set' checks the value\n"
    "against the option's type and range and saves every option. 'restore' moves the file to\n"
    "settings/settings_bak_tb.ini and goes back to every default. Passwords, the login cookie\n"
    "and the App secret live in the desktop's secret service (without one, in the owner-only\n"
    "file settings/secrets.json, which 'path' names) and are shown only as set or not set.\n");

// nlohmann::json holds std::string, so every QString goes through here. toStdString encodes as
// UTF-8, which keeps Chinese captions intact.
std::string Std(const QString& text)
{
    return text.toStdString();
}

// A secret's value is never printed: an empty Text gives "(not set)" and anything else gives
// "(set)". Every other option is printed in its stored format through FormatValue.
QString ShownValue(const TSettings& settings, const TOptionDef& def)
{
    if (def.IsSecret())
        return settings.Text(def.id).isEmpty() ? u"(not set)"_s : u"(set)"_s;
    return settings.FormatValue(def.id);
}

// The object is ordered, so its keys print as section, key, type and then either secret/set or
// value/default. A secret never carries "value" or "default", so a script must check "secret"
// before it reads "value".
nlohmann::ordered_json OptionJson(const TSettings& settings, const TOptionDef& def)
{
    nlohmann::ordered_json object{{"section", Std(SectionDef(def.section).Name().toString())},
                                  {"key", Std(def.Key().toString())},
                                  {"type", Std(OptionTypeName(def.type).toString())}};
    if (def.IsSecret()) {
        object["secret"] = true;
        object["set"] = !settings.Text(def.id).isEmpty();
    } else {
        object["value"] = Std(settings.FormatValue(def.id));
        object["default"] = Std(FormatStoredValue(def, settings.DefaultValue(def.id)));
    }
    return object;
}

// The section of the main file named by the user, or a usage error.
std::optional<TSection> SectionArgument(const TCliContext& context, const QString& name,
                                        int& status)
{
    const std::optional<TSection> section = FindSection(name);
    if (!section) {
        // status receives UsageError's return value, so the caller can return it unchanged.
        status = context.UsageError(QStringLiteral("unknown section '%1'").arg(name));
        return std::nullopt;
    }
    // FindSection also knows the sections of the description-editing templates. Any scope other
    // than Main is refused so that list, get and set only touch the settings file.
    if (SectionDef(*section).scope != TSectionScope::Main) {
        status = context.UsageError(
            QStringLiteral("section '%1' belongs to a description-editing template, not to the "
                           "settings file")
                .arg(name));
        return std::nullopt;
    }
    return section;
}

// Resolves the section first, reusing its error, and then the key within it. status is written
// only on failure, which is why every caller sets it to kExitUsage beforehand.
std::optional<TOption> OptionArgument(const TCliContext& context, const QString& sectionName,
                                      const QString& key, int& status)
{
    const std::optional<TSection> section = SectionArgument(context, sectionName, status);
    if (!section)
        return std::nullopt;
    const std::optional<TOption> option = FindOption(*section, key);
    if (!option) {
        status = context.UsageError(
            QStringLiteral("section %1 has no key '%2'").arg(SectionDef(*section).Name(), key));
        return std::nullopt;
    }
    return option;
}

int RunList(TCliContext& context)
{
    // args[0] is "list", so two arguments mean that one section was named. Without a name, every
    // Main-scope section is listed in the order AllSections returns them.
    if (context.args.size() > 2)
        return context.UsageError(QStringLiteral("settings list takes at most one section"));
    std::vector<TSection> sections;
    if (context.args.size() == 2) {
        int status = kExitUsage;
        const auto section = SectionArgument(context, context.args[1], status);
        if (!section)
            return status;
        sections.push_back(*section);
    } else {
        for (const TSectionDef& def : AllSections()) {
            if (def.scope == TSectionScope::Main)
                sections.push_back(def.id);
        }
    }
    // The section names are checked above before this point, so a mistyped name never reads the
    // settings file.
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    TSettings settings;
    // A failed load ends with kExitFailed and prints nothing in this function.
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    for (TSection section : sections) {
        // Text mode prints an INI-like view: a "[Name]" header, key=value lines and a blank line
        // after each section. JSON mode prints one object per option with no headers, because each
        // object carries its own section.
        if (!context.json)
            context.out << '[' << SectionDef(section).Name() << "]\n";
        for (const TOptionDef& def : SectionOptions(section)) {
            if (context.json)
                context.PrintJson(OptionJson(settings, def));
            else
                context.out << def.Key() << '=' << ShownValue(settings, def) << '\n';
        }
        if (!context.json)
            context.out << '\n';
    }
    return kExitDone;
}

int RunGet(TCliContext& context)
{
    // The arguments are "get SECTION KEY", which makes three. Text mode prints only the shown
    // value, so a script can capture it directly.
    if (context.args.size() != 3)
        return context.UsageError(QStringLiteral("settings get needs SECTION KEY"));
    int status = kExitUsage;
    const auto option = OptionArgument(context, context.args[1], context.args[2], status);
    if (!option)
        return status;
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    TSettings settings;
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    const TOptionDef& def = OptionDef(*option);
    if (context.json)
        context.PrintJson(OptionJson(settings, def));
    else
        context.out << ShownValue(settings, def) << '\n';
    return kExitDone;
}

int RunSet(TCliContext& context)
{
    if (context.args.size() != 4)
        return context.UsageError(QStringLiteral("settings set needs SECTION KEY VALUE"));
    int status = kExitUsage;
    const auto option = OptionArgument(context, context.args[1], context.args[2], status);
    if (!option)
        return status;
    const TOptionDef& def = OptionDef(*option);
    // Read-only options are refused before any file is opened. The message names the option
    // through SecretName.
    if (def.IsReadOnly())
        return context.UsageError(QStringLiteral("%1 is read from the settings file but never "
                                                 "written; edit the file to change it")
                                      .arg(SecretName(def)));
    // Checked before anything is opened, so a bad value never touches the files.
    TSettings checked;
    // The value is parsed into a scratch TSettings first. A type or range error then becomes a
    // usage error while the real file is not yet loaded.
    if (const TConfigStatus set = checked.SetFromText(*option, context.args[3]); !set)
        return context.UsageError(set.ErrorText());

    const TSettingsFile file(context.home, OpenCliSecrets(context));
    TSettings settings;
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    // Only the checked value is copied into the loaded settings. Save then writes every option of
    // settings, not just this one.
    settings.SetValue(*option, checked.Value(*option));
    const TConfigResult<> saved = file.Save(settings);
    // Warnings are printed whether or not the save succeeded, and they come before the failure
    // text.
    PrintCliWarnings(context, saved.Warnings());
    if (!saved) {
        context.err << kSaveSettingsFailedText << '\n' << saved.ErrorText() << '\n';
        return kExitFailed;
    }
    if (context.json)
        context.PrintJson(OptionJson(settings, def));
    else
        context.out << SecretName(def) << '=' << ShownValue(settings, def) << '\n';
    return kExitDone;
}

int RunRestore(TCliContext& context)
{
    if (context.args.size() != 1)
        return context.UsageError(QStringLiteral("settings restore takes no arguments"));
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    TSettings settings;
    // RestoreDefaults fills settings and yields a message. On success the message is Value(), on
    // failure it is ErrorText(); either way it becomes the one line reported.
    const TConfigResult<QString> result = file.RestoreDefaults(settings);
    PrintCliWarnings(context, result.Warnings());
    const QString& message = result ? result.Value() : result.ErrorText();
    if (context.json) {
        // The JSON object always includes the backup path, even when the restore failed.
        context.PrintJson({{"restored", result.Ok()},
                           {"backup", Std(file.BackupPath())},
                           {"message", Std(message)}});
    } else {
        (result ? context.out : context.err) << message << '\n';
    }
    return result ? kExitDone : kExitFailed;
}

int RunPath(TCliContext& context)
{
    if (context.args.size() != 1)
        return context.UsageError(QStringLiteral("settings path takes no arguments"));
    // Only paths are needed here, so the settings file gets no secret store.
    const TSettingsFile file(context.home, nullptr);
    // Where the passwords live is part of where the settings are: the one place besides the
    // first stored secret that says it.
    QString reason;
    // The store is opened directly, with a callback that keeps the last warning it reports in
    // reason. That warning is shown later in the notice instead of being printed on its own.
    const std::shared_ptr<TSecretStore> secrets =
        OpenSecretStore(context.home, [&reason](const QString& warning) { reason = warning; });
    // When Describe() equals the secret file's native path, the secrets are kept in that file and
    // not in a desktop service.
    const bool inFile =
        secrets->Describe() == QDir::toNativeSeparators(SecretFilePath(context.home));
    // JSON names the settings file, backup, folder and secret store. Text mode prints only the
    // settings file path, one line that a script can read.
    if (context.json) {
        context.PrintJson({{"settings", Std(file.FilePath())},
                           {"backup", Std(file.BackupPath())},
                           {"folder", Std(file.Folder())},
                           {"secrets", Std(secrets->Describe())}});
    } else {
        context.out << file.FilePath() << '\n';
    }
    // The notice goes to err, so stdout still holds nothing but the path or the JSON.
    if (inFile)
        context.err << "shopharvest-cli: warning: " << SecretFileNotice(context.home, reason)
                    << '\n';
    return kExitDone;
}

int RunSettings(TCliContext& context)
{
    // The action match below is exact and case-sensitive: "List" is reported as an unknown action.
    if (context.args.isEmpty())
        return context.UsageError(
            QStringLiteral("settings needs one of list, get, set, restore, path"));
    const QString& action = context.args[0];
    if (action == u"list")
        return RunList(context);
    if (action == u"get")
        return RunGet(context);
    if (action == u"set")
        return RunSet(context);
    if (action == u"restore")
        return RunRestore(context);
    if (action == u"path")
        return RunPath(context);
    return context.UsageError(QStringLiteral("unknown settings action '%1'").arg(action));
}

} // namespace

// The command's name, its one-line summary, the usage text and the handler that the dispatcher
// calls with the remaining arguments.
TCliCommand SettingsCommand()
{
    return {QStringLiteral("settings"), QStringLiteral("show, change or restore the options"),
            kUsage, RunSettings};
}

} // namespace shopharvest
