/*
 * Reads a property file of JSON arrays of item properties and their values, and maps the attribute
 * lines of a stored item page onto it as pid:vid pairs. ParsePropertyFile builds a TPropertyFile
 * with a pid-to-positions index over its values. PropertiesFromFile takes the page's
 * AttributeLines, skips sale and product-name lines, and passes the rest in page order through one
 * TMatcher whose state links parent and child property lines. Text matching no known value goes to
 * the record's input lists with a placeholder vid. Afterwards aliases and food parameters are
 * filled from the page when still empty, and the sale pids are recorded.
 */
#include "items/property_file.h"

#include <optional>

#include "items/item_record.h"
#include "support/json_reader.h"
#include "support/pattern.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;
using F = TColumnField;
using TJson = nlohmann::ordered_json;

namespace {

// The vid written for text that matches no known value, as pid:kNoValue; the text itself goes to
// the input lists.
constexpr QStringView kNoValue = u"2147483647";

// A member as text: files write ids as numbers or as strings.
QString Member(const TJson& object, const char* name)
{
    // Missing and null members read as empty; strings are trimmed, integers printed without a
    // decimal point (123 gives "123", 1.5 gives "1.5"), and arrays or objects give empty.
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).trimmed();
    if (it->is_number_integer())
        return QString::number(it->get<long long>());
    if (it->is_number())
        return QString::number(it->get<double>());
    if (it->is_boolean())
        return it->get<bool>() ? u"true"_s : u"false"_s;
    return {};
}

bool Flag(const TJson& object, const char* name)
{
    // Only "true", from a string or a boolean, or "1", from a string or a number, counts as set.
    const QString text = Member(object, name);
    return text == u"true" || text == u"1";
}

QString InputText(QStringView text)
{
    // Comma, colon and semicolon separate entries in the input lists and pairs, so inside a value
    // they become spaces: "a,b:c" gives "a b c".
    QString out = text.toString();
    out.replace(u',', u' ').replace(u':', u' ').replace(u';', u' ');
    return out;
}

// Carries state from one attribute line to the next: the parent pid and vid a following child line
// attaches to, a pending parent text that becomes input only if its child fails to match, and the
// child names still expected from the last chain's template. Lines must go through one instance in
// page order.
class TMatcher
{
public:
    TMatcher(const TPropertyFile& file, TItemRecord& record) : m_file(file), m_record(record) {}

    // The pairs of one used line.
    QString Line(const QString& name, const QString& text)
    {
        // A prop under the current parent wins over a top-level one of the same name; a line with
        // neither, and not the next expected child name, is ignored and leaves all state
        // unchanged.
        const TItemProp* prop = nullptr;
        if (!m_parentPid.isEmpty())
            prop = FindProp(name, m_parentPid);
        if (!prop)
            prop = FindProp(name, u"0"_s);
        const bool expected = !m_expected.isEmpty() && m_expected.first() == name;
        if (!prop && !expected)
            return {};
        // Each accepted line consumes one expected name, whether or not it matched that name.
        if (!m_expected.isEmpty())
            m_expected.removeFirst();
        // A top-level prop starts a new chain; a prop found only under the current parent, or an
        // expected name with no prop, goes on as a child line.
        if (prop && (m_parentPid.isEmpty() || prop->parentPid == u"0"))
            return NewChain(*prop, text);
        return ChildLine(prop ? prop->pid : QString(), name, text);
    }

private:
    const TItemProp* FindProp(const QString& name, const QString& parentPid) const
    {
        for (const TItemProp& prop : m_file.props) {
            if (prop.name == name && prop.parentPid == parentPid)
                return &prop;
        }
        return nullptr;
    }

    const TPropValue* FindValue(const QString& pid, const QString& text) const
    {
        // Only values indexed under pid are tried, alias before name, and the first match in file
        // order wins.
        for (const qsizetype at : m_file.valuesOfProp.value(pid)) {
            const TPropValue& value = m_file.values[at];
            if (value.nameAlias == text || value.name == text)
                return &value;
        }
        return nullptr;
    }

