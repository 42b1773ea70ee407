/*
 * Loads the transport library at run time, keeps one termination in it and turns its callbacks
 * into handler calls, queued data and events for the receiver object. Connecting resolves the
 * exports, creates the termination with this as its user pointer and asks for the link; the
 * connected state itself is changed by the callbacks. Handlers are shared between threads, so each
 * is copied under m_eventLock and called after the lock is released. Teardown has a fixed order:
 * silence the handlers, disconnect, destroy the termination, unload.
 */
#include "uClientTransport.h"

#include "CommaText.h"
#include "cl_talv_transport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kLibraryName = "libcl_talv_transport.so";
constexpr uint32_t kInfoBufferSize = 60;
constexpr uint32_t kNameBufferSize = 101;
constexpr uint32_t kAddressBufferSize = 16;

using CreateTerminationFn = decltype(&::CreateTermination);
using DestroyTerminationFn = decltype(&::DestroyTermination);
using ConnectToServerFn = decltype(&::ConnectToServer);
using DisconnectFromServerFn = decltype(&::DisconnectFromServer);
using SendToServerFn = decltype(&::SendToServer);
using GetConnectionInfoFn = decltype(&::GetConnectionInfo);
using SetSendLoadInfoEventFn = decltype(&::SetSendLoadInfoEvent);
using GetDesconnectReasonFn = decltype(&::GetDesconnectReason);
using GetDNSFistServerIPFn = decltype(&::GetDNSFistServerIP);
using GetDNSFistServerNameFn = decltype(&::GetDNSFistServerName);

std::mutex g_pathLock;
QString g_libraryPath;

QString ProgramDirectory()
{
    // The link names the running executable, so the result depends neither on the working
    // directory nor on how the program was started.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// The system's search first (LD_LIBRARY_PATH, the program's run path, the system directories),
// then the program's own directory, so that a library installed beside zol is always found.
void* OpenLibrary()
{
    // A path that was set is the only candidate: if it does not load, the usual search is not
    // tried, so a test naming a file that does not exist really gets no library.
    const QString path = TNUV_TALVClient::LibraryPath();
    if (!path.isEmpty())
        return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (void* module = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL))
        return module;
    const QString beside = QDir(ProgramDirectory()).filePath(QLatin1String(kLibraryName));
    return dlopen(QFile::encodeName(beside).constData(), RTLD_NOW | RTLD_LOCAL);
}

// Gives null when the module has no such symbol. The cast checks nothing, so Fn must match the
// export's real signature.
template <typename Fn>
Fn Lookup(void* module, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(module, name));
}

// Nothing thrown by our handlers may reach the library's thread.
template <typename F>
void Guarded(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}

} // namespace

// The exports of the loaded module, null before a load and after Clear, so callers test the
// pointer they need. SendToServer is atomic because SendData reads it on any thread while the
// owner's thread fills or clears the table.
struct TNUV_TALVClient::Api {
    std::atomic<SendToServerFn> SendToServer{nullptr};
    ConnectToServerFn ConnectToServer = nullptr;
    DisconnectFromServerFn DisconnectFromServer = nullptr;
    GetConnectionInfoFn GetConnectionInfo = nullptr;
    CreateTerminationFn CreateTermination = nullptr;
    DestroyTerminationFn DestroyTermination = nullptr;
    SetSendLoadInfoEventFn SetSendLoadInfoEvent = nullptr;
    // Read by the disconnected callback on the library's thread and forgotten during destruction.
    std::atomic<GetDesconnectReasonFn> GetDesconnectReason{nullptr};

    void Clear()
    {
        SendToServer = nullptr;
        ConnectToServer = nullptr;
        DisconnectFromServer = nullptr;
        GetConnectionInfo = nullptr;
        CreateTermination = nullptr;
        DestroyTermination = nullptr;
        SetSendLoadInfoEvent = nullptr;
        GetDesconnectReason = nullptr;
    }
};

namespace {
// Raised before use, so the first component gets generation 1, and 0 is left to events built
// without a component.
std::atomic<uint64_t> g_lastGeneration{0};
}

TTransportEvent::TTransportEvent(QEvent::Type type, TNUV_TALVClient* component, uint32_t lParam,
                                 std::shared_ptr<std::atomic<bool>> pending)
    : TTransportEvent(type, component, component ? component->Generation() : 0, lParam, std::move(pending))
{
}

TNUV_TALVClient::TNUV_TALVClient(QObject* owner)
    : QObject(owner), m_generation(g_lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1), m_api(new Api)
{
}

