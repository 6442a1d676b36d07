#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace shopharvest {

class TFileChooser;
class TFrontend;
class TSettings;
class TSettingsFile;
class TSoundPlayer;

// The countdown before a finish task ("操作提示"): counts down once a second and accepts at 0
// as if "立即执行" had been pressed; "停止执行" and closing the window reject. The timer starts
// when the window is shown; Tick is the timer's step, public so that tests count down without
// waiting.
class TFinishTipsFrm final : public QDialog
{
    Q_OBJECT

public:
    TFinishTipsFrm(const QString& taskText, int seconds, QWidget* parent = nullptr);

    int SecondsLeft() const { return m_secondsLeft; }
    const QTimer& Timer() const { return m_timer; }

public slots:
    void Tick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    int m_secondsLeft;
    QTimer m_timer;
    QLabel* m_lapseTimeLabel;
};

// The window that chooses, tries and saves the sound tip (setting SoundPath); it reads the
// stored SoundPath each time it is shown. Closing it gives the audio device back.
class TFinishSoundFrm final : public QDialog
{
    Q_OBJECT

public:
    // settings: the program's settings; Save stores SoundPath in them and in settingsFile.
    TFinishSoundFrm(TSettings& settings, const TSettingsFile& settingsFile, TFrontend& frontend,
                    TFileChooser& chooser, TSoundPlayer& player, QWidget* parent = nullptr);

    // The help page of the window.
    static QString HelpAddress();
    // The status line under the position bar.
    static QString PositionText(qint64 positionMs, qint64 durationMs);

protected:
    void showEvent(QShowEvent* event) override;
    // Every way out (save, exit, the close box, Escape) gives the audio device back.
    void done(int result) override;

private:
    void LoadSoundPath();
    void Browse();
    void PlayClicked();
    void Save();
    void ShowPosition();

    TSettings& m_settings;
    const TSettingsFile& m_settingsFile;
    TFrontend& m_frontend;
    TFileChooser& m_chooser;
    TSoundPlayer& m_player;

    QLineEdit* m_soundPath;
    QSlider* m_positionBar;
    QLabel* m_positionLabel;
    QSlider* m_volumeBar;
};

} // namespace shopharvest
