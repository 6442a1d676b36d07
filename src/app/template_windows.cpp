/*
 * Builds the modal editor of one description template and the window listing all templates. The
 * editor makes one stacked page per edit mode, each with a text box per template list and check
 * boxes for that list's switches, and the mode combo picks the page. Edit loads a stored template
 * into the widgets, ReadForm builds the edited values on top of that stored template, and Save
 * hands them to the callback the list supplied, closing only when the callback returns a template.
 * The list window owns the template store, rebuilds its rows from it after every change, and emits
 * Saved whenever the store or the template-naming setting may have changed.
 */
#include "app/template_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/option_registry.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "jobs/desc_template_store.h"
#include "jobs/frontend.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// A text box is named after its file ("PT1ReplaceList.txt" -> "PT1ReplaceList").
QString MemoName(TTemplateList list)
{
    QString name = TemplateListFileName(list);
    // chop(4) drops the last four characters whatever they are, so the name loses its ending only
    // if the file name ends in a four-character suffix such as ".txt".
    name.chop(4);
    return name;
}

// Template texts keep their lines joined by CR LF; a text box shows plain line breaks.
QString ShownText(QString text)
{
    // The argument is a copy, so only the shown text changes; a lone CR is left as it is. ReadForm
    // reads the box back with plain line breaks.
    return text.replace(u"\r\n"_s, u"\n"_s);
}

QPushButton* AddButton(QHBoxLayout* row, QWidget* parent, const QString& caption,
                       const QString& name)
{
    // The button is a child of parent (the row widget), so deleting the row deletes its buttons
    // too.
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    row->addWidget(button);
    return button;
}

} // namespace

// --- The editor ---------------------------------------------------------------------------

TEditDescFrm::TEditDescFrm(TFrontend& frontend, QWidget* parent)
    : QDialog(parent), m_frontend(frontend), m_mode(new QComboBox(this)),
      m_pages(new QStackedWidget(this))
{
    setObjectName(u"EditDescFrm"_s);
    setWindowTitle(TDescTemplateForm::Caption());
    setModal(true);

    m_mode->setObjectName(u"cbbDescEditMode"_s);
    m_mode->addItems(TDescTemplateForm::ModeItems());
    m_pages->setObjectName(u"pgcEdit"_s);

    // Pages are added in mode order, so a page's index in m_pages equals its mode number; the
    // combo's index is passed straight to setCurrentIndex, which relies on this.
    for (int mode = 0; mode < kDescEditModeCount; ++mode) {
        auto* page = new QWidget(m_pages);
        auto* pageLayout = new QVBoxLayout(page);
        for (const TDescTextDef& text :
             TDescTemplateForm::Texts(static_cast<TDescEditMode>(mode))) {
            pageLayout->addWidget(new QLabel(text.Caption(), page));
            auto* memo = new QPlainTextEdit(page);
            memo->setObjectName(MemoName(text.list));
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            // The filter records the box on each FocusIn, which InsertToken uses to find where a
            // token goes.
            memo->installEventFilter(this);
            // ShowForm and ReadForm read every slot of m_memos, so each template list is expected
            // on some page; a list shown on two pages keeps only the box made last.
            m_memos[static_cast<int>(text.list)] = memo;
            pageLayout->addWidget(memo, 1);
            const auto switches = TDescTemplateForm::Switches(text.switches);
            if (switches.empty())
                continue;
            auto* switchRow = new QHBoxLayout;
            for (const TDescSwitchDef& def : switches) {
                auto* box = new QCheckBox(def.Caption(), page);
                box->setObjectName(OptionDef(def.option).Key().toString());
                switchRow->addWidget(box);
                // Each box keeps its switch set and bit, so ShowForm and ReadForm can map it to
                // one flag of one set.
                m_switches.push_back({text.switches, def.flag, box});
            }
            switchRow->addStretch(1);
            pageLayout->addLayout(switchRow);
        }
        m_pages->addWidget(page);
    }
    connect(m_mode, &QComboBox::currentIndexChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // The labels take no focus, so the text box keeps its caret while one is clicked.
    auto* tokenRow = new QHBoxLayout;
    // Labels are numbered from 1: TokenLabel1, TokenLabel2, and so on.
    const QStringList tokens = TDescTemplateForm::Tokens();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        auto* label = new QLabel(tokens[i], this);
        label->setObjectName(u"TokenLabel%1"_s.arg(i + 1));
        label->setStyleSheet(u"color: #0000ff;"_s);
        label->setCursor(Qt::PointingHandCursor);
        // The filter turns a left click on a label into InsertToken with the label's text.
        label->installEventFilter(this);
        tokenRow->addWidget(label);
    }
    tokenRow->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* reset = new QPushButton(TDescTemplateForm::ResetButton(), this);
    reset->setObjectName(u"btnReset"_s);
    auto* save = new QPushButton(u"&S保  存"_s, this);
    save->setObjectName(u"btnSave"_s);
    save->setDefault(true);
    auto* exit = new QPushButton(u"&T退  出"_s, this);
    exit->setObjectName(u"btnExit"_s);
    buttons->addWidget(reset);
    buttons->addWidget(save);
    buttons->addWidget(exit);
    // Reset reloads m_stored, the template last given to Edit or accepted by Save, and discards
    // unsaved edits.
    connect(reset, &QPushButton::clicked, this,
            [this] { ShowForm(TDescTemplateForm::Load(m_stored)); });
    connect(save, &QPushButton::clicked, this, &TEditDescFrm::Save);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_mode);
    layout->addWidget(m_pages, 1);
    layout->addLayout(tokenRow);
    layout->addLayout(buttons);
    resize(640, 520);
}

