#pragma once

#include <QStringList>

namespace shopharvest {

class TSettings;

// What the seller should hear before a run: rules refused for their operand, and time
// filters that cannot act because the item's times come only from the open-platform
// interface.
QStringList RuleWarnings(const TSettings& settings);

} // namespace shopharvest
