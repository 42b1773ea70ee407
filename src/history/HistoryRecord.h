#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>

// One change for the history's tables, as the writer stores it. A period (holding, presence,
// recording, intercom call) is written whole or in parts: its start with no end, later the same
// start with its end. Parts that name the same period by its natural key (the two key numbers
// and a start within a tolerance) land in one row, whichever console writes them and however
// often: that is what lets two consoles share a database and a resent batch do no harm.
struct THistoryRecord
{
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::min();

    enum class Kind : uint8_t {
        Holding = 1,   // KeyA node, KeyB workstation
        Presence = 2,  // KeyA workstation, KeyB operator
        Recording = 3, // KeyA workstation, KeyB state (1 recorded, 2 wished while away)
        Intercom = 4,  // KeyA caller, KeyB called
        Action = 5,
        // An alert of the board: Action its rule's word, KeyA the workstation, KeyB the node (-1),
        // StartMs raised, AnsweredMs acknowledged (by Supervisor), EndMs cleared, Console whose.
        // Each change is the whole alert again; the row keeps the first acknowledgement and
        // clearing written.
        Alert = 6,
    };
    static constexpr int32_t kRecorded = 1;
    static constexpr int32_t kWaiting = 2;

    Kind What = Kind::Holding;
    int32_t KeyA = -1;
    int32_t KeyB = -1;
    int64_t StartMs = 0; // an action's time
    int64_t EndMs = kNone;
    int64_t AnsweredMs = kNone; // intercom only
    bool StartSeen = true;      // false: the start is only a bound (already going when first seen)

    // Holdings, presence and recordings: who was at the workstation.
    int32_t Operator = 0;
    QString OperatorName;
    // Holdings
    QString Type;
    QString Direction;
    bool Headset = false;
    QByteArray Caller;

    // Actions
    QByteArray Uid; // tells a resent action from a second one
    QString Action;
    int32_t Supervisor = 0;
    int32_t Console = -1;
    int32_t Workstation = -1;
    QByteArray Detail;

    bool HasEnd() const { return EndMs != kNone; }

    // The outbox keeps records as bytes until the shared database takes them.
    QByteArray Serialize() const;
    // Nothing for bytes that are no record of this program (a damaged or foreign file).
    static std::optional<THistoryRecord> Deserialize(const QByteArray& bytes);
};
