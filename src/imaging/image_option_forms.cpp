/*
 * Holds the values behind the image option windows: the main and sale download ladders, the main
 * image order, the ranges of description images to download or remove, and the description images'
 * other options and failure handling. Each form's Load reads the settings, and a stored combo
 * index outside the combo's items comes back as its first item. Check returns a refusal with the
 * window's message for the first value out of range. Every Save runs Check first and writes
 * nothing when it fails. Description forms choose between an option and its "_Wap" twin by their
 * wireless flag through Pick. ChooseQuality, Draw, Clear and the Edit*Number methods keep related
 * values consistent while the user edits.
 */
#include "imaging/image_option_forms.h"

#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "rules/rule_models.h"
#include "rules/rule_random.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The upper limits Check enforces; each lower limit sits at its comparison.
constexpr int kMaxRetries = 999;
constexpr int kMaxCustomSide = 10000;
constexpr int kMaxRangeNumber = 99999;
constexpr int kMaxImageSide = 100000;
constexpr double kMaxRatio = 100.0;

bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

// A stored combo index outside the combo's items reads as its first item.
int ComboIndex(int stored, qsizetype items)
{
    // For example, a stored 5 with three items, or a stored -1, reads as 0.
    return Within(stored, 0, int(items) - 1) ? stored : 0;
}

// The key of the description window's option, or its "_Wap" twin.
TOption Pick(bool wireless, TOption description, TOption wap)
{
    return wireless ? wap : description;
}

// The part of a caption that names the images a description window is about.
QString DescImagesWord(bool wireless)
{
    return wireless ? u"手机端宝贝详情图片"_s : u"宝贝描述图片"_s;
}

// The first item differs by window and is the only one the caller passes; the seven presets after
// it are shared.
QStringList QualityItemsFrom(const QString& first)
{
    return {first, u"相当高"_s, u"很高"_s, u"高"_s, u"中"_s, u"低"_s, u"很低"_s, u"相当低"_s};
}

// The enable and retry keys of one rung, main and sale, in ladder order.
struct TRungKeys
{
    TOption mainEnabled, mainRetries, saleEnabled, saleRetries;
};

// Rung 1, the custom size, is stored under the Image7 keys, so the key numbers do not follow
// ladder order. Save writes in this table's order, which must match the order SizeLadder returns
// for a loaded rung to land where it was saved.
constexpr std::array<TRungKeys, kSizeRungCount> kRungKeys = {{
    {TOption::LImage1Sel, TOption::LImage1RT, TOption::SImage1Sel, TOption::SImage1RT},
    {TOption::LImage7Sel, TOption::LImage7RT, TOption::SImage7Sel, TOption::SImage7RT},
    {TOption::LImage2Sel, TOption::LImage2RT, TOption::SImage2Sel, TOption::SImage2RT},
    {TOption::LImage3Sel, TOption::LImage3RT, TOption::SImage3Sel, TOption::SImage3RT},
    {TOption::LImage4Sel, TOption::LImage4RT, TOption::SImage4Sel, TOption::SImage4RT},
    {TOption::LImage5Sel, TOption::LImage5RT, TOption::SImage5Sel, TOption::SImage5RT},
    {TOption::LImage6Sel, TOption::LImage6RT, TOption::SImage6Sel, TOption::SImage6RT},
}};

// The other keys of a pass.
struct TPassKeys
{
    TOption customWidth, customHeight, failSelect, qualitySelect, quality;
};

// Main uses the L-prefixed keys and every other pass the S-prefixed ones.
TPassKeys PassKeys(TImagePass pass)
{
    using enum TOption;
    if (pass == TImagePass::Main)
        return {LMyImageSize1, LMyImageSize2, LImageFailSel, LImageQualitySel, LImageQuality};
    return {SMyImageSize1, SMyImageSize2, SImageFailSel, SImageQualitySel, SImageQuality};
}

