#include "SimServer.h"

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio.hpp>

#include <atomic>
#include <deque>
#include <future>
#include <map>

namespace talvsim {

namespace {
constexpr auto kTickInterval = std::chrono::seconds(1);
constexpr size_t kReadChunk = 64 * 1024;
constexpr auto kWaitSlice = std::chrono::milliseconds(50);
} // namespace

struct SimServer::Impl {
    struct Session {
        explicit Session(asio::ip::tcp::socket s) : socket(std::move(s)) {}
        asio::ip::tcp::socket socket;
        std::vector<char> buffer = std::vector<char>(kReadChunk);
        std::deque<QByteArray> queue;
        bool writing = false;
        bool closed = false;
    };

    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    asio::ip::tcp::acceptor acceptor{io};
    asio::steady_timer ticker{io};
    std::unique_ptr<SimCore> core;
    std::map<int, std::shared_ptr<Session>> sessions;
    int nextId = 1;
    asio::ip::tcp::endpoint endpoint;
    std::atomic<uint16_t> port{0};
    std::atomic<bool> listening{false};
    std::thread thread;
    std::thread::id threadId;

    std::mutex hookMutex;
    std::function<void(const QString&)> logSink;
    std::function<void(const SimEvent&)> eventHook;
    std::map<int, std::function<void(const SimEvent&)>> eventListeners;
    int nextListener = 1;

    std::mutex waitMutex;
    std::condition_variable waitCv;
    uint64_t generation = 0;

    explicit Impl(SimConfig config)
    {
        SimCore::Hooks hooks;
        hooks.send = [this](int id, const QByteArray& frame) { queueWrite(id, frame); };
        hooks.close = [this](int id) { asio::post(io, [this, id] { closeSession(id); }); };
        hooks.log = [this](const QString& line) { logLine(line); };
        hooks.event = [this](const SimEvent& e) {
            std::lock_guard lock(hookMutex);
            if (eventHook)
                eventHook(e);
            for (const auto& [id, listener] : eventListeners)
                listener(e);
        };
        hooks.activity = [this] { wake(); };
        core = std::make_unique<SimCore>(std::move(config), std::move(hooks));
        thread = std::thread([this] { io.run(); });
        threadId = thread.get_id(); // before any work is posted, so the thread sees it too
        run([this] { scheduleTick(); });
    }

    ~Impl()
    {
        run([this] {
            closeAcceptor();
            dropAll();
            ticker.cancel();
        });
        guard.reset();
        io.stop();
        thread.join();
    }

    void logLine(const QString& line)
    {
        std::lock_guard lock(hookMutex);
        if (logSink)
            logSink(line);
    }

    void wake()
    {
        {
            std::lock_guard lock(waitMutex);
            ++generation;
        }
        waitCv.notify_all();
    }

    template <class F>
    auto run(F&& fn) -> decltype(fn())
    {
        if (std::this_thread::get_id() == threadId)
            return fn();
        std::packaged_task<decltype(fn())()> task(std::forward<F>(fn));
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    void scheduleTick()
    {
        ticker.expires_after(kTickInterval);
        ticker.async_wait([this](const asio::error_code& ec) {
            if (ec)
                return;
            core->tick();
            scheduleTick();
        });
    }

    bool openAcceptor(std::string* error)
    {
        asio::error_code ec;
        acceptor.open(endpoint.protocol(), ec);
        if (!ec)
            acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
        if (!ec)
            acceptor.bind(endpoint, ec);
        if (!ec)
            acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            if (error)
                *error = ec.message();
            asio::error_code ignored;
            acceptor.close(ignored);
            return false;
        }
        endpoint = acceptor.local_endpoint(ec);
        port = endpoint.port();
        listening = true;
        accept();
        return true;
    }

    void closeAcceptor()
    {
        asio::error_code ignored;
        acceptor.close(ignored);
        listening = false;
    }

