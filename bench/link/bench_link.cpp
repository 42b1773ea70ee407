// Throughput of the server link's two hot paths, each as a ratio to the simplest thing that moves
// the same bytes:
//  - the receive queue: append + take of one message, against memcpy of the message;
//  - the transport library over loopback, against a plain socket pair moving the same frames.
//    Every rate counts frames that have arrived at the far end: frames read by the peer for
//    SendToServer, frames handed to the received callback for reception. Handing a frame to the
//    library only queues it, so the send side is timed until its reader has the last frame. The
//    plain socket pair writes the frames in 64 KiB batches, as the library's own writes do, and
//    reads them with 64 KiB reads.
// Every wait is bounded: a link that breaks or stalls is reported, its figure left out, and the
// run goes on; the exit status then says that something failed.
// Run it from an optimised build; sanitizer builds only show that it works.
#include "ReceiveQueue.h"
#include "cl_talv_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The longest any one measurement may take, and the longest the link may take to come up.
constexpr auto kMeasureLimit = std::chrono::seconds(120);
constexpr auto kConnectLimit = std::chrono::seconds(10);
// How far the sender may run ahead of its reader. The library closes a link whose unsent bytes
// exceed CLT_MAX_SEND_BACKLOG; what is ahead also sits in both sockets' kernel buffers, so the
// bound stays well below that limit.
constexpr uint64_t kSendAheadBytes = 1u << 20;
static_assert(kSendAheadBytes * 2 <= CLT_MAX_SEND_BACKLOG);

bool g_failed = false;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Keeps the compiler from dropping work whose result is never read.
void Escape(void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

double QueueRate(uint32_t size, uint64_t totalBytes)
{
    ReceiveQueue q;
    std::vector<uint8_t> in(size, 0x5a), out(size);
    const uint64_t count = totalBytes / size;
    const auto start = Clock::now();
    for (uint64_t i = 0; i < count; ++i) {
        q.Append(in.data(), size);
        uint32_t got = size;
        q.Receive(out.data(), got, std::chrono::milliseconds(0));
        Escape(out.data());
    }
    return double(count * size) / Seconds(start);
}

double MemcpyRate(uint32_t size, uint64_t totalBytes)
{
    // Source and destination as far apart as the ring's record is from the caller's buffer.
    std::vector<uint8_t> ring(ReceiveQueue::kCapacity, 0x5a), out(size);
    const uint64_t count = totalBytes / size;
    uint64_t at = 0;
    const auto start = Clock::now();
    for (uint64_t i = 0; i < count; ++i) {
        std::memcpy(out.data(), ring.data() + at, size);
        Escape(out.data());
        at += size + 2;
        if (at + size > ring.size())
            at = 0;
    }
    return double(count * size) / Seconds(start);
}

int Listen(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd, 4);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

int ConnectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return fd;
}

void NoDelay(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

std::vector<uint8_t> Frame(uint32_t size)
{
    std::vector<uint8_t> f(4 + size, 0x33);
    std::memcpy(f.data(), &size, 4); // little-endian host
    return f;
}

void WriteAll(int fd, const uint8_t* p, std::size_t n)
{
    while (n) {
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0)
            return;
        p += k;
        n -= std::size_t(k);
    }
}

// Reads frames with 64 KiB reads, as the library does, until count frames have arrived.
void ReadFrames(int fd, uint64_t count, std::atomic<uint64_t>& done)
{
    std::vector<uint8_t> buffer(1 << 16);
    std::vector<uint8_t> pending;
    uint64_t frames = 0;
    while (frames < count) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            return;
        pending.insert(pending.end(), buffer.begin(), buffer.begin() + n);
        std::size_t at = 0;
        while (pending.size() - at >= 4) {
            uint32_t len;
            std::memcpy(&len, pending.data() + at, 4);
            if (pending.size() - at < 4 + len)
                break;
            at += 4 + len;
            ++frames;
        }
        pending.erase(pending.begin(), pending.begin() + at);
        done.store(frames, std::memory_order_release);
    }
}

// Writes count frames, gathered into writes of up to 64 KiB.
void WriteFramesBatched(int fd, uint32_t size, uint64_t count)
{
    const auto frame = Frame(size);
    std::vector<uint8_t> batch;
    batch.reserve((1 << 16) + frame.size());
    for (uint64_t i = 0; i < count; ++i) {
        batch.insert(batch.end(), frame.begin(), frame.end());
        if (batch.size() >= (1 << 16) || i + 1 == count) {
            WriteAll(fd, batch.data(), batch.size());
            batch.clear();
        }
    }
}

// The baseline: one writer thread, one blocking reader, the same frames; timed until the reader
// has the last one.
double SocketPairRate(uint32_t size, uint64_t count)
{
    uint16_t port;
    const int listener = Listen(port);
    const int client = ConnectTo(port);
    const int server = ::accept(listener, nullptr, nullptr);
    NoDelay(client);
    NoDelay(server);
    std::atomic<uint64_t> done{0};
    const auto start = Clock::now();
    std::thread reader([&] { ReadFrames(server, count, done); });
    WriteFramesBatched(client, size, count);
    reader.join();
    const double rate = double(done.load()) / Seconds(start);
    ::close(client);
    ::close(server);
    ::close(listener);
    return rate;
}

struct LibraryLink
{
    std::atomic<bool> up{false};
    std::atomic<bool> down{false};
    std::atomic<uint64_t> received{0};
    static void OnReceived(int32_t, const void*, uint32_t, void* user)
    {
        static_cast<LibraryLink*>(user)->received.fetch_add(1, std::memory_order_release);
    }
    static void OnConnected(int32_t, void* user) { static_cast<LibraryLink*>(user)->up = true; }
    static void OnDisconnected(int32_t, void* user) { static_cast<LibraryLink*>(user)->down = true; }