// Box i of the fixed order is stored under entry i of this array.
constexpr std::array<TOption, 6> kFixedOrderKeys = {
    TOption::LogoOrderFixOne,  TOption::LogoOrderFixTwo,  TOption::LogoOrderFixThree,
    TOption::LogoOrderFixFour, TOption::LogoOrderFixFive, TOption::LogoOrderFixSix,
};

} // namespace

// --- TLogoImageFailForm ----------------------------------------------------------------

TLogoImageFailForm TLogoImageFailForm::Load(const TSettings& settings, TImagePass pass)
{
    TLogoImageFailForm form;
    form.pass = pass;
    // The ladder is indexed up to kSizeRungCount - 1, so it must hold at least that many rungs.
    const QList<TSizeRung> ladder = SizeLadder(settings, pass);
    for (int rung = 0; rung < kSizeRungCount; ++rung)
        form.rungs[rung] = {ladder.at(rung).enabled, ladder.at(rung).retries};
    const TPassKeys keys = PassKeys(pass);
    form.customWidth = settings.Int(keys.customWidth);
    form.customHeight = settings.Int(keys.customHeight);
    // Both selections are clamped against their item counts, so a damaged setting opens on the
    // first item.
    form.failSelect = ComboIndex(settings.Int(keys.failSelect), FailItems().size());
    form.qualitySelect = ComboIndex(settings.Int(keys.qualitySelect), kQualityPresets.size());
    // "源数据" stores -1; its box shows the preset's 100.
    const int stored = settings.Int(keys.quality);
    // Only values below 1 fall back to the preset; a stored value above 100 passes through here
    // and is refused later by Check.
    form.quality = stored < 1 ? kQualityPresets[0] : stored;
    return form;
}

QString TLogoImageFailForm::Caption(TImagePass pass)
{
    return pass == TImagePass::Main ? u"宝贝主图 下载选项"_s : u"销售属性图片 下载选项"_s;
}

QStringList TLogoImageFailForm::FailItems()
{
    return {u"跳出下载当前宝贝并继续下一个"_s, u"跳过该图片并继续下载当前宝贝"_s};
}

QStringList TLogoImageFailForm::QualityItems()
{
    return QualityItemsFrom(u"源数据"_s);
}

QString TLogoImageFailForm::RungCaption(int rung) const
{
    // Rung 1 has no fixed caption because it is built from the custom size below.
    static const std::array<QString, kSizeRungCount> kFixed = {
        u"下载原始图片"_s,    QString(),
        u"下载720x720图片"_s, u"下载640x640图片"_s,
        u"下载460x460图片"_s, u"下载400x400图片"_s,
        u"下载200x200图片"_s,
    };
    // For example, a custom size of 800 by 600 reads "下载800x600图片".
    if (rung == 1)
        return u"下载"_s + QString::number(customWidth) + u'x' + QString::number(customHeight) +
               u"图片"_s;
    // Any other index outside the ladder gets an empty caption.
    return Within(rung, 0, kSizeRungCount - 1) ? kFixed[rung] : QString();
}

void TLogoImageFailForm::ChooseQuality(int index)
{
    // An index outside the presets leaves both the selection and the quality unchanged.
    if (!Within(index, 0, int(kQualityPresets.size()) - 1))
        return;
    qualitySelect = index;
    quality = kQualityPresets[index];
}

int TLogoImageFailForm::StoredQuality() const
{
    // The first selection ("源数据") is stored as -1 whatever the box shows, and Load turns it back
    // into the preset value.
    return qualitySelect == 0 ? -1 : quality;
}

