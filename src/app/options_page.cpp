/*
 * Builds one control for every registry option, placing each in a group box on a scrolling tab, or
 * in a hidden panel, and adds the buttons that open option windows owned elsewhere; those buttons
 * stay hidden until an opener is set. LoadFromSettings copies the settings into the controls with
 * m_loading set, so showing values marks nothing. Each later user change marks its option in
 * m_touched, sets the changed flag once SetReady(true) was called, and reruns ApplyDependents,
 * which enables or disables controls by object name. Save writes only the touched, editable
 * controls back into the settings before the file is written; Restore reloads every control after
 * the defaults come back.
 */
#include "app/options_page.h"

#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/options_layout.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "jobs/frontend.h"
#include "support/messages.h"
#include "support/money.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// Texts used by ConfirmLeave, by the row under the LapseTime control and by the label before the
// test button.
constexpr QStringView kLeaveQuestionText = u"选项已经有更改，是否先保存再跳转？";
constexpr QStringView kLapseWarningText = u"时间为0将不给出提示，立即执行，请小心使用！";
constexpr QStringView kAppTestLabelText = u"设置好App参数，请测试下是否通过：";

// An edit that follows the number-edit rule: the numeric options and the text options that
// hold a whole number or nothing (a proxy port).
bool IsNumberEdit(const TOptionDef& def, const TOptionLook& look)
{
    // A combo box is never a number edit, even for a numeric option, because its stored value is
    // the item index.
    if (!look.items.isEmpty())
        return false;
    return def.IsNumeric() || (def.type == TOptionType::Text && def.range.IsBounded());
}

// Options the page shows but does not edit: those only read from the file, those of a
// description-editing template (kept in the template's own file) and those another control
// of the main window edits.
bool IsEditable(const TOptionDef& def, const TOptionLook& look)
{
    // A control failing any of the three tests is built disabled, and ReadChangedControls skips
    // it, so the page never writes its setting.
    return !def.IsReadOnly() && SectionDef(def.section).scope == TSectionScope::Main &&
           !look.IsElsewhere();
}

// The option's slot in m_controls and m_touched, so every option's enum value must lie inside both
// arrays.
int Index(TOption option)
{
    return static_cast<int>(option);
}

// Warnings first, each on its line, then the message.
QString WithWarnings(const QStringList& warnings, const QString& text)
{
    if (warnings.isEmpty())
        return text;
    // Warnings {"A","B"} with text "T" give "A\r\nB\r\n\r\nT".
    return warnings.join(u"\r\n"_s) + u"\r\n\r\n"_s + text;
}

} // namespace

TOptionsPage::TOptionsPage(TSettings& settings, const TSettingsFile* file, TFrontend& frontend,
                           QWidget* parent)
    : QWidget(parent), m_settings(settings), m_file(file), m_frontend(frontend)
{
    setObjectName(u"OptionsPage"_s);
    // BuildPage must run first: LoadFromSettings reaches each control through ControlFor, and the
    // array is only filled while the controls are built.
    BuildPage();
    LoadFromSettings();
}

