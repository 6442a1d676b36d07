#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace shopharvest {

// Operations on word lists and other string lists.

// True when the text contains any non-empty line of the list.
bool ListContainsAny(const QStringList& list, QStringView text);
// True when some line contains the text or the text contains that line.
bool ListEitherContains(const QStringList& list, QStringView text);
bool ListHasLine(const QStringList& list, QStringView text);
// Index of the first line equal to the text ignoring letter case, else -1.
qsizetype ListIndexOfText(const QStringList& list, QStringView text);

// The normalisations FindLineInText may apply alike to the text and to every line.
struct TLineMatch
{
    bool ignoreCase = false;
    bool ignoreWidth = false; // ToHalfWidth and "。" to "."
    bool ignoreSpaces = false;
};
// The line as stored of the first line (in list order) that occurs in the text; empty
// lines never match. Empty text when none does.
QString FindLineInText(const QStringList& list, QStringView text, TLineMatch match);

void RemoveDuplicateLines(QStringList& list);
void DeleteEmptyLines(QStringList& list);
void DeleteLastEmptyLine(QStringList& list);

} // namespace shopharvest