    const TPropValue* OtherValue(const QString& pid) const
    {
        // The first value of pid whose name or alias contains one of these words; its children
        // decide whether an unmatched value may still take a child line.
        for (const qsizetype at : m_file.valuesOfProp.value(pid)) {
            const TPropValue& value = m_file.values[at];
            for (QStringView other : {u"其他", u"其它", u"other"}) {
                if (value.name.contains(other) || value.nameAlias.contains(other))
                    return &value;
            }
        }
        return nullptr;
    }

    bool HasChildren(const QString& pid, const QString& vid) const
    {
        for (const TItemProp& prop : m_file.props) {
            if (prop.parentPid == pid && prop.parentVid == vid)
                return true;
        }
        return false;
    }

    // An empty name in the template does not count as an expected child.
    bool ChildExpected() const { return !m_expected.isEmpty() && !m_expected.first().isEmpty(); }

    void AddInput(const QString& pid, QStringView text)
    {
        // Appends to both comma-separated lists at once so each pid keeps the position of its
        // value; adding 20 with "a,b" to empty lists gives "20" and "a b".
        QString& pids = m_record[F::inputPids];
        QString& values = m_record[F::inputValues];
        pids += (pids.isEmpty() ? QString() : u","_s) + pid;
        values += (values.isEmpty() ? QString() : u","_s) + InputText(text);
    }

    void ExtendInput(QStringView text)
    {
        // Appends to the end of the whole values text, which is the last entry; with no input yet
        // the text is dropped. "Foo" extended with "Model;X1" gives "Foo;Model;X1".
        QString& values = m_record[F::inputValues];
        if (!values.isEmpty())
            values += u';' + text;
    }

    QString NewChain(const TItemProp& prop, const QString& text)
    {
        // The previous chain's parent and pending state are dropped before this line is read, even
        // for a sale prop that yields no pair.
        m_parentPid.clear();
        m_parentVid.clear();
        m_pendingPid.clear();
        m_pendingText.clear();
        m_expected = prop.childTemplate;
        if (prop.isSale)
            return {};
        if (!prop.isEnum) {
            AddInput(prop.pid, text);
            return prop.pid + u':' + kNoValue;
        }
        // A multi prop splits on spaces, so "red blue" gives one pair per part.
        const QStringList parts =
            prop.multi ? text.split(u' ', Qt::SkipEmptyParts) : QStringList{text};
        QStringList pairs;
        for (const QString& part : parts) {
            if (const TPropValue* value = FindValue(prop.pid, part)) {
                pairs.append(prop.pid + u':' + value->vid);
                // A matched value with child props makes the next line its child; the whole line's
                // text is held pending in case that child does not match.
                if (HasChildren(prop.pid, value->vid)) {
                    m_pendingPid = prop.pid;
                    m_parentPid = prop.pid;
                    m_pendingText = text;
                    m_parentVid = value->vid;
                }
                continue;
            }
            // An unmatched part becomes pid:kNoValue plus an input entry; a child line may still
            // follow when the "other" value has children or the template expects one, with an
            // empty vid when there is no "other" value.
            const TPropValue* other = OtherValue(prop.pid);
            AddInput(prop.pid, part);
            pairs.append(prop.pid + u':' + kNoValue);
            if ((other && HasChildren(prop.pid, other->vid)) || ChildExpected()) {
                m_parentPid = prop.pid;
                m_parentVid = other ? other->vid : QString();
            }
        }
        return pairs.join(u';');
    }

