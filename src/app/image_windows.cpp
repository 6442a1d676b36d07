/*
 * Builds the option windows for images, sale attributes and property files, and registers each
 * under a button name. Each window is a TOptionWindow over one settings section. ShowValues loads
 * a form object from settings into the controls, Form reads the controls back into a fresh form,
 * and ReadValues saves that form. The form types hold the rules, captions and defaults, while the
 * windows lay out the controls and keep dependent controls, captions and examples in step with
 * edits. Windows of one class differ only by the pass, rule set or kind given at registration,
 * which also picks the settings section and the control names.
 */
#include "app/image_windows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/window_controls.h"
#include "config/settings.h"
#include "rules/rule_random.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// The settings key number of each ladder rung, top to bottom (original, custom size, 720,
// 640, 460, 400, 200): the names of the rung's controls.
constexpr std::array<int, kSizeRungCount> kRungKeyNumbers = {1, 7, 2, 3, 4, 5, 6};

// Any pass other than Main uses the sale section.
TSection FailSection(TImagePass pass)
{
    return pass == TImagePass::Main ? TSection::LOGOIMAGEFAI : TSection::SALEIMAGEFAI;
}

// Main and sale pictures share one naming section. The wireless case breaks out of the switch and
// returns its own section after it, as does any value the switch does not list.
TSection NamingSection(TImageRuleSet set)
{
    switch (set) {
    case TImageRuleSet::Main:
    case TImageRuleSet::Sale:
        return TSection::RENAMETBI;
    case TImageRuleSet::Description:
        return TSection::RENAMEIMAGE;
    case TImageRuleSet::Wireless:
        break;
    }
    return TSection::RENAMEIMAGE_Wap;
}

// The word of the control names of a rule set's window: "Tbi" for the picture files, "Image"
// for the description images.
QString NamingWord(TImageRuleSet set)
{
    // For example, Main gives the name "TbiNominateCbb", while Description and Wireless both give
    // "ImageNominateCbb".
    return set == TImageRuleSet::Main || set == TImageRuleSet::Sale ? u"Tbi"_s : u"Image"_s;
}

TSection PropertyFileSection(TPropertyFileKind kind)
{
    return kind == TPropertyFileKind::Item ? TSection::PropFileOption : TSection::PropFile2Option;
}

} // namespace

// --- TLogoImageFailFrm -----------------------------------------------------------------

TLogoImageFailFrm::TLogoImageFailFrm(const TWindowContext& context, TImagePass pass,
                                     QWidget* parent)
    : TOptionWindow(context, TLogoImageFailForm::Caption(pass), {FailSection(pass)}, {}, parent),
      m_pass(pass)
{
    // One grid row per rung: a check box named after the rung and a retry count from 0 to 999. The
    // names use kRungKeyNumbers, so the second row, the custom size, is named chkImage7Sel and
    // edtImage7RT.
    auto* ladder = new QGroupBox(u"图片尺寸"_s, this);
    ladder->setObjectName(u"gbLadder"_s);
    auto* grid = new QGridLayout(ladder);
    // A default form is used here only for the rung captions; stored values arrive later in
    // ShowValues.
    const TLogoImageFailForm defaults;
    for (int rung = 0; rung < kSizeRungCount; ++rung) {
        const QString number = QString::number(kRungKeyNumbers[rung]);
        m_rungBoxes[rung] =
            MakeCheck(ladder, u"chkImage"_s + number + u"Sel"_s, defaults.RungCaption(rung));
        m_retryBoxes[rung] = MakeSpin(ladder, u"edtImage"_s + number + u"RT"_s, 0, 999);
        grid->addWidget(m_rungBoxes[rung], rung, 0);
        grid->addWidget(MakeLabel(ladder, u"失败重试次数："_s), rung, 1);
        grid->addWidget(m_retryBoxes[rung], rung, 2);
    }
    // Custom sides run from 1 to 10000; editing either one rewrites the caption of the custom-size
    // rung.
    m_customWidth = MakeSpin(this, u"edtMyImageSize1"_s, 1, 10000);
    m_customHeight = MakeSpin(this, u"edtMyImageSize2"_s, 1, 10000);
    m_fail = MakeCombo(this, u"cbbFailSel"_s, TLogoImageFailForm::FailItems());
    m_qualitySelect = MakeCombo(this, u"cbbQualitySel"_s, TLogoImageFailForm::QualityItems());
    // Quality runs from 1 to 100, whether a preset fills it or it is typed.
    m_quality = MakeSpin(this, u"edtQuality"_s, 1, 100);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ladder);
    layout->addLayout(Row({MakeLabel(this, u"自定义尺寸："_s), m_customWidth,
                           MakeLabel(this, u"x"_s), m_customHeight}));
    layout->addLayout(Row({MakeLabel(this, u"图片无法下载时："_s), m_fail}));
    layout->addLayout(Row({MakeLabel(this, u"图片品质："_s), m_qualitySelect, m_quality}));
    layout->addLayout(MakeButtonRow());

    connect(m_customWidth, &QSpinBox::valueChanged, this, [this] { ShowCustomRungCaption(); });
    connect(m_customHeight, &QSpinBox::valueChanged, this, [this] { ShowCustomRungCaption(); });
    // A preset fills the quality box; the box can still be typed into afterwards.
    connect(m_qualitySelect, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The preset is applied to a form built from the current controls. Only the quality it
        // yields is copied back; the rest of that form is discarded.
        TLogoImageFailForm form = Form();
        form.ChooseQuality(index);
        m_quality->setValue(form.quality);
    });
}

