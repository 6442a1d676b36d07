/*
 * Builds the option windows for description images and description text. Each window is a thin
 * view over a form object that holds the values and decides what the controls may show. They share
 * one cycle. ShowValues loads the form from settings, and ShowForm copies it into the controls
 * with their signals blocked, so showing never triggers a rule. A user change calls ReadForm, may
 * let the form apply a rule, then calls ShowForm. ReadValues reads and saves. Most windows take a
 * wireless flag that selects the _Wap settings sections, and AddDescWindows registers each such
 * window with its wireless twin.
 */
#include "app/desc_windows.h"

#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/file_chooser.h"
#include "app/options_layout.h"
#include "app/rule_windows.h"
#include "app/window_controls.h"
#include "config/settings.h"
#include "jobs/frontend.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// Upper bounds for the spin boxes: a picture's position in a range, an image side in pixels, a
// retry count and an img width.
constexpr int kMaxRangeNumber = 99999;
constexpr int kMaxImageSide = 100000;
constexpr int kMaxRetries = 999;
constexpr int kMaxWidth = 99999;

// The caption the options page gives an option, so that a window and the page name one
// option alike.
QString OptionCaption(TOption option)
{
    // The caption is read from the option's definition on the options page, so both places name an
    // option in the same words.
    return OptionLook(OptionDef(option)).caption;
}

// A number box that reports its value once typing is done (or an arrow was pressed), so
// that rules acting on an edited number see the whole number.
QSpinBox* MakeNumber(QWidget* parent, const QString& name, int minimum, int maximum)
{
    QSpinBox* box = MakeSpin(parent, name, minimum, maximum);
    // Without keyboard tracking, valueChanged fires only on Enter, on focus loss or on an arrow.
    // Typing "12" then reports 12 rather than 1 and then 12.
    box->setKeyboardTracking(false);
    return box;
}

QLineEdit* MakeReadOnlyLine(QWidget* parent, const QString& name)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(name);
    line->setReadOnly(true);
    return line;
}

void SetChecked(QCheckBox* box, bool checked)
{
    // The blocker stops toggled while the value is set and unblocks when it goes out of scope.
    // SetIndex and SetNumber do the same for their signals.
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

void SetIndex(QComboBox* combo, int index)
{
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
}

void SetNumber(QSpinBox* box, int value)
{
    const QSignalBlocker block(box);
    box->setValue(value);
}

void SetLineText(QLineEdit* edit, const QString& text)
{
    // setText moves the cursor to the end and clears undo. ShowForm runs on every keystroke in
    // some windows, so equal text is left alone to keep the user's cursor where it is.
    if (edit->text() == text)
        return;
    const QSignalBlocker block(edit);
    edit->setText(text);
}

// The sections a range window writes; the keyword list is written with the first.
std::vector<TSection> RangeSections(TImageRangeWindow window, bool wireless)
{
    using enum TSection;
    // Each window and flag pair gives three sections: range, type and property, in that order.
    if (window == TImageRangeWindow::Download)
        return wireless ? std::vector{DownLoadImageRange_Wap, DownLoadImageType_Wap,
                                      DownLoadImageProperty_Wap}
                        : std::vector{DownLoadImageRange, DownLoadImageType, DownLoadImageProperty};
    return wireless
               ? std::vector{DeleteImageRange_Wap, DeleteImageType_Wap, DeleteImageProperty_Wap}
               : std::vector{DeleteImageRange, DeleteImageType, DeleteImageProperty};
}

QString RangeControlName(TImageRangeWindow window, const QString& what)
{
    // Download and removal windows give their combos different object names, prefixed "cbbDLImage"
    // or "cbbDelImage".
    return (window == TImageRangeWindow::Download ? u"cbbDLImage"_s : u"cbbDelImage"_s) + what;
}

} // namespace

// --- Range windows -------------------------------------------------------------------------

