/*
 * Checks two things: that loading the form from settings gives the stored values as its choices,
 * and that saving it into fresh settings gives settings equal to the originals. It also checks how
 * many captions each choice group has.
 */
#include "jobs/other_options_form.h"

#include <gtest/gtest.h>

#include "config/settings.h"

#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(OtherOptionsFormTest, EachChoiceIsTheStoredValue)
{
    struct TCase
    {
        const char* name;
        int dataFormat;
        int updateNotice;
        bool minWhenClose;
        // From the cases: MinWhenClose true gives choice 0 (to the tray), and false gives choice 1
        // (quit).
        int closeChoice;
    };
    const TCase cases[] = {
        {"tray", 1, 2, true, 0},
        {"quit", 3, 0, false, 1},
    };
    for (const TCase& c : cases) {
        TSettings settings;
        settings.SetInt(TOption::SaveDataType, c.dataFormat);
        settings.SetInt(TOption::SoftUpdate, c.updateNotice);
        settings.SetBool(TOption::MinWhenClose, c.minWhenClose);
        const TOtherOptionsForm form = TOtherOptionsForm::Load(settings);
        EXPECT_EQ(form.dataFormat, c.dataFormat) << c.name;
        EXPECT_EQ(form.updateNotice, c.updateNotice) << c.name;
        EXPECT_EQ(form.closeChoice, c.closeChoice) << c.name;

        TSettings saved;
        form.Save(saved);
        // Equality shows that the form's round trip loses and adds nothing.
        EXPECT_EQ(saved, settings) << c.name;
    }
}

TEST(OtherOptionsFormTest, TheGroupsHaveOneCaptionPerValue)
{
    // There are four data formats, three update notices and two close choices, in the order of
    // their captions.
    EXPECT_EQ(TOtherOptionsForm::DataFormatItems().size(), 4);
    EXPECT_EQ(TOtherOptionsForm::UpdateNoticeItems().size(), 3);
    EXPECT_EQ(TOtherOptionsForm::CloseItems(),
              (QStringList{u"隐藏到任务栏通知区域，不退出程序"_s, u"退出程序"_s}));
}

} // namespace
