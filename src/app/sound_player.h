#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

namespace shopharvest {

// The loudness of the sound windows' volume bar (0 to 10000) as the audio output's linear
// volume (0 to 1); values outside the bar are brought into it.
float OutputVolume(int volume);

// Plays the sound tip and the sound window's file, behind an interface so that the windows
// are tested without an audio device. Main thread.
class TSoundPlayer : public QObject
{
    Q_OBJECT

public:
    enum class TPlayState
    {
        Stopped,
        Playing,
        Paused,
    };
    static constexpr int kMaxVolume = 10000;

    using QObject::QObject;

    // Plays the file once from its start and returns at once.
    virtual void Play(const QString& path) = 0;
    virtual void Pause() = 0;
    // Goes on with a paused sound.
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    virtual void Seek(qint64 positionMs) = 0;
    virtual qint64 Position() const = 0;    // milliseconds
    virtual qint64 Duration() const = 0;    // milliseconds; 0 while unknown
    virtual void SetVolume(int volume) = 0; // 0 to kMaxVolume
    virtual int Volume() const = 0;
    virtual TPlayState State() const = 0;
    // Gives the audio device back; the next Play takes it again.
    virtual void Release() = 0;

signals:
    void PositionChanged(qint64 positionMs);
    void DurationChanged(qint64 durationMs);
    void StateChanged(shopharvest::TSoundPlayer::TPlayState state);
    // The file could not be played; the text names the file and the reason.
    void Failed(const QString& text);
};

// Qt Multimedia's player; the player and its audio output are made on first use.
class TMediaSoundPlayer final : public TSoundPlayer
{
    Q_OBJECT

public:
    explicit TMediaSoundPlayer(QObject* parent = nullptr);
    ~TMediaSoundPlayer() override;

    void Play(const QString& path) override;
    void Pause() override;
    void Resume() override;
    void Stop() override;
    void Seek(qint64 positionMs) override;
    qint64 Position() const override;
    qint64 Duration() const override;
    void SetVolume(int volume) override;
    int Volume() const override { return m_volume; }
    TPlayState State() const override;
    void Release() override;

private:
    QMediaPlayer& Player();

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    int m_volume = kMaxVolume;
    QString m_path;
};

} // namespace shopharvest
