/*
 * Converts money amounts between decimal text and four-decimal fixed point, and rounds them to the
 * cent, all in integer arithmetic.
 */
#include "support/money.h"

#include <limits>

namespace shopharvest {

std::optional<TMoney> ParseMoney(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    const qsizetype dot = text.indexOf(u'.');
    const QStringView whole = dot < 0 ? text : text.first(dot);
    const QStringView fraction = dot < 0 ? QStringView() : text.mid(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // Caps the whole part so that scaling by 10000 and then adding four decimals plus a rounding
    // unit cannot overflow qint64.
    constexpr qint64 kMaxWhole = std::numeric_limits<qint64>::max() / TMoney::kScale - 1;
    qint64 units = 0;
    for (QChar c : whole) {
        // Only ASCII 0 to 9 pass, because any code unit above '9' is refused.
        if (!c.isDigit() || c.unicode() > u'9')
            return std::nullopt;
        units = units * 10 + (c.unicode() - u'0');
        if (units > kMaxWhole)
            return std::nullopt;
    }
    units *= TMoney::kScale;
    qint64 place = TMoney::kScale / 10;
    for (qsizetype i = 0; i < fraction.size(); ++i) {
        const QChar c = fraction[i];
        if (!c.isDigit() || c.unicode() > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (place > 0) {
            units += digit * place;
            place /= 10;
        } else if (i == 4 && digit >= 5) {
            units += 1; // half away from zero on the first dropped digit
        }
    }
    return TMoney{negative ? -units : units};
}

QString FormatMoney(TMoney amount)
{
    const bool negative = amount.units < 0;
    // Negating units + 1 first keeps the minimum qint64 from overflowing.
    const quint64 magnitude = negative ? quint64(-(amount.units + 1)) + 1 : quint64(amount.units);
    QString text = QString::number(magnitude / TMoney::kScale);
    if (const quint64 fraction = magnitude % TMoney::kScale; fraction != 0) {
        // A fraction of 5 becomes "0005", while 5000 becomes "5" once the zeros are chopped, so
        // 1235000 units reads "123.5".
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

TMoney RoundToCent(TMoney amount)
{
    constexpr qint64 kCent = TMoney::kScale / 100;
    // kCent is 100 units. 1.2350 (12350) becomes 12400, which is 1.24, and 1.2349 becomes 12399,
    // truncated to 12300.
    const qint64 shifted = amount.units + kCent / 2;
    // Truncation towards zero, as the seller tool's currency arithmetic does.
    return TMoney{shifted / kCent * kCent};
}

} // namespace shopharvest
