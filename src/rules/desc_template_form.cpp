/*
 * Holds the captions, the mode list, the token list and the per-mode page layouts that the two
 * template windows build their controls from. Texts maps an edit mode to the text boxes of its
 * page. Each text box names a switch set, and Switches maps that set to its switch boxes. Flags
 * and SetFlags read and write the matching flag field of the template copy held in values. The
 * switch tables here pair the same options with the same flags as the tables desc_templates.cpp
 * uses to read and write settings, so a change to one needs the same change in the other.
 */
#include "rules/desc_template_form.h"

namespace shopharvest {

namespace {

using namespace Qt::StringLiterals;
using L = TTemplateList;
using S = TDescSwitchSet;

// Switch captions shared by all five switch tables; the plain table uses only the first four and
// leaves kKeepMarker out.
constexpr const char16_t* kIgnoreCase = u"忽略大小写";
constexpr const char16_t* kIgnoreWidth = u"忽略全半角";
constexpr const char16_t* kIgnoreSpaces = u"忽略空格符";
constexpr const char16_t* kIgnoreBreaks = u"忽略换行符";
constexpr const char16_t* kKeepMarker = u"保留输入源码";

// Each entry ties a stored option to the TFuzzyFlag bit it controls, and the order of the entries
// is the left-to-right order of the boxes.
constexpr TDescSwitchDef kPlainSwitches[] = {
    {TOption::PTDXX, IgnoreCase, kIgnoreCase},
    {TOption::PTQBJ, IgnoreWidth, kIgnoreWidth},
    {TOption::PTKG, IgnoreSpaces, kIgnoreSpaces},
    {TOption::PTHH, IgnoreBreaks, kIgnoreBreaks},
};
// The start, end, head and tail tables repeat the four plain switches and add a fifth KeepMarker
// switch.
constexpr TDescSwitchDef kStartSwitches[] = {
    {TOption::QSTZDXX, IgnoreCase, kIgnoreCase},    {TOption::QSTZQBJ, IgnoreWidth, kIgnoreWidth},
    {TOption::QSTZKG, IgnoreSpaces, kIgnoreSpaces}, {TOption::QSTZHH, IgnoreBreaks, kIgnoreBreaks},
    {TOption::QSTZYM, KeepMarker, kKeepMarker},
};
constexpr TDescSwitchDef kEndSwitches[] = {
    {TOption::JSTZDXX, IgnoreCase, kIgnoreCase},    {TOption::JSTZQBJ, IgnoreWidth, kIgnoreWidth},
    {TOption::JSTZKG, IgnoreSpaces, kIgnoreSpaces}, {TOption::JSTZHH, IgnoreBreaks, kIgnoreBreaks},
    {TOption::JSTZYM, KeepMarker, kKeepMarker},
};
constexpr TDescSwitchDef kHeadSwitches[] = {
    {TOption::DelDXX1, IgnoreCase, kIgnoreCase},    {TOption::DelQBJ1, IgnoreWidth, kIgnoreWidth},
    {TOption::DelKG1, IgnoreSpaces, kIgnoreSpaces}, {TOption::DelHH1, IgnoreBreaks, kIgnoreBreaks},
    {TOption::DelYM1, KeepMarker, kKeepMarker},
};
constexpr TDescSwitchDef kTailSwitches[] = {
    {TOption::DelDXX2, IgnoreCase, kIgnoreCase},    {TOption::DelQBJ2, IgnoreWidth, kIgnoreWidth},
    {TOption::DelKG2, IgnoreSpaces, kIgnoreSpaces}, {TOption::DelHH2, IgnoreBreaks, kIgnoreBreaks},
    {TOption::DelYM2, KeepMarker, kKeepMarker},
};

// Shared by the replacement box of both the plain and the marker replacement page.
constexpr const char16_t* kReplaceWith = u"替换为HTML源码：";

// Each page table lists its boxes top to bottom; only find and marker boxes carry a switch set,
// while replacement and added text use S::None.
constexpr TDescTextDef kPlainTexts[] = {
    {L::PT1ReplaceList, u"查找HTML源码：", S::Plain},
    {L::PT2ReplaceList, kReplaceWith, S::None},
};
constexpr TDescTextDef kMarkerTexts[] = {
    {L::TZ1ReplaceList, u"起始特征HTML源码：", S::Start},
    {L::TZ2ReplaceList, u"结束特征HTML源码：", S::End},
    {L::TZ3ReplaceList, kReplaceWith, S::None},
};
constexpr TDescTextDef kCutTexts[] = {
    {L::DelContent1List, u"删除首部，去除所输入的源码以上的所有源码：", S::Head},
    {L::DelContent2List, u"删除尾部，去除所输入的源码以下的所有源码：", S::Tail},
};
constexpr TDescTextDef kAddTexts[] = {
    {L::AddContent1List, u"首部添加，将所输入的源码添加到源数据最上方", S::None},
    {L::AddContent2List, u"尾部添加，将所输入的源码添加到源数据最下方", S::None},
};
constexpr TDescTextDef kNewTexts[] = {
    {L::NewContentList, u"请输入新内容：", S::None},
};
// The pattern page has no switch set, so no fuzzy flags apply to a pattern or its replacement.
constexpr TDescTextDef kPatternTexts[] = {
    {L::ZZ1ReplaceList, u"请输入查找正则表达式：", S::None},
    {L::ZZ2ReplaceList, u"替换为HTML代码：", S::None},
};

} // namespace

QString TDescTemplateListForm::Caption()
{
    return u"宝贝描述 批量编辑 模板选择"_s;
}

QString TDescTemplateListForm::AddButton()
{
    return u"点击按钮可以增加新的模板"_s;
}

QString TDescTemplateListForm::EditButton()
{
    return u"修改"_s;
}

QString TDescTemplateListForm::DeleteButton()
{
    return u"删除"_s;
}

QString TDescTemplateListForm::DownButton()
{
    return u"向下"_s;
}

QString TDescTemplateListForm::UpButton()
{
    return u"向上"_s;
}

// The form keeps its own copy of the stored template in values, so edits change only that copy.
TDescTemplateForm TDescTemplateForm::Load(const TDescTemplate& stored)
{
    return TDescTemplateForm{stored};
}

QString TDescTemplateForm::Caption()
{
    return u"宝贝描述 批量编辑"_s;
}

QString TDescTemplateForm::ResetButton()
{
    return u"&R重  来"_s;
}

QStringList TDescTemplateForm::ModeItems()
{
    return {u"普通替换"_s,     u"特征替换"_s,   u"首尾去除内容"_s,
            u"首尾添加内容"_s, u"使用新内容"_s, u"正则替换"_s};
}

// Returns a span over a static table, so the span stays valid after the call; a mode value outside
// the six cases gives an empty span, which means a page with no boxes.
std::span<const TDescTextDef> TDescTemplateForm::Texts(TDescEditMode mode)
{
    switch (mode) {
    case TDescEditMode::PlainReplace:
        return kPlainTexts;
    case TDescEditMode::MarkerReplace:
        return kMarkerTexts;
    case TDescEditMode::HeadTailCut:
        return kCutTexts;
    case TDescEditMode::HeadTailAdd:
        return kAddTexts;
    case TDescEditMode::NewContent:
        return kNewTexts;
    case TDescEditMode::PatternReplace:
        return kPatternTexts;
    }
    return {};
}

// S::None and any unlisted value give an empty span, which means no switch boxes under that text.
std::span<const TDescSwitchDef> TDescTemplateForm::Switches(TDescSwitchSet set)
{
    switch (set) {
    case S::None:
        return {};
    case S::Plain:
        return kPlainSwitches;
    case S::Start:
        return kStartSwitches;
    case S::End:
        return kEndSwitches;
    case S::Head:
        return kHeadSwitches;
    case S::Tail:
        return kTailSwitches;
    }
    return {};
}

// FillTokens fills only the first six of these; 【第一张图片】 and 【价格】 pass through it unchanged.
QStringList TDescTemplateForm::Tokens()
{
    return {u"【标题】"_s,   u"【链接】"_s,   u"【编号】"_s,       u"【旺旺】"_s,
            u"【ShopId】"_s, u"【userid】"_s, u"【第一张图片】"_s, u"【价格】"_s};
}

// Returns the template field that backs a switch set; S::None has no field and reads as 0.
TFuzzyFlags TDescTemplateForm::Flags(TDescSwitchSet set) const
{
    switch (set) {
    case S::None:
        return 0;
    case S::Plain:
        return values.plainFlags;
    case S::Start:
        return values.startFlags;
    case S::End:
        return values.endFlags;
    case S::Head:
        return values.headFlags;
    case S::Tail:
        return values.tailFlags;
    }
    return 0;
}

// S::None has no field, so flags given with it are dropped.
void TDescTemplateForm::SetFlags(TDescSwitchSet set, TFuzzyFlags flags)
{
    switch (set) {
    case S::None:
        break;
    case S::Plain:
        // KeepMarker is cleared so plainFlags never holds it, matching the plain table that has no
        // such box.
        values.plainFlags = flags & ~KeepMarker;
        break;
    case S::Start:
        values.startFlags = flags;
        break;
    case S::End:
        values.endFlags = flags;
        break;
    case S::Head:
        values.headFlags = flags;
        break;
    case S::Tail:
        values.tailFlags = flags;
        break;
    }
}

} // namespace shopharvest