    void accept()
    {
        acceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open())
                return;
            if (!ec) {
                const int id = nextId++;
                asio::error_code ignored;
                socket.set_option(asio::ip::tcp::no_delay(true), ignored);
                const auto remote = socket.remote_endpoint(ignored);
                auto session = std::make_shared<Session>(std::move(socket));
                sessions[id] = session;
                core->clientConnected(id, QStringLiteral("%1:%2").arg(QString::fromStdString(remote.address().to_string())).arg(remote.port()));
                read(id, session);
            }
            accept();
        });
    }

    void read(int id, const std::shared_ptr<Session>& session)
    {
        if (session->closed)
            return;
        session->socket.async_read_some(asio::buffer(session->buffer), [this, id, session](const asio::error_code& ec, size_t n) {
            if (session->closed)
                return;
            if (ec) {
                closeSession(id);
                return;
            }
            core->clientBytes(id, QByteArrayView(session->buffer.data(), qsizetype(n)));
            read(id, session);
        });
    }

    void queueWrite(int id, const QByteArray& bytes)
    {
        auto it = sessions.find(id);
        if (it == sessions.end() || it->second->closed)
            return;
        it->second->queue.push_back(bytes);
        if (!it->second->writing)
            writeNext(id, it->second);
    }

    void writeNext(int id, const std::shared_ptr<Session>& session)
    {
        if (session->closed || session->queue.empty()) {
            session->writing = false;
            return;
        }
        session->writing = true;
        const QByteArray& front = session->queue.front();
        asio::async_write(session->socket, asio::buffer(front.constData(), size_t(front.size())),
                          [this, id, session](const asio::error_code& ec, size_t) {
                              if (session->closed)
                                  return;
                              if (ec) {
                                  closeSession(id);
                                  return;
                              }
                              session->queue.pop_front();
                              writeNext(id, session);
                          });
    }

    void closeSession(int id)
    {
        auto it = sessions.find(id);
        if (it == sessions.end())
            return;
        std::shared_ptr<Session> session = it->second;
        sessions.erase(it);
        session->closed = true;
        asio::error_code ignored;
        session->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        session->socket.close(ignored);
        core->clientDisconnected(id);
    }

    void dropAll()
    {
        std::vector<int> ids;
        for (const auto& [id, s] : sessions)
            ids.push_back(id);
        for (int id : ids)
            closeSession(id);
    }
};

SimServer::SimServer(SimConfig config)
    : m_impl(std::make_unique<Impl>(std::move(config)))
{
}

SimServer::~SimServer() = default;

uint16_t SimServer::start(const std::string& host, uint16_t port, std::string* error)
{
    return m_impl->run([&]() -> uint16_t {
        asio::error_code ec;
        const asio::ip::address address = asio::ip::make_address(host, ec);
        if (ec) {
            if (error)
                *error = "\"" + host + "\" is not an IP address";
            return 0;
        }
        m_impl->closeAcceptor();
        m_impl->endpoint = asio::ip::tcp::endpoint(address, port);
        if (!m_impl->openAcceptor(error))
            return 0;
        m_impl->logLine(QStringLiteral("listening on %1:%2").arg(QString::fromStdString(host)).arg(m_impl->port.load()));
        return m_impl->port.load();
    });
}

void SimServer::stop()
{
    m_impl->run([this] {
        m_impl->closeAcceptor();
        m_impl->dropAll();
    });
}

void SimServer::stopListening()
{
    m_impl->run([this] { m_impl->closeAcceptor(); });
}

uint16_t SimServer::restartListening(std::string* error)
{
    return m_impl->run([&]() -> uint16_t {
        m_impl->closeAcceptor();
        return m_impl->openAcceptor(error) ? m_impl->port.load() : 0;
    });
}

bool SimServer::isListening() const { return m_impl->listening; }
uint16_t SimServer::port() const { return m_impl->port; }

void SimServer::setLogSink(std::function<void(const QString&)> sink)
{
    std::lock_guard lock(m_impl->hookMutex);
    m_impl->logSink = std::move(sink);
}

void SimServer::setEventHook(std::function<void(const SimEvent&)> hook)
{
    std::lock_guard lock(m_impl->hookMutex);
    m_impl->eventHook = std::move(hook);
}

int SimServer::addEventListener(std::function<void(const SimEvent&)> listener)
{
    std::lock_guard lock(m_impl->hookMutex);
    const int id = m_impl->nextListener++;
    m_impl->eventListeners[id] = std::move(listener);
    return id;
}

void SimServer::removeEventListener(int id)
{
    std::lock_guard lock(m_impl->hookMutex);
    m_impl->eventListeners.erase(id);
}

bool SimServer::inject(int client, const QByteArray& message)
{
    return m_impl->run([&] { return m_impl->core->inject(client, message); });
}

bool SimServer::injectRaw(int client, const QByteArray& bytes)
{
    return m_impl->run([&] { return m_impl->core->injectRaw(client, bytes); });
}

