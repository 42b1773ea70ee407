#include "MisbehavingPeer.h"

#include "Version.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint32_t kFromServer = 0x1000000A;
constexpr uint32_t kToServer = 0x2000000A;
constexpr int kPollMs = 20;

void Put(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b += char(uint8_t(v >> (8 * i)));
}

uint32_t Get(const char* p)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

bool ReadExact(int fd, char* data, size_t size, const std::atomic<bool>& stopping)
{
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) {
            if (stopping)
                return false;
            continue;
        }
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

QByteArray RegistrationReply(int32_t code)
{
    // Layout of the reply: code, result, then the server information block from byte 17 whose
    // first four bytes are the server's version; operator, workstation and headset at its end.
    QByteArray reply(2077, '\0');
    reply[0] = char(101);
    reply.replace(1, 4, QByteArray(4, '\0'));
    QByteArray word;
    Put(word, uint32_t(code));
    reply.replace(1, 4, word);
    word.clear();
    Put(word, VersionNumber());
    reply.replace(17, 4, word);
    const int32_t tail[] = {25, 9, -1};
    for (int i = 0; i < 3; ++i) {
        word.clear();
        Put(word, uint32_t(tail[i]));
        reply.replace(2065 + 4 * i, 4, word);
    }
    return code < 0 ? reply.left(5) : reply;
}

long ResidentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QByteArray MisbehavingPeer::Frame(const QByteArray& message)
{
    QByteArray envelope;
    Put(envelope, uint32_t(24 + 4 + message.size()));
    Put(envelope, kFromServer);
    Put(envelope, 24);
    Put(envelope, 0);
    Put(envelope, 0);
    Put(envelope, 0);
    Put(envelope, uint32_t(4 + message.size()));
    envelope += message;
    QByteArray frame;
    Put(frame, uint32_t(envelope.size()));
    return frame + envelope;
}

MisbehavingPeer::MisbehavingPeer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_listener, 16);
    socklen_t len = sizeof addr;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

MisbehavingPeer::~MisbehavingPeer()
{
    StopFlood();
    m_stopping = true;
    m_acceptThread.join();
    CloseConnection();
    for (std::thread& t : m_readers)
        t.join();
    ::close(m_listener);
}

void MisbehavingPeer::AcceptLoop()
{
    while (!m_stopping) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            std::lock_guard lock(m_connectionLock);
            if (m_connection >= 0)
                ::shutdown(m_connection, SHUT_RDWR);
            m_connection = fd;
            m_readers.emplace_back([this, fd] { ReadLoop(fd); });
        }
        ++m_connections;
    }
}

void MisbehavingPeer::ReadLoop(int fd)
{
    std::vector<char> body;
    while (!m_stopping) {
        if (m_readingPaused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        char header[4];
        if (!ReadExact(fd, header, 4, m_stopping))
            break;
        const uint32_t length = Get(header);
        if (length > 16 * 1024 * 1024)
            break;
        body.resize(length);
        if (length && !ReadExact(fd, body.data(), length, m_stopping))
            break;
        if (length < 28 || Get(body.data() + 4) != kToServer)
            continue;
        const uint32_t offset = Get(body.data() + 8);
        if (offset + 4 > length)
            continue;
        const uint32_t block = Get(body.data() + offset);
        if (block < 5 || offset + block > length)
            continue;
        Handle(QByteArray(body.data() + offset + 4, qsizetype(block - 4)));
    }
    std::lock_guard lock(m_connectionLock);
    if (m_connection == fd)
        m_connection = -1;
    ::close(fd);
}

void MisbehavingPeer::Handle(const QByteArray& message)
{
    switch (uint8_t(message[0])) {
    case 1:
        ++m_registrations;
        Send(RegistrationReply(m_registrationAnswer));
        break;
    case 113:
        ++m_presenceReplies;
        break;
    default:
        break;
    }
}

bool MisbehavingPeer::Connected() const
{
    std::lock_guard lock(m_connectionLock);
    return m_connection >= 0;
}

bool MisbehavingPeer::SendRaw(const QByteArray& bytes)
{
    int fd;
    {
        std::lock_guard lock(m_connectionLock);
        fd = m_connection;
    }
    if (fd < 0)
        return false;
    std::lock_guard lock(m_writeLock);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kPollMs) <= 0) {
            // A batch is written whole even when the flood stops: a frame cut in half would
            // garble everything after it.
            if (m_stopping)
                return false;
            continue;
        }
        const ssize_t n = ::send(fd, data, size_t(left), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

void MisbehavingPeer::StartFlood(const QByteArray& frame, int presenceEvery, uint64_t limit)
{
    StopFlood();
    m_flooding = true;
    m_floodSent = 0;
    m_floodThread = std::thread([this, frame, presenceEvery, limit] {
        const QByteArray presence = Frame(QByteArray(1, char(13)));
        // Frames go out in batches of about 64 KiB, so the flood is limited by the program alone.
        QByteArray batch;
        int sinceQuery = 0;
        uint64_t inBatch = 0;
        while (m_flooding && m_floodSent + inBatch < limit) {
            batch += frame;
            ++inBatch;
            if (presenceEvery > 0 && ++sinceQuery == presenceEvery) {
                batch += presence;
                sinceQuery = 0;
            }
            if (batch.size() < 65536 && m_floodSent + inBatch < limit)
                continue;
            if (!SendRaw(batch)) {
                if (m_stopping)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            }
            m_floodSent += inBatch;
            batch.clear();
            inBatch = 0;
        }
    });
}

void MisbehavingPeer::StopFlood()
{
    m_flooding = false;
    if (m_floodThread.joinable())
        m_floodThread.join();
}

void MisbehavingPeer::CloseConnection()
{
    std::lock_guard lock(m_connectionLock);
    if (m_connection >= 0)
        ::shutdown(m_connection, SHUT_RDWR);
}
