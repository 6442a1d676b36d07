#pragma once

#include <cstdint>
#include <span>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "config/option_registry.h"

namespace shopharvest {

// How one option of the registry appears on the options page. Every option has a look: an
// option the page does not name itself gets a control named after its section and key and its
// section's group, so that a new line in option_list.inc shows up on the page without any
// change here; its caption comes from the caption table, and only an option missing there
// falls back to its key (the options-page test refuses that).
struct TOptionLook
{
    enum TFlag : std::uint8_t
    {
        kHidden = 1,    // carried by a control the user does not see
        kElsewhere = 2, // edited by another control of the main window; shown, not edited here
    };

    QString control; // object name of the control
    QString caption;
    QString tab;
    QString group;     // caption of the group box that holds the control
    QStringList items; // combo box items; empty when the option is no combo box
    std::uint8_t flags = 0;

    bool IsHidden() const { return flags & kHidden; }
    bool IsElsewhere() const { return flags & kElsewhere; }
};

TOptionLook OptionLook(const TOptionDef& def);

// The tooltip of an option's control: its section and key as the settings file spells them,
// after the option's help where its caption alone would mislead.
QString OptionToolTip(const TOptionDef& def);

// A button of the page that opens an option window owned elsewhere, with the label that
// stands before it (when any) and the group it is placed in.
struct TOptionButton
{
    const char16_t* name;
    const char16_t* caption;
    const char16_t* group;
    const char16_t* labelName = nullptr;
    const char16_t* labelText = nullptr;

    QString Name() const { return QString::fromUtf16(name); }
};

std::span<const TOptionButton> OptionButtons();

// The number-edit rule of the page: "￥" and "," are dropped; an empty or unreadable text
// becomes the default, a number above the option's maximum the maximum and one below its
// minimum the minimum. The result is the text the edit shows. defaultText is the default as
// the settings file writes it (empty for an optional number).
QString NormalizedNumberText(const TOptionDef& def, QStringView text, const QString& defaultText);

} // namespace shopharvest