void TOptionsPage::BuildPage()
{
    auto* pageLayout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(u"OptionsTabs"_s);
    pageLayout->addWidget(tabs, 1);

    QHash<QString, QVBoxLayout*> tabLayouts;
    QHash<QString, QFormLayout*> groups;
    // Tabs are made on first use, so their order follows the first option, or button group, that
    // names each tab; each tab's column ends in a stretch.
    auto tabLayout = [&](const QString& tab) {
        if (QVBoxLayout* layout = tabLayouts.value(tab))
            return layout;
        auto* scroll = new QScrollArea(tabs);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget(scroll);
        auto* layout = new QVBoxLayout(content);
        layout->addStretch(1);
        scroll->setWidget(content);
        tabs->addTab(scroll, tab);
        tabLayouts.insert(tab, layout);
        return layout;
    };
    auto groupForm = [&](const QString& tab, const QString& group) {
        // Boxes are keyed by group caption alone, so two tabs that name the same group share one
        // box, placed on the tab that asked first.
        if (QFormLayout* form = groups.value(group))
            return form;
        QVBoxLayout* layout = tabLayout(tab);
        auto* box = new QGroupBox(group, layout->parentWidget());
        auto* form = new QFormLayout(box);
        // Inserting before the last item keeps the stretch at the bottom, so the boxes stay packed
        // at the top.
        layout->insertWidget(layout->count() - 1, box); // before the stretch
        groups.insert(group, form);
        return form;
    };

    // The hidden controls only carry their settings.
    m_logPanel = new QWidget(this);
    // The panel stays hidden; ApplyDependents still toggles two of its rows.
    m_logPanel->setObjectName(u"HiddenOptionsPanel"_s);
    auto* hiddenForm = new QFormLayout(m_logPanel);
    pageLayout->addWidget(m_logPanel);
    m_logPanel->hide();

    for (const TOptionDef& def : AllOptions()) {
        const TOptionLook look = OptionLook(def);
        QWidget* control = MakeControl(def);
        QFormLayout* form = look.IsHidden() ? hiddenForm : groupForm(look.tab, look.group);
        // A check box shows its own caption, so it gets no label; any other control gets a buddy
        // label named after it plus "Lbl". m_labels records that label so SetEnabledWithLabel dims
        // both together.
        if (qobject_cast<QCheckBox*>(control)) {
            form->addRow(control);
        } else {
            auto* label = new QLabel(look.caption, control->parentWidget());
            label->setObjectName(look.control + u"Lbl"_s);
            label->setBuddy(control);
            form->addRow(label, control);
            m_labels.insert(control, label);
        }
        control->setEnabled(IsEditable(def, look));
        // The warning goes in the row right after the lapse control and is named in m_named, so a
        // dependency rule can enable it with that control.
        if (def.id == TOption::LapseTime) {
            auto* warning = new QLabel(kLapseWarningText.toString());
            warning->setObjectName(u"LapseWarnLbl"_s);
            warning->setWordWrap(true);
            form->addRow(warning);
            m_named.insert(warning->objectName(), warning);
        }
        // The test row is added hidden, and connectNotify shows it only once something connects to
        // AppKeyTestRequested.
        if (def.id == TOption::App_Secret) {
            m_testButton = new QPushButton(u"&T测 试"_s);
            m_testButton->setObjectName(u"TestBtn"_s);
            form->addRow(kAppTestLabelText.toString(), m_testButton);
            form->setRowVisible(m_testButton, false);
            m_labels.insert(m_testButton, form->labelForField(m_testButton));
            m_named.insert(m_testButton->objectName(), m_testButton);
            // m_testing keeps the button disabled through ApplyDependents until AppKeyTestFinished
            // clears it. The casts require App_Key and App_Secret to be line edits.
            connect(m_testButton, &QPushButton::clicked, this, [this] {
                m_testing = true;
                ApplyDependents();
                const QString key = qobject_cast<QLineEdit*>(ControlFor(TOption::App_Key))->text();
                const QString secret =
                    qobject_cast<QLineEdit*>(ControlFor(TOption::App_Secret))->text();
                emit AppKeyTestRequested(key.trimmed(), secret.trimmed());
            });
        }
    }

    // Every button row starts hidden. The click looks up its opener by name at click time, so once
    // an opener is removed the click does nothing.
    for (const TOptionButton& entry : OptionButtons()) {
        const QString group = QString::fromUtf16(entry.group);
        QFormLayout* form = groupForm(u"其它选项"_s, group);
        auto* button = new QPushButton(QString::fromUtf16(entry.caption));
        button->setObjectName(entry.Name());
        if (entry.labelName) {
            auto* label = new QLabel(QString::fromUtf16(entry.labelText));
            label->setObjectName(QString::fromUtf16(entry.labelName));
            form->addRow(label, button);
            m_named.insert(label->objectName(), label);
        } else {
            form->addRow(button);
        }
        form->setRowVisible(button, false);
        m_named.insert(button->objectName(), button);
        const QString name = entry.Name();
        connect(button, &QPushButton::clicked, this, [this, name] {
            if (const std::function<void()> open = m_openers.value(name))
                open();
        });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* saveButton = new QPushButton(u"&S保 存"_s, this);
    saveButton->setObjectName(u"SaveBtn"_s);
    auto* restoreButton = new QPushButton(u"&R还 原"_s, this);
    restoreButton->setObjectName(u"RestoreBtn"_s);
    buttons->addWidget(saveButton);
    buttons->addWidget(restoreButton);
    pageLayout->addLayout(buttons);
    // The click result is dropped; Save reports through the frontend itself.
    connect(saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(restoreButton, &QPushButton::clicked, this, [this] { Restore(); });
}

QWidget* TOptionsPage::MakeControl(const TOptionDef& def)
{
    const TOptionLook look = OptionLook(def);
    const TOption id = def.id;
    QWidget* control = nullptr;
    // Bool and Set options become check boxes even when the look lists combo items. Otherwise
    // items make a combo box, then Date and Time get their edits, and everything else is a line
    // edit. Every control's change signal reaches OnControlChanged with its option.
    if (def.type == TOptionType::Bool || def.type == TOptionType::Set) {
        auto* box = new QCheckBox(look.caption);
        connect(box, &QCheckBox::toggled, this, [this, id] { OnControlChanged(id); });
        control = box;
    } else if (!look.items.isEmpty()) {
        auto* combo = new QComboBox;
        combo->addItems(look.items);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, id] { OnControlChanged(id); });
        control = combo;
    } else if (def.type == TOptionType::Date) {
        auto* edit = new QDateEdit;
        edit->setDisplayFormat(u"yyyy-MM-dd"_s);
        edit->setCalendarPopup(true);
        connect(edit, &QDateEdit::dateChanged, this, [this, id] { OnControlChanged(id); });
        control = edit;
    } else if (def.type == TOptionType::Time) {
        auto* edit = new QTimeEdit;
        edit->setDisplayFormat(u"HH:mm:ss"_s);
        connect(edit, &QTimeEdit::timeChanged, this, [this, id] { OnControlChanged(id); });
        control = edit;
    } else {
        auto* edit = new QLineEdit;
        if (def.IsSecret())
            edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::textChanged, this, [this, id] { OnControlChanged(id); });
        // Number edits are also normalized when typing ends, which can rewrite the text and fire
        // textChanged again.
        if (IsNumberEdit(def, look)) {
            connect(edit, &QLineEdit::editingFinished, this,
                    [this, id] { OnNumberEditFinished(id); });
        }
        control = edit;
    }
    control->setObjectName(look.control);
    control->setToolTip(OptionToolTip(def));
    m_controls[static_cast<std::size_t>(Index(id))] = control;
    m_named.insert(look.control, control);
    // It listens to clicked, not toggled, so values shown while loading do not carry over. The
    // replace box's setChecked fires its toggled signal, which marks the replace option as touched
    // too.
    if (id == TOption::DownLoadImage || id == TOption::DownLoadImage_Wap) {
        // A click on the download box takes the replace box along.
        const TOption replace =
            id == TOption::DownLoadImage ? TOption::ReplaceImage : TOption::ReplaceImage_Wap;
        connect(static_cast<QCheckBox*>(control), &QCheckBox::clicked, this,
                [this, replace](bool checked) {
                    static_cast<QCheckBox*>(ControlFor(replace))->setChecked(checked);
                });
    }
    return control;
}

