#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The framing every peer of the transport speaks: a uint32 little-endian payload length, then the
// payload. Kept free of sockets so that it can be fuzzed and tested on plain bytes.
namespace clt {

constexpr std::size_t kFrameHeaderSize = 4;
constexpr uint32_t kMaxFrameLength = 16u * 1024u * 1024u;

enum class FrameStatus { NeedMore, Frame, ProtocolError };

struct FrameDecode {
    FrameStatus status = FrameStatus::NeedMore;
    uint32_t length = 0;   // payload length; known once the header is complete
    std::size_t used = 0;  // header + payload when status is Frame, else 0
};

// Looks for one whole frame at the start of bytes; never reads past them. A length above
// kMaxFrameLength is a protocol error as soon as the header is complete.
FrameDecode DecodeFrame(std::span<const uint8_t> bytes);

// Cuts a stream that arrives in pieces of any size into frames. Whole frames inside one piece are
// handed out in place; only a frame split across pieces is assembled in an own buffer.
class FrameReader {
public:
    enum class Result { Ok, ProtocolError, Stopped };
    // Returns false to stop feeding (the link was closed from inside the sink).
    using Sink = std::function<bool(std::span<const uint8_t> payload)>;

    Result Feed(std::span<const uint8_t> bytes, const Sink& sink);
    void Reset();
    std::size_t Buffered() const { return m_pending.size(); }

private:
    std::vector<uint8_t> m_pending;
    bool m_failed = false;
};

} // namespace clt
