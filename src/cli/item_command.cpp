/*
 * Implements the item subcommand, which runs the item pipeline on one address with the data
 * folder's settings and shows what it produced, writing nothing to the data folder. RunItem wires
 * a TItemContext to an HTTP client, a property service, the usable description templates and
 * TShownRules. It also gives the context a scratch item store and image folders inside a
 * QTemporaryDir, then calls the pipeline's routine. TShownRules wraps the seller's rules and
 * records a TRuleEffect for each title rewrite, each range check, and each price or quantity rule
 * that returns a value. These effects are printed after the run, whether or not it succeeded. On
 * success the record's fields, its SKU lines as cut by ShownSkus, the images collected from the
 * log and the layout's CSV row are printed as text or as one JSON item event.
 */
#include "cli/commands.h"

#include <QRandomGenerator>
#include <QTime>
#include <QTemporaryDir>

#include "cli/cli_settings.h"
#include "engine/fetch_settings.h"
#include "engine/run_control.h"
#include "items/seller_rules.h"
#include "jobs/desc_template_store.h"
#include "jobs/item_pipeline.h"
#include "items/property_service.h"
#include "output/seller_tool_layout.h"
#include "rules/rule_warnings.h"
#include "rules/range_filter.h"
#include "rules/rule_random.h"
#include "sources/address_kind.h"
#include "store/item_store.h"
#include "support/pattern.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// One rule's effect on the record.
struct TRuleEffect
{
    // The effect's label, such as "title", "price", "sku quantity", or "filter " followed by the
    // filter's name.
    QString rule;
    QString before;
    QString after;
};

// The seller's rules, noting what each did to the item.
class TShownRules final : public TSellerRules
{
public:
    using TSellerRules::TSellerRules;

    // Both rewrites start from the same input title. before is the result of TItemRules alone and
    // after is the result of TSellerRules, so the pair shows what the seller's part changed. An
    // effect is recorded on every call, whether or not the title changed.
    QString RewriteTitle(TItemContext& item, const QString& title) override
    {
        const QString cleaned = TItemRules::RewriteTitle(item, title);
        const QString ruled = TSellerRules::RewriteTitle(item, title);
        effects.push_back({u"title"_s, cleaned, ruled});
        return ruled;
    }
    // Records every range check with the tested value and "skipped" or "kept"; the result is
    // returned unchanged.
    bool OutsideRange(const TItemContext& item, TItemFilter filter,
                      const TFilterValue& value) const override
    {
        const bool outside = TSellerRules::OutsideRange(item, filter, value);
        QString shown;
        // The filter value holds a count, an amount of money or a time; a time is shown as
        // yyyy-MM-dd HH:mm:ss.
        if (const qint64* count = std::get_if<qint64>(&value))
            shown = QString::number(*count);
        else if (const TMoney* amount = std::get_if<TMoney>(&value))
            shown = FormatMoney(*amount);
        else
            shown = std::get<QDateTime>(value).toString(u"yyyy-MM-dd HH:mm:ss");
        effects.push_back(
            {u"filter "_s + FilterName(filter), shown, outside ? u"skipped"_s : u"kept"_s});
        return outside;
    }
    std::optional<TMoney> PriceRule(const TItemContext& item, TRuleTarget target,
                                    TMoney price) const override
    {
        // An effect is recorded only when the rule returns a price; an empty result leaves no
        // entry.
        const std::optional<TMoney> ruled = TSellerRules::PriceRule(item, target, price);
        if (ruled)
            effects.push_back({target == TRuleTarget::Sku ? u"sku price"_s : u"price"_s,
                               FormatMoney(price), FormatMoney(*ruled)});
        return ruled;
    }
    std::optional<qint64> QuantityRule(const TItemContext& item, TRuleTarget target,
                                       qint64 quantity) const override
    {
        // As with prices, only a quantity the rule returns is recorded.
        const std::optional<qint64> ruled = TSellerRules::QuantityRule(item, target, quantity);
        if (ruled)
            effects.push_back({target == TRuleTarget::Sku ? u"sku quantity"_s : u"quantity"_s,
                               QString::number(quantity), QString::number(*ruled)});
        return ruled;
    }

