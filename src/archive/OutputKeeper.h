#pragma once

#include "AudioOutput.h"
#include "AudioSource.h"

#include <cstdint>
#include <memory>
#include <vector>

class TPlaybackFeeder;

// Plays one recording through one audio output for as long as the recording is loaded: a pause
// suspends the output, a seek or a change of tempo only changes what it is fed, so the sound
// server sees one stream however the supervisor moves about. The feed is decoded ahead on the
// feeder's thread; when it is not ready (just after a seek) the output gets silence rather than
// nothing, so it never runs dry and stops pulling.
//
// The position is what has been heard: each stretch of frames handed to the output is noted with
// the place in the recording it starts at and how fast it moves through it (0 for silence), and
// the frames the output has played are looked up there. The end comes once the output has played
// the last frame of the recording (drained), not when the last frame was handed over.
//
// A failed output (the sound server went away), or one that plays nothing for kStallMs, is a
// loss: the position stays where the sound stopped and the next Play makes a new output.
class TOutputKeeper
{
public:
    enum class TEvent { None, Ended, Lost };
    static constexpr int64_t kStallMs = 4000;
    static constexpr int64_t kSilenceMs = 10;

    TOutputKeeper(std::unique_ptr<TAudioSource> source, TAudioOutputFactory factory);
    ~TOutputKeeper();
    TOutputKeeper(const TOutputKeeper&) = delete;
    TOutputKeeper& operator=(const TOutputKeeper&) = delete;

    int64_t LengthMs() const { return m_length; }
    int SampleRate() const { return m_rate; }
    int Channels() const { return m_channels; }
    bool IsPlaying() const { return m_playing; }
    int OutputsMade() const { return m_outputsMade; }

    // Plays from `fromMs`; a pause at that very place is resumed without repositioning. False
    // when no output could be opened.
    bool Play(int64_t fromMs, int64_t nowMs);
    void Pause();
    void Seek(int64_t ms);
    void SetTempo(double tempo);
    double Tempo() const { return m_tempo; }
    // Ends the output; the position goes back to the start.
    void Stop();
    int64_t PositionMs() const;
    // Called every few milliseconds while playing; reports the end and a loss once each.
    TEvent Pump(int64_t nowMs);

private:
    struct TStretch
    {
        int64_t firstFrame; // output frames handed over before it
        int64_t ms;         // where it starts in the recording
        double msPerFrame;  // 0 for silence
    };
    int64_t Pull(int16_t* out, int64_t frames);
    void Reposition(int64_t ms);
    int64_t PositionAt(int64_t frame) const;
    int64_t HeardFrames() const;
    TEvent Lose();

    const int m_rate;
    const int m_channels;
    const int64_t m_length;
    std::unique_ptr<TPlaybackFeeder> m_feeder;
    TAudioOutputFactory m_factory;
    std::unique_ptr<TAudioOutput> m_output;
    int m_outputsMade = 0;
    bool m_playing = false;
    bool m_suspended = false;
    bool m_moved = false; // a seek or tempo change while paused
    int64_t m_held = 0;   // the position while not playing
    double m_tempo = 1.0;
    std::vector<TStretch> m_stretches;
    int64_t m_written = 0;     // frames handed to the output since it was made
    int64_t m_soughtFrame = 0; // where the last reposition's frames begin in the output
    int64_t m_soughtMs = 0;    // and the place it went to, shown until it is heard
    int64_t m_contentEnd = -1; // m_written when the recording's last frame had been handed over
    bool m_silent = false;
    mutable int64_t m_heard = 0; // the most the output has reported played (a failed one says 0)
    int64_t m_lastHeard = 0;
    int64_t m_lastAdvanceAt = 0;
};