    QString ChildLine(QString pid, const QString& name, const QString& text)
    {
        // With a known parent pid and vid, the first prop under that parent replaces the pid found
        // by name.
        if (!m_parentPid.isEmpty() && !m_parentVid.isEmpty()) {
            for (const TItemProp& prop : m_file.props) {
                if (prop.parentPid == m_parentPid && prop.parentVid == m_parentVid) {
                    pid = prop.pid;
                    break;
                }
            }
        }
        // The parent serves this line only; it is set again below if this line can have children
        // too.
        m_parentPid.clear();
        m_parentVid.clear();
        QString pair;
        QString vid;
        if (const TPropValue* value = pid.isEmpty() ? nullptr : FindValue(pid, text)) {
            vid = value->vid;
            pair = pid + u':' + vid;
        } else {
            // A child matching no value flushes the pending parent text into the inputs, as a new
            // entry under the pending pid or, without one, as an extension of the last entry; the
            // child's "name;text" is then appended as well.
            if (!m_pendingText.isEmpty()) {
                if (!m_pendingPid.isEmpty()) {
                    AddInput(m_pendingPid, m_pendingText);
                    m_pendingPid.clear();
                } else {
                    ExtendInput(m_pendingText);
                }
            }
            // Without any pid the pair is kNoValue:kNoValue.
            pair = (pid.isEmpty() ? kNoValue.toString() : pid) + u':' + kNoValue;
            m_pendingText.clear();
            ExtendInput(QString(name + u';' + InputText(text)));
        }
        // The chain goes on under this child; while a parent text is still pending, the child's
        // name and text join it so a failure further down records the whole path.
        if (!pid.isEmpty() && (HasChildren(pid, vid) || ChildExpected())) {
            m_parentPid = pid;
            m_parentVid = vid;
            if (!m_pendingText.isEmpty())
                m_pendingText += u';' + name + u';' + text;
        }
        return pair;
    }

    const TPropertyFile& m_file;
    TItemRecord& m_record;
    QString m_parentPid;
    QString m_parentVid;
    QString m_pendingPid;
    QString m_pendingText;
    QStringList m_expected;
};

struct TFoodCaption
{
    QStringView caption;
    QStringView key;
};
// The caption 厂名 appears twice, so such a line fills both factory and supplier.
constexpr TFoodCaption kFoodCaptions[] = {
    {u"厂家联系方式", u"contact"},
    {u"产品标准号", u"design_code"},
    {u"厂名", u"factory"},
    {u"厂址", u"factory_site"},
    {u"食品添加剂", u"food_additive"},
    {u"配料表", u"mix"},
    {u"保质期", u"period"},
    {u"储藏方法", u"plan_storage"},
    {u"生产许可证编号", u"prd_license_no"},
    {u"厂名", u"supplier"},
};

std::pair<QString, QString> NameAndValue(const QString& line)
{
    // Splits at the first ASCII colon, else the first full-width one, so the value may hold more
    // colons; a line without either gives two empty strings, which PropertiesFromFile skips.
    qsizetype at = line.indexOf(u':');
    if (at < 0)
        at = line.indexOf(u'：');
    if (at < 0)
        return {};
    return {line.left(at).trimmed(), line.mid(at + 1).trimmed()};
}

QString FoodParameters(const QStringList& lines, QStringView page)
{
    QStringList entries;
    for (const QString& line : lines) {
        const auto [name, value] = NameAndValue(line);
        for (const TFoodCaption& food : kFoodCaptions) {
            if (name != food.caption)
                continue;
            const QString text =
                food.key == u"period" ? ExtractByPattern(value, u"(\\d+)", u"$1") : value;
            entries.append(food.key + u':' + text);
        }
    }
    // Without any matched caption the dates are not looked at and the result is empty.
    if (entries.isEmpty())
        return {};
    const QString validity =
        ExtractByPattern(page, u"class=\"tb-validity\">(.*?)</div>", u"$1", kFirstOnly);
    const QString produced =
        ExtractByPattern(QString(validity + u"</div>"), u"生产日期:(.*?)</div>");
    // Dates separated by 年 and 月 or by "-" become year-month-day; exactly two dates fill the
    // product range, and the second also fills both stock dates, while any other count writes the
    // four keys empty.
    const QStringList dates =
        ExtractPieces(produced, u"(\\d+)(年|-)(\\d+)(月|-)(\\d+)", u"$1-$3-$5");
    if (dates.size() == 2) {
        entries.append(u"product_date_start:"_s + dates[0] + u";product_date_end:" + dates[1] +
                       u";stock_date_start:" + dates[1] + u";stock_date_end:" + dates[1]);
    } else {
        entries.append(
            u"product_date_start:;product_date_end:;stock_date_start:;stock_date_end:"_s);
    }
    return entries.join(u';');
}

} // namespace

