#include "AudioArchivePlayer.h"

#include "PlaybackEngine.h"
#include "uLog.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

// Hands the engine's frames to the output as it asks for them (on the output's own schedule).
class TAudioArchivePlayer::TPullDevice : public QIODevice
{
public:
    TPullDevice(TPlaybackEngine* engine, QObject* parent) : QIODevice(parent), m_engine(engine) {}
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_engine->AtEnd(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const int frameBytes = m_engine->Channels() * 2;
        const int64_t frames = maxSize / frameBytes;
        return m_engine->Fill(reinterpret_cast<int16_t*>(data), frames) * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TPlaybackEngine* m_engine;
};

TAudioArchivePlayer::TAudioArchivePlayer(QObject* parent) : TArchivePlayer(parent) {}

TAudioArchivePlayer::~TAudioArchivePlayer()
{
    StopOutput();
}

void TAudioArchivePlayer::PostNotify()
{
    QMetaObject::invokeMethod(this, &TArchivePlayer::Notify, Qt::QueuedConnection);
}

bool TAudioArchivePlayer::Open(const QString& fullPath, const QByteArray& nativePath)
{
    Close();
    // Without any audio output there is nothing to play on: the file counts as one that cannot
    // be opened.
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        static bool logged = false;
        if (!logged && UniLog()) {
            UniLog()->Write(QStringLiteral("Archive: no audio output, recordings cannot be played"));
            logged = true;
        }
        return false;
    }
    std::unique_ptr<TAudioSource> source = audio::Open(nativePath);
    if (!source || source->Frames() == 0)
        return false;
    m_engine = std::make_unique<TPlaybackEngine>(std::move(source));
    m_engine->SetTempo(m_tempo);
    m_format.setSampleRate(m_engine->SampleRate());
    m_format.setChannelCount(m_engine->Channels());
    m_format.setSampleFormat(QAudioFormat::Int16);
    m_file = fullPath;
    m_native = nativePath;
    m_position = 0;
    m_state = State::Stopped;
    return true;
}

void TAudioArchivePlayer::Close()
{
    StopOutput();
    m_engine.reset();
    m_file.clear();
    m_native.clear();
    m_position = 0;
    m_state = State::NotReady;
}

int64_t TAudioArchivePlayer::Length() const
{
    return m_engine ? m_engine->LengthMs() : 0;
}

int64_t TAudioArchivePlayer::Position() const
{
    if (m_state != State::Playing || !m_sink)
        return m_position;
    const int64_t played = m_sink->processedUSecs() * m_engine->SampleRate() / 1000000;
    return m_engine->PositionMs(played);
}

void TAudioArchivePlayer::StartOutput(int64_t from)
{
    StopOutput();
    m_engine->Start(from);
    m_device = new TPullDevice(m_engine.get(), this);
    m_device->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), m_format, this);
    // A short buffer keeps a seek or a tempo change quick to be heard.
    m_sink->setBufferSize(m_format.bytesForDuration(100000));
    connect(m_sink, &QAudioSink::stateChanged, this, &TAudioArchivePlayer::OutputStateChanged, Qt::QueuedConnection);
    m_sink->start(m_device);
}

void TAudioArchivePlayer::StopOutput()
{
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    delete m_device;
    m_device = nullptr;
}

void TAudioArchivePlayer::OutputStateChanged()
{
    if (m_state != State::Playing || !m_sink)
        return;
    const QAudio::State s = m_sink->state();
    // Idle with the engine at its end: everything has been played. An output that fails or
    // goes away ends the playback like the end of the file.
    const bool ended = (s == QAudio::IdleState && m_engine->AtEnd()) ||
                       (s == QAudio::StoppedState && m_sink->error() != QAudio::NoError);
    if (!ended)
        return;
    StopOutput();
    m_position = Length();
    m_state = State::Stopped;
    PostNotify();
}

void TAudioArchivePlayer::Play()
{
    if (m_state == State::NotReady || m_state == State::Playing)
        return;
    if (m_position >= Length())
        m_position = 0;
    m_state = State::Playing;
    StartOutput(m_position);
}

void TAudioArchivePlayer::Pause()
{
    if (m_state != State::Playing)
        return;
    m_position = Position();
    StopOutput();
    m_state = State::Paused;
}

void TAudioArchivePlayer::Stop()
{
    const State before = m_state;
    if (before == State::NotReady)
        return;
    StopOutput();
    m_position = 0;
    m_state = State::Stopped;
    if (before == State::Playing || before == State::Paused)
        PostNotify();
}

void TAudioArchivePlayer::Seek(int64_t position)
{
    if (m_state == State::NotReady)
        return;
    m_position = std::clamp<int64_t>(position, 0, Length());
    if (m_state == State::Playing)
        StartOutput(m_position);
}

void TAudioArchivePlayer::SetTempo(double tempo)
{
    m_tempo = std::clamp(tempo, TPlaybackEngine::kMinTempo, TPlaybackEngine::kMaxTempo);
    if (!m_engine || m_engine->Tempo() == m_tempo)
        return;
    if (m_state == State::Playing) {
        m_position = Position();
        m_engine->SetTempo(m_tempo);
        StartOutput(m_position);
    } else {
        m_engine->SetTempo(m_tempo);
    }
}