// The pass comes from construction, not from a control, so Save writes to the section that pass
// selects.
TLogoImageFailForm TLogoImageFailFrm::Form() const
{
    TLogoImageFailForm form;
    form.pass = m_pass;
    for (int rung = 0; rung < kSizeRungCount; ++rung)
        form.rungs[rung] = {m_rungBoxes[rung]->isChecked(), m_retryBoxes[rung]->value()};
    form.customWidth = m_customWidth->value();
    form.customHeight = m_customHeight->value();
    form.failSelect = m_fail->currentIndex();
    form.qualitySelect = m_qualitySelect->currentIndex();
    form.quality = m_quality->value();
    return form;
}

// Rung 1 is the custom-size row, so its caption is rebuilt from the current width and height.
void TLogoImageFailFrm::ShowCustomRungCaption()
{
    m_rungBoxes[1]->setText(Form().RungCaption(1));
}

void TLogoImageFailFrm::ShowValues(const TSettings& settings)
{
    const TLogoImageFailForm form = TLogoImageFailForm::Load(settings, m_pass);
    for (int rung = 0; rung < kSizeRungCount; ++rung) {
        m_rungBoxes[rung]->setChecked(form.rungs[rung].enabled);
        m_retryBoxes[rung]->setValue(form.rungs[rung].retries);
    }
    m_customWidth->setValue(form.customWidth);
    m_customHeight->setValue(form.customHeight);
    m_fail->setCurrentIndex(form.failSelect);
    // The preset first: choosing it fills the box, which then shows the stored quality.
    m_qualitySelect->setCurrentIndex(form.qualitySelect);
    m_quality->setValue(form.quality);
    // Run explicitly because valueChanged fires only on a real change, so loading the same width
    // and height would leave an old caption.
    ShowCustomRungCaption();
}

TStatus TLogoImageFailFrm::ReadValues(TSettings& settings)
{
    // The controls are read at this moment, and whatever status the form's Save reports goes back
    // to the caller.
    return Form().Save(settings);
}

// --- TLogoOrderOptionFrm ---------------------------------------------------------------

