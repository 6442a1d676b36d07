// The description template windows on the offscreen platform: the list kept on disk at every
// change (add, edit, cancel, delete, move), the list read again when the window is shown, the
// editor's values, its refusal and its token labels.
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCursor>

#include "app/option_window.h"
#include "app/scripted_file_chooser.h"
#include "app/template_windows.h"
#include "common/fake_frontend.h"
#include "config/option_registry.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "jobs/desc_template_store.h"
#include "rules/desc_template_form.h"
#include "rules/desc_templates.h"

using namespace Qt::StringLiterals;

namespace shopharvest {
namespace {

// The object name of the template list window: Open, Window and TearDown look it up by this name,
// and the Saved check in the first test expects it.
const QString kWindowName = u"EditDescBtn"_s;

// Each test builds a fresh temporary home, a settings file on it, and option windows that have the
// template windows added. No templates are stored until a test stores some.
class TemplateWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test, so no file or window is built on a temporary directory
        // that could not be created.
        ASSERT_TRUE(m_home.isValid());
        // The secret store is the file-backed one, found from the same home path as the settings
        // file.
        m_file = std::make_unique<TSettingsFile>(
            m_home.path(), MakeFileSecretStore(SecretFilePath(m_home.path())));
        // A stored value of another section, and one changed in memory only: neither may be
        // written by the template list.
        m_settings.SetInt(TOption::FinishTask, 2);
        // Save runs before SoundTips is set, so the file holds FinishTask as 2 and SoundTips as
        // never set. The later checks compare against exactly this state.
        ASSERT_TRUE(m_file->Save(m_settings));
        // This value is set only in memory. If a template save wrote the whole of m_settings, the
        // stored SoundTips would read true, and ANewTemplateIsStoredWhenItsEditorSaves would fail.
        m_settings.SetBool(TOption::SoundTips, true);
        // The window context takes the settings, the file, the fake frontend and the scripted
        // chooser, plus a callable that returns an empty string and an empty last member. Passing
        // nullptr as the parent leaves ownership of the windows to the test.
        m_windows = std::make_unique<TOptionWindows>(
            TWindowContext{m_settings, *m_file, m_frontend, m_files, [] { return QString(); }, {}},
            nullptr);
        // This registers the template windows, so Open(kWindowName) can find them.
        AddTemplateWindows(*m_windows);
        // Every name that Saved reports is collected, so a test can check that the template list
        // announced its own save.
        QObject::connect(m_windows.get(), &TOptionWindows::Saved, m_windows.get(),
                         [this](const QString& name) { m_saved << name; });
    }

    void TearDown() override
    {
        // Window gives null when no test opened the window, hence the guard. The window is deleted
        // here, before m_windows is destroyed with the fixture.
        if (TOptionWindow* window = m_windows->Window(kWindowName))
            delete window;
    }

    // Stores templates the way the command line does, behind the window's back.
    void StoreTemplates(const QList<TDescTemplate>& templates)
    {
        // The settings are read fresh from disk rather than taken from m_settings. This leaves the
        // window's copy untouched and keeps SoundTips, which is set only in memory, out of what is
        // written.
        TSettings main;
        ASSERT_TRUE(m_file->Load(main));
        // Load must run before Add. ReopeningShowsTheListAsStoredThen stores one template and then
        // two more, and expects three, so Add appends to what Load read; the result of Load is
        // ignored here.
        TDescTemplateStore store(*m_file, main);
        (void)store.Load();
        // An ASSERT inside this void helper returns only from the helper, so the calling test goes
        // on after a failed Add.
        for (const TDescTemplate& t : templates)
            ASSERT_TRUE(store.Add(t));
    }

    // Only the mode and the AddContent2List text are set; folder, order and caption are left to
    // the store. The tests show the store gives them out in adding order as desc1_1, desc2_1,
    // desc3_1 with orders 1, 2, 3.
    static TDescTemplate Added(const QString& atEnd)
    {
        TDescTemplate t;
        t.mode = TDescEditMode::HeadTailAdd;
        t.SetText(TTemplateList::AddContent2List, atEnd);
        return t;
    }

