/*
 * Builds the option windows for price and quantity rules, the base price of items with sale
 * properties, word lists, title replacement tables, title shuffle and cut-down, custom fields and
 * added columns, and registers a maker for each under a name in AddRuleWindows. Each window
 * creates its controls in its constructor and passes the settings sections it covers to
 * TOptionWindow. ShowValues loads the window's form from the settings and puts it into the
 * controls; ReadValues builds a form from the controls and saves it into the settings, returning a
 * TStatus. The forms decide captions, choice lists, examples and storage, so the windows only map
 * between controls and forms. TSetDetailFrm also keeps the form it last showed, so that values it
 * has no control for are saved back unchanged.
 */
#include "app/rule_windows.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/window_controls.h"
#include "config/settings.h"
#include "rules/rule_random.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// The section is taken from the definition of the kind's operator option. The window passes only
// this one section to its base.
TSection ValueRuleSection(TValueRuleKind kind)
{
    return OptionDef(ValueRuleKeys(kind).op).section;
}

// Second-precision display with a calendar popup. The object name lets the control be found by
// name, like the other controls made here.
QDateTimeEdit* MakeDateTime(QWidget* parent, const QString& name)
{
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(u"yyyy-MM-dd HH:mm:ss"_s);
    edit->setCalendarPopup(true);
    return edit;
}

// Shows a stored choice; one the list does not hold shows no item.
void ShowChoice(QComboBox* combo, int stored)
{
    // Example: with three items, a stored 5 or -1 sets index -1, so no item is shown.
    // TSetDetailFrm::Form and TAddDetailFrm::ReadValues skip index -1, so such a stored value is
    // not overwritten there.
    combo->setCurrentIndex(stored >= 0 && stored < combo->count() ? stored : -1);
}

// The sections a replacement table's switch, switches and lists are kept in.
std::vector<TSection> PairListSections(TPairList table)
{
    // Sections are gathered in first-seen order without duplicates. Example: if all four switch
    // options are in section A and both lists are in section B, the result is {A, B}. A list whose
    // definition has no section adds nothing.
    const TPairListDef& def = PairListDef(table);
    std::vector<TSection> sections;
    const auto add = [&sections](TSection section) {
        if (std::find(sections.begin(), sections.end(), section) == sections.end())
            sections.push_back(section);
    };
    for (TOption option : {def.enabled, def.ignoreCase, def.ignoreWidth, def.ignoreSpaces})
        add(OptionDef(option).section);
    for (TWordList list : {def.findList, def.replaceList}) {
        if (const std::optional<TSection> section = WordListDef(list).section)
            add(*section);
    }
    return sections;
}

// Empty when the list's definition names no section.
std::vector<TSection> WordListSections(TWordList list)
{
    if (const std::optional<TSection> section = WordListDef(list).section)
        return {*section};
    return {};
}

// The counterpart of WordListSections: a list without a section is handed to the base as an own
// list, and a list with a section is not. So each word list reaches the base by exactly one of the
// two routes.
std::vector<TWordList> OwnLists(TWordList list)
{
    if (WordListDef(list).section)
        return {};
    return {list};
}

// The key prefix of a range filter's settings, which names its controls.
QString RangePrefix(TItemFilter filter)
{
    // Each control of a range row is named prefix + a suffix such as "_op1" or "_DateTime1". A
    // filter not listed here gets an empty prefix, so its names start with the underscore.
    switch (filter) {
    case TItemFilter::Created:
        return u"Createtime"_s;
    case TItemFilter::Listed:
        return u"listtime"_s;
    case TItemFilter::Modified:
        return u"modified"_s;
    case TItemFilter::Delisted:
        return u"Delisttime"_s;
    case TItemFilter::Sold:
        return u"SellOut"_s;
    case TItemFilter::Stock:
        return u"Number"_s;
    case TItemFilter::Price:
        return u"Baby"_s;
    }
    return {};
}

QString KeyName(TOption option)
{
    // The settings key of the option, used as the object name of the control that edits it.
    return OptionDef(option).Key().toString();
}

// The choice of a custom field is named after its key, the price source keeps its own name.
QString ChoiceName(TOption option)
{
    return option == TOption::UDPrice ? u"cbbPrice"_s : KeyName(option);
}

} // namespace

// ----- price and quantity rules -----

