#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// One stream of signed 16-bit frames to the sound server, as the player needs it; the real one
// sits on Qt Multimedia, tests use a fake. The output pulls its frames through the function given
// to Start, on its own schedule, on the thread that made it.
class TAudioOutput
{
public:
    using TPull = std::function<int64_t(int16_t* out, int64_t frames)>;

    virtual ~TAudioOutput() = default;
    // False when the output cannot be opened (no sound server, a refused stream).
    virtual bool Start(TPull pull) = 0;
    // Microseconds of sound heard since Start; it stands still while suspended.
    virtual int64_t PlayedUs() const = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // The sound server went away or ended the stream; nothing more will be heard from it.
    virtual bool Failed() const = 0;
};

using TAudioOutputFactory = std::function<std::unique_ptr<TAudioOutput>(int sampleRate, int channels)>;