    // The list as a fresh load from disk sees it, in run order.
    QList<TDescTemplate> Stored() const
    {
        // Reading a new TSettings and a new store from the file shows what a later run would see,
        // not what the window holds in memory.
        TSettings main;
        EXPECT_TRUE(m_file->Load(main));
        TDescTemplateStore store(*m_file, main);
        // An empty result from Load is required, so a list that loads with complaints fails the
        // test. EXPECT is used because ASSERT cannot return from a function that returns a value.
        EXPECT_TRUE(store.Load().isEmpty());
        return store.Templates();
    }

    TSettings StoredSettings() const
    {
        // This is a fresh read of the file. Checks against it prove what was written, not what
        // m_settings holds.
        TSettings stored;
        EXPECT_TRUE(m_file->Load(stored));
        return stored;
    }

    TOptionWindow* Open()
    {
        // The window is fetched by name after opening. A failed Open is reported, but the caller
        // still gets whatever Window returns.
        EXPECT_TRUE(m_windows->Open(kWindowName));
        return m_windows->Window(kWindowName);
    }

    // This finds the editor as a descendant of the list window. It is null until Add or Edit has
    // been clicked.
    TEditDescFrm* Editor() { return m_windows->Window(kWindowName)->findChild<TEditDescFrm*>(); }

    template <typename TWidget> TWidget* InEditor(const QString& name)
    {
        // The lookup is by object name anywhere under the editor. A miss is reported with the name
        // and gives nullptr to the caller.
        auto* widget = Editor()->findChild<TWidget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    QPlainTextEdit* Memo(TTemplateList list)
    {
        // A memo's object name is the list's file name with its last four characters cut off.
        // EachModePageHasItsTextsAndSwitches finds memos by the same rule.
        QString name = TemplateListFileName(list);
        name.chop(4);
        return InEditor<QPlainTextEdit>(name);
    }

    // The rows top to bottom: "folder caption".
    QStringList Rows()
    {
        QStringList rows;
        // Rows are read from the TemplateRows container's layout in layout order, which is the
        // order shown from top to bottom.
        auto* container = m_windows->Window(kWindowName)->findChild<QWidget*>(u"TemplateRows"_s);
        EXPECT_NE(container, nullptr);
        // The container test in the loop condition keeps a missing container from being
        // dereferenced once the EXPECT above has failed.
        for (int i = 0; container && i < container->layout()->count(); ++i) {
            QWidget* row = container->layout()->itemAt(i)->widget();
            // Layout items without a widget, such as stretches, are skipped, so only real rows are
            // counted.
            if (!row)
                continue;
            auto* caption = row->findChild<QPushButton*>(u"btnCaption"_s);
            // A row's object name is its template folder. A row without a caption button reads as
            // the folder followed by a space.
            rows << row->objectName() + u' ' + (caption ? caption->text() : QString());
        }
        return rows;
    }

    QStringList StoredRows() const
    {
        QStringList rows;
        // This builds the same "folder caption" text from a fresh load, so Rows() == StoredRows()
        // compares the window with the disk.
        for (const TDescTemplate& t : Stored())
            rows << t.folder + u' ' + t.caption;
        return rows;
    }

    void ClickRow(const QString& folder, const QString& button)
    {
        // The row is found by its folder name anywhere in the window, and the button is searched
        // only inside that row. This way, "btnDelete" of desc3_1 cannot hit another row's button.
        auto* row = m_windows->Window(kWindowName)->findChild<QWidget*>(folder);
        ASSERT_NE(row, nullptr) << folder.toStdString();
        auto* clicked = row->findChild<QPushButton*>(button);
        ASSERT_NE(clicked, nullptr) << button.toStdString();
        clicked->click();
    }

    void Click(QWidget* parent, const QString& button)
    {
        // findChild searches all descendants of parent and clicks the first button with that name.
        // The editor is itself a descendant of the list window.
        auto* clicked = parent->findChild<QPushButton*>(button);
        ASSERT_NE(clicked, nullptr) << button.toStdString();
        clicked->click();
    }

    QTemporaryDir m_home;
    std::unique_ptr<TSettingsFile> m_file;
    TSettings m_settings;
    test::TFakeFrontend m_frontend;
    TScriptedFileChooser m_files;
    // m_windows is declared last, so it is destroyed first, before the settings, file, frontend
    // and chooser that its context was built from.
    std::unique_ptr<TOptionWindows> m_windows;
    QStringList m_saved;
};

TEST_F(TemplateWindowsTest, ANewTemplateIsStoredWhenItsEditorSaves)
{
    TOptionWindow* window = Open();
    // With no templates stored, the list opens empty.
    EXPECT_EQ(window->windowTitle(), u"宝贝描述 批量编辑 模板选择"_s);
    EXPECT_TRUE(Rows().isEmpty());
    Click(window, u"btnAdd"_s);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Editor()->windowTitle(), u"宝贝描述 批量编辑"_s);

