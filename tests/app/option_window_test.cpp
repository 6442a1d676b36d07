/*
 * Exercises the option-window host with one small window: TServerWindow binds a proxy-server edit
 * and a nick list to the settings, and the fixture registers its factory with TOptionWindows under
 * "Server", opens it and reloads the settings file into a fresh TSettings. The tests check that a
 * save writes only the window's own section and list, emits Saved and hides the window. They also
 * check that a refused value changes neither memory nor disk, that a separately kept list is
 * reread on showing, and that unknown names never open.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/option_window.h"
#include "app/options_page.h"
#include "app/scripted_file_chooser.h"
#include "common/fake_frontend.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"

using namespace Qt::StringLiterals;

namespace shopharvest {
namespace {

// A window of one text option (the proxy server) and one list kept on its own (the seller
// nicks), refusing a server with a space as a model's check would.
class TServerWindow final : public TOptionWindow
{
public:
    // The section and list handed to the base are what this window owns; the first test shows an
    // in-memory change to another section (SoundPath) is not written when this window saves.
    TServerWindow(const TWindowContext& context, QWidget* parent)
        : TOptionWindow(context, u"服务器"_s, {TSection::ProxyOption}, {TWordList::DownNick},
                        parent),
          m_server(new QLineEdit(this)),
          m_nicks(new TListMemo(context.frontend, context.files, u"NickList"_s, this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_server);
        layout->addWidget(m_nicks);
        layout->addLayout(MakeButtonRow());
    }

    QLineEdit* m_server;
    TListMemo* m_nicks;

protected:
    // Runs on each opening, so a refused, unsaved text in the edit is replaced by the value the
    // settings hold.
    void ShowValues(const TSettings& settings) override
    {
        m_server->setText(settings.Text(TOption::PServer));
        m_nicks->SetLines(settings.List(TWordList::DownNick));
    }
    TStatus ReadValues(TSettings& settings) override
    {
        // The check comes before any SetText, so a refused save leaves the settings as they were;
        // the returned text is what the frontend is told.
        if (m_server->text().contains(u' '))
            return Fail(u"服务器不能含有空格"_s);
        settings.SetText(TOption::PServer, m_server->text());
        settings.SetList(TWordList::DownNick, m_nicks->Lines());
        return {};
    }
};

class OptionWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_file = std::make_unique<TSettingsFile>(
            m_home.path(), MakeFileSecretStore(SecretFilePath(m_home.path())));
        // The context holds references to the fixture's settings, file, frontend and chooser,
        // which is why m_windows is declared last and so destroyed first.
        m_windows = std::make_unique<TOptionWindows>(
            TWindowContext{m_settings, *m_file, m_frontend, m_chooser, [] { return QString(); },
                           {}},
            nullptr);
        m_windows->Add(u"Server"_s, [](const TWindowContext& context, QWidget* parent) {
            // Registered once; the refusal test shows a second Open hands back this same window
            // object.
            return new TServerWindow(context, parent);
        });
    }

    TServerWindow& Open()
    {
        EXPECT_TRUE(m_windows->Open(u"Server"_s));
        auto* window = static_cast<TServerWindow*>(m_windows->Window(u"Server"_s));
        EXPECT_TRUE(window->isVisible());
        return *window;
    }

    TSettings Stored() const
    {
        // Loading into a fresh object compares against what is on disk, apart from m_settings.
        TSettings stored;
        EXPECT_TRUE(m_file->Load(stored));
        return stored;
    }

    // Each test gets its own empty folder, so the settings file exists only once something is
    // saved.
    QTemporaryDir m_home;
    std::unique_ptr<TSettingsFile> m_file;
    TSettings m_settings;
    test::TFakeFrontend m_frontend;
    TScriptedFileChooser m_chooser;
    std::unique_ptr<TOptionWindows> m_windows;
};

TEST_F(OptionWindowTest, SavesOnlyItsOwnValuesAndCloses)
{
    m_settings.SetText(TOption::PServer, u"proxy.example"_s);
    // Changed in memory only, in a section the window does not own: never written by it.
    m_settings.SetText(TOption::SoundPath, u"/tmp/unsaved.wav"_s);
    TServerWindow& window = Open();
    EXPECT_EQ(window.m_server->text(), u"proxy.example"_s);

    QStringList saved;
    QObject::connect(m_windows.get(), &TOptionWindows::Saved, m_windows.get(),
                     [&saved](const QString& name) { saved << name; });
    window.m_server->setText(u"10.0.0.1"_s);
    // The trailing newline adds no third, empty line: the stored list has exactly two nicks.
    window.m_nicks->SetText(u"nick-a\nnick-b\n"_s);
    window.findChild<QPushButton*>(u"btnSave"_s)->click();

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(saved, QStringList{u"Server"_s});
    EXPECT_EQ(m_frontend.messages, QStringList{kSaveSettingsDoneText.toString()});
    EXPECT_EQ(m_settings.Text(TOption::PServer), u"10.0.0.1"_s);
    const TSettings stored = Stored();
    EXPECT_EQ(stored.Text(TOption::PServer), u"10.0.0.1"_s);
    EXPECT_EQ(stored.List(TWordList::DownNick), (QStringList{u"nick-a"_s, u"nick-b"_s}));
    // Equal to the default, so the in-memory SoundPath change never reached the file.
    EXPECT_EQ(stored.Text(TOption::SoundPath), TSettings().Text(TOption::SoundPath));
}

TEST_F(OptionWindowTest, RefusedValuesAreToldAndChangeNothing)
{
    TServerWindow& window = Open();
    window.m_server->setText(u"bad host"_s);
    window.findChild<QPushButton*>(u"btnSave"_s)->click();

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(m_frontend.messages, QStringList{u"服务器不能含有空格"_s});
    // Never set before, so still being empty shows the refused text reached neither memory nor,
    // below, any file.
    EXPECT_EQ(m_settings.Text(TOption::PServer), QString());
    EXPECT_FALSE(QFile::exists(m_file->FilePath()));

    // Leaving without saving keeps the settings; the next showing shows them again.
    window.findChild<QPushButton*>(u"btnExit"_s)->click();
    EXPECT_EQ(&Open(), &window);
    EXPECT_EQ(window.m_server->text(), QString());
}

TEST_F(OptionWindowTest, ListsKeptApartAreReadFromTheirFileWhenShown)
{
    // Another program (the command line) changed the list file meanwhile.
    TSettings other;
    other.SetList(TWordList::DownNick, {u"from-cli"_s});
    // SaveList writes only the list file and leaves m_settings untouched.
    ASSERT_TRUE(m_file->SaveList(TWordList::DownNick, other));

    TServerWindow& window = Open();
    EXPECT_EQ(window.m_nicks->Text(), u"from-cli"_s);
    // Showing the window also copies the reread list into m_settings.
    EXPECT_EQ(m_settings.List(TWordList::DownNick), QStringList{u"from-cli"_s});
}

TEST_F(OptionWindowTest, UnknownWindowsDoNotOpen)
{
    EXPECT_FALSE(m_windows->Open(u"NoSuchBtn"_s));
    EXPECT_EQ(m_windows->Window(u"NoSuchBtn"_s), nullptr);
    EXPECT_TRUE(m_windows->Has(u"Server"_s));
}

TEST_F(OptionWindowTest, OptionsPageShowsSavedValuesExceptTheUsersOwnEdits)
{
    TOptionsPage page(m_settings, m_file.get(), m_frontend);
    page.LoadFromSettings();
    // Marked ready only after loading, so loading itself leaves the changed flag clear.
    page.SetReady(true);
    auto* server = qobject_cast<QLineEdit*>(page.ControlFor(TOption::PServer));
    auto* user = qobject_cast<QLineEdit*>(page.ControlFor(TOption::PUser));
    ASSERT_TRUE(server && user);
    user->setText(u"typed-on-page"_s);
    ASSERT_TRUE(page.Changed());

    m_settings.SetText(TOption::PServer, u"from-window"_s);
    m_settings.SetText(TOption::PUser, u"from-window"_s);
    // The untouched server control follows the new settings, while the user field keeps its typed
    // text and the page stays marked changed.
    page.ShowSavedValues();

    EXPECT_EQ(server->text(), u"from-window"_s);
    EXPECT_EQ(user->text(), u"typed-on-page"_s);
    EXPECT_TRUE(page.Changed());
}

} // namespace
} // namespace shopharvest
