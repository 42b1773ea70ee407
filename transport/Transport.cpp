// The exported C interface over Asio. Every termination owns an io_context and the one thread that
// runs it, so a termination's handlers and callbacks never run concurrently with each other and
// DestroyTermination can end them all by joining that thread.
#include "cl_talv_transport.h"

#include "ConnectionParams.h"
#include "FrameReader.h"

#include <asio.hpp>
#include <netdb.h>
#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using asio::ip::tcp;

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr auto kConnectTimeout = std::chrono::milliseconds(CLT_CONNECT_TIMEOUT_MS);
constexpr auto kSendStall = std::chrono::milliseconds(CLT_SEND_STALL_MS);
// How often a write in progress is checked for progress.
constexpr auto kStallCheck = std::chrono::milliseconds(250);

uint32_t ReasonForConnectError(const asio::error_code& ec)
{
    if (ec == asio::error::connection_refused)
        return CLT_REASON_REFUSED;
    if (ec == asio::error::timed_out || ec == asio::error::host_unreachable ||
        ec == asio::error::network_unreachable)
        return CLT_REASON_TIMEOUT;
    return CLT_REASON_RESET;
}

uint32_t ReasonForIoError(const asio::error_code& ec)
{
    if (ec == asio::error::eof)
        return CLT_REASON_CLOSED_BY_PEER;
    return CLT_REASON_RESET;
}

std::string EndpointText(const tcp::endpoint& ep)
{
    return ep.address().to_string() + ":" + std::to_string(ep.port());
}

class Termination : public std::enable_shared_from_this<Termination> {
public:
    Termination(std::optional<clt::ConnectionTarget> target, CltDataCallback received, CltDataCallback sent,
                CltLinkCallback disconnected, CltLinkCallback connected, void* user)
        : m_target(std::move(target)), m_received(received), m_sent(sent), m_disconnected(disconnected),
          m_connected(connected), m_user(user), m_work(asio::make_work_guard(m_io)), m_socket(m_io),
          m_resolver(m_io), m_connectTimer(m_io), m_stallTimer(m_io), m_readBuffer(kReadChunk)
    {
    }

    void Start()
    {
        m_thread = std::thread([self = shared_from_this()] { self->m_io.run(); });
    }

    int32_t Connect()
    {
        if (!m_target) {
            asio::post(m_io, [this] {
                if (m_state == State::Idle)
                    ReportDown(CLT_REASON_BAD_PARAMS);
            });
            return CLT_BAD_PARAMS;
        }
        asio::post(m_io, [this] { StartAttempt(); });
        return CLT_OK;
    }

    int32_t Disconnect()
    {
        asio::post(m_io, [this] { Fail(CLT_REASON_CLOSED_HERE); });
        return CLT_OK;
    }