    // Index 1 of the mode box is stored as MarkerReplace. TZ1 is the start marker, TZ2 the end
    // marker and TZ3 the text put between them.
    InEditor<QComboBox>(u"cbbDescEditMode"_s)->setCurrentIndex(1);
    Memo(TTemplateList::TZ1ReplaceList)->setPlainText(u"<p>"_s);
    Memo(TTemplateList::TZ2ReplaceList)->setPlainText(u"</p>"_s);
    Memo(TTemplateList::TZ3ReplaceList)->setPlainText(u"z"_s);
    // QSTZYM becomes startFlags KeepMarker, and JSTZDXX becomes endFlags IgnoreCase, as checked
    // below.
    InEditor<QCheckBox>(u"QSTZYM"_s)->setChecked(true);
    InEditor<QCheckBox>(u"JSTZDXX"_s)->setChecked(true);
    Click(Editor(), u"btnSave"_s);

    // No frontend message means the save raised no error. On failure, the messages are printed.
    EXPECT_TRUE(m_frontend.messages.isEmpty()) << m_frontend.messages.join(u'\n').toStdString();
    EXPECT_FALSE(Editor()->isVisible());
    const QList<TDescTemplate> stored = Stored();
    ASSERT_EQ(stored.size(), 1);
    const TDescTemplate& t = stored[0];
    EXPECT_EQ(t.mode, TDescEditMode::MarkerReplace);
    EXPECT_EQ(t.startFlags, static_cast<TFuzzyFlags>(KeepMarker));
    EXPECT_EQ(t.endFlags, static_cast<TFuzzyFlags>(IgnoreCase));
    EXPECT_EQ(t.Text(TTemplateList::TZ3ReplaceList), u"z"_s);
    // Worked case: each "<p>…</p>" span becomes "<p>z". The kept start marker stays, and the end
    // marker and the text between are replaced, so "<p>x</p><p>y</p>" gives "<p>z<p>z".
    EXPECT_EQ(ApplyDescTemplates(u"<p>x</p><p>y</p>"_s, stored, {}).Value(), u"<p>z<p>z"_s);
    // The first template gets folder desc1_1, and its caption comes from its mode and order 1.
    EXPECT_EQ(Rows(), QStringList{u"desc1_1 "_s + DescTemplateCaption(t.mode, 1)});
    EXPECT_EQ(Rows(), StoredRows());
    EXPECT_TRUE(m_saved.contains(kWindowName));

    // Only the list's own entry is written.
    const TSettings settings = StoredSettings();
    // The list's entry names the stored folders. FinishTask is still the saved 2, and SoundTips is
    // still unset on disk, because only the list's own entry was written.
    EXPECT_EQ(settings.Text(TOption::DescEditTemID), u"desc1_1"_s);
    EXPECT_EQ(settings.Int(TOption::FinishTask), 2);
    EXPECT_FALSE(settings.Bool(TOption::SoundTips));
}

