// The description templates: each mode on small documents, the run order, the tokens and how
// their values stay literal in a pattern template, the pattern check, and the settings form.
#include "rules/desc_templates.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

using TTexts = std::vector<std::pair<TTemplateList, QString>>;

// Builds a template of one mode and order, setting only the listed texts; every other text stays
// unset.
TDescTemplate Make(TDescEditMode mode, const TTexts& texts, int order = 1)
{
    TDescTemplate t;
    t.mode = mode;
    t.order = order;
    for (const auto& [list, text] : texts)
        t.SetText(list, text);
    return t;
}

// Six token values in the order FillTokens takes them. The third, "7", is what 【编号】 becomes, and
// the title defaults to "T".
TDescTokens Tokens(const QString& title = u"T"_s)
{
    return {title, u"http://x/i?id=7"_s, u"7"_s, u"nick"_s, u"42"_s, u"99"_s};
}

// One edit: the template, the input description, the expected result and the title used for 【标题】.
struct TModeCase
{
    const char* name;
    TDescTemplate descTemplate;
    QString description;
    QString expected;
    QString title = u"T"_s;
};

TEST(DescTemplates, EachModeEditsTheDescription)
{
    using L = TTemplateList;
    using M = TDescEditMode;
    // Copies the template and sets one of its flag members through a member pointer, so a case can
    // vary flags inline.
    const auto with = [](TDescTemplate t, auto member, TFuzzyFlags flags) {
        t.*member = flags;
        return t;
    };
    const TDescTemplate headCut = Make(M::HeadTailCut, {{L::DelContent1List, u"<div>"_s}});
    const TDescTemplate tailCut = Make(M::HeadTailCut, {{L::DelContent2List, u"<hr>"_s}});
    // The pattern is only the title token. The replacement mixes $0, the title token and an
    // escaped \$1, to show which parts are expanded and which stay literal.
    const TDescTemplate regex =
        Make(M::PatternReplace,
             {{L::ZZ1ReplaceList, u"【标题】"_s}, {L::ZZ2ReplaceList, u"<$0|【标题】|\\$1>"_s}});
    // With IgnoreSpaces, "a b" matches "ab", "a b" and "a   b" but not "acb". The marker case
    // turns each "<p>...</p>" into "<p>z", keeping the start marker and dropping the end one. Head
    // and tail cuts drop everything before or after the marker, keeping the marker only with
    // KeepMarker. In the regex cases the title "a(b$1\d" is matched as plain text and inserted
    // unexpanded, while $0 becomes the match. "【标题】+" with title "ab" repeats the whole value, so
    // "ababa" becomes "Xa". CR LF and lone LF are removed from the result.
    const TModeCase cases[] = {
        {"plain, ignore spaces: a b matches ab, a b and a   b",
         with(Make(M::PlainReplace, {{L::PT1ReplaceList, u"a b"_s}, {L::PT2ReplaceList, u"X"_s}}),
              &TDescTemplate::plainFlags, IgnoreSpaces),
         u"ab|a b|a   b|acb"_s, u"X|X|X|acb"_s},
        {"plain, spaces count",
         Make(M::PlainReplace, {{L::PT1ReplaceList, u"a b"_s}, {L::PT2ReplaceList, u"X"_s}}),
         u"ab|a b"_s, u"ab|X"_s},
        {"plain, empty find text", Make(M::PlainReplace, {{L::PT2ReplaceList, u"X"_s}}), u"ab"_s,
         u"ab"_s},
        {"plain, replacement with a token and a final line break",
         Make(M::PlainReplace,
              {{L::PT1ReplaceList, u"$"_s}, {L::PT2ReplaceList, u"【编号】\r\n"_s}}),
         u"a$b"_s, u"a7b"_s},
        {"marker, start kept and end dropped",
         with(with(Make(M::MarkerReplace, {{L::TZ1ReplaceList, u"<p>"_s},
                                           {L::TZ2ReplaceList, u"</p>"_s},
                                           {L::TZ3ReplaceList, u"z"_s}}),
                   &TDescTemplate::startFlags, KeepMarker),
              &TDescTemplate::endFlags, 0),
         u"<p>x</p><p>y</p>"_s, u"<p>z<p>z"_s},
        {"marker, no end marker",
         Make(M::MarkerReplace, {{L::TZ1ReplaceList, u"<p>"_s}, {L::TZ3ReplaceList, u"z"_s}}),
         u"<p>x</p>"_s, u"<p>x</p>"_s},
        {"head cut, marker kept", with(headCut, &TDescTemplate::headFlags, KeepMarker),
         u"aa<div>bb"_s, u"<div>bb"_s},
        {"head cut, marker dropped", headCut, u"aa<div>bb"_s, u"bb"_s},
        {"head cut, no match", headCut, u"aa<p>bb"_s, u"aa<p>bb"_s},
        {"tail cut, marker kept", with(tailCut, &TDescTemplate::tailFlags, KeepMarker),
         u"aa<hr>bb"_s, u"aa<hr>"_s},
        {"tail cut, marker dropped", tailCut, u"aa<hr>bb"_s, u"aa"_s},
        {"head cut, case ignored",
         with(headCut, &TDescTemplate::headFlags, IgnoreCase | KeepMarker), u"aa<DIV>bb"_s,
         u"<DIV>bb"_s},
        {"add front and end",
         Make(M::HeadTailAdd, {{L::AddContent1List, u"[【编号】"_s}, {L::AddContent2List, u"]"_s}}),
         u"d"_s, u"[7d]"_s},
        {"new content keeps the first-image token",
         Make(M::NewContent, {{L::NewContentList, u"new 【标题】\r\n【第一张图片】\r\n"_s}}),
         u"old"_s, u"new T【第一张图片】"_s},
        {"regex with groups",
         Make(M::PatternReplace,
              {{L::ZZ1ReplaceList, u"(\\d+)元"_s}, {L::ZZ2ReplaceList, u"$1 yuan"_s}}),
         u"a 12元 b 3元"_s, u"a 12 yuan b 3 yuan"_s},
        {"regex, empty pattern", Make(M::PatternReplace, {{L::ZZ2ReplaceList, u"X"_s}}), u"ab"_s,
         u"ab"_s},
        {"regex, title with ( $ \\ matches and is inserted literally", regex, u"xa(b$1\\dy"_s,
         u"x<a(b$1\\d|a(b$1\\d|$1>y"_s, u"a(b$1\\d"_s},
        {"regex, title with . does not match another character", regex, u"axb"_s, u"axb"_s,
         u"a.b"_s},
        {"regex, a lone token with an empty value edits nothing", regex, u"ab"_s, u"ab"_s,
         QString()},
        {"regex, quantifier after a token repeats the whole value",
         Make(M::PatternReplace,
              {{L::ZZ1ReplaceList, u"【标题】+"_s}, {L::ZZ2ReplaceList, u"X"_s}}),
         u"ababa"_s, u"Xa"_s, u"ab"_s},
        {"line breaks removed from the result",
         Make(M::HeadTailAdd, {{L::AddContent2List, u"\r\nz"_s}}), u"a\r\nb\nc"_s, u"abcz"_s},
    };
    // ASSERT stops at the first case whose templates fail to apply, since its result has no value
    // to compare.
    for (const TModeCase& c : cases) {
        const TResult<QString> edited =
            ApplyDescTemplates(c.description, {c.descTemplate}, Tokens(c.title));
        ASSERT_TRUE(edited) << c.name << ": " << edited.ErrorText().toStdString();
        EXPECT_EQ(edited.Value(), c.expected) << c.name;
    }
}