TLogoOrderOptionFrm::TLogoOrderOptionFrm(const TWindowContext& context, TRandomSource* random,
                                         QWidget* parent)
    : TOptionWindow(context, TLogoOrderForm::Caption(), {TSection::LOGOORDEROPTION}, {}, parent)
{
    // With no injected source, the window owns one seeded from the global generator. m_ownRandom
    // keeps it alive as long as the window, and m_random points to whichever source is in use.
    if (!random) {
        m_ownRandom = std::make_unique<TSeededRandom>(QRandomGenerator::global()->generate64());
        random = m_ownRandom.get();
    }
    m_random = random;

    auto* orderBox = new QGroupBox(u"排序方式"_s, this);
    m_order = MakeRadioGroup(orderBox, u"rgLogoOrderSelect"_s, TLogoOrderForm::OrderItems());

    auto* fixedBox = new QGroupBox(u"固定顺序"_s, this);
    fixedBox->setObjectName(u"gbFixedOrder"_s);
    auto* fixedRow = new QHBoxLayout(fixedBox);
    // One combo per slot in m_boxes, named cbbLogoOrderFix1 upward, all with the same items.
    for (std::size_t box = 0; box < m_boxes.size(); ++box) {
        m_boxes[box] = MakeCombo(fixedBox, u"cbbLogoOrderFix"_s + QString::number(box + 1),
                                 TLogoOrderForm::BoxItems());
        fixedRow->addWidget(m_boxes[box]);
    }
    auto* randomButton = new QPushButton(u"随机"_s, fixedBox);
    randomButton->setObjectName(u"btnRandom"_s);
    auto* clearButton = new QPushButton(u"清空"_s, fixedBox);
    clearButton->setObjectName(u"btnClear"_s);
    fixedRow->addWidget(randomButton);
    fixedRow->addWidget(clearButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(orderBox);
    layout->addWidget(fixedBox);
    layout->addLayout(MakeButtonRow());

    // Random and clear each work on a form of the current controls and show only the boxes back,
    // so the chosen order mode is left untouched.
    connect(randomButton, &QPushButton::clicked, this, [this] {
        TLogoOrderForm form = Form();
        form.Draw(*m_random);
        ShowBoxes(form);
    });
    connect(clearButton, &QPushButton::clicked, this, [this] {
        TLogoOrderForm form = Form();
        form.Clear();
        ShowBoxes(form);
    });
}

// Defined here, where rule_random.h makes TSeededRandom complete, because the unique_ptr has to
// destroy it.
TLogoOrderOptionFrm::~TLogoOrderOptionFrm() = default;

TLogoOrderForm TLogoOrderOptionFrm::Form() const
{
    TLogoOrderForm form;
    // checkedId is -1 when no button is checked, and that -1 goes into the form as it is.
    form.orderSelect = m_order->checkedId();
    for (std::size_t box = 0; box < m_boxes.size(); ++box)
        form.boxes[box] = m_boxes[box]->currentIndex(); // item n is the value n, 0 empty
    return form;
}

void TLogoOrderOptionFrm::ShowBoxes(const TLogoOrderForm& form)
{
    for (std::size_t box = 0; box < m_boxes.size(); ++box)
        m_boxes[box]->setCurrentIndex(form.boxes[box]);
}

void TLogoOrderOptionFrm::ShowValues(const TSettings& settings)
{
    const TLogoOrderForm form = TLogoOrderForm::Load(settings);
    // CheckRadio is given the stored id, so the radio group's ids must match the values the form
    // uses.
    CheckRadio(m_order, form.orderSelect);
    ShowBoxes(form);
}

TStatus TLogoOrderOptionFrm::ReadValues(TSettings& settings)
{
    return Form().Save(settings);
}

// --- TImageNamingWindow ----------------------------------------------------------------

TImageNamingWindow::TImageNamingWindow(const TWindowContext& context, TImageRuleSet set,
                                       QWidget* parent)
    : TOptionWindow(context, TImageNamingForm::Caption(set), {NamingSection(set)}, {}, parent),
      m_set(set)
{
    const QString word = NamingWord(set);
    // The name prefix comes from NamingWord, so the main and sale windows share control names, as
    // do the two description windows.
    m_mode = MakeCombo(this, word + u"NominateCbb"_s, TImageNamingForm::ModeItems());
    m_firstKeepsName = MakeCheck(this, word + u"FirstOrginChk"_s, u"第一张图片保留原名"_s);

    auto* suffixBox = new QGroupBox(u"多张图片区分：下划线+"_s, this);
    m_suffixKind = MakeRadioGroup(suffixBox, u"rg"_s + word + u"MulSeparate"_s,
                                  TImageNamingForm::SuffixKindItems(), Qt::Horizontal);
    auto* positionBox = new QGroupBox(u"下划线和字母(数字)"_s, this);
    m_position = MakeRadioGroup(positionBox, u"rg"_s + word + u"MulPosition"_s,
                                TImageNamingForm::PositionItems(), Qt::Horizontal);
    m_width = MakeCombo(this, u"cbb"_s + word + u"MulCount"_s, TImageNamingForm::WidthItems());

    m_example = new QPlainTextEdit(this);
    m_example->setObjectName(u"ExampleMemo"_s);
    m_example->setReadOnly(true);
    m_example->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_replace = MakeCheck(this, word + u"charReplaceChk"_s, u"开启字符替换(删除)功能"_s);
    m_ignore = new QGroupBox(u"忽略"_s, this);
    m_ignore->setObjectName(u"gbIgnore"_s);
    m_ignoreCase = MakeCheck(m_ignore, word + u"char_DXX"_s, u"大小写"_s);
    m_ignoreWidth = MakeCheck(m_ignore, word + u"char_QBJ"_s, u"全半角"_s);
    m_ignoreSpaces = MakeCheck(m_ignore, word + u"char_KG"_s, u"空格符"_s);
    auto* ignoreRow = new QHBoxLayout(m_ignore);
    ignoreRow->addWidget(m_ignoreCase);
    ignoreRow->addWidget(m_ignoreWidth);
    ignoreRow->addWidget(m_ignoreSpaces);
    ignoreRow->addStretch(1);
    m_findList = new TListMemo(Frontend(), Context().files, word + u"char1List"_s, this);
    m_replaceList = new TListMemo(Frontend(), Context().files, word + u"char2List"_s, this);

    auto* lists = new QGridLayout;
    lists->addWidget(MakeLabel(this, u"请输入需要替换(删除)的字符："_s), 0, 0);
    lists->addWidget(MakeLabel(this, u"替换为以下的字符："_s), 0, 1);
    lists->addWidget(m_findList, 1, 0);
    lists->addWidget(m_replaceList, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(Row({MakeLabel(this, u"命名方式："_s), m_mode, m_firstKeepsName}));
    layout->addWidget(suffixBox);
    layout->addWidget(positionBox);
    layout->addLayout(
        Row({MakeLabel(this, u"字母(数字)最少要保留"_s), m_width, MakeLabel(this, u"位"_s)}));
    layout->addWidget(m_example);
    layout->addLayout(Row({m_replace, m_ignore}));
    layout->addLayout(lists, 1);
    layout->addLayout(MakeButtonRow());

    // The example follows every value as it is edited.
    const auto example = [this] { ShowExample(); };
    connect(m_mode, &QComboBox::currentIndexChanged, this, example);
    connect(m_width, &QComboBox::currentIndexChanged, this, example);
    connect(m_suffixKind, &QButtonGroup::idToggled, this, example);
    connect(m_position, &QButtonGroup::idToggled, this, example);
    for (QCheckBox* check : {m_firstKeepsName, m_ignoreCase, m_ignoreWidth, m_ignoreSpaces})
        connect(check, &QCheckBox::toggled, this, example);
    for (TListMemo* memo : {m_findList, m_replaceList})
        connect(memo->Memo(), &QPlainTextEdit::textChanged, this, example);
    // The replace toggle both enables its dependent controls and refreshes the example.
    connect(m_replace, &QCheckBox::toggled, this, [this] {
        EnableReplacement();
        ShowExample();
    });
}

TImageNamingForm TImageNamingWindow::Form() const
{
    TImageNamingForm form;
    form.set = m_set;
    form.mode = m_mode->currentIndex();
    form.suffixKind = m_suffixKind->checkedId();
    form.position = m_position->checkedId();
    // The width combo starts at kMinSuffixWidth, so index 2 means kMinSuffixWidth + 2; ShowValues
    // subtracts the same offset.
    form.width = m_width->currentIndex() + kMinSuffixWidth;
    form.firstKeepsName = m_firstKeepsName->isChecked();
    // The table comes from the rule set's keys, not from a control, so each set saves its
    // replacement lines to its own table.
    form.replacement.table = ImageRuleKeys(m_set).table;
    form.replacement.enabled = m_replace->isChecked();
    form.replacement.findLines = m_findList->Text();
    form.replacement.replaceLines = m_replaceList->Text();
    form.replacement.switches = {m_ignoreCase->isChecked(), m_ignoreWidth->isChecked(),
                                 m_ignoreSpaces->isChecked()};
    return form;
}

void TImageNamingWindow::ShowExample()
{
    // A whole fresh form is built on every edit, so the example always reflects all controls
    // together.
    m_example->setPlainText(Form().Example());
}

void TImageNamingWindow::EnableReplacement()
{
    const bool enabled = m_replace->isChecked();
    m_ignore->setEnabled(enabled);
    m_findList->setEnabled(enabled);
    m_replaceList->setEnabled(enabled);
}

void TImageNamingWindow::ShowValues(const TSettings& settings)
{
    const TImageNamingForm form = TImageNamingForm::Load(settings, m_set);
    m_mode->setCurrentIndex(form.mode);
    m_firstKeepsName->setChecked(form.firstKeepsName);
    CheckRadio(m_suffixKind, form.suffixKind);
    CheckRadio(m_position, form.position);
    m_width->setCurrentIndex(form.width - kMinSuffixWidth);
    m_replace->setChecked(form.replacement.enabled);
    m_ignoreCase->setChecked(form.replacement.switches.ignoreCase);
    m_ignoreWidth->setChecked(form.replacement.switches.ignoreWidth);
    m_ignoreSpaces->setChecked(form.replacement.switches.ignoreSpaces);
    m_findList->SetText(form.replacement.findLines);
    m_replaceList->SetText(form.replacement.replaceLines);
    // Enabling and the example are set after loading, because toggled and changed signals fire
    // only when a value actually changes.
    EnableReplacement();
    ShowExample();
}

TStatus TImageNamingWindow::ReadValues(TSettings& settings)
{
    return Form().Save(settings);
}

// Main and sale pictures share this class and one settings section, told apart only by the rule
// set.
TRenameTbiFrm::TRenameTbiFrm(const TWindowContext& context, TImagePass pass, QWidget* parent)
    : TImageNamingWindow(
          context, pass == TImagePass::Main ? TImageRuleSet::Main : TImageRuleSet::Sale, parent)
{}

// The wireless and plain description sets use different sections but the same "Image" control
// names.
TRenameImageFrm::TRenameImageFrm(const TWindowContext& context, bool wireless, QWidget* parent)
    : TImageNamingWindow(context, wireless ? TImageRuleSet::Wireless : TImageRuleSet::Description,
                         parent)
{}

// --- TSaleOptionFrm --------------------------------------------------------------------

TSaleOptionFrm::TSaleOptionFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, TSaleOptionForm::Caption(), {TSection::SaleOption},
                    {TWordList::DeleteAlias}, parent)
{
    m_imageMode = MakeCombo(this, u"cbbSaleImageMode"_s, TSaleOptionForm::ImageItems());
    auto* imageOptions = new QPushButton(u"下载选项"_s, this);
    imageOptions->setObjectName(u"btnSaleImageFail"_s);
    imageOptions->setToolTip(TLogoImageFailForm::Caption(TImagePass::Sale));
    auto* imageNaming = new QPushButton(u"图片命名"_s, this);
    imageNaming->setObjectName(u"btnSaleImageRename"_s);
    imageNaming->setToolTip(TImageNamingForm::Caption(TImageRuleSet::Sale));
    m_barcode = MakeCombo(this, u"cbbSaleBarcode"_s, TSaleOptionForm::BarcodeItems());
    m_salePrice = MakeCombo(this, u"cbbSelectSalePriceBySale"_s, TSaleOptionForm::SalePriceItems());
    m_dropNoStock = MakeCheck(this, u"chkDeleteSaleNumZero"_s, u"删除库存数量为0的销售属性组合"_s);
    m_aliasSelect = MakeCombo(this, u"cbbDeleteAliasSelect"_s, TSaleOptionForm::AliasItems());
    m_aliasList = new TListMemo(Frontend(), Context().files, u"DeleteAliasList"_s, this);
    m_keepSale = MakeCheck(this, u"chkUDIsKeepSale"_s, u"最多只保留前面"_s);
    // Both keep counts run from 0 to kMaxKeepCount and are editable only while their check box is
    // ticked.
    m_keepSaleCount = MakeSpin(this, u"edtUDKeepSale"_s, 0, TSaleOptionForm::kMaxKeepCount);
    m_keepColours = MakeCheck(this, u"chkUDIsKeepColorSale"_s, u"最多只保留前面"_s);
    m_keepColourCount = MakeSpin(this, u"edtUDKeepColorSale"_s, 0, TSaleOptionForm::kMaxKeepCount);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(
        Row({MakeLabel(this, u"销售属性图片："_s), m_imageMode, imageOptions, imageNaming}));
    layout->addLayout(Row({MakeLabel(this, u"销售属性条形码："_s), m_barcode}));
    layout->addLayout(Row({MakeLabel(this, u"销售属性价格："_s), m_salePrice}));
    layout->addWidget(m_dropNoStock);
    layout->addLayout(Row({m_keepSale, m_keepSaleCount, MakeLabel(this, u"组销售属性"_s)}));
    layout->addLayout(Row({m_keepColours, m_keepColourCount, MakeLabel(this, u"个颜色分类"_s)}));
    layout->addLayout(Row({MakeLabel(this, u"销售属性别名："_s), m_aliasSelect}));
    layout->addWidget(m_aliasList, 1);
    layout->addLayout(MakeButtonRow());

    // The buttons open the sale-pass windows through the context, using the same constants
    // AddImageWindows registers them under, so the names cannot drift apart.
    connect(imageOptions, &QPushButton::clicked, this,
            [this] { Context().open(kSaleImageFailWindow.toString()); });
    connect(imageNaming, &QPushButton::clicked, this,
            [this] { Context().open(kSaleNamingWindow.toString()); });
    // Any change to the alias mode or to either keep box re-evaluates all three dependent controls
    // together.
    connect(m_aliasSelect, &QComboBox::currentIndexChanged, this, [this] { EnableFollowers(); });
    connect(m_keepSale, &QCheckBox::toggled, this, [this] { EnableFollowers(); });
    connect(m_keepColours, &QCheckBox::toggled, this, [this] { EnableFollowers(); });
}

TSaleOptionForm TSaleOptionFrm::Form() const
{
    TSaleOptionForm form;
    form.imageMode = m_imageMode->currentIndex();
    form.barcode = m_barcode->currentIndex();
    form.salePrice = m_salePrice->currentIndex();
    form.dropNoStock = m_dropNoStock->isChecked();
    form.aliasSelect = m_aliasSelect->currentIndex();
    form.aliasLines = m_aliasList->Text();
    form.keepSale = m_keepSale->isChecked();
    form.keepSaleCount = m_keepSaleCount->value();
    form.keepColours = m_keepColours->isChecked();
    form.keepColourCount = m_keepColourCount->value();
    return form;
}

void TSaleOptionFrm::EnableFollowers()
{
    // The form decides whether the alias list is editable, judged on a fresh form; the two counts
    // simply follow their boxes.
    m_aliasList->setEnabled(Form().AliasListEnabled());
    m_keepSaleCount->setEnabled(m_keepSale->isChecked());
    m_keepColourCount->setEnabled(m_keepColours->isChecked());
}

void TSaleOptionFrm::ShowValues(const TSettings& settings)
{
    const TSaleOptionForm form = TSaleOptionForm::Load(settings);
    m_imageMode->setCurrentIndex(form.imageMode);
    m_barcode->setCurrentIndex(form.barcode);
    m_salePrice->setCurrentIndex(form.salePrice);
    m_dropNoStock->setChecked(form.dropNoStock);
    m_aliasSelect->setCurrentIndex(form.aliasSelect);
    m_aliasList->SetText(form.aliasLines);
    m_keepSale->setChecked(form.keepSale);
    m_keepSaleCount->setValue(form.keepSaleCount);
    m_keepColours->setChecked(form.keepColours);
    m_keepColourCount->setValue(form.keepColourCount);
    // Called explicitly after loading, since the signals that normally call it fire only on a
    // change.
    EnableFollowers();
}

TStatus TSaleOptionFrm::ReadValues(TSettings& settings)
{
    return Form().Save(settings);
}

// --- TPropOptionFrm --------------------------------------------------------------------

TPropOptionFrm::TPropOptionFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, TPropOptionForm::Caption(), {TSection::PropOption}, {}, parent)
{
    auto* box = new QGroupBox(u"卖家自行输入的属性："_s, this);
    m_userInput = MakeRadioGroup(box, u"rgPropUserInput"_s, TPropOptionForm::UserInputItems());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(MakeButtonRow());
}

