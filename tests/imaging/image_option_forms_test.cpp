// The image option windows' values: each saves exactly its own keys and loads them back,
// refuses values out of range without touching the settings, and keeps the rules the windows
// apply while they are edited (quality presets, the fixed order, the number range).
#include "imaging/image_option_forms.h"

#include <functional>

#include <gtest/gtest.h>

#include "common/changed_options.h"
#include "config/settings.h"
#include "imaging/desc_cleanup.h"
#include "rules/scripted_random.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Builds the expected list of changed keys from literals and sorts it, so a case can list its keys
// in any order. EXPECT_EQ against ChangedOptions compares whole lists element by element, so that
// result must come back in the same sorted order.
QStringList Keys(std::initializer_list<const char16_t*> keys)
{
    QStringList list;
    for (const char16_t* key : keys)
        list.append(QString::fromUtf16(key));
    list.sort();
    return list;
}

// Each static Caption joins the image group with the window's purpose, so one form type yields a
// distinct title per pass, window or wireless variant. The two wireless range windows name their
// images differently from each other, not only by a shared prefix.
TEST(ImageOptionForms, CaptionsNameTheWindowAndItsImages)
{
    const struct
    {
        QString caption;
        QString expected;
    } cases[] = {
        {TLogoImageFailForm::Caption(TImagePass::Main), u"宝贝主图 下载选项"_s},
        {TLogoImageFailForm::Caption(TImagePass::Sale), u"销售属性图片 下载选项"_s},
        {TLogoOrderForm::Caption(), u"宝贝主图 排序选项"_s},
        {TImageRangeForm::Caption(TImageRangeWindow::Download, false), u"宝贝描述图片 下载范围"_s},
        {TImageRangeForm::Caption(TImageRangeWindow::Download, true),
         u"手机端宝贝详情图片 下载范围"_s},
        {TImageRangeForm::Caption(TImageRangeWindow::Removal, false), u"宝贝描述图片 删除图片"_s},
        {TImageRangeForm::Caption(TImageRangeWindow::Removal, true), u"手机端详情图片 删除图片"_s},
        {TDescImageOptionForm::Caption(false), u"宝贝描述图片 其它选项"_s},
        {TDescImageOptionForm::Caption(true), u"手机端宝贝详情图片 其它选项"_s},
        {TDescImageFailForm::Caption(false), u"宝贝描述图片 下载失败选项"_s},
        {TDescImageFailForm::Caption(true), u"手机端宝贝详情图片 下载失败选项"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.caption, c.expected);

    // RungCaption reads the form's custom size, so rung 1 follows customWidth and customHeight
    // (400x300 here). Rung 0, the original, and fixed sizes such as 720x720 at rung 2 and 200x200
    // at rung 6 ignore them.
    TLogoImageFailForm form;
    form.customWidth = 400;
    form.customHeight = 300;
    EXPECT_EQ(form.RungCaption(0), u"下载原始图片"_s);
    EXPECT_EQ(form.RungCaption(1), u"下载400x300图片"_s);
    EXPECT_EQ(form.RungCaption(2), u"下载720x720图片"_s);
    EXPECT_EQ(form.RungCaption(6), u"下载200x200图片"_s);
}

// Main and Sale share one form type but write separate sections: LOGOIMAGEFAI with L keys and
// SALEIMAGEFAI with S keys. Every edit below moves keys off their defaults, and the expected set
// is exactly those keys. A save that touched the other pass's keys, or left an edited key
// unwritten, would fail.
TEST(ImageOptionForms, LadderWindowSavesExactlyItsPassKeys)
{
    const struct
    {
        TImagePass pass;
        QStringList changed;
    } cases[] = {
        {TImagePass::Main, Keys({u"LOGOIMAGEFAI/LImage7Sel", u"LOGOIMAGEFAI/LImage7RT",
                                 u"LOGOIMAGEFAI/LImage2Sel", u"LOGOIMAGEFAI/LImage6RT",
                                 u"LOGOIMAGEFAI/LMyImageSize1", u"LOGOIMAGEFAI/LImageFailSel",
                                 u"LOGOIMAGEFAI/LImageQualitySel", u"LOGOIMAGEFAI/LImageQuality"})},
        {TImagePass::Sale, Keys({u"SALEIMAGEFAI/SImage7Sel", u"SALEIMAGEFAI/SImage7RT",
                                 u"SALEIMAGEFAI/SImage2Sel", u"SALEIMAGEFAI/SImage6RT",
                                 u"SALEIMAGEFAI/SMyImageSize1", u"SALEIMAGEFAI/SImageFailSel",
                                 u"SALEIMAGEFAI/SImageQualitySel", u"SALEIMAGEFAI/SImageQuality"})},
    };
    for (const auto& c : cases) {
        // A default TSettings is copied so that ChangedOptions can diff the copy after saving
        // against the untouched original. Anything listed was written by this one Save.
        const TSettings before;
        TSettings settings = before;
        TLogoImageFailForm form = TLogoImageFailForm::Load(settings, c.pass);
        form.rungs[1] = {true, 4};     // the custom size, second in the ladder
        form.rungs[2].enabled = false; // 720x720, on by default
        form.rungs[6].retries = 3;     // 200x200, last
        // Only the width changes, so just the MyImageSize1 key appears. The height keeps its
        // loaded default, which the ladder below shows as 320.
        form.customWidth = 400;
        form.failSelect = 0;
        // Preset 2 puts 75 in the quality box, and Save stores it along with the preset index.
        form.ChooseQuality(2);
        ASSERT_TRUE(form.Save(settings));
        EXPECT_EQ(ChangedOptions(before, settings), c.changed);

        // The rows come back in the order the download tries them.
        const TLogoImageFailForm loaded = TLogoImageFailForm::Load(settings, c.pass);
        EXPECT_EQ(loaded.rungs, form.rungs);
        // SizeLadder reads the saved settings directly and labels rung 1 with the custom size:
        // width 400 from this edit, height 320 from the default. Rung 2 keeps its default retry
        // count of 1 even though it is disabled.
        const QList<TSizeRung> ladder = SizeLadder(settings, c.pass);
        EXPECT_EQ(ladder.at(1), (TSizeRung{u"400x320"_s, true, 4}));
        EXPECT_EQ(ladder.at(2), (TSizeRung{u"720x720"_s, false, 1}));
        EXPECT_EQ(ladder.at(6), (TSizeRung{u"200x200"_s, false, 3}));
        EXPECT_EQ(loaded.customWidth, 400);
        EXPECT_EQ(loaded.failSelect, 0);
        EXPECT_EQ(loaded.qualitySelect, 2);
        EXPECT_EQ(loaded.quality, 75);
    }
}

// Each preset fills the editable box with a number. Index 0 shows 100, but the ladder window
// stores -1, which Load turns back into 100. Every other preset stores its own number. The
// description window labels its first preset differently, takes the same indices, and stores the
// box value as it stands, 100 for index 0.
TEST(ImageOptionForms, QualityPresetsFillTheBoxAndTheFirstKeepsTheFile)
{
    const struct
    {
        int index;
        int box;
        int stored;
    } cases[] = {{0, 100, -1}, {1, 90, 90}, {2, 75, 75}, {3, 60, 60},
                 {4, 50, 50},  {5, 40, 40}, {6, 25, 25}, {7, 10, 10}};
    // The case table must cover every preset the combo offers, eight of them.
    ASSERT_EQ(TLogoImageFailForm::QualityItems().size(), qsizetype(std::size(cases)));
    EXPECT_EQ(TLogoImageFailForm::QualityItems().front(), u"源数据"_s);
    EXPECT_EQ(TDescImageOptionForm::QualityItems().front(), u"最高"_s);
    for (const auto& c : cases) {
        TSettings settings;
        TLogoImageFailForm form = TLogoImageFailForm::Load(settings, TImagePass::Sale);
        // Choosing preset 3 first moves the box to 60, so each case checks that ChooseQuality
        // rewrites the box rather than keeping what was there.
        form.ChooseQuality(3);
        form.ChooseQuality(c.index);
        EXPECT_EQ(form.quality, c.box) << c.index;
        ASSERT_TRUE(form.Save(settings));
        EXPECT_EQ(settings.Int(TOption::SImageQualitySel), c.index);
        EXPECT_EQ(settings.Int(TOption::SImageQuality), c.stored) << c.index;
        EXPECT_EQ(TLogoImageFailForm::Load(settings, TImagePass::Sale).quality, c.box);

        // The description window stores the box itself.
        TDescImageOptionForm desc = TDescImageOptionForm::Load(settings, false);
        desc.ChooseQuality(c.index);
        ASSERT_TRUE(desc.Save(settings));
        EXPECT_EQ(settings.Int(TOption::ImageQuality), c.box);
    }
    // The box can still be typed into after a preset.
    TSettings settings;
    TLogoImageFailForm typed = TLogoImageFailForm::Load(settings, TImagePass::Main);
    typed.ChooseQuality(1);
    // Typing over the box after preset 1 (90) keeps the preset index, and Save writes the typed
    // 88, not the preset's number.
    typed.quality = 88;
    ASSERT_TRUE(typed.Save(settings));
    EXPECT_EQ(settings.Int(TOption::LImageQuality), 88);
}

// Each helper loads one window from the given settings, applies a single bad edit, saves and
// returns the TStatus. Every case must come back Refused with that window's message.
// ChangedOptions must also be empty, so Save writes nothing when it refuses.
TEST(ImageOptionForms, RefusesValuesOutOfRangeWithoutSaving)
{
    using TEdit = std::function<TStatus(TSettings&)>;
    // The edit is captured by value, so the returned TEdit stays usable after the helper call that
    // built it has returned.
    const auto ladder = [](std::function<void(TLogoImageFailForm&)> edit) -> TEdit {
        return [edit](TSettings& s) {
            TLogoImageFailForm form = TLogoImageFailForm::Load(s, TImagePass::Main);
            edit(form);
            return form.Save(s);
        };
    };
    const auto order = [](std::function<void(TLogoOrderForm&)> edit) -> TEdit {
        return [edit](TSettings& s) {
            TLogoOrderForm form = TLogoOrderForm::Load(s);
            edit(form);
            return form.Save(s);
        };
    };
    const auto range = [](std::function<void(TImageRangeForm&)> edit) -> TEdit {
        return [edit](TSettings& s) {
            TImageRangeForm form = TImageRangeForm::Load(s, TImageRangeWindow::Download, false);
            edit(form);
            return form.Save(s);
        };
    };
    const auto other = [](std::function<void(TDescImageOptionForm&)> edit) -> TEdit {
        return [edit](TSettings& s) {
            TDescImageOptionForm form = TDescImageOptionForm::Load(s, true);
            edit(form);
            return form.Save(s);
        };
    };
    const auto fail = [](std::function<void(TDescImageFailForm&)> edit) -> TEdit {
        return [edit](TSettings& s) {
            TDescImageFailForm form = TDescImageFailForm::Load(s, false);
            edit(form);
            return form.Save(s);
        };
    };
    // The cases walk each bound: retries 0 to 999, custom sizes 1 to 10000, quality 1 to 100,
    // fixed-order boxes 1 to 6 or blank, image numbers 1 to 99999, description size limits 0 to
    // 100000, and ratio 1 to 100. A combo index past the last item or below 0 is refused as no
    // selection. The quality 0 case also sets preset 1, through the comma operator.
    const struct
    {
        const char* name;
        TEdit save;
        QString message;
    } cases[] = {
        {"rung retries 1000", ladder([](auto& f) { f.rungs[4].retries = 1000; }),
         u"重试次数应在0到999之间"_s},
        {"custom height 0", ladder([](auto& f) { f.customHeight = 0; }),
         u"自定义图片的宽度和高度应在1到10000之间"_s},
        {"fail option 2", ladder([](auto& f) { f.failSelect = 2; }),
         u"请选择图片无法下载时的处理方式"_s},
        {"preset 8", ladder([](auto& f) { f.qualitySelect = 8; }), u"请选择图片的品质"_s},
        {"quality 0", ladder([](auto& f) { f.qualitySelect = 1, f.quality = 0; }),
         u"图片品质应在1到100之间"_s},
        {"order 3", order([](auto& f) { f.orderSelect = 3; }), u"请选择主图的排序方式"_s},
        {"order box 7", order([](auto& f) { f.boxes[2] = 7; }),
         u"固定顺序的每一项应为1到6之间的数字或者空白"_s},
        {"keyword mode 3", range([](auto& f) { f.keywordMode = 3; }), u"请选择图片的下载范围"_s},
        {"range end 100000", range([](auto& f) { f.rangeEnd.number = 100000; }),
         u"图片的序号应在1到99999之间"_s},
        {"range start 0", range([](auto& f) { f.rangeBegin.number = 0; }),
         u"图片的序号应在1到99999之间"_s},
        {"copy range 2", other([](auto& f) { f.copySaleRange = 2; }), u"请选择复制图片的范围"_s},
        {"max height 100001", other([](auto& f) { f.range.maxHeight = 100001; }),
         u"图片的宽度和高度应在0到100000之间"_s},
        {"jpg preset -1", other([](auto& f) { f.qualitySelect = -1; }), u"请选择Jpg压缩品质"_s},
        {"jpg quality 101", other([](auto& f) { f.quality = 101; }),
         u"Jpg压缩品质应在1到100之间"_s},
        {"ratio 0.5", other([](auto& f) { f.ratioLimit = 0.5; }),
         u"宽度、高度比例x应在1到100之间"_s},
        {"fail mode 4", fail([](auto& f) { f.failMode = 4; }), u"请选择无法下载的图片的处理方式"_s},
        {"try retries -1", fail([](auto& f) { f.tryRetryTimes = -1; }),
         u"重试次数应在0到999之间"_s},
    };
    for (const auto& c : cases) {
        const TSettings before;
        TSettings settings = before;
        // Each save runs on a fresh copy of default settings, so no case can leave values behind
        // for the next.
        const TStatus saved = c.save(settings);
        ASSERT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.ErrorKind(), TFailure::Refused) << c.name;
        EXPECT_EQ(saved.ErrorText(), c.message) << c.name;
        EXPECT_TRUE(ChangedOptions(before, settings).isEmpty()) << c.name;
    }
}

