#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A server of our own that speaks the transport's framing and the exchange envelope over plain
// blocking sockets on its own threads, so that it can flood, stall or refuse while the program's
// window thread runs its event loop. It accepts every connection (a new one replaces the old),
// answers each registration with an acceptance or with a refusal, and counts what it receives.
class MisbehavingPeer
{
public:
    MisbehavingPeer();
    ~MisbehavingPeer();
    MisbehavingPeer(const MisbehavingPeer&) = delete;
    MisbehavingPeer& operator=(const MisbehavingPeer&) = delete;

    uint16_t Port() const { return m_port; }

    // The registration result sent in reply to every registration; 0 accepts.
    void SetRegistrationAnswer(int32_t code) { m_registrationAnswer = code; }
    // While paused nothing is read from the program; the listener still accepts.
    void PauseReading(bool paused) { m_readingPaused = paused; }

    // One application message (its first byte the code) as a whole frame on the wire.
    static QByteArray Frame(const QByteArray& message);
    // Writes bytes to the current connection; false when there is none or it failed.
    bool SendRaw(const QByteArray& bytes);
    bool Send(const QByteArray& message) { return SendRaw(Frame(message)); }
    // Sends frame repeatedly on a thread of its own until StopFlood, with a presence query after
    // every presenceEvery frames (0: none); the count of frames sent so far is FloodSent.
    void StartFlood(const QByteArray& frame, int presenceEvery, uint64_t limit = UINT64_MAX);
    void StopFlood();
    uint64_t FloodSent() const { return m_floodSent; }

    int Registrations() const { return m_registrations; }
    int PresenceReplies() const { return m_presenceReplies; }
    int Connections() const { return m_connections; }
    // True while the current connection is open as far as the peer knows.
    bool Connected() const;

private:
    void AcceptLoop();
    void ReadLoop(int fd);
    void Handle(const QByteArray& message);
    void CloseConnection();

    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;

    mutable std::mutex m_connectionLock;
    int m_connection = -1;
    std::vector<std::thread> m_readers;
    std::mutex m_writeLock;

    std::atomic<int32_t> m_registrationAnswer{0};
    std::atomic<bool> m_readingPaused{false};
    std::atomic<int> m_registrations{0};
    std::atomic<int> m_presenceReplies{0};
    std::atomic<int> m_connections{0};

    std::thread m_floodThread;
    std::atomic<bool> m_flooding{false};
    std::atomic<uint64_t> m_floodSent{0};
};

// The registration reply that accepts operator 25 at workstation 9 with no headset, from a
// server of this program's own version (or refuses, with a negative code).
QByteArray RegistrationReply(int32_t code);
// Resident memory of this process in KiB, from /proc/self/status.
long ResidentKiB();
