#pragma once

#include "SwitchTestSupport.h"

#include "BLKCNL.h"

#include <functional>
#include <optional>
#include <ostream>

// One row of a line type's table: the line's state before, what happens to it (a message from the
// switch, a tick or an operation called on its handler), and what must follow.
namespace cases {

constexpr int32_t kNode = 40;   // the line under test
constexpr int32_t kOther = 41;  // a held subscriber line, ready, for connections
constexpr int32_t kHeadset = 2; // the supervisor's headset, held and ready

struct Before
{
    uint8_t phase = ph::Idle;
    uint8_t lineState = ls::Idle;
    int32_t timeout = -1;
    uint32_t options = 0;
    uint8_t direction = 0;
    int32_t dialStep = 0;
    int32_t releaseCause = 0;
    int32_t partner = -1;
    uint32_t flags = 0;
    // The line under test is the supervisor's own headset.
    bool ownHeadset = false;
};

using Action = std::function<void(TBLK& blk, int32_t node)>;
using Arrange = std::function<void(TBLK& blk)>;

struct Case
{
    const char* name;
    Before before;
    Action act;
    std::vector<QByteArray> sent;
    uint8_t phase;
    uint8_t lineState;
    int32_t timeout;
    std::vector<std::string> events = {};
    // The first deferred item left on the line's queue, and its value; empty = queue empty.
    QByteArray queued = {};
    int32_t queuedValue = 0;
    std::optional<uint8_t> direction = std::nullopt;
    std::optional<uint32_t> flags = std::nullopt;
    Arrange arrange = nullptr;
};

void PrintTo(const Case& c, std::ostream* os);

// ---- what happens to the line
Action Message(uint8_t code, const QByteArray& extra = {});
Action Tick();
Action Reset();
Action RunQueue();
Action Seize();
Action Dial(const QByteArray& digits, int32_t extra = -1, uint32_t category = 255);
Action RepeatCall();
Action Disconnect();
Action ConnectTo(int32_t other);
Action ServiceNotify();
Action MediaCommand(int32_t length, const QByteArray& data, int32_t value);

// The payload of a deferred item.
QByteArray Item(uint8_t kind, int32_t node, const QByteArray& args = {});
QByteArray DialItem(int32_t node, const QByteArray& digits, int32_t extra, uint32_t category);

// Runs the row against a line of the given type; the fixture's own state is described above.
class HandlerTable : public BlkFixture, public ::testing::WithParamInterface<Case>
{
protected:
    HandlerTable();
    void Run(const QString& type, const QString& direction = {});
};

} // namespace cases
