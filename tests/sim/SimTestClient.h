#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

// A minimal supervisor client over the real transport library: it wraps messages in the
// client's envelope and keeps what the server sends, unwrapped, in arrival order.
class SimTestClient {
public:
    explicit SimTestClient(uint16_t port);
    ~SimTestClient();
    SimTestClient(const SimTestClient&) = delete;
    SimTestClient& operator=(const SimTestClient&) = delete;

    bool waitConnected(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitDisconnected(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void send(const QByteArray& message);         // in an envelope with the client's code
    void sendUnwrapped(const QByteArray& payload); // framed by the library, no envelope

    // Takes messages off the queue up to and including the first with that code.
    std::optional<QByteArray> next(uint8_t code, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The next message of any code.
    std::optional<QByteArray> next(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Registration texts as the supervisor's program builds them.
    static QByteArray fullRegistration(const QString& newOper, const QString& password, const QString& oldOper = QStringLiteral("-1"));
    static QByteArray shortRegistration(const QString& newOper, const QString& password, const QString& oldOper = QStringLiteral("-1"));

    // Registers and reads everything up to the active list; returns the registration result.
    std::optional<QByteArray> registerAs(const QString& login, const QString& password);

private:
    static void onReceived(int32_t, const void* data, uint32_t size, void* user);
    static void onConnected(int32_t, void* user);
    static void onDisconnected(int32_t, void* user);

    int32_t m_termination = -1;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<QByteArray> m_queue;
    bool m_connected = false;
    bool m_disconnected = false;
};