// Save writes the six LogoOrderFix keys from the boxes only when all of them hold a value. A full
// permutation is stored as typed, and a full set with a repeat is replaced by kDefaultFixedOrder.
// An empty box (0) leaves the stored order untouched, while the order choice itself is saved in
// every case.
TEST(ImageOptionForms, FixedOrderIsStoredOnlyWhenEveryBoxHoldsAValue)
{
    const TFixedOrder stored{3, 1, 2, 6, 5, 4};
    const struct
    {
        const char* name;
        std::array<int, 6> boxes;
        TFixedOrder expected;
    } cases[] = {
        {"a permutation", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"a repeated value", {1, 1, 2, 3, 4, 5}, kDefaultFixedOrder},
        {"one box empty", {1, 2, 0, 4, 5, 6}, stored},
        {"all empty", {0, 0, 0, 0, 0, 0}, stored},
    };
    const std::array<TOption, 6> keys = {TOption::LogoOrderFixOne,   TOption::LogoOrderFixTwo,
                                         TOption::LogoOrderFixThree, TOption::LogoOrderFixFour,
                                         TOption::LogoOrderFixFive,  TOption::LogoOrderFixSix};
    for (const auto& c : cases) {
        TSettings settings;
        // A non-default order is seeded first, so "kept" (3,1,2,6,5,4) can be told apart from
        // "reset to default".
        for (std::size_t box = 0; box < keys.size(); ++box)
            settings.SetInt(keys[box], stored[box]);
        TLogoOrderForm form = TLogoOrderForm::Load(settings);
        // Load fills the boxes from the six keys in order.
        EXPECT_EQ(form.boxes, stored) << c.name;
        form.orderSelect = 1;
        form.boxes = c.boxes;
        ASSERT_TRUE(form.Save(settings)) << c.name;
        EXPECT_EQ(settings.Int(TOption::LogoOrderSelect), 1) << c.name;
        TFixedOrder saved{};
        for (std::size_t box = 0; box < keys.size(); ++box)
            saved[box] = settings.Int(keys[box]);
        EXPECT_EQ(saved, c.expected) << c.name;
    }
}