TStatus TLogoImageFailForm::Check() const
{
    // Every rung's retry count is checked, including rungs that are switched off.
    for (const TRungBox& rung : rungs) {
        if (!Within(rung.retries, 0, kMaxRetries))
            return Fail(TFailure::Refused, u"重试次数应在0到999之间"_s);
    }
    if (!Within(customWidth, 1, kMaxCustomSide) || !Within(customHeight, 1, kMaxCustomSide))
        return Fail(TFailure::Refused, u"自定义图片的宽度和高度应在1到10000之间"_s);
    if (!Within(failSelect, 0, int(FailItems().size()) - 1))
        return Fail(TFailure::Refused, u"请选择图片无法下载时的处理方式"_s);
    if (!Within(qualitySelect, 0, int(kQualityPresets.size()) - 1))
        return Fail(TFailure::Refused, u"请选择图片的品质"_s);
    if (!Within(quality, 1, 100))
        return Fail(TFailure::Refused, u"图片品质应在1到100之间"_s);
    return {};
}

TStatus TLogoImageFailForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    // The pass chooses between the main and sale keys of each rung, as PassKeys does for the other
    // options.
    const bool main = pass == TImagePass::Main;
    for (int rung = 0; rung < kSizeRungCount; ++rung) {
        const TRungKeys& keys = kRungKeys[rung];
        settings.SetBool(main ? keys.mainEnabled : keys.saleEnabled, rungs[rung].enabled);
        settings.SetInt(main ? keys.mainRetries : keys.saleRetries, rungs[rung].retries);
    }
    const TPassKeys keys = PassKeys(pass);
    settings.SetInt(keys.customWidth, customWidth);
    settings.SetInt(keys.customHeight, customHeight);
    settings.SetInt(keys.failSelect, failSelect);
    settings.SetInt(keys.qualitySelect, qualitySelect);
    // The quality is written through StoredQuality, so the "源数据" selection round-trips as -1.
    settings.SetInt(keys.quality, StoredQuality());
    return {};
}

// --- TLogoOrderForm --------------------------------------------------------------------

TLogoOrderForm TLogoOrderForm::Load(const TSettings& settings)
{
    TLogoOrderForm form;
    // A stored order selection outside the three items reads as the original order.
    form.orderSelect = ComboIndex(settings.Int(TOption::LogoOrderSelect), OrderItems().size());
    for (std::size_t box = 0; box < kFixedOrderKeys.size(); ++box) {
        const int value = settings.Int(kFixedOrderKeys[box]);
        // Values outside 1..6 load as 0, which BoxItems shows as the blank first item.
        form.boxes[box] = Within(value, 1, 6) ? value : 0;
    }
    return form;
}

QString TLogoOrderForm::Caption()
{
    return u"宝贝主图 排序选项"_s;
}

QStringList TLogoOrderForm::OrderItems()
{
    return {u"原来顺序(默认选项)"_s, u"固定顺序"_s, u"混乱顺序"_s};
}

QStringList TLogoOrderForm::BoxItems()
{
    return {QString(), u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s};
}

void TLogoOrderForm::Draw(TRandomSource& random)
{
    // One draw per box from the values still free: every permutation is equally likely and
    // the number of draws is bounded whatever the source gives.
    QList<int> left{1, 2, 3, 4, 5, 6};
    // Each box takes one of the values still left, so the boxes end up holding distinct numbers
    // from 1 to 6.
    for (int& box : boxes) {
        // The bound shrinks with each draw: 0..5 for the first box, 0..4 for the next, down to
        // 0..0 for the last.
        const int pick = random.Between(0, int(left.size()) - 1);
        box = left.at(pick);
        left.removeAt(pick);
    }
}

void TLogoOrderForm::Clear()
{
    boxes.fill(0);
}

TStatus TLogoOrderForm::Check() const
{
    if (!Within(orderSelect, 0, int(OrderItems().size()) - 1))
        return Fail(TFailure::Refused, u"请选择主图的排序方式"_s);
    // 0 is allowed, since a blank box means not yet chosen.
    if (!std::all_of(boxes.begin(), boxes.end(), [](int box) { return Within(box, 0, 6); }))
        return Fail(TFailure::Refused, u"固定顺序的每一项应为1到6之间的数字或者空白"_s);
    return {};
}