    // Mutable because the const overrides append to it. It collects the effects of the whole run
    // and is read by RunItem after the routine.
    mutable std::vector<TRuleEffect> effects;
};

// The SKU lines of the record, each cut into its parts, and where they came from.
struct TShownSku
{
    QString price;
    QString quantity;
    QString merchantCode;
    QString pairs;
};

// Pulls each SKU line out of skuProps by the pattern price:quantity:code: followed by one or more
// pid:vid; pairs, then cuts the line at its colons. For example,
// "12.50:3:AB1:1627207:28320;20509:28315;" gives price 12.50, quantity 3, merchant code AB1 and
// pairs "1627207:28320;20509:28315;". The pairs keep their colons because section is taken from
// the fourth part onward. Text that does not match the pattern yields no entry.
std::vector<TShownSku> ShownSkus(const TItemRecord& record)
{
    std::vector<TShownSku> skus;
    for (const QString& line :
         ExtractPieces(record[TColumnField::skuProps],
                       u"(\\d+(?:\\.\\d+)?:\\d+:[^:]*:(?:-?\\d+:-?\\d+;)+)", u"$1")) {
        skus.push_back({line.section(u':', 0, 0), line.section(u':', 1, 1),
                        line.section(u':', 2, 2), line.section(u':', 3)});
    }
    return skus;
}

// Where the item's properties came from, in the words of the output.
QString PropertySource(TPropertyOrigin origin)
{
    // None gives an empty string; the text output checks for None before calling this.
    switch (origin) {
    case TPropertyOrigin::Page:
        return u"page"_s;
    case TPropertyOrigin::PropertyFile:
        return u"property file"_s;
    case TPropertyOrigin::Api:
        return u"open platform"_s;
    case TPropertyOrigin::None:
        break;
    }
    return {};
}

// The kind of an image, in the words of the output.
std::string ImageKindName(TImageKind kind)
{
    // A kind not listed here gives an empty string.
    switch (kind) {
    case TImageKind::Main:
        return "main";
    case TImageKind::Sale:
        return "swatch";
    case TImageKind::Description:
        return "description";
    case TImageKind::Wireless:
        return "wireless";
    }
    return {};
}

QString SkuSource(const TItemRecord& record)
{
    // The choice depends only on whether open-platform SKU text is held in the record's input.
    return record.input.ApiSkuText.isEmpty() ? u"page"_s : u"open platform"_s;
}

const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli item ADDRESS [--format 0-3] [--seed N]\n"
    "\n"
    "Reads one item as the item job does, with the settings of the data folder, and prints\n"
    "the fields of its record and the CSV row it would write; writes nothing. Each of the\n"
    "seller's rules that acted is shown with the value before and after it; the item's\n"
    "properties are read as a download reads them and shown with where they came from\n"
    "(page, property file or open platform). The images are fetched as a download fetches\n"
    "them, into a scratch folder that goes with the command, and listed by kind (main,\n"
    "swatch, description, wireless) with the address that answered. The item's log\n"
    "goes to stderr. --json prints the log lines and the result as objects.\n"
    "\n"
    "  --format N   the seller-tool layout: 0 seller assistant, 1 its older layout, 2 Paipai,\n"
    "               3 Alibaba (SaveDataType)\n"
    "  --seed N     the seed of the title shuffle and cut-down\n"
    "\n"
    "Exit status: 0 when the item was read, 1 when it could not be (the reason is printed).\n");

