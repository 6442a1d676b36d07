/*
 * Holds the text work of the title rules. Slicing counts a surrogate pair as one character.
 * Replacement tables and keyword lists obey their match switches. Shuffle and cut-down draw their
 * positions from a TRandomSource. ApplyTitleRules runs the chain in a fixed order: replacement
 * table, then shuffle, then cut-down, so cut bounds count characters of the shuffled title.
 * Because the draws always come in the same order, a seeded source gives the same titles on each
 * run.
 */
#include "rules/title_rules.h"

#include <algorithm>

#include "config/settings.h"
#include "rules/rule_random.h"
#include "support/text.h"
#include "support/text_list.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

QString CharacterRange(QStringView text, const std::vector<qsizetype>& starts, qsizetype first,
                       qsizetype last)
{
    // first and last are 1-based characters, both included.
    const qsizetype from = starts[size_t(first - 1)];
    const qsizetype to = starts[size_t(last)];
    return text.mid(from, to - from).toString();
}

// The position of a bound in a title of count characters.
qsizetype BoundPosition(const TCutBound& bound, qsizetype count, TRandomSource& random)
{
    // The two numbers may be given in either order. From the left, position 0 or one beyond the
    // title is clamped into 1..count. From the right, for count 10, a distance of 3 gives position
    // 8 and a distance of 12 gives 1.
    const int distance =
        random.Between(std::min(bound.first, bound.second), std::max(bound.first, bound.second));
    if (!bound.fromRight)
        return std::clamp<qsizetype>(distance, 1, count);
    return distance <= count ? std::max<qsizetype>(count - distance + 1, 1) : 1;
}

} // namespace

