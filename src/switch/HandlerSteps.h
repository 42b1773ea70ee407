#pragma once

// Pieces of call control shared by the channel handlers: the queue item layouts, the deferral
// rule and the steps that several unrelated line types take in the same way. Internal to the
// switch library.

#include <QByteArray>
#include <cstdint>
#include <initializer_list>

class TBLK;
class TChanelHandler;

namespace cnl {

// Queue kinds, the first byte of a deferred item's payload.
enum QueueKind : uint8_t {
    qkSeize = 1,
    qkConnect = 2,
    qkDisconnect = 3,
    qkHold = 4,
    qkRepeatCall = 5,
    qkDial = 6,
    qkFree = 8,
    qkOperConnect = 10,
    qkAddToConference = 19,
    qkRemoveFromConference = 21,
    qkVoice = 22,
    qkConnectPair = 0xF9,
    qkStopListening = 0xFA,
    qkListenRequest = 0xFB,
    qkRequeueStatus = 0xFD,
    qkTakeRequest = 0xFE,
};

// Connect sub-kinds (payload offset 9 of a kind 2 item).
constexpr uint8_t kConnectPlain = 0;
constexpr uint8_t kConnectKeep = 1;
constexpr uint8_t kConnectDial = 2;

// Deferral values of the line-type operations.
constexpr int32_t kTrunkDialDefer = 3000;
constexpr int32_t kRepeatCallDefer = -1;

// Command time-outs of the line-type operations.
constexpr int32_t kSeizeTimeout = 4000;
constexpr int32_t kStatusTimeout = 5000;
// Added to the dial time-out so the switch's own answer has a second to arrive.
constexpr int32_t kDialGrace = 1000;

bool In(int value, std::initializer_list<int> set);
bool IsHeadset(const TBLK& blk, int32_t node);
// A node whose release must end the listening first.
bool ListenedWithConference(const TBLK& blk, int32_t node);
bool Outstanding(const TBLK& blk, int32_t node);
uint32_t LineOptions(const TBLK& blk, int32_t node);
bool ComputedDialTimeout(const TBLK& blk, int32_t node);
bool IsSLM(const TBLK& blk, int32_t node);
// Media channels take their connection without the flag byte's "keep" meaning.
uint8_t ConnectFlagFor(const TBLK& blk, int32_t other);
QByteArray TrimBlanks(const QByteArray& text);

QByteArray Payload(uint8_t kind, int32_t node);
QByteArray ConnectPayload(int32_t node, int32_t other, uint8_t sub);
QByteArray DialPayload(int32_t node, const QByteArray& digits, int32_t extra, uint32_t category);
// Appends a deferred item to node's queue; one too long for an item is logged, not lost silently.
void Defer(TBLK& blk, int32_t node, const QByteArray& payload, int32_t value);
void RunQueueOf(TBLK& blk, int32_t node);

// ---- steps of several line types; self is the handler whose operations they call.

// msCall accepted: the line offers the call. markIncoming records the direction for the line
// types that keep one.
void OfferCall(TChanelHandler& self, TBLK& blk, int32_t node, int32_t value, bool markIncoming);
// msCall on a trunk: a call during a disconnect is refused, a repeated one ignored.
void TrunkIncomingCall(TChanelHandler& self, TBLK& blk, int32_t node, int32_t value, bool markIncoming);
// The time-out of a trunk waiting in Phase 5 for the next part of its number.
void TrunkDialStepTimedOut(TChanelHandler& self, TBLK& blk, int32_t node);
void TrunkFarEndFree(TChanelHandler& self, TBLK& blk, int32_t node);
void TrunkDial(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category);
void TrunkRepeatCall(TBLK& blk, int32_t node);
// Lines the switch dials by itself: only the category and extra value are kept.
void DialBySwitch(TBLK& blk, int32_t node, const QByteArray& digits, int32_t extra, uint32_t category);
// Server message 40 for a line type (variant 2 subscriber lines, 3 trunks).
void ServiceNotify(TBLK& blk, int32_t node, uint8_t variant);

} // namespace cnl
