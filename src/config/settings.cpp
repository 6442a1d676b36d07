/*
 * Converts option values between the settings file's text, the text a user types and the typed
 * values TSettings holds, and implements TSettings as copy-on-write storage. ParseStoredValue is
 * the lenient reader for file text: it accepts other separators and clamps numbers into the
 * registry's range. SetFromText is strict and refuses anything outside the type or range.
 * FormatStoredValue writes the one form both of them read back. TSettings keeps one TOptionValue
 * per option, indexed by the option's number, plus two arrays of string lists, all behind a shared
 * pointer that Detach copies before any write, and TSharedSettings passes whole copies between
 * threads under a mutex.
 */
#include "config/settings.h"

#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QMutexLocker>

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Money keeps whole units of 1/kScale. The product is rounded to the nearest unit, not truncated,
// so a product such as 28.9999999 from binary arithmetic becomes 29 units rather than 28.
TMoney MoneyFromNumber(double number)
{
    return TMoney::FromUnits(std::llround(number * TMoney::kScale));
}

// The inverse of MoneyFromNumber, used for range checks and for callers that want a plain number.
double NumberFromMoney(TMoney amount)
{
    return static_cast<double>(amount.units) / TMoney::kScale;
}

// "12,5" (a decimal comma), "1,234.5" and "1.234,5" (grouping) all read as numbers; the
// program itself writes a plain "." form.
std::optional<TMoney> ParseLenientAmount(QStringView text)
{
    // Spaces go first, so "1 234,5" is judged as "1234,5".
    QString number = text.trimmed().toString();
    number.remove(u' ');
    // Whichever of the last dot and the last comma comes later is the decimal mark. For "1,234.5"
    // the dot is later, so the commas are grouping and go, giving "1234.5". For "1.234,5" the dots
    // go and the comma becomes ".", giving "1234.5".
    const qsizetype dot = number.lastIndexOf(u'.');
    const qsizetype comma = number.lastIndexOf(u',');
    if (comma >= 0) {
        if (dot > comma) {
            number.remove(u',');
        } else if (dot >= 0) {
            number.remove(u'.');
            number.replace(u',', u'.');
        } else if (number.count(u',') == 1) {
            number.replace(u',', u'.');
        } else {
            number.remove(u',');
        }
    }
    return ParseMoney(number);
}

// The runs of ASCII digits of a text, whatever separates them ("2014年5月6日", "6.5.2014",
// "下午 3:05:00"): older files hold dates and times in the writing machine's own format.
std::vector<int> DigitRuns(QStringView text)
{
    std::vector<int> numbers;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] < u'0' || text[i] > u'9') {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        // Ten or more digits could overflow int in toInt, so the whole text is dropped with an
        // empty list, which every caller rejects for having too few numbers. For example,
        // "6.5.2014" gives {6, 5, 2014}.
        if (i - start > 9)
            return {};
        numbers.push_back(text.mid(start, i - start).toInt());
    }
    return numbers;
}

// Length of the first run of digits, or zero when there is none. ParseLenientDate uses it to tell
// whether the text starts with a year.
qsizetype FirstRunLength(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] < u'0' || text[i] > u'9'))
        ++i;
    const qsizetype start = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    return i - start;
}