TNUV_TALVClient::~TNUV_TALVClient()
{
    {
        // A callback that has not yet copied these two handlers now finds none; one that has may
        // still be running until DestroyTermination returns.
        std::lock_guard lock(m_eventLock);
        m_onDisconnected = nullptr;
        m_onConnected = nullptr;
    }
    // A disconnect reported during teardown then skips the query for its reason.
    m_api->GetDesconnectReason = nullptr;
    setConnected(false);
    // DestroyTermination returns only when none of our callbacks can run any more.
    if (m_termination > 0 && m_api->DestroyTermination) {
        m_api->DestroyTermination(m_termination);
        m_termination = -1;
    }
    // Unloading comes last, because the library's thread may be executing the module's code for as
    // long as the termination exists.
    UnloadLibrary();
    delete m_api;
}

void TNUV_TALVClient::SetLibraryPath(const QString& path)
{
    std::lock_guard lock(g_pathLock);
    g_libraryPath = path;
}

QString TNUV_TALVClient::LibraryPath()
{
    std::lock_guard lock(g_pathLock);
    return g_libraryPath;
}

bool TNUV_TALVClient::LoadLibrary()
{
    // True only says that the module opened. Exports it lacks stay null, and setConnected decides
    // which of them it cannot do without.
    m_module = OpenLibrary();
    if (!m_module)
        return false;
    Api& a = *m_api;
    a.SendToServer = Lookup<SendToServerFn>(m_module, "SendToServer");
    a.ConnectToServer = Lookup<ConnectToServerFn>(m_module, "ConnectToServer");
    a.DisconnectFromServer = Lookup<DisconnectFromServerFn>(m_module, "DisconnectFromServer");
    a.GetConnectionInfo = Lookup<GetConnectionInfoFn>(m_module, "GetConnectionInfo");
    a.CreateTermination = Lookup<CreateTerminationFn>(m_module, "CreateTermination");
    a.DestroyTermination = Lookup<DestroyTerminationFn>(m_module, "DestroyTermination");
    a.SetSendLoadInfoEvent = Lookup<SetSendLoadInfoEventFn>(m_module, "SetSendLoadInfoEvent");
    a.GetDesconnectReason = Lookup<GetDesconnectReasonFn>(m_module, "GetDesconnectReason");
    return true;
}

void TNUV_TALVClient::UnloadLibrary()
{
    // The pointers go before the module does, since they lead into code that dlclose may unmap.
    m_api->Clear();
    if (m_module)
        dlclose(m_module);
    m_module = nullptr;
}

void TNUV_TALVClient::setConnected(bool value)
{
    m_lastError = 0;
    m_lastConnectionErr = 0;
    // The comparison is with the state the library last reported, not with the last request: a
    // second connect before the link is up passes it and calls ConnectToServer again on the same
    // termination.
    if (value == Connected())
        return;
    Api& a = *m_api;
    if (value) {
        if (!m_module) {
            if (!LoadLibrary()) {
                m_lastError = kLibraryMissing;
                // Without a library there is no thread to report the failure, so the disconnected
                // handler is called here, on the caller's thread. The export pointers are still
                // null, so the steps below do nothing and kLibraryMissing stays in m_lastError.
                TNUV_TALVClientDisconnectedProc handler;
                {
                    std::lock_guard lock(m_eventLock);
                    handler = m_onDisconnected;
                }
                if (handler)
                    handler(this);
            } else if (!a.SendToServer || !a.ConnectToServer || !a.GetConnectionInfo || !a.DisconnectFromServer ||
                       !a.CreateTermination || !a.DestroyTermination) {
                // Unloading also clears the pointers, so the steps below are skipped and the next
                // connect loads afresh. SetSendLoadInfoEvent and GetDesconnectReason are left out
                // of the test because their users check for null: a library lacking only those two
                // still connects.
                UnloadLibrary();
                m_lastError = kLibraryMissing;
            }
        }
        // The termination survives a disconnect and is reused by later connects. If creation
        // leaves the handle at -1, ConnectToServer is not reached, m_lastError keeps the
        // creation's code and the next connect tries again.
        if (m_termination <= 0 && a.CreateTermination) {
            int32_t handle = -1;
            const QByteArray params = m_connectionParams.toUtf8();
            m_lastError = a.CreateTermination(params.constData(), &ReceivedCallback, &SentCallback,
                                              &DisconnectedCallback, &ConnectedCallback, &handle, this);
            m_termination = handle;
        }
        if (a.SetSendLoadInfoEvent) {
            bool withLoadInfo;
            {
                // Only the presence of a handler is read here, and the lock is released before the
                // library is called. A first handler set after this point is not subscribed until
                // a later connect, while replacing an existing one works at once, since
                // LoadInfoCallback copies the current one.
                std::lock_guard lock(m_eventLock);
                withLoadInfo = bool(m_onSendLoadInfo);
            }
            a.SetSendLoadInfoEvent(m_termination, LoadInfoParam, withLoadInfo ? &LoadInfoCallback : nullptr);
        }
        if (m_termination > 0 && a.ConnectToServer)
            m_lastError = a.ConnectToServer(m_termination);
    } else {
        if (a.SetSendLoadInfoEvent)
            a.SetSendLoadInfoEvent(m_termination, 0, nullptr);
        if (m_termination > 0 && m_module && a.DisconnectFromServer)
            m_lastError = a.DisconnectFromServer(m_termination);
    }
}

