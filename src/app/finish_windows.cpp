/*
 * Two dialogs. TFinishTipsFrm counts down and accepts itself at zero. TFinishSoundFrm picks and
 * tries out the finish sound. The sound page reloads the stored SoundPath from the settings file
 * each time the program shows it. It plays through a shared TSoundPlayer, whose position and
 * duration signals drive the slider and the status label. Save writes the path into the settings
 * and into the file's PLAYSOUND section. However the sound page ends, it releases the player.
 */
#include "app/finish_windows.h"

#include <algorithm>
#include <array>
#include <climits>

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "app/file_chooser.h"
#include "app/sound_player.h"
#include "app/tips_windows.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "jobs/frontend.h"
#include "support/messages.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// The only settings section this page loads and saves.
constexpr std::array kSoundSections = {TSection::PLAYSOUND};

// A time of the sound as the status line shows it: H:mm:ss.
QString SoundTimeText(qint64 ms)
{
    // E.g. 3723500 ms gives 3723 s, shown as "1:02:03"; negative times show as "0:00:00", and
    // hours are not padded.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QString::number(seconds / 3600) + u':' +
           QString::number(seconds / 60 % 60).rightJustified(2, u'0') + u':' +
           QString::number(seconds % 60).rightJustified(2, u'0');
}

QPushButton* AddButton(QWidget* parent, QLayout* layout, const QString& objectName,
                       const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    layout->addWidget(button);
    return button;
}

} // namespace

TFinishTipsFrm::TFinishTipsFrm(const QString& taskText, int seconds, QWidget* parent)
    : QDialog(parent), m_secondsLeft(std::max(seconds, 0))
{
    setWindowTitle(u"操作提示"_s);

    auto* tips = new QLabel(u"您预定的任务["_s + taskText + u"]将会在"_s, this);
    tips->setObjectName(u"Tipslbl"_s);
    m_lapseTimeLabel = new QLabel(QString::number(m_secondsLeft), this);
    m_lapseTimeLabel->setObjectName(u"LapseTimelbl"_s);
    auto* after = new QLabel(u"秒后执行"_s, this);

    auto* line = new QHBoxLayout;
    line->addWidget(tips);
    line->addWidget(m_lapseTimeLabel);
    line->addWidget(after);
    line->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = AddButton(this, buttons, u"OKBtn"_s, u"立即执行"_s);
    QPushButton* cancel = AddButton(this, buttons, u"CancelBtn"_s, u"停止执行"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addLayout(buttons);

    // One tick per second.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TFinishTipsFrm::Tick);
}

void TFinishTipsFrm::Tick()
{
    // A tick after zero is ignored, so the count never goes negative and accept() runs once.
    if (m_secondsLeft <= 0)
        return;
    --m_secondsLeft;
    m_lapseTimeLabel->setText(QString::number(m_secondsLeft));
    // Reaching zero accepts exactly as "立即执行" does, so the accepted signal runs the task.
    if (m_secondsLeft == 0)
        accept();
}

void TFinishTipsFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Counting starts when the window becomes visible, not at construction; a zero-second window
    // does not count at all.
    if (m_secondsLeft > 0)
        m_timer.start();
}

void TFinishTipsFrm::done(int result)
{
    // Stopping here covers every ending (accept, reject, close), so no tick reaches a finished
    // dialog.
    m_timer.stop();
    QDialog::done(result);
}

