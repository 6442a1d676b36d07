#pragma once

#include <memory>

#include <QFile>
#include <QString>
#include <QStringList>

#include "support/result.h"

namespace shopharvest {

// What the start of an item job learnt about the save-file path.
struct TSaveFileCheck
{
    bool ok = false;
    QString path;        // cleaned, ".csv" added
    QString message;     // the reason the start ends (when not ok)
    QStringList notices; // messages shown while the start goes on
};

// The save-file rules of the item job's start: an absolute path whose every part is a name
// the seller tool can read (none of \ / * ? " : < > |, no entity, no leading or trailing
// spaces or dots), on a file system that exists and is ready; less than 100 MB free is
// said; a bad file name is cleaned and ".csv" added, each with its notice.
TSaveFileCheck CheckSaveFilePath(const QString& path);

// Bytes free on the file system of path, or -1 when it cannot be found.
qint64 FreeBytesAt(const QString& path);

enum class TSaveFileError
{
    Io,    // the file or its folder cannot be opened, created or written
    InUse, // another ShopHarvest holds it (its writer's lock)
};

// Fails when an existing save file cannot be opened for reading and writing or another
// ShopHarvest holds it; a missing file is free.
TStatusOf<TSaveFileError> CheckSaveFileFree(const QString& path);

// Writes the new save file: the byte-order mark and the header of the chosen format
// (UTF-16LE), whole or not at all.
TStatusOf<TSaveFileError> CreateSaveFile(const QString& path, const QString& header);

// The save file while an item job appends to it: opened without creating it, locked against
// other ShopHarvest processes (an advisory lock) for the whole job, each batch appended as
// UTF-16LE and flushed.
class TSaveFileWriter final
{
public:
    TSaveFileWriter() = default;
    ~TSaveFileWriter();
    TSaveFileWriter(const TSaveFileWriter&) = delete;
    TSaveFileWriter& operator=(const TSaveFileWriter&) = delete;

    TStatusOf<TSaveFileError> Open(const QString& path);
    // Appends the rows (each with its own line end) in one write.
    TStatusOf<TSaveFileError> Append(const QStringList& rows);
    void Close();

private:
    std::unique_ptr<QFile> m_file;
};

} // namespace shopharvest
