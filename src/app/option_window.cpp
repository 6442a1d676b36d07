/*
 * Base dialog for the option windows, their shared word-list editor, and the registry that builds
 * them by name. A window shown by the program rereads its own word lists and hands the shared
 * settings to the subclass's ShowValues. Save has ReadValues fill a copy, commits it only when the
 * read succeeds, writes sections and lists, then closes. TOptionWindows builds each window on
 * first request, caches it behind a QPointer and relays its Saved signal with the name.
 */
#include "app/option_window.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/export_actions.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "jobs/frontend.h"
#include "rules/rule_models.h"
#include "support/messages.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

// The context is copied, but its settings, file, frontend and file chooser are references, so
// every window edits the same objects, and they must outlive it.
TOptionWindow::TOptionWindow(const TWindowContext& context, const QString& caption,
                             std::vector<TSection> sections, std::vector<TWordList> ownLists,
                             QWidget* parent)
    : QDialog(parent), m_context(context), m_sections(std::move(sections)),
      m_ownLists(std::move(ownLists))
{
    setWindowTitle(caption);
    setModal(true);
}

TFrontend& TOptionWindow::Frontend() const
{
    return m_context.frontend;
}

QString TOptionWindow::NoteStyle()
{
    return u"color: #0000ff;"_s;
}

void TOptionWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring from minimized;
    // skipping them keeps unsaved edits in the controls.
    if (!event->spontaneous())
        LoadValues();
}

void TOptionWindow::LoadValues()
{
    // Lists kept on their own are read from their files: another window or the command line
    // may have changed them.
    bool loaded = true;
    // The loop continues after a failure, so every list still loads, and the user is told once for
    // all failures.
    for (const TWordList list : m_ownLists) {
        // A list that cannot be read is left as the settings hold it.
        if (!m_context.settingsFile.LoadList(list, m_context.settings))
            loaded = false;
    }
    if (!loaded)
        Frontend().Inform(kLoadSettingsFailedText.toString() + kSupportContact);
    // Runs even after a failed load, filling the controls from what the settings hold.
    ShowValues(m_context.settings);
}

bool TOptionWindow::Save()
{
    // ReadValues writes into a copy, so a rejected value leaves the program's settings untouched
    // even when other fields were already read.
    TSettings edited = m_context.settings;
    if (const TStatus read = ReadValues(edited); !read) {
        Frontend().Inform(read.ErrorText());
        return false;
    }
    m_context.settings = edited;

    bool written = true;
    // A window made only of own lists has no sections and skips the settings-file save; written
    // then stays true unless a list fails.
    if (!m_sections.empty()) {
        const TConfigResult<> saved = m_context.settingsFile.Save(m_context.settings, m_sections);
        for (const QString& warning : saved.Warnings())
            Frontend().Inform(warning);
        written = static_cast<bool>(saved);
    }
    for (const TWordList list : m_ownLists)
        written =
            static_cast<bool>(m_context.settingsFile.SaveList(list, m_context.settings)) && written;
    // Committed values stay committed when writing fails; the window still closes and Save returns
    // true.
    Frontend().Inform(written ? kSaveSettingsDoneText.toString()
                              : kSaveSettingsFailedText.toString() + kSupportContact);
    emit Saved();
    accept();
    return true;
}

QHBoxLayout* TOptionWindow::MakeButtonRow(const QString& saveText, const QString& exitText)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* save = new QPushButton(saveText, this);
    save->setObjectName(u"btnSave"_s);
    save->setDefault(true);
    auto* exit = new QPushButton(exitText, this);
    exit->setObjectName(u"btnExit"_s);
    row->addWidget(save);
    row->addWidget(exit);
    // Save's result is dropped: a rejected value means accept was never called, so the dialog
    // stays open.
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    return row;
}

// frontend and files are captured by reference in the button handlers, so both must outlive the
// memo.
TListMemo::TListMemo(TFrontend& frontend, TFileChooser& files, const QString& objectName,
                     QWidget* parent)
    : QWidget(parent), m_memo(new QPlainTextEdit(this))
{
    setObjectName(objectName);
    m_memo->setObjectName(objectName + u"Memo"_s);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& caption, const QString& name) {
        auto* made = new QPushButton(caption, this);
        // Buttons are named after this widget's object name: a widget named X gets XImport,
        // XExport and XClear.
        made->setObjectName(this->objectName() + name);
        buttons->addWidget(made);
        return made;
    };
    QPushButton* importButton = button(u"&I导  入"_s, u"Import"_s);
    QPushButton* exportButton = button(u"&E导  出"_s, u"Export"_s);
    QPushButton* clearButton = button(u"&C清  空"_s, u"Clear"_s);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttons);

    connect(importButton, &QPushButton::clicked, this,
            [this, &frontend, &files] { ImportMemoText(this, frontend, files, m_memo); });
    connect(exportButton, &QPushButton::clicked, this,
            [this, &frontend, &files] { ExportMemoText(this, frontend, files, m_memo); });
    connect(clearButton, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
}

QString TListMemo::Text() const
{
    return m_memo->toPlainText();
}

void TListMemo::SetText(const QString& text)
{
    m_memo->setPlainText(text);
}

QStringList TListMemo::Lines() const
{
    return MemoLines(Text());
}

void TListMemo::SetLines(const QStringList& lines)
{
    SetText(lines.join(u'\n'));
}

TOptionWindows::TOptionWindows(TWindowContext context, QWidget* parent)
    : QObject(parent), m_context(std::move(context)), m_parent(parent)
{
    // Every window built later gets this context, so its open callback calls back into this
    // registry.
    m_context.open = [this](const QString& name) { return Open(name); };
}

void TOptionWindows::Add(const QString& name, TFactory factory)
{
    // QHash::insert replaces an earlier factory of the same name, but a window already built from
    // the old one stays cached.
    m_factories.insert(name, std::move(factory));
}

TOptionWindow* TOptionWindows::Window(const QString& name)
{
    // A QPointer turns null once its window is deleted, so a deleted window is built anew; an
    // unknown name also yields null here.
    if (TOptionWindow* made = m_windows.value(name))
        return made;
    const auto factory = m_factories.constFind(name);
    if (factory == m_factories.cend())
        return nullptr;
    TOptionWindow* window = (*factory)(m_context, m_parent);
    window->setObjectName(name + u"Window"_s);
    // name is captured by value, so the relayed signal still carries it after this call returns.
    connect(window, &TOptionWindow::Saved, this, [this, name] { emit Saved(name); });
    m_windows.insert(name, window);
    return window;
}

TOptionWindow* TOptionWindows::Open(const QString& name)
{
    TOptionWindow* window = Window(name);
    // QDialog::open returns at once, so the caller gets the window while it is still showing.
    if (window)
        window->open();
    return window;
}

} // namespace shopharvest
