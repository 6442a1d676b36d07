// The image naming windows' values: loaded from and saved to each rule set's own options,
// checked before saving, and the example memo of the first three names.
#include "imaging/image_naming_form.h"

#include <gtest/gtest.h>

#include "config/settings.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Each of the four rule sets is saved into empty settings and read back through TImageNamingRule,
// which is what a run uses. The form stores list indices that the rule turns into enums, here mode
// 1 into Title, suffix kind 2 into SmallLetters and position 0 into Before.
TEST(ImageNamingForm, SavesToItsOwnRuleSetAndLoadsBack)
{
    for (const TImageRuleSet set : {TImageRuleSet::Main, TImageRuleSet::Sale,
                                    TImageRuleSet::Description, TImageRuleSet::Wireless}) {
        TSettings settings;
        TImageNamingForm form = TImageNamingForm::Load(settings, set);
        form.mode = 1;
        form.suffixKind = 2;
        form.position = 0;
        form.width = 4;
        form.firstKeepsName = false;
        form.replacement.enabled = true;
        // One find entry per line: two lines become a two-item list, and the single replace line
        // becomes one item.
        form.replacement.findLines = u"旧\n新"_s;
        form.replacement.replaceLines = u"old"_s;
        ASSERT_TRUE(form.Save(settings));

        const TImageNamingRule rule = TImageNamingRule::FromSettings(settings, set);
        EXPECT_EQ(rule.mode, TNamingMode::Title);
        EXPECT_EQ(rule.suffixKind, TSuffixKind::SmallLetters);
        EXPECT_EQ(rule.position, TSuffixPosition::Before);
        EXPECT_EQ(rule.width, 4);
        EXPECT_FALSE(rule.firstKeepsName);
        EXPECT_TRUE(rule.replaceCharacters);
        EXPECT_EQ(rule.findList, (QStringList{u"旧"_s, u"新"_s}));
        EXPECT_EQ(rule.replaceList, QStringList{u"old"_s});

        const TImageNamingForm loaded = TImageNamingForm::Load(settings, set);
        EXPECT_EQ(loaded.width, 4);
        EXPECT_EQ(loaded.mode, 1);
        // The other rule sets keep their defaults.
        for (const TImageRuleSet other : {TImageRuleSet::Main, TImageRuleSet::Sale,
                                          TImageRuleSet::Description, TImageRuleSet::Wireless}) {
            if (other != set) {
                // A save writes only its own set's keys, so the other sets still read the default
                // width of 1.
                EXPECT_EQ(TImageNamingRule::FromSettings(settings, other).width, 1);
            }
        }
    }
}

TEST(ImageNamingForm, RefusesValuesOutOfRange)
{
    // Widths must lie in 1 to 10, modes below 5 and suffix kinds below 3. A refused save returns
    // Refused and writes nothing, so the settings still equal a fresh TSettings.
    const struct
    {
        const char* name;
        int mode;
        int suffixKind;
        int width;
    } cases[] = {
        {"width 0", 1, 0, 0},
        {"width 11", 1, 0, 11},
        {"mode 5", 5, 0, 1},
        {"suffix kind 3", 1, 3, 1},
    };
    for (const auto& c : cases) {
        TSettings settings;
        TImageNamingForm form = TImageNamingForm::Load(settings, TImageRuleSet::Main);
        form.mode = c.mode;
        form.suffixKind = c.suffixKind;
        form.width = c.width;
        const TStatus saved = form.Save(settings);
        EXPECT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.ErrorKind(), TFailure::Refused) << c.name;
        EXPECT_TRUE(settings == TSettings()) << c.name;
    }
    TImageNamingForm widest = TImageNamingForm::Load(TSettings(), TImageRuleSet::Main);
    widest.width = 10;
    // Width 10 itself passes, so the upper bound is inclusive.
    EXPECT_TRUE(widest.Check());
}