TValueRuleWindow::TValueRuleWindow(const TWindowContext& context, TValueRuleKind kind,
                                   QWidget* parent)
    : TOptionWindow(context, TValueRuleForm::WindowCaption(kind), {ValueRuleSection(kind)}, {},
                    parent),
      m_kind(kind)
{
    // Only the kind is set, so Caption() depends on the kind alone.
    TValueRuleForm captions;
    captions.kind = kind;
    auto* formula = new QHBoxLayout;
    auto* caption = new QLabel(captions.Caption(), this);
    caption->setObjectName(u"CaptionLbl"_s);
    // The operator items depend on the kind. Form() and ShowValues map them by index.
    m_operator = MakeCombo(this, u"OperateCmb"_s, TValueRuleForm::OperatorItems(kind));
    m_operand = MakeEdit(this, u"NumEdt"_s);
    formula->addWidget(caption);
    formula->addWidget(m_operator);
    formula->addWidget(m_operand, 1);

    auto* choices = new QGridLayout;
    m_rounding = MakeCombo(this, u"Operate1Cmb"_s, TValueRuleForm::RoundingItems());
    m_scope = MakeCombo(this, u"RangeCmb"_s, TValueRuleForm::ScopeItems());
    choices->addWidget(new QLabel(u"取整方式："_s, this), 0, 0);
    choices->addWidget(m_rounding, 0, 1);
    choices->addWidget(new QLabel(u"修改范围："_s, this), 1, 0);
    choices->addWidget(m_scope, 1, 1);
    choices->setColumnStretch(1, 1);

    auto* hint = new QLabel(TValueRuleForm::ScopeHint(kind), this);
    hint->setObjectName(u"FilterHintLbl"_s);
    hint->setWordWrap(true);
    // The scope lines are edited in a list memo named "FilterList", which gets the frontend and
    // the context's files.
    m_filter = new TListMemo(Frontend(), Context().files, u"FilterList"_s, this);
    m_example = new QLabel(this);
    m_example->setObjectName(u"ExampleLbl"_s);
    m_example->setStyleSheet(NoteStyle());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(formula);
    layout->addLayout(choices);
    layout->addWidget(hint);
    layout->addWidget(m_filter, 1);
    layout->addWidget(m_example);
    layout->addLayout(MakeButtonRow());
    resize(520, 420);

    // Any change to the three choices or the operand text redraws the example, so it always
    // reflects the unsaved edits.
    for (QComboBox* combo : {m_operator, m_rounding, m_scope})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { ShowExample(); });
    connect(m_operand, &QLineEdit::textChanged, this, [this] { ShowExample(); });
}

// Indices are read as they are, so -1 reaches the form when a combo shows no item. The operand
// text is not trimmed here.
TValueRuleForm TValueRuleWindow::Form() const
{
    TValueRuleForm form;
    form.kind = m_kind;
    form.op = m_operator->currentIndex();
    form.rounding = m_rounding->currentIndex();
    form.operand = m_operand->text();
    form.scope = m_scope->currentIndex();
    form.scopeLines = m_filter->Text();
    return form;
}

void TValueRuleWindow::ShowExample()
{
    // The sample value depends on the kind. The example applies the current, unsaved form to it.
    const QString sample = TValueRuleForm::ExampleSample(m_kind);
    m_example->setText(u"示例："_s + Form().Example(sample));
}

// Setting the controls emits change signals that redraw the example several times. The final
// ShowExample still covers the case where every value was already shown, because no signal fires
// then.
void TValueRuleWindow::ShowValues(const TSettings& settings)
{
    const TValueRuleForm form = TValueRuleForm::Load(settings, m_kind);
    ShowChoice(m_operator, form.op);
    ShowChoice(m_rounding, form.rounding);
    ShowChoice(m_scope, form.scope);
    m_operand->setText(form.operand);
    m_filter->SetText(form.scopeLines);
    ShowExample();
}

TStatus TValueRuleWindow::ReadValues(TSettings& settings)
{
    // The status of the form's save is returned unchanged.
    return Form().Save(settings);
}

// skuPrice selects the SKU price rule instead of the item price rule. The same class serves both
// through the kind.
TEditPriceFrm::TEditPriceFrm(const TWindowContext& context, bool skuPrice, QWidget* parent)
    : TValueRuleWindow(context, skuPrice ? TValueRuleKind::SkuPrice : TValueRuleKind::Price, parent)
{}

// skuQuantity selects the SKU quantity rule instead of the item quantity rule.
TEditNumFrm::TEditNumFrm(const TWindowContext& context, bool skuQuantity, QWidget* parent)
    : TValueRuleWindow(context,
                       skuQuantity ? TValueRuleKind::SkuQuantity : TValueRuleKind::Quantity, parent)
{}

// ----- base price of items with sale properties -----

TPriceOptionFrm::TPriceOptionFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, TPriceOptionForm::WindowCaption(), {TSection::PriceOption}, {}, parent)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(TPriceOptionForm::Question(), this));
    // A single choice, stored in the price option section.
    m_pick = MakeCombo(this, u"SelectSalePriceByBabyCmb"_s, TPriceOptionForm::Items());
    row->addWidget(m_pick);
    row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(MakeButtonRow());
}

void TPriceOptionFrm::ShowValues(const TSettings& settings)
{
    // A stored pick outside the item list shows no item.
    ShowChoice(m_pick, TPriceOptionForm::Load(settings).pick);
}

TStatus TPriceOptionFrm::ReadValues(TSettings& settings)
{
    // An unselected combo passes -1 as the pick.
    return TPriceOptionForm{m_pick->currentIndex()}.Save(settings);
}

// ----- word lists -----