TStatus TLogoOrderForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    settings.SetInt(TOption::LogoOrderSelect, orderSelect);
    // While any box is blank, only the selection is saved and the stored fixed order keeps its
    // earlier values.
    if (std::find(boxes.begin(), boxes.end(), 0) != boxes.end())
        return {};
    // The values stored are those ValidFixedOrder gives for the boxes, not necessarily the boxes
    // as typed.
    const TFixedOrder order = ValidFixedOrder(boxes);
    for (std::size_t box = 0; box < kFixedOrderKeys.size(); ++box)
        settings.SetInt(kFixedOrderKeys[box], order[box]);
    return {};
}

// --- TImageRangeForm -------------------------------------------------------------------

namespace {

// The removal window's switches of its two rule sets.
TOption ByRulesKey(bool wireless)
{
    // Both switches belong only to the removal window; Load and Save touch them for no other
    // window.
    return Pick(wireless, TOption::DeleteImageOpen, TOption::DeleteImageOpen_Wap);
}

TOption ByNumberKey(bool wireless)
{
    return Pick(wireless, TOption::DeleteImageNumOpen, TOption::DeleteImageNumOpen_Wap);
}

} // namespace

TImageRangeForm TImageRangeForm::Load(const TSettings& settings, TImageRangeWindow window,
                                      bool wireless)
{
    const TImageRangeKeys keys = ImageRangeKeys(window, wireless);
    TImageRangeForm form;
    form.window = window;
    form.wireless = wireless;
    // Only the removal window has the two switches; for the download window they keep their
    // defaults.
    if (window == TImageRangeWindow::Removal) {
        form.byRules = settings.Bool(ByRulesKey(wireless));
        form.byNumber = settings.Bool(ByNumberKey(wireless));
    }
    // The filters as a run reads them; the link combo and the reference boxes of the wireless
    // window keep their own values, which its run does not read.
    TDescImageOptions stored;
    // The filters are read by the same function a run uses, so the window shows what a run would
    // apply.
    ReadImageRangeFilters(settings, window, wireless, stored);
    form.keywordMode = int(stored.keywordMode);
    form.imageSpaceMode = int(stored.imageSpaceMode);
    // The link mode comes from its own key, clamped to the three link items, rather than from the
    // run's filters.
    form.linkMode = ComboIndex(settings.Int(keys.linkMode), LinkItems().size());
    form.types = stored.types;
    // Collecting from src and background attributes is read directly from its keys.
    form.collectSrc = settings.Bool(keys.src);
    form.collectBackground = settings.Bool(keys.background);
    form.rangeBegin = stored.rangeBegin;
    form.rangeEnd = stored.rangeEnd;
    // Keywords are shown one per line, and Save splits them back with MemoLines.
    form.keywordLines = stored.keywords.join(u'\n');
    return form;
}

QString TImageRangeForm::Caption(TImageRangeWindow window, bool wireless)
{
    if (window == TImageRangeWindow::Removal)
        return wireless ? u"手机端详情图片 删除图片"_s : u"宝贝描述图片 删除图片"_s;
    return DescImagesWord(wireless) + u" 下载范围"_s;
}

QStringList TImageRangeForm::KeywordItems()
{
    return {u"全部图片"_s, u"包含输入框关键词的图片"_s, u"不包含输入框关键词的图片"_s};
}

QStringList TImageRangeForm::ImageSpaceItems()
{
    return {u"全部图片"_s, u"淘宝图片空间的图片"_s, u"非淘宝图片空间的图片"_s};
}

QStringList TImageRangeForm::LinkItems()
{
    return {u"全部图片"_s, u"带跳转链接的图片"_s, u"不带跳转链接的图片"_s};
}

QStringList TImageRangeForm::SideItems()
{
    return {u"最前面数"_s, u"最后面倒数"_s};
}