QWidget* TOptionsPage::ControlFor(TOption option) const
{
    return m_controls[static_cast<std::size_t>(Index(option))];
}

// The branch follows the control's real class, so it always agrees with MakeControl. A combo box
// shows the stored Int as its index; line edits show Int as decimal, Real through FormatMoney and
// everything else as stored text.
void TOptionsPage::ShowControlValue(const TOptionDef& def)
{
    QWidget* control = ControlFor(def.id);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setChecked(m_settings.Bool(def.id));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setCurrentIndex(m_settings.Int(def.id));
    } else if (auto* dateEdit = qobject_cast<QDateEdit*>(control)) {
        dateEdit->setDate(m_settings.Date(def.id));
    } else if (auto* timeEdit = qobject_cast<QTimeEdit*>(control)) {
        timeEdit->setTime(m_settings.Time(def.id));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        switch (def.type) {
        case TOptionType::Int:
            edit->setText(QString::number(m_settings.Int(def.id)));
            break;
        case TOptionType::Real:
            edit->setText(FormatMoney(m_settings.Money(def.id)));
            break;
        default:
            edit->setText(m_settings.Text(def.id));
            break;
        }
    }
}

void TOptionsPage::LoadFromSettings()
{
    // m_loading makes OnControlChanged ignore the setters below, so nothing is touched or flagged.
    // The dependents are then worked out once, from the full set of values.
    m_loading = true;
    for (const TOptionDef& def : AllOptions())
        ShowControlValue(def);
    m_touched.fill(false);
    ApplyDependents();
    m_loading = false;
    m_changed = false;
}