TWordListWindow::TWordListWindow(const TWindowContext& context, TWordList list, QWidget* parent)
    : TOptionWindow(context, TWordListForm::WindowCaption(list), WordListSections(list),
                    OwnLists(list), parent),
      m_list(list)
{
    // The memo is named after the list's file name without its last four characters.
    m_memo =
        new TListMemo(Frontend(), Context().files, WordListDef(list).FileName().chopped(4), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo, 1);
    // Whether the list has match switches is asked of default settings, so it depends only on the
    // list and not on stored values. The check boxes are created once here, or never.
    if (TWordListForm::Load(TSettings(), list).switches) {
        auto* row = new QHBoxLayout;
        const QStringList captions = TWordListForm::SwitchCaptions();
        // Names and captions are paired by index.
        const QStringList names = {u"chk_DXX"_s, u"chk_QBJ"_s, u"chk_KG"_s};
        for (qsizetype i = 0; i < captions.size(); ++i) {
            m_switches.push_back(MakeCheck(this, names[i], captions[i]));
            row->addWidget(m_switches.back());
        }
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addLayout(MakeButtonRow());
    resize(420, 360);
}

void TWordListWindow::ShowValues(const TSettings& settings)
{
    const TWordListForm form = TWordListForm::Load(settings, m_list);
    m_memo->SetText(form.lines);
    // Switches are shown only when the loaded form has them and all three boxes exist.
    if (form.switches && m_switches.size() == 3) {
        m_switches[0]->setChecked(form.switches->ignoreCase);
        m_switches[1]->setChecked(form.switches->ignoreWidth);
        m_switches[2]->setChecked(form.switches->ignoreSpaces);
    }
}

TStatus TWordListWindow::ReadValues(TSettings& settings)
{
    // The form is loaded from the settings first, so the parts of it with no control here keep
    // their stored values. Only the lines, and the switches when the list has them, are replaced.
    TWordListForm form = TWordListForm::Load(settings, m_list);
    form.lines = m_memo->Text();
    if (form.switches && m_switches.size() == 3)
        form.switches = TMatchSwitches{m_switches[0]->isChecked(), m_switches[1]->isChecked(),
                                       m_switches[2]->isChecked()};
    form.Save(settings);
    // Returns a default status whatever Save does.
    return {};
}

// Each subclass fixes the list that TWordListWindow edits.
TNotDownTitleFrm::TNotDownTitleFrm(const TWindowContext& context, QWidget* parent)
    : TWordListWindow(context, TWordList::NotDownTitle, parent)
{}

TDownNickFrm::TDownNickFrm(const TWindowContext& context, QWidget* parent)
    : TWordListWindow(context, TWordList::DownNick, parent)
{}

TNotDownNickFrm::TNotDownNickFrm(const TWindowContext& context, QWidget* parent)
    : TWordListWindow(context, TWordList::NotDownNick, parent)
{}

// ----- title replacement tables -----

TRenameTitleFrm::TRenameTitleFrm(const TWindowContext& context, TPairList table, QWidget* parent)
    : TOptionWindow(context, TReplaceTableForm::TitleWindowCaption(), PairListSections(table), {},
                    parent),
      m_table(table)
{
    // One switch turns the whole replacement table on or off. Find and replace lines are paired by
    // line.
    m_enabled = MakeCheck(this, u"chk_CharReplace"_s, u"开启字符替换(删除)功能"_s);
    m_find = new TListMemo(Frontend(), Context().files, u"FindList"_s, this);
    m_replace = new TListMemo(Frontend(), Context().files, u"ReplaceList"_s, this);
    auto* memos = new QGridLayout;
    memos->addWidget(new QLabel(u"查找的字符（一行一个）："_s, this), 0, 0);
    memos->addWidget(new QLabel(u"替换成（对应行，空行表示删除）："_s, this), 0, 1);
    memos->addWidget(m_find, 1, 0);
    memos->addWidget(m_replace, 1, 1);
    memos->setRowStretch(1, 1);

    auto* ignore = new QGroupBox(u"忽略"_s, this);
    ignore->setObjectName(u"IgnoreGroup"_s);
    m_ignoreCase = MakeCheck(ignore, u"chk_DXX"_s, u"大小写"_s);
    m_ignoreWidth = MakeCheck(ignore, u"chk_QBJ"_s, u"全半角"_s);
    m_ignoreSpaces = MakeCheck(ignore, u"chk_KG"_s, u"空格符"_s);
    auto* switches = new QHBoxLayout(ignore);
    switches->addWidget(m_ignoreCase);
    switches->addWidget(m_ignoreWidth);
    switches->addWidget(m_ignoreSpaces);
    switches->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_enabled);
    layout->addLayout(memos, 1);
    layout->addWidget(ignore);
    layout->addLayout(MakeButtonRow());
    resize(560, 400);

    // The memos and ignore switches are enabled only while the main switch is on. The call right
    // after connecting gives the initial, unchecked state; later toggles, including those made by
    // ShowValues, keep it in step.
    const auto follow = [this] {
        const bool on = m_enabled->isChecked();
        for (QWidget* control : std::initializer_list<QWidget*>{m_find, m_replace, m_ignoreCase,
                                                                m_ignoreWidth, m_ignoreSpaces})
            control->setEnabled(on);
    };
    connect(m_enabled, &QCheckBox::toggled, this, follow);
    follow();
}

void TRenameTitleFrm::ShowValues(const TSettings& settings)
{
    // setChecked emits toggled only when the state changes, which is enough for follow to keep the
    // enabled states right.
    const TReplaceTableForm form = TReplaceTableForm::Load(settings, m_table);
    m_enabled->setChecked(form.enabled);
    m_find->SetText(form.findLines);
    m_replace->SetText(form.replaceLines);
    m_ignoreCase->setChecked(form.switches.ignoreCase);
    m_ignoreWidth->setChecked(form.switches.ignoreWidth);
    m_ignoreSpaces->setChecked(form.switches.ignoreSpaces);
}