TImageRangeFrm::TImageRangeFrm(const TWindowContext& context, TImageRangeWindow window,
                               bool wireless, QWidget* parent)
    : TOptionWindow(context, TImageRangeForm::Caption(window, wireless),
                    RangeSections(window, wireless), {}, parent)
{
    // window and wireless are set before anything else. ShowValues passes them back to Load, which
    // builds a new form.
    m_form.window = window;
    m_form.wireless = wireless;

    auto* layout = new QVBoxLayout(this);
    // The rule and number check boxes exist only in the removal window. In the download window
    // they stay null, and ReadForm and ShowForm test for that.
    if (window == TImageRangeWindow::Removal) {
        m_byRules = MakeCheck(this, u"chkDeleteImageOpen"_s, u"按条件范围删除图片"_s);
        layout->addWidget(m_byRules);
    }

    auto* modes = new QGridLayout;
    m_keywordMode =
        MakeCombo(this, RangeControlName(window, u"KeyWord"_s), TImageRangeForm::KeywordItems());
    m_imageSpaceMode =
        MakeCombo(this, RangeControlName(window, u"Taobao"_s), TImageRangeForm::ImageSpaceItems());
    m_linkMode = MakeCombo(this, RangeControlName(window, u"Link"_s), TImageRangeForm::LinkItems());
    // Each choice starts with "全部图片": the labels say which test each one makes.
    QLabel* linkLabel = MakeLabel(this, u"按跳转链接："_s);
    modes->addWidget(MakeLabel(this, u"按关键词："_s), 0, 0);
    modes->addWidget(MakeLabel(this, u"按图片空间："_s), 0, 1);
    modes->addWidget(linkLabel, 0, 2);
    modes->addWidget(m_keywordMode, 1, 0);
    modes->addWidget(m_imageSpaceMode, 1, 1);
    modes->addWidget(m_linkMode, 1, 2);
    // Whether the link combo and its label show is settled once, when the window is built.
    m_linkMode->setVisible(m_form.ShowsLinkCombo());
    linkLabel->setVisible(m_form.ShowsLinkCombo());
    layout->addLayout(modes);

    m_jpg = MakeCheck(this, u"chkJpg"_s, u".jpg"_s);
    m_gif = MakeCheck(this, u"chkGif"_s, u".gif"_s);
    m_bmp = MakeCheck(this, u"chkBmp"_s, u".bmp"_s);
    m_png = MakeCheck(this, u"chkPng"_s, u".png"_s);
    m_jpeg = MakeCheck(this, u"chkJpeg"_s, u".jpeg"_s);
    m_none = MakeCheck(this, u"chkNone"_s, u"无后缀"_s);
    layout->addLayout(
        Row({MakeLabel(this, u"图片类型："_s), m_jpg, m_gif, m_bmp, m_png, m_jpeg, m_none}));
    m_src = MakeCheck(this, u"chkSrc"_s, u"src"_s);
    m_background = MakeCheck(this, u"chkBackground"_s, u"background"_s);
    layout->addLayout(Row({MakeLabel(this, u"图片来源："_s), m_src, m_background}));

    if (window == TImageRangeWindow::Removal) {
        m_byNumber = MakeCheck(this, u"chkDeleteImageNumOpen"_s, u"按数量范围删除图片，仅保留"_s);
        layout->addWidget(m_byNumber);
    }
    m_beginSide = MakeCombo(this, u"cbbBeginSide"_s, TImageRangeForm::SideItems());
    m_beginNumber = MakeNumber(this, u"edtBeginNum"_s, 1, kMaxRangeNumber);
    m_endSide = MakeCombo(this, u"cbbEndSide"_s, TImageRangeForm::SideItems());
    m_endNumber = MakeNumber(this, u"edtEndNum"_s, 1, kMaxRangeNumber);
    layout->addLayout(
        Row({MakeLabel(this, u"从"_s), m_beginSide, MakeLabel(this, u"第"_s), m_beginNumber,
             MakeLabel(this, u"张"_s), MakeLabel(this, u"到"_s), m_endSide,
             MakeLabel(this, u"第"_s), m_endNumber, MakeLabel(this, u"张"_s)}));

    m_keywords = new TListMemo(context.frontend, context.files, u"KeyWordList"_s, this);
    layout->addWidget(MakeLabel(this, u"关键词（一行一个）："_s));
    layout->addWidget(m_keywords, 1);
    layout->addLayout(MakeButtonRow());

    // The keyword memo is enabled or disabled from the mode just chosen, read into the form first.
    connect(m_keywordMode, &QComboBox::currentIndexChanged, this, [this] {
        ReadForm();
        m_keywords->setEnabled(m_form.KeywordMemoEnabled());
    });
    // EditNumber is told which end changed, so the form can apply its rule from that side.
    connect(m_beginNumber, &QSpinBox::valueChanged, this, [this] { EditNumber(true); });
    connect(m_endNumber, &QSpinBox::valueChanged, this, [this] { EditNumber(false); });
}

void TImageRangeFrm::ShowValues(const TSettings& settings)
{
    // Load builds the whole form anew, so the window kind and flag are passed in from the current
    // form.
    m_form = TImageRangeForm::Load(settings, m_form.window, m_form.wireless);
    ShowForm();
}

TStatus TImageRangeFrm::ReadValues(TSettings& settings)
{
    ReadForm();
    return m_form.Save(settings);
}

void TImageRangeFrm::ReadForm()
{
    // Absent check boxes leave the form's values as loaded, so the download form keeps whatever
    // byRules and byNumber it held.
    if (m_byRules)
        m_form.byRules = m_byRules->isChecked();
    if (m_byNumber)
        m_form.byNumber = m_byNumber->isChecked();
    m_form.keywordMode = m_keywordMode->currentIndex();
    m_form.imageSpaceMode = m_imageSpaceMode->currentIndex();
    m_form.linkMode = m_linkMode->currentIndex();
    m_form.types = {m_jpg->isChecked(), m_jpeg->isChecked(), m_gif->isChecked(),
                    m_bmp->isChecked(), m_png->isChecked(),  m_none->isChecked()};
    m_form.collectSrc = m_src->isChecked();
    m_form.collectBackground = m_background->isChecked();
    // Side index 1 marks a position counted from the back. Index 0 counts from the front.
    m_form.rangeBegin = {m_beginSide->currentIndex() == 1, m_beginNumber->value()};
    m_form.rangeEnd = {m_endSide->currentIndex() == 1, m_endNumber->value()};
    // The keyword text is read as a whole and the form keeps its lines.
    m_form.keywordLines = m_keywords->Text();
}

void TImageRangeFrm::ShowForm()
{
    if (m_byRules)
        SetChecked(m_byRules, m_form.byRules);
    if (m_byNumber)
        SetChecked(m_byNumber, m_form.byNumber);
    SetIndex(m_keywordMode, m_form.keywordMode);
    SetIndex(m_imageSpaceMode, m_form.imageSpaceMode);
    SetIndex(m_linkMode, m_form.linkMode);
    SetChecked(m_jpg, m_form.types.jpg);
    SetChecked(m_gif, m_form.types.gif);
    SetChecked(m_bmp, m_form.types.bmp);
    SetChecked(m_png, m_form.types.png);
    SetChecked(m_jpeg, m_form.types.jpeg);
    SetChecked(m_none, m_form.types.none);
    SetChecked(m_src, m_form.collectSrc);
    SetChecked(m_background, m_form.collectBackground);
    SetIndex(m_beginSide, m_form.rangeBegin.fromBack ? 1 : 0);
    SetNumber(m_beginNumber, m_form.rangeBegin.number);
    SetIndex(m_endSide, m_form.rangeEnd.fromBack ? 1 : 0);
    SetNumber(m_endNumber, m_form.rangeEnd.number);
    m_keywords->SetText(m_form.keywordLines);
    // The memo's enabled state follows the loaded keyword mode.
    m_keywords->setEnabled(m_form.KeywordMemoEnabled());
}

