/*
 * Builds and cleans an item's SKU and sale-property columns. A SKU line is
 * "price:quantity:merchantcode:pid:vid;pid:vid;…". Lines come either from skuProps as the open
 * platform filled it or from the page's skuMap. BuildSkuList trims, reorders, reprices and sets
 * quantities on them in a set order before writing skuProps, the item price and the description's
 * price token. ReadPageSkuPrices and ReadDetailSkuStock fill TSaleMap maps of the kind
 * BuildSkuList reads from record.work, keyed by pair lists. The sale-property-file helpers read
 * the category file into a TSalePropertyList and value names. ApplySalePropertyFileAliases and
 * FixSalePropertyValues then move, drop and shorten alias, custom and memo entries, changing
 * cateProps and skuProps with them.
 */
#include "items/sale_properties.h"

#include <cmath>
#include <map>

#include <QStringEncoder>

#include "config/settings.h"
#include "items/item_record.h"
#include "support/balanced_block.h"
#include "support/json_reader.h"
#include "support/pattern.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;
using F = TColumnField;
using TJson = nlohmann::ordered_json;

namespace {

// Pairs of this property lead a SKU's pairs in NormaliseSkuOrder and are the colours ColoursOf
// counts.
constexpr QStringView kColourPid = u"1627207";
// NormaliseSkuOrder moves pairs of this property to the end.
constexpr QStringView kLastPid = u"20525";

// A quote as a script writes it, or as an attribute holding the script writes it.
constexpr QStringView kQuote = u"(?:\"|&quot;)";

// The first value of a quoted member, quoted or not: "name":"12.50", &quot;name&quot;: 12.
QString MemberValue(QStringView object, QStringView name, QStringView valuePattern)
{
    // kFirstOnly gives only the first match, and an empty string when the member is absent.
    const QString pattern =
        kQuote + name + kQuote + u"\\s*:\\s*" + kQuote + u"?\\s*(" + valuePattern + u')';
    return ExtractByPattern(object, pattern, u"$1", kFirstOnly);
}

// Where the property pairs of a SKU line start: behind price, quantity and merchant code; 0
// for a bare pair list (a map key).
qsizetype PairsStart(QStringView entry)
{
    // For example, "12.50:3:AB:1627207:28320;" has colours at 5, 7 and 10, so the pairs start at
    // 11. A line with fewer than three colons gives its size, which means no pairs.
    if (MatchesPattern(entry, u"^(-?\\d+:-?\\d+;)+$"))
        return 0;
    qsizetype at = -1;
    for (int colon = 0; colon < 3; ++colon) {
        at = entry.indexOf(u':', at + 1);
        if (at < 0)
            return entry.size();
    }
    return at + 1;
}

// The ";"-separated pieces of a SKU's pairs or of a property string ("pid:vid:text;"), each
// keeping its ";".
QStringList PairsOf(QStringView pairs)
{
    QStringList list;
    // Empty pieces are skipped, so ";;" yields nothing; each piece gets its ";" back.
    for (QStringView pair : pairs.split(u';', Qt::SkipEmptyParts))
        list.append(pair.toString() + u';');
    return list;
}

QString PidOf(QStringView pair)
{
    // A piece without a colon has no pid.
    const qsizetype colon = pair.indexOf(u':');
    return colon < 0 ? QString() : pair.left(colon).toString();
}

struct TSkuLine
{
    QString price;
    QString quantity;
    // rest keeps its leading ":" so JoinLine rebuilds the line unchanged.
    QString rest; // ":" merchant code ":" pairs
};

std::optional<TSkuLine> SplitLine(const QString& entry)
{
    const qsizetype first = entry.indexOf(u':');
    // A line with fewer than two colons gives nothing, so SetPrice and SetQuantity leave it as it
    // is.
    if (first < 0)
        return std::nullopt;
    const qsizetype second = entry.indexOf(u':', first + 1);
    if (second < 0)
        return std::nullopt;
    // For example, "12.50:3:AB:1:2;" splits into "12.50", "3" and ":AB:1:2;".
    return TSkuLine{entry.left(first), entry.mid(first + 1, second - first - 1), entry.mid(second)};
}

QString JoinLine(const TSkuLine& line)
{
    return line.price + u':' + line.quantity + line.rest;
}

std::optional<TMoney> LinePrice(const QString& entry)
{
    const std::optional<TSkuLine> line = SplitLine(entry);
    return line ? ParseMoney(line->price) : std::nullopt;
}

std::optional<qint64> LineQuantity(const QString& entry)
{
    const std::optional<TSkuLine> line = SplitLine(entry);
    // An empty or non-numeric quantity gives nothing, and callers pick the meaning with value_or.
    // The sold-out filters use -1, which keeps such a line. SkuPriceExtreme's in-stock filter uses
    // 0, which skips it.
    if (!line || line->quantity.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 quantity = line->quantity.toLongLong(&ok);
    return ok ? std::optional<qint64>(quantity) : std::nullopt;
}

// Whole cents with two decimals, as item pages write prices (a map that states only cents).
QString CentsText(TMoney amount)
{
    // A hundred units make a cent here, as in ScaleByThousandths. For -5 cents, truncating
    // division gives whole 0 and part 5, and the added sign yields "-0.05". For -105 cents the
    // result is "-1.05".
    const qint64 cents = RoundToCent(amount).units / 100;
    const qint64 whole = cents / 100;
    const qint64 part = std::abs(cents % 100);
    return (cents < 0 && whole == 0 ? u"-"_s : QString()) + QString::number(whole) + u'.' +
           QString::number(part).rightJustified(2, u'0');
}

void SetPrice(QString& entry, const QString& price)
{
    if (std::optional<TSkuLine> line = SplitLine(entry)) {
        line->price = price;
        entry = JoinLine(*line);
    }
}

void SetQuantity(QString& entry, const QString& quantity)
{
    if (std::optional<TSkuLine> line = SplitLine(entry)) {
        line->quantity = quantity;
        entry = JoinLine(*line);
    }
}

// Amount times ratio / 1000, rounded half up at the cent (amounts are not negative).
TMoney ScaleByThousandths(TMoney amount, qint64 thousandths)
{
    // For example, 12.34 (123400 units) at 800 thousandths: (98720000 + 50000) / 100000 = 987
    // cents, that is 9.87.
    const qint64 cents = (amount.units * thousandths + 50 * 1000) / (100 * 1000);
    return TMoney::FromUnits(cents * 100);
}

// The ratio map / entry in thousandths, or nothing when the entry's price is 0 or unreadable.
std::optional<qint64> RatioThousandths(TMoney mapPrice, TMoney entryPrice)
{
    // A zero or negative entry price gives no ratio, which also keeps the division from seeing
    // zero.
    if (entryPrice.units <= 0)
        return std::nullopt;
    // For example, a map price of 8.00 over an entry price of 10.00 gives 800.
    return qint64(std::llround(static_cast<long double>(mapPrice.units) * 1000.0L /
                               static_cast<long double>(entryPrice.units)));
}

QString WithoutCustomPairs(QString key)
{
    // Removes pairs whose pid and vid both carry a minus sign, so keys match SKUs whatever custom
    // values they hold.
    return ReplaceByPattern(key, u"-\\d+:-\\d+;", u"", false);
}

// The page's prices by the detail document: one ratio for all SKUs when two SKUs of different
// prices agree on it, else each SKU found in the map gets the map's price and, unless the
// SKUs came from the open-platform interface with direct prices, sold-out SKUs are dropped.
void ApplyPagePrices(QStringList& entries, const TSaleMap& prices, bool apiSkus)
{
    // The scan runs from the last entry back, and within each entry over matching map keys from
    // the last back. The first usable ratio is stored, and a second one found at other prices ends
    // the scan.
    std::optional<qint64> first;
    std::optional<qint64> second;
    TMoney firstMap;
    TMoney firstEntry;
    for (qsizetype e = entries.size() - 1; e >= 0 && !second; --e) {
        for (qsizetype k = prices.Count() - 1; k >= 0; --k) {
            if (!HoldsPairs(entries[e], prices.Keys()[k]))
                continue;
            const std::optional<TMoney> mapPrice = ParseMoney(prices.Values()[k].trimmed());
            const std::optional<TMoney> entryPrice = LinePrice(entries[e]);
            if (!mapPrice || !entryPrice)
                continue;
            const std::optional<qint64> ratio = RatioThousandths(*mapPrice, *entryPrice);
            if (!ratio)
                continue;
            if (!first) {
                first = ratio;
                firstMap = *mapPrice;
                firstEntry = *entryPrice;
            } else if (*mapPrice != firstMap || *entryPrice != firstEntry) {
                second = ratio;
                break;
            }
        }
    }
    // For example, entries at 10.00 and 20.00 with map prices 8.00 and 16.00 both give 800, so
    // every readable line is scaled by 0.8. This includes lines the map does not name and sold-out
    // lines.
    if (first && second && *first == *second) {
        for (QString& entry : entries) {
            if (const std::optional<TMoney> price = LinePrice(entry))
                SetPrice(entry, FormatMoney(ScaleByThousandths(*price, *first)));
        }
        return;
    }
    QStringList kept;
    for (QString entry : entries) {
        // Lines with quantity 0 are dropped here unless the SKUs came from the interface and the
        // map has direct prices. Unreadable quantities count as -1 and are kept.
        if (!(apiSkus && prices.directPrice) && LineQuantity(entry).value_or(-1) == 0)
            continue;
        // Keys are tried from the last, so the last matching key gives the price. Its text is
        // written as it stands, only trimmed.
        for (qsizetype k = prices.Count() - 1; k >= 0; --k) {
            if (HoldsPairs(entry, prices.Keys()[k])) {
                SetPrice(entry, prices.Values()[k].trimmed());
                break;
            }
        }
        kept.append(entry);
    }
    entries = kept;
}

// The colours of the item in order: those of the item properties, else those of the SKUs.
QStringList ColoursOf(const QString& cateProps, const QStringList& entries)
{
    // Colours come from cateProps when it has any, else from the SKU pairs, each kept once in
    // first-seen order.
    QStringList colours = ExtractPieces(cateProps, u"(1627207:-?\\d+;)", u"$1");
    if (!colours.isEmpty())
        return colours;
    for (const QString& entry : entries) {
        for (const QString& pair : PairsOf(QStringView(entry).mid(PairsStart(entry)))) {
            if (PidOf(pair) == kColourPid && !colours.contains(pair))
                colours.append(pair);
        }
    }
    return colours;
}

QString PriceOfObject(QStringView object)
{
    // A price member wins. Otherwise priceCent is read as cents: 1250 gives 125000 units, which
    // CentsText writes as "12.50".
    const QString price = MemberValue(object, u"price", u"\\d+(?:\\.\\d+)?");
    if (!price.isEmpty())
        return price;
    const QString cents = MemberValue(object, u"priceCent", u"\\d+");
    bool ok = false;
    const qint64 value = cents.toLongLong(&ok);
    return ok ? CentsText(TMoney::FromUnits(value * 100)) : QString();
}

// The skuMap objects of a text: (pairs, object body) in document order.
QList<std::pair<QString, QString>> SkuObjects(QStringView text)
{
    QList<std::pair<QString, QString>> objects;
    // The key is a quoted pair list, optionally led by ";", followed by an object with no nested
    // braces. Objects holding nested braces are not matched. Key and body are joined with a tab
    // and split again.
    const QString pattern =
        kQuote + u";?((?:-?\\d+:-?\\d+;)+)" + kQuote + u"\\s*:\\s*\\{([^{}]*)\\}";
    const QStringList pieces = ExtractPieces(text, pattern, u"$1\t$2");
    for (const QString& piece : pieces) {
        const qsizetype tab = piece.indexOf(u'\t');
        objects.append({piece.left(tab), piece.mid(tab + 1)});
    }
    return objects;
}

// The "pid:vid" of a property entry.
QString PairOfEntry(QStringView entry)
{
    // For example, "1627207:28320:Red;" and "1627207:28320;" both give "1627207:28320". An entry
    // that does not start with a pair gives an empty string.
    return ExtractByPattern(entry, u"^(-?\\d+:-?\\d+)(?::|;|$)", u"$1", kFirstOnly);
}

void DropEntries(QString& text, const std::function<bool(const QString& entry)>& drop)
{
    // Kept entries stay in order and keep their ";".
    QString kept;
    for (const QString& entry : PairsOf(text)) {
        if (!drop(entry))
            kept += entry;
    }
    text = kept;
}

// Every occurrence of the pair "pid:vid;" at a pair boundary replaced.
QString ReplacePair(const QString& text, QStringView oldPair, QStringView newPair)
{
    QString out;
    const QString find = oldPair + u';';
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(find, from);
        if (at < 0)
            break;
        // A match counts only at the start or after ";" or ":". For example, replacing "1:2" by
        // "1:-1001" in "5.00:3::1:2;11:2;" changes the pair after "::" but not the "1:2;" inside
        // "11:2;".
        const bool boundary = at == 0 || text[at - 1] == u';' || text[at - 1] == u':';
        out += QStringView(text).mid(from, at - from);
        out += boundary ? newPair + u';' : find;
        from = at + find.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

// The SKU lines of skuProps with every pair of the property dropped (a line left without
// pairs is dropped).
QString DropSkuPairs(const QString& skuProps, const std::function<bool(const QString& pair)>& drop)
{
    // Only text in the SKU line shape is taken: a price, a digit quantity, a merchant code without
    // colons, then pairs.
    const QStringList lines =
        ExtractPieces(skuProps, u"(\\d+(?:\\.\\d+)?:\\d+:[^:]*:(?:-?\\d+:-?\\d+;)+)", u"$1");
    QString out;
    for (const QString& line : lines) {
        const qsizetype start = PairsStart(line);
        QString pairs;
        for (const QString& pair : PairsOf(QStringView(line).mid(start))) {
            if (!drop(pair))
                pairs += pair;
        }
        // A line that loses all its pairs is left out.
        if (!pairs.isEmpty())
            out += line.left(start) + pairs;
    }
    return out;
}

const TSaleAllowInfo* FindSaleProperty(const TSalePropertyList& list, QStringView pid)
{
    // The first entry with the pid wins; null means the file does not list the property.
    for (const TSaleAllowInfo& info : list) {
        if (info.propertyId == pid)
            return &info;
    }
    return nullptr;
}

} // namespace

QString NormaliseSkuOrder(const QString& entry)
{
    // For example, "9.90:5::20525:1;1627207:2;3:4;" becomes "9.90:5::1627207:2;3:4;20525:1;". A
    // bare pair list (a map key) is reordered the same way.
    const qsizetype start = PairsStart(entry);
    const QStringList pairs = PairsOf(QStringView(entry).mid(start));
    if (pairs.isEmpty())
        return entry;
    QString colours;
    QString middle;
    QString last;
    for (const QString& pair : pairs) {
        const QString pid = PidOf(pair);
        (pid == kColourPid ? colours : pid == kLastPid ? last : middle) += pair;
    }
    return entry.left(start) + colours + middle + last;
}

bool HoldsPairs(QStringView entry, QStringView key)
{
    // An empty key never matches.
    if (key.isEmpty())
        return false;
    // Every occurrence is tried. For key "1:2;" in "11:2;1:2;", the hit at 1 follows a digit and
    // is rejected, and the hit at 5 follows ";" and counts.
    for (qsizetype at = entry.indexOf(key); at >= 0; at = entry.indexOf(key, at + 1)) {
        if (at == 0 || entry[at - 1] == u';' || entry[at - 1] == u':')
            return true;
    }
    return false;
}

QStringList PageSkuEntries(QStringView page, bool withStock)
{
    // The valItemInfo block is used when it holds a skuMap; otherwise the skuMap block is looked
    // up directly.
    QString block = ExtractBalanced(page, u"valItemInfo", u"{", u"}", 1, false);
    if (!block.contains(u"skuMap"))
        block = ExtractBalanced(page, u"skuMap", u"{", u"}", 1, false);
    QStringList entries;
    for (const auto& [pairs, object] : SkuObjects(block)) {
        const QString price = PriceOfObject(object);
        // SKU objects without a readable price are skipped.
        if (price.isEmpty())
            continue;
        // A "0" written here counts as sold out for later filters unless a stock map or a set
        // quantity replaces it.
        QString stock = u"0"_s;
        if (withStock) {
            const QString found = MemberValue(object, u"stock", u"\\d+");
            if (!found.isEmpty())
                stock = found;
        }
        // The line gets an empty merchant code, the same shape as the interface's skuProps lines.
        entries.append(price + u':' + stock + u"::" + pairs);
    }
    return entries;
}

void ReadDetailSkuStock(QStringView detail, TSaleMap& stock)
{
    // Stock counts may be quoted or bare numbers; custom pairs are cut from each key, and keys
    // without pairs or count are left out.
    const QString block = ExtractBalanced(detail, u"\"sku\"", u"{", u"}", 1, false);
    for (const auto& [pairs, object] : SkuObjects(block)) {
        const QString count =
            ExtractByPattern(object, u"\"stock\"\\s*:\\s*\"?(\\d+)", u"$1", kFirstOnly);
        const QString key = WithoutCustomPairs(pairs);
        if (!count.isEmpty() && !key.isEmpty())
            stock.Add(key, count);
    }
    // Keys are normalised once, after all are added.
    stock.NormaliseKeys();
}

TStatus ReadPageSkuPrices(QStringView page, QStringView detail, QStringView apiSkuText,
                          TSaleMap& prices)
{
    // Three sources are used: promotion data when the detail has asyncViewer or PostageFee
    // (directPrice false), one priceInfo price when the page has no skuMap, and per-SKU priceInfo
    // prices found by SKU id (both directPrice true).
    if (detail.contains(u"asyncViewer") || detail.contains(u"PostageFee")) {
        const QString promo = ExtractBalanced(detail, u"PromoData", u"{", u"}", 1, false);
        const TResult<TJson, TJsonError> json = ParseJson(promo, u"宝贝详情数据的促销价格");
        // Only a too-deep document fails the step; any other parse error just yields no promotion
        // prices.
        if (!json && json.ErrorKind() == TJsonError::TooDeep)
            return Fail(json.ErrorText());
        QString defaultPrice;
        bool added = false;
        if (json && json.Value().is_object()) {
            for (const auto& [name, value] : json.Value().items()) {
                if (!value.is_array())
                    continue;
                QString price;
                // Each array gives the first element's string price, if any.
                for (const TJson& element : value) {
                    if (element.is_object() && element.contains("price") &&
                        element["price"].is_string()) {
                        price = QString::fromStdString(element["price"].get<std::string>());
                        break;
                    }
                }
                if (price.isEmpty())
                    continue;
                const QString memberName = QString::fromStdString(name);
                // The "def" member is used only when no SKU key was added.
                if (memberName == u"def") {
                    defaultPrice = price;
                    continue;
                }
                // The key is the pair list after a ";" in the member name; pairs with minus signs
                // do not match.
                const QString key =
                    ExtractByPattern(memberName, u";((\\d+:\\d+;)+)", u"$1", kFirstOnly);
                if (!key.isEmpty()) {
                    prices.Add(key, price);
                    added = true;
                }
            }
        }
        if (!added && !defaultPrice.isEmpty())
            prices.Add(u"def"_s, defaultPrice);
        prices.directPrice = false;
    } else if (!page.contains(u"skuMap")) {
        // Without a skuMap on the page, the first promotionList price becomes the single "def"
        // price.
        const QString info = ExtractBalanced(detail, u"\"priceInfo\"", u"{", u"}", 1, false);
        const QString price =
            ExtractByPattern(info, u"\"promotionList\".*?\"price\":\"(.*?)\"", u"$1", kFirstOnly);
        if (!price.isEmpty())
            prices.Add(u"def"_s, price);
        prices.directPrice = true;
    } else {
        TSaleMap skuIds;
        // SKU ids come from the interface's <sku> elements when that text is given, else from the
        // page's skuMap.
        if (!apiSkuText.isEmpty()) {
            for (const QString& sku : ExtractPieces(apiSkuText, u"<sku>(.*?)</sku>", u"$1")) {
                const QString properties =
                    ExtractByPattern(sku, u"<properties>(.*?)</properties>", u"$1", kFirstOnly);
                const QString id =
                    ExtractByPattern(sku, u"<sku_id>(.*?)</sku_id>", u"$1", kFirstOnly);
                // The trailing ";" gives the key the pair-list form that HoldsPairs expects.
                QString key = properties.isEmpty() ? QString() : EnsureTrailing(properties, u';');
                key = WithoutCustomPairs(key);
                if (!key.isEmpty() && !id.isEmpty())
                    skuIds.Add(key, id);
            }
        } else {
            const QString block = ExtractBalanced(page, u"skuMap", u"{", u"}", 1, false);
            for (const auto& [pairs, object] : SkuObjects(block)) {
                const QString id = MemberValue(object, u"skuId", u"\\d+");
                const QString key = WithoutCustomPairs(pairs);
                if (!key.isEmpty() && !id.isEmpty())
                    skuIds.Add(key, id);
            }
        }
        // A SKU the price information does not name keeps no price: its id is no price.
        QList<bool> priced(skuIds.Count(), false);
        const QString info = ExtractBalanced(detail, u"\"priceInfo\"", u"{", u"}", 1, false);
        // PatternPos is used as 1-based, with 0 meaning no match: the id is read from at - 1, and
        // the search resumes after the hit.
        qsizetype from = 1;
        while (true) {
            qsizetype end = 0;
            const qsizetype at = PatternPos(info, u"\"(\\d+)\":\\{", from);
            if (at == 0)
                break;
            const QString id =
                ExtractByPattern(QStringView(info).mid(at - 1), u"^\"(\\d+)\"", u"$1", kFirstOnly);
            // The price is the first promotionList price inside the object that follows the id.
            const QString object = ExtractBalanced(info, u"{", u"{", u"}", at, false, &end);
            const QString price = ExtractByPattern(
                object, u"\"promotionList\".*?\"price\":\"(.*?)\"", u"$1", kFirstOnly);
            // The first SKU not yet priced with this id takes the price, and its value slot
            // changes from id to price.
            for (qsizetype i = 0; i < skuIds.Count(); ++i) {
                if (priced[i] || skuIds.Values()[i] != id)
                    continue;
                if (!price.isEmpty()) {
                    skuIds.SetValue(i, price);
                    priced[i] = true;
                }
                break;
            }
            from = at + 1;
        }
        for (qsizetype i = 0; i < skuIds.Count(); ++i) {
            if (priced[i])
                prices.Add(skuIds.Keys()[i], skuIds.Values()[i]);
        }
        prices.directPrice = true;
    }
    // Keys are normalised in all three branches. The step succeeds even when no price was found.
    prices.NormaliseKeys();
    return {};
}

// Ties keep the first line. The result is a zero TMoney when no line qualifies, which callers take
// as "no price".
TMoney SkuPriceExtreme(const QStringList& entries, bool highest, bool inStockOnly)
{
    std::optional<TMoney> chosen;
    for (const QString& entry : entries) {
        if (inStockOnly && LineQuantity(entry).value_or(0) == 0)
            continue;
        const std::optional<TMoney> price = LinePrice(entry);
        if (!price)
            continue;
        if (!chosen || (highest ? *price > *chosen : *price < *chosen))
            chosen = price;
    }
    return chosen.value_or(TMoney{});
}

TSkuOptions SkuOptionsFrom(const TSettings& settings)
{
    TSkuOptions options;
    options.salePros = settings.Bool(TOption::IsSalePros);
    options.barcode = settings.Int(TOption::SaleBarcode);
    options.uniformPrice = settings.Int(TOption::SelectSalePriceBySale);
    options.dropSoldOut = settings.Bool(TOption::DeleteSaleNumZero);
    options.deleteAlias = settings.Int(TOption::DeleteAliasSelect);
    // keepSkus and keepColours stay 0, meaning no limit, when their switches are off.
    options.keepSkus = settings.Bool(TOption::UDIsKeepSale) ? settings.Int(TOption::UDKeepSale) : 0;
    options.keepColours =
        settings.Bool(TOption::UDIsKeepColorSale) ? settings.Int(TOption::UDKeepColorSale) : 0;
    options.itemPriceHighest = settings.Int(TOption::SelectSalePriceByBaby) == 1;
    // fixedQuantity stays empty unless UDSaleNumberSel is non-zero.
    if (settings.Int(TOption::UDSaleNumberSel) != 0)
        options.fixedQuantity = settings.Int(TOption::UDSaleNumber);
    options.priceSource = settings.Int(TOption::UDPrice);
    options.aliasList = settings.List(TWordList::DeleteAlias);
    return options;
}

void BuildSkuList(TItemRecord& record, const TSkuOptions& options, const TSkuRules& rules,
                  bool tmallPage)
{
    // The barcode column is cleared first, so an item without SKUs ends up with none.
    record.work.WorkText.clear();
    record[F::sku_barcode].clear();
    if (options.salePros) {
        // A non-empty skuProps means the interface supplied the SKUs. Page SKUs read stock from
        // the page only when it is not a Tmall page.
        const bool apiSkus = !record[F::skuProps].isEmpty();
        QStringList entries =
            apiSkus ? ExtractPieces(record[F::skuProps],
                                    u"(\\d+(?:\\.\\d+)?:\\d+:[^:]*:(?:-?\\d+:-?\\d+;)+)", u"$1")
                    : PageSkuEntries(record.input.PageHtml, !tmallPage);
        if (!entries.isEmpty()) {
            if (options.keepColours > 0) {
                const QStringList colours = ColoursOf(record[F::cateProps], entries);
                // For example, with keepColours 2 and colours A, B and C, every SKU holding C is
                // removed.
                for (qsizetype c = options.keepColours; c < colours.size(); ++c)
                    entries.removeIf([&](const QString& e) { return HoldsPairs(e, colours[c]); });
            }
            // The SKU limit applies after the colour limit and keeps the first lines.
            if (options.keepSkus > 0 && entries.size() > options.keepSkus)
                entries.resize(options.keepSkus);
            // Lines are trimmed and reordered before any map is matched against them.
            for (QString& entry : entries)
                entry = NormaliseSkuOrder(entry.trimmed());

            // The stock map serves only page SKUs, and the last matching key gives the quantity.
            if (!apiSkus && !record.work.DetailSkuMap.IsEmpty()) {
                const TSaleMap& stock = record.work.DetailSkuMap;
                for (QString& entry : entries) {
                    for (qsizetype k = stock.Count() - 1; k >= 0; --k) {
                        if (HoldsPairs(entry, stock.Keys()[k])) {
                            SetQuantity(entry, stock.Values()[k].trimmed());
                            break;
                        }
                    }
                }
            }
            // A set quantity overrides the stock map, and the quantity rule below still applies to
            // it.
            if (options.fixedQuantity) {
                for (QString& entry : entries)
                    SetQuantity(entry, QString::number(*options.fixedQuantity));
            }

            // Page prices win. Otherwise, with priceSource 1 to 6 and a positive PriceRatio, each
            // price is scaled and rounded half up at the cent: with ratio 0.8, 12.34 (123400
            // units) gives 987.2 cents, written as 9.87.
            if (record.work.SkuFlag) {
                ApplyPagePrices(entries, record.work.PriceSkuMap, apiSkus);
            } else if (options.priceSource >= 1 && options.priceSource <= 6 &&
                       record.work.PriceRatio > 0) {
                for (QString& entry : entries) {
                    if (const std::optional<TMoney> price = LinePrice(entry)) {
                        const long double cents = static_cast<long double>(price->units) *
                                                  record.work.PriceRatio / 100.0L;
                        SetPrice(entry, FormatMoney(TMoney::FromUnits(
                                            qint64(std::floor(cents + 0.5L)) * 100)));
                    }
                }
            }

            // The flag is set only when the rule changes at least one SKU price.
            record.work.SalePriceRuleApplied = false;
            // The price rule applies only when the page shows data-value pairs, and a rule giving
            // nothing leaves the price as it is.
            if (rules.price &&
                MatchesPattern(record.input.PageHtml, u"data-value=\"(\\d+:\\d+)\"")) {
                for (QString& entry : entries) {
                    const std::optional<TMoney> price = LinePrice(entry);
                    if (!price)
                        continue;
                    if (const std::optional<TMoney> ruled = rules.price(*price)) {
                        SetPrice(entry, FormatMoney(*ruled));
                        record.work.SalePriceRuleApplied = true;
                    }
                }
            }
            if (rules.quantity) {
                for (QString& entry : entries) {
                    const std::optional<qint64> quantity = LineQuantity(entry);
                    if (!quantity)
                        continue;
                    if (const std::optional<qint64> ruled = rules.quantity(*quantity))
                        SetQuantity(entry, QString::number(*ruled));
                }
            }
            // Sold-out lines are dropped after the quantity rule, and lines with unreadable
            // quantities stay.
            if (options.dropSoldOut)
                entries.removeIf(
                    [](const QString& e) { return LineQuantity(e).value_or(-1) == 0; });
            if (options.barcode == 1 && !entries.isEmpty()) {
                // One all-zero code per remaining SKU, joined by ";".
                QStringList zeros(entries.size(), u"0000000000000"_s);
                record[F::sku_barcode] = zeros.join(u';');
            }
            // Option 1 uses the lowest price and 2 the highest. In-stock SKUs are tried first and
            // all SKUs second, and the price is applied only when it is positive.
            if (options.uniformPrice == 1 || options.uniformPrice == 2) {
                const bool highest = options.uniformPrice == 2;
                TMoney chosen = SkuPriceExtreme(entries, highest, true);
                if (chosen.units == 0)
                    chosen = SkuPriceExtreme(entries, highest, false);
                if (chosen.units > 0) {
                    for (QString& entry : entries) {
                        if (LinePrice(entry))
                            SetPrice(entry, FormatMoney(chosen));
                    }
                }
            }
        }
        // Merchant codes keep every character but line breaks; custom value ids keep their
        // sign.
        QString joined = entries.join(QString());
        joined.remove(u'\r');
        joined.remove(u'\n');
        // Each pair of that property id is deleted together with the two pairs that follow it.
        joined = ReplaceByPattern(joined, u"35422004:\\d+;(\\d+:\\d+;){2}", u"", false);
        // skuProps is rewritten even when no entries were found, which empties it.
        record[F::skuProps] = joined;
    }

    // The item price comes from the final skuProps, whether or not sale properties were built.
    if (!record[F::skuProps].isEmpty()) {
        const QStringList entries = ExtractPieces(
            record[F::skuProps], u"(\\d+(?:\\.\\d+)?:\\d+:[^:]*:(?:-?\\d+:-?\\d+;)+)", u"$1");
        TMoney chosen = SkuPriceExtreme(entries, options.itemPriceHighest, true);
        if (chosen.units == 0)
            chosen = SkuPriceExtreme(entries, options.itemPriceHighest, false);
        if (chosen.units > 0) {
            record.work.PriceAmount = chosen;
            // The price as the SKU that gave it writes it.
            QString text = FormatMoney(chosen);
            for (const QString& entry : entries) {
                // The price keeps the text of the first SKU at that amount, so "12.5" stays "12.5"
                // rather than the FormatMoney form.
                if (LinePrice(entry) == chosen) {
                    text = entry.left(entry.indexOf(u':'));
                    break;
                }
            }
            record[F::price] = text;
        }
    }
    // The description's price token is replaced with the price column, which is kept as it was
    // when skuProps is empty.
    record[F::description] =
        ReplaceText(record[F::description], u"【价格】", record[F::price], true);
}

TSalePropertyList SalePropertiesOfFile(QStringView fileText)
{
    TSalePropertyList list;
    // The colour-data flag holds for the whole file, so every entry gets the same value.
    const bool colourData = fileText.contains(u"\"colorData\"");
    for (const QString& block : ExtractPieces(fileText, u"(data-pid=.*?</div>)", u"$1")) {
        TSaleAllowInfo info;
        info.propertyId = ExtractByPattern(block, u"data-pid=\"?(\\d+)", u"$1", kFirstOnly);
        info.hasColourData = colourData;
        // The first <li> of a block decides whether the property has no listed values and whether
        // it accepts aliases.
        const QString firstValue = ExtractByPattern(block, u"(<li.*?</li>)", u"$1", kFirstOnly);
        info.hasNoValues = firstValue.isEmpty();
        info.acceptsAlias = firstValue.contains(u"J_Alias_");
        list.append(info);
    }
    return list;
}

TStatus ApplySalePropertyFileAliases(QStringView fileText, TItemRecord& record)
{
    QString& alias = record[F::propAlias];
    QString& custom = record[F::input_custom_cpv];
    QString& known = record[F::PropValueText];
    // With neither aliases nor custom values there is nothing to check, and the columns keep their
    // content.
    if (alias.isEmpty() && custom.isEmpty())
        return {};
    // JSON access errors surface as std::exception and end the step with its message.
    try {
        // Property id to value id to the value's name in the file.
        std::map<QString, std::map<QString, QString>> colours;
        const QString data = ExtractByPattern(fileText, u"\"colorData\".*?({.*?})\\);", u"$1");
        const TResult<TJson, TJsonError> json = ParseJson(data, u"销售属性文件的颜色数据");
        if (!json && json.ErrorKind() == TJsonError::TooDeep)
            return Fail(json.ErrorText());
        // Only items with string pid and vid count; a missing text gives an empty name.
        const TJson* groups = json && json.Value().is_object() && json.Value().contains("group")
                                  ? &json.Value()["group"]
                                  : nullptr;
        if (groups && groups->is_array()) {
            for (const TJson& group : *groups) {
                if (!group.is_object() || !group.contains("items") || !group["items"].is_array())
                    continue;
                for (const TJson& element : group["items"]) {
                    if (!element.is_object() || !element.contains("pid") ||
                        !element.contains("vid") || !element["pid"].is_string() ||
                        !element["vid"].is_string())
                        continue;
                    const std::string text = element.contains("text") && element["text"].is_string()
                                                 ? element["text"].get<std::string>()
                                                 : std::string();
                    colours[QString::fromStdString(element["pid"].get<std::string>())]
                           [QString::fromStdString(element["vid"].get<std::string>())] =
                               QString::fromStdString(text);
                }
            }
        }
        for (const QString& item : ExtractPieces(fileText, u"class=\"sku-item(.*?)</li>", u"$1")) {
            const QString pair =
                ExtractByPattern(item, u"value=\"(\\d+:\\d+)\"", u"$1", kFirstOnly);
            if (pair.isEmpty())
                continue;
            // Names from sku-item entries overwrite those of the colour data for the same pid and
            // vid.
            colours[pair.section(u':', 0, 0)][pair.section(u':', 1, 1)] =
                ExtractByPattern(item, u"title=\"(.*?)\"", u"$1", kFirstOnly);
        }

        struct TLookup
        {
            bool known = false;    // the file has colour data for the property
            bool missing = true;   // the file names no such value
            bool sameName = false; // the file names the value as the entry does
        };
        // For example, "1627207:28320:Red;" gives pid 1627207, vid 28320 and name "Red".
        const auto lookUp = [&colours](const QString& entry) {
            TLookup found;
            const QString pid = ExtractByPattern(entry, u"^(-?\\d+):", u"$1", kFirstOnly);
            const QString vid = ExtractByPattern(entry, u":(-?\\d+):", u"$1", kFirstOnly);
            const QString text = ExtractByPattern(entry, u":-?\\d+:(.*?);$", u"$1", kFirstOnly);
            const auto property = colours.find(pid);
            if (property == colours.end())
                return found;
            found.known = true;
            const auto value = property->second.find(vid);
            found.missing = value == property->second.end();
            found.sameName = !found.missing && value->second == text;
            return found;
        };

        // An alias naming a value exactly as the file does goes to PropValueText, once, and is
        // dropped from the aliases below.
        for (const QString& entry : PairsOf(alias)) {
            const TLookup found = lookUp(entry);
            if (found.known && found.sameName && !known.contains(entry))
                known += entry;
        }
        QStringList customEntries = PairsOf(custom);
        // Walking backwards lets removeAt leave the entries not yet visited in place. A custom
        // value the file names is removed, whatever its text.
        for (qsizetype i = customEntries.size() - 1; i >= 0; --i) {
            const TLookup found = lookUp(customEntries[i]);
            if (!found.known)
                continue;
            if (found.sameName && !known.contains(customEntries[i]))
                known += customEntries[i];
            if (!found.missing)
                customEntries.removeAt(i);
        }
        const QStringList same = PairsOf(known);
        DropEntries(alias, [&same](const QString& entry) { return same.contains(entry); });
        // Custom values the file does not name go to PropValueMap, which later decides which
        // aliases become custom values.
        for (const QString& entry : customEntries) {
            const QString pair = PairOfEntry(entry);
            if (!pair.isEmpty())
                record.work.PropValueMap.Add(pair.section(u':', 0, 0), pair.section(u':', 1, 1));
        }
    } catch (const std::exception& error) {
        return Fail(u"获取宝贝销售属性别名失败: "_s + QString::fromUtf8(error.what()));
    }
    // The custom and PropValueText columns are cleared only after success; the custom pairs live
    // on in PropValueMap.
    record.work.WorkList.clear();
    custom.clear();
    known.clear();
    return {};
}

QString CutToCodePageBytes(QStringView text, int maxBytes)
{
    // Characters are counted by their encoded size, with a surrogate pair as one, and are never
    // split. With GB18030, 16 bytes hold 8 common CJK characters or 16 ASCII ones.
    QStringEncoder encoder("GB18030");
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype size = QByteArray(encoder.encode(text.mid(i, length))).size();
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += length;
    }
    return text.left(i).toString();
}

void FixSalePropertyValues(TItemRecord& record, const TSkuOptions& options)
{
    QString& alias = record[F::propAlias];
    QString& custom = record[F::input_custom_cpv];
    QString& memo = record[F::cpv_memo];
    QString& cateProps = record[F::cateProps];
    QString& skuProps = record[F::skuProps];

    // Values the page renamed that the category does not know become custom values.
    if (!alias.isEmpty()) {
        // Custom ids count down from -1001 for each pid: the first renamed value of a pid becomes
        // pid:-1001, the next pid:-1002.
        std::map<QString, int> nextId;
        QStringList replaced;
        QString kept;
        for (const QString& entry : PairsOf(alias)) {
            const QString pair = PairOfEntry(entry);
            const QString pid = PidOf(pair);
            const QString vid = pair.mid(pid.size() + 1);
            // Entries that are not pairs, pairs absent from PropValueMap, and repeats of a pair
            // already replaced stay aliases.
            if (pair.isEmpty() || !record.work.PropValueMap.HasPair(pid, vid) ||
                replaced.contains(pair)) {
                kept += entry;
                continue;
            }
            const int id = nextId.contains(pid) ? nextId[pid] : -1001;
            nextId[pid] = id - 1;
            const QString newPair = pid + u':' + QString::number(id);
            // For example, alias "1627207:28320:Red;" adds "1627207:-1001:Red;" to the custom
            // values, and the pair is then replaced in cateProps and skuProps.
            custom += newPair + RemoveTrailing(entry.mid(pair.size()), u';') + u';';
            cateProps = ReplacePair(cateProps, pair, newPair);
            skuProps = ReplacePair(skuProps, pair, newPair);
            replaced.append(pair);
        }
        alias = kept;
        // Memo notes of replaced pairs are dropped along with them.
        DropEntries(memo, [&](const QString& e) { return replaced.contains(PairOfEntry(e)); });
    }

    // Sale properties the category's sale-property file does not list.
    QStringList known;
    // Known pids come from the sale-property file, else from the lines of PropFileText; with
    // neither, nothing is removed here.
    for (const TSaleAllowInfo& info : record.work.SalePropFileList)
        known.append(info.propertyId);
    if (known.isEmpty())
        known = record.input.PropFileText.split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : known)
        line = line.trimmed();
    if (!known.isEmpty()) {
        QStringList unknown;
        for (const QString& block :
             ExtractPieces(record.input.PageHtml, u"(<ul data-property=\".*?</ul>)", u"$1")) {
            // A property block's pid is taken from its first value.
            const QString pid =
                ExtractByPattern(block, u"<li data-value=\"(\\d+):", u"$1", kFirstOnly);
            if (!pid.isEmpty() && !known.contains(pid) && !unknown.contains(pid))
                unknown.append(pid);
        }
        if (!unknown.isEmpty()) {
            // Every column loses the entries of unknown pids. SKU lines that lose all their pairs
            // disappear.
            const auto ofUnknown = [&](const QString& e) { return unknown.contains(PidOf(e)); };
            DropEntries(alias, ofUnknown);
            DropEntries(custom, ofUnknown);
            DropEntries(memo, ofUnknown);
            DropEntries(cateProps, ofUnknown);
            skuProps = DropSkuPairs(skuProps, ofUnknown);
        }
    }