// Parses the address and options, loads the settings, reads the item once and prints the rule
// effects, then either the record or the failure.
int RunItem(TCliContext& context)
{
    QString address;
    std::optional<QString> format;
    std::optional<quint64> seed;
    TArgReader reader(context.args);
    while (reader.Next()) {
        const QString& arg = reader.Arg();
        QString value;
        if (arg == u"--format") {
            if (!reader.TakeValue(value))
                return context.UsageError(reader.ValueMissing());
            // Kept as text and applied only after the settings are loaded, so SetFromText can
            // check it as a SaveDataType value.
            format = value;
        } else if (arg == u"--seed") {
            bool ok = false;
            if (reader.TakeValue(value))
                seed = value.toULongLong(&ok);
            if (!ok)
                return context.UsageError(u"--seed needs a whole number"_s);
        } else if (arg.startsWith(u'-')) {
            return context.UsageError(u"unknown option '"_s + arg + u'\'');
        } else if (address.isEmpty()) {
            address = arg;
        } else {
            return context.UsageError(u"item takes one address"_s);
        }
    }
    if (address.isEmpty())
        return context.UsageError(u"item needs an address"_s);
    // The item attempt fetches the normalized link, while the error message quotes the raw
    // argument.
    const QString link = NormalizeAddress(address);
    if (!IsItemAddress(link))
        return context.UsageError(u"not an item address: "_s + address);

    TSettings settings;
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    if (format) {
        // --format overrides SaveDataType only in the settings held here; nothing in this command
        // saves them back.
        if (const TConfigStatus set = settings.SetFromText(TOption::SaveDataType, *format); !set)
            return context.UsageError(u"SaveDataType: "_s + set.ErrorText());
    }
    // Proxy settings are checked before any fetch, so a bad proxy fails the command before the
    // network is used.
    if (const QString problem = ProxySettingsProblem(settings); !problem.isEmpty()) {
        context.err << problem << '\n';
        return kExitFailed;
    }

    // Nothing of the data folder is touched: the image ledger and any file an item step
    // saves live in a folder that goes with the command.
    QTemporaryDir scratch;
    // The store's file lives in the scratch folder, which QTemporaryDir removes with its contents
    // when scratch goes out of scope.
    TItemStore store(scratch.filePath(u"scratch.db"_s));
    if (!scratch.isValid() || !store.Open()) {
        context.err << "cannot make a scratch folder for the item\n";
        return kExitFailed;
    }
    THttpClient client(FetchSettingsFrom(settings));
    TRunControl control;
    TItemAttempt attempt;
    attempt.link = link;
    attempt.title = u"待定"_s;
    // A run of a single item, so ordinal and total are both 1.
    attempt.ordinal = 1;
    attempt.total = 1;
    TItemRecord record;
    // Every line with its time in front, as a worker's log shows it in a run; the images kept
    // for the list after the record.
    std::vector<TWorkerLog> images;
    // Image events are kept for the list printed after the record. Every line is also printed at
    // once with the current time in front, with CRLF turned into LF.
    const auto log = [&context, &images](const TWorkerLog& line) {
        if (line.event == TWorkerEvent::ImageStored || line.event == TWorkerEvent::ImageFailed)
            images.push_back(line);
        const QString time = QTime::currentTime().toString(u"HH:mm:ss"_s);
        QString text = QString(time + WorkerLogText(line, TLogTarget::WorkerLog, time)).trimmed();
        text.replace(u"\r\n"_s, u"\n"_s);
        if (context.json)
            context.PrintJson({{"event", "worker"}, {"text", text.toStdString()}});
        else
            context.err << text << '\n';
    };
    // The images go into the scratch folder, which goes with the command.
    TItemContext item(client, control, log, store.Images(), settings, attempt, record,
                      {.main = scratch.filePath(u"images"_s),
                       .description = scratch.filePath(u"description"_s),
                       .wireless = scratch.filePath(u"wireless"_s)});
    // The properties as a run reads them: property files into the scratch folder, the open
    // platform with the options' pair when the settings use it (no spare pairs, no test).
    const QString server = settings.Text(TOption::PropFileServer);
    TOpenPlatformUse api;
    api.gateway = settings.Text(TOption::ApiGateway);
    // The key is trimmed, while the secret is taken exactly as stored.
    api.mainKey = {0, settings.Text(TOption::App_Key).trimmed(), settings.Text(TOption::App_Secret),
                   TAppKey::InUse};
    // The open platform is used only when the interface option is on and both the key and the
    // secret are non-empty.
    api.use = settings.Bool(TOption::IsTbInterface) && !api.mainKey.appKey.isEmpty() &&
              !api.mainKey.appSecret.isEmpty();
    TItemPropertyService properties(
        PropertyFileOptionsFrom(settings, scratch.filePath(u"ItemCatalog"_s), server),
        SalePropertyFileOptionsFrom(settings, scratch.filePath(u"ItemCatalog2"_s), server), api,
        nullptr);
    // The worker state starts from the same key and use flag as the service.
    TApiWorkerState apiState{api.mainKey, api.use};
    item.SetPropertyService(&properties, &apiState);
    // The batch-editing templates as a run uses them: those that cannot run are said and left out.
    QStringList templateProblems;
    // Template problems go to stderr as warnings even in JSON mode; the templates that cannot run
    // are left out of the list.
    const QList<TDescTemplate> templates = UsableDescTemplates(file, settings, templateProblems);
    for (const QString& problem : std::as_const(templateProblems))
        context.err << "warning: " << problem << '\n';
    // The context receives a pointer, so templates must outlive item; both live until RunItem
    // returns.
    item.SetDescTemplates(&templates);
    // Without --seed a random 64-bit seed is drawn, so the title shuffle can differ between runs;
    // passing --seed repeats a run's result.
    const auto rules = std::make_shared<TShownRules>(
        std::make_shared<TSeededRandom>(seed.value_or(QRandomGenerator::global()->generate64())));
    // The pipeline gets only the rules, and they are the same TShownRules whose effects are
    // printed below.
    const TItemPipeline pipeline = MakeItemPipeline({.rules = rules});
    for (const QString& warning : RuleWarnings(settings)) {
        if (context.json)
            context.PrintJson({{"event", "warning"}, {"text", warning.toStdString()}});
        else
            context.err << "warning: " << warning << '\n';
    }
    // A false result means the item could not be read, and attempt.message is then printed as the
    // reason.
    const bool read = pipeline.routine(item);
    const auto printEffects = [&context, &rules] {
        for (const TRuleEffect& effect : rules->effects) {
            if (context.json)
                context.PrintJson({{"event", "rule"},
                                   {"rule", effect.rule.toStdString()},
                                   {"before", effect.before.toStdString()},
                                   {"after", effect.after.toStdString()}});
            else
                context.out << "rule " << effect.rule << ": " << effect.before << " -> "
                            << effect.after << '\n';
        }
    };
    // Effects are printed before the failure check, so the rules that acted are shown even when
    // the item fails.
    printEffects();
    if (!read) {
        if (context.json)
            context.PrintJson({{"event", "failed"}, {"text", attempt.message.toStdString()}});
        else
            context.err << attempt.message << '\n';
        return kExitFailed;
    }

    // The row comes from the layouts built from the settings, with any --format already applied.
    const QString row = pipeline.layouts(settings)->Row(record);
    nlohmann::ordered_json imageList = nlohmann::ordered_json::array();
    // image.number carries the image kind, and image.detail the address that answered, as the
    // logged lines brought them.
    for (const TWorkerLog& image : images) {
        imageList.push_back({{"kind", ImageKindName(TImageKind(image.number))},
                             {"stored", image.event == TWorkerEvent::ImageStored},
                             {"address", image.detail.toStdString()}});
    }
    if (context.json) {
        nlohmann::ordered_json fields = nlohmann::ordered_json::object();
        // JSON lists every column field, empty ones included, keyed by the field definition's key.
        for (int i = 0; i < kColumnFieldCount; ++i) {
            const TColumnFieldDef& def = ColumnFieldDef(TColumnField(i));
            fields[QString::fromUtf16(def.key.data(), qsizetype(def.key.size())).toStdString()] =
                record[TColumnField(i)].toStdString();
        }
        nlohmann::ordered_json skus = nlohmann::ordered_json::array();
        for (const TShownSku& sku : ShownSkus(record)) {
            skus.push_back({{"price", sku.price.toStdString()},
                            {"quantity", sku.quantity.toStdString()},
                            {"merchant_code", sku.merchantCode.toStdString()},
                            {"properties", sku.pairs.toStdString()}});
        }
        context.PrintJson(
            {{"event", "item"},
             {"link", record.link.toStdString()},
             {"seller", record.input.sellerNick.toStdString()},
             {"fields", fields},
             {"skus", skus},
             {"sku_source", skus.empty() ? std::string() : SkuSource(record).toStdString()},
             {"property_source", PropertySource(record.work.PropertyOrigin).toStdString()},
             {"images", imageList},
             {"row", row.toStdString()}});
        return kExitDone;
    }
    context.out << "link: " << record.link << '\n';
    context.out << "seller: " << record.input.sellerNick << '\n';
    // The text output skips empty fields and cuts long ones. A 350-character value shows its first
    // 200 characters and "…", with newlines turned into spaces and carriage returns dropped.
    for (int i = 0; i < kColumnFieldCount; ++i) {
        const QString& value = record[TColumnField(i)];
        if (value.isEmpty())
            continue;
        const TColumnFieldDef& def = ColumnFieldDef(TColumnField(i));
        QString shown = value.size() > 200 ? value.left(200) + u"…" : value;
        shown.replace(u'\n', u' ').remove(u'\r');
        context.out << QString::fromUtf16(def.key.data(), qsizetype(def.key.size())) << ": "
                    << shown << '\n';
    }
    // Properties are shown only when the record names where they came from; input properties are
    // shown only when present.
    if (record.work.PropertyOrigin != TPropertyOrigin::None) {
        context.out << "properties (from the " << PropertySource(record.work.PropertyOrigin)
                    << "): " << record[TColumnField::cateProps] << '\n';
        if (!record[TColumnField::inputPids].isEmpty())
            context.out << "input properties (from the "
                        << PropertySource(record.work.PropertyOrigin)
                        << "): " << record[TColumnField::inputPids] << " = "
                        << record[TColumnField::inputValues] << '\n';
    }
    const std::vector<TShownSku> skus = ShownSkus(record);
    if (!skus.empty())
        context.out << "skus (" << skus.size() << ", from the " << SkuSource(record) << "):\n";
    for (const TShownSku& sku : skus) {
        context.out << "  " << sku.price << "  x" << sku.quantity << "  "
                    << (sku.merchantCode.isEmpty() ? u"-"_s : sku.merchantCode) << "  " << sku.pairs
                    << '\n';
    }
    // The image header appears only when at least one image event was logged.
    if (!images.empty())
        context.out << "images (" << images.size() << "):\n";
    for (const TWorkerLog& image : images) {
        context.out << "  " << QString::fromStdString(ImageKindName(TImageKind(image.number)))
                    << "  " << (image.event == TWorkerEvent::ImageStored ? "stored" : "failed")
                    << "  " << image.detail << '\n';
    }
    // The row is printed exactly as the layout returned it.
    context.out << "row: " << row;
    return kExitDone;
}

} // namespace

// Registers the command with its name, one-line summary, usage text and runner.
TCliCommand ItemCommand()
{
    return {QStringLiteral("item"), QStringLiteral("read one item and show its record and row"),
            kUsage, RunItem};
}

} // namespace shopharvest
