/*
 * Loads, saves, checks and runs description-editing templates. FromSettings and ToSettings map a
 * template's flag fields through the switch tables, and its text blocks through the template
 * lists. ApplyDescTemplates sorts the templates by order number and passes the description through
 * ApplyOne for each one. In ApplyOne each mode fills the item's tokens into its text blocks with
 * Prepared, then calls one edit from the support code. For a pattern template, token values are
 * escaped as pattern literals or replacement text, and an engine error becomes a failure that
 * names the template. CheckDescTemplates compiles the same patterns with empty token values before
 * a run.
 */
#include "rules/desc_templates.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>

#include "config/settings.h"
#include "support/pattern.h"
#include "support/text.h"

namespace shopharvest {

namespace {

using namespace Qt::StringLiterals;

// One stored boolean option and the flag bit it stands for.
struct TSwitch
{
    TOption option;
    TFuzzyFlag flag;
};

using TSwitches = std::initializer_list<TSwitch>;

// The plain set has no KeepMarker entry, so ReadFlags never puts that bit into plainFlags.
const TSwitches kPlainSwitches{{TOption::PTDXX, IgnoreCase},
                               {TOption::PTQBJ, IgnoreWidth},
                               {TOption::PTKG, IgnoreSpaces},
                               {TOption::PTHH, IgnoreBreaks}};
const TSwitches kStartSwitches{{TOption::QSTZDXX, IgnoreCase},
                               {TOption::QSTZQBJ, IgnoreWidth},
                               {TOption::QSTZKG, IgnoreSpaces},
                               {TOption::QSTZHH, IgnoreBreaks},
                               {TOption::QSTZYM, KeepMarker}};
const TSwitches kEndSwitches{{TOption::JSTZDXX, IgnoreCase},
                             {TOption::JSTZQBJ, IgnoreWidth},
                             {TOption::JSTZKG, IgnoreSpaces},
                             {TOption::JSTZHH, IgnoreBreaks},
                             {TOption::JSTZYM, KeepMarker}};
const TSwitches kHeadSwitches{{TOption::DelDXX1, IgnoreCase},
                              {TOption::DelQBJ1, IgnoreWidth},
                              {TOption::DelKG1, IgnoreSpaces},
                              {TOption::DelHH1, IgnoreBreaks},
                              {TOption::DelYM1, KeepMarker}};
const TSwitches kTailSwitches{{TOption::DelDXX2, IgnoreCase},
                              {TOption::DelQBJ2, IgnoreWidth},
                              {TOption::DelKG2, IgnoreSpaces},
                              {TOption::DelHH2, IgnoreBreaks},
                              {TOption::DelYM2, KeepMarker}};

// ORs in the flag of each switch whose option reads true; with every option off the result is 0.
TFuzzyFlags ReadFlags(const TSettings& settings, TSwitches switches)
{
    TFuzzyFlags flags = 0;
    for (const TSwitch& s : switches) {
        if (settings.Bool(s.option))
            flags |= s.flag;
    }
    return flags;
}

// Every switch of the set is written, so a cleared bit also clears its option; a bit with no
// switch in the set, such as KeepMarker in plainFlags, is not stored.
void WriteFlags(TSettings& settings, TSwitches switches, TFuzzyFlags flags)
{
    for (const TSwitch& s : switches)
        settings.SetBool(s.option, (flags & s.flag) != 0);
}

// The mode type is an unsigned 8-bit enum and cannot be negative, so only the upper bound is
// checked; a stored 7 is unknown.
bool IsKnownMode(TDescEditMode mode)
{
    return static_cast<int>(mode) < kDescEditModeCount;
}

// How a token's value goes into the text around it.
using TValueForm = std::function<QString(const QString&)>;

QString AsIs(const QString& value)
{
    return value;
}

// A literal in a pattern: every ASCII character other than a letter, digit or space gets a
// backslash (PCRE2 reads any escaped non-alphanumeric character as itself), and the value is
// a group of its own, so that a quantifier after the token applies to all of it and an empty
// value still compiles.
QString AsPatternLiteral(const QString& value)
{
    // The group does not capture, so $1 and later references in the replacement still count only
    // the user's own groups. Example: "a.b" becomes "(?:a\.b)". Control characters below 0x20 and
    // non-ASCII characters are copied without a backslash.
    QString out = u"(?:"_s;
    for (QChar c : value) {
        if (c.unicode() < 0x80 && !c.isLetterOrNumber() && c != u' ' && c.unicode() >= 0x20)
            out += u'\\';
        out += c;
    }
    out += u')';
    return out;
}

// Each 【 is tested against the six tokens. On a match, the text before it and the formed value are
// appended and scanning resumes after the token. Values are never rescanned. A 【 that starts no
// token stays in the text, and the search goes on from the next character. Example: "A【标题】B" with
// title "x" gives "AxB".
QString FillTokensAs(QStringView text, const TDescTokens& tokens, const TValueForm& form)
{
    const std::pair<QStringView, const QString*> kTokens[] = {
        {u"【标题】", &tokens.title},    {u"【链接】", &tokens.link},
        {u"【编号】", &tokens.itemId},   {u"【旺旺】", &tokens.nick},
        {u"【ShopId】", &tokens.shopId}, {u"【userid】", &tokens.userId},
    };
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    qsizetype at = text.indexOf(u'【');
    while (at >= 0) {
        const QStringView rest = text.mid(at);
        qsizetype next = at + 1;
        for (const auto& [token, value] : kTokens) {
            if (rest.startsWith(token)) {
                out += text.mid(copied, at - copied);
                out += form(*value);
                copied = next = at + token.size();
                break;
            }
        }
        at = text.indexOf(u'【', next);
    }
    // Appends the rest after the last filled token, or the whole text when no token matched.
    out += text.mid(copied);
    return out;
}

// A text block as the template uses it: one final line break dropped, then the tokens filled.
QString Prepared(QStringView text, const TDescTokens& tokens, const TValueForm& form = AsIs)
{
    // Only one final break is dropped, so "x\r\n" becomes "x" and a block ending in two breaks
    // keeps one.
    if (text.endsWith(u"\r\n"))
        text.chop(2);
    else if (text.endsWith(u'\n'))
        text.chop(1);
    return FillTokensAs(text, tokens, form);
}

// Uses the generated caption when the user gave none.
QString TemplateName(const TDescTemplate& descTemplate)
{
    return descTemplate.caption.isEmpty()
               ? DescTemplateCaption(descTemplate.mode, descTemplate.order)
               : descTemplate.caption;
}

// Names the template and its pattern as the user wrote it; the engine's message shows the
// pattern with the token values filled in.
TError<TFailure> PatternRefused(const TDescTemplate& t, const TPatternError& error)
{
    // The message quotes the raw ZZ1 text, with its tokens unfilled, followed by the engine's own
    // message.
    return Fail(TFailure::Refused, u"描述编辑模板 "_s + TemplateName(t) + u" 的正则表达式 \""_s +
                                       t.Text(TTemplateList::ZZ1ReplaceList) + u"\" 无法使用: "_s +
                                       error.Message());
}

TResult<QString> ApplyOne(const TDescTemplate& t, const QString& description,
                          const TDescTokens& tokens)
{
    // Non-pattern modes fill tokens with their values as they are.
    const auto text = [&](TTemplateList list) { return Prepared(t.Text(list), tokens); };
    switch (t.mode) {
    case TDescEditMode::PlainReplace:
        // KeepMarker is masked again, so the bit has no effect on a plain replacement even if
        // plainFlags holds it.
        return FuzzyReplace(description, text(TTemplateList::PT1ReplaceList),
                            text(TTemplateList::PT2ReplaceList), t.plainFlags & ~KeepMarker);
    case TDescEditMode::MarkerReplace:
        return ReplaceBetween(description, text(TTemplateList::TZ1ReplaceList),
                              text(TTemplateList::TZ2ReplaceList), t.startFlags, t.endFlags,
                              text(TTemplateList::TZ3ReplaceList));
    case TDescEditMode::HeadTailCut: {
        // The head cut runs first, with true, and the tail cut runs on its result, with false.
        const QString headCut =
            CutAtPattern(description, text(TTemplateList::DelContent1List), true, t.headFlags);
        return CutAtPattern(headCut, text(TTemplateList::DelContent2List), false, t.tailFlags);
    }
    case TDescEditMode::HeadTailAdd:
        // The added texts are joined with no separator; any line breaks in them are removed later,
        // with all others, by ApplyDescTemplates.
        return QString(text(TTemplateList::AddContent1List) + description +
                       text(TTemplateList::AddContent2List));
    case TDescEditMode::NewContent:
        // The old description is dropped; only the filled new text remains.
        return text(TTemplateList::NewContentList);
    case TDescEditMode::PatternReplace: {
        // Empty as the item fills it: a lone token with an empty value edits nothing.
        if (text(TTemplateList::ZZ1ReplaceList).isEmpty())
            return description;
        // The pattern is filled a second time with values escaped as literals; the emptiness check
        // above used the plain filling.
        const QString pattern =
            Prepared(t.Text(TTemplateList::ZZ1ReplaceList), tokens, AsPatternLiteral);
        // Values are passed through EscapeTemplateText, so a "$" or "\" in a value is not read as
        // a reference.
        const QString replacement =
            Prepared(t.Text(TTemplateList::ZZ2ReplaceList), tokens,
                     [](const QString& value) { return EscapeTemplateText(value); });
        try {
            // A TPatternError from the engine becomes a failed result, so it does not leave the
            // function as an exception.
            return ReplaceByPattern(description, pattern, replacement, true);
        } catch (const TPatternError& error) {
            return PatternRefused(t, error);
        }
    }
    }
    // Reached only for a mode value outside the six cases; ApplyDescTemplates does not refuse such
    // modes itself.
    return description; // a mode this program does not know edits nothing
}

} // namespace

// An unknown mode takes the first name. Example: PatternReplace with order 3 gives "★正则替换3★".
QString DescTemplateCaption(TDescEditMode mode, int order)
{
    static const char16_t* const kNames[kDescEditModeCount] = {u"★普通替换",     u"★特征替换",
                                                               u"★首尾去除内容", u"★首尾添加内容",
                                                               u"★使用新内容",   u"★正则替换"};
    const QString name = QString::fromUtf16(kNames[IsKnownMode(mode) ? static_cast<int>(mode) : 0]);
    return name + QString::number(order) + u'★';
}

TDescTemplate TDescTemplate::FromSettings(const QString& folder, const TSettings& settings)
{
    TDescTemplate t;
    t.folder = folder;
    t.order = settings.Int(TOption::OrderID);
    t.caption = settings.Text(TOption::Tips);
    // The stored int is clamped to the uint8 range so the cast cannot wrap; a stored 300 becomes
    // 255, which IsKnownMode rejects.
    t.mode = static_cast<TDescEditMode>(std::clamp(settings.Int(TOption::DescEditMode), 0, 255));
    t.plainFlags = ReadFlags(settings, kPlainSwitches);
    t.startFlags = ReadFlags(settings, kStartSwitches);
    t.endFlags = ReadFlags(settings, kEndSwitches);
    t.headFlags = ReadFlags(settings, kHeadSwitches);
    t.tailFlags = ReadFlags(settings, kTailSwitches);
    for (int i = 0; i < kTemplateListCount; ++i)
        t.texts[i] = settings.TemplateList(static_cast<TTemplateList>(i)).join(u"\r\n"_s);
    return t;
}

void TDescTemplate::ToSettings(TSettings& settings) const
{
    settings.SetInt(TOption::OrderID, order);
    settings.SetText(TOption::Tips, caption);
    settings.SetInt(TOption::DescEditMode, static_cast<int>(mode));
    WriteFlags(settings, kPlainSwitches, plainFlags);
    WriteFlags(settings, kStartSwitches, startFlags);
    WriteFlags(settings, kEndSwitches, endFlags);
    WriteFlags(settings, kHeadSwitches, headFlags);
    WriteFlags(settings, kTailSwitches, tailFlags);
    for (int i = 0; i < kTemplateListCount; ++i) {
        // One line per file line, whatever breaks the text was given with.
        QString text = texts[i];
        // CR LF is turned into LF before splitting, so "a\r\nb" gives two lines. A lone CR stays
        // inside its line. An empty text gives an empty list rather than one empty line.
        text.replace(u"\r\n"_s, u"\n"_s);
        settings.SetTemplateList(static_cast<TTemplateList>(i),
                                 text.isEmpty() ? QStringList() : text.split(u'\n'));
    }
}

QString FillTokens(QStringView text, const TDescTokens& tokens)
{
    return FillTokensAs(text, tokens, AsIs);
}

TResult<QString> ApplyDescTemplates(QString description, const QList<TDescTemplate>& templates,
                                    const TDescTokens& tokens)
{
    // With no templates the description is returned unchanged, including its CR and LF.
    if (templates.isEmpty())
        return description;
    // Pointers are sorted so no template is copied; stable_sort keeps list order among equal order
    // numbers.
    QList<const TDescTemplate*> ordered;
    ordered.reserve(templates.size());
    for (const TDescTemplate& t : templates)
        ordered.append(&t);
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const TDescTemplate* a, const TDescTemplate* b) { return a->order < b->order; });
    for (const TDescTemplate* t : ordered) {
        TResult<QString> edited = ApplyOne(*t, description, tokens);
        // The first failure ends the run and is returned, so the edits of earlier templates are
        // discarded.
        if (!edited)
            return edited;
        description = std::move(edited).Value();
    }
    // Every CR and LF is removed only after all templates have run, so line breaks in markers
    // still matter while they run.
    description.remove(u'\r');
    description.remove(u'\n');
    return description;
}