// The list is out of order, so the templates must run by order number. Order 1 appends "1", order
// 2 appends "2" and order 3 replaces "1" with "one", giving "d\r\none2". That becomes "done2" once
// the line breaks are dropped. Run in list order, the "1" would be appended after the replacement
// and survive.
TEST(DescTemplates, RunInAscendingOrderNumber)
{
    using L = TTemplateList;
    const QList<TDescTemplate> templates{
        Make(TDescEditMode::HeadTailAdd, {{L::AddContent2List, u"2"_s}}, 2),
        Make(TDescEditMode::PlainReplace,
             {{L::PT1ReplaceList, u"1"_s}, {L::PT2ReplaceList, u"one"_s}}, 3),
        Make(TDescEditMode::HeadTailAdd, {{L::AddContent2List, u"1"_s}}, 1),
    };
    const TResult<QString> edited = ApplyDescTemplates(u"d\r\n"_s, templates, Tokens());
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited.Value(), u"done2"_s);
    // No template: not even the line breaks are touched.
    EXPECT_EQ(ApplyDescTemplates(u"d\r\n"_s, {}, Tokens()).Value(), u"d\r\n"_s);
}

// Each token is filled once. The title's own "【链接】$1" stays as written, the unknown 【价格】 is left
// alone, and in "【【编号】" only the complete token at the end is filled.
TEST(DescTemplates, TokensAreFilledOnceEach)
{
    const TDescTokens tokens{u"【链接】$1"_s, u"L"_s, u"7"_s, u"N"_s, u"S"_s, u"U"_s};
    EXPECT_EQ(
        FillTokens(
            u"【标题】|【链接】|【编号】|【旺旺】|【ShopId】|【userid】|【价格】|【【编号】"_s,
            tokens),
        u"【链接】$1|L|7|N|S|U|【价格】|【7"_s);
}