bool IsPropertyFileText(QStringView text)
{
    // Both the props and the propvalues blocks must be present for the text to count.
    return MatchesPattern(text, u"props=\\{.*?\\};") &&
           MatchesPattern(text, u"propvalues=\\{.*?\\};");
}

TResult<TPropertyFile> ParsePropertyFile(QStringView text)
{
    TPropertyFile file;
    // A text without an item_prop array gives an empty file as success, not an error.
    const QString props = ExtractByPattern(text, u"\"item_prop\":(\\[.*?}\\])}", u"$1", kFirstOnly);
    if (props.isEmpty())
        return file;
    const QString values =
        ExtractByPattern(text, u"\"prop_value\":(\\[.*?}\\])}", u"$1", kFirstOnly);
    const TResult<TJson, TJsonError> propList = ParseJson(props, u"属性文件的属性表");
    const TResult<TJson, TJsonError> valueList =
        ParseJson(values.isEmpty() ? u"[]"_s : values, u"属性文件的属性值表");
    for (const TResult<TJson, TJsonError>* list : {&propList, &valueList}) {
        // A nesting-depth error keeps its own text; any other parse failure, or a result that is
        // not an array, gives the fixed message.
        if (!list->Ok() && list->ErrorKind() == TJsonError::TooDeep)
            return Fail(list->ErrorText());
        if (!list->Ok() || !list->Value().is_array())
            return Fail(u"无法解折属性文件，将重新下载文件！"_s);
    }
    for (const TJson& object : propList.Value()) {
        if (!object.is_object())
            continue;
        TItemProp prop;
        prop.pid = Member(object, "pid");
        prop.name = Member(object, "name");
        prop.parentPid = Member(object, "parent_pid");
        // A missing parent_pid becomes "0", the parent TMatcher looks under for top-level props.
        if (prop.parentPid.isEmpty())
            prop.parentPid = u"0"_s;
        prop.parentVid = Member(object, "parent_vid");
        // child_template is a ";" list of child names, with empty parts dropped.
        prop.childTemplate = Member(object, "child_template").split(u';', Qt::SkipEmptyParts);
        prop.isSale = Flag(object, "is_sale_prop");
        prop.isEnum = Flag(object, "is_enum_prop");
        prop.multi = Flag(object, "multi");
        file.props.append(prop);
    }
    for (const TJson& object : valueList.Value()) {
        // Entries that are not objects are skipped in both lists.
        if (!object.is_object())
            continue;
        file.values.append({Member(object, "pid"), Member(object, "vid"), Member(object, "name"),
                            Member(object, "name_alias")});
        // valuesOfProp maps each pid to positions in values, which FindValue walks; positions stay
        // valid because values is only appended to.
        file.valuesOfProp[file.values.last().pid].append(file.values.size() - 1);
    }
    return file;
}

