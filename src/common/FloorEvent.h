#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// One change on the floor as the floor tracker reads it from owner tables, take results, the
// workstation list and the recording states. The board, the history and the alerts all follow
// these events; none of them decodes the server's messages again.
//
// Times are milliseconds since the Unix epoch (UTC), read from the tracker's injected clock.
struct FloorEvent
{
    enum class Kind {
        HoldingStarted,   // Workstation took Node (StartSeen false: already held when first seen)
        HoldingEnded,     // Workstation let Node go; StartMs names the holding that ended
        Arrived,          // Workstation appeared in the list with OperatorNumber
        Left,             // Workstation left the list (or its operator changed: Left then Arrived)
        RecordingOn,      // the list shows the workstation's recording on
        RecordingOff,     // ... and off again
        RecordingWaitOn,  // recording wished while the workstation is away
        RecordingWaitOff, // the wish ended or the workstation came back
        IntercomStarted,  // Workstation calls Peer
        IntercomAnswered, // the call of Workstation to Peer was answered
        IntercomEnded,    // the call of Workstation to Peer ended
    };

    Kind What = Kind::HoldingStarted;
    int64_t TimeMs = 0;  // when it happened; for HoldingStarted with StartSeen false, the bound
    int64_t StartMs = 0; // the start of the period an ...Ended / ...Off event closes
    int32_t Workstation = -1;
    int32_t OperatorNumber = 0;
    QString OperatorName;

    // Holdings
    int32_t Node = -1;
    QString NodeType;
    QString NodeDirection;
    bool StartSeen = true;
    // HoldingStarted: the holding goes on from a start the history handed over (StartMs is that
    // start); HoldingEnded: a holding handed over that did not go on, ended when that was seen.
    bool Resumed = false;
    bool Headset = false; // a headset node: kept, never counted as a call
    QByteArray CallerNumber;

    // Intercom: Workstation is the caller, Peer the called
    int32_t Peer = -1;
};
