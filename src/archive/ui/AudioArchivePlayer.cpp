/*
 * Plays one recording at a time by driving a TOutputKeeper from a timer on the event loop. Open
 * creates the keeper and Close destroys it, so it exists exactly while the state is not NotReady,
 * and the other methods rely on that. While playing, the position is the keeper's; in the other
 * states it is m_position, which each transition out of Playing therefore has to set. Pump turns
 * the keeper's events into state changes, and listeners hear of them through queued signals.
 */
#include "AudioArchivePlayer.h"

#include "FileNodeData.h"
#include "OutputKeeper.h"
#include "PlaybackEngine.h"
#include "QtAudioOutput.h"
#include "uLog.h"
#include "uTranslatorStrings.h"

#include <QAudioDevice>

namespace {

constexpr int kNoSoundServer = 200;
constexpr int kSoundServerLost = 201;

void Log(const QString& text)
{
    if (tUniLog* log = UniLog())
        log->Write(text);
}

} // namespace

// With a factory passed in, as a test may do, the system's audio devices are not consulted. The
// default one asks for the archive's device each time an output is made, so a changed choice is
// picked up by the next output.
TAudioArchivePlayer::TAudioArchivePlayer(QObject* parent, TAudioOutputFactory factory)
    : TArchivePlayer(parent), m_factory(std::move(factory))
{
    if (!m_factory) {
        m_ownOutput = true;
        m_factory = [](int rate, int channels) -> std::unique_ptr<TAudioOutput> {
            const QAudioDevice device = ArchiveAudioDevice();
            Log(QStringLiteral("Archive: playing on \"%1\" (%2)")
                    .arg(device.description(), QString::fromUtf8(device.id())));
            return std::make_unique<TQtAudioOutput>(device, rate, channels);
        };
    }
    m_pump.setInterval(kPumpMs);
    connect(&m_pump, &QTimer::timeout, this, &TAudioArchivePlayer::Pump);
    // A monotonic clock, started once; Play and Pump both hand its reading to the keeper, so the
    // keeper sees one time scale.
    m_clock.start();
}

// Defined here because the header only declares TOutputKeeper, and destroying the unique_ptr needs
// the complete type.
TAudioArchivePlayer::~TAudioArchivePlayer() = default;

void TAudioArchivePlayer::PostNotify()
{
    QMetaObject::invokeMethod(this, &TArchivePlayer::Notify, Qt::QueuedConnection);
}

// The text is captured by value, since the lambda runs after the caller has returned.
void TAudioArchivePlayer::PostProblem(const QString& text)
{
    QMetaObject::invokeMethod(
        this, [this, text] { emit Problem(text); }, Qt::QueuedConnection);
}

bool TAudioArchivePlayer::HaveSoundServer()
{
    return !m_ownOutput || !ArchiveAudioDevice().isNull();
}

// Whatever was loaded is closed first, so a failure leaves the player in NotReady with no names. A
// source without frames counts as one that cannot be opened.
bool TAudioArchivePlayer::Open(const QString& fullPath, const QByteArray& nativePath)
{
    Close();
    // Without any audio output there is nothing to play on: the file counts as one that cannot
    // be opened, and the window is told why.
    if (!HaveSoundServer()) {
        Log(QStringLiteral("Archive: no audio output, recordings cannot be played"));
        PostProblem(Message(kNoSoundServer));
        return false;
    }
    std::unique_ptr<TAudioSource> source = audio::Open(nativePath);
    if (!source || source->Frames() == 0)
        return false;
    m_keeper = std::make_unique<TOutputKeeper>(std::move(source), m_factory);
    // A new keeper knows nothing of the speed chosen earlier, so the remembered one is applied to
    // each file.
    m_keeper->SetTempo(m_tempo);
    m_file = fullPath;
    m_native = nativePath;
    m_position = 0;
    m_state = State::Stopped;
    return true;
}

void TAudioArchivePlayer::Close()
{
    m_pump.stop();
    m_keeper.reset();
    m_file.clear();
    m_native.clear();
    m_position = 0;
    m_state = State::NotReady;
}

int64_t TAudioArchivePlayer::Length() const
{
    return m_keeper ? m_keeper->LengthMs() : 0;
}

int64_t TAudioArchivePlayer::Position() const
{
    return m_state == State::Playing ? m_keeper->PositionMs() : m_position;
}

int TAudioArchivePlayer::OutputsMade() const
{
    return m_keeper ? m_keeper->OutputsMade() : 0;
}

void TAudioArchivePlayer::Play()
{
    if (m_state == State::NotReady || m_state == State::Playing)
        return;
    // A file that played to its end rests at Length(), so Play starts it over; a Seek to the very
    // end has the same effect.
    if (m_position >= Length())
        m_position = 0;
    // On failure the state and m_position stay as they were, so a later Play tries again from the
    // same place. The message depends on whether a device exists at this moment.
    if (!m_keeper->Play(m_position, m_clock.elapsed())) {
        Log(QStringLiteral("Archive: the audio output could not be opened"));
        PostProblem(HaveSoundServer() ? Message(kSoundServerLost).arg(FormatPlayTime(m_position))
                                      : Message(kNoSoundServer));
        return;
    }
    m_state = State::Playing;
    m_pump.start();
}

void TAudioArchivePlayer::Pause()
{
    if (m_state != State::Playing)
        return;
    m_keeper->Pause();
    m_position = m_keeper->PositionMs();
    m_pump.stop();
    m_state = State::Paused;
}

// Notify is posted only if playing or paused was interrupted. A file that ended by itself is
// already Stopped, so Stop then just rewinds it and no second Notify follows.
void TAudioArchivePlayer::Stop()
{
    const State before = m_state;
    if (before == State::NotReady)
        return;
    m_pump.stop();
    m_keeper->Stop();
    m_position = 0;
    m_state = State::Stopped;
    if (before == State::Playing || before == State::Paused)
        PostNotify();
}

void TAudioArchivePlayer::Seek(int64_t position)
{
    if (m_state == State::NotReady)
        return;
    // Out-of-range targets are clamped: in a file of 60000 ms, 75000 becomes 60000 and -5 becomes
    // 0. The state does not change, so a playing file goes on from the new place.
    m_position = std::clamp<int64_t>(position, 0, Length());
    m_keeper->Seek(m_position);
}

// The clamped speed is remembered even with nothing loaded, and Open applies it.
void TAudioArchivePlayer::SetTempo(double tempo)
{
    m_tempo = std::clamp(tempo, TPlaybackEngine::kMinTempo, TPlaybackEngine::kMaxTempo);
    if (m_keeper)
        m_keeper->SetTempo(m_tempo);
}

void TAudioArchivePlayer::Pump()
{
    if (m_state != State::Playing)
        return;
    switch (m_keeper->Pump(m_clock.elapsed())) {
    case TOutputKeeper::TEvent::None:
        return;
    case TOutputKeeper::TEvent::Ended:
        // The timer stops and the state changes before Notify is posted, so its receiver finds a
        // player that is no longer playing and can open the next file.
        m_pump.stop();
        m_position = Length();
        m_state = State::Stopped;
        PostNotify();
        return;
    case TOutputKeeper::TEvent::Lost:
        // Not the end: the place is kept and Play goes on from it.
        m_pump.stop();
        m_position = m_keeper->PositionMs();
        m_state = State::Paused;
        Log(QStringLiteral("Archive: the sound output was lost at %1 ms").arg(m_position));
        PostProblem(Message(kSoundServerLost).arg(FormatPlayTime(m_position)));
        return;
    }
}
