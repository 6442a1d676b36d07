/*
 * Implements the rules command, which runs given values through one of the seller's rules from the
 * data folder's settings and prints each value with its result. RunRules collects options and
 * positional values, takes the first value as the rule name, loads the settings and dispatches to
 * RunTitles, RunValues or RunRange. Each of these prints one line or JSON object per value through
 * Show. A refused value is reported through Refuse, yet the loop goes on with the rest, so one bad
 * value only changes the exit status.
 */
#include "cli/commands.h"

#include <QDateTime>

#include "cli/cli_settings.h"
#include "rules/range_filter.h"
#include "rules/rule_random.h"
#include "rules/title_rules.h"
#include "rules/value_rules.h"
#include "sources/list_extraction.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli rules title TEXT... [--seed N]\n"
    "       shopharvest-cli rules price|quantity VALUE... [--link ADDRESS]\n"
    "       shopharvest-cli rules range FILTER|RANGE VALUE...\n"
    "\n"
    "Applies the seller's rules of the data folder's settings to the given values and prints\n"
    "each value with its result, so that a rule can be tried before a run.\n"
    "\n"
    "  title      a page title through the not-download titles, the cleaning, the character\n"
    "             replacement, the shuffle and the cut-down (seed 1 unless --seed is given)\n"
    "  price      an item price through the price rule (PRICE)\n"
    "  quantity   an item quantity through the quantity rule (NUMBER)\n"
    "  range      a value through a range filter: FILTER is one of created, listed, modified,\n"
    "             delisted (values as 2024-05-06 08:30:00), sold, quantity, price; or a\n"
    "             RANGE text such as \">10 并且 <=20\", \"<5\" or \">=100 或者 <10\"\n"
    "\n"
    "  --link ADDRESS  the item's address, for rules that apply only to the listed items\n"
    "  --seed N        the seed of the shuffle and cut-down\n"
    "\n"
    "Exit status: 0 when every value was read, 1 when a rule or value was refused.\n");

// skipped marks a value that a rule dropped rather than changed; only the JSON output shows it.
struct TShown
{
    QString value;
    QString result;
    bool skipped = false;
};

void Show(const TCliContext& context, const QString& kind, const TShown& shown)
{
    if (context.json) {
        nlohmann::ordered_json event = {{"rule", kind.toStdString()},
                                        {"value", shown.value.toStdString()},
                                        {"result", shown.result.toStdString()}};
        if (shown.skipped)
            event["skipped"] = true;
        context.PrintJson(event);
    } else {
        context.out << shown.value << " -> " << shown.result << '\n';
    }
}

// Returns kExitFailed so that callers can record the status in one assignment and still go on with
// the next value.
int Refuse(const TCliContext& context, const QString& text)
{
    if (context.json)
        context.PrintJson({{"event", "failed"}, {"text", text.toStdString()}});
    else
        context.err << text << '\n';
    return kExitFailed;
}

// One generator serves every title in order, so a title's shuffle depends on the draws made for
// the titles before it. The same seed and the same list give the same output.
int RunTitles(TCliContext& context, const TSettings& settings, const QStringList& values,
              quint64 seed)
{
    TSeededRandom random(seed);
    for (const QString& value : values) {
        // The not-download check sees the raw title, before CleanPageTitle runs. The generator is
        // not passed to it, so a skipped title takes no draws.
        if (const QString hit = NotDownloadTitleHit(value, settings); !hit.isEmpty()) {
            Show(context, u"title"_s,
                 {value, u"跳过：标题中包含特定关键词“"_s + hit + u"”"_s, true});
            continue;
        }
        Show(context, u"title"_s,
             {value, ApplyTitleRules(CleanPageTitle(value), settings, random)});
    }
    return kExitDone;
}

