#pragma once

#include "ArchivePlayer.h"

#include <QMap>
#include <QSet>
#include <QStringList>

// A player driven by the test: nothing plays until Finish() says the file has reached its end.
// It keeps a journal of what the window asked of it.
class TFakePlayer : public TArchivePlayer
{
public:
    using TArchivePlayer::TArchivePlayer;

    bool Open(const QString& fullPath, const QByteArray& nativePath) override;
    void Close() override;
    QString FileName() const override { return m_file; }
    QByteArray NativeName() const override { return m_native; }
    int64_t Length() const override { return m_length; }
    int64_t Position() const override { return m_position; }
    State GetState() const override { return m_state; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Seek(int64_t position) override;
    void SetTempo(double tempo) override { Tempo = tempo; }

    // The loaded file plays to its end.
    void Finish();
    // The sound server goes away while playing: paused where it was, and said.
    void Lose(const QString& text);
    void SetPosition(int64_t position) { m_position = position; }

    QStringList Journal;      // "open NAME", "play NAME", "pause", "stop", "seek N"
    QSet<QString> Unopenable; // base names that fail to open
    QString NoOutput;         // when set, every Open fails and reports this
    int64_t DefaultLength = 1000;
    double Tempo = 1.0;

private:
    void PostNotify();

    QString m_file;
    QByteArray m_native;
    int64_t m_length = 0;
    int64_t m_position = 0;
    State m_state = State::NotReady;
};
