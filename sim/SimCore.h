#pragma once

#include "SimConfig.h"
#include "SimProtocol.h"
#include "SimRecorder.h"
#include "SimCallLog.h"
#include "SimTraffic.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace talvsim {

// One message as a client sent it, with its readable form.
struct ReceivedMessage {
    uint8_t code = 0;
    QByteArray bytes; // the application message, code byte included
    QString text;
};

enum class PresenceCheck { None, Pending, Ok, Wrong };

struct ClientInfo {
    int id = 0;
    QString peer;
    bool registered = false;
    QString login;
    int32_t workstation = -1;
    int32_t operatorNumber = -1;
    int32_t headsetNode = -1;
    bool headsetHeld = false;
    int32_t intercomPeer = 0;
    int32_t controlled = 0; // workstation under this supervisor's control, 0 none
    PresenceCheck presence = PresenceCheck::None;
};

// Changes that later parts (screen servers, recordings written to an archive) follow.
struct SimEvent {
    enum class Kind { ClientRegistered, ClientLeft, OperatorArrived, OperatorLeft, RecordingChanged, ControlChanged, IntercomChanged, KeyEvent };
    Kind kind;
    int32_t workstation = 0;
    int32_t value = 0; // recording on/off, controlling supervisor's workstation (0 stop), intercom peer, key code
    int32_t message = 0; // KeyEvent: the window message number
    int32_t keyData = 0; // KeyEvent: the key data
};

// The server and the switch as a state machine without sockets or threads: the network side
// feeds it bytes and calls tick() once a second; everything it says goes out through the hooks.
// Not thread-safe: SimServer calls it from one thread only.
class SimCore {
public:
    struct Hooks {
        std::function<void(int client, const QByteArray& frame)> send; // a whole frame for the link
        std::function<void(int client)> close;                         // close that link soon
        std::function<void(const QString& line)> log;
        std::function<void(const SimEvent&)> event;
        std::function<void()> activity; // something was received or changed; wakes waiters
    };

    // First workstation number handed to connecting supervisor programs; below 128 because
    // the intercom carries workstation numbers in one signed byte.
    static constexpr int32_t kFirstClientWorkstation = 60;
    static constexpr int32_t kLastClientWorkstation = 126;
    static constexpr size_t kReceivedKept = 10000;
    static constexpr size_t kDepartedKept = 64; // links whose messages stay readable after they closed
    // A headset's gains until a supervisor sets them: 0 dB in the adapter's codes (the
    // microphone's code carries its gain minus 1).
    static constexpr uint16_t kDefaultMicGain = 0x8787;
    static constexpr uint16_t kDefaultPhoneGain = 0x7870;

    SimCore(SimConfig config, Hooks hooks);

    // ---- network side ----
    void clientConnected(int client, const QString& peer);
    void clientBytes(int client, QByteArrayView bytes);
    void clientDisconnected(int client);
    void tick();

    // ---- control ----
    bool inject(int client, const QByteArray& message);  // client 0: every registered client
    bool injectRaw(int client, const QByteArray& bytes); // bytes go out unframed
    void refuseNextRegistration(int32_t code);
    void setSwitchLink(bool up);
    bool switchLinkUp() const { return m_linkUp; }
    bool addOperator(const SimOperator& op); // replaces one with the same workstation number
    bool removeOperator(int32_t workstation);
    bool setOperatorPresent(int32_t workstation, bool present);
    bool setIntercomPeer(int32_t workstation, int32_t peer);
    // An operator calls a supervisor on the intercom: target is the supervisor's workstation,
    // 0 the first registered one that is free. Unanswered, the operator gives up after a while.
    bool operatorCalls(int32_t workstation, int32_t target = 0);
    static constexpr int kOperatorCallGiveUpSeconds = 30;
    // Writes the recorded conversations into the archive; none without an archive directory.
    SimRecorder* recorder() { return m_recorder.get(); }
    void setAnswerSeconds(int seconds) { m_config.answerSeconds = seconds; }
    // Call traffic: operators take lines, hold them and give them back; every change goes to
    // the registered programs as an owner table.
    void setTraffic(int callsPerMinute);
    const SimTraffic& traffic() const { return m_traffic; }
    SimTraffic& traffic() { return m_traffic; }
    // Every call the traffic made, with its start and end (console "log calls", --call-log).
    SimCallLog& callLog() { return m_callLog; }
    void setControlStopReply(bool reply) { m_config.controlStopReply = reply; }
    bool sendPresenceQuery(int client);
    bool sendBeep(int client);
    bool sendServerInfo(int client, uint8_t kind = 0);

