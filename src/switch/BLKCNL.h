#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TBLK;

// Call control of one channel type. Handlers are stateless: every operation gets the node table
// and the node, and all state lives in the node record, so one instance serves every node of its
// type. Operations call each other through the virtual slots, so a type handler's override takes
// effect wherever the defaults use it.
class TChanelHandler
{
public:
    explicit TChanelHandler(int32_t kindCode) : KindCode(kindCode) {}
    virtual ~TChanelHandler() = default;

    /* 0 */ virtual void ResetNode(TBLK& blk, int32_t node) = 0;
    /* 1 */ virtual void RunQueue(TBLK& blk, int32_t node) = 0;
    /* 2 */ virtual void RequeueStatus(TBLK& blk, int32_t node) = 0;
    /* 3 */ virtual void CommandTimedOut(TBLK& blk, int32_t node) = 0;
    /* 4 */ virtual void DigitTimerExpired(TBLK& blk, int32_t node) = 0;
    /* 5 */ virtual void LineError(TBLK& blk, int32_t node, int32_t cause) = 0;
    /* 6 */ virtual void NoTransit(TBLK& blk, int32_t node) = 0;
    /* 7 */ virtual void NumberReceived(TBLK& blk, int32_t node, const QByteArray& text) = 0;
    /* 8 */ virtual void CallInfoReceived(TBLK& blk, int32_t node, const QByteArray& text) = 0;
    /* 9 */ virtual void CallerNumberReceived(TBLK& blk, int32_t node, const QByteArray& coded) = 0;
    /* 10 */ virtual void LineOnline(TBLK& blk, int32_t node) = 0;
    /* 11 */ virtual void LineOffline(TBLK& blk, int32_t node) = 0;
    /* 12 */ virtual void IncomingCall(TBLK& blk, int32_t node, int32_t value) = 0;
    /* 13 */ virtual void FarEndFree(TBLK& blk, int32_t node) = 0;
    /* 14 */ virtual void LineBusy(TBLK& blk, int32_t node, int32_t value) = 0;
    /* 15 */ virtual void Answered(TBLK& blk, int32_t node) = 0;
    /* 16 */ virtual void ReadyForNumber(TBLK& blk, int32_t node) = 0;
    /* 17 */ virtual void VoiceOperation(TBLK& blk, int32_t node, const QByteArray& data, int32_t op) = 0;
    /* 18 */ virtual void OperConnected(TBLK& blk, int32_t node, int32_t other) = 0;
    /* 19 */ virtual void NodeConnected(TBLK& blk, int32_t node, int32_t other) = 0;
    /* 20 */ virtual void ConnectedJoin(TBLK& blk, int32_t node, int32_t other) = 0;
    /* 21 */ virtual void ConnectedPair(TBLK& blk, int32_t node, int32_t other) = 0;
    /* 22 */ virtual void ConnectedResume(TBLK& blk, int32_t node, int32_t other) = 0;
    /* 23 */ virtual void Reserved23(TBLK& blk, int32_t node) = 0;
    /* 24 */ virtual void Blocked(TBLK& blk, int32_t node) = 0;
    /* 25 */ virtual void ModemOperation(TBLK& blk, int32_t node, int32_t count, const QByteArray& data,
                                         int32_t value) = 0;
    /* 26 */ virtual void PortData(TBLK& blk, int32_t node, const QByteArray& text, int32_t x, int32_t y,
                                   int32_t z) = 0;
    /* 27 */ virtual void Disconnect(TBLK& blk, int32_t node) = 0;
    /* 28 */ virtual void DisconnectCause(TBLK& blk, int32_t node, int32_t cause) = 0;
    /* 29 */ virtual void DialAndConnect(TBLK& blk, int32_t node, const QByteArray& digits, int32_t other) = 0;
    /* 30 */ virtual void Reserved30(TBLK& blk, int32_t node) = 0;
    /* 31 */ virtual void Seize(TBLK& blk, int32_t node) = 0;
    /* 32 */ virtual void ReleaseToHold(TBLK& blk, int32_t node) = 0;
    /* 33 */ virtual void FreeNode(TBLK& blk, int32_t node, int32_t value) = 0;
    /* 34 */ virtual void Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category) = 0;
    /* 35 */ virtual void SendDigits(TBLK& blk, int32_t node, const QByteArray& text) = 0;
    /* 36 */ virtual void SeizeAndDial(TBLK& blk, int32_t node, int32_t other, const QByteArray& digits, int32_t extra,
                                       uint32_t category) = 0;
    /* 37 */ virtual void DialMore(TBLK& blk, int32_t node, const QByteArray& text) = 0;
    /* 38 */ virtual void RepeatCall(TBLK& blk, int32_t node) = 0;
    /* 39 */ virtual void VoiceCommand(TBLK& blk, int32_t node, const QByteArray& text, uint8_t keep) = 0;
    /* 40 */ virtual void ConnectTo(TBLK& blk, int32_t node, int32_t other) = 0;
    /* 41 */ virtual void ConnectToKeep(TBLK& blk, int32_t node, int32_t other) = 0;
    /* 42 */ virtual void AddToConference(TBLK& blk, int32_t node, bool listenOnly, int32_t conference) = 0;
    /* 43 */ virtual void RemoveFromConference(TBLK& blk, int32_t node, int32_t conference) = 0;
    /* 44 */ virtual void ServiceNotify(TBLK& blk, int32_t node) = 0;
    /* 45 */ virtual void MediaCommand(TBLK& blk, int32_t node, int32_t length, const QByteArray& data,
                                       int32_t value) = 0;
    /* 46 */ virtual void ServiceRequest(TBLK& blk, int32_t node, const QString& list, int32_t value, int32_t sub) = 0;

    // Identifies the instance's line kind; no operation reads it.
    const int32_t KindCode;
};

