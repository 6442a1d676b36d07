// The template windows' tables: every text of a template on one mode's page, every switch box
// stored under its own key, the mode names the captions use, and the tokens the labels insert.
#include "rules/desc_template_form.h"

#include <set>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// The five switch sets, walked in full so that a key stored by one set's box can be checked
// against the boxes of every set.
constexpr TDescSwitchSet kSwitchSets[] = {TDescSwitchSet::Plain, TDescSwitchSet::Start,
                                          TDescSwitchSet::End, TDescSwitchSet::Head,
                                          TDescSwitchSet::Tail};

// Counts each template list across the texts of all edit modes. Each list must turn up once, and
// the total must equal kTemplateListCount, so no list is missing, shown twice or outside the list
// range. Every text also needs a caption.
TEST(DescTemplateFormTest, EveryTemplateTextIsOnExactlyOnePage)
{
    std::multiset<int> shown;
    for (int mode = 0; mode < kDescEditModeCount; ++mode) {
        for (const TDescTextDef& text :
             TDescTemplateForm::Texts(static_cast<TDescEditMode>(mode))) {
            shown.insert(static_cast<int>(text.list));
            EXPECT_FALSE(text.Caption().isEmpty());
        }
    }
    for (int list = 0; list < kTemplateListCount; ++list)
        EXPECT_EQ(shown.count(list), 1u)
            << TemplateListFileName(static_cast<TTemplateList>(list)).toStdString();
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(kTemplateListCount));
}

// Each box is set alone. Flags must give back just its flag. ToSettings must set only that box's
// option true among all boxes of all sets. FromSettings must turn those keys back into the same
// flags for the set.
TEST(DescTemplateFormTest, EachSwitchBoxIsStoredUnderItsOwnKey)
{
    for (const TDescSwitchSet set : kSwitchSets) {
        for (const TDescSwitchDef& box : TDescTemplateForm::Switches(set)) {
            TDescTemplateForm form;
            form.SetFlags(set, box.flag);
            EXPECT_EQ(form.Flags(set), static_cast<TFuzzyFlags>(box.flag));
            TSettings stored;
            form.values.ToSettings(stored);
            for (const TDescSwitchSet other : kSwitchSets) {
                for (const TDescSwitchDef& key : TDescTemplateForm::Switches(other))
                    EXPECT_EQ(stored.Bool(key.option), key.option == box.option)
                        << box.Caption().toStdString() << " / " << key.Caption().toStdString();
            }
            // And read back from the stored keys into the same set.
            const TDescTemplateForm loaded =
                TDescTemplateForm::Load(TDescTemplate::FromSettings(u"desc1_1"_s, stored));
            EXPECT_EQ(loaded.Flags(set), static_cast<TFuzzyFlags>(box.flag));
        }
    }
}

// The plain set offers no keep-marker box, and SetFlags on it drops KeepMarker while keeping
// IgnoreCase. The start set has five boxes.
TEST(DescTemplateFormTest, TheFindTextHasNoKeepSwitch)
{
    for (const TDescSwitchDef& box : TDescTemplateForm::Switches(TDescSwitchSet::Plain))
        EXPECT_NE(box.flag, KeepMarker);
    EXPECT_EQ(TDescTemplateForm::Switches(TDescSwitchSet::Start).size(), 5u);
    TDescTemplateForm form;
    form.SetFlags(TDescSwitchSet::Plain, KeepMarker | IgnoreCase);
    EXPECT_EQ(form.values.plainFlags, static_cast<TFuzzyFlags>(IgnoreCase));
}

// ModeItems holds one name per mode, in mode order. The caption for order 3 wraps that name as
// ★name3★.
TEST(DescTemplateFormTest, ModeItemsAreTheNamesOfTheCaptions)
{
    const QStringList items = TDescTemplateForm::ModeItems();
    ASSERT_EQ(items.size(), kDescEditModeCount);
    for (int mode = 0; mode < kDescEditModeCount; ++mode)
        EXPECT_EQ(DescTemplateCaption(static_cast<TDescEditMode>(mode), 3),
                  u"★"_s + items[mode] + u"3★"_s);
}

// FillTokens replaces the first six of the eight label tokens with the six TDescTokens values in
// field order. It leaves the last two as they are.
TEST(DescTemplateFormTest, SixTokensAreFilledPerItemAndTwoLaterOn)
{
    const QStringList tokens = TDescTemplateForm::Tokens();
    ASSERT_EQ(tokens.size(), 8);
    const TDescTokens values{u"t"_s, u"l"_s, u"i"_s, u"n"_s, u"s"_s, u"u"_s};
    const QStringList filled{u"t"_s, u"l"_s, u"i"_s, u"n"_s, u"s"_s, u"u"_s};
    for (qsizetype i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(FillTokens(tokens[i], values), i < 6 ? filled[i] : tokens[i])
            << tokens[i].toStdString();
}

} // namespace