TEST(ImageNamingForm, ExampleShowsTheFirstThreeNames)
{
    // A fixed guid and clock make the memo the same on every run.
    const TNamingSources sources{[] { return u"0123456789abcdef0123456789abcdef"_s; },
                                 [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)); }};
    const QString title = u"2024夏季新款 雪纺连衣裙"_s;
    // Sale capitals start at AA, and with firstKeepsName off the first name is suffixed too. The
    // item number mode shows a sample number. Time names step one second apart from the fixed
    // clock's 07:08:09.010 instead of taking a suffix.
    const struct
    {
        const char* name;
        TImageRuleSet set;
        int mode;
        int suffixKind;
        int position;
        bool firstKeepsName;
        QStringList names;
    } cases[] = {
        {"title, first keeps its name",
         TImageRuleSet::Main,
         1,
         0,
         1,
         true,
         {title + u".jpg", title + u"_1.jpg", title + u"_2.jpg"}},
        {"sale capitals before",
         TImageRuleSet::Sale,
         2,
         1,
         0,
         false,
         {u"AA_612345678901.jpg"_s, u"AB_612345678901.jpg"_s, u"AC_612345678901.jpg"_s}},
        {"address names",
         TImageRuleSet::Description,
         0,
         0,
         1,
         true,
         {u"O1CN01ExampleA.jpg"_s, u"O1CN01ExampleB.jpg"_s, u"O1CN01ExampleC.jpg"_s}},
        {"time a second apart",
         TImageRuleSet::Wireless,
         4,
         0,
         1,
         true,
         {u"20240506070809010.jpg"_s, u"20240506070810010.jpg"_s, u"20240506070811010.jpg"_s}},
    };
    for (const auto& c : cases) {
        TImageNamingForm form = TImageNamingForm::Load(TSettings(), c.set);
        form.mode = c.mode;
        form.suffixKind = c.suffixKind;
        form.position = c.position;
        form.firstKeepsName = c.firstKeepsName;
        // The memo is a heading line followed by one name per line.
        EXPECT_EQ(form.Example(sources), u"前三张图片命名效果示例：\n"_s + c.names.join(u'\n'))
            << c.name;
    }
}

TEST(ImageNamingForm, CaptionsAndItemsFollowTheStoredValues)
{
    EXPECT_EQ(TImageNamingForm::Caption(TImageRuleSet::Main), u"宝贝主图 命名选项"_s);
    EXPECT_EQ(TImageNamingForm::Caption(TImageRuleSet::Sale), u"销售属性图片 命名选项"_s);
    EXPECT_EQ(TImageNamingForm::Caption(TImageRuleSet::Description), u"宝贝描述图片 命名选项"_s);
    EXPECT_EQ(TImageNamingForm::Caption(TImageRuleSet::Wireless), u"手机端宝贝详情图片 命名选项"_s);
    // Each item stands at the index of the value it stores.
    const QStringList modes = TImageNamingForm::ModeItems();
    // Five modes at indices 0 to 4, matching the mode values Save accepts.
    ASSERT_EQ(modes.size(), 5);
    EXPECT_EQ(modes.at(int(TNamingMode::Original)), u"保留原名"_s);
    EXPECT_EQ(modes.at(4), u"日期时间"_s);
    EXPECT_EQ(TImageNamingForm::SuffixKindItems(),
              (QStringList{u"数字序号"_s, u"大写字母"_s, u"小写字母"_s}));
    EXPECT_EQ(TImageNamingForm::PositionItems().at(int(TSuffixPosition::Before)), u"放前面"_s);
    const QStringList widths = TImageNamingForm::WidthItems();
    // One width item per allowed width, from "1" to "10".
    ASSERT_EQ(widths.size(), kMaxSuffixWidth);
    EXPECT_EQ(widths.front(), u"1"_s);
    EXPECT_EQ(widths.back(), u"10"_s);
}

} // namespace