// The default call control shared by every channel type.
class TDefaultHandler : public TChanelHandler
{
public:
    explicit TDefaultHandler(int32_t kindCode = 0) : TChanelHandler(kindCode) {}

    // Deferral values of the queue kinds this class itself queues.
    static constexpr int32_t kConnectDefer = 5000;
    static constexpr int32_t kDisconnectDefer = 5000;
    static constexpr int32_t kHoldDefer = 2000;
    static constexpr int32_t kVoiceDefer = 2000;
    static constexpr int32_t kConferenceDefer = 5000;
    static constexpr int32_t kDialDefer = 3000;

    // Command time-outs.
    static constexpr int32_t kHoldTimeout = 4000;
    static constexpr int32_t kDisconnectTimeout = 5000;
    static constexpr int32_t kConnectTimeout = 5000;
    static constexpr int32_t kVoicePromptTimeout = 11000;
    static constexpr int32_t kDigitPause = 1000;

    void ResetNode(TBLK& blk, int32_t node) override;
    void RunQueue(TBLK& blk, int32_t node) override;
    void RequeueStatus(TBLK& blk, int32_t node) override;
    void CommandTimedOut(TBLK& blk, int32_t node) override;
    void DigitTimerExpired(TBLK& blk, int32_t node) override;
    void LineError(TBLK& blk, int32_t node, int32_t cause) override;
    void NoTransit(TBLK& blk, int32_t node) override;
    void NumberReceived(TBLK& blk, int32_t node, const QByteArray& text) override;
    void CallInfoReceived(TBLK& blk, int32_t node, const QByteArray& text) override;
    void CallerNumberReceived(TBLK& blk, int32_t node, const QByteArray& coded) override;
    void LineOnline(TBLK& blk, int32_t node) override;
    void LineOffline(TBLK& blk, int32_t node) override;
    void IncomingCall(TBLK& blk, int32_t node, int32_t value) override;
    void FarEndFree(TBLK& blk, int32_t node) override;
    void LineBusy(TBLK& blk, int32_t node, int32_t value) override;
    void Answered(TBLK& blk, int32_t node) override;
    void ReadyForNumber(TBLK& blk, int32_t node) override;
    void VoiceOperation(TBLK& blk, int32_t node, const QByteArray& data, int32_t op) override;
    void OperConnected(TBLK& blk, int32_t node, int32_t other) override;
    void NodeConnected(TBLK& blk, int32_t node, int32_t other) override;
    void ConnectedJoin(TBLK& blk, int32_t node, int32_t other) override;
    void ConnectedPair(TBLK& blk, int32_t node, int32_t other) override;
    void ConnectedResume(TBLK& blk, int32_t node, int32_t other) override;
    void Reserved23(TBLK& blk, int32_t node) override;
    void Blocked(TBLK& blk, int32_t node) override;
    void ModemOperation(TBLK& blk, int32_t node, int32_t count, const QByteArray& data, int32_t value) override;
    void PortData(TBLK& blk, int32_t node, const QByteArray& text, int32_t x, int32_t y, int32_t z) override;
    void Disconnect(TBLK& blk, int32_t node) override;
    void DisconnectCause(TBLK& blk, int32_t node, int32_t cause) override;
    void DialAndConnect(TBLK& blk, int32_t node, const QByteArray& digits, int32_t other) override;
    void Reserved30(TBLK& blk, int32_t node) override;
    void Seize(TBLK& blk, int32_t node) override;
    void ReleaseToHold(TBLK& blk, int32_t node) override;
    void FreeNode(TBLK& blk, int32_t node, int32_t value) override;
    void Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category) override;
    void SendDigits(TBLK& blk, int32_t node, const QByteArray& text) override;
    void SeizeAndDial(TBLK& blk, int32_t node, int32_t other, const QByteArray& digits, int32_t extra,
                      uint32_t category) override;
    void DialMore(TBLK& blk, int32_t node, const QByteArray& text) override;
    void RepeatCall(TBLK& blk, int32_t node) override;
    void VoiceCommand(TBLK& blk, int32_t node, const QByteArray& text, uint8_t keep) override;
    void ConnectTo(TBLK& blk, int32_t node, int32_t other) override;
    void ConnectToKeep(TBLK& blk, int32_t node, int32_t other) override;
    void AddToConference(TBLK& blk, int32_t node, bool listenOnly, int32_t conference) override;
    void RemoveFromConference(TBLK& blk, int32_t node, int32_t conference) override;
    void ServiceNotify(TBLK& blk, int32_t node) override;
    void MediaCommand(TBLK& blk, int32_t node, int32_t length, const QByteArray& data, int32_t value) override;
    void ServiceRequest(TBLK& blk, int32_t node, const QString& list, int32_t value, int32_t sub) override;