int RunValues(TCliContext& context, const TSettings& settings, const QStringList& values,
              TValueRuleKind kind, const QString& link)
{
    // The rule is read once, before any value; a rule that cannot be read refuses the whole
    // command.
    const auto rule = ReadValueRule(settings, kind);
    if (!rule)
        return Refuse(context, rule.ErrorText());
    const bool price = kind == TValueRuleKind::Price;
    const QString name = price ? u"price"_s : u"quantity"_s;
    int status = kExitDone;
    for (const QString& value : values) {
        if (price) {
            const std::optional<TMoney> amount = ParseMoney(value);
            if (!amount) {
                status = Refuse(context, u"not a price: "_s + value);
                continue;
            }
            // Only a positive amount goes through the price rule. Zero or a negative amount, and a
            // rule that gives no value, print the amount unchanged.
            const std::optional<TMoney> ruled =
                amount->units > 0 ? rule.Value().Price(*amount, link) : std::nullopt;
            Show(context, name, {value, FormatMoney(ruled.value_or(*amount))});
            continue;
        }
        bool ok = false;
        // Surrounding spaces are allowed; a negative whole number such as -5 is accepted as a
        // quantity.
        const qint64 quantity = value.trimmed().toLongLong(&ok);
        if (!ok) {
            status = Refuse(context, u"not a quantity: "_s + value);
            continue;
        }
        const std::optional<qint64> ruled = rule.Value().Quantity(quantity, link);
        Show(context, name, {value, QString::number(ruled.value_or(quantity))});
    }
    return status;
}

// The first argument is tried as a filter name first and parsed as a range text only when it names
// no filter.
int RunRange(TCliContext& context, const TSettings& settings, const QStringList& args)
{
    if (args.size() < 2)
        return context.UsageError(u"rules range needs a filter or a range and values"_s);
    const std::optional<TItemFilter> filter = FilterFromName(args[0]);
    std::optional<TNumberRange> range;
    if (!filter) {
        auto parsed = ParseNumberRange(args[0]);
        if (!parsed)
            return Refuse(context, parsed.ErrorText());
        range = parsed.Value();
    }
    int status = kExitDone;
    for (const QString& value : args.mid(1)) {
        bool keeps = true;
        // Time filters take "yyyy-MM-dd HH:mm:ss" values; every other filter and every range text
        // takes a money value.
        if (filter && IsTimeFilter(*filter)) {
            const QDateTime time = QDateTime::fromString(value.trimmed(), u"yyyy-MM-dd HH:mm:ss");
            if (!time.isValid()) {
                status = Refuse(context, u"not a date and time (yyyy-MM-dd HH:mm:ss): "_s + value);
                continue;
            }
            keeps = FilterKeeps(settings, *filter, time);
        } else {
            const std::optional<TMoney> amount = ParseMoney(value);
            if (!amount) {
                status = Refuse(context, u"not a number: "_s + value);
                continue;
            }
            // A named filter is judged with the settings' range for that filter, a range text with
            // the parsed range itself.
            keeps = filter ? FilterKeeps(settings, *filter, *amount) : range->Keeps(*amount);
        }
        Show(context, u"range"_s, {value, keeps ? u"kept"_s : u"skipped"_s, !keeps});
    }
    return status;
}

// Options may appear anywhere. Only arguments starting with "--" count as options, so a value such
// as -5 stays a positional value.
int RunRules(TCliContext& context)
{
    QStringList values;
    QString link;
    quint64 seed = 1;
    TArgReader reader(context.args);
    while (reader.Next()) {
        const QString& arg = reader.Arg();
        if (arg == u"--link" || arg == u"--seed") {
            QString value;
            if (!reader.TakeValue(value))
                return context.UsageError(reader.ValueMissing());
            if (arg == u"--link") {
                link = value;
                continue;
            }
            bool ok = false;
            // The seed must parse as an unsigned whole number; a second --seed replaces the first.
            seed = value.toULongLong(&ok);
            if (!ok)
                return context.UsageError(u"--seed needs a whole number"_s);
        } else if (arg.startsWith(u"--")) {
            return context.UsageError(u"unknown option '"_s + arg + u'\'');
        } else {
            values.append(arg);
        }
    }
    // The rule name and at least one value are required, and this is checked before the settings
    // load.
    if (values.size() < 2)
        return context.UsageError(
            u"rules needs a rule (title, price, quantity, range) and values"_s);
    const QString rule = values.takeFirst();

    TSettings settings;
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    if (rule == u"title")
        return RunTitles(context, settings, values, seed);
    if (rule == u"price")
        return RunValues(context, settings, values, TValueRuleKind::Price, link);
    if (rule == u"quantity")
        return RunValues(context, settings, values, TValueRuleKind::Quantity, link);
    if (rule == u"range")
        return RunRange(context, settings, values);
    // An unknown rule name is reported only after the settings have loaded.
    return context.UsageError(u"unknown rule '"_s + rule + u"' (title, price, quantity, range)");
}

} // namespace

// Registers the rules command with its description, usage text and handler.
TCliCommand RulesCommand()
{
    return {QStringLiteral("rules"),
            QStringLiteral("try the seller's title, price, quantity and range rules on values"),
            kUsage, RunRules};
}

} // namespace shopharvest