TStatus CheckDescTemplate(const TDescTemplate& descTemplate)
{
    if (!IsKnownMode(descTemplate.mode))
        return Fail(TFailure::Refused, u"描述编辑模板 "_s + TemplateName(descTemplate) +
                                           u": 未知的编辑方式 "_s +
                                           QString::number(static_cast<int>(descTemplate.mode)));
    // Non-pattern modes pass without a compile. So does a pattern that is empty when filled with
    // empty tokens, such as a lone "【标题】", which ApplyOne also skips.
    if (descTemplate.mode != TDescEditMode::PatternReplace ||
        Prepared(descTemplate.Text(TTemplateList::ZZ1ReplaceList), {}).isEmpty())
        return {};
    // Filled values are literal groups, so empty ones stand for every item's values.
    const QString pattern =
        Prepared(descTemplate.Text(TTemplateList::ZZ1ReplaceList), {}, AsPatternLiteral);
    try {
        (void)MatchesPattern(QStringView(), pattern);
    } catch (const TPatternError& error) {
        return PatternRefused(descTemplate, error);
    }
    return {};
}

TStatus CheckDescTemplates(const QList<TDescTemplate>& templates)
{
    // Stops at the first refusal; later templates are not checked.
    for (const TDescTemplate& t : templates) {
        if (TStatus checked = CheckDescTemplate(t); !checked)
            return checked;
    }
    return {};
}

} // namespace shopharvest