void TImageRangeForm::EditBeginNumber(int number)
{
    rangeBegin.number = number;
    // The begin is clamped only when both ends count from the same side; ends on opposite sides
    // cannot be compared by number.
    if (rangeBegin.fromBack != rangeEnd.fromBack)
        return;
    // From the front, a begin of 8 with an end of 5 becomes 5. From the back, a begin of 2 with an
    // end of 4 becomes 4, since a larger number from the back lies nearer the front.
    if (rangeBegin.fromBack ? number < rangeEnd.number : number > rangeEnd.number)
        rangeBegin.number = rangeEnd.number;
}

void TImageRangeForm::EditEndNumber(int number)
{
    rangeEnd.number = number;
    if (rangeBegin.fromBack != rangeEnd.fromBack)
        return;
    // The same rule from the end's side: the end is pulled back to the begin, so an edit to either
    // box never leaves the begin past the end.
    if (rangeBegin.fromBack ? rangeBegin.number < number : rangeBegin.number > number)
        rangeEnd.number = rangeBegin.number;
}

TStatus TImageRangeForm::Check() const
{
    // The message names downloading or removal by the window.
    if (!Within(keywordMode, 0, 2) || !Within(imageSpaceMode, 0, 2) || !Within(linkMode, 0, 2))
        return Fail(TFailure::Refused, window == TImageRangeWindow::Download
                                           ? u"请选择图片的下载范围"_s
                                           : u"请选择图片的删除范围"_s);
    // Range numbers are checked only against 1..99999; whether the begin precedes the end is left
    // to the Edit methods.
    if (!Within(rangeBegin.number, 1, kMaxRangeNumber) ||
        !Within(rangeEnd.number, 1, kMaxRangeNumber))
        return Fail(TFailure::Refused, u"图片的序号应在1到99999之间"_s);
    return {};
}

TStatus TImageRangeForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    const TImageRangeKeys keys = ImageRangeKeys(window, wireless);
    if (window == TImageRangeWindow::Removal) {
        settings.SetBool(ByRulesKey(wireless), byRules);
        settings.SetBool(ByNumberKey(wireless), byNumber);
    }
    settings.SetInt(keys.keywordMode, keywordMode);
    settings.SetInt(keys.imageSpaceMode, imageSpaceMode);
    // The wireless window's link mode is never written, matching Load's note that its run does not
    // read it.
    if (!wireless)
        settings.SetInt(keys.linkMode, linkMode);
    // This order must match the order of keys.types, since entry i is written to key i.
    const std::array<bool, 6> typeBoxes = {types.jpg, types.jpeg, types.gif,
                                           types.bmp, types.png,  types.none};
    for (std::size_t type = 0; type < typeBoxes.size(); ++type)
        settings.SetBool(keys.types[type], typeBoxes[type]);
    settings.SetBool(keys.src, collectSrc);
    settings.SetBool(keys.background, collectBackground);
    settings.SetInt(keys.beginSide, rangeBegin.fromBack ? 1 : 0);
    settings.SetInt(keys.beginNumber, rangeBegin.number);
    settings.SetInt(keys.endSide, rangeEnd.fromBack ? 1 : 0);
    settings.SetInt(keys.endNumber, rangeEnd.number);
    // Blank lines are dropped or kept as MemoLines decides, and the resulting list is stored as
    // the keywords.
    settings.SetList(keys.keywords, MemoLines(keywordLines));
    return {};
}

// --- TDescImageOptionForm --------------------------------------------------------------