// Draw asks the random source once per box for an index into the values 1 to 6 not yet placed, so
// the six draws give a permutation, and 1 can land first like any other value. Tracing "mixed":
// from 1..6, index 2 gives 3; from 1,2,4,5,6, index 0 gives 1; from 2,4,5,6, index 3 gives 6; from
// 2,4,5, index 1 gives 4; from 2,5, index 1 gives 5; 2 remains.
TEST(ImageOptionForms, RandomButtonDrawsAPermutationInWhichOneMayComeFirst)
{
    const struct
    {
        const char* name;
        std::deque<int> draws; // each an index into the values still free
        std::array<int, 6> expected;
    } cases[] = {
        {"first free each time", {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}},
        {"last free each time", {5, 4, 3, 2, 1, 0}, {6, 5, 4, 3, 2, 1}},
        {"mixed", {2, 0, 3, 1, 1, 0}, {3, 1, 6, 4, 5, 2}},
    };
    for (const auto& c : cases) {
        TSettings settings;
        TLogoOrderForm form = TLogoOrderForm::Load(settings);
        TScriptedRandom random(c.draws);
        form.Draw(random);
        // AllUsed confirms Draw consumed every scripted index.
        EXPECT_TRUE(random.AllUsed()) << c.name;
        EXPECT_EQ(form.boxes, c.expected) << c.name;
        ASSERT_TRUE(form.Save(settings));
        EXPECT_EQ(TLogoOrderForm::Load(settings).boxes, c.expected) << c.name;
    }
    // Clear empties every box, leaving six zeros.
    TLogoOrderForm cleared;
    cleared.Clear();
    EXPECT_EQ(cleared.boxes, (std::array<int, 6>{}));
}