TStatus TRenameTitleFrm::ReadValues(TSettings& settings)
{
    // Every field of the form is set from the controls, with the table taken from the window.
    // Nothing is loaded from the settings first.
    TReplaceTableForm form;
    form.table = m_table;
    form.enabled = m_enabled->isChecked();
    form.findLines = m_find->Text();
    form.replaceLines = m_replace->Text();
    form.switches = {m_ignoreCase->isChecked(), m_ignoreWidth->isChecked(),
                     m_ignoreSpaces->isChecked()};
    form.Save(settings);
    return {};
}

// ----- title shuffle and cut-down -----

TTitleOrderOptionFrm::TTitleOrderOptionFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, TTitleOrderForm::WindowCaption(), {TSection::TITLEORDEROPTION}, {},
                    parent)
{
    m_shuffle = MakeCheck(this, u"chk_TitleOutOrder"_s, u"标题乱序，请选择乱序级别"_s);
    // Shuffle level and cut-down bounds are limited to 1 to 999 by their spin boxes.
    m_level = MakeSpin(this, u"TitleOutOrderLevelEdt"_s, 1, 999);
    // Cut-down keeps the part of the title between two bounds. Each of the two bounds has its own
    // side choice and two numbers.
    m_cutDown = MakeCheck(this, u"chk_TitleCutDown"_s, u"缩短标题，仅保留 从"_s);
    m_from1 = MakeCombo(this, u"TitleCutDownSel1Cmb"_s, TTitleOrderForm::BoundItems());
    m_first1 = MakeSpin(this, u"TitleCutDownNum11Edt"_s, 1, 999);
    m_second1 = MakeSpin(this, u"TitleCutDownNum12Edt"_s, 1, 999);
    m_from2 = MakeCombo(this, u"TitleCutDownSel2Cmb"_s, TTitleOrderForm::BoundItems());
    m_first2 = MakeSpin(this, u"TitleCutDownNum21Edt"_s, 1, 999);
    m_second2 = MakeSpin(this, u"TitleCutDownNum22Edt"_s, 1, 999);
    m_example = new QPlainTextEdit(this);
    m_example->setObjectName(u"ExampleMemo"_s);
    m_example->setReadOnly(true);

    auto* grid = new QGridLayout;
    grid->addWidget(m_shuffle, 0, 0, 1, 2);
    grid->addWidget(m_level, 0, 2);
    grid->addWidget(m_cutDown, 1, 0, 1, 4);
    grid->addWidget(m_from1, 2, 0);
    grid->addWidget(m_first1, 2, 1);
    grid->addWidget(new QLabel(u"-"_s, this), 2, 2);
    grid->addWidget(m_second1, 2, 3);
    grid->addWidget(m_from2, 3, 0);
    grid->addWidget(m_first2, 3, 1);
    grid->addWidget(new QLabel(u"-"_s, this), 3, 2);
    grid->addWidget(m_second2, 3, 3);
    grid->setColumnStretch(4, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_example, 1);
    layout->addLayout(MakeButtonRow());
    resize(480, 320);

    // Shared by every control: it enables the level only while shuffling and the bound controls
    // only while cutting down, then redraws the example. Called once at the end of the constructor
    // for the initial state.
    const auto changed = [this] {
        m_level->setEnabled(m_shuffle->isChecked());
        for (QWidget* control : std::initializer_list<QWidget*>{m_from1, m_first1, m_second1,
                                                                m_from2, m_first2, m_second2})
            control->setEnabled(m_cutDown->isChecked());
        ShowExample();
    };
    for (QCheckBox* check : {m_shuffle, m_cutDown})
        connect(check, &QCheckBox::toggled, this, changed);
    for (QComboBox* combo : {m_from1, m_from2})
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    for (QSpinBox* spin : {m_level, m_first1, m_second1, m_first2, m_second2})
        connect(spin, &QSpinBox::valueChanged, this, changed);
    changed();
}

// Index 1 of a side choice means counting from the right. Any other index, including 0 and -1,
// means from the left. Only the order part of the form is filled.
TTitleOrderForm TTitleOrderOptionFrm::Form() const
{
    TTitleOrderForm form;
    form.order.shuffle = m_shuffle->isChecked();
    form.order.level = m_level->value();
    form.order.cutDown = m_cutDown->isChecked();
    form.order.bound1 = {m_from1->currentIndex() == 1, m_first1->value(), m_second1->value()};
    form.order.bound2 = {m_from2->currentIndex() == 1, m_first2->value(), m_second2->value()};
    return form;
}

void TTitleOrderOptionFrm::ShowExample()
{
    // A fresh generator with a fixed seed on every call makes the same settings always give the
    // same example, instead of a new shuffle on each redraw.
    TSeededRandom random(kTitleExampleSeed);
    m_example->setPlainText(Form().Example(TTitleOrderForm::ExampleTitle(), random));
}