void TImageRangeFrm::EditNumber(bool begin)
{
    ReadForm();
    // The whole form is read first, so the rule sees the other end's current number.
    if (begin)
        m_form.EditBeginNumber(m_beginNumber->value());
    else
        m_form.EditEndNumber(m_endNumber->value());
    // Both boxes are refreshed because the rule may move either number. The writes are blocked, so
    // they do not call EditNumber again.
    SetNumber(m_beginNumber, m_form.rangeBegin.number);
    SetNumber(m_endNumber, m_form.rangeEnd.number);
}

// The two subclasses only fix the window kind, so each can be registered with the (context,
// wireless, parent) constructor the twins helper calls.
TDownImageFrm::TDownImageFrm(const TWindowContext& context, bool wireless, QWidget* parent)
    : TImageRangeFrm(context, TImageRangeWindow::Download, wireless, parent)
{}

TDeleteImageFrm::TDeleteImageFrm(const TWindowContext& context, bool wireless, QWidget* parent)
    : TImageRangeFrm(context, TImageRangeWindow::Removal, wireless, parent)
{}

// --- Other options ---------------------------------------------------------------------------

TDescImageOptionFrm::TDescImageOptionFrm(const TWindowContext& context, bool wireless,
                                         QWidget* parent)
    : TOptionWindow(context, TDescImageOptionForm::Caption(wireless),
                    {wireless ? TSection::DESCIMAGEOPTION_Wap : TSection::DESCIMAGEOPTION}, {},
                    parent)
{
    m_form.wireless = wireless;
    // Whether the description-only boxes show is worked out once from the wireless flag and never
    // changes while the window lives.
    const bool description = m_form.ShowsDescriptionOnlyBoxes();

    auto* layout = new QVBoxLayout(this);
    m_noRepeat = MakeCheck(this, u"chkNoRepeatImage"_s, u"遇到已经存在的图片不再重复下载"_s);
    m_repairSuffix = MakeCheck(this, u"chkRepairSuffix"_s, u"自动修正图片的后缀名"_s);
    m_guard = MakeCheck(this, u"chkGuardImage"_s,
                        u"开启图片防盗，保护描述中的图片，在浏览器访问的时候，您的图片不能被右键"
                        u"保存和复制"_s);
    layout->addWidget(m_noRepeat);
    layout->addWidget(m_repairSuffix);
    layout->addWidget(m_guard);

    m_copyMain = MakeCheck(this, u"chkCopyTitleImage"_s, OptionCaption(TOption::CopyTitleImage));
    m_copyMainRange =
        MakeCombo(this, u"cbbCopyTitleImageRange"_s, TDescImageOptionForm::CopyRangeItems());
    m_copySale = MakeCheck(this, u"chkCopySaleImage"_s, OptionCaption(TOption::CopySaleImage));
    m_copySaleRange =
        MakeCombo(this, u"cbbCopySaleImageRange"_s, TDescImageOptionForm::CopyRangeItems());
    // The two copy rows share one container, so a single setVisible shows or hides both.
    auto* copyRows = new QWidget(this);
    copyRows->setObjectName(u"CopyImageRows"_s);
    auto* copyLayout = new QVBoxLayout(copyRows);
    copyLayout->setContentsMargins(0, 0, 0, 0);
    copyLayout->addLayout(Row({m_copyMain, m_copyMainRange}));
    copyLayout->addLayout(Row({m_copySale, m_copySaleRange}));
    layout->addWidget(copyRows);

    m_fitSize = MakeCheck(this, u"chkImageSize"_s, u"约束图片的尺寸(单位:像素px)"_s);
    m_minWidth = MakeNumber(this, u"edtMinWidth"_s, 0, kMaxImageSide);
    m_maxWidth = MakeNumber(this, u"edtMaxWidth"_s, 0, kMaxImageSide);
    m_minHeight = MakeNumber(this, u"edtMinHeight"_s, 0, kMaxImageSide);
    m_maxHeight = MakeNumber(this, u"edtMaxHeight"_s, 0, kMaxImageSide);
    layout->addWidget(m_fitSize);
    layout->addLayout(
        Row({MakeLabel(this, u"宽度："_s), m_minWidth, MakeLabel(this, u"-"_s), m_maxWidth,
             MakeLabel(this, u"高度："_s), m_minHeight, MakeLabel(this, u"-"_s), m_maxHeight}));
    m_deleteWidthHeight = MakeCheck(this, u"chkDelImgWidthHeight"_s,
                                    u"对有缩放的图片删除其对应img标签里面的宽度、高度代码"_s);
    m_deleteOutOfRange =
        MakeCheck(this, u"chkDelOutSize"_s, u"删除无法按比例缩放到上面输入范围内的图片和链接"_s);
    layout->addWidget(m_deleteWidthHeight);
    layout->addWidget(m_deleteOutOfRange);

    m_setQuality = MakeCheck(this, u"chkImageQuality"_s, u"Jpg压缩品质"_s);
    m_qualitySelect = MakeCombo(this, u"cbbImageQuality"_s, TDescImageOptionForm::QualityItems());
    m_quality = MakeNumber(this, u"edtImageQuality"_s, 1, 100);
    layout->addLayout(Row({m_setQuality, m_qualitySelect, m_quality}));

    m_checkRatio =
        MakeCheck(this, u"chkImageScale"_s, u"删除宽度、高度比例>x或者<(1/x)的图片，其中x="_s);
    m_ratio = new QDoubleSpinBox(this);
    m_ratio->setObjectName(u"edtImageScale"_s);
    m_ratio->setDecimals(2);
    // The lower values stay typeable so that the check can say what the ratio must be.
    m_ratio->setRange(0.0, 100.0);
    layout->addLayout(Row({m_checkRatio, m_ratio}));
    layout->addStretch(1);
    layout->addLayout(MakeButtonRow());

    // These boxes are hidden, not disabled. ReadForm still reads them, so the form keeps their
    // loaded values.
    m_guard->setVisible(description);
    copyRows->setVisible(description);
    m_deleteWidthHeight->setVisible(description);

    // Toggling the size check re-shows the form, which enables or disables the size boxes.
    connect(m_fitSize, &QCheckBox::toggled, this, [this] {
        ReadForm();
        ShowForm();
    });
    // activated fires only for a user choice, not for SetIndex in ShowForm. ChooseQuality may
    // change the quality number, and ShowForm then shows it.
    connect(m_qualitySelect, &QComboBox::activated, this, [this](int index) {
        ReadForm();
        m_form.ChooseQuality(index);
        ShowForm();
    });
}