TEST_F(TemplateWindowsTest, CancellingTheEditorOfANewTemplateDiscardsIt)
{
    StoreTemplates({Added(u"a"_s)});
    const QStringList before = StoredRows();
    TOptionWindow* window = Open();
    Click(window, u"btnAdd"_s);
    // Index 4 is the page with NewContentList, as
    // ATokenLabelInsertsItsTokenAtTheCaretOfTheMemoInUse also shows.
    InEditor<QComboBox>(u"cbbDescEditMode"_s)->setCurrentIndex(4);
    Memo(TTemplateList::NewContentList)->setPlainText(u"new"_s);
    Click(Editor(), u"btnExit"_s);

    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_EQ(StoredRows(), before);
    EXPECT_EQ(Rows(), before);
    // No folder is left behind for the cancelled template.
    EXPECT_EQ(m_file->TemplateNames(), QStringList{u"desc1_1"_s});
    EXPECT_EQ(StoredSettings().Text(TOption::DescEditTemID), u"desc1_1"_s);

    // The next new template starts from the defaults again, not from the cancelled values.
    Click(window, u"btnAdd"_s);
    EXPECT_EQ(InEditor<QComboBox>(u"cbbDescEditMode"_s)->currentIndex(), 0);
    EXPECT_TRUE(Memo(TTemplateList::NewContentList)->toPlainText().isEmpty());
}

TEST_F(TemplateWindowsTest, EditShowsTheStoredValuesAndStoresTheChangedOnes)
{
    // Stored with "\r\n" and two head flags, to check how the editor shows line ends and maps
    // flags to boxes.
    TDescTemplate cut;
    cut.mode = TDescEditMode::HeadTailCut;
    cut.headFlags = KeepMarker | IgnoreSpaces;
    cut.SetText(TTemplateList::DelContent1List, u"<div>\r\n<span>"_s);
    StoreTemplates({Added(u"a"_s), cut});
    Open();
    // desc2_1 is the second stored template, the cut one.
    ClickRow(u"desc2_1"_s, u"btnEdit"_s);
    ASSERT_TRUE(Editor()->isVisible());

    auto* mode = InEditor<QComboBox>(u"cbbDescEditMode"_s);
    // Index 2 is HeadTailCut.
    EXPECT_EQ(mode->currentIndex(), 2);
    // The stored "\r\n" is shown as a single "\n" in the memo.
    EXPECT_EQ(Memo(TTemplateList::DelContent1List)->toPlainText(), u"<div>\n<span>"_s);
    // DelYM1 shows KeepMarker, and DelKG1 shows IgnoreSpaces.
    EXPECT_TRUE(InEditor<QCheckBox>(u"DelYM1"_s)->isChecked());
    EXPECT_TRUE(InEditor<QCheckBox>(u"DelKG1"_s)->isChecked());
    EXPECT_FALSE(InEditor<QCheckBox>(u"DelDXX1"_s)->isChecked());

    // "&R重  来" puts the stored values back.
    Memo(TTemplateList::DelContent1List)->setPlainText(u"changed"_s);
    InEditor<QCheckBox>(u"DelYM1"_s)->setChecked(false);
    mode->setCurrentIndex(5);
    auto* reset = InEditor<QPushButton>(u"btnReset"_s);
    EXPECT_EQ(reset->text(), u"&R重  来"_s);
    reset->click();
    EXPECT_EQ(mode->currentIndex(), 2);
    EXPECT_EQ(Memo(TTemplateList::DelContent1List)->toPlainText(), u"<div>\n<span>"_s);
    EXPECT_TRUE(InEditor<QCheckBox>(u"DelYM1"_s)->isChecked());

    // The only changes that reach disk are these two. Clearing DelYM1 leaves headFlags as
    // IgnoreSpaces alone.
    InEditor<QCheckBox>(u"DelYM1"_s)->setChecked(false);
    Memo(TTemplateList::DelContent2List)->setPlainText(u"</div>"_s);
    Click(Editor(), u"btnSave"_s);
    EXPECT_TRUE(m_frontend.messages.isEmpty()) << m_frontend.messages.join(u'\n').toStdString();

    const QList<TDescTemplate> stored = Stored();
    ASSERT_EQ(stored.size(), 2);
    // Editing keeps the template's folder and order and leaves the other template as it was.
    EXPECT_EQ(stored[1].folder, u"desc2_1"_s);
    EXPECT_EQ(stored[1].order, 2);
    EXPECT_EQ(stored[1].headFlags, static_cast<TFuzzyFlags>(IgnoreSpaces));
    EXPECT_EQ(stored[1].Text(TTemplateList::DelContent2List), u"</div>"_s);
    EXPECT_EQ(stored[0].Text(TTemplateList::AddContent2List), u"a"_s);
    EXPECT_EQ(Rows(), StoredRows());
}