void TTitleOrderOptionFrm::ShowValues(const TSettings& settings)
{
    // Each setter may emit a signal that runs the changed lambda. The last ShowExample covers the
    // case where no value changed.
    const TTitleOrder order = TTitleOrderForm::Load(settings).order;
    m_shuffle->setChecked(order.shuffle);
    m_level->setValue(order.level);
    m_cutDown->setChecked(order.cutDown);
    m_from1->setCurrentIndex(order.bound1.fromRight ? 1 : 0);
    m_first1->setValue(order.bound1.first);
    m_second1->setValue(order.bound1.second);
    m_from2->setCurrentIndex(order.bound2.fromRight ? 1 : 0);
    m_first2->setValue(order.bound2.first);
    m_second2->setValue(order.bound2.second);
    ShowExample();
}

TStatus TTitleOrderOptionFrm::ReadValues(TSettings& settings)
{
    // The status of the form's save is returned.
    return Form().Save(settings);
}

// ----- custom fields -----

TSetDetailFrm::TSetDetailFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, u"自定义字段"_s, {TSection::USERDEFINE}, {}, parent)
{
    // The filter group and the override group sit side by side with equal stretch.
    auto* columns = new QHBoxLayout;
    columns->addWidget(MakeFilterGroup(), 1);
    columns->addWidget(MakeOverrideGroup(), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(MakeButtonRow());
}

QWidget* TSetDetailFrm::MakeFilterGroup()
{
    auto* group = new QGroupBox(u"宝贝过滤"_s, this);
    group->setObjectName(u"FilterGroup"_s);
    auto* grid = new QGridLayout(group);
    int line = 0;
    // One grid row per range filter: caption, first operator, first value, join, second operator,
    // second value.
    for (TItemFilter filter : TCustomFieldsForm::RangeFilters()) {
        const QString prefix = RangePrefix(filter);
        // The second operator combo starts empty; FollowRange fills it from the first operator's
        // choice.
        TRangeRow row{filter,
                      MakeCombo(group, prefix + u"_op1"_s, TRangeForm::FirstOperatorChoices()),
                      MakeCombo(group, prefix + u"_join"_s, TRangeForm::JoinChoices()),
                      MakeCombo(group, prefix + u"_op2"_s, {})};
        TRangeRowForm caption;
        caption.filter = filter;
        grid->addWidget(new QLabel(caption.Caption(), group), line, 0);
        grid->addWidget(row.op1, line, 1);
        QWidget* first = nullptr;
        QWidget* second = nullptr;
        // Time filters get date-time editors and the others line edits. Exactly one pair of a row
        // is set and the other stays null, and FollowRange and Form pick the pair by testing
        // first.
        if (IsTimeFilter(filter)) {
            row.firstTime = MakeDateTime(group, prefix + u"_DateTime1"_s);
            row.secondTime = MakeDateTime(group, prefix + u"_DateTime2"_s);
            first = row.firstTime;
            second = row.secondTime;
        } else {
            row.first = MakeEdit(group, prefix + u"_num1"_s);
            row.second = MakeEdit(group, prefix + u"_num2"_s);
            first = row.first;
            second = row.second;
        }
        grid->addWidget(first, line, 2);
        grid->addWidget(row.join, line, 3);
        grid->addWidget(row.op2, line, 4);
        grid->addWidget(second, line, 5);
        // The row is copied into m_ranges.
        m_ranges.push_back(row);
        ++line;
    }
    // Connections are made after all rows are pushed. The lambdas look rows up by index at call
    // time, so they never hold pointers into m_ranges that a later push_back could move.
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        for (QComboBox* combo : {m_ranges[i].op1, m_ranges[i].join})
            connect(combo, &QComboBox::currentIndexChanged, this,
                    [this, i] { FollowRange(m_ranges[i]); });
        // Brings each new row's second operator list and visibility in line with its first
        // operator.
        FollowRange(m_ranges[i]);
    }

    m_freightFree =
        MakeCombo(group, KeyName(TOption::UDFreightFree), TCustomFieldsForm::FreightFreeItems());
    grid->addWidget(new QLabel(u"包邮过滤："_s, group), line, 0);
    grid->addWidget(m_freightFree, line, 1, 1, 2);
    ++line;

    // The lists of the title and the nicks have windows of their own.
    auto* buttons = new QHBoxLayout;
    // Each button opens another option window through the context by its window name. The name is
    // copied into the lambda, because the QStringView may not outlive the call.
    const auto opener = [this, group, buttons](const QString& name, const QString& caption,
                                               QStringView window) {
        auto* button = new QPushButton(caption, group);
        button->setObjectName(name);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, target = window.toString()] { Context().open(target); });
    };
    opener(u"NotDownTitleBtn"_s, u"跳过含关键词"_s, kNotDownTitleWindow);
    opener(u"RenameTitleBtn"_s, u"关键词删除"_s, kRenameItemTitleWindow);
    opener(u"TitleOrderBtn"_s, u"乱序和缩短"_s, kTitleOrderWindow);
    opener(u"DownNickBtn"_s, u"指定旺旺"_s, kDownNickWindow);
    opener(u"NotDownNickBtn"_s, u"过滤旺旺"_s, kNotDownNickWindow);
    buttons->addStretch(1);
    grid->addWidget(new QLabel(u"宝贝标题："_s, group), line, 0);
    grid->addLayout(buttons, line, 1, 1, 5);
    // The row below the last one takes the extra height, keeping the rows at the top.
    grid->setRowStretch(line + 1, 1);
    return group;
}