// TRangeEnd pairs a side flag (false in the "front" cases, true in the "back" ones) with a number.
// When both ends count from the same side, the edited value is clamped to the other end so the
// range cannot invert. From the front the start may not exceed the end: start 2, end 5, typing 7
// as the start gives 5. From the back the start may not fall below the end. When the sides differ,
// numbers are kept as typed.
TEST(ImageOptionForms, NumberRangeKeepsItsEndsInOrderOnOneSide)
{
    const struct
    {
        const char* name;
        TRangeEnd begin;
        TRangeEnd end;
        bool editBegin;
        int number;
        int expectedBegin;
        int expectedEnd;
    } cases[] = {
        {"front: start past the end", {false, 2}, {false, 5}, true, 7, 5, 5},
        {"front: start within", {false, 2}, {false, 5}, true, 3, 3, 5},
        {"front: end before the start", {false, 2}, {false, 5}, false, 1, 2, 2},
        {"back: start below the end", {true, 5}, {true, 2}, true, 1, 2, 2},
        {"back: end above the start", {true, 5}, {true, 2}, false, 6, 5, 5},
        {"back: end within", {true, 5}, {true, 2}, false, 4, 5, 4},
        {"sides differ: start", {false, 2}, {true, 2}, true, 9, 9, 2},
        {"sides differ: end", {true, 1}, {false, 1}, false, 9, 1, 9},
    };
    for (const auto& c : cases) {
        TImageRangeForm form;
        form.rangeBegin = c.begin;
        form.rangeEnd = c.end;
        if (c.editBegin)
            form.EditBeginNumber(c.number);
        else
            form.EditEndNumber(c.number);
        EXPECT_EQ(form.rangeBegin.number, c.expectedBegin) << c.name;
        EXPECT_EQ(form.rangeEnd.number, c.expectedEnd) << c.name;
    }
}