TEST_F(TemplateWindowsTest, MovesAndDeletesAreStoredAtOnce)
{
    StoreTemplates({Added(u"1"_s), Added(u"2"_s), Added(u"3"_s)});
    TOptionWindow* window = Open();
    const QString caption = DescTemplateCaption(TDescEditMode::HeadTailAdd, 1);
    // The caption follows the order. After a move, a folder shows the caption of its new position.
    const auto row = [](const QString& folder, int order) -> QString {
        return folder + u' ' + DescTemplateCaption(TDescEditMode::HeadTailAdd, order);
    };
    EXPECT_EQ(Rows(),
              (QStringList{row(u"desc1_1"_s, 1), row(u"desc2_1"_s, 2), row(u"desc3_1"_s, 3)}));
    auto* firstRow = window->findChild<QWidget*>(u"desc1_1"_s);
    ASSERT_NE(firstRow, nullptr);
    for (const auto& [name, text] : {std::pair{u"btnEdit"_s, u"修改"_s},
                                     {u"btnDelete"_s, u"删除"_s},
                                     {u"btnDown"_s, u"向下"_s},
                                     {u"btnUp"_s, u"向上"_s},
                                     {u"btnCaption"_s, caption}})
        EXPECT_EQ(firstRow->findChild<QPushButton*>(name)->text(), text) << name.toStdString();

    // Moving desc1_1 down swaps orders with desc2_1. Folders keep their names, so only orders and
    // captions change.
    ClickRow(u"desc1_1"_s, u"btnDown"_s);
    const QStringList moved{row(u"desc2_1"_s, 1), row(u"desc1_1"_s, 2), row(u"desc3_1"_s, 3)};
    EXPECT_EQ(Rows(), moved);
    EXPECT_EQ(StoredRows(), moved);

    // desc3_1 swaps with desc1_1, which is now second, giving orders 2 and 3.
    ClickRow(u"desc3_1"_s, u"btnUp"_s);
    const QStringList movedUp{row(u"desc2_1"_s, 1), row(u"desc3_1"_s, 2), row(u"desc1_1"_s, 3)};
    EXPECT_EQ(Rows(), movedUp);
    EXPECT_EQ(StoredRows(), movedUp);

    // Deleting the template at order 2 leaves orders 1 and 3. The remaining orders are not
    // renumbered.
    ClickRow(u"desc3_1"_s, u"btnDelete"_s);
    const QStringList deleted{row(u"desc2_1"_s, 1), row(u"desc1_1"_s, 3)};
    EXPECT_EQ(Rows(), deleted);
    EXPECT_EQ(StoredRows(), deleted);
    EXPECT_FALSE(QDir(m_file->Folder()).exists(u"desc3_1"_s));
    // The setting lists desc1_1 before desc2_1, although desc2_1 runs first, so this entry does
    // not give the run order.
    EXPECT_EQ(StoredSettings().Text(TOption::DescEditTemID), u"desc1_1,desc2_1"_s);
    EXPECT_EQ(StoredSettings().Int(TOption::FinishTask), 2);
    EXPECT_TRUE(m_frontend.messages.isEmpty()) << m_frontend.messages.join(u'\n').toStdString();
}