    const TSalePropertyList& file = record.work.SalePropFileList;
    // Aliases of properties that take none; a colour's alias is kept as a note.
    if (!alias.isEmpty()) {
        // Aliases of properties the file does not list are kept. An alias of a property that takes
        // none is dropped, becoming a memo note (once) when the file has colour data.
        DropEntries(alias, [&](const QString& entry) {
            const TSaleAllowInfo* info = FindSaleProperty(file, PidOf(entry));
            if (!info || info->acceptsAlias)
                return false;
            if (info->hasColourData) {
                const QString note = RemoveTrailing(entry, u';');
                if (!PairsOf(memo).contains(note + u';'))
                    memo += note + u';';
            }
            return true;
        });
    }

    // Custom values of properties whose values are fixed.
    if (!custom.isEmpty()) {
        QStringList fixedPairs;
        QString kept;
        for (const QString& entry : PairsOf(custom)) {
            const QString pair = PairOfEntry(entry);
            const TSaleAllowInfo* info = FindSaleProperty(file, PidOf(pair));
            // A custom value of a property with listed values is removed, and its pair is
            // collected for removal elsewhere.
            if (info && !info->hasNoValues) {
                fixedPairs.append(pair);
                continue;
            }
            if (info && info->hasNoValues && info->hasColourData) {
                // The text after the pair and its ":" is cut to 16 encoded bytes.
                const QString text = RemoveTrailing(entry.mid(pair.size() + 1), u';');
                kept += pair + u':' + CutToCodePageBytes(text, 16) + u';';
                continue;
            }
            kept += entry;
        }
        custom = kept;
        // The collected pairs leave aliases, memo, cateProps and the SKU lines, and SKU lines left
        // without pairs disappear.
        if (!fixedPairs.isEmpty()) {
            const auto fixedEntry = [&](const QString& e) {
                return fixedPairs.contains(PairOfEntry(e));
            };
            DropEntries(alias, fixedEntry);
            DropEntries(memo, fixedEntry);
            DropEntries(cateProps, fixedEntry);
            skuProps = DropSkuPairs(skuProps, [&](const QString& pair) {
                // DropSkuPairs passes pairs with their ";", which is removed before comparing.
                return fixedPairs.contains(RemoveTrailing(pair, u';'));
            });
        }
    }