QStringList AttributeLines(QStringView page)
{
    QStringList lines;
    // Two page layouts: a J_Attrs table whose th and td cells become "name:value", else the
    // attributes-list or J_AttrUL list, whose li bodies each form one line.
    if (page.contains(u"id=\"J_Attrs\"")) {
        const QString body = ExtractByPattern(page, u"id=\"J_Attrs\".*?<tbody>(.*?)</tbody>");
        const QString rows =
            DecodeNumericReferences(RemoveTabsAndNbsp(ExtractByPattern(body, u"<tr>(.*?</td>)")));
        lines = ExtractPieces(rows, u"<th>(.*?)</th>.*?<td>(.*?)</td>", u"$1:$2");
    } else {
        QString list = ExtractByPattern(page, u"<ul class=\"attributes-list\">(.*?)</ul>", u"$1",
                                        kStripBreaks);
        if (list.isEmpty())
            list = ExtractByPattern(page, u"<ul id=\"J_AttrUL\">(.*?)</ul>", u"$1", kStripBreaks);
        list = DecodeNumericReferences(RemoveTabsAndNbsp(list));
        lines = JoinedLines(
            ExtractElementBodies(list, u"<li", u"</li>", u">", u"<", u"$1", kJoinLines));
    }
    // Entities are decoded and ": " collapsed to ":", so "Brand: X" becomes "Brand:X".
    for (QString& line : lines) {
        line = DecodeNamedEntities(line);
        line.replace(u": "_s, u":"_s);
    }
    return lines;
}

QString PropertiesFromFile(const TPropertyFile& file, TItemRecord& record, int propUserInput)
{
    // Sale names from data-property attributes, joined with ","; a line is skipped when its name
    // occurs anywhere in this text, so a name that is part of a sale name is skipped too.
    const QString saleNames =
        ExtractByPattern(record.input.PageHtml, u"data-property=\"(.+?)\"", u"$1,");
    const QStringList lines = AttributeLines(record.input.PageHtml);

    QString cateProps;
    TMatcher matcher(file, record);
    for (const QString& line : lines) {
        const auto [name, value] = NameAndValue(line);
        if (name.isEmpty() || value.isEmpty() || saleNames.contains(name) ||
            name.contains(u"产品名称"))
            continue;
        const QString pairs = matcher.Line(name, value);
        if (!pairs.isEmpty())
            cateProps += pairs + u';';
    }
    // When propUserInput is above 0 the matcher's inputs are discarded while the pairs are kept.
    if (propUserInput > 0) {
        record[F::inputPids].clear();
        record[F::inputValues].clear();
    }

    // Page aliases are used only when none were set before, for example by ReadItemAnswer; each
    // entry reads "pid:vid:text;".
    if (record[F::propAlias].isEmpty()) {
        for (QString entry :
             ExtractPieces(record.input.PageHtml,
                           u"data-value=\"(\\d+:\\d+)\".*?<span>(.*?)</span>", u"$1:$2;")) {
            entry = DecodeNamedEntities(entry);
            entry.remove(u'"');
            entry.remove(u'\t');
            record[F::propAlias] += entry;
            const QString pid = entry.section(u':', 0, 0);
            const QString vid = entry.section(u':', 1, 1);
            const QString text = RemoveTrailing(entry.section(u':', 2), u';');
            const TPropValue* known = nullptr;
            for (const TPropValue& value : file.values) {
                if (value.pid == pid && value.vid == vid) {
                    known = &value;
                    break;
                }
            }
            // A pid:vid absent from the file goes to input_custom_cpv, a known one whose alias
            // equals the text goes to PropValueText, and any other known one stays in the aliases
            // only.
            if (!known)
                record[F::input_custom_cpv] += entry;
            else if (known->nameAlias == text)
                record[F::PropValueText] += entry;
        }
    }

    QStringList salePids;
    for (const TItemProp& prop : file.props) {
        if (prop.isSale)
            salePids.append(prop.pid);
    }
    // The file's sale pids, one per line.
    record.input.PropFileText = salePids.join(u'\n');
    // Food parameters from the page fill only an empty field, so any read from the API answer are
    // kept.
    if (record[F::foodparame].isEmpty())
        record[F::foodparame] = FoodParameters(lines, record.input.PageHtml);
    return cateProps;
}

} // namespace shopharvest