// Each range window writes its own section, and the wireless variants use _Wap keys. Having no
// link combo, the wireless variants leave the link key alone. Only the removal window writes its
// rule and number switches, so for Download byRules and byNumber are set on the form but never
// stored.
TEST(ImageOptionForms, RangeWindowsSaveTheirVariantsKeysAndKeywords)
{
    using enum TImageRangeWindow;
    const struct
    {
        TImageRangeWindow window;
        bool wireless;
        TWordList keywords;
        QStringList changed;
    } cases[] = {
        {Download, false, TWordList::ImageFilterList,
         Keys({u"DownLoadImageRange/DLImageKeyWord", u"DownLoadImageRange/DLImageLink",
               u"DownLoadImageType/gif", u"DownLoadImageProperty/background",
               u"DownLoadImageRange/DLImageBSelect", u"DownLoadImageRange/DLImageBNum"})},
        // The link combo is hidden in the wireless window: its key is left alone.
        {Download, true, TWordList::ImageFilterList_Wap,
         Keys({u"DownLoadImageRange_Wap/DLImageKeyWord_Wap", u"DownLoadImageType_Wap/gif",
               u"DownLoadImageProperty_Wap/background",
               u"DownLoadImageRange_Wap/DLImageBSelect_Wap",
               u"DownLoadImageRange_Wap/DLImageBNum_Wap"})},
        // The removal window adds the switches of its two rule sets.
        {Removal, false, TWordList::ImageDeleteList,
         Keys({u"DeleteImageRange/DeleteImageOpen", u"DeleteImageRange/DeleteImageNumOpen",
               u"DeleteImageRange/DelImageKeyWord", u"DeleteImageRange/DelImageLink",
               u"DeleteImageType/gif", u"DeleteImageProperty/background",
               u"DeleteImageRange/DelImageBSelect", u"DeleteImageRange/DelImageBNum"})},
        {Removal, true, TWordList::ImageDeleteList_Wap,
         Keys({u"DeleteImageRange_Wap/DeleteImageOpen_Wap",
               u"DeleteImageRange_Wap/DeleteImageNumOpen_Wap",
               u"DeleteImageRange_Wap/DelImageKeyWord_Wap", u"DeleteImageType_Wap/gif",
               u"DeleteImageProperty_Wap/background", u"DeleteImageRange_Wap/DelImageBSelect_Wap",
               u"DeleteImageRange_Wap/DelImageBNum_Wap"})},
    };
    for (const auto& c : cases) {
        // A readable label of the window and variant for failure output.
        const std::string name = u"%1 %2"_s.arg(int(c.window)).arg(c.wireless).toStdString();
        const TSettings before;
        TSettings settings = before;
        TImageRangeForm form = TImageRangeForm::Load(settings, c.window, c.wireless);
        EXPECT_EQ(form.ShowsLinkCombo(), !c.wireless);
        EXPECT_FALSE(form.KeywordMemoEnabled());
        form.keywordMode = 1;
        EXPECT_TRUE(form.KeywordMemoEnabled());
        // The memo text mixes CRLF and LF and ends with a newline. The saved list holds just the
        // two words, and Load joins them back with LF only.
        form.keywordLines = u"活动\r\nbanner\n"_s;
        form.linkMode = 2;
        form.types.gif = false;
        form.collectBackground = false;
        // Switching the start to the back side at 3 changes both the BSelect and the BNum key.
        form.rangeBegin = {true, 3};
        form.byRules = true;
        form.byNumber = true;
        ASSERT_TRUE(form.Save(settings));
        EXPECT_EQ(ChangedOptions(before, settings), c.changed) << name;
        EXPECT_EQ(settings.List(c.keywords), (QStringList{u"活动"_s, u"banner"_s})) << name;

        // The run reads what the window stored.
        const TDescImageRemovalOptions removal =
            TDescImageRemovalOptions::FromSettings(settings, c.wireless);
        const TDescImageOptions filters =
            c.window == Download ? TDescImageOptions::FromSettings(settings, c.wireless)
                                 : removal.filters;
        EXPECT_EQ(filters.keywordMode, TKeywordMode::WithKeyword) << name;
        EXPECT_EQ(filters.keywords, settings.List(c.keywords)) << name;
        EXPECT_FALSE(filters.types.gif) << name;
        EXPECT_EQ(filters.rangeBegin, (TRangeEnd{true, 3})) << name;
        EXPECT_EQ(removal.byRules && removal.byNumber, c.window == Removal) << name;

        const TImageRangeForm loaded = TImageRangeForm::Load(settings, c.window, c.wireless);
        EXPECT_EQ(loaded.keywordLines, u"活动\nbanner"_s) << name;
        EXPECT_FALSE(loaded.collectBackground) << name;
        EXPECT_EQ(loaded.byRules, c.window == Removal) << name;
    }
}

