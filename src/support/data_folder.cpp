/*
 * Picks the data folder from the given folder, then SHOPHARVEST_HOME, then the application data
 * location, and makes it absolute and clean.
 */
#include "support/data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace shopharvest {

QString ResolveDataFolder(const QString& explicitFolder)
{
    QString folder = explicitFolder;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("SHOPHARVEST_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace shopharvest
