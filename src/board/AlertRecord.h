#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The rules the board watches for, in the order the strip, the dialog and the settings list them.
enum class AlertRule { LongCall, Idle, IntercomWaiting, RecordingAway, ScreenLink, ServerLink };
constexpr int kAlertRuleCount = 6;

// The word the history stores for a rule ("long_call", ...), and back; nullopt for an unknown word.
QString AlertRuleWord(AlertRule rule);
std::optional<AlertRule> AlertRuleFromWord(const QString& word);
// The rule as the supervisor reads it, from the message table.
QString AlertRuleText(AlertRule rule);

// One alert as the rules keep it and as the history stores it. The store is told of every change
// with the whole record; it tells one alert from another by Rule, Workstation, Node and RaisedMs
// (Id is only unique within one run; Resume gives the alerts it continues new ones).
// Times are milliseconds since the Unix epoch (UTC); 0 is "not yet".
struct AlertRecord
{
    enum class Change { Raised, Acknowledged, Cleared };

    Change What = Change::Raised;
    int64_t Id = 0;
    AlertRule Rule = AlertRule::LongCall;
    int32_t Workstation = -1; // -1 for the server link
    int32_t OperatorNumber = 0;
    QString OperatorName;
    int32_t Node = -1; // the line of a long call; -1 for the other rules
    int64_t RaisedMs = 0;
    int64_t AcknowledgedMs = 0;
    int32_t AcknowledgedBy = 0; // the acknowledging supervisor's operator number
    int64_t ClearedMs = 0;
    // Continued from an earlier run (handed back by Resume), not raised again in this one.
    bool Resumed = false;

    bool Acknowledged() const { return AcknowledgedMs > 0; }
    bool Open() const { return ClearedMs == 0; }
};
