/*
 * Decodes on one thread into a ring of interleaved 16-bit frames, from which Take copies them out
 * on the caller's thread. Start empties the ring and leaves a command that Run carries out before
 * it decodes again. Once the thread runs, the ring, the flags and the generation are used under
 * m_lock, which Run releases around its engine calls, so a slow seek or decode does not hold up
 * Take.
 */
#include "PlaybackFeeder.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int64_t kChunkFrames = 1024;
}

TPlaybackFeeder::TPlaybackFeeder(std::unique_ptr<TPlaybackEngine> engine)
    : m_engine(std::move(engine)), m_rate(m_engine->SampleRate()), m_channels(m_engine->Channels()),
      m_length(m_engine->LengthMs())
{
    // At least two chunks, so that Run can find room for a whole one at very low rates too. At
    // 8000 Hz the result is 8000 frames.
    m_capacity = std::max<int64_t>(kChunkFrames * 2, int64_t(m_rate) * kAheadMs / 1000);
    m_ring.resize(size_t(m_capacity * m_channels));
    // Started last, because Run uses the ring and its capacity at once.
    m_thread = std::thread(&TPlaybackFeeder::Run, this);
}

TPlaybackFeeder::~TPlaybackFeeder()
{
    {
        // Set under the lock, so the thread cannot miss the wake-up between testing m_quit and
        // starting to wait.
        std::lock_guard guard(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TPlaybackFeeder::Start(int64_t ms, double tempo)
{
    {
        std::lock_guard guard(m_lock);
        m_head = 0;
        m_size = 0;
        ++m_generation;
        m_pending = TCommand{ms, tempo};
        m_started = true;
        m_ended = false;
    }
    m_wake.notify_all();
}

int64_t TPlaybackFeeder::Take(int16_t* out, int64_t frames)
{
    int64_t given = 0;
    {
        std::lock_guard guard(m_lock);
        // Two rounds at most: up to the ring's end, then from its beginning. With a capacity of
        // 8000, a head at 7900 and 300 frames wanted and held, 100 are copied, then 200.
        while (given < frames && m_size > 0) {
            const int64_t n = std::min({frames - given, m_size, m_capacity - m_head});
            std::memcpy(out + given * m_channels, m_ring.data() + m_head * m_channels,
                        size_t(n * m_channels) * sizeof(int16_t));
            m_head = (m_head + n) % m_capacity;
            m_size -= n;
            given += n;
        }
    }
    if (given > 0)
        m_wake.notify_all();
    return given;
}

bool TPlaybackFeeder::Finished() const
{
    std::lock_guard guard(m_lock);
    return m_started && !m_pending && m_ended && m_size == 0;
}

int64_t TPlaybackFeeder::BufferedFrames() const
{
    std::lock_guard guard(m_lock);
    return m_size;
}

void TPlaybackFeeder::Run()
{
    std::vector<int16_t> chunk(size_t(kChunkFrames * m_channels));
    std::unique_lock lock(m_lock);
    while (!m_quit) {
        if (m_pending) {
            const TCommand command = *m_pending;
            m_pending.reset();
            lock.unlock();
            m_engine->SetTempo(command.tempo);
            m_engine->Start(command.ms); // a seek in the file: may read the disk
            lock.lock();
            continue;
        }
        // The room found here cannot shrink while the lock is released: Take only frees frames,
        // and after a Start the chunk is dropped. The copy below therefore needs no second check.
        if (!m_started || m_ended || m_capacity - m_size < kChunkFrames) {
            m_wake.wait(lock);
            continue;
        }
        const uint64_t generation = m_generation;
        lock.unlock();
        const int64_t n = m_engine->Fill(chunk.data(), kChunkFrames);
        lock.lock();
        if (generation != m_generation || m_pending)
            continue; // decoded for a place that is no longer wanted
        if (n == 0) {
            m_ended = true;
            continue;
        }
        int64_t put = 0;
        while (put < n) {
            const int64_t tail = (m_head + m_size) % m_capacity;
            const int64_t count = std::min(n - put, m_capacity - tail);
            std::memcpy(m_ring.data() + tail * m_channels, chunk.data() + put * m_channels,
                        size_t(count * m_channels) * sizeof(int16_t));
            m_size += count;
            put += count;
        }
    }
}