// fitSize is flipped from whatever Load gave, so its key always changes. guard and copyMainImages
// are set in both variants, yet only the description variant writes their keys, matching
// ShowsDescriptionOnlyBoxes.
TEST(ImageOptionForms, OtherOptionsWindowSavesItsVariantsKeys)
{
    const struct
    {
        bool wireless;
        QStringList changed;
    } cases[] = {
        {false, Keys({u"DESCIMAGEOPTION/UDImageSize", u"DESCIMAGEOPTION/UDMaxWidth",
                      u"DESCIMAGEOPTION/IsImageQuality", u"DESCIMAGEOPTION/ImageQualitySel",
                      u"DESCIMAGEOPTION/ImageQuality", u"DESCIMAGEOPTION/ImageScale",
                      u"DESCIMAGEOPTION/UDGuardImage", u"DESCIMAGEOPTION/CopyTitleImage"})},
        // No guard or copy boxes in the wireless window.
        {true,
         Keys({u"DESCIMAGEOPTION_Wap/UDImageSize_Wap", u"DESCIMAGEOPTION_Wap/UDMaxWidth_Wap",
               u"DESCIMAGEOPTION_Wap/IsImageQuality_Wap",
               u"DESCIMAGEOPTION_Wap/ImageQualitySel_Wap", u"DESCIMAGEOPTION_Wap/ImageQuality_Wap",
               u"DESCIMAGEOPTION_Wap/ImageScale_Wap"})},
    };
    for (const auto& c : cases) {
        const TSettings before;
        TSettings settings = before;
        TDescImageOptionForm form = TDescImageOptionForm::Load(settings, c.wireless);
        EXPECT_EQ(form.ShowsDescriptionOnlyBoxes(), !c.wireless);
        form.fitSize = !form.fitSize;
        EXPECT_EQ(form.SizeBoxesEnabled(), form.fitSize);
        form.range.maxWidth = 800;
        form.setQuality = true;
        // Preset 3 fills the box with 60, the value ImageFitOptionsOf later reads as the quality.
        form.ChooseQuality(3);
        form.ratioLimit = 2.346; // the box shows two decimals
        form.guard = true;
        form.copyMainImages = true;
        ASSERT_TRUE(form.Save(settings));
        EXPECT_EQ(ChangedOptions(before, settings), c.changed) << c.wireless;

        const TImageFitOptions fit = ImageFitOptionsOf(
            settings, c.wireless ? TImageFitVariant::Wireless : TImageFitVariant::Description);
        EXPECT_EQ(fit.range.maxWidth, 800);
        EXPECT_EQ(fit.quality, 60);
        // The saved ratio comes back rounded to two decimals, 2.346 becoming 2.35.
        EXPECT_DOUBLE_EQ(fit.ratioLimit, 2.35);
        const TDescImageOptionForm loaded = TDescImageOptionForm::Load(settings, c.wireless);
        EXPECT_EQ(loaded.qualitySelect, 3);
        EXPECT_EQ(loaded.fitSize, form.fitSize);
    }
}