QWidget* TSetDetailFrm::MakeOverrideGroup()
{
    auto* group = new QGroupBox(u"自定义字段"_s, this);
    group->setObjectName(u"OverrideGroup"_s);
    auto* grid = new QGridLayout(group);
    // Two columns of captioned choices, so that the window fits a common screen.
    constexpr int kRowsPerColumn = 16;
    int line = 0;
    const auto place = [&grid, &line, group](const QString& caption, QWidget* control) {
        const int column = line / kRowsPerColumn * 2;
        grid->addWidget(new QLabel(caption, group), line % kRowsPerColumn, column);
        grid->addWidget(control, line % kRowsPerColumn, column + 1);
        ++line;
    };
    for (const TOverrideField& field : TCustomFieldsForm::OverrideFields()) {
        // The combo is named by ChoiceName, so the price source keeps its own object name.
        QComboBox* combo = MakeCombo(group, ChoiceName(field.option), field.items);
        m_choices.emplace_back(field.option, combo);
        place(field.caption, combo);
        // Any choice change re-runs FollowChoices, which enables the edits that depend on the
        // choices.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { FollowChoices(); });
        // Some choices bring extra controls, placed right after them. An option missing from
        // OverrideFields leaves its controls null, which Form and FollowChoices test for.
        switch (field.option) {
        case TOption::ShipCost:
            m_postalCost = MakeEdit(group, KeyName(TOption::PostalCost));
            m_expressCost = MakeEdit(group, KeyName(TOption::ExpressCost));
            m_emsCost = MakeEdit(group, KeyName(TOption::EMSCost));
            place(u"平邮费用："_s, m_postalCost);
            place(u"快递费用："_s, m_expressCost);
            place(u"EMS费用："_s, m_emsCost);
            break;
        case TOption::UDapprovestatus:
            m_approveTime = MakeDateTime(group, u"approvestatus_DateTime"_s);
            place(u"定时上架时间："_s, m_approveTime);
            break;
        case TOption::UDBabyNumberSel:
            m_babyNumber = MakeEdit(group, KeyName(TOption::UDBabyNumber));
            place(u"自定义宝贝数量："_s, m_babyNumber);
            break;
        case TOption::UDSaleNumberSel:
            m_saleNumber = MakeEdit(group, KeyName(TOption::UDSaleNumber));
            place(u"自定义销售属性数量："_s, m_saleNumber);
            break;
        default:
            break;
        }
    }

    m_province = MakeCombo(group, KeyName(TOption::UDProvince), TCustomFieldsForm::Provinces());
    // The city list is empty until FillCities fills it from the selected province.
    m_city = MakeCombo(group, KeyName(TOption::UDCity), {});
    place(u"所在省份："_s, m_province);
    place(u"所在城市："_s, m_city);
    // Changing the province refills the cities and keeps the city shown if the new province has
    // it.
    connect(m_province, &QComboBox::currentIndexChanged, this,
            [this] { FillCities(m_province->currentText()); });

    // Rebate ratio, from 0 to the form's maximum in the form's steps, shown with a percent sign.
    m_auctionPoint =
        MakeSpin(group, KeyName(TOption::UDAuctionPoint), 0, TCustomFieldsForm::kAuctionPointMax);
    m_auctionPoint->setSingleStep(TCustomFieldsForm::kAuctionPointStep);
    m_auctionPoint->setSuffix(u"%"_s);
    place(u"返点比例"_s, m_auctionPoint);
    // Row kRowsPerColumn, just below the last row a column can hold, takes the extra height.
    grid->setRowStretch(kRowsPerColumn, 1);
    // Fills the cities and sets the enabled states once for the initial choices, since no signal
    // has run yet.
    FillCities(m_province->currentText());
    FollowChoices();
    return group;
}

// Keeps a range row consistent with its first operator. The second operator list is rebuilt only
// when it differs from the one for op1, with its signals blocked. Its old index is kept but
// clamped: index 2 in a new two-item list becomes 1, and an empty list shows no item.
void TSetDetailFrm::FollowRange(TRangeRow& row)
{
    const int op1 = row.op1->currentIndex();
    // The second operator looks the other way from the first; its choice is kept by index.
    const QStringList choices = TRangeForm::SecondOperatorChoices(op1);
    QStringList shownChoices;
    for (int i = 0; i < row.op2->count(); ++i)
        shownChoices << row.op2->itemText(i);
    if (shownChoices != choices) {
        const int op2 = row.op2->currentIndex();
        const QSignalBlocker blocker(row.op2);
        row.op2->clear();
        row.op2->addItems(choices);
        row.op2->setCurrentIndex(choices.isEmpty() ? -1
                                                   : std::clamp(op2, 0, int(choices.size()) - 1));
    }
    TRangeRowForm shown;
    shown.op1 = op1;
    shown.join = row.join->currentIndex();
    // Exactly one pair of value controls exists per row, so a null line edit means the date-time
    // editors are used.
    QWidget* first = row.first ? static_cast<QWidget*>(row.first) : row.firstTime;
    QWidget* second = row.second ? static_cast<QWidget*>(row.second) : row.secondTime;
    // The first value is shown only when the first operator is past its first item. Join, second
    // operator and second value follow the form's rules for op1 and join.
    first->setVisible(op1 > 0);
    row.join->setVisible(shown.ShowsJoin());
    row.op2->setVisible(shown.ShowsSecond());
    second->setVisible(shown.ShowsSecond());
}