void TDescImageOptionFrm::ShowValues(const TSettings& settings)
{
    m_form = TDescImageOptionForm::Load(settings, m_form.wireless);
    ShowForm();
}

TStatus TDescImageOptionFrm::ReadValues(TSettings& settings)
{
    ReadForm();
    return m_form.Save(settings);
}

void TDescImageOptionFrm::ReadForm()
{
    m_form.noRepeat = m_noRepeat->isChecked();
    m_form.repairSuffix = m_repairSuffix->isChecked();
    m_form.guard = m_guard->isChecked();
    m_form.copyMainImages = m_copyMain->isChecked();
    m_form.copyMainRange = m_copyMainRange->currentIndex();
    m_form.copySaleImages = m_copySale->isChecked();
    m_form.copySaleRange = m_copySaleRange->currentIndex();
    m_form.fitSize = m_fitSize->isChecked();
    m_form.range.minWidth = m_minWidth->value();
    m_form.range.maxWidth = m_maxWidth->value();
    m_form.range.minHeight = m_minHeight->value();
    m_form.range.maxHeight = m_maxHeight->value();
    m_form.deleteWidthHeight = m_deleteWidthHeight->isChecked();
    m_form.deleteOutOfRange = m_deleteOutOfRange->isChecked();
    m_form.setQuality = m_setQuality->isChecked();
    m_form.qualitySelect = m_qualitySelect->currentIndex();
    m_form.quality = m_quality->value();
    m_form.checkRatio = m_checkRatio->isChecked();
    m_form.ratioLimit = m_ratio->value();
}

void TDescImageOptionFrm::ShowForm()
{
    SetChecked(m_noRepeat, m_form.noRepeat);
    SetChecked(m_repairSuffix, m_form.repairSuffix);
    SetChecked(m_guard, m_form.guard);
    SetChecked(m_copyMain, m_form.copyMainImages);
    SetIndex(m_copyMainRange, m_form.copyMainRange);
    SetChecked(m_copySale, m_form.copySaleImages);
    SetIndex(m_copySaleRange, m_form.copySaleRange);
    SetChecked(m_fitSize, m_form.fitSize);
    SetNumber(m_minWidth, m_form.range.minWidth);
    SetNumber(m_maxWidth, m_form.range.maxWidth);
    SetNumber(m_minHeight, m_form.range.minHeight);
    SetNumber(m_maxHeight, m_form.range.maxHeight);
    SetChecked(m_deleteWidthHeight, m_form.deleteWidthHeight);
    SetChecked(m_deleteOutOfRange, m_form.deleteOutOfRange);
    SetChecked(m_setQuality, m_form.setQuality);
    SetIndex(m_qualitySelect, m_form.qualitySelect);
    SetNumber(m_quality, m_form.quality);
    SetChecked(m_checkRatio, m_form.checkRatio);
    {
        // The double box has no setter helper, so its signals are blocked here directly.
        const QSignalBlocker block(m_ratio);
        m_ratio->setValue(m_form.ratioLimit);
    }
    // The four size boxes and the two delete boxes follow the form's rule together.
    const bool sizeBoxes = m_form.SizeBoxesEnabled();
    for (QWidget* box :
         std::initializer_list<QWidget*>{m_minWidth, m_maxWidth, m_minHeight, m_maxHeight,
                                         m_deleteWidthHeight, m_deleteOutOfRange})
        box->setEnabled(sizeBoxes);
}

// --- Failed downloads ----------------------------------------------------------------------