TFinishSoundFrm::TFinishSoundFrm(TSettings& settings, const TSettingsFile& settingsFile,
                                 TFrontend& frontend, TFileChooser& chooser, TSoundPlayer& player,
                                 QWidget* parent)
    : QDialog(parent), m_settings(settings), m_settingsFile(settingsFile), m_frontend(frontend),
      m_chooser(chooser), m_player(player)
{
    setWindowTitle(u"下载宝贝完成声音提示"_s);

    auto* note = new QLabel(u"这里可以选择“下载宝贝”完成之后的提示声音！"_s, this);

    auto* fileLine = new QHBoxLayout;
    fileLine->addWidget(new QLabel(u"声音文件："_s, this));
    m_soundPath = new QLineEdit(this);
    m_soundPath->setObjectName(u"edtSoundPath"_s);
    fileLine->addWidget(m_soundPath, 1);
    QPushButton* browse = AddButton(this, fileLine, u"btnBrowse"_s, u"&B浏览"_s);

    m_positionBar = new QSlider(Qt::Horizontal, this);
    m_positionBar->setObjectName(u"PositionBar"_s);
    // The bar has an empty range until the player reports a duration.
    m_positionBar->setRange(0, 0);
    m_positionLabel = new QLabel(PositionText(0, 0), this);
    m_positionLabel->setObjectName(u"PositionLbl"_s);

    auto* playLine = new QHBoxLayout;
    QPushButton* play = AddButton(this, playLine, u"btnPlay"_s, u"播放"_s);
    QPushButton* pause = AddButton(this, playLine, u"btnPause"_s, u"暂停"_s);
    QPushButton* stop = AddButton(this, playLine, u"btnStop"_s, u"停止"_s);
    playLine->addWidget(new QLabel(u"音量："_s, this));
    m_volumeBar = new QSlider(Qt::Horizontal, this);
    m_volumeBar->setObjectName(u"VolumeBar"_s);
    m_volumeBar->setRange(0, TSoundPlayer::kMaxVolume);
    // Page Up and Page Down move the volume by a tenth of its range.
    m_volumeBar->setPageStep(TSoundPlayer::kMaxVolume / 10);
    // The value is set before the valueChanged connection below, so this does not call SetVolume.
    m_volumeBar->setValue(m_player.Volume());
    playLine->addWidget(m_volumeBar, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* help = AddButton(this, buttons, u"btnHelp"_s, u"&H帮  助"_s);
    buttons->addStretch();
    QPushButton* save = AddButton(this, buttons, u"btnSave"_s, u"&S保  存"_s);
    QPushButton* exit = AddButton(this, buttons, u"btnExit"_s, u"&T退  出"_s);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(fileLine);
    layout->addWidget(m_positionBar);
    layout->addWidget(m_positionLabel);
    layout->addLayout(playLine);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &TFinishSoundFrm::Browse);
    connect(play, &QPushButton::clicked, this, &TFinishSoundFrm::PlayClicked);
    connect(pause, &QPushButton::clicked, this, [this] { m_player.Pause(); });
    connect(stop, &QPushButton::clicked, this, [this] { m_player.Stop(); });
    connect(save, &QPushButton::clicked, this, &TFinishSoundFrm::Save);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { m_frontend.OpenPage(HelpAddress()); });
    // The player's own moves are shown with the bar's signals blocked, so only the user's
    // moves (drag, click, keys) seek.
    connect(m_positionBar, &QSlider::valueChanged, this,
            [this](int positionMs) { m_player.Seek(positionMs); });
    // Volume changes reach the player at once and are not part of the saved settings.
    connect(m_volumeBar, &QSlider::valueChanged, this,
            [this](int volume) { m_player.SetVolume(volume); });
    connect(&m_player, &TSoundPlayer::PositionChanged, this, &TFinishSoundFrm::ShowPosition);
    connect(&m_player, &TSoundPlayer::DurationChanged, this, &TFinishSoundFrm::ShowPosition);
    connect(&m_player, &TSoundPlayer::Failed, this,
            [this](const QString& text) { m_frontend.Inform(text); });
}

QString TFinishSoundFrm::HelpAddress()
{
    return HelpPageAddress(u"/help/#DownloadcompleteSoundtips");
}

QString TFinishSoundFrm::PositionText(qint64 positionMs, qint64 durationMs)
{
    return u"当前位置: "_s + SoundTimeText(positionMs) + u"      持续时间: "_s +
           SoundTimeText(durationMs);
}

void TFinishSoundFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show (e.g. restoring from minimized) does not reload, so an unsaved path typed
    // in the box survives it.
    if (!event->spontaneous())
        LoadSoundPath();
}

void TFinishSoundFrm::done(int result)
{
    // The player is released however the dialog ends, including by Save's accept().
    m_player.Release();
    QDialog::done(result);
}

void TFinishSoundFrm::LoadSoundPath()
{
    // The file is loaded into a copy, so a failed or partial load leaves the program's settings
    // unchanged; only SoundPath is taken from it.
    TSettings stored = m_settings;
    const TConfigResult<> loaded = m_settingsFile.Load(stored, kSoundSections);
    // Warnings are shown even when the load succeeds.
    for (const QString& warning : loaded.Warnings())
        m_frontend.Inform(warning);
    if (!loaded) {
        m_frontend.Inform(kLoadSettingsFailedText.toString() + kSupportContact);
        // On failure the box falls back to the path held in memory.
        m_soundPath->setText(m_settings.Text(TOption::SoundPath));
        return;
    }
    m_soundPath->setText(stored.Text(TOption::SoundPath));
}

void TFinishSoundFrm::Browse()
{
    const QString current = m_soundPath->text().trimmed();
    // The dialog opens in the current file's folder; with an empty box the chooser's own default
    // is used.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QStringList filters = {
        u"支持音频格式(.mp3;.mid;.wav) (*.mp3 *.mid *.wav)"_s,
        u"MP3 音频文件(.mp3) (*.mp3)"_s,
        u"MIDI 音频文件(.mid) (*.mid)"_s,
        u"Wave 音频文件(.wav) (*.wav)"_s,
        u"所有文件(*.*) (*)"_s,
    };
    const QString chosen = m_chooser.OpenFileName(this, u"声音文件"_s, folder, filters);
    if (chosen.isEmpty())
        return;
    // The box shows native separators, while the chooser's own path is what gets played.
    m_soundPath->setText(QDir::toNativeSeparators(chosen));
    m_player.Play(chosen);
}

void TFinishSoundFrm::PlayClicked()
{
    // A paused sound resumes where it stopped instead of restarting.
    if (m_player.State() == TSoundPlayer::TPlayState::Paused) {
        m_player.Resume();
        return;
    }
    const QString path = m_soundPath->text().trimmed();
    // With an empty box Browse opens instead, and it plays the file if one is chosen.
    if (path.isEmpty()) {
        Browse();
        return;
    }
    m_player.Play(path);
}

void TFinishSoundFrm::Save()
{
    // The text is stored untrimmed and in the program's settings before the file save, so the
    // in-memory value changes even if the save fails.
    m_settings.SetText(TOption::SoundPath, m_soundPath->text());
    const TConfigResult<> saved = m_settingsFile.Save(m_settings, kSoundSections);
    for (const QString& warning : saved.Warnings())
        m_frontend.Inform(warning);
    if (saved)
        m_frontend.Inform(kSaveSettingsDoneText.toString());
    else
        m_frontend.Inform(kSaveSettingsFailedText.toString() + kSupportContact);
    // The dialog closes whatever the save's result.
    accept();
}

void TFinishSoundFrm::ShowPosition()
{
    const qint64 duration = m_player.Duration();
    const qint64 position = m_player.Position();
    {
        // The blocker keeps both setMaximum's clamping of the value and setValue from triggering a
        // seek.
        const QSignalBlocker blocker(m_positionBar);
        // The slider holds an int, so durations beyond INT_MAX milliseconds are clamped.
        m_positionBar->setMaximum(static_cast<int>(std::min<qint64>(duration, INT_MAX)));
        // While the user holds the handle, the player's position does not move it.
        if (!m_positionBar->isSliderDown())
            m_positionBar->setValue(static_cast<int>(std::min<qint64>(position, INT_MAX)));
    }
    m_positionLabel->setText(PositionText(position, duration));
}

} // namespace shopharvest