bool TNUV_TALVClient::WaitConnected(int timeoutMs) const
{
    return m_connected.Wait(std::chrono::milliseconds(timeoutMs));
}

void TNUV_TALVClient::setReceiveCapacity(uint32_t)
{
    m_queue.TouchLock();
}

QString TNUV_TALVClient::ConnectionInfo() const
{
    const auto getInfo = m_api->GetConnectionInfo;
    if (!getInfo)
        return {};
    std::vector<char> buffer(kInfoBufferSize, '\0');
    uint32_t size = kInfoBufferSize;
    int32_t rc = getInfo(m_termination, buffer.data(), &size);
    // The first call leaves the length needed in size: if 75 bytes are wanted, the 60-byte buffer
    // grows to 75 and the call is repeated once. Should the text have grown again in between, the
    // check below gives an empty result.
    if (rc == kBufferTooSmall) {
        buffer.assign(size, '\0');
        rc = getInfo(m_termination, buffer.data(), &size);
    }
    // Anything but success leaves the text unknown; a size beyond the buffer is not believed.
    if (rc != kOk || size == 0 || size > buffer.size())
        return {};
    // The size is taken to include a closing zero, so 22 yields 21 bytes of text. Zero had to be
    // refused above: it would give -1, which fromUtf8 takes as "measure up to the terminator".
    return QString::fromUtf8(buffer.data(), qsizetype(size) - 1);
}

// While connected: the last item of the comma list (the remote peer), cut at its first ":", as
// the library names that host, or the cut item itself when it has no name for it. An item without
// ":" (a bare host, the screen server's named endpoint) is returned as it is. Not connected: the
// parameters unchanged.
QString TNUV_TALVClient::ConnectedServerHost() const
{
    // Only text is cut here; the library is asked in ConnectedServerWS. Connected with
    // "a,host:4000", the last item is "host:4000" and the result "host".
    QString result = m_connectionParams;
    if (!Connected())
        return result;
    const QStringList items = commatext::split(m_connectionParams);
    if (!items.isEmpty())
        result = items.last();
    const qsizetype colon = result.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        result.truncate(colon);
    return result;
}

QString TNUV_TALVClient::ConnectedServerWS() const
{
    const QString host = ConnectedServerHost();
    // Only a "host:port" item is looked up; a bare host or a named endpoint is returned as it is.
    if (!ConnectedServerLookedUp())
        return host;
    // Looked up at each call, as this export is not in the Api table; a library without it leaves
    // the host as the answer.
    const auto getName = m_module ? Lookup<GetDNSFistServerNameFn>(m_module, "GetDNSFistServerName") : nullptr;
    if (getName) {
        char buffer[kNameBufferSize] = {};
        uint32_t size = kNameBufferSize;
        const QByteArray name = host.toUtf8();
        // The length is used as it comes, without the one that ConnectionInfo takes off. A false
        // result or a length above the buffer falls through to the host.
        if (getName(name.constData(), buffer, &size) && size <= kNameBufferSize)
            return QString::fromUtf8(buffer, qsizetype(size));
    }
    return host;
}

bool TNUV_TALVClient::ConnectedItemHasPort() const
{
    // Must pick the same item as ConnectedServerHost, whose result has already lost its port:
    // "a,host:4000" gives true, "a:1,host" gives false because only the last item counts.
    const QStringList items = commatext::split(m_connectionParams);
    return (items.isEmpty() ? m_connectionParams : items.last()).contains(QLatin1Char(':'));
}

