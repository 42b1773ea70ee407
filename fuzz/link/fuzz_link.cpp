// The reception path as the server's bytes travel it: stream bytes -> frames -> the component's
// receive queue -> envelopes -> the dispatch target; and the receive ring alone, small enough
// to wrap and fill, checked against a plain model. The first byte chooses.
#include "FrameReader.h"
#include "ReceiveQueue.h"
#include "uClientTransport.h"
#include "uExchange.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

void ReceptionPath(std::span<const uint8_t> input, uint8_t drainEvery)
{
    static TNUV_TALVClient* client = [] {
        ReplaceServerClient(std::make_unique<TNUV_TALVClient>());
        SetServerMessageDispatch([](QByteArray& payload) {
            if (payload.isEmpty() || payload.size() > qsizetype(ReceiveQueue::kMaxMessage))
                std::abort();
            volatile char first = payload.front();
            (void)first;
        });
        return ServerClient();
    }();
    clt::FrameReader reader;
    unsigned frames = 0;
    reader.Feed(input, [&](std::span<const uint8_t> p) {
        client->HandleReceived(p.data(), uint32_t(p.size()));
        if (++frames % (drainEvery + 1u) == 0)
            HandleTransportData();
        return true;
    });
    HandleTransportData();
    uint8_t scratch[1];
    uint32_t size = sizeof scratch;
    if (client->ReceiveMessage(scratch, size, 0) != TNUV_TALVClient::kNothingReceived)
        std::abort(); // the handler must leave nothing behind
}

// Operations: high bit set = take with a buffer of (byte & 0x7f) bytes; otherwise append a message
// of that many bytes (times 3 to reach the wrap points sooner).
void RingAgainstModel(std::span<const uint8_t> input, uint8_t capacitySeed)
{
    ReceiveQueue q(16 + capacitySeed);
    std::deque<std::vector<uint8_t>> model;
    uint32_t used = 0; // bytes of records held
    uint8_t next = 0;
    for (const uint8_t op : input) {
        if (op & 0x80) {
            std::vector<uint8_t> buffer(op & 0x7f);
            uint32_t size = uint32_t(buffer.size());
            const int rc = q.Receive(buffer.data(), size, std::chrono::milliseconds(0));
            if (model.empty()) {
                if (rc != ReceiveQueue::kNothing)
                    std::abort();
                continue;
            }
            const auto& want = model.front();
            if (want.size() > buffer.size()) {
                if (rc != ReceiveQueue::kBufferTooSmall || size != want.size())
                    std::abort();
                continue;
            }
            if (rc != ReceiveQueue::kOk || size != want.size() || !std::equal(want.begin(), want.end(), buffer.begin()))
                std::abort();
            used -= uint32_t(want.size() + 2);
            model.pop_front();
        } else {
            std::vector<uint8_t> m(uint32_t(op) * 3);
            for (auto& b : m)
                b = next++;
            const bool fits = m.size() + 2 < q.Capacity() - used;
            if (q.Append(m.data(), uint32_t(m.size())) != fits)
                std::abort();
            if (fits) {
                used += uint32_t(m.size() + 2);
                model.push_back(std::move(m));
            }
        }
        if (q.DataAvailable().IsSet() == model.empty())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::span<const uint8_t> input(data + 2, size - 2);
    if (data[0] & 1)
        RingAgainstModel(input, data[1]);
    else
        ReceptionPath(input, data[1]);
    return 0;
}
