/*
 * Small stateless text conversions: unique names, byte sizes, amounts in hundredths, letter
 * sequences, padding, loose date reading and separator-aware date formatting, and image addresses
 * in HTML. The only things kept between calls are the compiled regular expressions in function
 * statics.
 */
#include "support/formatters.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include "support/money.h"
#include "support/pattern.h"

namespace shopharvest {

QString MakeUniqueName()
{
    const QUuid id = QUuid::createUuid();
    // A null UUID means none could be made. The millisecond timestamp used instead repeats for
    // calls within the same millisecond.
    if (id.isNull())
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    return id.toString(QUuid::Id128).toLower();
}

QString FormatByteSize(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = kKilo * 1024;
    constexpr qint64 kGiga = kMega * 1024;
    if (bytes >= kGiga)
        return QString::number(double(bytes) / double(kGiga), 'f', 2) + u"GB";
    if (bytes >= kMega)
        return QString::number(double(bytes) / double(kMega), 'f', 2) + u"MB";
    if (bytes >= kKilo)
        return QString::number(double(bytes) / double(kKilo), 'f', 2) + u"KB";
    return QString::number(bytes) + u"Byte(s) ";
}

QString HundredthsToAmount(QStringView text)
{
    const TMoney hundredths = ParseMoney(text).value_or(TMoney{});
    // Unreadable text becomes a zero TMoney and so gives "0".
    if (hundredths.units == 0)
        return QStringLiteral("0");
    return FormatMoney(TMoney{hundredths.units / 100});
}

QString NextLetterName(QStringView letters, bool lowerCase)
{
    const QChar first = lowerCase ? u'a' : u'A';
    const QChar last = lowerCase ? u'z' : u'Z';
    QString name = letters.toString();
    // Counts like an odometer. The rightmost letter below the last is raised, and every letter
    // after it resets to the first, so "az" becomes "ba". When every letter is the last, a name
    // one longer made of first letters follows, so "zz" gives "aaa".
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] != last) {
            name[i] = QChar(char16_t(name[i].unicode() + 1));
            for (qsizetype j = i + 1; j < name.size(); ++j)
                name[j] = first;
            return name;
        }
    }
    return QString(name.size() + 1, first);
}

QString PadLeftWith(QStringView text, QStringView fill, qsizetype width)
{
    const qsizetype missing = width - text.size();
    if (missing <= 0 || fill.isEmpty())
        return text.toString();
    // The count is rounded up so the result reaches width. Fill "ab", a text of 3 and width 8
    // leave 5 missing, which gives 3 repeats and 9 characters.
    const qsizetype repeats = (missing + fill.size() - 1) / fill.size();
    return fill.toString().repeated(repeats) + text;
}

QDateTime ParseDateTimeLoose(QStringView text, const QDateTime& fallback)
{
    QString value = text.trimmed().toString();
    // With no "-" present, the character right after the first run of digits is taken as the date
    // separator. Every occurrence of it becomes "-", so "2024/5/1" reads as "2024-5-1".
    if (!value.contains(kDateSeparator)) {
        static const QRegularExpression kAfterDigits(
            QStringLiteral("\\d+(.)"), QRegularExpression::DotMatchesEverythingOption);
        if (const auto match = kAfterDigits.match(value); match.hasMatch())
            value.replace(match.captured(1), QString(kDateSeparator));
    }
    // When a space shows a time part but there is no ":", the character before the final digit run
    // becomes ":" everywhere. "2024-5-1 8.30" turns into "2024-5-1 8:30".
    if (!value.contains(kTimeSeparator) && value.contains(u' ')) {
        static const QRegularExpression kBeforeDigits(
            QStringLiteral("(.)\\d+$"), QRegularExpression::DotMatchesEverythingOption);
        if (const auto match = kBeforeDigits.match(value); match.hasMatch())
            value.replace(match.captured(1), QString(kTimeSeparator));
    }

    static const QRegularExpression kDateTime(QStringLiteral(
        "^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const auto match = kDateTime.match(value);
    if (!match.hasMatch())
        return fallback;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    // A time group that did not match reads as 0, so a date alone gives midnight. A month of 13
    // fails validation and yields the fallback.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return fallback;
    return QDateTime(date, time);
}

QString FormatDateTimeWithSeparator(QStringView format, const QDateTime& dateTime)
{
    QString result = QLocale::c().toString(dateTime, format);
    // The character after one or two h's in the format is taken as the separator; failing that,
    // the one before the seconds. It replaces each ":" in the result unless it already occurs
    // there.
    QString separator = ExtractByPattern(format, u"h{1,2}([^hms]{1})", u"$1", {.firstOnly = true});
    if (separator.isEmpty())
        separator = ExtractByPattern(format, u"([^hms]{1})s{1,2}", u"$1", {.firstOnly = true});
    if (!separator.isEmpty() && !result.contains(separator))
        result.replace(kTimeSeparator, separator);
    return result;
}

QString ExtractImageSource(QStringView fragment)
{
    // The lower-case copy serves only the test, so "<IMG" counts too; src is read from the
    // fragment as given.
    if (fragment.toString().toLower().contains(u"<img"))
        return ExtractByPattern(fragment, uR"re( src="(.*?)")re", u"$1", kFirstOnly).trimmed();
    const QString background =
        ExtractByPattern(fragment, uR"re(background="(.*?)")re", u"$1", kFirstOnly).trimmed();
    if (!background.isEmpty())
        return background;
    // Group 1 is the optional "-image", so the address is group 2.
    return ExtractByPattern(fragment, uR"re(background(-image)?:\s*url\(['"]?(.*?)['"]?\))re",
                            u"$2", kFirstOnly)
        .trimmed();
}

} // namespace shopharvest