protected:
    // A line back in its held, idle state: the step most line types take when msOnline confirms
    // a release.
    void ReadyTransition(TBLK& blk, int32_t node);
    // Shared by Disconnect and DisconnectCause: cause < 0 means the plain form.
    void DisconnectWith(TBLK& blk, int32_t node, int32_t cause);
    void ConnectToImpl(TBLK& blk, int32_t node, int32_t other, bool keep);
};

// The line types. Each replaces only the operations where its line differs from the defaults;
// an override that falls back names the class whose behaviour it falls back to.

// Subscriber lines.
class TPAHandler : public TDefaultHandler
{
public:
    using TDefaultHandler::TDefaultHandler;

    static constexpr int32_t kSeizeDefer = 2000;

    void CommandTimedOut(TBLK& blk, int32_t node) override;
    void NumberReceived(TBLK& blk, int32_t node, const QByteArray& text) override;
    void LineOnline(TBLK& blk, int32_t node) override;
    void IncomingCall(TBLK& blk, int32_t node, int32_t value) override;
    void Seize(TBLK& blk, int32_t node) override;
    void Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category) override;
    void ServiceNotify(TBLK& blk, int32_t node) override;
};

// Outgoing trunks (СЛМ, СЛ).
class TSLMoutHandler : public TDefaultHandler
{
public:
    using TDefaultHandler::TDefaultHandler;

    void CommandTimedOut(TBLK& blk, int32_t node) override;
    void LineOnline(TBLK& blk, int32_t node) override;
    void FarEndFree(TBLK& blk, int32_t node) override;
    void Seize(TBLK& blk, int32_t node) override;
    void Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category) override;
    void RepeatCall(TBLK& blk, int32_t node) override;
};

// АЛ lines of every direction.
class TALInOutHandler : public TSLMoutHandler
{
public:
    using TSLMoutHandler::TSLMoutHandler;

    static constexpr int32_t kSeizeDefer = 3000;

    void CommandTimedOut(TBLK& blk, int32_t node) override;
    void LineOnline(TBLK& blk, int32_t node) override;
    void LineOffline(TBLK& blk, int32_t node) override;
    void IncomingCall(TBLK& blk, int32_t node, int32_t value) override;
    void LineBusy(TBLK& blk, int32_t node, int32_t value) override;
    void Seize(TBLK& blk, int32_t node) override;
    void Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category) override;
};

// АДАСЭ(д): an АЛ line whose signalling follows LineOptions bit 7.
class TAdaseDInOutHandler : public TALInOutHandler
{
public:
    using TALInOutHandler::TALInOutHandler;

    void LineOnline(TBLK& blk, int32_t node) override;
    void LineOffline(TBLK& blk, int32_t node) override;
    void Seize(TBLK& blk, int32_t node) override;
    void Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category) override;
};

// Bidirectional trunks (СЛМ, СЛ) and АДАСЭ(а); CallDirection tells which way the call went.
class TSLMInOutHandler : public TDefaultHandler
{
public:
    using TDefaultHandler::TDefaultHandler;

    static constexpr int32_t kSeizeDefer = 3000;

    void CommandTimedOut(TBLK& blk, int32_t node) override;
    void LineOnline(TBLK& blk, int32_t node) override;
    void IncomingCall(TBLK& blk, int32_t node, int32_t value) override;
    void FarEndFree(TBLK& blk, int32_t node) override;
    void Seize(TBLK& blk, int32_t node) override;
    void Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category) override;
    void RepeatCall(TBLK& blk, int32_t node) override;
    void ServiceNotify(TBLK& blk, int32_t node) override;
};