// A callback that copied the old handler just before may still call it after this returns, so what
// the old handler uses must live on for a while. The same holds for the other four setters.
void TNUV_TALVClient::setOnConnected(TNUV_TALVClientConnectProc handler)
{
    std::lock_guard lock(m_eventLock);
    m_onConnected = std::move(handler);
}

void TNUV_TALVClient::setOnDisconnected(TNUV_TALVClientDisconnectedProc handler)
{
    std::lock_guard lock(m_eventLock);
    m_onDisconnected = std::move(handler);
}

void TNUV_TALVClient::setOnSendLoadInfo(TNUV_TALVClientLoadInfoProc handler)
{
    std::lock_guard lock(m_eventLock);
    m_onSendLoadInfo = std::move(handler);
}

void TNUV_TALVClient::setOnDataSend(TNUV_TALVClientData handler)
{
    std::lock_guard lock(m_eventLock);
    m_onDataSend = std::move(handler);
}

void TNUV_TALVClient::setOnDataReceive(TNUV_TALVClientData handler)
{
    std::lock_guard lock(m_eventLock);
    m_onDataReceive = std::move(handler);
}

int TNUV_TALVClient::ReceiveMessage(void* buffer, uint32_t& size, uint32_t timeoutMs)
{
    return m_queue.Receive(buffer, size, std::chrono::milliseconds(timeoutMs));
}

void TNUV_TALVClient::SendData(const void* data, uint32_t size)
{
    // Loaded once, so that the pointer tested is the one called.
    if (const auto send = m_api->SendToServer.load())
        send(m_termination, data, size);
}

bool TNUV_TALVClient::Post(QEvent::Type type, uint32_t lParam, std::shared_ptr<std::atomic<bool>> pending)
{
    // Called on the library's thread as well as the owner's. False means that no event exists, so
    // a caller that raised a pending flag must lower it itself.
    QObject* receiver = m_receiver.load();
    if (!receiver)
        return false;
    // The event queue takes ownership and deletes the event after delivery or when it is
    // discarded; that deletion is what clears pending.
    QCoreApplication::postEvent(receiver, new TTransportEvent(type, this, lParam, std::move(pending)));
    return true;
}

void TNUV_TALVClient::RepostData()
{
    // Posts whether or not data is left: a handler woken for nothing reads kNothingReceived, and
    // that re-arms the notification.
    Post(WM_TRANSPORT_DATA, m_queue.WritePosition());
}

// Runs under the queue's lock: the queue itself decides when data is worth a notification.
void TNUV_TALVClient::QueueNotify(void* context, bool appended, uint32_t writePosition)
{
    auto* self = static_cast<TNUV_TALVClient*>(context);
    if (appended) {
        self->Post(WM_TRANSPORT_DATA, writePosition);
        return;
    }
    self->m_dropped.fetch_add(1);
    // Only the refusal that turns the flag from false to true posts: five in a row while the event
    // waits make m_dropped 5 and leave one event. Without a receiver the flag is lowered again, or
    // no later overflow would be announced. The event shares ownership of the flag, so it can
    // clear it even after the component is gone.
    if (!self->m_overflowPending->exchange(true) && !self->Post(WM_TRANSPORT_OVERFLOW, 0, self->m_overflowPending))
        self->m_overflowPending->store(false);
}

// Hands a copy of the bytes to a data handler, which may keep it.
static void CallDataHandler(const TNUV_TALVClient::TNUV_TALVClientData& handler, TNUV_TALVClient* sender,
                            const void* data, uint32_t size)
{
    // Callers pass a size above zero, as malloc(0) may return null and the handler would then be
    // skipped.
    void* block = std::malloc(size);
    if (!block)
        return;
    std::memcpy(block, data, size);
    try {
        handler(sender, block, size);
    } catch (...) {
    }
    // A handler that kept the block has set the pointer to null, and free does nothing with null.
    // Swallowing the exception above is what lets a throwing handler reach this line.
    std::free(block);
}

void TNUV_TALVClient::HandleReceived(const void* data, uint32_t size)
{
    TNUV_TALVClientData handler;
    {
        // The copy lets the handler run without the lock, so it may call the setters itself; under
        // this non-recursive mutex that would deadlock.
        std::lock_guard lock(m_eventLock);
        handler = m_onDataReceive;
    }
    // With a handler set the queue is bypassed, so ReceiveMessage does not see these messages. An
    // empty message goes to Append even then.
    if (handler && size > 0) {
        CallDataHandler(handler, this, data, size);
        return;
    }
    // Longer messages than a record can describe are refused whole, like a full queue.
    m_queue.Append(data, size, &QueueNotify, this);
}

