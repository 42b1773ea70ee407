#pragma once

#include "ReviewStore.h"

#include <map>

// The review store in memory: what the tests run against, and the rule every store follows.
class TMemoryReviewStore : public IReviewStore
{
public:
    bool SaveEvaluation(TEvaluation& evaluation) override;
    std::vector<TEvaluation> Evaluations(const TRecordingKey& recording) const override;
    std::vector<TEvaluation> EvaluationHistory(int64_t id) const override;
    std::vector<TEvaluation> EvaluationsRecorded(const QDateTime& from, const QDateTime& to) const override;
    bool SaveNote(TReviewNote& note) override;
    bool RemoveNote(int64_t id) override;
    std::vector<TReviewNote> Notes(const TRecordingKey& recording) const override;
    bool SaveTags(const TRecordingTags& tags) override;
    TRecordingTags Tags(const TRecordingKey& recording) const override;
    std::vector<TReviewSummary> Summaries(const std::vector<TRecordingKey>& recordings) const override;
    bool MarkDeleted(const TRecordingKey& recording) override;

private:
    // The kept recording `recording` is, or -1.
    int Kept(const TRecordingKey& recording) const;
    // The kept recording's index, adding it when new.
    int Keep(const TRecordingKey& recording);

    std::vector<TRecordingKey> m_recordings;
    std::vector<bool> m_deleted;
    int64_t m_nextId = 1;
    // Per evaluation: every state, the current last; and which recording it belongs to.
    std::map<int64_t, std::vector<TEvaluation>> m_evaluations;
    std::map<int64_t, int> m_evaluationRecording;
    std::map<int64_t, TReviewNote> m_notes;
    std::map<int64_t, int> m_noteRecording;
    std::map<int, TRecordingTags> m_tags;
};