    // A termination connected to a plain socket of ours on loopback, up when constructed.
    LibraryLink()
    {
        uint16_t port;
        listener = Listen(port);
        const std::string params = "127.0.0.1:" + std::to_string(port);
        CreateTermination(params.c_str(), &OnReceived, nullptr, &OnDisconnected, &OnConnected, &termination, this);
        ConnectToServer(termination);
        server = ::accept(listener, nullptr, nullptr);
        NoDelay(server);
        const auto start = Clock::now();
        while (!up && !down && Clock::now() - start < kConnectLimit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool Usable() const { return up && !down; }
    // Unblocks a reader of the far end.
    void Abandon() const { ::shutdown(server, SHUT_RDWR); }
    ~LibraryLink()
    {
        DestroyTermination(termination);
        ::close(server);
        ::close(listener);
    }

    int listener = -1;
    int server = -1;
    int32_t termination = -1;
};

// A measurement that did not finish: said once, left out of the table, and remembered for the
// exit status. Returns the value the table shows for it.
double Broken(const char* what, uint32_t size, uint64_t delivered, uint64_t count, const char* why)
{
    std::fprintf(stderr, "%s of %u-byte frames: %s after %llu of %llu frames\n", what, size, why,
                 (unsigned long long)delivered, (unsigned long long)count);
    g_failed = true;
    return -1;
}

// Frames sent through SendToServer and read by a plain reader, timed until the reader has the
// last one. The sender keeps at most kSendAheadBytes ahead of the reader, as a blocking socket
// would make it.
double LibrarySendRate(uint32_t size, uint64_t count)
{
    LibraryLink link;
    if (!link.Usable())
        return Broken("send", size, 0, count, "the link did not come up");
    const int32_t h = link.termination;
    const int server = link.server;
    const std::vector<uint8_t> payload(size, 0x33);
    const uint64_t window = std::max<uint64_t>(1, kSendAheadBytes / (size + 4));
    std::atomic<uint64_t> done{0};
    const auto start = Clock::now();
    std::thread reader([&] { ReadFrames(server, count, done); });
    const char* why = nullptr;
    for (uint64_t i = 0; i < count && !why; ++i) {
        while (i - done.load(std::memory_order_acquire) > window && !why) {
            if (link.down)
                why = "the library closed the link";
            else if (Clock::now() - start > kMeasureLimit)
                why = "the reader stalled";
            else
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (!why)
            SendToServer(h, payload.data(), size);
    }
    while (!why && done.load(std::memory_order_acquire) < count) {
        if (link.down)
            why = "the library closed the link";
        else if (Clock::now() - start > kMeasureLimit)
            why = "the reader stalled";
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (why)
        link.Abandon();
    reader.join();
    const double seconds = Seconds(start);
    if (why)
        return Broken("send", size, done.load(), count, why);
    return double(count) / seconds;
}

// Frames written by a plain writer and delivered by the library's received callback.
double LibraryReceiveRate(uint32_t size, uint64_t count)
{
    LibraryLink link;
    if (!link.Usable())
        return Broken("receive", size, 0, count, "the link did not come up");
    const int server = link.server;
    const auto start = Clock::now();
    std::thread writer([&] { WriteFramesBatched(server, size, count); });
    const char* why = nullptr;
    while (!why && link.received.load(std::memory_order_acquire) < count) {
        if (link.down)
            why = "the library closed the link";
        else if (Clock::now() - start > kMeasureLimit)
            why = "the library stalled";
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    const double seconds = Seconds(start);
    if (why)
        link.Abandon();
    writer.join();
    if (why)
        return Broken("receive", size, link.received.load(), count, why);
    return double(count) / seconds;
}

void PrintRate(uint32_t size, const char* direction, double rate, double pair)
{
    if (rate < 0)
        std::printf("%9uB %10s %14s %14.0f %8s\n", size, direction, "broken", pair, "-");
    else
        std::printf("%9uB %10s %14.0f %14.0f %7.1f%%\n", size, direction, rate, pair, 100.0 * rate / pair);
}

} // namespace

int main()
{
    std::printf("Receive queue: append + take per message, against memcpy of the same bytes\n");
    std::printf("%10s %14s %14s %8s\n", "message", "queue MB/s", "memcpy MB/s", "ratio");
    for (const uint32_t size : {64u, 1024u, 16384u}) {
        const uint64_t total = size >= 1024 ? (2ull << 30) : (512ull << 20);
        const double q = QueueRate(size, total);
        const double m = MemcpyRate(size, total);
        std::printf("%9uB %14.0f %14.0f %7.1f%%\n", size, q / 1e6, m / 1e6, 100.0 * q / m);
    }

    std::printf("\nTransport library over loopback, against a plain socket pair: frames delivered to the far end "
                "per second\n");
    std::printf("%10s %10s %14s %14s %8s\n", "frame", "direction", "library", "socket pair", "ratio");
    for (const uint32_t size : {64u, 1024u}) {
        const uint64_t count = size == 64 ? 2000000 : 500000;
        const double pair = SocketPairRate(size, count);
        const double out = LibrarySendRate(size, count);
        const double in = LibraryReceiveRate(size, count);
        PrintRate(size, "send", out, pair);
        PrintRate(size, "receive", in, pair);
    }
    return g_failed ? 1 : 0;
}
