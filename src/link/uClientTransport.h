#pragma once

#include "ReceiveQueue.h"

#include <QEvent>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TNUV_TALVClient;

// Notifications posted to the component's receiver object (what was a window message to
// WindowHwnd). The event's own type is the message number: all four lie inside Qt's user range
// (QEvent::User 1000 to QEvent::MaxUser 65535) below anything QEvent::registerEventType hands out.
constexpr QEvent::Type WM_TRANSPORT_DATA = QEvent::Type(0x5BD);
constexpr QEvent::Type WM_TRANSPORT_CONNECTED = QEvent::Type(0x5BE);
constexpr QEvent::Type WM_TRANSPORT_DISCONNECTED = QEvent::Type(0x5BF);
constexpr QEvent::Type WM_TRANSPORT_OVERFLOW = QEvent::Type(0x5C1);
static_assert(0x5BD > QEvent::User && 0x5C1 < QEvent::MaxUser);

class TTransportEvent : public QEvent {
public:
    // Posted by component, with its generation. pending, when given, is cleared when the event is
    // gone (delivered or discarded): the component posts no second event of the kind while the
    // first still waits in the queue.
    TTransportEvent(QEvent::Type type, TNUV_TALVClient* component, uint32_t lParam,
                    std::shared_ptr<std::atomic<bool>> pending = nullptr);
    TTransportEvent(QEvent::Type type, TNUV_TALVClient* component, uint64_t generation, uint32_t lParam,
                    std::shared_ptr<std::atomic<bool>> pending = nullptr)
        : QEvent(type), m_component(component), m_generation(generation), m_lParam(lParam),
          m_pending(std::move(pending))
    {
    }
    ~TTransportEvent() override
    {
        if (m_pending)
            m_pending->store(false);
    }
    TTransportEvent(const TTransportEvent&) = delete;
    TTransportEvent& operator=(const TTransportEvent&) = delete;
    // The component that posted it. A WM_TRANSPORT_DISCONNECTED may outlive its component (it is
    // posted while the component is being destroyed), and the allocator readily hands a successor
    // the same address: receivers tell components apart by Generation(), never by this pointer.
    TNUV_TALVClient* Component() const { return m_component; }
    // The posting component's Generation().
    uint64_t Generation() const { return m_generation; }
    // WM_TRANSPORT_DATA: the queue's write position after the append; 0 for the others.
    uint32_t LParam() const { return m_lParam; }

private:
    TNUV_TALVClient* m_component;
    uint64_t m_generation;
    uint32_t m_lParam;
    std::shared_ptr<std::atomic<bool>> m_pending;
};

// The link to one peer through the transport library "libcl_talv_transport.so", loaded at run time.
// The library's thread fills a 1 MiB receive queue and posts TTransportEvents to the receiver
// object; the owner reads the queue with ReceiveMessage. The owner's thread creates, connects and
// destroys the component; ReceiveMessage, Connected and SendData may be called from any thread.
// The receiver object must outlive the component.
//
// Whatever the peer sends, the receiver's event queue holds at most one WM_TRANSPORT_DATA and one
// WM_TRANSPORT_OVERFLOW of a component: the ring holds the data, the notification only says there
// is some. A WM_TRANSPORT_DATA handler reads with ReceiveMessage until it reports
// kNothingReceived (only that re-arms the notification), or, to let the event loop run during a
// flood, stops after a batch and calls RepostData. Messages dropped by a full ring are counted
// (TakeDroppedCount) instead of being told one by one.
class TNUV_TALVClient : public QObject {
    Q_OBJECT

public:
    // Events run on the library's thread. A data handler gets a block allocated with malloc(); it
    // may keep it by setting the pointer to null (and free() it later).
    using TNUV_TALVClientConnectProc = std::function<void(TNUV_TALVClient* sender)>;
    using TNUV_TALVClientDisconnectedProc = std::function<void(TNUV_TALVClient* sender)>;
    using TNUV_TALVClientData = std::function<void(TNUV_TALVClient* sender, void*& data, uint32_t size)>;
    using TNUV_TALVClientLoadInfoProc = std::function<void(TNUV_TALVClient* sender, int32_t value, uint8_t flag)>;

    // Result codes of the component and of the library's buffer-filling calls.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kBufferTooSmall = 4;
    static constexpr int32_t kLibraryMissing = 5;
    static constexpr int32_t kNothingReceived = 6;

    explicit TNUV_TALVClient(QObject* owner = nullptr);
    ~TNUV_TALVClient() override;

    // Unique to this component within the process and never reused, unlike its address.
    uint64_t Generation() const { return m_generation; }

    QString ConnectionParams() const { return m_connectionParams; }
    // Takes effect when the termination is created, at the first connect.
    void setConnectionParams(const QString& params) { m_connectionParams = params; }

    // True while the library reports the link up.
    bool Connected() const { return m_connected.IsSet(); }
    // Starts connecting (true) or disconnecting (false); the state itself changes only when the
    // library reports it. Loads the library and creates the termination at the first connect.
    void setConnected(bool value);
    // Waits up to timeoutMs for the link to be up.
    bool WaitConnected(int timeoutMs) const;

