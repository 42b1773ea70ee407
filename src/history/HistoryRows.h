#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The rows the floor's history answers with; the reports window, its exporters and zol-report
// all read these. Times are QDateTime in UTC (shown in local time by whoever shows them);
// an invalid QDateTime is "none" (a holding still held has no End).

// What a question covers. An invalid From means the whole history; an invalid To means now.
// Zero or negative Operator / Workstation: all of them.
struct HistoryFilter
{
    QDateTime From;
    QDateTime To;
    int32_t Operator = 0;
    int32_t Workstation = 0;
    QString Action;         // actions only: empty for all
    int32_t Supervisor = 0; // actions only: the supervisor's operator number, 0 for all
};

struct HoldingRow
{
    int32_t Node = -1;
    QString Type;
    QString Direction;
    int32_t Workstation = -1;
    int32_t Operator = 0;
    QString OperatorName;
    QDateTime Start;
    QDateTime End;
    int64_t Seconds = 0; // up to End, or up to the question's To (or now) while still held
    bool StartSeen = true;
    bool Headset = false;
    QByteArray Caller;
};

struct PresenceRow
{
    int32_t Workstation = -1;
    int32_t Operator = 0;
    QString OperatorName;
    QDateTime Arrived;
    QDateTime Left;
    int64_t Seconds = 0;
};

struct RecordingRow
{
    int32_t Workstation = -1;
    int32_t Operator = 0;
    QDateTime Start;
    QDateTime End;
    int64_t Seconds = 0;
    QString State; // "on" (recorded) or "waiting" (wished while away)
};

struct IntercomRow
{
    int32_t From = -1;
    int32_t To = -1;
    QDateTime Started;
    QDateTime Answered;
    QDateTime Ended;
};

struct ActionRow
{
    QDateTime Time;
    int32_t Supervisor = 0; // the supervisor's operator number
    int32_t Console = -1;   // the console's own workstation
    QString Action;         // a fixed word: login, logout, control, ...
    int32_t Workstation = -1;
    QByteArray Detail; // bytes: a recording's name as listed, a destination, gains
};

// An alert of the board; Acknowledged and Cleared invalid while not (yet).
struct AlertRow
{
    QString Rule;             // long_call, idle, intercom_waiting, recording_away, screen_link, server_link
    int32_t Workstation = -1; // -1: the server link
    int32_t Operator = 0;
    int32_t Node = -1;
    QDateTime Raised;
    QDateTime Acknowledged;
    int32_t AcknowledgedBy = 0; // the supervisor's operator number
    QDateTime Cleared;
};

// An evaluation (its current state) or a note of a recording made in the period.
struct ReviewRow
{
    enum class Kind { Evaluation, Note } What = Kind::Evaluation;
    int64_t Id = 0;        // the evaluation's or the note's
    QByteArray Recording;  // the file name's bytes as kept
    int32_t Operator = -1; // heard on the recording; a note: that of the recording's evaluation, if any
    QDateTime RecordedAt;
    int32_t Reviewer = -1; // the evaluator, or the note's author
    QDateTime ReviewedAt;  // when the evaluation's current state, or the note, was saved
    QString Form;          // evaluations only
    int FormVersion = 0;
    int Revision = 0;
    double Score = 0;
    double MaxScore = 0;
    bool CriticalFailed = false;
    QString Answers;     // evaluations only: {"question id": "yes"|"no"|"na"|scale point}
    QStringList Tags;    // the recording's
    QString Text;        // the evaluation's comment, or the note's text
    int64_t StartMs = 0; // notes only: the moment or span in the recording
    int64_t EndMs = 0;
    bool RecordingDeleted = false;
    int64_t RecordingId = 0; // the kept recording's: an evaluation and the notes of one recording share it
};

// One operator's figures over a period (line holdings only; headsets never count as calls).
struct OperatorRow
{
    int32_t Operator = 0;
    QString OperatorName;
    int64_t Calls = 0;
    int64_t TalkSeconds = 0;
    int64_t AverageSeconds = 0;
    int64_t LongestSeconds = 0;
    int64_t PresenceSeconds = 0;
    int64_t IdleSeconds = 0; // present without a line
    double Occupancy = 0;    // talk / presence, 0 to 1
    int64_t RecordedSeconds = 0;
};

// Calls started in one hour (local time) and their talk time.
struct HourRow
{
    QDateTime HourStart;
    int64_t Calls = 0;
    int64_t TalkSeconds = 0;
};

// A result or the reason there is none (the database cannot be read, history is off).
template <typename Row> struct HistoryResult
{
    std::vector<Row> Rows;
    QString Error; // empty on success
    bool Ok() const { return Error.isEmpty(); }
};