TDescImageOptionForm TDescImageOptionForm::Load(const TSettings& settings, bool wireless)
{
    // Most values come from the run's fit options, so the window shows what a run would use; only
    // the quality selection is read raw and clamped.
    const TDescImageOptions options = TDescImageOptions::FromSettings(settings, wireless);
    const TImageFitOptions fit = ImageFitOptionsOf(
        settings, wireless ? TImageFitVariant::Wireless : TImageFitVariant::Description);
    TDescImageOptionForm form;
    form.wireless = wireless;
    form.noRepeat = options.noRepeat;
    form.repairSuffix = fit.repairSuffix;
    form.fitSize = fit.fitSize;
    form.range = fit.range;
    form.deleteOutOfRange = fit.deleteOutOfRange;
    form.setQuality = fit.setQuality;
    form.qualitySelect = ComboIndex(
        settings.Int(Pick(wireless, TOption::ImageQualitySel, TOption::ImageQualitySel_Wap)),
        kQualityPresets.size());
    form.quality = fit.quality;
    form.checkRatio = fit.checkRatio;
    form.ratioLimit = fit.ratioLimit;
    // The guard, width and height removal and copy options exist only for the description window;
    // wireless forms keep their defaults.
    if (!wireless) {
        form.guard = options.guard;
        form.deleteWidthHeight = options.deleteWidthHeight;
        form.copyMainImages = settings.Bool(TOption::CopyTitleImage);
        // Both copy ranges have two items, matching CopyRangeItems.
        form.copyMainRange = ComboIndex(settings.Int(TOption::CopyTitleImageRange), 2);
        form.copySaleImages = settings.Bool(TOption::CopySaleImage);
        form.copySaleRange = ComboIndex(settings.Int(TOption::CopySaleImageRange), 2);
    }
    return form;
}

QString TDescImageOptionForm::Caption(bool wireless)
{
    return DescImagesWord(wireless) + u" 其它选项"_s;
}

QStringList TDescImageOptionForm::CopyRangeItems()
{
    return {u"全部下载"_s, u"只下载第一张图片"_s};
}

QStringList TDescImageOptionForm::QualityItems()
{
    return QualityItemsFrom(u"最高"_s);
}

void TDescImageOptionForm::ChooseQuality(int index)
{
    if (!Within(index, 0, int(kQualityPresets.size()) - 1))
        return;
    qualitySelect = index;
    quality = kQualityPresets[index];
}

TStatus TDescImageOptionForm::Check() const
{
    // Wireless forms keep their default copy ranges, which must also pass this check.
    if (!Within(copyMainRange, 0, 1) || !Within(copySaleRange, 0, 1))
        return Fail(TFailure::Refused, u"请选择复制图片的范围"_s);
    // Each bound is checked on its own; a minimum above its maximum is not refused here.
    for (const int side : {range.minWidth, range.maxWidth, range.minHeight, range.maxHeight}) {
        if (!Within(side, 0, kMaxImageSide))
            return Fail(TFailure::Refused, u"图片的宽度和高度应在0到100000之间"_s);
    }
    if (!Within(qualitySelect, 0, int(kQualityPresets.size()) - 1))
        return Fail(TFailure::Refused, u"请选择Jpg压缩品质"_s);
    if (!Within(quality, 1, 100))
        return Fail(TFailure::Refused, u"Jpg压缩品质应在1到100之间"_s);
    // The condition is written as a negated range test so that a NaN ratio, for which every
    // comparison is false, is refused too.
    if (!(ratioLimit >= 1.0 && ratioLimit <= kMaxRatio))
        return Fail(TFailure::Refused, u"宽度、高度比例x应在1到100之间"_s);
    return {};
}

