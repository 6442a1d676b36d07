// What a run start tells the seller about the rules.
#include "rules/rule_warnings.h"

#include <gtest/gtest.h>

#include "config/settings.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

TEST(RuleWarnings, WarningsBeforeARun)
{
    TSettings settings;
    EXPECT_TRUE(RuleWarnings(settings).isEmpty());

    settings.SetInt(TOption::NumberOperate, 3);
    settings.SetInt(TOption::NormalNumber, -2);
    settings.SetInt(TOption::Createtime_op1, 1);
    settings.SetInt(TOption::Delisttime_op1, 4);
    const QStringList warnings = RuleWarnings(settings);
    ASSERT_EQ(warnings.size(), 3) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(u"不能小于0"_s));
    EXPECT_TRUE(warnings[1].contains(u"发布时间"_s));
    EXPECT_TRUE(warnings[2].contains(u"下架时间"_s));

    // With the open-platform interface the items give their times.
    settings.SetBool(TOption::IsTbInterface, true);
    EXPECT_EQ(RuleWarnings(settings).size(), 1);
}

} // namespace
