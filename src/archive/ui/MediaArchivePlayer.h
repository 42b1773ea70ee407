#pragma once

#include "ArchivePlayer.h"

// The real player: Qt Multimedia on the default audio output. The length is taken from the WAV
// header, so a file that is no readable WAV recording does not open.
class TMediaArchivePlayer : public TArchivePlayer
{
    Q_OBJECT
public:
    explicit TMediaArchivePlayer(QObject* parent = nullptr);
    ~TMediaArchivePlayer() override;

    bool Open(const QString& fullPath) override;
    void Close() override;
    QString FileName() const override { return m_file; }
    int64_t Length() const override { return m_length; }
    int64_t Position() const override;
    State GetState() const override { return m_state; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Seek(int64_t position) override;

    // The playback backend: Qt's FFmpeg backend plays WAV files on a plain Debian system. Must run
    // before the first multimedia object exists; QT_MEDIA_BACKEND set by the user wins.
    static void SelectBackend();

private:
    void CreatePlayer();
    void PostNotify();

    class QMediaPlayer* m_player = nullptr;
    class QAudioOutput* m_output = nullptr;
    QString m_file;
    int64_t m_length = 0;
    State m_state = State::NotReady;
    bool m_atEnd = false;
};