void TEditDescFrm::Edit(const TDescTemplate& stored, TStoreTemplate store)
{
    // m_stored must be set before ShowForm because the form is loaded from it; clearing m_lastMemo
    // makes a token go to the page's first box until the user focuses one.
    m_stored = stored;
    m_store = std::move(store);
    m_lastMemo = nullptr;
    ShowForm(TDescTemplateForm::Load(m_stored));
}

void TEditDescFrm::ShowForm(const TDescTemplateForm& form)
{
    const int mode = static_cast<int>(form.values.mode);
    // A mode beyond the pages falls back to the first page.
    m_mode->setCurrentIndex(mode < kDescEditModeCount ? mode : 0);
    for (int i = 0; i < kTemplateListCount; ++i)
        m_memos[i]->setPlainText(ShownText(form.values.texts[i]));
    for (const TSwitchBox& s : m_switches)
        s.box->setChecked((form.Flags(s.set) & s.flag) != 0);
}

TDescTemplateForm TEditDescFrm::ReadForm() const
{
    // Starting from the stored template keeps any value the widgets do not show; only mode, texts
    // and switch bits are overwritten.
    TDescTemplateForm form = TDescTemplateForm::Load(m_stored);
    form.values.mode = static_cast<TDescEditMode>(m_mode->currentIndex());
    for (int i = 0; i < kTemplateListCount; ++i)
        form.values.texts[i] = m_memos[i]->toPlainText();
    for (const TSwitchBox& s : m_switches) {
        const TFuzzyFlags flags = form.Flags(s.set);
        // Only this box's bit changes: flags 0b101 with flag 0b010 give 0b111 when checked and
        // stay 0b101 when not.
        form.SetFlags(s.set, s.box->isChecked() ? flags | s.flag : flags & ~s.flag);
    }
    return form;
}

void TEditDescFrm::Save()
{
    // Without a callback, Save does nothing and the dialog stays open.
    if (!m_store)
        return;
    const TResult<TDescTemplate> stored = m_store(ReadForm().values);
    // On a refusal the reason is shown and the dialog stays open with the edited values.
    if (!stored) {
        m_frontend.Inform(stored.ErrorText());
        return;
    }
    // The template the callback returned becomes m_stored, so a later Reset shows the saved
    // version.
    m_stored = stored.Value();
    accept();
}

void TEditDescFrm::InsertToken(const QString& token)
{
    QWidget* page = m_pages->currentWidget();
    // The QPointer is null once its box is gone, and isAncestorOf limits it to the shown page;
    // otherwise the first text box on the page (searched recursively) is used.
    QPlainTextEdit* memo = m_lastMemo && page->isAncestorOf(m_lastMemo)
                               ? m_lastMemo.data()
                               : page->findChild<QPlainTextEdit*>();
    if (!memo)
        return;
    // The token goes in at the caret, replacing any selection; focus returns to the box so typing
    // goes on there.
    memo->insertPlainText(token);
    memo->setFocus(Qt::OtherFocusReason);
}

bool TEditDescFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Only text boxes are recorded; the labels also have this filter but fail the cast.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(watched))
            m_lastMemo = memo;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // A click is a release over the label it started on.
        auto* label = qobject_cast<QLabel*>(watched);
        // The event type checked above means this is a mouse event.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is in the label's own coordinates, so a press that is dragged off the label
        // inserts nothing.
        if (label && mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint()))
            InsertToken(label->text());
    }
    // The event is never swallowed here: the watched widget still gets it.
    return QDialog::eventFilter(watched, event);
}

// --- The list -----------------------------------------------------------------------------

