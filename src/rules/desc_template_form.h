#pragma once

#include <cstdint>
#include <span>

#include <QString>
#include <QStringList>

#include "config/option_registry.h"
#include "config/word_lists.h"
#include "rules/desc_templates.h"
#include "support/fuzzy_marker.h"

namespace shopharvest {

// The texts and the page layout of the two template windows: the list of templates
// ("宝贝描述 批量编辑 模板选择") and the editor of one template ("宝贝描述 批量编辑"). Nothing here
// knows a widget; the windows build their controls from these tables, and what a template
// does with its values stays in desc_templates.

// The switches that belong to one text of a template.
enum class TDescSwitchSet : std::uint8_t
{
    None,  // the text has no switches
    Plain, // the find text of the plain replacement (PT*)
    Start, // the start marker of the marker replacement (QSTZ*)
    End,   // its end marker (JSTZ*)
    Head,  // the head marker of the cut (Del*1)
    Tail,  // its tail marker (Del*2)
};

// One switch box: the key its value is stored under, the matching flag and the caption.
struct TDescSwitchDef
{
    TOption option;
    TFuzzyFlag flag;
    const char16_t* caption;

    QString Caption() const { return QString::fromUtf16(caption); }
};

// One text box of an editor page: the template's text file, the caption above it and the
// switches under it.
struct TDescTextDef
{
    TTemplateList list;
    const char16_t* caption;
    TDescSwitchSet switches;

    QString Caption() const { return QString::fromUtf16(caption); }
};

// The list window: one row per template with its caption button and four row buttons.
struct TDescTemplateListForm
{
    static QString Caption();
    static QString AddButton();
    static QString EditButton();
    static QString DeleteButton();
    static QString DownButton();
    static QString UpButton();
};

// The editor of one template: the values being edited and the pages of the six modes.
struct TDescTemplateForm
{
    TDescTemplate values;

    static TDescTemplateForm Load(const TDescTemplate& stored);
    static QString Caption();
    // "&R重  来": the values as they were stored.
    static QString ResetButton();
    // The mode choices, in DescEditMode order.
    static QStringList ModeItems();
    // The text boxes of a mode's page, top to bottom; every template text belongs to exactly
    // one mode.
    static std::span<const TDescTextDef> Texts(TDescEditMode mode);
    // The switch boxes of a set, left to right (the plain replacement has no KeepMarker).
    static std::span<const TDescSwitchDef> Switches(TDescSwitchSet set);
    // The tokens the labels under the editor insert, in their order.
    static QStringList Tokens();

    TFuzzyFlags Flags(TDescSwitchSet set) const;
    void SetFlags(TDescSwitchSet set, TFuzzyFlags flags);
};

} // namespace shopharvest
