#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// The supervisor's actions for the floor's history (the audit trail). The places where an
// action happens call Record; the history, when there is one, installs the sink. Without a sink
// Record does nothing, so code and tests without history need not know about it.
//
// Actions are fixed words: login, logout, control, accompany, control_end, record_on,
// record_off, intercom_call, intercom_answer, intercom_end, play, delete, copy, gains.
class TAuditTrail
{
public:
    // workstation: the operator workstation the action concerns, -1 none. detail: bytes as the
    // action gives them (a recording's name as listed, a destination, the gains).
    using Sink = std::function<void(const QString& action, int32_t workstation, const QByteArray& detail)>;

    static void Record(const QString& action, int32_t workstation = -1, const QByteArray& detail = {});
    static void SetSink(Sink sink);
};
