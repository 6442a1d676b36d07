/*
 * Runs the "templates" command: it lists, adds, edits, reorders and deletes the
 * description-editing templates of the data folder, and "apply" runs a document through them.
 * RunTemplates checks the action and every argument before it opens anything. For add and edit,
 * ReadTemplateArgs parses the options into a TTemplateArgs of optional fields. Once the settings
 * and the TDescTemplateStore are loaded, ApplyTemplateArgs writes the given fields into the text
 * lists and flags that the template's mode reads, and the store saves the result.
 * ParseMode/ModeName and ParseFlags/FlagNames convert between names and values, and PrintTemplate
 * prints templates as tab-separated lines or JSON.
 */
#include "cli/commands.h"

#include <array>
#include <optional>

#include <QFile>

#include "cli/cli_settings.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "imaging/description_processing.h"
#include "jobs/desc_template_store.h"
#include "rules/desc_templates.h"
#include "support/pattern.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Help text given with TemplatesCommand. Its option, mode and switch names must match
// ReadTemplateArgs, kModeNames and ParseFlags.
const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli templates list\n"
    "       shopharvest-cli templates add --mode MODE [TEXTS] [SWITCHES]\n"
    "       shopharvest-cli templates edit FOLDER [--mode MODE] [TEXTS] [SWITCHES]\n"
    "       shopharvest-cli templates move FOLDER up|down\n"
    "       shopharvest-cli templates delete FOLDER\n"
    "       shopharvest-cli templates apply FILE [--title TEXT]\n"
    "\n"
    "Manages the description-editing templates of the data folder. They run on every item's\n"
    "description in ascending order; 'list' shows order, caption, folder and mode. A new\n"
    "template goes behind the others. 'move' swaps the order with the neighbour. Every change\n"
    "is saved at once. 'apply' prints the description document FILE (UTF-8) as a download\n"
    "would write it with the current clean-up options and templates, its images left where\n"
    "the document has them; --title fills 【标题】 (the other tokens stay empty).\n"
    "\n"
    "MODE: 0 or plain (replace a text), 1 or marker (replace what lies between a start and an\n"
    "end marker), 2 or cut (remove what precedes the start marker and what follows the end\n"
    "marker), 3 or add (add text in front and at the end), 4 or new (use a new description),\n"
    "5 or regex (regular-expression replacement; $1 ... in the replacement).\n"
    "\n"
    "TEXTS, by mode:\n"
    "  --find TEXT      mode 0: the text to find; mode 5: the pattern\n"
    "  --replace TEXT   modes 0, 1, 5: the replacement\n"
    "  --start TEXT     mode 1: the start marker; 2: the head marker; 3: the text in front\n"
    "  --end TEXT       mode 1: the end marker; 2: the tail marker; 3: the text at the end\n"
    "  --text TEXT      mode 4: the new description\n"
    "Texts may hold the tokens 【标题】 【链接】 【编号】 【旺旺】 【ShopId】 【userid】.\n"
    "\n"
    "SWITCHES, each a comma-separated list of case, width, spaces, breaks, keep (keep the\n"
    "marker; not for --find), or none:\n"
    "  --find-flags LIST   mode 0   --start-flags LIST, --end-flags LIST   modes 1, 2\n");

// Indexed by the integer value of TDescEditMode, so the order must follow the enum. ParseMode
// casts an index to a mode and ModeName indexes by mode: "cut" sits at index 2, so it parses to
// mode 2.
const char16_t* const kModeNames[kDescEditModeCount] = {u"plain", u"marker", u"cut",
                                                        u"add",   u"new",    u"regex"};

// Accepts either the decimal index or the name, both matched exactly. "5" and "regex" give mode 5,
// while "05" and "Regex" give nullopt.
std::optional<TDescEditMode> ParseMode(const QString& text)
{
    for (int i = 0; i < kDescEditModeCount; ++i) {
        if (text == QString::number(i) || text == QStringView(kModeNames[i]))
            return static_cast<TDescEditMode>(i);
    }
    return std::nullopt;
}