TEST_F(TemplateWindowsTest, ReopeningShowsTheListAsStoredThen)
{
    StoreTemplates({Added(u"1"_s)});
    TOptionWindow* window = Open();
    EXPECT_EQ(Rows(), StoredRows());
    // reject closes the window, so the next Open reads the list again.
    window->reject();

    // Changed behind the window (the command line), then shown again.
    StoreTemplates({Added(u"2"_s), Added(u"3"_s)});
    ASSERT_EQ(Stored().size(), 3);
    Open();
    EXPECT_EQ(Rows(), StoredRows());
    EXPECT_EQ(Rows().size(), 3);
}

TEST_F(TemplateWindowsTest, AFailedSaveIsToldAndTheListStaysAsItWas)
{
    StoreTemplates({Added(u"1"_s), Added(u"2"_s)});
    TOptionWindow* window = Open();
    const QStringList before = Rows();
    // The main settings file cannot be written once a folder stands in its place.
    ASSERT_TRUE(QFile::remove(m_file->FilePath()));
    ASSERT_TRUE(QDir().mkdir(m_file->FilePath()));

    ClickRow(u"desc1_1"_s, u"btnDelete"_s);
    ASSERT_EQ(m_frontend.messages.size(), 1);
    // The message names the settings file, using the platform's path separators.
    EXPECT_TRUE(m_frontend.messages[0].contains(QDir::toNativeSeparators(m_file->FilePath())))
        << m_frontend.messages[0].toStdString();
    EXPECT_EQ(Rows(), before);
    // The failed delete keeps the row and the template's folder.
    EXPECT_TRUE(QDir(m_file->Folder()).exists(u"desc1_1"_s));

    Click(window, u"btnAdd"_s);
    Click(Editor(), u"btnSave"_s);
    // A failed save adds a second message and leaves the editor open, with no new folder.
    EXPECT_EQ(m_frontend.messages.size(), 2);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(m_file->TemplateNames().size(), 2);
}

TEST_F(TemplateWindowsTest, ThePatternCheckKeepsTheEditorOpen)
{
    TOptionWindow* window = Open();
    Click(window, u"btnAdd"_s);
    // Index 5 is PatternReplace. "a(b" has an unclosed group.
    InEditor<QComboBox>(u"cbbDescEditMode"_s)->setCurrentIndex(5);
    Memo(TTemplateList::ZZ1ReplaceList)->setPlainText(u"a(b"_s);
    Click(Editor(), u"btnSave"_s);

    // This builds the template the editor would save, with order 1 and its caption.
    // CheckDescTemplate then gives the exact text the editor must show.
    TDescTemplate refused;
    refused.mode = TDescEditMode::PatternReplace;
    refused.order = 1;
    refused.caption = DescTemplateCaption(refused.mode, 1);
    refused.SetText(TTemplateList::ZZ1ReplaceList, u"a(b"_s);
    const TStatus expected = CheckDescTemplate(refused);
    ASSERT_FALSE(expected);
    EXPECT_EQ(m_frontend.messages, QStringList{expected.ErrorText()});
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_TRUE(Rows().isEmpty());

    Memo(TTemplateList::ZZ1ReplaceList)->setPlainText(u"a(b)"_s);
    Memo(TTemplateList::ZZ2ReplaceList)->setPlainText(u"[$1]"_s);
    Click(Editor(), u"btnSave"_s);
    // A save that passes the check adds no message, so the count stays at the one refusal.
    EXPECT_EQ(m_frontend.messages.size(), 1);
    EXPECT_FALSE(Editor()->isVisible());
    ASSERT_EQ(Stored().size(), 1);
    // Worked case: "a(b)" matches "ab" in "xaby" and captures "b", which "[$1]" turns into "[b]",
    // giving "x[b]y".
    EXPECT_EQ(ApplyDescTemplates(u"xaby"_s, Stored(), {}).Value(), u"x[b]y"_s);
}