// Year first ("2014-5-6", "2014/05/06", "2014年5月6日"), or year last: month first with
// slashes when the month can be one ("5/6/2014"), else day first ("06.05.2014", "25/12/2014").
std::optional<QDate> ParseLenientDate(QStringView text)
{
    const std::vector<int> numbers = DigitRuns(text.trimmed());
    // Runs after the third are ignored, for example a time written after the date.
    if (numbers.size() < 3)
        return std::nullopt;
    QDate date;
    // "2014-5-6" starts with a four-digit run, giving QDate(2014, 5, 6). QDate itself rejects
    // impossible days and months.
    if (FirstRunLength(text) >= 3) {
        date = QDate(numbers[0], numbers[1], numbers[2]);
    } else if (numbers[2] >= 100) {
        if (text.contains(u'/') && numbers[0] <= 12)
            date = QDate(numbers[2], numbers[0], numbers[1]);
        // Day first is also the answer when the month-first date came out invalid.
        if (!date.isValid())
            date = QDate(numbers[2], numbers[1], numbers[0]);
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// "08:30:15", "8.30", "下午 3:05:00", "3:05:00 PM".
std::optional<QTime> ParseLenientTime(QStringView text)
{
    const std::vector<int> numbers = DigitRuns(text);
    // Two or three numbers are needed; a missing seconds value counts as 0.
    if (numbers.size() < 2 || numbers.size() > 3)
        return std::nullopt;
    int hour = numbers[0];
    // The afternoon markers, Chinese or "PM", move hours 1–11 to 13–23, and the morning markers
    // turn 12 into 0. For example, "3:05:00 PM" gives 15:05:00 and "12:10 AM" gives 00:10:00.
    const bool afternoon = text.contains(u"下午") || text.contains(u"晚上") ||
                           text.contains(u"PM", Qt::CaseInsensitive);
    const bool morning = text.contains(u"上午") || text.contains(u"凌晨") ||
                         text.contains(u"AM", Qt::CaseInsensitive);
    if (afternoon && hour < 12)
        hour += 12;
    else if (morning && hour == 12)
        hour = 0;
    const QTime time(hour, numbers[1], numbers.size() == 3 ? numbers[2] : 0);
    // QTime rejects an hour above 23 or a minute or second above 59, so "25:00" gives nothing.
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Accepts true/yes/on and false/no/off in any case after trimming. Anything else gives nothing,
// including "1" and "0", which the callers check for themselves.
std::optional<bool> ParseFlagWord(QStringView text)
{
    const QStringView value = text.trimmed();
    static constexpr QStringView kTrue[] = {u"true", u"yes", u"on"};
    static constexpr QStringView kFalse[] = {u"false", u"no", u"off"};
    for (QStringView word : kTrue) {
        if (value.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    for (QStringView word : kFalse) {
        if (value.compare(word, Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

bool InRange(const TOptionDef& def, double number)
{
    // An unbounded range accepts every number, and the bounds themselves are inclusive.
    return !def.range.IsBounded() || (number >= def.range.min && number <= def.range.max);
}

double Clamp(const TOptionDef& def, double number)
{
    if (!def.range.IsBounded())
        return number;
    // With a range of 1..10, a value of 15 becomes 10 and -3 becomes 1.
    return std::clamp(number, def.range.min, def.range.max);
}

QString ProgramFolder()
{
    // applicationDirPath needs an application object, so before one exists the current working
    // folder is used instead.
    if (QCoreApplication::instance())
        return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    return QDir::toNativeSeparators(QDir::currentPath());
}

QString DefaultSoundFile()
{
#ifdef Q_OS_WIN
    return u"C:\\Windows\\Media\\Tada.wav"_s;
#else
    return u"/usr/share/sounds/freedesktop/stereo/complete.oga"_s;
#endif
}

// A Text option with a range holds a whole number within it, or nothing.
bool TextFits(const TOptionDef& def, QStringView text)
{
    // An unbounded option or a blank text always fits. With a range of 1..65535, "8080" fits,
    // while "80a" and "70000" do not.
    if (!def.range.IsBounded() || text.trimmed().isEmpty())
        return true;
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok && InRange(def, static_cast<double>(number));
}

} // namespace

std::optional<TOptionValue> ParseStoredValue(const TOptionDef& def, QStringView text)
{
    switch (def.type) {
    case TOptionType::Int: {
        bool ok = false;
        const qint64 number = text.trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        // Clamping comes before the int limits are checked, so with a range of 0..100 the text
        // "250" is stored as 100, not refused. Only an unbounded value beyond int is dropped.
        const double clamped = Clamp(def, static_cast<double>(number));
        if (clamped < std::numeric_limits<int>::min() || clamped > std::numeric_limits<int>::max())
            return std::nullopt;
        return TOptionValue(static_cast<int>(clamped));
    }
    case TOptionType::Bool:
    case TOptionType::Set: {
        bool ok = false;
        // Any integer counts: "2" and "-1" read as true, "0" as false. Words go on to
        // ParseFlagWord.
        const qint64 number = text.trimmed().toLongLong(&ok);
        if (ok)
            return TOptionValue(number != 0);
        if (const auto flag = ParseFlagWord(text))
            return TOptionValue(*flag);
        return std::nullopt;
    }
    case TOptionType::Real: {
        const auto amount = ParseLenientAmount(text);
        if (!amount)
            return std::nullopt;
        const double number = NumberFromMoney(*amount);
        // The range is checked on a double. An out-of-range amount is replaced by the clamped
        // bound converted back to money, while an in-range amount keeps its exact units.
        if (!InRange(def, number))
            return TOptionValue(MoneyFromNumber(Clamp(def, number)));
        return TOptionValue(*amount);
    }
    case TOptionType::Text:
        // Unlike numbers, a Text outside its range is dropped rather than clamped. A Text that
        // fits is stored untrimmed.
        if (!TextFits(def, text))
            return std::nullopt;
        return TOptionValue(text.toString());
    case TOptionType::Date:
        if (const auto date = ParseLenientDate(text))
            return TOptionValue(*date);
        return std::nullopt;
    case TOptionType::Time:
        if (const auto time = ParseLenientTime(text))
            return TOptionValue(*time);
        return std::nullopt;
    }
    // Reached only for a type value that matches none of the cases.
    return std::nullopt;
}

QString FormatStoredValue(const TOptionDef& def, const TOptionValue& value)
{
    // std::get throws bad_variant_access when the value's alternative does not match def.type.
    // Times are written on the 24-hour clock.
    switch (def.type) {
    case TOptionType::Int:
        return QString::number(std::get<int>(value));
    case TOptionType::Bool:
    case TOptionType::Set:
        return std::get<bool>(value) ? u"1"_s : u"0"_s;
    case TOptionType::Real:
        return FormatMoney(std::get<TMoney>(value));
    case TOptionType::Text:
        return std::get<QString>(value);
    case TOptionType::Date:
        return std::get<QDate>(value).toString(u"yyyy-MM-dd");
    case TOptionType::Time:
        return std::get<QTime>(value).toString(u"HH:mm:ss");
    }
    return {};
}

TSettings::TSettings()
{
    auto data = std::make_shared<TData>();
    // One slot per option, so every TOption index is valid before any default is computed.
    data->values.resize(kOptionCount);
    // Set before the passes, because DefaultValue reads other options through m_data.
    m_data = data;
    // Literal defaults first, so that the defaults that follow other values see them.
    for (const TOptionDef& def : AllOptions()) {
        if (def.fallback.kind != TDefaultKind::ByDataFormat &&
            def.fallback.kind != TDefaultKind::TemplateTips)
            data->values[static_cast<std::size_t>(def.id)] = DefaultValue(def.id);
    }
    // The second pass covers ByDataFormat and TemplateTips, whose defaults read SaveDataType and
    // OrderID, both filled in by the first pass.
    for (const TOptionDef& def : AllOptions()) {
        if (def.fallback.kind == TDefaultKind::ByDataFormat ||
            def.fallback.kind == TDefaultKind::TemplateTips)
            data->values[static_cast<std::size_t>(def.id)] = DefaultValue(def.id);
    }
}

TOptionValue TSettings::DefaultValue(TOption option) const
{
    const TOptionDef& def = OptionDef(option);
    const TDefault& fallback = def.fallback;
    // Computed kinds return at once. Literal breaks out to the type switch below, which reads
    // fallback.number or fallback.text.
    switch (fallback.kind) {
    case TDefaultKind::Literal:
        break;
    case TDefaultKind::Now: {
        const QDateTime now = QDateTime::currentDateTime();
        if (def.type == TOptionType::Date)
            return now.date();
        // The time is cut to whole seconds, so it equals what "HH:mm:ss" reads back.
        const QTime time = now.time();
        return QTime(time.hour(), time.minute(), time.second());
    }
    case TDefaultKind::CurrentFolder:
        return QDir::toNativeSeparators(QDir::currentPath());
    case TDefaultKind::UserDocuments: {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // When the platform reports no documents folder, the home folder is used.
        if (folder.isEmpty())
            folder = QDir::homePath();
        return QDir::toNativeSeparators(folder);
    }
    case TDefaultKind::ProgramFolder:
        return ProgramFolder();
    case TDefaultKind::MakerSite:
        return kMakerSiteAddress.toString();
    case TDefaultKind::DefaultSound:
        return DefaultSoundFile();
    case TDefaultKind::TemplateTips:
        // Built from OrderID's current value, which therefore must already be set.
        return QString(u"★普通替换"_s + QString::number(Int(TOption::OrderID)) + u"★"_s);
    case TDefaultKind::ByDataFormat:
        // Reads SaveDataType: the result is 5 when it is 3, and 0 otherwise.
        return Int(TOption::SaveDataType) == 3 ? 5 : 0;
    }
    switch (def.type) {
    case TOptionType::Int:
        return static_cast<int>(fallback.number);
    case TOptionType::Bool:
    case TOptionType::Set:
        return fallback.number != 0;
    case TOptionType::Real:
        return MoneyFromNumber(fallback.number);
    case TOptionType::Text:
        return QString::fromUtf16(fallback.text);
    // Date and Time options of the Literal kind ignore the registry's number and take the moment
    // of the call.
    case TOptionType::Date:
        return QDate::currentDate();
    case TOptionType::Time:
        return QTime::currentTime();
    }
    return {};
}

// Copy-on-write: while another TSettings shares the data it is copied first, so copies taken
// earlier keep the old values. m_data points to const so that readers cannot change shared data;
// the object itself was made by make_shared<TData> as a non-const TData.
TSettings::TData& TSettings::Detach()
{
    if (m_data.use_count() != 1)
        m_data = std::make_shared<TData>(*m_data);
    // The data is owned by this object alone from here on.
    return const_cast<TData&>(*m_data);
}

const TOptionValue& TSettings::Value(TOption option) const
{
    // There is no bounds check; option must be one of the kOptionCount options.
    return m_data->values[static_cast<std::size_t>(option)];
}

int TSettings::Int(TOption option) const
{
    // Only Int asserts its type. The other getters rely on std::get throwing on a mismatched
    // alternative.
    Q_ASSERT(OptionDef(option).type == TOptionType::Int);
    return std::get<int>(Value(option));
}

bool TSettings::Bool(TOption option) const
{
    return std::get<bool>(Value(option));
}

TMoney TSettings::Money(TOption option) const
{
    return std::get<TMoney>(Value(option));
}

double TSettings::Real(TOption option) const
{
    // Stored units divided by kScale.
    return NumberFromMoney(Money(option));
}

QString TSettings::Text(TOption option) const
{
    return std::get<QString>(Value(option));
}

QDate TSettings::Date(TOption option) const
{
    return std::get<QDate>(Value(option));
}

QTime TSettings::Time(TOption option) const
{
    return std::get<QTime>(Value(option));
}

void TSettings::SetValue(TOption option, const TOptionValue& value)
{
    // The assert keeps each slot's alternative fixed, which the typed getters and
    // FormatStoredValue rely on. Detach leaves other copies unchanged.
    Q_ASSERT(value.index() == Value(option).index());
    Detach().values[static_cast<std::size_t>(option)] = value;
}

void TSettings::SetInt(TOption option, int value)
{
    SetValue(option, value);
}

void TSettings::SetBool(TOption option, bool value)
{
    SetValue(option, value);
}

void TSettings::SetMoney(TOption option, TMoney value)
{
    SetValue(option, value);
}

void TSettings::SetText(TOption option, const QString& value)
{
    SetValue(option, value);
}

void TSettings::SetDate(TOption option, QDate value)
{
    SetValue(option, value);
}

void TSettings::SetTime(TOption option, QTime value)
{
    SetValue(option, value);
}

QString TSettings::FormatValue(TOption option) const
{
    return FormatStoredValue(OptionDef(option), Value(option));
}

// Compared with ParseStoredValue, numbers out of range are refused rather than clamped, and Bool
// and Set accept only "1", "0" or the flag words.
TConfigStatus TSettings::SetFromText(TOption option, QStringView text)
{
    const TOptionDef& def = OptionDef(option);
    std::optional<TOptionValue> value;
    const QStringView trimmed = text.trimmed();
    switch (def.type) {
    case TOptionType::Int: {
        bool ok = false;
        const qint64 number = trimmed.toLongLong(&ok);
        // The int limits matter only for unbounded options, since InRange already bounds the
        // others.
        if (ok && InRange(def, static_cast<double>(number)) &&
            number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            value = static_cast<int>(number);
        break;
    }
    case TOptionType::Bool:
    case TOptionType::Set:
        if (trimmed == u"1" || trimmed == u"0")
            value = trimmed == u"1";
        else if (const auto flag = ParseFlagWord(trimmed))
            value = *flag;
        break;
    case TOptionType::Real:
        if (const auto amount = ParseLenientAmount(trimmed);
            amount && InRange(def, NumberFromMoney(*amount)))
            value = *amount;
        break;
    case TOptionType::Text:
        // A ranged Text stores the trimmed number text, while an unranged one keeps the text
        // exactly as given, spaces included.
        if (!text.contains(u'\n') && !text.contains(u'\r') && TextFits(def, trimmed))
            value = def.range.IsBounded() ? trimmed.toString() : text.toString();
        break;
    case TOptionType::Date:
    case TOptionType::Time:
        // Date and Time use the same lenient parsing as the settings file.
        value = ParseStoredValue(def, trimmed);
        break;
    }
    if (!value) {
        // The name has the form "Section/Key", the same as SecretName gives.
        const QString name = SectionDef(def.section).Name() + u'/' + def.Key();
        // For a secret option the refused text is left out of the message.
        if (def.IsSecret())
            return Fail(TConfigError::Refused,
                        QStringLiteral("%1 takes %2").arg(name, DescribeAllowedValues(def)));
        return Fail(TConfigError::Refused, QStringLiteral("%1 takes %2; '%3' is not one")
                                               .arg(name, DescribeAllowedValues(def), text));
    }
    SetValue(option, *value);
    return {};
}

const QStringList& TSettings::List(TWordList list) const
{
    return m_data->lists[static_cast<std::size_t>(list)];
}

void TSettings::SetList(TWordList list, const QStringList& lines)
{
    Detach().lists[static_cast<std::size_t>(list)] = lines;
}

const QStringList& TSettings::TemplateList(TTemplateList list) const
{
    return m_data->templateLists[static_cast<std::size_t>(list)];
}

void TSettings::SetTemplateList(TTemplateList list, const QStringList& lines)
{
    Detach().templateLists[static_cast<std::size_t>(list)] = lines;
}

bool TSettings::operator==(const TSettings& other) const
{
    // Shared data is equal without comparing; otherwise the values and both list arrays are
    // compared.
    if (m_data == other.m_data)
        return true;
    return m_data->values == other.m_data->values && m_data->lists == other.m_data->lists &&
           m_data->templateLists == other.m_data->templateLists;
}

TSettings TSharedSettings::Snapshot() const
{
    // The copy only raises the shared pointer's count, so the lock is held briefly, and the
    // snapshot stays valid after later Publish calls.
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

void TSharedSettings::Publish(const TSettings& settings)
{
    // Snapshots already taken keep the old data.
    QMutexLocker lock(&m_mutex);
    m_settings = settings;
}

} // namespace shopharvest