// Only untouched controls are refreshed, so edits not yet saved survive. The earlier m_loading is
// restored so a call made during a load does not end it early. m_touched and the changed flag are
// left as they were.
void TOptionsPage::ShowSavedValues()
{
    const bool wasLoading = m_loading;
    m_loading = true;
    for (const TOptionDef& def : AllOptions()) {
        if (!m_touched[static_cast<std::size_t>(Index(def.id))])
            ShowControlValue(def);
    }
    ApplyDependents();
    m_loading = wasLoading;
}

void TOptionsPage::SetReady(bool ready)
{
    m_ready = ready;
}

// ChangedFlagSet is emitted only on the change from false to true, so a run of edits emits it
// once.
void TOptionsPage::SetFlag(bool changed)
{
    const bool wasChanged = m_changed;
    m_changed = changed;
    if (changed && !wasChanged)
        emit ChangedFlagSet();
}

void TOptionsPage::OnControlChanged(TOption option)
{
    if (m_loading)
        return;
    m_touched[static_cast<std::size_t>(Index(option))] = true;
    // Before SetReady(true) a change is still marked and will be saved, but it raises no flag.
    if (m_ready)
        SetFlag(true);
    ApplyDependents();
}

void TOptionsPage::OnNumberEditFinished(TOption option)
{
    const TOptionDef& def = OptionDef(option);
    auto* edit = static_cast<QLineEdit*>(ControlFor(option));
    // The default is given in file form, e.g. the text an Int default of 1 is written as, so an
    // emptied edit shows the same text the file would hold.
    const QString defaultText = FormatStoredValue(def, m_settings.DefaultValue(option));
    const QString normalized = NormalizedNumberText(def, edit->text(), defaultText);
    if (normalized != edit->text())
        edit->setText(normalized);

    // The first page never lies behind the last: the edit that was changed gives way.
    auto* start = static_cast<QLineEdit*>(ControlFor(TOption::StartPage));
    auto* end = static_cast<QLineEdit*>(ControlFor(TOption::EndPage));
    bool startRead = false;
    bool endRead = false;
    const int first = start->text().toInt(&startRead);
    const int last = end->text().toInt(&endRead);
    // Example: start 5 and end 3. Finishing EndPage sets end to 5; finishing StartPage sets start
    // to 3. Any other option leaves both alone, and so does an edit that does not read as a
    // number. Both options must be line edits.
    if (!startRead || !endRead || first <= last)
        return;
    if (option == TOption::EndPage)
        end->setText(start->text());
    else if (option == TOption::StartPage)
        start->setText(end->text());
}

bool TOptionsPage::IsChecked(const QString& name) const
{
    // An unknown name, or a control of another class, counts as unchecked; ComboIndex gives -1 in
    // that case. A rule that reads a missing control therefore sees it as off.
    const auto* box = qobject_cast<const QCheckBox*>(m_named.value(name));
    return box && box->isChecked();
}

int TOptionsPage::ComboIndex(const QString& name) const
{
    const auto* combo = qobject_cast<const QComboBox*>(m_named.value(name));
    return combo ? combo->currentIndex() : -1;
}

void TOptionsPage::SetEnabledWithLabel(const QString& name, bool enabled)
{
    QWidget* widget = m_named.value(name);
    if (!widget)
        return;
    widget->setEnabled(enabled);
    if (QWidget* label = m_labels.value(widget))
        label->setEnabled(enabled);
}

