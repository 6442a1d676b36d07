#pragma once

#include <functional>
#include <memory>

#include <QFile>
#include <QString>
#include <QStringList>

#include "output/free_space.h"
#include "support/result.h"

namespace shopharvest {

// The characters no file or folder name of a save path may hold, as the messages name them.
inline constexpr QStringView kForbiddenNameCharacters = u"\\/*?\":<>|";

enum class TSaveFileError
{
    Refused,      // the path is not one the seller tool can use; the text says why
    Io,           // the file or its folder cannot be opened, created or written
    InUse,        // another download or program holds it (the writer's lock)
    NotMergeable, // rows appended to it would not be read as rows of the chosen layout
};

// A save-file path that passed the start's checks.
struct TSaveFilePath
{
    QString path;        // file name cleaned, ".csv" added
    QStringList notices; // messages shown while the start goes on, in their order
};

// The save-file rules of the item job's start: an absolute path whose every folder is a name
// the seller tool can read (none of \ / * ? " : < > |, no entity, no leading or trailing
// spaces or dots), on a file system that exists and is ready. Less than 100 MB free is
// said; a bad file name is cleaned (only the last part of the path: a folder keeps its name)
// and ".csv" added, each with its notice. A name with nothing left after cleaning is refused.
[[nodiscard]] TResult<TSaveFilePath, TSaveFileError> CheckSaveFile(const QString& path);

// The message that refuses a save-file path that is no valid file path.
QString SaveFilePathRefusal();

// SaveFilePathRefusal() for a path that names no file ("dir/", ".csv"), whose rows would be
// kept under an empty name that no item job finds; empty for any other path. Every command
// that takes a save file asks this first.
QString SaveFileNameRefusal(const QString& path);

// Fails when an existing save file cannot be opened for reading and writing or another
// download or program holds it; a missing file is free. A look before the start (the item job's
// own start opens and locks the file before it goes on).
TStatusOf<TSaveFileError> CheckSaveFileFree(const QString& path);

enum class TMergePlan
{
    AppendRows,  // the file holds the layout's header and whole rows
    WriteHeader, // the file is empty: it is written anew with the header
};

// Whether rows of the layout whose header is given may be appended to the existing file: it
// must be a regular file starting with the UTF-16LE byte-order mark and the header's lines,
// made of whole UTF-16 units and ending with a line end. The refusal names what was found.
[[nodiscard]] TResult<TMergePlan, TSaveFileError> CheckMergeTarget(const QString& path,
                                                                   const QString& header);

// Writes the save file anew: the byte-order mark and the header of the chosen format
// (UTF-16LE), under the writer's lock. A path that names something other than a regular file
// (a device, a folder) is refused rather than replaced.
TStatusOf<TSaveFileError> CreateSaveFile(const QString& path, const QString& header);

// Makes the file object the writer opens for a path; tests give one that fails or takes only
// part of the bytes.
using TSaveFileMaker = std::function<std::unique_ptr<QFile>(const QString& path)>;

// The save file while an item job appends to it: opened, or made when missing, and locked
// against other programs (an advisory lock) before anything looks at it, for the whole job;
// each batch appended as UTF-16LE in one unbuffered write. Of two programs that start on one
// new file, one makes it and the other finds it made and held. The file only ever grows by
// whole batches: a write that fails part-way is cut back to where the batch began, so no half
// row stays behind.
class TSaveFileWriter final
{
public:
    TSaveFileWriter() = default;
    ~TSaveFileWriter();
    TSaveFileWriter(const TSaveFileWriter&) = delete;
    TSaveFileWriter& operator=(const TSaveFileWriter&) = delete;

    // Fails with InUse while another program holds the file.
    TStatusOf<TSaveFileError> Open(const QString& path, const TSaveFileMaker& make = {});
    // Whether Open made the file.
    bool Created() const { return m_created; }
    // Empties the file and writes the byte-order mark and the header, synced to the disk.
    TStatusOf<TSaveFileError> WriteHeader(const QString& header);
    // Appends the rows (each with its own line end) in one write; on failure none of them is
    // left in the file.
    TStatusOf<TSaveFileError> Append(const QStringList& rows);
    // The same with the rows' bytes (RowBytes) joined.
    TStatusOf<TSaveFileError> AppendBytes(const QByteArray& bytes);
    // A start that was refused: the file goes again when this writer made it.
    void Discard();
    void Close();
    // The file's length after the last whole row.
    qint64 End() const { return m_end; }
    // The open file's device and inode, which tell it from a file put in its place.
    QString Identity() const;
    // A row as it is written into the file.
    static QByteArray RowBytes(const QString& row);

private:
    std::unique_ptr<QFile> m_file;
    QString m_path;
    bool m_created = false;
    qint64 m_end = 0; // the end of the last whole row
};

} // namespace shopharvest
