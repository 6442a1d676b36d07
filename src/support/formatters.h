#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace shopharvest {

// The date and time forms the program reads and writes, the same on every machine.
inline constexpr QChar kDateSeparator = u'-';
inline constexpr QChar kTimeSeparator = u':';

// 32 lower-case hex digits of a new GUID; the local time as "yyyyMMddHHmmsszzz" when no GUID
// can be made.
QString MakeUniqueName();
// "1023Byte(s) ", "1.00KB", "1.50MB", "2.00GB".
QString FormatByteSize(qint64 bytes);
// An amount given in hundredths as decimal text: "12345" gives "123.45", "1200" gives "12";
// unreadable text counts as 0.
QString HundredthsToAmount(QStringView text);
// The next name of a, b, ..., z, aa, ab, ...: "az" gives "ba", "zz" gives "aaa".
QString NextLetterName(QStringView letters, bool lowerCase);
// fill repeated in front until the text is at least width characters long.
QString PadLeftWith(QStringView text, QStringView fill, qsizetype width);
// Reads "2024-05-01 08:30:00" and the same with other separators ("2024/5/1 8.30"); the
// default when the text is no date.
QDateTime ParseDateTimeLoose(QStringView text, const QDateTime& fallback);
// Formats with a QDateTime format; when the format puts another character than ":" right
// after its hours (or right before its seconds), that character separates the time.
QString FormatDateTimeWithSeparator(QStringView format, const QDateTime& dateTime);
// The image address an HTML fragment names: its img src, else its background attribute,
// else its background(-image) url().
QString ExtractImageSource(QStringView fragment);

} // namespace shopharvest