// "none" must stand alone and gives 0. Any other text is split on commas, each part is trimmed,
// and the flags are ORed together. "case, breaks" gives IgnoreCase|IgnoreBreaks. An empty text, an
// unknown name or "none" inside a list gives nullopt.
std::optional<TFuzzyFlags> ParseFlags(const QString& text, bool keepAllowed)
{
    static const std::pair<QStringView, TFuzzyFlag> kNames[] = {
        {u"case", IgnoreCase},     {u"width", IgnoreWidth}, {u"spaces", IgnoreSpaces},
        {u"breaks", IgnoreBreaks}, {u"keep", KeepMarker},
    };
    TFuzzyFlags flags = 0;
    if (text == u"none")
        return flags;
    for (const QString& name : text.split(u',')) {
        bool known = false;
        for (const auto& [flagName, flag] : kNames) {
            // When keepAllowed is false, "keep" never sets known, so "case,keep" for --find-flags
            // is rejected as a whole instead of silently dropping keep.
            if (name.trimmed() == flagName && (keepAllowed || flag != KeepMarker)) {
                flags |= flag;
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
    }
    return flags;
}

// The inverse of ParseFlags, with names in table order and bits outside the table not shown. 0
// prints "none", so the output can be passed back to ParseFlags.
QString FlagNames(TFuzzyFlags flags)
{
    static const std::pair<const char*, TFuzzyFlag> kNames[] = {
        {"case", IgnoreCase},     {"width", IgnoreWidth}, {"spaces", IgnoreSpaces},
        {"breaks", IgnoreBreaks}, {"keep", KeepMarker},
    };
    QStringList names;
    for (const auto& [name, flag] : kNames) {
        if (flags & flag)
            names << QString::fromLatin1(name);
    }
    return names.isEmpty() ? u"none"_s : names.join(u',');
}

// What the command line changes in a template; nothing set means the stored value stays.
struct TTemplateArgs
{
    // Absent means the stored mode stays. RunTemplates requires it for add.
    std::optional<TDescEditMode> mode;
    std::optional<QString> find, replace, start, end, text;
    std::optional<TFuzzyFlags> findFlags, startFlags, endFlags;
};

// Reads the options after the action (and its folder); a usage error sets status.
std::optional<TTemplateArgs> ReadTemplateArgs(const TCliContext& context, const QStringList& args,
                                              int& status)
{
    TTemplateArgs read;
    TArgReader reader(args);
    while (reader.Next()) {
        const QString arg = reader.Arg();
        // The option name picks the optional field that will take its value. --mode is the only
        // option outside both tables.
        std::optional<QString>* text = arg == u"--find"      ? &read.find
                                       : arg == u"--replace" ? &read.replace
                                       : arg == u"--start"   ? &read.start
                                       : arg == u"--end"     ? &read.end
                                       : arg == u"--text"    ? &read.text
                                                             : nullptr;
        std::optional<TFuzzyFlags>* flags = arg == u"--find-flags"    ? &read.findFlags
                                            : arg == u"--start-flags" ? &read.startFlags
                                            : arg == u"--end-flags"   ? &read.endFlags
                                                                      : nullptr;
        if (arg != u"--mode" && !text && !flags) {
            status = context.UsageError(u"unknown templates option '%1'"_s.arg(arg));
            return std::nullopt;
        }
        QString value;
        // Every option takes a value. A missing value ends with the reader's own message.
        if (!reader.TakeValue(value)) {
            status = context.UsageError(reader.ValueMissing());
            return std::nullopt;
        }
        // A repeated option overwrites the earlier one, so the last value given wins.
        if (text) {
            *text = value;
        } else if (flags) {
            *flags = ParseFlags(value, arg != u"--find-flags");
            if (!*flags) {
                status = context.UsageError(
                    u"%1 takes a list of case, width, spaces, breaks%2, or none"_s.arg(
                        arg, arg != u"--find-flags" ? u", keep"_s : QString()));
                return std::nullopt;
            }
        } else {
            read.mode = ParseMode(value);
            if (!read.mode) {
                status = context.UsageError(
                    u"--mode takes 0 to 5 or plain, marker, cut, add, new, regex"_s);
                return std::nullopt;
            }
        }
    }
    return read;
}

// The options given, put where the template's mode reads them.
void ApplyTemplateArgs(const TTemplateArgs& args, TDescTemplate& t)
{
    using L = TTemplateList;
    // The mode is set first, so the switch below distributes the texts by the new mode. An option
    // the mode does not read is ignored without a message: --text with mode plain changes nothing.
    if (args.mode)
        t.mode = *args.mode;
    // Writes only options that were given, so edit keeps every stored text that was not named.
    const auto set = [&t](const std::optional<QString>& value, L list) {
        if (value)
            t.SetText(list, *value);
    };
    switch (t.mode) {
    case TDescEditMode::PlainReplace:
        set(args.find, L::PT1ReplaceList);
        set(args.replace, L::PT2ReplaceList);
        t.plainFlags = args.findFlags.value_or(t.plainFlags);
        break;
    case TDescEditMode::MarkerReplace:
        set(args.start, L::TZ1ReplaceList);
        set(args.end, L::TZ2ReplaceList);
        set(args.replace, L::TZ3ReplaceList);
        t.startFlags = args.startFlags.value_or(t.startFlags);
        t.endFlags = args.endFlags.value_or(t.endFlags);
        break;
    // The cut mode takes --start-flags and --end-flags into its own headFlags and tailFlags. The
    // marker-mode fields stay as stored.
    case TDescEditMode::HeadTailCut:
        set(args.start, L::DelContent1List);
        set(args.end, L::DelContent2List);
        t.headFlags = args.startFlags.value_or(t.headFlags);
        t.tailFlags = args.endFlags.value_or(t.tailFlags);
        break;
    // The add and regex modes read no switches, so any switch lists given for them are dropped.
    case TDescEditMode::HeadTailAdd:
        set(args.start, L::AddContent1List);
        set(args.end, L::AddContent2List);
        break;
    case TDescEditMode::NewContent:
        set(args.text, L::NewContentList);
        break;
    case TDescEditMode::PatternReplace:
        set(args.find, L::ZZ1ReplaceList);
        set(args.replace, L::ZZ2ReplaceList);
        break;
    }
}

QString ModeName(TDescEditMode mode)
{
    const int index = static_cast<int>(mode);
    // A mode value at or above kDescEditModeCount prints as "unknown" instead of reading past the
    // table.
    return index < kDescEditModeCount ? QString::fromUtf16(kModeNames[index]) : u"unknown"_s;
}

// Text mode prints order, caption, folder and mode, separated by tabs, with the mode number and
// name joined by a space. JSON adds flag fields only for modes that read them; for the cut mode,
// startFlags and endFlags show headFlags and tailFlags.
void PrintTemplate(const TCliContext& context, const TDescTemplate& t)
{
    const int mode = static_cast<int>(t.mode);
    if (context.json) {
        nlohmann::ordered_json object{{"order", t.order},
                                      {"caption", t.caption.toStdString()},
                                      {"folder", t.folder.toStdString()},
                                      {"mode", mode},
                                      {"modeName", ModeName(t.mode).toStdString()}};
        if (t.mode == TDescEditMode::PlainReplace)
            object["findFlags"] = FlagNames(t.plainFlags).toStdString();
        if (t.mode == TDescEditMode::MarkerReplace || t.mode == TDescEditMode::HeadTailCut) {
            const bool marker = t.mode == TDescEditMode::MarkerReplace;
            object["startFlags"] = FlagNames(marker ? t.startFlags : t.headFlags).toStdString();
            object["endFlags"] = FlagNames(marker ? t.endFlags : t.tailFlags).toStdString();
        }
        context.PrintJson(object);
    } else {
        context.out << t.order << '\t' << t.caption << '\t' << t.folder << '\t' << mode << ' '
                    << ModeName(t.mode) << '\n';
    }
}

// Reports a failure that is not a usage error: one prefixed line on err and kExitFailed, with no
// usage text.
int Refuse(const TCliContext& context, const QString& text)
{
    context.err << "shopharvest-cli: " << text << '\n';
    return kExitFailed;
}

// The data folder's settings and templates; false after printing why they cannot be read.
bool OpenTemplates(const TCliContext& context, const TSettingsFile& file, TSettings& main,
                   TDescTemplateStore& store)
{
    // store was built over file and main, and its Load runs only after main has loaded. Problems
    // reported by Load are printed as warnings and never fail the command.
    if (!LoadCliSettings(context, file, main))
        return false;
    PrintCliWarnings(context, store.Load());
    return true;
}

// Prints a description document through the clean-up steps and the usable templates.
int ApplyTemplates(TCliContext& context, const QStringList& args)
{
    // args[0] must be the document; a leading '-' means it was left out.
    if (args.isEmpty() || args[0].startsWith(u'-'))
        return context.UsageError(u"templates apply needs a FILE"_s);
    TDescTokens tokens;
    // Only "--title TEXT" pairs may follow the document. A repeated --title overwrites the earlier
    // one, and the other tokens stay at their defaults.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] != u"--title" || i + 1 >= args.size())
            return context.UsageError(u"templates apply takes FILE and --title TEXT"_s);
        tokens.title = args[++i];
    }
    QFile document(args[0]);
    if (!document.open(QIODevice::ReadOnly))
        return Refuse(context, u"cannot read %1: %2"_s.arg(args[0], document.errorString()));
    // The document is decoded as UTF-8 whatever its real encoding.
    const QString text = QString::fromUtf8(document.readAll());

    const TSettingsFile file(context.home, OpenCliSecrets(context));
    TSettings settings;
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    QStringList problems;
    // Problems found while collecting the usable templates are printed as warnings, and the
    // document is still processed with the templates returned.
    const QList<TDescTemplate> templates = UsableDescTemplates(file, settings, problems);
    PrintCliWarnings(context, problems);
    TDescriptionHooks hooks;
    // The hook replaces the description with the templates' result only on success. On failure it
    // returns the error to ProcessDescriptionText and leaves the description unchanged.
    hooks.edit = [&templates, &tokens](QString& description) -> TStatus {
        TResult<QString> edited = ApplyDescTemplates(description, templates, tokens);
        if (!edited)
            return edited.Error();
        description = std::move(edited).Value();
        return {};
    };
    // A TPatternError raised while processing, for example from a regex template, is reported as
    // an ordinary failure instead of ending the program.
    try {
        const TResult<QString> processed = ProcessDescriptionText(text, settings, {}, hooks);
        if (!processed)
            return Refuse(context, processed.ErrorText());
        context.out << processed.Value() << '\n';
    } catch (const TPatternError& error) {
        return Refuse(context, QString::fromUtf8(error.what()));
    }
    return kExitDone;
}

int RunTemplates(TCliContext& context)
{
    if (context.args.isEmpty())
        return context.UsageError(u"templates needs one of list, add, edit, move, delete, apply"_s);
    const QString action = context.args[0];
    // apply has its own argument syntax and needs no store, so it is handled before the checks for
    // the other actions.
    if (action == u"apply")
        return ApplyTemplates(context, context.args.mid(1));
    const bool takesFolder = action == u"edit" || action == u"move" || action == u"delete";
    if (action != u"list" && action != u"add" && !takesFolder)
        return context.UsageError(u"unknown templates action '%1'"_s.arg(action));
    // edit, move and delete need FOLDER as the second argument. A value starting with '-' is
    // treated as a missing folder, not as a folder name.
    if (takesFolder && (context.args.size() < 2 || context.args[1].startsWith(u'-')))
        return context.UsageError(
            u"templates %1 needs a FOLDER (see templates list)"_s.arg(action));
    const QString folder = takesFolder ? context.args[1] : QString();
    const QStringList rest = context.args.mid(takesFolder ? 2 : 1);

    // Arguments are read whole before anything is opened, so a usage error touches no file.
    std::optional<TTemplateArgs> templateArgs;
    if (action == u"list" && !rest.isEmpty())
        return context.UsageError(u"templates list takes no arguments"_s);
    // delete takes nothing after FOLDER. move takes exactly one word, up or down, so rest[0] is
    // known to be one of them further below.
    if ((action == u"delete" && !rest.isEmpty()) ||
        (action == u"move" && (rest.size() != 1 || (rest[0] != u"up" && rest[0] != u"down"))))
        return context.UsageError(action == u"move" ? u"templates move needs FOLDER up|down"_s
                                                    : u"templates delete takes only FOLDER"_s);
    if (action == u"add" || action == u"edit") {
        int status = kExitUsage;
        templateArgs = ReadTemplateArgs(context, rest, status);
        if (!templateArgs)
            return status;
        // add requires --mode because it starts from a default-constructed template. edit without
        // --mode keeps the stored mode.
        if (action == u"add" && !templateArgs->mode)
            return context.UsageError(u"templates add needs --mode"_s);
    }

    const TSettingsFile file(context.home, OpenCliSecrets(context));
    TSettings main;
    // The store is constructed over file and main before either is loaded; OpenTemplates then
    // loads them in the order the store needs.
    TDescTemplateStore store(file, main);
    if (!OpenTemplates(context, file, main, store))
        return kExitFailed;

    if (action == u"list") {
        for (const TDescTemplate& t : store.Templates())
            PrintTemplate(context, t);
        return kExitDone;
    }
    if (action == u"add" || action == u"edit") {
        // For add, t starts default-constructed. For edit, it is a copy of the stored template, so
        // fields the command line leaves out keep their values.
        TDescTemplate t;
        if (action == u"edit") {
            const TDescTemplate* stored = store.Find(folder);
            if (!stored)
                return Refuse(context, u"there is no description template '%1'"_s.arg(folder));
            t = *stored;
        }
        ApplyTemplateArgs(*templateArgs, t);
        // Prints what the store returns and not t, so any fields the store fills in during Add or
        // Edit show in the output.
        const TResult<TDescTemplate> saved = action == u"add" ? store.Add(t) : store.Edit(t);
        if (!saved)
            return Refuse(context, saved.ErrorText());
        PrintTemplate(context, saved.Value());
        return kExitDone;
    }
    // The action here is delete or move. The direction comes from rest[0], which was checked above
    // to be up or down.
    const TStatus changed = action == u"delete" ? store.Delete(folder)
                            : rest[0] == u"up"  ? store.MoveUp(folder)
                                                : store.MoveDown(folder);
    if (!changed)
        return Refuse(context, changed.ErrorText());
    // After a change the whole list is printed, so the new order or the gap left by a deletion is
    // visible.
    for (const TDescTemplate& t : store.Templates())
        PrintTemplate(context, t);
    return kExitDone;
}

} // namespace

// The command's name, summary, usage text and handler for the command table.
TCliCommand TemplatesCommand()
{
    return {u"templates"_s, u"list, add, change, reorder or delete the description templates"_s,
            kUsage, RunTemplates};
}

} // namespace shopharvest
