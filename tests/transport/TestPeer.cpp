#include "TestPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

} // namespace

std::vector<uint8_t> MakeFrame(std::span<const uint8_t> payload)
{
    const uint32_t n = uint32_t(payload.size());
    std::vector<uint8_t> frame{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

TestPeer::TestPeer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_listener, 512);
    socklen_t len = sizeof addr;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
}

TestPeer::~TestPeer()
{
    CloseClient();
    StopListening();
}

void TestPeer::StopListening()
{
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

bool TestPeer::Accept(int timeoutMs)
{
    CloseClient();
    if (m_listener < 0 || !WaitReadable(m_listener, timeoutMs))
        return false;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    m_client = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
    if (m_client < 0)
        return false;
    m_clientPort = ntohs(addr.sin_port);
    int one = 1;
    ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

bool TestPeer::SendRaw(std::span<const uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool TestPeer::SendFrame(std::span<const uint8_t> payload)
{
    return SendRaw(MakeFrame(payload));
}

bool TestPeer::ReadExact(uint8_t* data, std::size_t size, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(m_client, int(left.count())))
            return false;
        const ssize_t n = ::recv(m_client, data + done, size - done, 0);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

std::optional<std::vector<uint8_t>> TestPeer::ReadFrame(int timeoutMs)
{
    uint8_t header[4];
    if (m_client < 0 || !ReadExact(header, 4, timeoutMs))
        return std::nullopt;
    const uint32_t n = uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
                       uint32_t(header[3]) << 24;
    std::vector<uint8_t> payload(n);
    if (n > 0 && !ReadExact(payload.data(), n, timeoutMs))
        return std::nullopt;
    return payload;
}

bool TestPeer::WaitClientClosed(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t scratch[4096];
    while (m_client >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(m_client, int(left.count())))
            return false;
        const ssize_t n = ::recv(m_client, scratch, sizeof scratch, 0);
        if (n <= 0)
            return true;
    }
    return true;
}

void TestPeer::CloseClient()
{
    if (m_client >= 0)
        ::close(m_client);
    m_client = -1;
}

void TestPeer::ResetClient()
{
    if (m_client < 0)
        return;
    linger l{1, 0};
    ::setsockopt(m_client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    CloseClient();
}
