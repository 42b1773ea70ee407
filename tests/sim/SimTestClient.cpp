/*
 * Wraps one link of the transport library as a blocking client for tests. The library's callbacks
 * unpack what arrives into a queue and set the connection flags, all under one mutex, and wake the
 * test thread waiting on the condition variable. Outgoing messages are put into an envelope before
 * they are sent. The test reads the queue either strictly in order or by message code, and a
 * message taken out is gone.
 */
#include "SimTestClient.h"

#include "CommaText.h"
#include "Cp1251.h"
#include "IntBytes.h"
#include "SimProtocol.h"
#include "cl_talv_transport.h"

#include <QStringList>

using namespace talvsim;

// The callbacks receive this as their user pointer and may run as soon as ConnectToServer() is
// called. Connecting is therefore the last step, after the termination handle has been filled in.
SimTestClient::SimTestClient(uint16_t port)
{
    const QByteArray params = QStringLiteral("127.0.0.1:%1").arg(port).toLatin1();
    CreateTermination(params.constData(), &SimTestClient::onReceived, nullptr, &SimTestClient::onDisconnected,
                      &SimTestClient::onConnected, &m_termination, this);
    ConnectToServer(m_termination);
}

// The callbacks use the raw pointer to this object, so the termination is destroyed in the body,
// while the mutex, the queue and the condition variable still exist.
SimTestClient::~SimTestClient()
{
    DestroyTermination(m_termination);
}

void SimTestClient::onReceived(int32_t, const void* data, uint32_t size, void* user)
{
    auto* self = static_cast<SimTestClient*>(user);
    const Envelope envelope = unpackEnvelope(QByteArrayView(static_cast<const char*>(data), qsizetype(size)));
    // Anything that is not a well-formed server envelope is kept as an empty entry, so a test
    // expecting a particular message sees the fault instead of waiting it out.
    const bool good = envelope.status == EnvelopeStatus::Ok && envelope.code == kExchangeFromServer;
    {
        std::lock_guard lock(self->m_mutex);
        self->m_queue.push_back(good ? envelope.message : QByteArray());
    }
    self->m_cv.notify_all();
}

void SimTestClient::onConnected(int32_t, void* user)
{
    auto* self = static_cast<SimTestClient*>(user);
    {
        std::lock_guard lock(self->m_mutex);
        self->m_connected = true;
    }
    self->m_cv.notify_all();
}

void SimTestClient::onDisconnected(int32_t, void* user)
{
    auto* self = static_cast<SimTestClient*>(user);
    {
        std::lock_guard lock(self->m_mutex);
        self->m_disconnected = true;
    }
    self->m_cv.notify_all();
}

// The flag stays set, so a connection made before this call satisfies the wait at once.
bool SimTestClient::waitConnected(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [this] { return m_connected; });
}

bool SimTestClient::waitDisconnected(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, timeout, [this] { return m_disconnected; });
}

void SimTestClient::send(const QByteArray& message)
{
    sendUnwrapped(packEnvelope(kExchangeToServer, message));
}

// Sends the payload without an envelope, which lets a test send one that is malformed.
void SimTestClient::sendUnwrapped(const QByteArray& payload)
{
    SendToServer(m_termination, payload.constData(), uint32_t(payload.size()));
}

// Drops whatever precedes the wanted message. With A, B, C queued, next(B) discards A, returns B
// and leaves C. The deadline is fixed once at the start, so a stream of other messages cannot
// prolong the wait.
std::optional<QByteArray> SimTestClient::next(uint8_t code, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_queue.empty()) {
            QByteArray m = std::move(m_queue.front());
            m_queue.pop_front();
            if (!m.isEmpty() && uint8_t(m[0]) == code)
                return m;
        }
        if (!m_cv.wait_until(lock, deadline, [this] { return !m_queue.empty(); }))
            return std::nullopt;
    }
}

// Takes the front entry whatever it is. A malformed arrival comes back as an empty array, which
// differs from nullopt, the sign of a timeout.
std::optional<QByteArray> SimTestClient::next(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, timeout, [this] { return !m_queue.empty(); }))
        return std::nullopt;
    QByteArray m = std::move(m_queue.front());
    m_queue.pop_front();
    return m;
}

QByteArray SimTestClient::fullRegistration(const QString& newOper, const QString& password, const QString& oldOper)
{
    QStringList items{QStringLiteral("ServiceType=CWSService"), QStringLiteral("NewOper=") + newOper,
                      QStringLiteral("OldOper=") + oldOper, QStringLiteral("ServiceVer=3.18.0.45")};
    // An empty password leaves the item out altogether, whereas OldOper is sent even when empty.
    if (!password.isEmpty())
        items << QStringLiteral("Password=") + password;
    items << QStringLiteral("TimeMoment=2024/05/06 07:08:09.010");
    return QByteArray(1, char(out::Register)) + cp1251::encode(commatext::join(items));
}

// The items have no names here and are told apart by position, so an empty one keeps its place.
QByteArray SimTestClient::shortRegistration(const QString& newOper, const QString& password, const QString& oldOper)
{
    return QByteArray(1, char(out::Register))
           + cp1251::encode(commatext::join({QStringLiteral("CWSService"), newOper, oldOper, password}));
}

std::optional<QByteArray> SimTestClient::registerAs(const QString& login, const QString& password)
{
    send(fullRegistration(login, password));
    std::optional<QByteArray> result = next(in::RegistrationResult);
    // Only an accepted registration is followed by the operator list; waiting for it after a
    // refusal would use up the whole timeout. The size is checked first because the code occupies
    // bytes 1 to 4.
    if (result && result->size() >= 5 && ReadIntBytes(*result, 1) >= 0)
        next(in::ActiveWorkstations);
    return result;
}