TDescImageFailFrm::TDescImageFailFrm(const TWindowContext& context, bool wireless, QWidget* parent)
    : TOptionWindow(context, TDescImageFailForm::Caption(wireless),
                    {wireless ? TSection::DESCIMAGEFAIL_Wap : TSection::DESCIMAGEFAIL}, {}, parent)
{
    m_form.wireless = wireless;
    auto* layout = new QVBoxLayout(this);
    m_failMode = MakeCombo(this, u"FailDownloadCbb"_s, TDescImageFailForm::FailModeItems());
    layout->addLayout(Row({MakeLabel(this, u"无法下载的图片"_s), m_failMode}));

    m_retryRow = new QWidget(this);
    m_retryRow->setObjectName(u"RetryRow"_s);
    // The retry box is a child of its row widget, so hiding the row hides it with its labels.
    m_retryTimes = MakeNumber(m_retryRow, u"RepeatTimesEdt"_s, 0, kMaxRetries);
    auto* retryLayout = Row({MakeLabel(m_retryRow, u"重试次数"_s), m_retryTimes,
                             MakeLabel(m_retryRow, u"次，直到成功为止"_s)});
    retryLayout->setContentsMargins(0, 0, 0, 0);
    m_retryRow->setLayout(retryLayout);
    layout->addWidget(m_retryRow);

    m_deleteHtml = MakeCheck(this, u"chkDeleteHtml"_s, u"同时删除对应的HTML源代码"_s);
    layout->addWidget(m_deleteHtml);

    m_tryRow = new QWidget(this);
    m_tryRow->setObjectName(u"TryRow"_s);
    m_tryRetryTimes = MakeNumber(m_tryRow, u"TryRepeatTimesEdt"_s, 0, kMaxRetries);
    m_tryDeleteHtml = MakeCheck(m_tryRow, u"chkTryDeleteHtml"_s, u"删除HTML源代码"_s);
    auto* tryLayout = Row({MakeLabel(m_tryRow, u"重试次数"_s), m_tryRetryTimes,
                           MakeLabel(m_tryRow, u"次，仍失败"_s), m_tryDeleteHtml});
    tryLayout->setContentsMargins(0, 0, 0, 0);
    m_tryRow->setLayout(tryLayout);
    layout->addWidget(m_tryRow);
    layout->addStretch(1);
    layout->addLayout(MakeButtonRow());

    // A new failure mode changes which rows and boxes are shown, so the form is re-shown.
    connect(m_failMode, &QComboBox::currentIndexChanged, this, [this] {
        ReadForm();
        ShowForm();
    });
}

void TDescImageFailFrm::ShowValues(const TSettings& settings)
{
    m_form = TDescImageFailForm::Load(settings, m_form.wireless);
    ShowForm();
}

TStatus TDescImageFailFrm::ReadValues(TSettings& settings)
{
    ReadForm();
    return m_form.Save(settings);
}

void TDescImageFailFrm::ReadForm()
{
    m_form.failMode = m_failMode->currentIndex();
    m_form.retryTimes = m_retryTimes->value();
    m_form.deleteHtml = m_deleteHtml->isChecked();
    m_form.tryRetryTimes = m_tryRetryTimes->value();
    m_form.tryDeleteHtml = m_tryDeleteHtml->isChecked();
}

void TDescImageFailFrm::ShowForm()
{
    SetIndex(m_failMode, m_form.failMode);
    SetNumber(m_retryTimes, m_form.retryTimes);
    SetChecked(m_deleteHtml, m_form.deleteHtml);
    SetNumber(m_tryRetryTimes, m_form.tryRetryTimes);
    SetChecked(m_tryDeleteHtml, m_form.tryDeleteHtml);
    // Each row's visibility comes from the form's current mode. Hidden values are still read and
    // saved.
    m_retryRow->setVisible(m_form.ShowsRetryBox());
    m_deleteHtml->setVisible(m_form.ShowsDeleteHtmlBox());
    m_tryRow->setVisible(m_form.ShowsTryBoxes());
}

// --- Save location -------------------------------------------------------------------------

TSaveImageFrm::TSaveImageFrm(const TWindowContext& context, bool wireless, QWidget* parent)
    : TOptionWindow(context, TSaveImageForm::Caption(wireless),
                    {wireless ? TSection::SAVEIMAGE_Wap : TSection::SAVEIMAGE}, {}, parent)
{
    m_form.wireless = wireless;
    auto* layout = new QGridLayout(this);

    m_path = new QLineEdit(this);
    m_path->setObjectName(u"DescImagePathEdt"_s);
    auto* browse = new QPushButton(u"&B浏览"_s, this);
    browse->setObjectName(u"BrowseBtn"_s);
    m_followsSaveFile =
        MakeCheck(this, u"chkDescImagePathAsCSV"_s, u"随【CSV文件保存位置】的改变而改变"_s);
    layout->addWidget(MakeLabel(this, u"保存路径："_s), 0, 0);
    layout->addWidget(m_path, 0, 1, 1, 2);
    layout->addWidget(browse, 0, 3);
    layout->addWidget(m_followsSaveFile, 1, 1, 1, 3);

    m_folderChoice = MakeCombo(this, u"ImagefolderSelectCmb"_s, TSaveImageForm::FolderItems());
    m_folderName = new QLineEdit(this);
    m_folderName->setObjectName(u"DescImagefolderEdt"_s);
    m_folderHint = MakeLabel(this, {}, u"ImagefolderHintLbl"_s);
    m_folderHint->setStyleSheet(NoteStyle());
    layout->addWidget(MakeLabel(this, u"一级文件夹："_s), 2, 0);
    layout->addWidget(m_folderChoice, 2, 1);
    layout->addWidget(m_folderName, 2, 2);
    layout->addWidget(m_folderHint, 3, 1, 1, 3);

    m_subfolder = MakeCombo(this, u"ImageSubfolderCmb"_s, TSaveImageForm::SubfolderItems());
    m_renameTitle = new QPushButton(u"&R标题重命名"_s, this);
    m_renameTitle->setObjectName(u"RenameTitleBtn"_s);
    m_subfolderHint = MakeLabel(this, {}, u"ImageSubfolderHintLbl"_s);
    m_subfolderHint->setStyleSheet(NoteStyle());
    layout->addWidget(MakeLabel(this, u"二级文件夹："_s), 4, 0);
    layout->addWidget(m_subfolder, 4, 1);
    layout->addWidget(m_renameTitle, 4, 2);
    layout->addWidget(m_subfolderHint, 5, 1, 1, 3);

    m_pathLine = MakeReadOnlyLine(this, u"ImagePathLine"_s);
    layout->addWidget(m_pathLine, 6, 0, 1, 4);
    layout->setRowStretch(7, 1);
    layout->addLayout(MakeButtonRow(), 8, 0, 1, 4);

    const auto changed = [this] {
        ReadForm();
        ShowForm();
    };
    // Every keystroke rereads the form and re-shows it, so the hints and the full path line follow
    // the edits as they are typed.
    connect(m_path, &QLineEdit::textEdited, this, changed);
    // Leaving the path edit fills an empty path and checks the folder.
    connect(m_path, &QLineEdit::editingFinished, this, &TSaveImageFrm::LeavePath);
    connect(m_folderName, &QLineEdit::textEdited, this, changed);
    connect(m_folderChoice, &QComboBox::currentIndexChanged, this, changed);
    connect(m_subfolder, &QComboBox::currentIndexChanged, this, changed);
    connect(browse, &QPushButton::clicked, this, &TSaveImageFrm::Browse);
    connect(m_renameTitle, &QPushButton::clicked, this, [this] {
        // The rename window opened matches the wireless flag.
        Context().open(
            (m_form.wireless ? kRenameFolderTitleWapWindow : kRenameFolderTitleWindow).toString());
    });
}

