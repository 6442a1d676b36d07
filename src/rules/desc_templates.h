#pragma once

#include <array>
#include <cstdint>

#include <QList>
#include <QString>
#include <QStringView>

#include "config/word_lists.h"
#include "support/fuzzy_marker.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// What a description template does (DescEditMode).
enum class TDescEditMode : std::uint8_t
{
    PlainReplace = 0,   // find text replaced by the replacement
    MarkerReplace = 1,  // every start ... end span replaced
    HeadTailCut = 2,    // what stands before the head marker and after the tail marker removed
    HeadTailAdd = 3,    // text added in front and at the end
    NewContent = 4,     // the description replaced as a whole
    PatternReplace = 5, // regular-expression replacement with group references
};
inline constexpr int kDescEditModeCount = 6;

// "★普通替换" ... "★正则替换" by mode, followed by the order number and "★".
QString DescTemplateCaption(TDescEditMode mode, int order);

// One description-editing template: its folder under the settings folder, its place in the
// run order and the values of its DESCEDIT section and its twelve text files.
struct TDescTemplate
{
    QString folder;
    int order = 1;
    QString caption;
    TDescEditMode mode = TDescEditMode::PlainReplace;
    TFuzzyFlags plainFlags = 0; // PTDXX, PTQBJ, PTKG, PTHH (never KeepMarker)
    TFuzzyFlags startFlags = 0; // QSTZ*: start marker of the marker replacement
    TFuzzyFlags endFlags = 0;   // JSTZ*: end marker of the marker replacement
    TFuzzyFlags headFlags = 0;  // Del*1: head marker of the cut
    TFuzzyFlags tailFlags = 0;  // Del*2: tail marker of the cut
    // One text block per file, lines joined by CR LF, without the final line break.
    std::array<QString, kTemplateListCount> texts;

    const QString& Text(TTemplateList list) const { return texts[static_cast<int>(list)]; }
    void SetText(TTemplateList list, const QString& text) { texts[static_cast<int>(list)] = text; }

    // From a template's settings as TSettingsFile::LoadTemplate gives them.
    static TDescTemplate FromSettings(const QString& folder, const TSettings& templateSettings);
    // The DESCEDIT values and the template lists; other values stay as they are.
    void ToSettings(TSettings& templateSettings) const;
};

// The values of one item that the tokens of a template stand for.
struct TDescTokens
{
    QString title;  // 【标题】: after the title rules
    QString link;   // 【链接】
    QString itemId; // 【编号】
    QString nick;   // 【旺旺】
    QString shopId; // 【ShopId】
    QString userId; // 【userid】
};

// Every one of the six tokens replaced by its value, in one pass from left to right, so that
// a value holding a token's text is never filled again. 【第一张图片】 and 【价格】 stay for later
// steps.
QString FillTokens(QStringView text, const TDescTokens& tokens);

// Runs the templates in ascending order number on the description and removes every CR and LF
// from the result; with no template the description is returned as it is. Token values are
// always taken literally: in a pattern they match their own text, in a replacement "$" and
// "\" of a value are inserted as they are. Fails when a pattern template's pattern cannot be
// compiled or its match runs into the pattern engine's limits; the text names the template.
TResult<QString> ApplyDescTemplates(QString description, const QList<TDescTemplate>& templates,
                                    const TDescTokens& tokens);

// Refuses a mode outside 0..5 and a pattern template whose pattern does not compile, with the
// pattern engine's message. Token values cannot change the verdict: a filled value always
// compiles as a literal group.
TStatus CheckDescTemplate(const TDescTemplate& descTemplate);
// The first refusal of CheckDescTemplate over the list, naming the template (for the start of
// a run).
TStatus CheckDescTemplates(const QList<TDescTemplate>& templates);

} // namespace shopharvest