void TOptionsPage::ApplyDependents()
{
    // Index 0, no selection (-1) and a missing combo all count as no task.
    const bool task = ComboIndex(u"TaskCbb"_s) > 0;
    const bool descImages = IsChecked(u"Chk_DownLoadImage"_s);
    const bool wapImages = IsChecked(u"Chk_DownLoadImage_Wap"_s);
    const bool props = IsChecked(u"Chk_Props"_s);
    const bool saleProps = IsChecked(u"Chk_SaleProps"_s);
    const bool anyProps = props || saleProps;
    const bool tbInterface = anyProps && IsChecked(u"chk_TbInterface"_s);
    const bool propsFile = anyProps && IsChecked(u"chk_PropsFile"_s);
    const QComboBox* imageMode =
        qobject_cast<const QComboBox*>(m_named.value(u"DownLoadImageModeCbb"_s));
    // Any item except the last enables the main-image controls. With three items, indexes 0 and 1
    // enable them and 2 does not.
    const bool mainImages = imageMode && imageMode->currentIndex() >= 0 &&
                            imageMode->currentIndex() < imageMode->count() - 1;

    struct TRule
    {
        std::vector<QString> dependants;
        bool enabled;
    };
    // Names missing from m_named are skipped without notice. A name listed in two rules would take
    // the state of the later one.
    const TRule rules[] = {
        {{u"Chk_Lapse"_s, u"LapseTimeEdt"_s, u"LapseWarnLbl"_s}, task},
        {{u"btnSoundOption"_s}, IsChecked(u"chk_Soundtips"_s)},
        {{u"DownImageBtn"_s, u"DownImageOptionBtn"_s, u"SaveImageBtn"_s, u"RenameImageBtn"_s,
          u"Chk_ReplaceImage"_s, u"DescFailOptionlbl"_s, u"DescFailOptionBtn"_s},
         descImages},
        {{u"ReplaceOptionBtn"_s}, descImages && IsChecked(u"Chk_ReplaceImage"_s)},
        {{u"DownImageBtn_Wap"_s, u"DownImageOptionBtn_Wap"_s, u"SaveImageBtn_Wap"_s,
          u"RenameImageBtn_Wap"_s, u"Chk_ReplaceImage_Wap"_s, u"DescFailOptionlbl_Wap"_s,
          u"DescFailOptionBtn_Wap"_s},
         wapImages},
        {{u"ReplaceOptionBtn_Wap"_s}, wapImages && IsChecked(u"Chk_ReplaceImage_Wap"_s)},
        {{u"PropOptBtn"_s}, props},
        {{u"PriceBtn"_s, u"NumberBtn"_s, u"SaleOptbtn"_s, u"SalePropOptBtn"_s}, saleProps},
        {{u"chk_TbInterface"_s, u"chk_PropsFile"_s, u"TbInterfaceHelpLbl"_s, u"PropsFileHelpLbl"_s},
         anyProps},
        {{u"Edt_Key"_s, u"Edt_Secret"_s, u"bakBtn"_s, u"lbl_ApplyApp"_s}, tbInterface},
        {{u"TestBtn"_s}, tbInterface && !m_testing},
        {{u"PropsFileOptBtn"_s}, propsFile},
        {{u"ImageDirNameCbb"_s, u"LogoFailOptionBtn"_s, u"RenameTbiBtn"_s, u"LogoOrderOptionBtn"_s},
         mainImages},
    };
    for (const TRule& rule : rules) {
        for (const QString& name : rule.dependants)
            SetEnabledWithLabel(name, rule.enabled);
    }
    // "仅保留" shows how many lines are kept and whether every worker's lines count.
    const bool keepSome = ComboIndex(u"DownMessageCbb"_s) == 1;
    auto* hiddenForm = static_cast<QFormLayout*>(m_logPanel->layout());
    hiddenForm->setRowVisible(ControlFor(TOption::ClearMessForNum), keepSome);
    hiddenForm->setRowVisible(ControlFor(TOption::MessAll), keepSome);
}

void TOptionsPage::ReadChangedControls()
{
    // The number rule below may rewrite the edit being read; that is no new change.
    m_loading = true;
    for (const TOptionDef& def : AllOptions()) {
        const std::size_t index = static_cast<std::size_t>(Index(def.id));
        // Untouched options keep their stored values even when a control shows something else.
        if (!m_touched[index] || !IsEditable(def, OptionLook(def)))
            continue;
        QWidget* control = ControlFor(def.id);
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            m_settings.SetBool(def.id, box->isChecked());
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // With no selection the stored index stays as it was.
            if (combo->currentIndex() >= 0)
                m_settings.SetInt(def.id, combo->currentIndex());
        } else if (auto* dateEdit = qobject_cast<QDateEdit*>(control)) {
            m_settings.SetDate(def.id, dateEdit->date());
        } else if (auto* timeEdit = qobject_cast<QTimeEdit*>(control)) {
            m_settings.SetTime(def.id, timeEdit->time());
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            if (IsNumberEdit(def, OptionLook(def)))
                OnNumberEditFinished(def.id); // an edit still being typed follows the rule too
            switch (def.type) {
            case TOptionType::Int:
                // After normalization the text is expected to be a number. QString::toInt gives 0
                // for any text it cannot read, and an unreadable money text is stored as a default
                // TMoney.
                m_settings.SetInt(def.id, edit->text().toInt());
                break;
            case TOptionType::Real:
                m_settings.SetMoney(def.id, ParseMoney(edit->text()).value_or(TMoney{}));
                break;
            default:
                m_settings.SetText(def.id, edit->text());
                break;
            }
        }
    }
    // Marks are cleared so the next save writes only changes made after this one.
    m_touched.fill(false);
    m_loading = false;
}

