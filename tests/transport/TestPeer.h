#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A plain blocking-socket server on 127.0.0.1 that speaks the transport's framing, standing in for
// the central server in the transport and link tests. One client at a time; every wait is bounded.
class TestPeer {
public:
    TestPeer();
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    uint16_t Port() const { return m_port; }
    bool Accept(int timeoutMs = 5000);
    bool HasClient() const { return m_client >= 0; }

    bool SendFrame(std::span<const uint8_t> payload);
    bool SendRaw(std::span<const uint8_t> bytes);
    std::optional<std::vector<uint8_t>> ReadFrame(int timeoutMs = 5000);
    // True when the client closed its side within the time.
    bool WaitClientClosed(int timeoutMs = 5000);
    void CloseClient();
    // Closes with a reset instead of an orderly close.
    void ResetClient();
    void StopListening();

    // The local port of the accepted client as the peer sees it.
    uint16_t ClientPort() const { return m_clientPort; }

private:
    bool ReadExact(uint8_t* data, std::size_t size, int timeoutMs);

    int m_listener = -1;
    int m_client = -1;
    uint16_t m_port = 0;
    uint16_t m_clientPort = 0;
};

// Whole frame with its length prefix, as it travels on the wire.
std::vector<uint8_t> MakeFrame(std::span<const uint8_t> payload);