TStatus TDescImageOptionForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    using enum TOption;
    const auto pick = [this](TOption description, TOption wap) {
        return Pick(wireless, description, wap);
    };
    settings.SetBool(pick(NoRepeatImage, NoRepeatImage_Wap), noRepeat);
    settings.SetBool(pick(RepairSuffix, RepairSuffix_Wap), repairSuffix);
    settings.SetBool(pick(UDImageSize, UDImageSize_Wap), fitSize);
    settings.SetInt(pick(UDMinWidth, UDMinWidth_Wap), range.minWidth);
    settings.SetInt(pick(UDMaxWidth, UDMaxWidth_Wap), range.maxWidth);
    settings.SetInt(pick(UDMinHeight, UDMinHeight_Wap), range.minHeight);
    settings.SetInt(pick(UDMaxHeight, UDMaxHeight_Wap), range.maxHeight);
    settings.SetBool(pick(UDDelOutSize, UDDelOutSize_Wap), deleteOutOfRange);
    settings.SetBool(pick(IsImageQuality, IsImageQuality_Wap), setQuality);
    settings.SetInt(pick(ImageQualitySel, ImageQualitySel_Wap), qualitySelect);
    settings.SetInt(pick(ImageQuality, ImageQuality_Wap), quality);
    settings.SetBool(pick(IsImageScale, IsImageScale_Wap), checkRatio);
    // The ratio box shows two decimals; the stored value is the one it shows.
    const qint64 hundredths = std::llround(ratioLimit * 100.0);
    // For example, 1.256 rounds to 126 hundredths and is stored as the money value 1.26.
    settings.SetMoney(pick(ImageScale, ImageScale_Wap),
                      TMoney::FromUnits(hundredths * (TMoney::kScale / 100)));
    // These keys have no "_Wap" twin, so the wireless form never writes them.
    if (!wireless) {
        settings.SetBool(UDGuardImage, guard);
        settings.SetBool(UDDelImgWidthHeight, deleteWidthHeight);
        settings.SetBool(CopyTitleImage, copyMainImages);
        settings.SetInt(CopyTitleImageRange, copyMainRange);
        settings.SetBool(CopySaleImage, copySaleImages);
        settings.SetInt(CopySaleImageRange, copySaleRange);
    }
    return {};
}

// --- TDescImageFailForm ----------------------------------------------------------------

TDescImageFailForm TDescImageFailForm::Load(const TSettings& settings, bool wireless)
{
    // Both retry counts and both HTML switches are read as the run's options report them.
    const TDescImageOptions options = TDescImageOptions::FromSettings(settings, wireless);
    TDescImageFailForm form;
    form.wireless = wireless;
    form.failMode = int(options.failMode);
    form.retryTimes = options.retryTimes;
    form.deleteHtml = options.deleteHtml;
    form.tryRetryTimes = options.tryRetryTimes;
    form.tryDeleteHtml = options.tryDeleteHtml;
    return form;
}

QString TDescImageFailForm::Caption(bool wireless)
{
    return DescImagesWord(wireless) + u" 下载失败选项"_s;
}

QStringList TDescImageFailForm::FailModeItems()
{
    return {u"重新下载"_s, u"保持不变"_s, u"删除图片"_s, u"重新下载，仍失败删除"_s};
}

TStatus TDescImageFailForm::Check() const
{
    // failMode is an index into FailModeItems, so its range follows the item count.
    if (!Within(failMode, 0, int(FailModeItems().size()) - 1))
        return Fail(TFailure::Refused, u"请选择无法下载的图片的处理方式"_s);
    // Both the plain and the "try" retry counts share the 0..999 limit.
    if (!Within(retryTimes, 0, kMaxRetries) || !Within(tryRetryTimes, 0, kMaxRetries))
        return Fail(TFailure::Refused, u"重试次数应在0到999之间"_s);
    return {};
}

TStatus TDescImageFailForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    using enum TOption;
    const auto pick = [this](TOption description, TOption wap) {
        return Pick(wireless, description, wap);
    };
    // failMode is stored as its index into FailModeItems.
    settings.SetInt(pick(FailDownLoad, FailDownLoad_Wap), failMode);
    settings.SetInt(pick(RepeatTimes, RepeatTimes_Wap), retryTimes);
    settings.SetBool(pick(DeleteHtml, DeleteHtml_Wap), deleteHtml);
    settings.SetInt(pick(TryRepeatTimes, TryRepeatTimes_Wap), tryRetryTimes);
    settings.SetBool(pick(TryDeleteHtml, TryDeleteHtml_Wap), tryDeleteHtml);
    return {};
}

} // namespace shopharvest