std::vector<qsizetype> CharacterStarts(QStringView text)
{
    // Holds one start per character plus a final entry for the end. A valid surrogate pair is one
    // character, while a lone surrogate counts alone. For "a", a pair, "b", the starts are
    // {0,1,3,4}.
    std::vector<qsizetype> starts;
    starts.reserve(size_t(text.size()) + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        starts.push_back(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    starts.push_back(text.size());
    return starts;
}

qsizetype CharacterCount(QStringView text)
{
    return qsizetype(CharacterStarts(text).size()) - 1;
}

QString FoldWidth(QStringView text)
{
    QString folded = ToHalfWidth(text);
    // After ToHalfWidth the ideographic full stop is also folded to '.'.
    folded.replace(u'。', u'.');
    return folded;
}

QString ReplaceCharacters(QStringView text, const QStringList& find, const QStringList& replace,
                          TMatchSwitches switches)
{
    // With ignoreWidth the whole text is folded, not just the matches, so the result comes back
    // half width even when nothing was replaced.
    QString result = switches.ignoreWidth ? FoldWidth(text) : text.toString();
    for (qsizetype i = 0; i < find.size(); ++i) {
        QString search = switches.ignoreWidth ? FoldWidth(find[i]) : find[i];
        // ignoreSpaces removes spaces from the search text only. The title keeps its spaces.
        if (switches.ignoreSpaces)
            search = RemoveSpaces(search);
        // Empty searches are skipped, and a search with no matching replace line deletes its
        // matches. Pairs run in list order, so later pairs see earlier replacements.
        if (search.isEmpty())
            continue;
        const QString replacement = i < replace.size() ? replace[i] : QString();
        result = ReplaceText(result, search, replacement, !switches.ignoreCase);
    }
    return result.trimmed();
}

QString ReplaceByPairList(QStringView text, const TSettings& settings, TPairList list)
{
    const TPairListDef& def = PairListDef(list);
    // A table that is off returns the text as it was, neither folded nor trimmed.
    if (!settings.Bool(def.enabled))
        return text.toString();
    return ReplaceCharacters(text, settings.List(def.findList), settings.List(def.replaceList),
                             {settings.Bool(def.ignoreCase), settings.Bool(def.ignoreWidth),
                              settings.Bool(def.ignoreSpaces)});
}

QString KeywordHit(QStringView text, const QStringList& keywords, TMatchSwitches switches)
{
    // Empty text never hits, whatever the keywords.
    if (text.isEmpty())
        return {};
    return FindLineInText(keywords, text,
                          {switches.ignoreCase, switches.ignoreWidth, switches.ignoreSpaces});
}

QString NotDownloadTitleHit(QStringView title, const TSettings& settings)
{
    return KeywordHit(title, settings.List(TWordList::NotDownTitle),
                      {settings.Bool(TOption::NotDownTitle_DXX),
                       settings.Bool(TOption::NotDownTitle_QBJ),
                       settings.Bool(TOption::NotDownTitle_KG)});
}

TTitleOrder TitleOrderFrom(const TSettings& settings)
{
    TTitleOrder order;
    order.shuffle = settings.Bool(TOption::TitleOutOrder);
    order.level = settings.Int(TOption::TitleOutOrderLevel);
    order.cutDown = settings.Bool(TOption::TitleCutDown);
    // Only a stored 1 counts a bound from the right, and any other value counts from the left.
    order.bound1 = {settings.Int(TOption::TitleCutDownSel1) == 1,
                    settings.Int(TOption::TitleCutDownNum11),
                    settings.Int(TOption::TitleCutDownNum12)};
    order.bound2 = {settings.Int(TOption::TitleCutDownSel2) == 1,
                    settings.Int(TOption::TitleCutDownNum21),
                    settings.Int(TOption::TitleCutDownNum22)};
    return order;
}

std::vector<int> DrawPermutation(int count, TRandomSource& random)
{
    // Returns 1..count once each, in random order, drawn from 0..count with rejection of 0 and
    // repeats. Piece 1 is never drawn first. ShuffleTitle always passes at least two pieces, and
    // with count 3 the result could be {3,1,2}.
    std::vector<int> order;
    std::vector<bool> drawn(size_t(count) + 1, false);
    while (int(order.size()) < count) {
        const int value = random.Between(0, count);
        if (value == 0 || drawn[size_t(value)] || (value == 1 && order.empty()))
            continue;
        drawn[size_t(value)] = true;
        order.push_back(value);
    }
    return order;
}

QString ShuffleTitle(QStringView title, int level, TRandomSource& random)
{
    const std::vector<qsizetype> starts = CharacterStarts(title);
    const qsizetype count = qsizetype(starts.size()) - 1;
    // The number of cuts is capped at count - 1. A title of one character, or a level of 0, comes
    // back unchanged without draws.
    const int cuts = int(std::min<qsizetype>(level, count - 1));
    if (cuts <= 0)
        return title.toString();

    std::vector<int> points;
    std::vector<bool> taken(size_t(count), false);
    while (int(points.size()) < cuts) {
        // A cut point k falls after character k. Drawing 0 and repeats are rejected, so the points
        // are distinct values in 1..count-1.
        const int point = random.Between(0, int(count) - 1);
        if (point == 0 || taken[size_t(point)])
            continue;
        taken[size_t(point)] = true;
        points.push_back(point);
    }
    std::sort(points.begin(), points.end());

    // Piece k runs from the character after cut k-1 to cut k.
    QStringList pieces;
    int previous = 0;
    for (int point : points) {
        // For "abcde" with points {2,4}, the pieces are "ab", "cd" and "e". The permutation
        // {3,1,2} then gives "eabcd".
        pieces.append(CharacterRange(title, starts, previous + 1, point));
        previous = point;
    }
    pieces.append(CharacterRange(title, starts, previous + 1, count));

    QString shuffled;
    shuffled.reserve(title.size());
    for (int piece : DrawPermutation(int(pieces.size()), random))
        shuffled += pieces[piece - 1];
    return shuffled;
}

QString CutDownTitle(QStringView title, const TCutBound& bound1, const TCutBound& bound2,
                     TRandomSource& random)
{
    const std::vector<qsizetype> starts = CharacterStarts(title);
    const qsizetype count = qsizetype(starts.size()) - 1;
    // An empty title returns early, before any draw.
    if (count == 0)
        return {};
    const qsizetype first = BoundPosition(bound1, count, random);
    const qsizetype second = BoundPosition(bound2, count, random);
    // Characters between the two positions are kept, both included. With 10 characters, bound1
    // counted 3 from the left and bound2 counted 2 from the right give positions 3 and 9, so
    // characters 3..9 are kept.
    return CharacterRange(title, starts, std::min(first, second), std::max(first, second));
}

QString ShuffleAndCut(QStringView title, const TTitleOrder& order, TRandomSource& random)
{
    QString result = title.toString();
    // Each enabled step draws from the source, and shuffle always draws before cut.
    if (order.shuffle)
        result = ShuffleTitle(result, order.level, random);
    if (order.cutDown)
        result = CutDownTitle(result, order.bound1, order.bound2, random);
    return result;
}

std::function<QString(const QString&)> ListTitleRule(const TSettings& settings)
{
    // An off table gives an empty function, which callers can test before calling.
    if (!settings.Bool(PairListDef(TPairList::ItemTitle).enabled))
        return {};
    // The rule keeps its own copy: list workers call it after the caller's settings are gone.
    return [settings](const QString& title) {
        return ReplaceByPairList(title, settings, TPairList::ItemTitle);
    };
}

QString ApplyTitleRules(QStringView cleanedTitle, const TSettings& settings, TRandomSource& random)
{
    // An empty title returns at once, so it consumes no draws.
    if (cleanedTitle.isEmpty())
        return {};
    const QString replaced = ReplaceByPairList(cleanedTitle, settings, TPairList::ItemTitle);
    return ShuffleAndCut(replaced, TitleOrderFrom(settings), random);
}

} // namespace shopharvest
