#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "config/config_result.h"

namespace shopharvest {

// An INI document in memory. Section and key names are matched ignoring letter case and
// surrounding spaces; the first of several equal names wins, as the Windows profile functions
// do. Unknown sections and keys are kept, so a save never drops what another edition wrote.
class TIniDocument
{
public:
    // Reads "[section]" and "key=value" lines; names and values are trimmed, lines that are
    // neither (comments, blank lines, text before the first section) are skipped.
    static TIniDocument Parse(QStringView text);
    // Sections and keys in their order, lines ended by CR LF.
    QString ToText() const;

    std::optional<QString> Value(QStringView section, QStringView key) const;
    // Replaces the value of the first key of that name, else adds the key (and the section).
    // Line breaks cannot be stored in a value and become spaces.
    void SetValue(QStringView section, QStringView key, QStringView value);
    // Removes every key of that name in every section of that name; true when one existed.
    bool RemoveKey(QStringView section, QStringView key);

    QStringList SectionNames() const;
    QStringList KeyNames(QStringView section) const;

private:
    struct TEntry
    {
        QString key;
        QString value;
    };
    struct TBlock
    {
        QString name;
        std::vector<TEntry> entries;
    };

    const TBlock* FindBlock(QStringView section) const;

    std::vector<TBlock> m_blocks;
};

// Reads and decodes the file (UTF-8, else GB18030). A missing file gives nothing and success;
// a file that exists but cannot be read fails with the reason.
TResult<std::optional<TIniDocument>, TConfigError> ReadIniFile(const QString& path);

// Writes the document as UTF-8, whole or not at all (a temporary file renamed over the old
// one), creating the folder. One writer at a time, in this process and across processes.
TConfigStatus WriteIniFile(const QString& path, const TIniDocument& document);

// Reads a whole file; a missing file gives nothing and success. what names the file in the
// error text ("the word list ").
TResult<std::optional<QByteArray>, TConfigError> ReadWholeFile(const QString& path,
                                                               QStringView what = {});
// Writes bytes to path whole or not at all, creating the folder; ownerOnly leaves the file
// readable and writable by its owner alone. Shares the writers' lock with WriteIniFile.
TConfigStatus WriteFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly);

} // namespace shopharvest
