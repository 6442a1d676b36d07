#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "config/word_lists.h"

namespace shopharvest {

class TRandomSource;
class TSettings;

// Titles are shuffled and cut by characters: a surrogate pair (an emoji) counts as one
// character and is never split. Positions are 1-based.

// The characters of a text: where each begins, in UTF-16 units, and the end of the text last.
std::vector<qsizetype> CharacterStarts(QStringView text);
qsizetype CharacterCount(QStringView text);

// The switches of a replacement table or of a keyword list.
struct TMatchSwitches
{
    bool ignoreCase = false;
    bool ignoreWidth = false; // full-width forms and "。" are folded to ASCII
    bool ignoreSpaces = false;
};

// U+3000 to a space, U+FF01..U+FF5E to ASCII, "。" to ".".
QString FoldWidth(QStringView text);

// A replacement table applied to text: line i of find is replaced by line i of replace, or
// deleted when replace has no line i; blank search strings replace nothing. With ignoreWidth
// the text itself comes back folded even where nothing matched; the result is trimmed.
QString ReplaceCharacters(QStringView text, const QStringList& find, const QStringList& replace,
                          TMatchSwitches switches);
// The table of one of the pair lists, when its switch is on; otherwise the text unchanged.
QString ReplaceByPairList(QStringView text, const TSettings& settings, TPairList list);

// The first line of the list (as stored) that the text contains, or empty text; blank lines
// never hit.
QString KeywordHit(QStringView text, const QStringList& keywords, TMatchSwitches switches);
// The not-download-title line the title contains.
QString NotDownloadTitleHit(QStringView title, const TSettings& settings);

// One bound of the cut-down: counted from the left or the right, at a random distance
// between first and second (either may be the larger).
struct TCutBound
{
    bool fromRight = false;
    int first = 1;
    int second = 1;
};

struct TTitleOrder
{
    bool shuffle = false;
    int level = 1; // cut points of the shuffle
    bool cutDown = false;
    TCutBound bound1{false, 1, 10};
    TCutBound bound2{false, 20, 30};
};
TTitleOrder TitleOrderFrom(const TSettings& settings);

// The title cut after `level` random points and put together again in a random order whose
// first piece is never the title's first.
QString ShuffleTitle(QStringView title, int level, TRandomSource& random);
// The characters between the two bounds' positions, both included.
QString CutDownTitle(QStringView title, const TCutBound& bound1, const TCutBound& bound2,
                     TRandomSource& random);
// Shuffle, then cut-down, as the order asks.
QString ShuffleAndCut(QStringView title, const TTitleOrder& order, TRandomSource& random);

// The seller's title chain after the page title was cleaned: the replacement table of item
// titles, then shuffle and cut-down. The title stays raw: its quotes are the save file's.
QString ApplyTitleRules(QStringView cleanedTitle, const TSettings& settings, TRandomSource& random);

// The character replacement of item titles for the titles a list job stores; nothing when the
// replacement is off.
std::function<QString(const QString&)> ListTitleRule(const TSettings& settings);

// A permutation of 1..count drawn by rejection from 0..count, as the image order draws it:
// 0 and repeats are discarded, and so is 1 while nothing is drawn yet (count >= 2).
std::vector<int> DrawPermutation(int count, TRandomSource& random);

} // namespace shopharvest