void TSaveImageFrm::ShowValues(const TSettings& settings)
{
    m_form = TSaveImageForm::Load(settings, m_form.wireless);
    ShowForm();
}

TStatus TSaveImageFrm::ReadValues(TSettings& settings)
{
    ReadForm();
    // An empty path is filled by the form before saving, just as when the edit loses focus.
    m_form.RefillEmptyPath();
    return m_form.Save(settings);
}

void TSaveImageFrm::ReadForm()
{
    m_form.basePath = m_path->text();
    m_form.pathFollowsSaveFile = m_followsSaveFile->isChecked();
    m_form.folderChoice = m_folderChoice->currentIndex();
    m_form.folderName = m_folderName->text();
    m_form.subfolder = m_subfolder->currentIndex();
}

void TSaveImageFrm::ShowForm()
{
    SetLineText(m_path, m_form.basePath);
    SetChecked(m_followsSaveFile, m_form.pathFollowsSaveFile);
    SetIndex(m_folderChoice, m_form.folderChoice);
    SetLineText(m_folderName, m_form.folderName);
    SetIndex(m_subfolder, m_form.subfolder);
    m_folderHint->setText(m_form.FolderHint());
    m_subfolderHint->setText(m_form.SubfolderHint());
    m_folderName->setEnabled(m_form.FolderNameEnabled());
    m_renameTitle->setEnabled(m_form.RenameTitleEnabled());
    // With no saveFile function in the context, the path line is built from an empty save-file
    // name.
    m_pathLine->setText(m_form.PathLine(Context().saveFile ? Context().saveFile() : QString()));
}

void TSaveImageFrm::LeavePath()
{
    // The message box takes the focus, which ends the editing once more.
    if (m_leavingPath)
        return;
    // m_leavingPath makes the nested call that the message box causes return at once.
    m_leavingPath = true;
    ReadForm();
    m_form.RefillEmptyPath();
    ShowForm();
    if (const TStatus path = m_form.CheckPath(); !path) {
        Frontend().Inform(path.ErrorText());
        // The focus returns to the path edit so it can be corrected.
        m_path->setFocus();
    }
    m_leavingPath = false;
}

void TSaveImageFrm::Browse()
{
    ReadForm();
    // An empty answer means the dialog was cancelled, and the path is left unchanged.
    const QString folder = Context().files.FolderName(this, windowTitle(), m_form.basePath);
    if (folder.isEmpty())
        return;
    // A chosen folder is stored as an absolute path.
    m_form.basePath = QFileInfo(folder).absoluteFilePath();
    ShowForm();
}

// --- Replacement address -------------------------------------------------------------------

TReplaceOptionFrm::TReplaceOptionFrm(const TWindowContext& context, bool wireless, QWidget* parent)
    : TOptionWindow(context, TReplaceOptionForm::Caption(wireless),
                    {wireless ? TSection::ReplaceOption_Wap : TSection::ReplaceOption}, {}, parent)
{
    m_form.wireless = wireless;
    auto* layout = new QGridLayout(this);
    m_type = MakeCombo(this, u"ReplaceTypeCbb"_s, TReplaceOptionForm::TypeItems());
    m_address = new QLineEdit(this);
    m_address->setObjectName(u"ReplaceAddrEdt"_s);
    layout->addWidget(MakeLabel(this, u"选择图片空间类型"_s), 0, 0);
    layout->addWidget(m_type, 0, 1);
    layout->addWidget(MakeLabel(this, u"请输入域名空间文件夹地址"_s), 1, 0);
    layout->addWidget(m_address, 1, 1);

    const QStringList labels = TReplaceOptionForm::PreviewLabels();
    m_source = MakeReadOnlyLine(this, u"PreviewSourceLine"_s);
    m_replaced = MakeReadOnlyLine(this, u"PreviewReplacedLine"_s);
    m_storedPath = MakeReadOnlyLine(this, u"PreviewPathLine"_s);
    // The three preview lines take their labels from PreviewLabels. value() gives an empty label
    // where the list is short.
    const std::array<QLineEdit*, 3> lines = {m_source, m_replaced, m_storedPath};
    for (int line = 0; line < 3; ++line) {
        layout->addWidget(MakeLabel(this, labels.value(line)), 2 + line, 0);
        layout->addWidget(lines[line], 2 + line, 1);
    }
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);
    layout->addLayout(MakeButtonRow(), 6, 0, 1, 2);

    const auto changed = [this] {
        ReadForm();
        ShowForm();
    };
    connect(m_type, &QComboBox::currentIndexChanged, this, changed);
    connect(m_address, &QLineEdit::textEdited, this, changed);
    // Finishing the address edit lets the form tidy the address before it is shown again.
    connect(m_address, &QLineEdit::editingFinished, this, [this] {
        ReadForm();
        m_form.LeaveAddress();
        ShowForm();
    });
}