// A pattern that does not compile must be refused by both CheckDescTemplate and
// ApplyDescTemplates. Both error texts must carry the caption for order 1 and the pattern in
// quotes. A token followed by a quantifier compiles; a token followed by an open parenthesis does
// not.
TEST(DescTemplates, PatternThatDoesNotCompileIsRefused)
{
    using L = TTemplateList;
    struct TCase
    {
        const char* name;
        QString pattern;
        bool accepted;
    };
    const TCase cases[] = {
        {"groups", u"a(b)+"_s, true},
        {"unclosed group", u"a(b"_s, false},
        {"token then quantifier", u"【标题】*"_s, true},
        {"token then unclosed group", u"【标题】("_s, false},
        {"empty", QString(), true},
    };
    for (const TCase& c : cases) {
        const TDescTemplate t =
            Make(TDescEditMode::PatternReplace, {{L::ZZ1ReplaceList, c.pattern}});
        const TStatus checked = CheckDescTemplate(t);
        EXPECT_EQ(checked.Ok(), c.accepted) << c.name;
        const TResult<QString> applied = ApplyDescTemplates(u"ab"_s, {t}, Tokens());
        EXPECT_EQ(applied.Ok(), c.accepted) << c.name;
        if (!c.accepted) {
            for (const QString& text : {checked.ErrorText(), applied.ErrorText()}) {
                EXPECT_TRUE(text.contains(u"★正则替换1★"_s)) << text.toStdString();
                EXPECT_TRUE(text.contains(u'"' + c.pattern + u'"')) << text.toStdString();
            }
            // One bad template fails the check of the whole list, even behind a valid one.
            EXPECT_FALSE(CheckDescTemplates({Make(TDescEditMode::NewContent, {}), t}));
        }
    }
    // An unknown mode number is refused even though the template has no texts.
    EXPECT_FALSE(CheckDescTemplate(Make(static_cast<TDescEditMode>(6), {})));
}

// Flags, caption, order and mode survive a trip through settings. A text with a lone LF is stored
// as separate lines and read back joined with CR LF, and a text never set reads back empty.
TEST(DescTemplates, SettingsFormKeepsEveryValue)
{
    TDescTemplate t = Make(TDescEditMode::MarkerReplace,
                           {{TTemplateList::TZ1ReplaceList, u"<p>\r\nx"_s},
                            {TTemplateList::ZZ2ReplaceList, u"a\nb"_s}},
                           4);
    t.caption = u"★特征替换4★"_s;
    t.plainFlags = IgnoreCase | IgnoreBreaks;
    t.startFlags = KeepMarker | IgnoreWidth;
    t.endFlags = IgnoreSpaces;
    t.headFlags = KeepMarker;
    t.tailFlags = IgnoreCase | IgnoreWidth | IgnoreSpaces | IgnoreBreaks | KeepMarker;
    TSettings settings;
    t.ToSettings(settings);
    EXPECT_TRUE(settings.Bool(TOption::QSTZYM));
    EXPECT_TRUE(settings.Bool(TOption::JSTZKG));
    EXPECT_FALSE(settings.Bool(TOption::JSTZYM));
    EXPECT_EQ(settings.TemplateList(TTemplateList::ZZ2ReplaceList), (QStringList{u"a"_s, u"b"_s}));

    const TDescTemplate back = TDescTemplate::FromSettings(u"desc4_1"_s, settings);
    EXPECT_EQ(back.folder, u"desc4_1"_s);
    EXPECT_EQ(back.order, 4);
    EXPECT_EQ(back.caption, t.caption);
    EXPECT_EQ(back.mode, t.mode);
    EXPECT_EQ(back.plainFlags, t.plainFlags);
    EXPECT_EQ(back.startFlags, t.startFlags);
    EXPECT_EQ(back.endFlags, t.endFlags);
    EXPECT_EQ(back.headFlags, t.headFlags);
    EXPECT_EQ(back.tailFlags, t.tailFlags);
    EXPECT_EQ(back.Text(TTemplateList::TZ1ReplaceList), u"<p>\r\nx"_s);
    EXPECT_EQ(back.Text(TTemplateList::ZZ2ReplaceList), u"a\r\nb"_s);
    EXPECT_EQ(back.Text(TTemplateList::PT1ReplaceList), QString());
}

// Captions wrap the mode name and the order number in ★, and an order of two digits is written in
// full.
TEST(DescTemplates, CaptionFollowsModeAndOrder)
{
    EXPECT_EQ(DescTemplateCaption(TDescEditMode::PlainReplace, 1), u"★普通替换1★"_s);
    EXPECT_EQ(DescTemplateCaption(TDescEditMode::HeadTailCut, 12), u"★首尾去除内容12★"_s);
    EXPECT_EQ(DescTemplateCaption(TDescEditMode::PatternReplace, 3), u"★正则替换3★"_s);
}

} // namespace