    if (!memo.isEmpty()) {
        QString cut;
        for (const QString& entry : PairsOf(memo)) {
            const QString pair = PairOfEntry(entry);
            // Memo entries that are not pairs stay as they are; the others have their note cut to
            // 16 encoded bytes.
            if (pair.isEmpty()) {
                cut += entry;
                continue;
            }
            const QString note = RemoveTrailing(entry.mid(pair.size() + 1), u';');
            cut += pair + u':' + CutToCodePageBytes(note, 16) + u';';
        }
        memo = cut;
    }

    // Option 1 clears all aliases. Option 2 drops aliases of properties whose page name contains a
    // list line, or is contained in one.
    if (options.deleteAlias == 1) {
        alias.clear();
    } else if (options.deleteAlias == 2 && !options.aliasList.isEmpty()) {
        QStringList listed;
        for (const QString& block :
             ExtractPieces(record.input.PageHtml, u"(<ul data-property=\".*?</ul>)", u"$1")) {
            const QString name =
                ExtractByPattern(block, u"data-property=\"(.*?)\"", u"$1", kFirstOnly);
            const bool onList = std::any_of(options.aliasList.begin(), options.aliasList.end(),
                                            [&](const QString& line) {
                                                // An empty line or page name never matches.
                                                return !line.isEmpty() && !name.isEmpty() &&
                                                       (name.contains(line) || line.contains(name));
                                            });
            if (onList)
                listed.append(
                    ExtractByPattern(block, u"<li data-value=\"(\\d+):", u"$1", kFirstOnly));
        }
        DropEntries(alias, [&](const QString& e) { return listed.contains(PidOf(e)); });
    }

    // Trailing ";" is removed only at the end, because every earlier step splits and rebuilds
    // entries by their ";".
    alias = RemoveTrailing(alias, u';');
    custom = RemoveTrailing(custom, u';');
    memo = RemoveTrailing(memo, u';');
}

} // namespace shopharvest
