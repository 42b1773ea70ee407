#pragma once

#include "SimConfig.h"
#include "SimCore.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace talvsim {

// The simulated central server on its own network thread. Every public member may be called
// from any thread except the callbacks' own (the log sink and the event hook run on the network
// thread and must not call back into the server); the calls wait until the network thread
// has carried them out, so the server keeps serving while the caller's thread is blocked.
class SimServer {
public:
    explicit SimServer(SimConfig config = SimConfig::demo());
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Listens on host (an IPv4 or IPv6 address) and port; port 0 picks a free one. Returns the
    // port, or 0 with error set.
    uint16_t start(const std::string& host = "127.0.0.1", uint16_t port = 0, std::string* error = nullptr);
    // Stops listening and drops every link.
    void stop();
    // Listening only: the links that are up stay up.
    void stopListening();
    uint16_t restartListening(std::string* error = nullptr); // the same address and port
    bool isListening() const;
    uint16_t port() const;

    // Set these before start(); they run on the network thread.
    void setLogSink(std::function<void(const QString&)> sink);
    void setEventHook(std::function<void(const SimEvent&)> hook);
    // Further listeners (the screen servers), any time; they too run on the network thread and
    // must not call back into the server there. Returns an id for removeEventListener.
    int addEventListener(std::function<void(const SimEvent&)> listener);
    void removeEventListener(int id);

    // ---- control (client 0 = every registered client where it makes sense) ----
    bool inject(int client, const QByteArray& message);  // an application message in an envelope
    bool injectRaw(int client, const QByteArray& bytes); // bytes exactly as given, no framing
    void refuseNextRegistration(int32_t code);
    void dropAllLinks();
    void setSwitchLink(bool up);
    bool switchLinkUp();
    bool addOperator(const SimOperator& op);
    bool removeOperator(int32_t workstation);
    bool setOperatorPresent(int32_t workstation, bool present);
    bool setIntercomPeer(int32_t workstation, int32_t peer);
    void setAnswerSeconds(int seconds);
    void setControlStopReply(bool reply);
    bool sendPresenceQuery(int client);
    bool sendBeep(int client);
    bool sendServerInfo(int client, uint8_t kind = 0);

    // ---- inspection ----
    std::vector<ClientInfo> clients();
    std::optional<ClientInfo> client(int id);
    std::vector<ReceivedMessage> received(int client);
    std::vector<SimOperator> operators();
    std::vector<RmtInfo> activeList();
    int32_t nodeOwner(int32_t node);
    std::pair<uint16_t, uint16_t> nodeGains(int32_t node);

    // Runs fn on the network thread with the simulator's state, for what the members above do
    // not cover.
    void withCore(const std::function<void(SimCore&)>& fn);

    // Waits until pred (run on the network thread) holds, re-checking whenever something arrives
    // or changes. False on time-out.
    bool waitUntil(const std::function<bool(SimCore&)>& pred, std::chrono::milliseconds timeout);
    // The first message with that code that client sent after the first `skip` of its messages.
    std::optional<ReceivedMessage> waitForMessage(int client, uint8_t code, std::chrono::milliseconds timeout, size_t skip = 0);
    // The first client that is registered (or, with registered false, connected) and not in `except`.
    std::optional<ClientInfo> waitForClient(bool registered, std::chrono::milliseconds timeout, const std::vector<int>& except = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace talvsim