void TPropOptionFrm::ShowValues(const TSettings& settings)
{
    CheckRadio(m_userInput, TPropOptionForm::Load(settings).userInput);
}

TStatus TPropOptionFrm::ReadValues(TSettings& settings)
{
    // The form is built from the radio choice alone, as its first member; anything after it keeps
    // its defaults.
    return TPropOptionForm{m_userInput->checkedId()}.Save(settings);
}

// --- TPropFileOptionFrm ----------------------------------------------------------------

TPropFileOptionFrm::TPropFileOptionFrm(const TWindowContext& context, TPropertyFileKind kind,
                                       QWidget* parent)
    : TOptionWindow(context, TPropertyFileOptionForm::Caption(kind), {PropertyFileSection(kind)},
                    {}, parent),
      m_kind(kind)
{
    auto* sourcesBox = new QGroupBox(u"服务器"_s, this);
    sourcesBox->setObjectName(u"gbSources"_s);
    auto* grid = new QGridLayout(sourcesBox);
    // Rows come from a form loaded from empty default settings, so which sources appear, and their
    // names, are fixed per kind and do not depend on the stored settings.
    const TPropertyFileOptionForm shape = TPropertyFileOptionForm::Load(TSettings(), kind);
    for (int source = 0; source < int(shape.sources.size()); ++source) {
        if (!shape.ShowsSource(source))
            continue;
        const QString number = QString::number(source + 1);
        TSourceRow row{source,
                       MakeCheck(sourcesBox, u"chkSource"_s + number, shape.SourceName(source)),
                       MakeSpin(sourcesBox, u"edtSourceRetry"_s + number, 0,
                                TPropertyFileOptionForm::kMaxRetries)};
        const int line = int(m_rows.size());
        grid->addWidget(row.enabled, line, 0);
        grid->addWidget(MakeLabel(sourcesBox, TPropertyFileOptionForm::RetriesCaption()), line, 1);
        grid->addWidget(row.retries, line, 2);
        // The retry box follows its check box live; ShowValues sets the same state once after
        // loading.
        connect(row.enabled, &QCheckBox::toggled, row.retries, &QWidget::setEnabled);
        m_rows.push_back(row);
    }
    m_updateBeforeDown = MakeCheck(this, u"chkUpdateBeforeDown"_s,
                                   TPropertyFileOptionForm::UpdateBeforeDownCaption());
    auto* forceBox = new QGroupBox(u"下载时机"_s, this);
    m_force = MakeRadioGroup(forceBox, u"rgForceIndex"_s, TPropertyFileOptionForm::ForceItems());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sourcesBox);
    layout->addWidget(m_updateBeforeDown);
    layout->addWidget(forceBox);
    layout->addLayout(MakeButtonRow());
}

