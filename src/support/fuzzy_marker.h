#pragma once

#include <QString>
#include <QStringView>

namespace shopharvest {

// Flags of a marker in the description-editing rules.
enum TFuzzyFlag : unsigned
{
    KeepMarker = 1,  // the marker stays in the output
    IgnoreCase = 2,  // text and marker upper-cased before matching
    IgnoreWidth = 4, // text and marker through ToHalfWidth, and "。" to "."
    IgnoreSpaces =
        8, // spaces dropped from the marker; runs of spaces may stand between its characters
    IgnoreBreaks = 16 // CR and LF dropped from the marker
};
using TFuzzyFlags = unsigned;

// Turns text and marker into the forms that are matched: the marker becomes a pattern that
// matches its literal text. Every change is one character for one, so positions found in
// the prepared text are valid in the original. False when they cannot be prepared.
bool PrepareFuzzyPattern(QString& text, QString& marker, TFuzzyFlags flags);

// Every match of the marker replaced by the literal replacement; the text unchanged when the
// marker is empty or cannot be prepared.
QString FuzzyReplace(QStringView text, QStringView marker, QStringView replacement,
                     TFuzzyFlags flags);
// The text before (or with keepAfter, after) the first match of the marker; with KeepMarker
// the marker stays on the kept side.
QString CutAtPattern(QStringView text, QStringView marker, bool keepAfter, TFuzzyFlags flags);
// Every paired start ... end span replaced (each marker with its own flags).
QString ReplaceBetween(QStringView text, QStringView startMarker, QStringView endMarker,
                       TFuzzyFlags startFlags, TFuzzyFlags endFlags, QStringView replacement);

} // namespace shopharvest