void SimServer::refuseNextRegistration(int32_t code)
{
    m_impl->run([&] { m_impl->core->refuseNextRegistration(code); });
}

void SimServer::dropAllLinks()
{
    m_impl->run([this] { m_impl->dropAll(); });
}

void SimServer::setSwitchLink(bool up)
{
    m_impl->run([&] { m_impl->core->setSwitchLink(up); });
}

bool SimServer::switchLinkUp()
{
    return m_impl->run([&] { return m_impl->core->switchLinkUp(); });
}

bool SimServer::addOperator(const SimOperator& op)
{
    return m_impl->run([&] { return m_impl->core->addOperator(op); });
}

bool SimServer::removeOperator(int32_t workstation)
{
    return m_impl->run([&] { return m_impl->core->removeOperator(workstation); });
}

bool SimServer::setOperatorPresent(int32_t workstation, bool present)
{
    return m_impl->run([&] { return m_impl->core->setOperatorPresent(workstation, present); });
}

bool SimServer::setIntercomPeer(int32_t workstation, int32_t peer)
{
    return m_impl->run([&] { return m_impl->core->setIntercomPeer(workstation, peer); });
}

void SimServer::setAnswerSeconds(int seconds)
{
    m_impl->run([&] { m_impl->core->setAnswerSeconds(seconds); });
}

void SimServer::setControlStopReply(bool reply)
{
    m_impl->run([&] { m_impl->core->setControlStopReply(reply); });
}

bool SimServer::sendPresenceQuery(int client)
{
    return m_impl->run([&] { return m_impl->core->sendPresenceQuery(client); });
}

bool SimServer::sendBeep(int client)
{
    return m_impl->run([&] { return m_impl->core->sendBeep(client); });
}

bool SimServer::sendServerInfo(int client, uint8_t kind)
{
    return m_impl->run([&] { return m_impl->core->sendServerInfo(client, kind); });
}

std::vector<ClientInfo> SimServer::clients()
{
    return m_impl->run([&] { return m_impl->core->clients(); });
}

std::optional<ClientInfo> SimServer::client(int id)
{
    return m_impl->run([&] { return m_impl->core->client(id); });
}

std::vector<ReceivedMessage> SimServer::received(int client)
{
    return m_impl->run([&] { return m_impl->core->received(client); });
}

std::vector<SimOperator> SimServer::operators()
{
    return m_impl->run([&] { return m_impl->core->operators(); });
}

std::vector<RmtInfo> SimServer::activeList()
{
    return m_impl->run([&] { return m_impl->core->activeList(); });
}

int32_t SimServer::nodeOwner(int32_t node)
{
    return m_impl->run([&] { return m_impl->core->nodeOwner(node); });
}

std::pair<uint16_t, uint16_t> SimServer::nodeGains(int32_t node)
{
    return m_impl->run([&] { return m_impl->core->nodeGains(node); });
}

void SimServer::withCore(const std::function<void(SimCore&)>& fn)
{
    m_impl->run([&] { fn(*m_impl->core); });
}

bool SimServer::waitUntil(const std::function<bool(SimCore&)>& pred, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard lock(m_impl->waitMutex);
            seen = m_impl->generation;
        }
        if (m_impl->run([&] { return pred(*m_impl->core); }))
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::unique_lock lock(m_impl->waitMutex);
        m_impl->waitCv.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, kWaitSlice),
                                [&] { return m_impl->generation != seen; });
    }
}

std::optional<ReceivedMessage> SimServer::waitForMessage(int client, uint8_t code, std::chrono::milliseconds timeout, size_t skip)
{
    std::optional<ReceivedMessage> found;
    waitUntil([&](SimCore& core) {
        const std::vector<ReceivedMessage> all = core.received(client);
        for (size_t i = skip; i < all.size(); ++i)
            if (all[i].code == code) {
                found = all[i];
                return true;
            }
        return false;
    }, timeout);
    return found;
}

std::optional<ClientInfo> SimServer::waitForClient(bool registered, std::chrono::milliseconds timeout, const std::vector<int>& except)
{
    std::optional<ClientInfo> found;
    waitUntil([&](SimCore& core) {
        for (const ClientInfo& c : core.clients())
            if ((c.registered || !registered) && std::find(except.begin(), except.end(), c.id) == except.end()) {
                found = c;
                return true;
            }
        return false;
    }, timeout);
    return found;
}

} // namespace talvsim