void TPropFileOptionFrm::ShowValues(const TSettings& settings)
{
    const TPropertyFileOptionForm form = TPropertyFileOptionForm::Load(settings, m_kind);
    for (const TSourceRow& row : m_rows) {
        row.enabled->setChecked(form.sources[row.source].enabled);
        row.retries->setValue(form.sources[row.source].retries);
        row.retries->setEnabled(row.enabled->isChecked());
    }
    m_updateBeforeDown->setChecked(form.updateBeforeDown);
    CheckRadio(m_force, form.forceIndex);
}

TStatus TPropFileOptionFrm::ReadValues(TSettings& settings)
{
    // A source the window does not show keeps its values.
    TPropertyFileOptionForm form = TPropertyFileOptionForm::Load(settings, m_kind);
    for (const TSourceRow& row : m_rows)
        form.sources[row.source] = {row.enabled->isChecked(), row.retries->value()};
    form.updateBeforeDown = m_updateBeforeDown->isChecked();
    // -1 is stored when no timing option is checked.
    form.forceIndex = m_force->checkedId();
    return form.Save(settings);
}

// --- Registration ----------------------------------------------------------------------

void AddImageWindows(TOptionWindows& windows)
{
    using TContext = const TWindowContext&;
    // Each button name maps to a factory that builds a new window for the given context and
    // parent; the pass, set or kind passed here picks the window's section and control names.
    windows.Add(u"LogoFailOptionBtn"_s, [](TContext context, QWidget* parent) -> TOptionWindow* {
        return new TLogoImageFailFrm(context, TImagePass::Main, parent);
    });
    windows.Add(kSaleImageFailWindow.toString(),
                [](TContext context, QWidget* parent) -> TOptionWindow* {
                    return new TLogoImageFailFrm(context, TImagePass::Sale, parent);
                });
    windows.Add(u"LogoOrderOptionBtn"_s, [](TContext context, QWidget* parent) -> TOptionWindow* {
        // nullptr lets the window create and own its seeded random source.
        return new TLogoOrderOptionFrm(context, nullptr, parent);
    });
    windows.Add(u"RenameTbiBtn"_s, [](TContext context, QWidget* parent) -> TOptionWindow* {
        return new TRenameTbiFrm(context, TImagePass::Main, parent);
    });
    windows.Add(kSaleNamingWindow.toString(),
                [](TContext context, QWidget* parent) -> TOptionWindow* {
                    return new TRenameTbiFrm(context, TImagePass::Sale, parent);
                });
    windows.Add(u"RenameImageBtn"_s, [](TContext context, QWidget* parent) -> TOptionWindow* {
        return new TRenameImageFrm(context, false, parent);
    });
    windows.Add(u"RenameImageBtn_Wap"_s, [](TContext context, QWidget* parent) -> TOptionWindow* {
        return new TRenameImageFrm(context, true, parent);
    });
    windows.Add(u"SaleOptbtn"_s, [](TContext context, QWidget* parent) -> TOptionWindow* {
        return new TSaleOptionFrm(context, parent);
    });
    windows.Add(u"PropOptBtn"_s, [](TContext context, QWidget* parent) -> TOptionWindow* {
        return new TPropOptionFrm(context, parent);
    });
    windows.Add(u"PropsFileOptBtn"_s, [](TContext context, QWidget* parent) -> TOptionWindow* {
        return new TPropFileOptionFrm(context, TPropertyFileKind::Item, parent);
    });
    windows.Add(u"SalePropOptBtn"_s, [](TContext context, QWidget* parent) -> TOptionWindow* {
        return new TPropFileOptionFrm(context, TPropertyFileKind::Sale, parent);
    });
}

} // namespace shopharvest