    void Send(const void* data, uint32_t size)
    {
        if (!m_linkUp.load(std::memory_order_acquire))
            return;
        std::lock_guard lock(m_sendMutex);
        // One frame is always taken (frames may be longer than the bound); the backlog grows no further.
        if (!m_outgoing.empty() && m_outgoing.size() + clt::kFrameHeaderSize + size > CLT_MAX_SEND_BACKLOG) {
            if (!m_overflowReported) {
                m_overflowReported = true;
                asio::post(m_io, [this, attempt = m_attemptForSend] {
                    if (attempt == m_attempt)
                        Fail(CLT_REASON_SEND_OVERFLOW);
                });
            }
            return;
        }
        const uint8_t header[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
        m_outgoing.insert(m_outgoing.end(), header, header + 4);
        if (size > 0)
            m_outgoing.insert(m_outgoing.end(), static_cast<const uint8_t*>(data),
                              static_cast<const uint8_t*>(data) + size);
        if (!m_writeScheduled) {
            m_writeScheduled = true;
            asio::post(m_io, [this, attempt = m_attemptForSend] {
                if (attempt == m_attempt)
                    StartWrite();
            });
        }
    }

    int32_t Info(char* buffer, uint32_t* size)
    {
        if (!size)
            return CLT_BAD_PARAMS;
        std::string text;
        {
            std::lock_guard lock(m_infoMutex);
            text = m_info;
        }
        const uint32_t needed = uint32_t(text.size() + 1);
        if (!buffer || *size < needed) {
            *size = needed;
            return CLT_BUFFER_TOO_SMALL;
        }
        std::memcpy(buffer, text.c_str(), needed);
        *size = needed;
        return CLT_OK;
    }

    void SetLoadInfo(int32_t param, CltLoadInfoCallback callback)
    {
        std::lock_guard lock(m_sendMutex);
        m_loadInfoParam = param;
        m_loadInfo = callback;
    }

    uint32_t Reason() const { return m_reason.load(std::memory_order_acquire); }

    // Ends the thread; afterwards no callback of this termination runs.
    void Shutdown()
    {
        if (std::this_thread::get_id() == m_thread.get_id()) {
            // Called from one of our own callbacks: the thread cannot join itself. It still owns a
            // reference and lets go of the object once the current handler returns.
            StopHere();
            m_thread.detach();
            return;
        }
        asio::post(m_io, [this] { StopHere(); });
        m_thread.join();
    }

private:
    enum class State { Idle, Connecting, Connected };

    void StopHere()
    {
        m_callbacksOn = false;
        CloseSocket();
        m_state = State::Idle;
        m_work.reset();
        m_io.stop();
    }

    void CloseSocket()
    {
        ++m_attempt;
        m_linkUp.store(false, std::memory_order_release);
        {
            std::lock_guard lock(m_sendMutex);
            m_attemptForSend = m_attempt;
            m_outgoing.clear();
            m_writeScheduled = false;
            m_overflowReported = false;
        }
        {
            std::lock_guard lock(m_infoMutex);
            m_info.clear();
        }
        asio::error_code ignored;
        m_resolver.cancel();
        m_connectTimer.cancel();
        m_stallTimer.cancel();
        m_writing.clear();
        m_written = 0;
        m_socket.close(ignored);
        m_reader.Reset();
    }

    void StartAttempt()
    {
        if (m_state != State::Idle || !m_callbacksOn)
            return;
        CloseSocket();
        m_state = State::Connecting;
        m_reason.store(CLT_REASON_NONE, std::memory_order_release);
        const uint64_t attempt = m_attempt;

        m_connectTimer.expires_after(kConnectTimeout);
        m_connectTimer.async_wait([this, attempt](const asio::error_code& ec) {
            if (!ec && attempt == m_attempt)
                Fail(CLT_REASON_TIMEOUT);
        });

        const auto& remote = m_target->remote;
        asio::error_code ec;
        const auto numeric = asio::ip::make_address_v4(remote.host, ec);
        if (!ec) {
            // Addresses need no resolver (whose private thread a lookup would start).
            Resolved(attempt, tcp::endpoint(numeric, remote.port));
            return;
        }
        m_resolver.async_resolve(tcp::v4(), remote.host, std::to_string(remote.port),
                                 tcp::resolver::numeric_service,
                                 [this, attempt](const asio::error_code& ec, tcp::resolver::results_type results) {
                                     if (attempt != m_attempt)
                                         return;
                                     if (ec || results.empty()) {
                                         Fail(CLT_REASON_UNRESOLVED);
                                         return;
                                     }
                                     Resolved(attempt, results.begin()->endpoint());
                                 });
    }

    void Resolved(uint64_t attempt, const tcp::endpoint& remote)
    {
        asio::error_code ec;
        m_socket.open(tcp::v4(), ec);
        if (ec) {
            Fail(CLT_REASON_RESET);
            return;
        }
        if (m_target->local) {
            asio::ip::address_v4 address = asio::ip::make_address_v4(m_target->local->host, ec);
            if (!ec)
                m_socket.set_option(tcp::socket::reuse_address(true), ec);
            if (!ec)
                m_socket.bind(tcp::endpoint(address, m_target->local->port), ec);
            if (ec) {
                Fail(CLT_REASON_BIND_FAILED);
                return;
            }
        }
        m_socket.async_connect(remote, [this, attempt](const asio::error_code& ec) {
            if (attempt != m_attempt)
                return;
            if (ec) {
                Fail(ReasonForConnectError(ec));
                return;
            }
            LinkUp(attempt);
        });
    }

    void LinkUp(uint64_t attempt)
    {
        m_connectTimer.cancel();
        asio::error_code ec;
        m_socket.set_option(tcp::no_delay(true), ec);
        const auto local = m_socket.local_endpoint(ec);
        const auto remote = ec ? tcp::endpoint() : m_socket.remote_endpoint(ec);
        if (ec) {
            Fail(ReasonForIoError(ec));
            return;
        }
        {
            std::lock_guard lock(m_infoMutex);
            m_info = EndpointText(local) + "," + EndpointText(remote);
        }
        m_state = State::Connected;
        m_linkUp.store(true, std::memory_order_release);
        Call([&] { m_connected(0, m_user); }, m_connected != nullptr);
        if (attempt != m_attempt)
            return; // closed or destroyed from inside the callback
        StartRead(attempt);
    }

    void StartRead(uint64_t attempt)
    {
        m_socket.async_read_some(asio::buffer(m_readBuffer), [this, attempt](const asio::error_code& ec,
                                                                              std::size_t n) {
            if (attempt != m_attempt)
                return;
            if (ec) {
                Fail(ReasonForIoError(ec));
                return;
            }
            const auto result =
                m_reader.Feed(std::span<const uint8_t>(m_readBuffer.data(), n), [&](std::span<const uint8_t> p) {
                    Call([&] { m_received(0, p.data(), uint32_t(p.size()), m_user); }, m_received != nullptr);
                    return attempt == m_attempt;
                });
            if (result == clt::FrameReader::Result::ProtocolError) {
                Fail(CLT_REASON_PROTOCOL);
                return;
            }
            if (attempt == m_attempt)
                StartRead(attempt);
        });
    }

    void StartWrite()
    {
        {
            std::lock_guard lock(m_sendMutex);
            if (m_outgoing.empty() || m_state != State::Connected) {
                m_writeScheduled = false;
                return;
            }
            m_writing.swap(m_outgoing);
            m_outgoing.clear();
        }
        m_written = 0;
        m_lastProgress = std::chrono::steady_clock::now();
        const uint64_t attempt = m_attempt;
        CheckStall(attempt);
        WriteSome(attempt);
    }

    // Written piece by piece, so that a peer taking any bytes at all counts as reading.
    void WriteSome(uint64_t attempt)
    {
        m_socket.async_write_some(asio::buffer(m_writing.data() + m_written, m_writing.size() - m_written),
                                  [this, attempt](const asio::error_code& ec, std::size_t n) {
                                      if (attempt != m_attempt)
                                          return;
                                      if (ec) {
                                          Fail(ReasonForIoError(ec));
                                          return;
                                      }
                                      m_written += n;
                                      if (n > 0)
                                          m_lastProgress = std::chrono::steady_clock::now();
                                      if (m_written < m_writing.size()) {
                                          WriteSome(attempt);
                                          return;
                                      }
                                      m_stallTimer.cancel();
                                      Written(attempt);
                                      if (attempt == m_attempt)
                                          StartWrite();
                                  });
    }

    void CheckStall(uint64_t attempt)
    {
        m_stallTimer.expires_after(kStallCheck);
        m_stallTimer.async_wait([this, attempt](const asio::error_code& ec) {
            if (ec || attempt != m_attempt || m_written >= m_writing.size())
                return;
            if (std::chrono::steady_clock::now() - m_lastProgress >= kSendStall) {
                Fail(CLT_REASON_SEND_OVERFLOW);
                return;
            }
            CheckStall(attempt);
        });
    }

    void Written(uint64_t attempt)
    {
        if (m_sent) {
            std::size_t at = 0;
            while (at + clt::kFrameHeaderSize <= m_writing.size() && attempt == m_attempt) {
                const auto d = clt::DecodeFrame(std::span<const uint8_t>(m_writing).subspan(at));
                if (d.status != clt::FrameStatus::Frame)
                    break;
                Call([&] { m_sent(0, m_writing.data() + at + clt::kFrameHeaderSize, d.length, m_user); }, true);
                at += d.used;
            }
        }
        CltLoadInfoCallback loadInfo;
        int32_t param;
        std::size_t backlog;
        {
            std::lock_guard lock(m_sendMutex);
            loadInfo = m_loadInfo;
            param = m_loadInfoParam;
            backlog = m_outgoing.size();
        }
        if (loadInfo && attempt == m_attempt) {
            const int32_t value = int32_t(std::min<std::size_t>(backlog, INT32_MAX));
            Call([&] { loadInfo(0, value, value > param ? 1 : 0, m_user); }, true);
        }
    }

    void Fail(uint32_t reason)
    {
        if (m_state == State::Idle)
            return;
        CloseSocket();
        m_state = State::Idle;
        ReportDown(reason);
    }

    void ReportDown(uint32_t reason)
    {
        m_reason.store(reason, std::memory_order_release);
        Call([&] { m_disconnected(0, m_user); }, m_disconnected != nullptr);
    }

    // Nothing thrown by a callback may unwind through the I/O thread.
    template <typename F>
    void Call(F&& f, bool present)
    {
        if (!present || !m_callbacksOn)
            return;
        try {
            f();
        } catch (...) {
        }
    }

    const std::optional<clt::ConnectionTarget> m_target;
    const CltDataCallback m_received;
    const CltDataCallback m_sent;
    const CltLinkCallback m_disconnected;
    const CltLinkCallback m_connected;
    void* const m_user;

    asio::io_context m_io{1};
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    tcp::socket m_socket;
    tcp::resolver m_resolver;
    asio::steady_timer m_connectTimer;
    asio::steady_timer m_stallTimer;
    std::thread m_thread;

    // Owned by the I/O thread.
    State m_state = State::Idle;
    uint64_t m_attempt = 0;
    bool m_callbacksOn = true;
    clt::FrameReader m_reader;
    std::vector<uint8_t> m_readBuffer;
    std::vector<uint8_t> m_writing;
    std::size_t m_written = 0;
    std::chrono::steady_clock::time_point m_lastProgress;

    std::atomic<bool> m_linkUp{false};
    std::atomic<uint32_t> m_reason{CLT_REASON_NONE};

    // Guards what senders on any thread share with the I/O thread.
    std::mutex m_sendMutex;
    std::vector<uint8_t> m_outgoing;
    bool m_writeScheduled = false;
    bool m_overflowReported = false;
    uint64_t m_attemptForSend = 0;
    int32_t m_loadInfoParam = 0;
    CltLoadInfoCallback m_loadInfo = nullptr;

    std::mutex m_infoMutex;
    std::string m_info;
};

std::mutex g_registryMutex;
std::unordered_map<int32_t, std::shared_ptr<Termination>> g_terminations;
int32_t g_nextHandle = 1;

std::shared_ptr<Termination> Find(int32_t handle)
{
    std::lock_guard lock(g_registryMutex);
    const auto it = g_terminations.find(handle);
    return it == g_terminations.end() ? nullptr : it->second;
}

} // namespace