bool TOptionsPage::Save()
{
    // The settings in memory take the edits even when there is no file or the write fails, and the
    // changed flag is cleared either way.
    ReadChangedControls();
    bool saved = false;
    QString text;
    if (!m_file) {
        text = kSaveSettingsFailedText + kSupportContact;
    } else {
        const TConfigResult<> result = m_file->Save(m_settings);
        saved = result.Ok();
        text = saved ? kSaveSettingsDoneText.toString()
                     : result.ErrorText() + u"\r\n"_s + kSaveSettingsFailedText + kSupportContact;
        text = WithWarnings(result.Warnings(), text);
    }
    SetFlag(false);
    m_frontend.Inform(text);
    return saved;
}

void TOptionsPage::Restore()
{
    // Any answer but Yes leaves everything as it was.
    if (m_frontend.Ask(kRestoreQuestionText.toString(), TQuestion::YesNo) != TAnswer::Yes)
        return;
    if (!m_file) {
        // Without a file the settings are not touched; only the flag is cleared.
        SetFlag(false);
        m_frontend.Inform(kRestoreFailedText + kSupportContact);
        return;
    }
    const TConfigResult<QString> result = m_file->RestoreDefaults(m_settings);
    // The controls show the settings again either way: the defaults, or, when the file could
    // not be moved, the settings as they were.
    LoadFromSettings();
    m_frontend.Inform(WithWarnings(result.Warnings(),
                                   result ? result.Value() : result.ErrorText() + kSupportContact));
}

void TOptionsPage::ConfirmLeave()
{
    // Answering No clears the flag but keeps the touched marks and edited controls, so a later
    // Save still writes those edits.
    if (!m_changed)
        return;
    if (m_frontend.Ask(kLeaveQuestionText.toString(), TQuestion::YesNo) == TAnswer::Yes)
        Save();
    else
        SetFlag(false);
}

bool TOptionsPage::SetWindowOpener(const QString& buttonName, std::function<void()> open)
{
    auto* button = qobject_cast<QPushButton*>(m_named.value(buttonName));
    // Gives false for unknown names, for widgets that are not push buttons and for the test
    // button, whose row connectNotify controls. Save and Restore are not in m_named, so they are
    // refused too.
    if (!button || button == m_testButton)
        return false;
    // An empty function removes the opener and hides the button's row; a real one stores it and
    // shows the row.
    const bool shown = static_cast<bool>(open);
    if (shown)
        m_openers.insert(buttonName, std::move(open));
    else
        m_openers.remove(buttonName);
    if (auto* form = qobject_cast<QFormLayout*>(button->parentWidget()->layout()))
        form->setRowVisible(button, shown);
    return true;
}

void TOptionsPage::AppKeyTestFinished()
{
    // Clearing m_testing lets the TestBtn rule enable the button again, provided the interface box
    // is still checked.
    m_testing = false;
    ApplyDependents();
}

void TOptionsPage::connectNotify(const QMetaMethod& signal)
{
    QWidget::connectNotify(signal);
    // The base class is told first. The test row is shown only when something connects to the test
    // request, so the page never offers a test that no one will answer.
    if (signal == QMetaMethod::fromSignal(&TOptionsPage::AppKeyTestRequested) && m_testButton) {
        if (auto* form = qobject_cast<QFormLayout*>(m_testButton->parentWidget()->layout()))
            form->setRowVisible(m_testButton, true);
    }
}

} // namespace shopharvest