void ClickLabel(QLabel* label)
{
    // Press and release are sent at the label's centre, with local and global positions, straight
    // to the label. The press has the left button held, and the release has no button held.
    const QPointF at = label->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &release);
}

void FocusIn(QWidget* widget)
{
    // The event is delivered directly, so the memo's focus handling runs whether or not the window
    // really holds focus.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(widget, &focus);
}

TEST_F(TemplateWindowsTest, ATokenLabelInsertsItsTokenAtTheCaretOfTheMemoInUse)
{
    TOptionWindow* window = Open();
    Click(window, u"btnAdd"_s);
    const QStringList tokens = TDescTemplateForm::Tokens();
    QPlainTextEdit* find = Memo(TTemplateList::PT1ReplaceList);
    QPlainTextEdit* replace = Memo(TTemplateList::PT2ReplaceList);
    // Labels are named TokenLabel1, TokenLabel2 and so on, in the order that Tokens() returns.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        auto* label = InEditor<QLabel>(u"TokenLabel%1"_s.arg(i + 1));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), tokens[i]);
        // Each round resets the memo to "ab", focuses it and puts the caret at 1, so the token
        // must land between "a" and "b".
        replace->setPlainText(u"ab"_s);
        FocusIn(replace);
        QTextCursor caret = replace->textCursor();
        caret.setPosition(1);
        replace->setTextCursor(caret);
        ClickLabel(label);
        EXPECT_EQ(replace->toPlainText(), u"a"_s + tokens[i] + u"b"_s);
        // The other memo of the page stays empty, so only the memo that had focus receives tokens.
        EXPECT_TRUE(find->toPlainText().isEmpty());
    }

    // The memo used last is on another page now: the token goes into the shown page's first.
    InEditor<QComboBox>(u"cbbDescEditMode"_s)->setCurrentIndex(4);
    ClickLabel(InEditor<QLabel>(u"TokenLabel1"_s));
    EXPECT_EQ(Memo(TTemplateList::NewContentList)->toPlainText(), tokens[0]);
    Click(Editor(), u"btnSave"_s);
    ASSERT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0].Text(TTemplateList::NewContentList), tokens[0]);
}

TEST_F(TemplateWindowsTest, EachModePageHasItsTextsAndSwitches)
{
    TOptionWindow* window = Open();
    Click(window, u"btnAdd"_s);
    auto* mode = InEditor<QComboBox>(u"cbbDescEditMode"_s);
    auto* pages = InEditor<QStackedWidget>(u"pgcEdit"_s);
    // The mode box has one entry for each mode.
    ASSERT_EQ(mode->count(), kDescEditModeCount);
    for (int m = 0; m < kDescEditModeCount; ++m) {
        EXPECT_EQ(mode->itemText(m), TDescTemplateForm::ModeItems()[m]);
        // Setting the index switches the stacked pages, so currentWidget is the page for mode m.
        mode->setCurrentIndex(m);
        QWidget* page = pages->currentWidget();
        QStringList captions;
        for (const QLabel* label : page->findChildren<QLabel*>())
            captions << label->text();
        // Every text of the mode needs its caption label and its memo, found by the file-name
        // rule, on that page.
        for (const TDescTextDef& text : TDescTemplateForm::Texts(static_cast<TDescEditMode>(m))) {
            EXPECT_TRUE(captions.contains(text.Caption())) << text.Caption().toStdString();
            QString name = TemplateListFileName(text.list);
            name.chop(4);
            EXPECT_NE(page->findChild<QPlainTextEdit*>(name), nullptr) << name.toStdString();
            // Each switch of the text must be a checkbox on the page, named by its option's key,
            // with the switch's caption.
            for (const TDescSwitchDef& box : TDescTemplateForm::Switches(text.switches)) {
                const auto* shown =
                    page->findChild<QCheckBox*>(OptionDef(box.option).Key().toString());
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->text(), box.Caption());
            }
        }
    }
}

} // namespace
} // namespace shopharvest
