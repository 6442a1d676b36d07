#pragma once

#include <QString>

namespace shopharvest {

// The folder that holds the item list database and the settings: the given folder when not
// empty, else $SHOPHARVEST_HOME when set, else the user's application data folder.
QString ResolveDataFolder(const QString& explicitFolder = {});

} // namespace shopharvest
