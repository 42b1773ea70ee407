#pragma once

#include "ArchivePlayer.h"

#include <QAudioFormat>
#include <memory>

class QAudioSink;
class TPlaybackEngine;

// The real player: our own decoding into Qt's low-level audio output (PulseAudio on Linux). The
// position is what the output has played, so pausing, seeking and the end of a file are exact.
// Pause and Seek both end the output and start a fresh one from the new place: nothing queued
// for the old place is ever heard after it.
class TAudioArchivePlayer : public TArchivePlayer
{
    Q_OBJECT
public:
    explicit TAudioArchivePlayer(QObject* parent = nullptr);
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

private:
    class TPullDevice;

    void StartOutput(int64_t from);
    void StopOutput();
    void OutputStateChanged();
    void PostNotify();

    std::unique_ptr<TPlaybackEngine> m_engine;
    QAudioSink* m_sink = nullptr;
    TPullDevice* m_device = nullptr;
    QAudioFormat m_format;
    QString m_file;
    QByteArray m_native;
    State m_state = State::NotReady;
    int64_t m_position = 0; // while not playing
    double m_tempo = 1.0;
};
