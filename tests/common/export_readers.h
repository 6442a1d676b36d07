#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// Readers of the item list's export files, so that a test checks what a spreadsheet program
// would read rather than the bytes one writer happens to produce.
namespace shopharvest::test {

// One part of a zip file (an .xlsx is one) through the unzip program; empty when unzip fails.
inline QByteArray ZipPart(const QString& zipPath, const QString& part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zipPath, part});
    if (!unzip.waitForFinished(60000) || unzip.exitStatus() != QProcess::NormalExit ||
        unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// The shared strings of a workbook in their order (the text cells' values).
inline QStringList XlsxSharedStrings(const QString& path)
{
    QXmlStreamReader xml(ZipPart(path, QStringLiteral("xl/sharedStrings.xml")));
    QStringList strings;
    QString current;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            inItem = true;
            current.clear();
        } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
            current += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"si") {
            inItem = false;
            strings.append(current);
        }
    }
    return strings;
}

// The number values of a worksheet's cells, in document order.
inline QStringList XlsxNumbers(const QString& path)
{
    QXmlStreamReader xml(ZipPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QStringList numbers;
    bool numberCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c")
            numberCell = !xml.attributes().hasAttribute(QStringLiteral("t"));
        else if (xml.isStartElement() && xml.name() == u"v" && numberCell)
            numbers.append(xml.readElementText());
    }
    return numbers;
}

// The records of a CSV text: fields split at commas outside quotes, "" inside quotes as one
// quote, records ending at CR LF or LF outside quotes.
inline QList<QStringList> ParseCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        any = true;
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record.append(field);
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
        }
    }
    if (any) {
        record.append(field);
        records.append(record);
    }
    return records;
}

// The text of UTF-8 bytes that must start with a byte-order mark; a null text when the mark
// is missing.
inline QString Utf8WithBom(const QByteArray& bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    return QString::fromUtf8(bytes.mid(3));
}

} // namespace shopharvest::test
