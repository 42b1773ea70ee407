#pragma once

#include "ReviewStore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// What the supervisor keeps about the recording being listened to: its notes, its tags and its
// evaluation, loaded from the review store when the recording is opened and written back as
// the supervisor edits them. Every question and change is a job handed to `post` (in the program
// the store's own thread); its answer comes back through `deliver` (to the owner's thread) and
// is taken only while the same recording is still open, so a slow store never mixes up two
// recordings. Tags change here at once; notes and evaluations once the store has kept them
// (a note needs the id the store gives it).
class TRecordingReview
{
public:
    using TJob = std::function<void(IReviewStore* store)>; // a null store: no database
    using TPost = std::function<void(TJob job)>;
    using TDeliver = std::function<void(std::function<void()> answer)>;

    enum class TState {
        NoRecording, // nothing opened
        Loading,     // the recording's records are being read
        Ready,
        Unavailable, // the store has no database: nothing is kept
    };

    // `evaluator`: the supervisor's operator number, read when an evaluation or note is saved.
    TRecordingReview(TPost post, TDeliver deliver, std::function<int32_t()> evaluator,
                     std::function<QDateTime()> now = {});

    // The recording listened to now, and the operator heard on it (from its name; -1 unknown).
    void Open(const TRecordingKey& recording, int32_t operatorNumber);
    void Close();
    // Called after each change of what is shown.
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    TState State() const { return m_state; }
    const TRecordingKey& Recording() const { return m_recording; }
    // By their start.
    const std::vector<TReviewNote>& Notes() const { return m_notes; }
    const QStringList& Tags() const { return m_tags; }
    // The recording's evaluation made last (the one a change continues), or null.
    const TEvaluation* Evaluation() const;
    // A change the store refused (false from the store); cleared by the next change it keeps.
    bool Refused() const { return m_refused; }

    // False when nothing is open or the text is blank (a note says something). A span runs from
    // the smaller to the larger end.
    bool AddNote(int64_t startMs, int64_t endMs, const QString& text);
    bool EditNote(int64_t id, const QString& text);
    bool RemoveNote(int64_t id);
    // The tags normalised (reviewtags); false when nothing changes.
    bool SetTags(const QStringList& tags);
    bool AddTag(const QString& typed);
    bool RemoveTag(const QString& tag);
    // Saves the answers scored by the form: a change of the evaluation shown when it was made
    // with a form of the same id (a new revision), otherwise a new evaluation. False when the
    // answers do not fit the form or nothing is open.
    bool SaveEvaluation(const TReviewForm& form, const TReviewAnswers& answers, const QString& comment);

    // The recordings were deleted: what is kept about them stays, marked (no answer is awaited).
    void MarkDeleted(std::vector<TRecordingKey> recordings);

private:
    bool CanChange() const { return m_state == TState::Ready; }
    // Runs `work` on the store and `done` with its result here, unless another recording was
    // opened meanwhile.
    template <typename Result> void Ask(std::function<Result(IReviewStore&)> work, std::function<void(Result)> done);
    void SetState(TState state);
    void Changed();
    void SortNotes();

    TPost m_post;
    TDeliver m_deliver;
    std::function<int32_t()> m_evaluator;
    std::function<QDateTime()> m_now;
    std::function<void()> m_changed;
    // Answers carry the generation they were asked in; an older one is dropped.
    uint64_t m_generation = 0;
    TState m_state = TState::NoRecording;
    TRecordingKey m_recording;
    int32_t m_operator = -1;
    std::vector<TReviewNote> m_notes;
    QStringList m_tags;
    std::vector<TEvaluation> m_evaluations;
    bool m_refused = false;
};