void TNUV_TALVClient::ReceivedCallback(int32_t, const void* data, uint32_t size, void* user)
{
    Guarded([&] { static_cast<TNUV_TALVClient*>(user)->HandleReceived(data, size); });
}

void TNUV_TALVClient::SentCallback(int32_t, const void* data, uint32_t size, void* user)
{
    Guarded([&] {
        auto* self = static_cast<TNUV_TALVClient*>(user);
        TNUV_TALVClientData handler;
        {
            std::lock_guard lock(self->m_eventLock);
            handler = self->m_onDataSend;
        }
        if (handler && size > 0)
            CallDataHandler(handler, self, data, size);
    });
}

void TNUV_TALVClient::ConnectedCallback(int32_t, void* user)
{
    Guarded([&] {
        auto* self = static_cast<TNUV_TALVClient*>(user);
        // Set first, so that the handler and the receiver find the link up and WaitConnected is
        // released without waiting for the handler.
        self->m_connected.Set();
        TNUV_TALVClientConnectProc handler;
        {
            std::lock_guard lock(self->m_eventLock);
            handler = self->m_onConnected;
        }
        // Guarded on its own, so that a throwing handler does not cost the receiver its event.
        if (handler)
            Guarded([&] { handler(self); });
        self->Post(WM_TRANSPORT_CONNECTED, 0);
    });
}

void TNUV_TALVClient::DisconnectedCallback(int32_t, void* user)
{
    Guarded([&] {
        auto* self = static_cast<TNUV_TALVClient*>(user);
        // Asked before the handler runs, so that it can read LastConnectionErr. The query's own
        // result code goes into m_lastError, the reason into m_lastConnectionErr.
        if (const auto getReason = self->m_api->GetDesconnectReason.load()) {
            uint32_t reason = 0;
            self->m_lastError = getReason(self->m_termination, &reason);
            self->m_lastConnectionErr = reason;
        }
        TNUV_TALVClientDisconnectedProc handler;
        {
            std::lock_guard lock(self->m_eventLock);
            handler = self->m_onDisconnected;
        }
        // The handler still sees Connected() true.
        if (handler)
            Guarded([&] { handler(self); });
        // Reset before posting, so that the receiver does not handle this event while the link
        // still counts as up.
        self->m_connected.Reset();
        self->Post(WM_TRANSPORT_DISCONNECTED, 0);
    });
}

// Not guarded on purpose: a failure of the load-info handler is the library's to see.
void TNUV_TALVClient::LoadInfoCallback(int32_t, int32_t value, uint8_t flag, void* user)
{
    auto* self = static_cast<TNUV_TALVClient*>(user);
    TNUV_TALVClientLoadInfoProc handler;
    {
        std::lock_guard lock(self->m_eventLock);
        handler = self->m_onSendLoadInfo;
    }
    if (handler)
        handler(self, value, flag);
}

QString ResolveServerIP(const QString& hostName)
{
    // Opens the library for itself and so needs no component. The loader counts references, so the
    // dlclose below does not unload a module that a component still holds.
    void* module = OpenLibrary();
    if (!module)
        return {};
    char buffer[kAddressBufferSize] = {};
    if (const auto resolve = Lookup<GetDNSFistServerIPFn>(module, "GetDNSFistServerIP")) {
        uint32_t size = kAddressBufferSize;
        const QByteArray name = hostName.toUtf8();
        resolve(name.constData(), buffer, &size, 0);
    }
    dlclose(module);
    // All 16 bytes are converted, zeros included, so no terminator is needed. The loops then cut
    // every character up to the space from both ends: seven characters of text lose their nine
    // trailing zeros, and an untouched buffer becomes an empty text.
    QString text = QString::fromLatin1(buffer, kAddressBufferSize);
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

QString ResolveServerName(const QString& host)
{
    void* module = OpenLibrary();
    if (!module)
        return {};
    QString result;
    // A missing export, a false result or a length above the buffer leaves the result empty;
    // unlike ConnectedServerWS, this does not fall back to the host.
    if (const auto getName = Lookup<GetDNSFistServerNameFn>(module, "GetDNSFistServerName")) {
        char buffer[kNameBufferSize] = {};
        uint32_t size = kNameBufferSize;
        const QByteArray name = host.toUtf8();
        if (getName(name.constData(), buffer, &size) && size <= kNameBufferSize)
            result = QString::fromUtf8(buffer, qsizetype(size));
    }
    dlclose(module);
    return result;
}
