#pragma once

#include "ArchivePlayer.h"
#include "AudioOutput.h"

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

class TOutputKeeper;

// The real player: our own decoding, ahead on a thread of its own, into one audio output per
// recording (Qt Multimedia over PulseAudio). The position is what the output has played, so
// pausing, seeking and the end of a file are exact; the end comes once the output has played the
// last frame. A lost sound server pauses the player where the sound stopped and says so through
// Problem; Play tries again.
class TAudioArchivePlayer : public TArchivePlayer
{
    Q_OBJECT
public:
    static constexpr int kPumpMs = 10;

    // Without a factory the output is the archive's device through Qt Multimedia.
    explicit TAudioArchivePlayer(QObject* parent = nullptr, TAudioOutputFactory factory = {});
    ~TAudioArchivePlayer() override;

    bool Open(const QString& fullPath, const QByteArray& nativePath) override;
    void Close() override;
    QString FileName() const override { return m_file; }
    QByteArray NativeName() const override { return m_native; }
    int64_t Length() const override;
    int64_t Position() const override;
    State GetState() const override { return m_state; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Seek(int64_t position) override;
    void SetTempo(double tempo) override;

    // Outputs made for the loaded recording, for tests.
    int OutputsMade() const;

private:
    void Pump();
    void PostNotify();
    void PostProblem(const QString& text);
    bool HaveSoundServer();

    TAudioOutputFactory m_factory;
    bool m_ownOutput = false; // no factory given: Qt Multimedia's device, which needs a server
    std::unique_ptr<TOutputKeeper> m_keeper;
    QTimer m_pump;
    QElapsedTimer m_clock;
    QString m_file;
    QByteArray m_native;
    State m_state = State::NotReady;
    int64_t m_position = 0; // while not playing
    double m_tempo = 1.0;
};
