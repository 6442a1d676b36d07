/*
 * Rewrites an .xlsx archive so that the numbers in its worksheet cells are written with at most 15
 * significant digits. WithShortNumbers finds the end-of-central-directory record and follows each
 * central-directory entry to its local header and data. Each worksheet part is inflated, passed
 * through ShortNumbers and kept stored, with a new size and CRC-32. Every entry is then written
 * again, with new local headers, a new central directory and a new end record at recomputed
 * offsets. Other entries keep their stored bytes, method, time, date and checksum.
 */
#include "output/xlsx_numbers.h"

#include <cstring>

#include <zlib.h>

#include <QList>
#include <QString>

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The parts of a zip archive this reads and writes (no zip64, no encryption).
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfCentral = 0x06054b50;
constexpr int kStored = 0;
constexpr int kDeflated = 8;

// Little-endian: the loop starts at byte at+3, so that byte ends in the top 8 bits. The caller
// must make sure that bytes at to at+3 exist.
quint32 Read32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

quint16 Read16(const QByteArray& bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// Little-endian, lowest byte first: kLocalHeader 0x04034b50 appends 50 4b 03 04, the "PK\x03\x04"
// signature.
void Append32(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

void Append16(QByteArray& bytes, quint16 value)
{
    bytes.append(char(value & 0xff));
    bytes.append(char(value >> 8));
}

// One archive member. An entry that is not rewritten carries its read values through unchanged
// into the output headers.
struct TEntry
{
    QByteArray name;
    quint16 method = 0;
    quint16 time = 0;
    quint16 date = 0;
    quint32 crc = 0;
    QByteArray data;  // as stored in the archive
    quint32 size = 0; // uncompressed
};

// The fields the local and the central header of an entry share, in their order: method, time,
// date, checksum, stored and full size, name length.
void AppendEntryFields(QByteArray& out, const TEntry& entry)
{
    Append16(out, entry.method);
    Append16(out, entry.time);
    Append16(out, entry.date);
    Append32(out, entry.crc);
    Append32(out, quint32(entry.data.size()));
    Append32(out, entry.size);
    Append16(out, quint16(entry.name.size()));
}

// Negative window bits select a raw deflate stream with no zlib header, as zip members hold it.
// The output is sized from the central directory's uncompressed size. The call succeeds only when
// the stream ends and fills exactly that many bytes, so a stream that is longer or shorter returns
// false.
bool Inflate(const QByteArray& data, quint32 size, QByteArray& out)
{
    out.resize(size);
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return result == Z_STREAM_END && stream.total_out == size;
}

// "<v>64.40000000000001</v>" becomes "<v>64.4</v>" in the cells of a worksheet; shared
// strings and formulas are other elements and stay as they are.
QByteArray ShortNumbers(const QByteArray& sheet)
{
    QByteArray out;
    out.reserve(sheet.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = sheet.indexOf("<v>", from);
        if (open < 0)
            break;
        const qsizetype close = sheet.indexOf("</v>", open);
        if (close < 0)
            break;
        const QByteArray value = sheet.mid(open + 3, close - open - 3);
        // A cell of a shared string holds its index: an integer, kept as it is.
        bool number = false;
        // An integer such as a shared-string index "3" parses as a number but has no '.', so it is
        // copied unchanged; so is any value written without a '.'.
        const double parsed = value.toDouble(&number);
        out.append(sheet.constData() + from, open + 3 - from);
        if (number && value.contains('.')) {
            // The 15-digit form replaces the text only when it reads back as the same double. If
            // the double read from 64.40000000000001 equals the double of 64.4, the cell gets
            // "64.4"; otherwise the original text stays, so no cell value changes.
            const QByteArray shorter = QByteArray::number(parsed, 'g', 15);
            out.append(shorter.toDouble() == parsed ? shorter : value);
        } else {
            out.append(value);
        }
        // The "</v>" is not copied here: it starts the next chunk, and the next "<v>" is searched
        // for from it.
        from = close;
    }
    // This is the tail after the last value, or the whole sheet when no complete <v>…</v> is
    // found.
    out.append(sheet.constData() + from, sheet.size() - from);
    return out;
}

TError<TFailure> NotAnArchive()
{
    return Fail(TFailure::Io, u"the workbook written is not a readable archive"_s);
}

} // namespace

TResult<QByteArray> WithShortNumbers(const QByteArray& workbook)
{
    // The end record is searched from the back; 22 bytes is its fixed size, checked before any
    // field is read.
    const qsizetype end = workbook.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > workbook.size() || Read32(workbook, end) != kEndOfCentral)
        return NotAnArchive();
    // Offset 10 holds the total entry count, and offset 16 holds where the central directory
    // starts.
    const quint16 count = Read16(workbook, end + 10);
    qsizetype at = Read32(workbook, end + 16);
    QList<TEntry> entries;
    for (quint16 i = 0; i < count; ++i) {
        if (at + 46 > workbook.size() || Read32(workbook, at) != kCentralHeader)
            return NotAnArchive();
        TEntry entry;
        entry.method = Read16(workbook, at + 10);
        entry.time = Read16(workbook, at + 12);
        entry.date = Read16(workbook, at + 14);
        entry.crc = Read32(workbook, at + 16);
        const quint32 stored = Read32(workbook, at + 20);
        entry.size = Read32(workbook, at + 24);
        const quint16 nameLength = Read16(workbook, at + 28);
        const quint16 extraLength = Read16(workbook, at + 30);
        const quint16 commentLength = Read16(workbook, at + 32);
        // The local header's offset is the last fixed field; the name follows the 46 fixed bytes.
        const qsizetype local = Read32(workbook, at + 42);
        entry.name = workbook.mid(at + 46, nameLength);
        // This moves to the next central record, past its name, extra field and comment.
        at += 46 + nameLength + extraLength + commentLength;
        if (local + 30 > workbook.size() || Read32(workbook, local) != kLocalHeader)
            return NotAnArchive();
        // The data follows the local header's 30 fixed bytes and its own name and extra field,
        // whose lengths can differ from the central record's.
        const qsizetype data =
            local + 30 + Read16(workbook, local + 26) + Read16(workbook, local + 28);
        if (data + stored > workbook.size())
            return NotAnArchive();
        entry.data = workbook.mid(data, stored);
        // Only worksheet parts are rewritten; shared strings and every other part keep their
        // stored bytes.
        if (entry.name.startsWith("xl/worksheets/") && entry.name.endsWith(".xml")) {
            QByteArray sheet;
            if (entry.method == kStored)
                sheet = entry.data;
            else if (entry.method != kDeflated || !Inflate(entry.data, entry.size, sheet))
                return NotAnArchive();
            entry.data = ShortNumbers(sheet);
            // The sheet is written back uncompressed, so the method, uncompressed size and CRC-32
            // must all match the new bytes. The stored size comes from data.size() in
            // AppendEntryFields.
            entry.method = kStored;
            entry.size = quint32(entry.data.size());
            entry.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()),
                                      uInt(entry.data.size())));
        }
        entries.append(std::move(entry));
    }

    QByteArray out;
    QList<quint32> offsets;
    for (const TEntry& entry : std::as_const(entries)) {
        // Each local header's offset is recorded for the central record written in the second
        // loop.
        offsets.append(quint32(out.size()));
        Append32(out, kLocalHeader);
        Append16(out, 20); // version needed: 2.0
        Append16(out, 0);  // no flags: sizes and checksum are in this header
        AppendEntryFields(out, entry);
        // The extra-field length is 0, so any original extra field is dropped and the data follows
        // the name directly.
        Append16(out, 0);
        out.append(entry.name);
        out.append(entry.data);
    }
    // The central directory starts right after the last entry's data.
    const quint32 central = quint32(out.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TEntry& entry = entries[i];
        Append32(out, kCentralHeader);
        Append16(out, 20); // made by: 2.0
        // This is the version needed, followed by the flags, 0.
        Append16(out, 20);
        Append16(out, 0);
        AppendEntryFields(out, entry);
        Append16(out, 0); // extra
        Append16(out, 0); // comment
        Append16(out, 0); // disk
        Append16(out, 0); // internal attributes
        Append32(out, 0); // external attributes
        Append32(out, offsets[i]);
        out.append(entry.name);
    }
    const quint32 centralSize = quint32(out.size()) - central;
    Append32(out, kEndOfCentral);
    // The disk number and the disk of the central directory are both 0.
    Append16(out, 0);
    Append16(out, 0);
    // The entries on this disk and the total are the same.
    Append16(out, quint16(entries.size()));
    Append16(out, quint16(entries.size()));
    Append32(out, centralSize);
    Append32(out, central);
    // The archive comment length is 0.
    Append16(out, 0);
    return out;
}

} // namespace shopharvest
