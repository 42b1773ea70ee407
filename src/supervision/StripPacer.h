#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace screen {

// Decides which images of a screen link are decoded: at most one begun per interval. The strips
// of an image that begins sooner are only copied aside, and of such images the newest complete
// one is decoded when the interval is over, so that the last picture of a burst is still shown.
// Decoding costs many times what copying does, so a screen server that sends more images than
// anyone can see costs little more than reading them. Time is given by the caller, in
// microseconds of a steady clock.
class TStripPacer
{
public:
    explicit TStripPacer(int64_t intervalUs) : m_intervalUs(intervalUs) {}

    enum class Action {
        Decode, // give the strip to the assembler now
        Held,   // copied aside
    };
    // A strip that arrived at now. Strip 0 given to the assembler starts the interval.
    Action Offer(QByteArrayView strip, int64_t nowUs);
    // The strips of the image held whole, once its turn has come (which starts the interval);
    // empty otherwise. They stay valid until the next call of TakeDue or Reset.
    const std::vector<QByteArrayView>& TakeDue(int64_t nowUs);
    // Microseconds until a held image is due (0: now); -1 when none is held.
    int64_t DueInUs(int64_t nowUs) const;
    bool HoldsImage() const { return !m_held.Offsets.empty(); }
    // A new link: nothing held, the next image is decoded at once.
    void Reset();

private:
    struct Copy
    {
        QByteArray Bytes;               // the strips one after another
        std::vector<qsizetype> Offsets; // where each strip starts; its end is the next one's start
    };
    bool Due(int64_t nowUs) const;

    int64_t m_intervalUs;
    int64_t m_lastBeganUs = 0;
    bool m_began = false;
    bool m_live = false; // the image in progress goes to the assembler
    Copy m_collecting;   // the strips so far of an image that came too soon
    bool m_collectingValid = false;
    Copy m_held;  // the newest such image complete, not yet decoded
    Copy m_spare; // the image TakeDue handed out last
    std::vector<QByteArrayView> m_due;
};

} // namespace screen