// Mode 0 shows only the retry box, mode 2 only the delete-HTML box, mode 3 only the try boxes, and
// mode 1 none. FailModeItems must hold one item per mode.
TEST(ImageOptionForms, FailureWindowShowsTheBoxesOfItsModeAndSavesItsKeys)
{
    const struct
    {
        int mode;
        bool retry;
        bool deleteHtml;
        bool tryBoxes;
    } modes[] = {{0, true, false, false},
                 {1, false, false, false},
                 {2, false, true, false},
                 {3, false, false, true}};
    ASSERT_EQ(TDescImageFailForm::FailModeItems().size(), qsizetype(std::size(modes)));
    for (const auto& m : modes) {
        TDescImageFailForm form;
        form.failMode = m.mode;
        EXPECT_EQ(form.ShowsRetryBox(), m.retry) << m.mode;
        EXPECT_EQ(form.ShowsDeleteHtmlBox(), m.deleteHtml) << m.mode;
        EXPECT_EQ(form.ShowsTryBoxes(), m.tryBoxes) << m.mode;
    }

    for (const bool wireless : {false, true}) {
        const TSettings before;
        TSettings settings = before;
        TDescImageFailForm form = TDescImageFailForm::Load(settings, wireless);
        // A fresh load starts in mode 3. Saving mode 0 with 9 retries changes only that variant's
        // mode and retry-count keys, and the run reads them back as Retry with 9 retries.
        EXPECT_EQ(form.failMode, 3);
        form.failMode = 0;
        form.retryTimes = 9;
        ASSERT_TRUE(form.Save(settings));
        EXPECT_EQ(ChangedOptions(before, settings),
                  wireless ? Keys({u"DESCIMAGEFAIL_Wap/FailDownLoad_Wap",
                                   u"DESCIMAGEFAIL_Wap/RepeatTimes_Wap"})
                           : Keys({u"DESCIMAGEFAIL/FailDownLoad", u"DESCIMAGEFAIL/RepeatTimes"}));
        const TDescImageOptions options = TDescImageOptions::FromSettings(settings, wireless);
        EXPECT_EQ(options.failMode, TDescImageFailMode::Retry);
        EXPECT_EQ(options.FailureRetries(), 9);
    }
}

} // namespace