// The current city text is taken before clearing and selected again when the new list holds it;
// otherwise the first item is selected. A province with no cities gets a single placeholder item,
// so the combo is never empty. Signals are blocked while the list changes.
void TSetDetailFrm::FillCities(const QString& province)
{
    const QString kept = m_city->currentText();
    const QSignalBlocker blocker(m_city);
    m_city->clear();
    const QStringList cities = TCustomFieldsForm::Cities(province);
    m_city->addItems(cities.isEmpty() ? QStringList{u"源数据"_s} : cities);
    const int index = m_city->findText(kept);
    m_city->setCurrentIndex(index >= 0 ? index : 0);
}

void TSetDetailFrm::FollowChoices()
{
    // The enabled states come from the form built from the current controls, so they match what
    // would be saved.
    const TCustomFieldsForm form = Form();
    for (QLineEdit* fee : {m_postalCost, m_expressCost, m_emsCost}) {
        if (fee)
            fee->setEnabled(form.FeesApply());
    }
    if (m_approveTime)
        m_approveTime->setEnabled(form.ApproveTimeApplies());
    // The custom item and sale property quantities are editable only when their choice is at index
    // 1.
    if (m_babyNumber)
        m_babyNumber->setEnabled(form.choices.at(TOption::UDBabyNumberSel) == 1);
    if (m_saleNumber)
        m_saleNumber->setEnabled(form.choices.at(TOption::UDSaleNumberSel) == 1);
}

// Starts from the last shown form, so values without a control here keep what ShowValues loaded.
// The ranges are rebuilt entirely from the rows.
TCustomFieldsForm TSetDetailFrm::Form() const
{
    TCustomFieldsForm form = m_shown;
    form.ranges.clear();
    for (const TRangeRow& row : m_ranges) {
        TRangeRowForm read;
        read.filter = row.filter;
        read.op1 = row.op1->currentIndex();
        read.join = row.join->currentIndex();
        // An unselected second operator is read as 0.
        read.op2 = std::max(0, row.op2->currentIndex());
        if (row.first) {
            read.first = row.first->text();
            read.second = row.second->text();
        } else {
            read.firstTime = row.firstTime->dateTime();
            read.secondTime = row.secondTime->dateTime();
        }
        form.ranges.push_back(read);
    }
    if (m_freightFree)
        form.freightFree = m_freightFree->currentIndex();
    // A choice the list cannot show stays as it was stored.
    for (const auto& [option, combo] : m_choices) {
        if (combo->currentIndex() >= 0)
            form.choices[option] = combo->currentIndex();
    }
    if (m_province) {
        // Province index 0 is stored as an empty province, and an empty province also clears the
        // city.
        form.province = m_province->currentIndex() > 0 ? m_province->currentText() : QString();
        form.city = form.province.isEmpty() ? QString() : m_city->currentText();
    }
    if (m_postalCost) {
        form.postalCost = m_postalCost->text();
        form.expressCost = m_expressCost->text();
        form.emsCost = m_emsCost->text();
    }
    if (m_approveTime)
        form.approveTime = m_approveTime->dateTime();
    if (m_babyNumber)
        form.babyNumber = m_babyNumber->text();
    if (m_saleNumber)
        form.saleNumber = m_saleNumber->text();
    if (m_auctionPoint)
        form.auctionPoint = m_auctionPoint->value();
    return form;
}

// m_shown keeps the loaded form for Form(). Only as many range rows are shown as both the window
// and the form have.
void TSetDetailFrm::ShowValues(const TSettings& settings)
{
    m_shown = TCustomFieldsForm::Load(settings);
    for (std::size_t i = 0; i < m_ranges.size() && i < m_shown.ranges.size(); ++i) {
        TRangeRow& row = m_ranges[i];
        const TRangeRowForm& values = m_shown.ranges[i];
        // The order matters: op1 and join first, then FollowRange rebuilds the second operator
        // list for op1, and only then is op2 chosen from that list.
        ShowChoice(row.op1, values.op1);
        ShowChoice(row.join, values.join);
        FollowRange(row);
        ShowChoice(row.op2, values.op2);
        if (row.first) {
            row.first->setText(values.first);
            row.second->setText(values.second);
        } else {
            row.firstTime->setDateTime(values.firstTime);
            row.secondTime->setDateTime(values.secondTime);
        }
    }
    ShowChoice(m_freightFree, m_shown.freightFree);
    // A stored choice outside a combo's list shows no item, and Form then keeps the stored value.
    for (const auto& [option, combo] : m_choices)
        ShowChoice(combo, m_shown.choices.at(option));
    // A place the list does not name (typed in the settings file, or an older spelling) is
    // shown as an item of its own, so that saving the window keeps it.
    const auto showPlace = [](QComboBox* combo, const QString& place) {
        // An empty place selects index 0. A missing place is appended and selected.
        int index = place.isEmpty() ? 0 : combo->findText(place);
        if (index < 0) {
            combo->addItem(place);
            index = combo->count() - 1;
        }
        combo->setCurrentIndex(index);
    };
    {
        // The province's signal is blocked so that FillCities runs once, explicitly, after the
        // province is set.
        const QSignalBlocker blocker(m_province);
        showPlace(m_province, m_shown.province);
    }
    FillCities(m_province->currentText());
    // With no stored province the city is left as FillCities chose it, and Form stores no city.
    if (!m_shown.province.isEmpty())
        showPlace(m_city, m_shown.city);
    m_postalCost->setText(m_shown.postalCost);
    m_expressCost->setText(m_shown.expressCost);
    m_emsCost->setText(m_shown.emsCost);
    m_approveTime->setDateTime(m_shown.approveTime);
    m_babyNumber->setText(m_shown.babyNumber);
    m_saleNumber->setText(m_shown.saleNumber);
    m_auctionPoint->setValue(m_shown.auctionPoint);
    // Run last, since the enabled states depend on every choice shown above, and no signal fires
    // for choices that did not change.
    FollowChoices();
}

