/*
 * Plays sounds through Qt Multimedia, building the QMediaPlayer and its QAudioOutput only when
 * Play first needs them, in Player(), and dropping both in Release. Until then, and after Release,
 * the other calls do nothing or report zero and Stopped. The volume lives in m_volume, so it
 * survives Release and is applied to the next output that gets built. The player's position,
 * duration, state and error signals are passed on as TSoundPlayer's own signals.
 */
#include "app/sound_player.h"

#include <algorithm>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace shopharvest {

// Clamps first, then scales linearly: 5000 gives 0.5, -3 gives 0.0, and 20000 is clamped to 10000
// and gives 1.0.
float OutputVolume(int volume)
{
    return static_cast<float>(std::clamp(volume, 0, TSoundPlayer::kMaxVolume)) /
           static_cast<float>(TSoundPlayer::kMaxVolume);
}

TMediaSoundPlayer::TMediaSoundPlayer(QObject* parent) : TSoundPlayer(parent)
{}

// Members are destroyed in reverse declaration order, which would free m_output before m_player.
// The explicit reset below destroys the player first instead.
TMediaSoundPlayer::~TMediaSoundPlayer()
{
    // The player goes before the output it plays through.
    if (m_player)
        m_player->disconnect(this);
    m_player.reset();
}

QMediaPlayer& TMediaSoundPlayer::Player()
{
    if (m_player)
        return *m_player;
    m_output = std::make_unique<QAudioOutput>();
    // The stored volume is applied as the output is built, so a SetVolume made before the first
    // Play still takes effect.
    m_output->setVolume(OutputVolume(m_volume));
    m_player = std::make_unique<QMediaPlayer>();
    m_player->setAudioOutput(m_output.get());
    m_player->setLoops(QMediaPlayer::Once);
    connect(m_player.get(), &QMediaPlayer::positionChanged, this, &TSoundPlayer::PositionChanged);
    connect(m_player.get(), &QMediaPlayer::durationChanged, this, &TSoundPlayer::DurationChanged);
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState) { emit StateChanged(State()); });
    // An errorOccurred that carries NoError is dropped. m_path names the file that failed in the
    // message.
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error != QMediaPlayer::NoError)
                    emit Failed(u"无法播放声音文件“"_s + m_path + u"”："_s + text);
            });
    return *m_player;
}

void TMediaSoundPlayer::Play(const QString& path)
{
    QMediaPlayer& player = Player();
    m_path = path;
    // The previous sound is stopped before the new source is loaded and started from its
    // beginning.
    player.stop();
    player.setSource(QUrl::fromLocalFile(path));
    player.play();
}

void TMediaSoundPlayer::Pause()
{
    if (m_player)
        m_player->pause();
}

void TMediaSoundPlayer::Resume()
{
    // Only a paused sound resumes; a stopped or finished sound is not restarted from its start.
    if (m_player && m_player->playbackState() == QMediaPlayer::PausedState)
        m_player->play();
}

void TMediaSoundPlayer::Stop()
{
    if (m_player)
        m_player->stop();
}

void TMediaSoundPlayer::Seek(qint64 positionMs)
{
    if (m_player)
        m_player->setPosition(positionMs);
}

qint64 TMediaSoundPlayer::Position() const
{
    return m_player ? m_player->position() : 0;
}

qint64 TMediaSoundPlayer::Duration() const
{
    return m_player ? m_player->duration() : 0;
}

void TMediaSoundPlayer::SetVolume(int volume)
{
    // The clamped value is kept even when no output exists yet; Player() applies it later.
    m_volume = std::clamp(volume, 0, kMaxVolume);
    if (m_output)
        m_output->setVolume(OutputVolume(m_volume));
}

TSoundPlayer::TPlayState TMediaSoundPlayer::State() const
{
    if (!m_player)
        return TPlayState::Stopped;
    // StoppedState, like any other value, reaches the Stopped return after the switch.
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return TPlayState::Playing;
    case QMediaPlayer::PausedState:
        return TPlayState::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return TPlayState::Stopped;
}

void TMediaSoundPlayer::Release()
{
    // The connections are cut before stop, so the forwarding lambda emits nothing during shutdown.
    // The single StateChanged(Stopped) at the end replaces it, and the next Play rebuilds both
    // objects through Player().
    if (!m_player)
        return;
    // The player's signals are not wanted while it goes.
    m_player->disconnect(this);
    m_player->stop();
    m_player.reset();
    m_output.reset();
    emit StateChanged(TPlayState::Stopped);
}

} // namespace shopharvest
