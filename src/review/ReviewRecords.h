#pragma once

#include "FormScore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// What identifies a recording to its notes and evaluations: the bytes of its file name (without
// the directory, so a copy elsewhere is the same recording), its size and its recording time (from
// the name). Nothing is ever written into or beside the recording itself.
struct TRecordingKey
{
    QByteArray Name;
    int64_t Size = 0;
    QDateTime RecordedAt;
    bool operator==(const TRecordingKey&) const = default;
};

// An evaluation as it stands, or one of its earlier states in its history.
struct TEvaluation
{
    int64_t Id = 0; // 0 until the store keeps it
    TRecordingKey Recording;
    int32_t OperatorNumber = -1; // the operator heard on the recording
    int32_t Evaluator = -1;      // the supervisor's operator number
    QDateTime At;                // when this state was saved
    QString FormId;
    int FormVersion = 0;
    TReviewAnswers Answers;
    QString Comment;
    double Score = 0;
    double MaxScore = 0;
    bool CriticalFailed = false;
    bool RecordingDeleted = false;
    int Revision = 0; // 1 for the first state, one more for each change

    // Score, MaxScore and CriticalFailed as the form gives them; false when the answers do not fit.
    bool ScoreWith(const TReviewForm& form);
};

// A note at a moment of a recording (EndMs == StartMs) or over a span.
struct TReviewNote
{
    int64_t Id = 0;
    TRecordingKey Recording;
    int32_t Author = -1;
    QDateTime At;
    int64_t StartMs = 0;
    int64_t EndMs = 0;
    QString Text;
    bool RecordingDeleted = false;

    bool IsSpan() const { return EndMs > StartMs; }
};

// The tags of one recording as the supervisor set them last.
struct TRecordingTags
{
    TRecordingKey Recording;
    QStringList Tags;
    int32_t Author = -1;
    QDateTime At;
    bool RecordingDeleted = false;
};

// What the archive's list shows of one recording's review: how many notes and evaluations it
// has, its tags, and the score of the evaluation made last (its current state).
struct TReviewSummary
{
    int Notes = 0;
    int Evaluations = 0;
    QStringList Tags;
    double Score = 0;
    double MaxScore = 0;
    bool CriticalFailed = false;

    bool Evaluated() const { return Evaluations > 0; }
    // Anything kept about it: a note, a tag or an evaluation.
    bool Reviewed() const { return Notes > 0 || Evaluations > 0 || !Tags.isEmpty(); }
    bool operator==(const TReviewSummary&) const = default;
};