TBatchEditDescFrm::TBatchEditDescFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, TDescTemplateListForm::Caption(), {}, {}, parent),
      m_store(std::make_unique<TDescTemplateStore>(context.settingsFile, context.settings)),
      m_rows(new QWidget), m_rowLayout(new QVBoxLayout(m_rows)),
      m_editor(new TEditDescFrm(context.frontend, this))
{
    m_rows->setObjectName(u"TemplateRows"_s);
    // The stretch is added first, and rows are inserted before it, so it stays below the last row.
    m_rowLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    // The rows widget follows the scroll area's width.
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_rows);

    auto* add = new QPushButton(TDescTemplateListForm::AddButton(), this);
    add->setObjectName(u"btnAdd"_s);
    // An empty folder tells OpenEditor to make a new template.
    connect(add, &QPushButton::clicked, this, [this] { OpenEditor({}); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addStretch(1);
    auto* exit = new QPushButton(u"&T退  出"_s, this);
    exit->setObjectName(u"btnExit"_s);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    resize(560, 420);
}

// Defined here, where TDescTemplateStore is a complete type, which destroying the unique_ptr
// needs.
TBatchEditDescFrm::~TBatchEditDescFrm() = default;

void TBatchEditDescFrm::ShowValues(const TSettings&)
{
    // The command line may have changed the list since it was last shown: the entry naming
    // the templates is read from the file first.
    TSettings read = Context().settings;
    // Only this section is loaded, into a copy, so the other settings in memory are not touched.
    const TSection sections[] = {TSection::DESCBATCHEDIT};
    if (const TConfigResult<> loaded = Context().settingsFile.Load(read, sections); !loaded) {
        // A failed read leaves the setting as it was; the templates are still loaded and shown.
        Frontend().Inform(loaded.ErrorText());
    } else if (read.Text(TOption::DescEditTemID) !=
               Context().settings.Text(TOption::DescEditTemID)) {
        // The shared settings change, and Saved is emitted, only when the file's value differs.
        Context().settings.SetText(TOption::DescEditTemID, read.Text(TOption::DescEditTemID));
        emit Saved();
    }
    const QStringList warnings = m_store->Load();
    // All warnings of the load are shown in one message, one per line.
    if (!warnings.isEmpty())
        Frontend().Inform(warnings.join(u'\n'));
    ShowRows();
}

TStatus TBatchEditDescFrm::ReadValues(TSettings&)
{
    // Success always: every change was kept when it was made.
    return {}; // nothing waits for a save button here
}

void TBatchEditDescFrm::ShowRows()
{
    // A row's button may be the one being handled: the old rows leave the window now and are
    // deleted once the handler has returned.
    for (QWidget* row : m_rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Taking the row out of m_rows now keeps it out of the next findChildren and the layout;
        // the stretch is a layout item, not a widget, so it is never removed here.
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    int at = 0;
    for (const TDescTemplate& t : m_store->Templates()) {
        auto* row = new QWidget(m_rows);
        // The row's object name is its template's folder.
        row->setObjectName(t.folder);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        QPushButton* caption = AddButton(rowLayout, row, t.caption, u"btnCaption"_s);
        caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QPushButton* edit =
            AddButton(rowLayout, row, TDescTemplateListForm::EditButton(), u"btnEdit"_s);
        QPushButton* remove =
            AddButton(rowLayout, row, TDescTemplateListForm::DeleteButton(), u"btnDelete"_s);
        QPushButton* down =
            AddButton(rowLayout, row, TDescTemplateListForm::DownButton(), u"btnDown"_s);
        QPushButton* up = AddButton(rowLayout, row, TDescTemplateListForm::UpButton(), u"btnUp"_s);
        // Each lambda holds its own copy of the folder, so the store may change its templates
        // later without affecting the buttons.
        const QString folder = t.folder;
        connect(caption, &QPushButton::clicked, this, [this, folder] { OpenEditor(folder); });
        connect(edit, &QPushButton::clicked, this, [this, folder] { OpenEditor(folder); });
        connect(remove, &QPushButton::clicked, this,
                [this, folder] { Changed(m_store->Delete(folder)); });
        connect(down, &QPushButton::clicked, this,
                [this, folder] { Changed(m_store->MoveDown(folder)); });
        connect(up, &QPushButton::clicked, this,
                [this, folder] { Changed(m_store->MoveUp(folder)); });
        // Rows go in one after another ahead of the stretch: at is 0, 1, 2 for three templates.
        m_rowLayout->insertWidget(at++, row);
    }
}

void TBatchEditDescFrm::OpenEditor(const QString& folder)
{
    const bool isNew = folder.isEmpty();
    const TDescTemplate* stored = isNew ? nullptr : m_store->Find(folder);
    // A folder the store no longer has opens nothing.
    if (!isNew && !stored)
        return;
    // A new template is stored only when its editor saves it: cancelling leaves nothing behind.
    m_editor->Edit(isNew ? TDescTemplate{} : *stored, [this, isNew](const TDescTemplate& edited) {
        // Rows are rebuilt and Saved emitted only when the store keeps the template; the result
        // goes back to the editor, which stays open on a failure.
        TResult<TDescTemplate> kept = isNew ? m_store->Add(edited) : m_store->Edit(edited);
        if (kept) {
            ShowRows();
            emit Saved();
        }
        return kept;
    });
    // open() shows the editor window-modal and returns at once; the callback runs later, when Save
    // is pressed.
    m_editor->open();
}

void TBatchEditDescFrm::Changed(const TStatus& status)
{
    // The error is shown, yet the rows are still rebuilt and Saved still emitted.
    if (!status)
        Frontend().Inform(status.ErrorText());
    // Even a failed change may have kept some of it (a deleted template whose folder stayed).
    ShowRows();
    emit Saved();
}

void AddTemplateWindows(TOptionWindows& windows)
{
    // The factory makes a new list window each time it is called.
    windows.Add(u"EditDescBtn"_s, [](const TWindowContext& context, QWidget* parent) {
        return new TBatchEditDescFrm(context, parent);
    });
}

} // namespace shopharvest