TStatus TSetDetailFrm::ReadValues(TSettings& settings)
{
    // Saves the form built from the controls on top of the shown form.
    return Form().Save(settings);
}

// ----- added columns -----

TAddDetailFrm::TAddDetailFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, TAddFieldsForm::WindowCaption(), {TSection::AddDEFINE}, {}, parent)
{
    auto* grid = new QGridLayout;
    int line = 0;
    // One captioned choice per added column field, each combo named by its option's settings key.
    for (const TOverrideField& field : TAddFieldsForm::Fields()) {
        QComboBox* combo = MakeCombo(this, KeyName(field.option), field.items);
        m_choices.emplace_back(field.option, combo);
        grid->addWidget(new QLabel(field.caption, this), line, 0);
        grid->addWidget(combo, line, 1);
        ++line;
    }
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(MakeButtonRow());
}

void TAddDetailFrm::ShowValues(const TSettings& settings)
{
    // A stored choice outside a combo's list shows no item.
    const TAddFieldsForm form = TAddFieldsForm::Load(settings);
    for (const auto& [option, combo] : m_choices)
        ShowChoice(combo, form.choices.at(option));
}

TStatus TAddDetailFrm::ReadValues(TSettings& settings)
{
    // The form is loaded from the settings first, so unselected combos, at index -1, leave their
    // stored choices unchanged.
    TAddFieldsForm form = TAddFieldsForm::Load(settings);
    for (const auto& [option, combo] : m_choices) {
        if (combo->currentIndex() >= 0)
            form.choices[option] = combo->currentIndex();
    }
    return form.Save(settings);
}

// ----- registration -----

void AddRuleWindows(TOptionWindows& windows)
{
    // Wraps each maker in a factory returning the base type and adds it under a name. The names
    // are the button names the options page uses, or the window names the custom fields window
    // opens.
    const auto add = [&windows](const QString& name, auto make) {
        windows.Add(name, [make](const TWindowContext& context, QWidget* parent) -> TOptionWindow* {
            return make(context, parent);
        });
    };
    // Button7 and PriceBtn open the item price and SKU price rules; Button6 and NumberBtn open the
    // item quantity and SKU quantity rules.
    add(u"Button7"_s,
        [](const TWindowContext& c, QWidget* p) { return new TEditPriceFrm(c, false, p); });
    add(u"PriceBtn"_s,
        [](const TWindowContext& c, QWidget* p) { return new TEditPriceFrm(c, true, p); });
    add(u"Button6"_s,
        [](const TWindowContext& c, QWidget* p) { return new TEditNumFrm(c, false, p); });
    add(u"NumberBtn"_s,
        [](const TWindowContext& c, QWidget* p) { return new TEditNumFrm(c, true, p); });
    add(u"Button2"_s,
        [](const TWindowContext& c, QWidget* p) { return new TPriceOptionFrm(c, p); });
    add(u"Button3"_s, [](const TWindowContext& c, QWidget* p) { return new TSetDetailFrm(c, p); });
    add(u"Button4"_s, [](const TWindowContext& c, QWidget* p) { return new TAddDetailFrm(c, p); });
    add(kNotDownTitleWindow.toString(),
        [](const TWindowContext& c, QWidget* p) { return new TNotDownTitleFrm(c, p); });
    add(kDownNickWindow.toString(),
        [](const TWindowContext& c, QWidget* p) { return new TDownNickFrm(c, p); });
    add(kNotDownNickWindow.toString(),
        [](const TWindowContext& c, QWidget* p) { return new TNotDownNickFrm(c, p); });
    add(kTitleOrderWindow.toString(),
        [](const TWindowContext& c, QWidget* p) { return new TTitleOrderOptionFrm(c, p); });
    // The three title replacement windows share one class and differ only in the table they edit.
    add(kRenameItemTitleWindow.toString(), [](const TWindowContext& c, QWidget* p) {
        return new TRenameTitleFrm(c, TPairList::ItemTitle, p);
    });
    add(kRenameFolderTitleWindow.toString(), [](const TWindowContext& c, QWidget* p) {
        return new TRenameTitleFrm(c, TPairList::FolderTitle, p);
    });
    add(kRenameFolderTitleWapWindow.toString(), [](const TWindowContext& c, QWidget* p) {
        return new TRenameTitleFrm(c, TPairList::FolderTitleWireless, p);
    });
}

} // namespace shopharvest