void TReplaceOptionFrm::ShowValues(const TSettings& settings)
{
    m_form = TReplaceOptionForm::Load(settings, m_form.wireless);
    ShowForm();
}

TStatus TReplaceOptionFrm::ReadValues(TSettings& settings)
{
    ReadForm();
    return m_form.Save(settings);
}

void TReplaceOptionFrm::ReadForm()
{
    m_form.replaceType = m_type->currentIndex();
    m_form.address = m_address->text();
}

void TReplaceOptionFrm::ShowForm()
{
    SetIndex(m_type, m_form.replaceType);
    SetLineText(m_address, m_form.address);
    m_address->setEnabled(m_form.AddressEnabled());
    const TReplaceOptionForm::TPreview preview =
        m_form.Preview(Context().settings, Context().saveFile ? Context().saveFile() : QString());
    m_source->setText(preview.source);
    m_replaced->setText(preview.replaced);
    m_storedPath->setText(preview.path);
}

// --- Relay page ----------------------------------------------------------------------------

TImageJumpOptionFrm::TImageJumpOptionFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, TImageJumpForm::Caption(), {TSection::IMAGEJUMPOPTION}, {}, parent)
{
    auto* layout = new QGridLayout(this);
    m_useMakerPage =
        MakeCheck(this, u"chkImageJumpUseDefault"_s, OptionCaption(TOption::ImageJump_UseDefault));
    m_site = new QLineEdit(this);
    m_site->setObjectName(u"ImageJumpSiteEdt"_s);
    // The placeholders show the examples only while a box is empty.
    m_site->setPlaceholderText(TImageJumpForm::SiteExample());
    m_file = new QLineEdit(this);
    m_file->setObjectName(u"ImageJumpFileEdt"_s);
    m_file->setPlaceholderText(TImageJumpForm::FileExample());
    m_example = MakeLabel(this, {}, u"ImageJumpExampleLbl"_s);
    m_example->setStyleSheet(NoteStyle());
    m_example->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_useMakerPage, 0, 0, 1, 2);
    layout->addWidget(MakeLabel(this, OptionCaption(TOption::ImageJumpSite)), 1, 0);
    layout->addWidget(m_site, 1, 1);
    layout->addWidget(MakeLabel(this, OptionCaption(TOption::ImageJumpFile)), 2, 0);
    layout->addWidget(m_file, 2, 1);
    layout->addWidget(m_example, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(4, 1);
    layout->addLayout(MakeButtonRow(), 5, 0, 1, 2);

    // textChanged also fires for SetLineText, which is harmless here: ShowExample only reads the
    // controls and writes the label.
    connect(m_useMakerPage, &QCheckBox::toggled, this, &TImageJumpOptionFrm::ShowExample);
    connect(m_site, &QLineEdit::textChanged, this, &TImageJumpOptionFrm::ShowExample);
    connect(m_file, &QLineEdit::textChanged, this, &TImageJumpOptionFrm::ShowExample);
}

void TImageJumpOptionFrm::ShowValues(const TSettings& settings)
{
    m_form = TImageJumpForm::Load(settings);
    SetChecked(m_useMakerPage, m_form.useMakerPage);
    // The example texts are placeholders: a box left empty shows one and saves nothing.
    SetLineText(m_site, m_form.site);
    // ShowExample runs last, once all three controls hold the loaded values.
    SetLineText(m_file, m_form.file);
    ShowExample();
}

TStatus TImageJumpOptionFrm::ReadValues(TSettings& settings)
{
    ReadForm();
    return m_form.Save(settings);
}

void TImageJumpOptionFrm::ReadForm()
{
    m_form.useMakerPage = m_useMakerPage->isChecked();
    m_form.site = m_site->text();
    m_form.file = m_file->text();
}

void TImageJumpOptionFrm::ShowExample()
{
    ReadForm();
    // The example follows the values as typed, saved or not.
    m_example->setText(m_form.Example());
}

// --- Description options -------------------------------------------------------------------

TDescOptionFrm::TDescOptionFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, TDescOptionForm::Caption(), {TSection::DescOption}, {}, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_deleteTables =
        MakeCheck(this, u"chkDeleteTableTag"_s, OptionCaption(TOption::DeleteTableTag));
    // The help for deleting tables is shown as a tooltip on its check box.
    m_deleteTables->setToolTip(TDescOptionForm::DeleteTablesHelp());
    m_deleteJumpLinks =
        MakeCheck(this, u"chkDeleteImageLink"_s, OptionCaption(TOption::DeleteImageLink));
    m_deleteFlash =
        MakeCheck(this, u"chkDeleteFlashLink"_s, OptionCaption(TOption::DeleteFlashLink));
    m_deleteWangLinks =
        MakeCheck(this, u"chkDeleteWangLink"_s, OptionCaption(TOption::DeleteWangLink));
    m_customArea =
        MakeCheck(this, u"chkDescDefineModule"_s, OptionCaption(TOption::DescDefineModule));
    m_relayImages = MakeCheck(this, u"chkImageLinkJump"_s, OptionCaption(TOption::ImageLinkJump));
    m_replaceOldCdn =
        MakeCheck(this, u"chkImageLinkReplace"_s, OptionCaption(TOption::ImageLinkReplace));
    for (QWidget* box : std::initializer_list<QWidget*>{
             m_deleteTables, m_deleteJumpLinks, m_deleteFlash, m_deleteWangLinks, m_customArea,
             m_relayImages, m_replaceOldCdn})
        layout->addWidget(box);

    m_changeWidth = MakeCheck(this, u"chkImageChangeWidth"_s, u"图片img标签宽度为"_s);
    m_widthSource = MakeNumber(this, u"edtImageChangeWidthSource"_s, 1, kMaxWidth);
    m_widthDest = MakeNumber(this, u"edtImageChangeWidthDest"_s, 1, kMaxWidth);
    layout->addLayout(Row({m_changeWidth, m_widthSource, MakeLabel(this, u"的代码，把宽度改为"_s),
                           m_widthDest, MakeLabel(this, u"，并删除高度代码"_s)}));
    layout->addStretch(1);
    layout->addLayout(MakeButtonRow());

    // clicked fires only for the user, not for SetChecked, so loading values never opens the relay
    // window.
    connect(m_relayImages, &QCheckBox::clicked, this, &TDescOptionFrm::RelayBoxClicked);
}

