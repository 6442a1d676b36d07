#pragma once

#include <array>
#include <functional>

#include <QHash>
#include <QString>
#include <QWidget>

#include "config/option_registry.h"

class QPushButton;

namespace shopharvest {

class TFrontend;
class TSettings;
class TSettingsFile;

// The page "选项" of the main window: one control per option of the registry, grouped by tabs
// and group boxes, with the page's save, restore and leave rules. It edits the settings object
// it is given; its "&S保 存" button writes them to the settings file.
//
// The main window fills the page once the settings are read (LoadFromSettings, then
// SetReady(true)), asks ConfirmLeave() when the user leaves the page, and registers the
// opener of each option window it owns with SetWindowOpener. Every question and message goes
// through the frontend.
class TOptionsPage final : public QWidget
{
    Q_OBJECT

public:
    // file may be null: saving and restoring then fail with their messages.
    TOptionsPage(TSettings& settings, const TSettingsFile* file, TFrontend& frontend,
                 QWidget* parent = nullptr);

    // Puts the settings into the controls and enables the dependent controls; clears the
    // options-changed flag. Changes made by this call never set the flag.
    void LoadFromSettings();
    // An option window has saved: the controls the user has not changed since the last load
    // show the settings again; the options-changed flag stays as it is.
    void ShowSavedValues();
    // SaveBtn: the controls the user changed are read into the settings (the others keep
    // what the settings hold, so that an option window's own save is not undone) and the
    // settings file is written; tells the user the outcome; clears the options-changed flag.
    // True when the file was written.
    bool Save();
    // RestoreBtn: asks, moves the settings file to its backup and puts the defaults into the
    // settings and the controls; tells the user the outcome and clears the flag.
    void Restore();
    // Leaving the page: with unsaved changes, asks whether to save first; Yes saves, No
    // clears the flag. Leaving goes on either way.
    void ConfirmLeave();

    bool Changed() const { return m_changed; }
    // Until the page is ready, control changes do not set the options-changed flag.
    void SetReady(bool ready);
    bool Ready() const { return m_ready; }

    // Shows the button buttonName (for example "Button5", "DownImageBtn") and makes it call
    // open; an empty function hides it again. A button stays hidden until its window is
    // registered. False when the page has no such button (TestBtn is not one: it follows
    // AppKeyTestRequested).
    bool SetWindowOpener(const QString& buttonName, std::function<void()> open);

    // The control of an option; never null.
    QWidget* ControlFor(TOption option) const;

public slots:
    // The App key test has ended: TestBtn may be pressed again.
    void AppKeyTestFinished();

signals:
    // The options-changed flag went from cleared to set.
    void ChangedFlagSet();
    // TestBtn: the trimmed App Key and App Secret to test. TestBtn is shown once a receiver
    // is connected and stays disabled until AppKeyTestFinished().
    void AppKeyTestRequested(const QString& key, const QString& secret);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void BuildPage();
    QWidget* MakeControl(const TOptionDef& def);
    void OnControlChanged(TOption option);
    void OnNumberEditFinished(TOption option);
    void ApplyDependents();
    void ReadChangedControls();
    void ShowControlValue(const TOptionDef& def);
    void SetFlag(bool changed);
    void SetEnabledWithLabel(const QString& name, bool enabled);
    bool IsChecked(const QString& name) const;
    int ComboIndex(const QString& name) const;

    TSettings& m_settings;
    const TSettingsFile* m_file;
    TFrontend& m_frontend;

    std::array<QWidget*, kOptionCount> m_controls{};
    std::array<bool, kOptionCount> m_touched{}; // changed by the user since the last load
    QHash<QString, QWidget*> m_named;           // controls, buttons and labels by name
    QHash<QWidget*, QWidget*> m_labels;         // the caption label of a control
    QHash<QString, std::function<void()>> m_openers;
    QWidget* m_logPanel = nullptr;
    QPushButton* m_testButton = nullptr;

    bool m_loading = false;
    bool m_ready = false;
    bool m_changed = false;
    bool m_testing = false;
};

} // namespace shopharvest