// Media channels: numbers travel as raw hexadecimal values both ways.
class TMMediaHandler : public TSLMInOutHandler
{
public:
    using TSLMInOutHandler::TSLMInOutHandler;

    void NumberReceived(TBLK& blk, int32_t node, const QByteArray& text) override;
    void ModemOperation(TBLK& blk, int32_t node, int32_t count, const QByteArray& data, int32_t value) override;
    void Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category) override;
    void ConnectTo(TBLK& blk, int32_t node, int32_t other) override;
    void MediaCommand(TBLK& blk, int32_t node, int32_t length, const QByteArray& data, int32_t value) override;
};

// Incoming trunks (СЛМ, СЛ).
class TSLinHandler : public TDefaultHandler
{
public:
    using TDefaultHandler::TDefaultHandler;

    static constexpr int32_t kSeizeDefer = 3000;

    void CommandTimedOut(TBLK& blk, int32_t node) override;
    void LineOnline(TBLK& blk, int32_t node) override;
    void IncomingCall(TBLK& blk, int32_t node, int32_t value) override;
    void Seize(TBLK& blk, int32_t node) override;
    void ServiceNotify(TBLK& blk, int32_t node) override;
};

// МГЛ trunks: the switch dials them itself; a second call may wait on a held line.
class TMGLHandler : public TDefaultHandler
{
public:
    using TDefaultHandler::TDefaultHandler;

    static constexpr uint32_t kSecondCallWaiting = 0x01; // NodeFlags
    static constexpr int32_t kSeizeDefer = 2000;
    static constexpr int32_t kDisconnectRetry = 100;

    void ResetNode(TBLK& blk, int32_t node) override;
    void RunQueue(TBLK& blk, int32_t node) override;
    void CommandTimedOut(TBLK& blk, int32_t node) override;
    void LineOnline(TBLK& blk, int32_t node) override;
    void LineOffline(TBLK& blk, int32_t node) override;
    void IncomingCall(TBLK& blk, int32_t node, int32_t value) override;
    void FarEndFree(TBLK& blk, int32_t node) override;
    void LineBusy(TBLK& blk, int32_t node, int32_t value) override;
    void Answered(TBLK& blk, int32_t node) override;
    void ReadyForNumber(TBLK& blk, int32_t node) override;
    void NodeConnected(TBLK& blk, int32_t node, int32_t other) override;
    void Disconnect(TBLK& blk, int32_t node) override;
    void Seize(TBLK& blk, int32_t node) override;
    void ReleaseToHold(TBLK& blk, int32_t node) override;
    void Dial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category) override;
    void DialMore(TBLK& blk, int32_t node, const QByteArray& text) override;
    void RepeatCall(TBLK& blk, int32_t node) override;
    void ConnectTo(TBLK& blk, int32_t node, int32_t other) override;
};

// Headsets, among them the supervisor's own. Its queue also carries the operator connections and
// the listening steps, which only this handler replays.
class TGarnHandler : public TDefaultHandler
{
public:
    using TDefaultHandler::TDefaultHandler;

    static constexpr int32_t kSeizeDefer = 2000;

    void ResetNode(TBLK& blk, int32_t node) override;
    void RunQueue(TBLK& blk, int32_t node) override;
    void CommandTimedOut(TBLK& blk, int32_t node) override;
    void LineError(TBLK& blk, int32_t node, int32_t cause) override;
    void LineOnline(TBLK& blk, int32_t node) override;
    void LineBusy(TBLK& blk, int32_t node, int32_t value) override;
    void OperConnected(TBLK& blk, int32_t node, int32_t other) override;
    void NodeConnected(TBLK& blk, int32_t node, int32_t other) override;
    void Disconnect(TBLK& blk, int32_t node) override;
    void Seize(TBLK& blk, int32_t node) override;

private:
    void ReconnectListenedPair(TBLK& blk, int32_t node, const QByteArray& payload);
};

// The registry of channel types: key "type\direction" to the handler instance, one per key in a
// fixed order. Built on first use, before any node table exists, and kept for the whole run.
class TChannelTypes
{
public:
    TChannelTypes();

    // Case-insensitive, as the old string list compared; nullptr when the key is not registered.
    TChanelHandler* Find(const QString& key) const;
    int Count() const { return int(m_entries.size()); }
    const QString& KeyAt(int index) const { return m_entries[index].first; }
    TChanelHandler* HandlerAt(int index) const { return m_entries[index].second.get(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<TChanelHandler>>> m_entries;
};

const TChannelTypes& ChannelTypes();