    std::vector<ClientInfo> clients() const;
    std::optional<ClientInfo> client(int id) const;
    std::vector<ReceivedMessage> received(int client) const; // also of links closed lately
    std::vector<SimOperator> operators() const { return m_config.operators; }
    std::vector<RmtInfo> activeList() const;
    int32_t nodeOwner(int32_t node) const;
    std::pair<uint16_t, uint16_t> nodeGains(int32_t node) const;
    const SimConfig& config() const { return m_config; }

private:
    struct Client {
        QString peer;
        QByteArray inbox;
        bool closing = false;
        bool registered = false;
        int account = -1;
        int32_t workstation = -1;
        int32_t intercomPeer = 0;
        int32_t controlled = 0;
        bool recording = false;
        PresenceCheck presence = PresenceCheck::None;
        std::vector<ReceivedMessage> received;
    };
    struct Node {
        SimNodeConfig config;
        int32_t owner = -1;
        uint16_t mic = kDefaultMicGain;
        uint16_t phone = kDefaultPhoneGain;
    };
    struct PendingAnswer {
        int32_t operatorWs;
        int32_t callerWs;
        int secondsLeft;
        bool refuse = false; // the operator turns the call away instead of answering
    };
    struct OperatorCall {
        int32_t operatorWs;
        int32_t supervisorWs;
        int secondsLeft;
    };

    void log(const QString& line) const;
    void emitEvent(SimEvent::Kind kind, int32_t ws, int32_t value);
    QString who(int client) const;
    void send(int client, const QByteArray& message);
    void broadcast(const QByteArray& message);
    void broadcastActiveList();
    void handleFrame(int client, QByteArrayView frame);
    void dispatch(int client, const QByteArray& message);

    void onRegister(int client, const QByteArray& m);
    void refuse(int client, int32_t code, const QString& why);
    void logOff(int client);
    void onTakeRequest(int client, const QByteArray& m);
    void onHardwareCommand(int client, const QByteArray& m);
    void onControl(int client, const QByteArray& m);
    void onIntercom(int client, const QByteArray& m);
    void onRecording(int client, const QByteArray& m);
    void onPresenceReply(int client, const QByteArray& m);

    void releaseEverything(int client);
    void sendConference(int client, int32_t conference, bool released);
    void sendStartupState(int client);

    // Intercom parties: present operators' workstations and registered clients.
    int32_t* peerField(int32_t ws);
    bool intercomAllowed(int32_t ws) const;
    void setPeer(int32_t ws, int32_t peer);
    void endIntercom(int32_t ws, bool turnAwayCallers);
    void answerCall(int32_t answeringWs, int32_t callerWs);

    Client* findClient(int id);
    const Client* findClient(int id) const;
    Client* clientByWorkstation(int32_t ws);
    SimOperator* findOperator(int32_t ws, bool presentOnly);
    Node* node(int32_t number);
    const Node* node(int32_t number) const;
    int32_t nextWorkstation() const;

    SimConfig m_config;
    Hooks m_hooks;
    uint32_t m_version = 0;
    std::map<int, Client> m_clients;
    std::map<int, std::vector<ReceivedMessage>> m_departed;
    std::map<int32_t, Node> m_nodes;
    std::map<int32_t, std::vector<int32_t>> m_conferences;
    int32_t m_nextConference = 1000;
    std::vector<PendingAnswer> m_pendingAnswers;
    // Stops of control whose "ended" reply waits for the next tick: a start of the same
    // workstation meanwhile (a change of mode) takes its place, so the reply cannot end it.
    std::vector<std::pair<int, int32_t>> m_pendingStopReplies;
    std::vector<OperatorCall> m_operatorCalls;
    std::unique_ptr<SimRecorder> m_recorder;
    void operatorCallsTick();
    void trafficTick();
    void sendOwnerTable(int client); // client 0: every registered client
    SimTraffic m_traffic;
    SimCallLog m_callLog;
    std::optional<int32_t> m_refuseNext;
    bool m_linkUp = true;
    uint64_t m_seconds = 0;
    size_t m_churnIndex = 0;
};

} // namespace talvsim
