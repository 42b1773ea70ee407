#pragma once

#include "ReviewRecords.h"

#include <vector>

// Where notes, tags and evaluations are kept (the floor's history database; a memory store for
// tests). Every question about a recording goes through the recording match rule
// (recordingmatch::Find), so a recording renamed outside the program, or copied elsewhere, still
// finds what was kept about it. A deleted recording's records stay, marked as such; every change
// of an evaluation is kept beside its current state; only a note may be taken back by the
// supervisor (RemoveNote).
class IReviewStore
{
public:
    virtual ~IReviewStore() = default;

    // Id 0: a new evaluation, which gets an id and revision 1. Otherwise a change of the kept
    // evaluation with that id: its state so far goes into the history, the new one gets the next
    // revision. False for an unknown id or a change that names another recording.
    virtual bool SaveEvaluation(TEvaluation& evaluation) = 0;
    // The current state of each evaluation of the recording, oldest first.
    virtual std::vector<TEvaluation> Evaluations(const TRecordingKey& recording) const = 0;
    // Every state of one evaluation, the first first and the current last; empty for an unknown id.
    virtual std::vector<TEvaluation> EvaluationHistory(int64_t id) const = 0;
    // The current evaluations of recordings made in [from, to), for the reports.
    virtual std::vector<TEvaluation> EvaluationsRecorded(const QDateTime& from, const QDateTime& to) const = 0;

    // Id 0: a new note, which gets an id; otherwise the kept note's text and span are replaced.
    virtual bool SaveNote(TReviewNote& note) = 0;
    virtual bool RemoveNote(int64_t id) = 0;
    // The recording's notes by their start.
    virtual std::vector<TReviewNote> Notes(const TRecordingKey& recording) const = 0;

    // The recording's tags replaced (already normalised by the caller).
    virtual bool SaveTags(const TRecordingTags& tags) = 0;
    // The recording's tags; an empty list when none were set.
    virtual TRecordingTags Tags(const TRecordingKey& recording) const = 0;

    // For the archive's list: the summary of each recording, in the order given (an empty one
    // for a recording nothing is kept about), from one question to the store however many.
    virtual std::vector<TReviewSummary> Summaries(const std::vector<TRecordingKey>& recordings) const = 0;

    // The recording was deleted: everything kept about it stays, marked.
    virtual bool MarkDeleted(const TRecordingKey& recording) = 0;
};
