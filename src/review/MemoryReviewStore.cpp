/*
 * Keeps evaluations, notes and tags in maps that point to recordings by their index in
 * m_recordings. Saving goes through Keep, which adds an unknown recording; reading goes through
 * Kept, which does not. Evaluations gain a new state with each save, while notes and tags are
 * overwritten. Deleting a recording only sets flags, so its records can still be read.
 */
#include "MemoryReviewStore.h"

#include "RecordingMatch.h"

#include <algorithm>

// Matching allows for one unambiguous rename, so a renamed file still reaches its earlier records.
int TMemoryReviewStore::Kept(const TRecordingKey& recording) const
{
    return recordingmatch::Find(m_recordings, recording);
}

int TMemoryReviewStore::Keep(const TRecordingKey& recording)
{
    // A renamed recording gets its old index, and the key first stored stays as it was.
    const int i = Kept(recording);
    if (i >= 0)
        return i;
    // The two vectors grow together and never shrink, so an index held by the maps stays valid and
    // fits both.
    m_recordings.push_back(recording);
    m_deleted.push_back(false);
    return int(m_recordings.size()) - 1;
}

// Id 0 means new. On success the caller's object gets its Id, Revision and RecordingDeleted filled
// in; on refusal it is left unchanged.
bool TMemoryReviewStore::SaveEvaluation(TEvaluation& e)
{
    if (e.Id == 0) {
        const int r = Keep(e.Recording);
        // Evaluations and notes draw ids from the same counter, so an evaluation and a note never
        // share one.
        e.Id = m_nextId++;
        e.Revision = 1;
        e.RecordingDeleted = m_deleted[size_t(r)];
        m_evaluations[e.Id] = {e};
        m_evaluationRecording[e.Id] = r;
        return true;
    }
    const auto it = m_evaluations.find(e.Id);
    // An evaluation cannot move to another recording. An unknown recording gives -1, which matches
    // no stored index, so it is refused as well.
    if (it == m_evaluations.end() || Kept(e.Recording) != m_evaluationRecording[e.Id])
        return false;
    e.Revision = it->second.back().Revision + 1;
    e.RecordingDeleted = m_deleted[size_t(m_evaluationRecording[e.Id])];
    it->second.push_back(e);
    return true;
}

std::vector<TEvaluation> TMemoryReviewStore::Evaluations(const TRecordingKey& recording) const
{
    std::vector<TEvaluation> out;
    const int r = Kept(recording);
    if (r < 0)
        return out;
    // The map runs by ascending id, so the result is in order of creation, each evaluation in its
    // latest state.
    for (const auto& [id, states] : m_evaluations)
        if (m_evaluationRecording.at(id) == r)
            out.push_back(states.back());
    return out;
}

std::vector<TEvaluation> TMemoryReviewStore::EvaluationHistory(int64_t id) const
{
    const auto it = m_evaluations.find(id);
    return it == m_evaluations.end() ? std::vector<TEvaluation>{} : it->second;
}

std::vector<TEvaluation> TMemoryReviewStore::EvaluationsRecorded(const QDateTime& from, const QDateTime& to) const
{
    std::vector<TEvaluation> out;
    for (const auto& [id, states] : m_evaluations) {
        const QDateTime t = m_recordings[size_t(m_evaluationRecording.at(id))].RecordedAt;
        // The start is included and the end is not, so adjacent periods do not count an evaluation
        // twice. The time is the recording's, not the evaluation's.
        if (t >= from && t < to)
            out.push_back(states.back());
    }
    return out;
}