void TDescOptionFrm::ShowValues(const TSettings& settings)
{
    m_form = TDescOptionForm::Load(settings);
    ShowForm();
}

TStatus TDescOptionFrm::ReadValues(TSettings& settings)
{
    ReadForm();
    return m_form.Save(settings);
}

void TDescOptionFrm::ReadForm()
{
    m_form.deleteTables = m_deleteTables->isChecked();
    m_form.deleteJumpLinks = m_deleteJumpLinks->isChecked();
    m_form.deleteFlash = m_deleteFlash->isChecked();
    m_form.deleteWangLinks = m_deleteWangLinks->isChecked();
    m_form.customArea = m_customArea->isChecked();
    m_form.relayImages = m_relayImages->isChecked();
    m_form.replaceOldCdn = m_replaceOldCdn->isChecked();
    m_form.changeWidth = m_changeWidth->isChecked();
    m_form.widthSource = m_widthSource->value();
    m_form.widthDest = m_widthDest->value();
}

void TDescOptionFrm::ShowForm()
{
    SetChecked(m_deleteTables, m_form.deleteTables);
    SetChecked(m_deleteJumpLinks, m_form.deleteJumpLinks);
    SetChecked(m_deleteFlash, m_form.deleteFlash);
    SetChecked(m_deleteWangLinks, m_form.deleteWangLinks);
    SetChecked(m_customArea, m_form.customArea);
    SetChecked(m_relayImages, m_form.relayImages);
    SetChecked(m_replaceOldCdn, m_form.replaceOldCdn);
    SetChecked(m_changeWidth, m_form.changeWidth);
    SetNumber(m_widthSource, m_form.widthSource);
    SetNumber(m_widthDest, m_form.widthDest);
}

void TDescOptionFrm::RelayBoxClicked(bool on)
{
    ReadForm();
    // SetRelayImages may change the form and return a notice. An empty notice means there is
    // nothing to settle.
    const QString notice = m_form.SetRelayImages(on, Context().settings);
    ShowForm();
    if (notice.isEmpty())
        return;
    Frontend().Inform(notice);
    // The box is settled once the relay window closes, saved or not.
    TOptionWindow* relay = Context().open(kImageJumpWindow.toString());
    const auto closed = [this] {
        ReadForm();
        m_form.RelayWindowClosed(Context().settings);
        ShowForm();
    };
    // A visible relay window settles the box when it finishes, once only through the single-shot
    // connection. If open returned null or a hidden window, it is settled at once.
    if (relay && relay->isVisible())
        connect(relay, &QDialog::finished, this, closed, Qt::SingleShotConnection);
    else
        closed();
}

// --- Registry --------------------------------------------------------------------------------

void AddDescWindows(TOptionWindows& windows)
{
    // Each window and its wireless twin: the same class, the twin in its wireless mode.
    const auto twins = [&windows]<typename TWindow>(const QString& name,
                                                    const QString& wirelessName) {
        // The template lambda is called with its window type written out through operator(), since
        // a type that appears in no argument cannot be deduced.
        windows.Add(name, [](const TWindowContext& context, QWidget* parent) -> TOptionWindow* {
            return new TWindow(context, false, parent);
        });
        windows.Add(wirelessName,
                    [](const TWindowContext& context, QWidget* parent) -> TOptionWindow* {
                        return new TWindow(context, true, parent);
                    });
    };
    twins.operator()<TDownImageFrm>(u"DownImageBtn"_s, u"DownImageBtn_Wap"_s);
    // The removal window's wireless twin is registered under "btn1".
    twins.operator()<TDeleteImageFrm>(u"DeleteImageBtn"_s, u"btn1"_s);
    twins.operator()<TDescImageOptionFrm>(u"DownImageOptionBtn"_s, u"DownImageOptionBtn_Wap"_s);
    twins.operator()<TDescImageFailFrm>(u"DescFailOptionBtn"_s, u"DescFailOptionBtn_Wap"_s);
    twins.operator()<TSaveImageFrm>(u"SaveImageBtn"_s, u"SaveImageBtn_Wap"_s);
    twins.operator()<TReplaceOptionFrm>(u"ReplaceOptionBtn"_s, u"ReplaceOptionBtn_Wap"_s);
    windows.Add(u"btnOtherOption"_s,
                [](const TWindowContext& context, QWidget* parent) -> TOptionWindow* {
                    return new TDescOptionFrm(context, parent);
                });
    // The relay-page window is registered under kImageJumpWindow, the same name RelayBoxClicked
    // opens.
    windows.Add(kImageJumpWindow.toString(),
                [](const TWindowContext& context, QWidget* parent) -> TOptionWindow* {
                    return new TImageJumpOptionFrm(context, parent);
                });
}

} // namespace shopharvest