    int32_t LastError() const { return m_lastError.load(); }
    void setLastError(int32_t value) { m_lastError.store(value); }
    uint32_t LastConnectionErr() const { return m_lastConnectionErr.load(); }

    uint32_t ReceiveCapacity() const { return m_queue.Capacity(); }
    void setReceiveCapacity(uint32_t);
    uint32_t SendCapacity() const { return 0; }
    void setSendCapacity(uint32_t) {}

    QObject* WindowHwnd() const { return m_receiver.load(); }
    // nullptr: post nothing.
    void setWindowHwnd(QObject* receiver) { m_receiver.store(receiver); }

    // "local,remote" endpoints from the library; empty when it cannot tell.
    QString ConnectionInfo() const;
    // The peer's host as a name: see the source for the rules. Asks the resolver, which may take
    // long: the user-interface thread uses ConnectedServerHost and ResolveServerName elsewhere.
    QString ConnectedServerWS() const;
    // What ConnectedServerWS starts from, without asking the resolver: the peer's host as given.
    QString ConnectedServerHost() const;
    // True when ConnectedServerWS would ask the resolver for ConnectedServerHost's name.
    bool ConnectedServerLookedUp() const { return Connected() && ConnectedItemHasPort(); }

    int32_t LoadInfoParam = 0;

    void setOnConnected(TNUV_TALVClientConnectProc handler);
    void setOnDisconnected(TNUV_TALVClientDisconnectedProc handler);
    void setOnSendLoadInfo(TNUV_TALVClientLoadInfoProc handler);
    void setOnDataSend(TNUV_TALVClientData handler);
    void setOnDataReceive(TNUV_TALVClientData handler);

    // Result kOk, kBufferTooSmall (size = length needed, nothing taken) or kNothingReceived.
    int ReceiveMessage(void* buffer, uint32_t& size, uint32_t timeoutMs);
    // The continuation of a WM_TRANSPORT_DATA handler that stops before the queue is empty: the
    // one data notification is posted again.
    void RepostData();
    // Messages refused by the full ring since the last call.
    uint32_t TakeDroppedCount() { return m_dropped.exchange(0); }

    // Hands the bytes to the library as one message; silently nothing without a library.
    void SendData(const void* data, uint32_t size);

    // What the library's received callback does: into OnDataReceive, or into the queue with
    // WM_TRANSPORT_DATA (WM_TRANSPORT_OVERFLOW when it does not fit). Public so that the reception
    // path can be driven without a network.
    void HandleReceived(const void* data, uint32_t size);

    // Where the library is loaded from. Empty (the default): the system's library search, then
    // the program's own directory. Tests point it at a stub or at a file that does not exist.
    static void SetLibraryPath(const QString& path);
    static QString LibraryPath();

private:
    struct Api;

    bool LoadLibrary();
    void UnloadLibrary();
    bool ConnectedItemHasPort() const;
    bool Post(QEvent::Type type, uint32_t lParam, std::shared_ptr<std::atomic<bool>> pending = nullptr);

    static void ReceivedCallback(int32_t, const void* data, uint32_t size, void* user);
    static void SentCallback(int32_t, const void* data, uint32_t size, void* user);
    static void ConnectedCallback(int32_t, void* user);
    static void DisconnectedCallback(int32_t, void* user);
    static void LoadInfoCallback(int32_t, int32_t value, uint8_t flag, void* user);
    static void QueueNotify(void* context, bool appended, uint32_t writePosition);

    const uint64_t m_generation;
    std::atomic<int32_t> m_termination{-1};
    QString m_connectionParams;
    ManualResetEvent m_connected;
    void* m_module = nullptr;
    ReceiveQueue m_queue;
    Api* m_api;

    std::atomic<int32_t> m_lastError{0};
    std::atomic<uint32_t> m_lastConnectionErr{0};
    std::atomic<QObject*> m_receiver{nullptr};
    // True while a WM_TRANSPORT_OVERFLOW waits in the receiver's queue.
    const std::shared_ptr<std::atomic<bool>> m_overflowPending = std::make_shared<std::atomic<bool>>(false);
    std::atomic<uint32_t> m_dropped{0};

    // Handlers are set on the owner's thread and called on the library's.
    mutable std::mutex m_eventLock;
    TNUV_TALVClientConnectProc m_onConnected;
    TNUV_TALVClientDisconnectedProc m_onDisconnected;
    TNUV_TALVClientLoadInfoProc m_onSendLoadInfo;
    TNUV_TALVClientData m_onDataSend;
    TNUV_TALVClientData m_onDataReceive;
};

// The first IPv4 address of a host name as the transport library resolves it; empty when the
// library or its resolver export is missing, or the name does not resolve.
QString ResolveServerIP(const QString& hostName);
// The name of the host an address or name belongs to, as the transport library finds it; empty when
// it has none. Blocks on the resolver: call it off the user-interface thread.
QString ResolveServerName(const QString& host);