bool TMemoryReviewStore::SaveNote(TReviewNote& note)
{
    // Checked before Keep, so a refused note leaves no recording behind. A note of zero length
    // passes.
    if (note.EndMs < note.StartMs || note.StartMs < 0)
        return false;
    if (note.Id == 0) {
        const int r = Keep(note.Recording);
        note.Id = m_nextId++;
        note.RecordingDeleted = m_deleted[size_t(r)];
        m_notes[note.Id] = note;
        m_noteRecording[note.Id] = r;
        return true;
    }
    const auto it = m_notes.find(note.Id);
    if (it == m_notes.end() || Kept(note.Recording) != m_noteRecording[note.Id])
        return false;
    note.RecordingDeleted = it->second.RecordingDeleted;
    it->second = note;
    return true;
}

bool TMemoryReviewStore::RemoveNote(int64_t id)
{
    // Both maps must lose the id together, as Notes looks up each note's recording with at(),
    // which throws on a missing key.
    m_noteRecording.erase(id);
    return m_notes.erase(id) > 0;
}

std::vector<TReviewNote> TMemoryReviewStore::Notes(const TRecordingKey& recording) const
{
    std::vector<TReviewNote> out;
    const int r = Kept(recording);
    if (r < 0)
        return out;
    for (const auto& [id, note] : m_notes)
        if (m_noteRecording.at(id) == r)
            out.push_back(note);
    // Notes arrive by ascending id and the sort is stable, so notes with the same start stay in
    // order of creation.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.StartMs < b.StartMs; });
    return out;
}

bool TMemoryReviewStore::SaveTags(const TRecordingTags& tags)
{
    const int r = Keep(tags.Recording);
    TRecordingTags kept = tags;
    // The flag comes from the store, whatever the caller passed in.
    kept.RecordingDeleted = m_deleted[size_t(r)];
    m_tags[r] = kept;
    return true;
}

TRecordingTags TMemoryReviewStore::Tags(const TRecordingKey& recording) const
{
    const int r = Kept(recording);
    const auto it = m_tags.find(r);
    // An unknown recording or one without tags gives an empty set under the key asked for, with -1
    // in place of an author.
    if (r < 0 || it == m_tags.end())
        return TRecordingTags{recording, {}, -1, {}, false};
    return it->second;
}

std::vector<TReviewSummary> TMemoryReviewStore::Summaries(const std::vector<TRecordingKey>& recordings) const
{
    // Gives one index per recording asked for, in the same order, so out[i] always belongs to
    // recordings[i]; an unmatched one keeps a default summary.
    const std::vector<int> kept = recordingmatch::FindEach(m_recordings, recordings);
    std::vector<TReviewSummary> out(recordings.size());
    for (size_t i = 0; i < recordings.size(); ++i) {
        const int r = kept[i];
        if (r < 0)
            continue;
        TReviewSummary& s = out[i];
        for (const auto& [id, note] : m_notes)
            s.Notes += m_noteRecording.at(id) == r;
        // Ids grow: the last one met is the evaluation made last.
        for (const auto& [id, states] : m_evaluations)
            if (m_evaluationRecording.at(id) == r) {
                ++s.Evaluations;
                s.Score = states.back().Score;
                s.MaxScore = states.back().MaxScore;
                s.CriticalFailed = states.back().CriticalFailed;
            }
        if (const auto t = m_tags.find(r); t != m_tags.end())
            s.Tags = t->second.Tags;
    }
    return out;
}

bool TMemoryReviewStore::MarkDeleted(const TRecordingKey& recording)
{
    const int r = Kept(recording);
    if (r < 0)
        return false;
    // Remembered apart from the records, so that what is saved for this recording later carries
    // the flag too. The loops below set it on what exists already, including every earlier state
    // of an evaluation.
    m_deleted[size_t(r)] = true;
    for (auto& [id, states] : m_evaluations)
        if (m_evaluationRecording[id] == r)
            for (TEvaluation& e : states)
                e.RecordingDeleted = true;
    for (auto& [id, note] : m_notes)
        if (m_noteRecording[id] == r)
            note.RecordingDeleted = true;
    if (const auto it = m_tags.find(r); it != m_tags.end())
        it->second.RecordingDeleted = true;
    return true;
}
