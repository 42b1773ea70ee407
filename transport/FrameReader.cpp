/*
 * Cuts a byte stream into length-prefixed frames and passes each payload to a sink. Feed handles
 * whole frames straight from the caller's bytes through DecodeFrame and copies only a frame that
 * is split between calls into m_pending, which later calls complete. A length above the limit ends
 * the stream for good: later calls to Feed fail until Reset is called.
 */
#include "FrameReader.h"

#include <algorithm>

namespace clt {

namespace {

uint32_t ReadLength(const uint8_t* p)
{
    // The length is sent low byte first, so 05 01 00 00 is 261. Building it from bytes works on
    // any host byte order and alignment.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Assembly buffers of one big frame are given back instead of being kept for the link's life.
constexpr std::size_t kKeptCapacity = 1u << 20;
// Reserved up front for a frame being assembled; a peer's announced length alone does not get
// more memory than this until the bytes arrive.
constexpr std::size_t kInitialReserve = 64u * 1024u;

void ReserveFor(std::vector<uint8_t>& v, uint32_t length)
{
    v.reserve(std::min<std::size_t>(kFrameHeaderSize + length, kInitialReserve));
}

} // namespace

FrameDecode DecodeFrame(std::span<const uint8_t> bytes)
{
    FrameDecode d;
    if (bytes.size() < kFrameHeaderSize)
        return d;
    d.length = ReadLength(bytes.data());
    if (d.length > kMaxFrameLength) {
        d.status = FrameStatus::ProtocolError;
        return d;
    }
    // The header size is subtracted from the left side, which the check above keeps from wrapping.
    // The length stays filled in for an incomplete frame, and Feed uses it to reserve memory.
    if (bytes.size() - kFrameHeaderSize < d.length)
        return d;
    d.status = FrameStatus::Frame;
    d.used = kFrameHeaderSize + d.length;
    return d;
}

FrameReader::Result FrameReader::Feed(std::span<const uint8_t> bytes, const Sink& sink)
{
    if (m_failed)
        return Result::ProtocolError;
    while (!bytes.empty()) {
        if (m_pending.empty()) {
            const FrameDecode d = DecodeFrame(bytes);
            if (d.status == FrameStatus::Frame) {
                // The payload is a view into the caller's buffer. If the sink returns false, the
                // rest of this chunk is neither read nor kept.
                if (!sink(bytes.subspan(kFrameHeaderSize, d.length)))
                    return Result::Stopped;
                bytes = bytes.subspan(d.used);
                continue;
            }
            if (d.status == FrameStatus::ProtocolError) {
                m_failed = true;
                return Result::ProtocolError;
            }
            // The length is known only once the header is complete; a shorter piece is stored
            // without a reservation.
            if (bytes.size() >= kFrameHeaderSize)
                ReserveFor(m_pending, d.length);
            m_pending.assign(bytes.begin(), bytes.end());
            return Result::Ok;
        }

        // The header itself was split. It is completed and checked first, because the size
        // computed below relies on a length within the limit.
        if (m_pending.size() < kFrameHeaderSize) {
            const std::size_t take = std::min(kFrameHeaderSize - m_pending.size(), bytes.size());
            m_pending.insert(m_pending.end(), bytes.begin(), bytes.begin() + take);
            bytes = bytes.subspan(take);
            if (m_pending.size() < kFrameHeaderSize)
                return Result::Ok;
            const uint32_t length = ReadLength(m_pending.data());
            if (length > kMaxFrameLength) {
                m_failed = true;
                return Result::ProtocolError;
            }
            ReserveFor(m_pending, length);
        }

        const std::size_t whole = kFrameHeaderSize + ReadLength(m_pending.data());
        // This can be 0 when the header just completed announces an empty frame, which must still
        // reach the sink.
        const std::size_t take = std::min(whole - m_pending.size(), bytes.size());
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.begin() + take);
        bytes = bytes.subspan(take);
        if (m_pending.size() < whole)
            return Result::Ok;
        // The sink's view points into m_pending, which is cleared right afterwards, so a sink must
        // copy what it wants to keep.
        const bool go = sink(std::span<const uint8_t>(m_pending).subspan(kFrameHeaderSize));
        m_pending.clear();
        if (m_pending.capacity() > kKeptCapacity)
            m_pending.shrink_to_fit();
        // Checked only after the buffer is cleared, so a frame that was already delivered is not
        // delivered again by the next call.
        if (!go)
            return Result::Stopped;
    }
    return Result::Ok;
}

void FrameReader::Reset()
{
    // Drops a half-assembled frame, so the next byte fed is taken as the start of a header.
    m_pending.clear();
    m_pending.shrink_to_fit();
    m_failed = false;
}

} // namespace clt