extern "C" {

int32_t CreateTermination(const char* params, CltDataCallback received, CltDataCallback sent,
                          CltLinkCallback disconnected, CltLinkCallback connected, int32_t* termination, void* user)
{
    if (!termination)
        return CLT_BAD_PARAMS;
    *termination = -1;
    try {
        // Bad parameters still give a termination: ConnectToServer then reports them through the
        // disconnected callback, the same way as any other failed attempt.
        auto target = clt::ParseConnectionParams(params ? params : "");
        auto t = std::make_shared<Termination>(std::move(target), received, sent, disconnected, connected, user);
        std::lock_guard lock(g_registryMutex);
        int32_t handle = g_nextHandle;
        while (g_terminations.count(handle))
            handle = handle == INT32_MAX ? 1 : handle + 1;
        g_nextHandle = handle == INT32_MAX ? 1 : handle + 1;
        t->Start();
        g_terminations.emplace(handle, std::move(t));
        *termination = handle;
        return CLT_OK;
    } catch (...) {
        return CLT_INTERNAL_ERROR;
    }
}

void DestroyTermination(int32_t termination)
{
    std::shared_ptr<Termination> t;
    {
        std::lock_guard lock(g_registryMutex);
        const auto it = g_terminations.find(termination);
        if (it == g_terminations.end())
            return;
        t = std::move(it->second);
        g_terminations.erase(it);
    }
    t->Shutdown();
}

int32_t ConnectToServer(int32_t termination)
{
    const auto t = Find(termination);
    return t ? t->Connect() : CLT_BAD_HANDLE;
}

int32_t DisconnectFromServer(int32_t termination)
{
    const auto t = Find(termination);
    return t ? t->Disconnect() : CLT_BAD_HANDLE;
}

void SendToServer(int32_t termination, const void* data, uint32_t size)
{
    if (!data && size > 0)
        return;
    if (const auto t = Find(termination)) {
        try {
            t->Send(data, size);
        } catch (...) {
        }
    }
}

int32_t GetConnectionInfo(int32_t termination, char* buffer, uint32_t* size)
{
    const auto t = Find(termination);
    return t ? t->Info(buffer, size) : CLT_BAD_HANDLE;
}

void SetSendLoadInfoEvent(int32_t termination, int32_t param, CltLoadInfoCallback callback)
{
    if (const auto t = Find(termination))
        t->SetLoadInfo(param, callback);
}

int32_t GetDesconnectReason(int32_t termination, uint32_t* reason)
{
    const auto t = Find(termination);
    if (!t)
        return CLT_BAD_HANDLE;
    if (reason)
        *reason = t->Reason();
    return CLT_OK;
}

void GetDNSFistServerIP(const char* host, char* buffer, uint32_t* size, int32_t /*reserved*/)
{
    if (!size)
        return;
    const uint32_t capacity = buffer ? *size : 0;
    if (capacity > 0)
        buffer[0] = '\0';
    char text[INET_ADDRSTRLEN] = {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (!host || getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        *size = capacity > 0 ? 1 : 0;
        return;
    }
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    const uint32_t needed = uint32_t(std::strlen(text) + 1);
    if (capacity >= needed)
        std::memcpy(buffer, text, needed);
    *size = needed;
}

int32_t GetDNSFistServerName(const char* address, char* buffer, uint32_t* size)
{
    if (!address || !buffer || !size || *size == 0)
        return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address, nullptr, &hints, &found) != 0 || !found)
        return 0;
    char name[NI_MAXHOST] = {};
    const int rc = getnameinfo(found->ai_addr, found->ai_addrlen, name, sizeof name, nullptr, 0, NI_NAMEREQD);
    freeaddrinfo(found);
    if (rc != 0)
        return 0;
    const uint32_t length = uint32_t(std::strlen(name));
    if (length >= *size)
        return 0;
    std::memcpy(buffer, name, length + 1);
    *size = length;
    return 1;
}

} // extern "C"
