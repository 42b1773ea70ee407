#pragma once

#include "PlaybackEngine.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Decodes a recording ahead of the audio output on a thread of its own, into a buffer of at most
// kAheadMs of output: decoding, seeking in the file and the tempo's stretching never happen on the
// thread that feeds the output, and any length costs the same memory. Take never waits; it gives
// what has been decoded since the last Start.
class TPlaybackFeeder
{
public:
    static constexpr int64_t kAheadMs = 1000;

    explicit TPlaybackFeeder(std::unique_ptr<TPlaybackEngine> engine);
    ~TPlaybackFeeder();
    TPlaybackFeeder(const TPlaybackFeeder&) = delete;
    TPlaybackFeeder& operator=(const TPlaybackFeeder&) = delete;

    int SampleRate() const { return m_rate; }
    int Channels() const { return m_channels; }
    int64_t LengthMs() const { return m_length; }
    int64_t CapacityFrames() const { return m_capacity; }

    // Drops whatever was decoded and decodes from `ms` at `tempo` from now on.
    void Start(int64_t ms, double tempo);
    // Up to `frames` output frames decoded for the last Start; 0 when none is ready yet.
    int64_t Take(int16_t* out, int64_t frames);
    // Everything from the last Start has been decoded and taken.
    bool Finished() const;
    int64_t BufferedFrames() const;

private:
    struct TCommand
    {
        int64_t ms;
        double tempo;
    };
    void Run();

    std::unique_ptr<TPlaybackEngine> m_engine; // the feeder thread's alone once it runs
    const int m_rate;
    const int m_channels;
    const int64_t m_length;
    int64_t m_capacity = 0; // frames

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<int16_t> m_ring; // m_capacity frames
    int64_t m_head = 0;          // first frame held
    int64_t m_size = 0;          // frames held
    uint64_t m_generation = 0;   // one per Start: a chunk decoded for an older one is dropped
    std::optional<TCommand> m_pending;
    bool m_started = false;
    bool m_ended = false; // the engine gave everything for the current generation
    bool m_quit = false;
    std::thread m_thread;
};
