/*
 * Reads, edits and writes the INI-style settings files. TIniDocument::Parse turns text into blocks
 * of key/value entries; the lookups and edits match names with SameSettingName, and ToText writes
 * them back with CRLF line ends. ReadIniFile reads the bytes through ReadWholeFile, decodes them
 * with DecodeSettingsText, and rejects text that has no section. WriteIniFile encodes to UTF-8 and
 * passes the bytes to WriteFileAtomically. That function serialises writers in this process with a
 * mutex and across processes with a lock file, then replaces the target through QSaveFile.
 */
#include "config/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include "config/legacy_text.h"
#include "config/option_registry.h"
#include "support/file_write.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Guards every settings write of this process; the lock file next to the target guards
// against another process (the window and the command line at once).
QMutex& WriterMutex()
{
    static QMutex mutex;
    return mutex;
}

// How long a write waits for the other process's lock file before failing with Busy.
constexpr int kLockWaitMs = 5000;

QString OneLine(QStringView value)
{
    QString text = value.toString();
    // "\r\n" is replaced first so a CRLF pair becomes one space and not two: "a\r\nb" gives "a b".
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

TIniDocument TIniDocument::Parse(QStringView text)
{
    TIniDocument document;
    TBlock* current = nullptr;
    // Splitting on '\n' and trimming removes a trailing '\r', so LF and CRLF files parse alike.
    // Blank lines and ';' comments are dropped and not kept in the document.
    for (QStringView rawLine : text.tokenize(u'\n')) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without ']' is skipped and leaves current unchanged, so the entries after
            // it go to the block before it.
            if (close < 0)
                continue;
            const QStringView name = line.mid(1, close - 1).trimmed();
            current = nullptr;
            // A section header that repeats an earlier one, even in another letter case, reopens
            // the first block, so the two blocks merge into one.
            for (TBlock& block : document.m_blocks) {
                if (SameSettingName(block.name, name)) {
                    current = &block;
                    break;
                }
            }
            if (!current) {
                document.m_blocks.push_back(TBlock{name.toString(), {}});
                current = &document.m_blocks.back();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Lines before any section, lines without '=' and lines starting with '=' are dropped.
        if (!current || equals <= 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        if (key.isEmpty())
            continue;
        // The value is everything after the first '=', trimmed: "a = b=c" gives key "a" and value
        // "b=c". Duplicate keys are kept as separate entries, and Value returns the first.
        current->entries.push_back(
            TEntry{key.toString(), line.mid(equals + 1).trimmed().toString()});
    }
    return document;
}

QString TIniDocument::ToText() const
{
    QString text;
    for (const TBlock& block : m_blocks) {
        // Each block ends with a blank line. Comments dropped by Parse do not come back, so
        // reading and writing a file removes them.
        text += u'[' + block.name + u"]\r\n";
        for (const TEntry& entry : block.entries)
            text += entry.key + u'=' + entry.value + u"\r\n";
        text += u"\r\n";
    }
    return text;
}

const TIniDocument::TBlock* TIniDocument::FindBlock(QStringView section) const
{
    for (const TBlock& block : m_blocks) {
        if (SameSettingName(block.name, section))
            return &block;
    }
    return nullptr;
}

std::optional<QString> TIniDocument::Value(QStringView section, QStringView key) const
{
    const TBlock* block = FindBlock(section);
    if (!block)
        return std::nullopt;
    for (const TEntry& entry : block->entries) {
        if (SameSettingName(entry.key, key))
            return entry.value;
    }
    return std::nullopt;
}

void TIniDocument::SetValue(QStringView section, QStringView key, QStringView value)
{
    TBlock* block = const_cast<TBlock*>(FindBlock(section));
    if (!block) {
        // A section that does not exist yet is appended, with its name trimmed.
        m_blocks.push_back(TBlock{section.trimmed().toString(), {}});
        block = &m_blocks.back();
    }
    for (TEntry& entry : block->entries) {
        if (SameSettingName(entry.key, key)) {
            // Only the first matching entry is updated. The value is flattened to one line because
            // a line break would split the entry when Parse reads it again.
            entry.value = OneLine(value);
            return;
        }
    }
    block->entries.push_back(TEntry{key.trimmed().toString(), OneLine(value)});
}

bool TIniDocument::RemoveKey(QStringView section, QStringView key)
{
    bool removed = false;
    // Unlike FindBlock, this visits every block with a matching name and removes every matching
    // key, including duplicates.
    for (TBlock& block : m_blocks) {
        if (!SameSettingName(block.name, section))
            continue;
        const auto before = block.entries.size();
        std::erase_if(block.entries,
                      [&](const TEntry& entry) { return SameSettingName(entry.key, key); });
        removed = removed || block.entries.size() != before;
    }
    return removed;
}

QStringList TIniDocument::SectionNames() const
{
    QStringList names;
    for (const TBlock& block : m_blocks)
        names << block.name;
    return names;
}

QStringList TIniDocument::KeyNames(QStringView section) const
{
    QStringList names;
    if (const TBlock* block = FindBlock(section)) {
        for (const TEntry& entry : block->entries)
            names << entry.key;
    }
    return names;
}

TResult<std::optional<QByteArray>, TConfigError> ReadWholeFile(const QString& path,
                                                               QStringView what)
{
    // A missing file is not an error: it yields an empty optional, which callers treat as "no file
    // yet".
    if (!QFileInfo::exists(path))
        return std::optional<QByteArray>();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        // A read error partway through counts as unreadable, even though open succeeded.
        if (file.error() == QFileDevice::NoError)
            return std::optional<QByteArray>(std::move(bytes));
    }
    return Fail(TConfigError::Unreadable,
                QStringLiteral("cannot read %1%2: %3")
                    .arg(what, QDir::toNativeSeparators(path), file.errorString()));
}

TResult<std::optional<TIniDocument>, TConfigError> ReadIniFile(const QString& path)
{
    const TResult<std::optional<QByteArray>, TConfigError> bytes = ReadWholeFile(path);
    if (!bytes)
        return bytes.Error();
    if (!bytes.Value())
        return std::optional<TIniDocument>();
    const QString text = DecodeSettingsText(*bytes.Value());
    TIniDocument document = TIniDocument::Parse(text);
    // A file that exists but holds no section (random bytes, a truncated or foreign file) is
    // not a settings file with every value at its default: saving over it would lose it.
    if (text.contains(QChar(0)) || document.SectionNames().isEmpty()) {
        return Fail(TConfigError::NotSettings,
                    QStringLiteral("%1 holds no settings that can be read")
                        .arg(QDir::toNativeSeparators(path)));
    }
    return std::optional<TIniDocument>(std::move(document));
}

TConfigStatus WriteFileAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    const QString nativePath = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // The folder is created first, so the first save into a new data folder succeeds.
    if (!QDir().mkpath(info.absolutePath())) {
        return Fail(TConfigError::WriteFailed,
                    QStringLiteral("cannot create the folder %1")
                        .arg(QDir::toNativeSeparators(info.absolutePath())));
    }

    // A device or pipe the path names is written in place; a rename would replace it.
    if (IsSpecialFile(path)) {
        if (const TStatus written = WriteFileWhole(path, bytes); !written)
            return Fail(TConfigError::WriteFailed, written.ErrorText());
        return {};
    }

    // The in-process mutex is taken before the lock file, so threads of one process never compete
    // for the lock file among themselves.
    QMutexLocker processLock(&WriterMutex());
    QLockFile fileLock(path + u".lock");
    if (!fileLock.tryLock(kLockWaitMs)) {
        return Fail(
            TConfigError::Busy,
            QStringLiteral("%1 is being written by another program; try again").arg(nativePath));
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Fail(TConfigError::WriteFailed,
                    QStringLiteral("cannot write %1: %2").arg(nativePath, file.errorString()));
    }
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // cancelWriting discards the temporary file, so a failure to restrict the permissions
        // leaves the target as it was.
        file.cancelWriting();
        return Fail(TConfigError::WriteFailed,
                    QStringLiteral("cannot make %1 private to its owner").arg(nativePath));
    }
    // A short write fails as well as a failed commit. Until commit, the target keeps its old
    // content.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return Fail(TConfigError::WriteFailed,
                    QStringLiteral("cannot write %1: %2").arg(nativePath, file.errorString()));
    }
    return {};
}

TConfigStatus WriteIniFile(const QString& path, const TIniDocument& document)
{
    // Settings files are written without owner-only permissions; only the secrets file needs
    // those.
    return WriteFileAtomically(path, document.ToText().toUtf8(), false);
}

} // namespace shopharvest
