#pragma once

#include <optional>

#include <QString>
#include <QStringView>

namespace shopharvest {

// A money amount in fixed point with four decimals; prices are never held in a double.
struct TMoney
{
    static constexpr qint64 kScale = 10000;
    qint64 units = 0; // 1/10000 of the currency unit

    static constexpr TMoney FromUnits(qint64 units) { return TMoney{units}; }
    auto operator<=>(const TMoney&) const = default;
};

// Reads "12", "-3.5", " 0.125 " and the like; digits past the fourth decimal are rounded half
// away from zero. Nothing for text that is not a plain decimal number or is out of range.
std::optional<TMoney> ParseMoney(QStringView text);
// Plain decimal text with a "." and without trailing zeros ("123.45", "12", "-0.5").
QString FormatMoney(TMoney amount);
// Rounds to the cent by adding half a cent and truncating, as the seller tool expects.
TMoney RoundToCent(TMoney amount);

} // namespace shopharvest
