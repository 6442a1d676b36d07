#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "config/option_registry.h"
#include "config/word_lists.h"
#include "support/result.h"

class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;

namespace shopharvest {

class TFileChooser;
class TFrontend;
class TKeyPool;
class TOptionWindow;
class TSettings;
class TSettingsFile;

// What every option window works with: the program's settings and their file, the frontend for
// its messages, the file dialogs, the save-file box, and the way to open another option window.
struct TWindowContext
{
    TSettings& settings;
    const TSettingsFile& settingsFile;
    TFrontend& frontend;
    TFileChooser& files;
    // The path in the main window's save-file box (the save options show where images go).
    std::function<QString()> saveFile;
    // Opens the option window registered under name (see TOptionWindows); the window shown,
    // or null for an unknown name.
    std::function<TOptionWindow*(const QString& name)> open;
    // The spare open-platform pairs (table SetApp); null where no item list is open.
    TKeyPool* keyPool = nullptr;
    // Tests a pair at the open platform and tells the user how it went; done follows once
    // the answer is in, unless context is gone by then. Unset where no test can be made.
    std::function<void(const QString& appKey, const QString& appSecret, QObject* context,
                       std::function<void()> done)>
        testAppKey = {};
};

// An option window: modal, it shows the settings' values each time it is shown and stores them
// only on its save button. Save reads the controls into a copy of the settings; values that
// fail their check are told and the window stays open; otherwise the copy becomes the
// program's settings, the window's sections and lists are written, the outcome is told and the
// window closes. A subclass builds its controls and implements ShowValues and ReadValues; it
// holds no rule of its own, only the binding of its controls to a core model.
class TOptionWindow : public QDialog
{
    Q_OBJECT

public:
    // sections: what the save writes; ownLists: word lists kept apart from any section, read
    // from their files when the window is shown and written on save.
    TOptionWindow(const TWindowContext& context, const QString& caption,
                  std::vector<TSection> sections, std::vector<TWordList> ownLists = {},
                  QWidget* parent = nullptr);

    // Puts the settings' values into the controls (done each time the window is shown).
    void LoadValues();
    // The save button. True when the values passed their check (the window then closes, even
    // when the file could not be written: that is told).
    bool Save();

signals:
    // The settings changed: whoever shows them shows them again.
    void Saved();

protected:
    virtual void ShowValues(const TSettings& settings) = 0;
    // Reads the controls into settings; an error keeps the window open with its text told.
    virtual TStatus ReadValues(TSettings& settings) = 0;

    const TWindowContext& Context() const { return m_context; }
    TFrontend& Frontend() const;
    // A row with the save and the exit button ("&S保  存", "&T退  出"; object names btnSave
    // and btnExit), right-aligned; extra buttons may be added in front.
    QHBoxLayout* MakeButtonRow(const QString& saveText = QStringLiteral("&S保  存"),
                               const QString& exitText = QStringLiteral("&T退  出"));
    // A blue note line.
    static QString NoteStyle();

    void showEvent(QShowEvent* event) override;

private:
    TWindowContext m_context;
    std::vector<TSection> m_sections;
    std::vector<TWordList> m_ownLists;
};

// A word-list memo with its import, export and clear buttons ("&I导  入", "&E导  出",
// "&C清  空"): the shared list editor of the option windows. The buttons follow the memo's
// enabled state.
class TListMemo final : public QWidget
{
    Q_OBJECT

public:
    TListMemo(TFrontend& frontend, TFileChooser& files, const QString& objectName,
              QWidget* parent = nullptr);

    QPlainTextEdit* Memo() const { return m_memo; }
    QString Text() const;
    void SetText(const QString& text);
    // The memo's lines as a word list, and a list shown one per line.
    QStringList Lines() const;
    void SetLines(const QStringList& lines);

private:
    QPlainTextEdit* m_memo;
};

// The option windows of the program by name: the options page's button names ("DownImageBtn",
// "Button5", ...) and the names of windows opened from other windows. Each window is created on
// first use and then reused; opening shows it modal to the main window.
class TOptionWindows final : public QObject
{
    Q_OBJECT

public:
    using TFactory = std::function<TOptionWindow*(const TWindowContext& context, QWidget* parent)>;

    // parent: the window the option windows belong to. context.open is set to Open.
    TOptionWindows(TWindowContext context, QWidget* parent);

    void Add(const QString& name, TFactory factory);
    bool Has(const QString& name) const { return m_factories.contains(name); }
    QStringList Names() const { return m_factories.keys(); }
    // The window of name, created when first asked for; null for an unknown name.
    TOptionWindow* Window(const QString& name);
    // Shows the window of name; null for an unknown name.
    TOptionWindow* Open(const QString& name);
    const TWindowContext& Context() const { return m_context; }

signals:
    // The window of name has saved its values.
    void Saved(const QString& name);

private:
    TWindowContext m_context;
    QWidget* m_parent;
    QHash<QString, TFactory> m_factories;
    QHash<QString, QPointer<TOptionWindow>> m_windows;
};

} // namespace shopharvest
