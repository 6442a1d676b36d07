#pragma once

#include <QString>
#include <QStringList>

#include "imaging/image_naming.h"
#include "rules/rule_models.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// The values of one image naming window (main, sale-property, description or wireless
// description images), its check and its example memo. A window binds its controls to these,
// loads them from the settings and saves them back; nothing here knows a widget.
struct TImageNamingForm
{
    TImageRuleSet set = TImageRuleSet::Main;
    int mode = 3;       // TNamingMode, as the mode combo lists it
    int suffixKind = 0; // TSuffixKind
    int position = 1;   // TSuffixPosition
    int width = 1;      // "字母(数字)最少要保留" n "位"
    bool firstKeepsName = true;
    TReplaceTableForm replacement; // "开启字符替换(删除)功能", its switches and two lists

    static TImageNamingForm Load(const TSettings& settings, TImageRuleSet set);
    // The window's title: "宝贝主图 命名选项" and its siblings.
    static QString Caption(TImageRuleSet set);
    // The items of the mode combo, the suffix kind and position radio groups and the width
    // combo, in the order of their values (the width combo from 1).
    static QStringList ModeItems();
    static QStringList SuffixKindItems();
    static QStringList PositionItems();
    static QStringList WidthItems();
    // Mode 0..4, suffix kind 0..2, position 0..1, width 1..10.
    TStatus Check() const;
    // Checked like Check(); the settings change only when it passes.
    TStatus Save(TSettings& settings) const;
    // The rule the values make (valid only when Check() passes).
    TImageNamingRule Rule() const;
    // "前三张图片命名效果示例：" and, one per line, the file names the first three images of an
    // example item would get in an empty folder.
    QString Example(const TNamingSources& sources = {}) const;
};

// The example item the windows show their examples with: a typical title, an item number
// and the address of its first image.
struct TExampleItem
{
    QString title;
    QString itemNumber;
    QString imageAddress;
};

TExampleItem ExampleItem();

// The file names the first count images of the example item get by the rule in an empty
// folder, extension included.
QStringList ExampleImageNames(const TImageNamingRule& rule, int count,
                              const TNamingSources& sources = {});

} // namespace shopharvest
