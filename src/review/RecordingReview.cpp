/*
 * Holds the notes, tags and evaluations of the one open recording and keeps them in step with a
 * store that is reached only through posted jobs. Changes are checked here and sent with Ask; the
 * answer comes back through the deliver function, updates the lists and calls Changed. Open and
 * Close raise m_generation, which makes answers to earlier requests void. A true result from a
 * changing method means the request was sent, not that the store accepted it; m_refused tells that
 * later.
 */
#include "RecordingReview.h"

#include "ReviewTags.h"

#include <algorithm>
#include <optional>

TRecordingReview::TRecordingReview(TPost post, TDeliver deliver, std::function<int32_t()> evaluator,
                                   std::function<QDateTime()> now)
    : m_post(std::move(post)), m_deliver(std::move(deliver)), m_evaluator(std::move(evaluator)),
      m_now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
}

// Runs work with the store and passes its result to done. A null store leaves the result empty,
// which turns the state to Unavailable without calling done.
template <typename Result>
void TRecordingReview::Ask(std::function<Result(IReviewStore&)> work, std::function<void(Result)> done)
{
    const uint64_t generation = m_generation;
    // The job holds only copies: it runs on the store's thread, and this object is touched again
    // only in the answer, on its own thread.
    m_post([work = std::move(work), done = std::move(done), deliver = m_deliver, generation,
            self = this](IReviewStore* store) mutable {
        std::optional<Result> result;
        if (store)
            result = work(*store);
        deliver([self, generation, done = std::move(done), result = std::move(result)]() mutable {
            // The recording was changed or closed meanwhile. The work itself has still run, so a
            // save made just before switching is kept in the store; only its answer is dropped.
            if (generation != self->m_generation)
                return;
            if (!result) {
                self->SetState(TState::Unavailable);
                return;
            }
            done(std::move(*result));
        });
    });
}

void TRecordingReview::Open(const TRecordingKey& recording, int32_t operatorNumber)
{
    // Must come before Ask, which copies the number into the request.
    ++m_generation;
    m_recording = recording;
    m_operator = operatorNumber;
    m_notes.clear();
    m_tags.clear();
    m_evaluations.clear();
    m_refused = false;
    // Unavailable stays until a load succeeds, so a missing store does not flicker through Loading
    // on each Open.
    if (m_state != TState::Unavailable)
        m_state = TState::Loading;
    struct TLoaded
    {
        std::vector<TReviewNote> Notes;
        TRecordingTags Tags;
        std::vector<TEvaluation> Evaluations;
    };
    // The three reads share one job, so the lists appear together and Ready is set once.
    Ask<TLoaded>(
        [recording](IReviewStore& store) {
            return TLoaded{store.Notes(recording), store.Tags(recording), store.Evaluations(recording)};
        },
        [this](TLoaded loaded) {
            m_notes = std::move(loaded.Notes);
            m_tags = loaded.Tags.Tags;
            m_evaluations = std::move(loaded.Evaluations);
            SortNotes();
            SetState(TState::Ready);
        });
    Changed();
}

void TRecordingReview::Close()
{
    // Voids a load still under way, which would otherwise fill the lists again after they are
    // cleared.
    ++m_generation;
    m_recording = {};
    m_operator = -1;
    m_notes.clear();
    m_tags.clear();
    m_evaluations.clear();
    m_refused = false;
    if (m_state != TState::Unavailable)
        m_state = TState::NoRecording;
    Changed();
}

const TEvaluation* TRecordingReview::Evaluation() const
{
    // The last evaluation is the current one. The pointer goes into m_evaluations and is valid
    // only until that list changes.
    return m_evaluations.empty() ? nullptr : &m_evaluations.back();
}

bool TRecordingReview::AddNote(int64_t startMs, int64_t endMs, const QString& text)
{
    if (!CanChange() || text.trimmed().isEmpty())
        return false;
    TReviewNote note;
    note.Recording = m_recording;
    note.Author = m_evaluator ? m_evaluator() : -1;
    note.At = m_now();
    // Accepts the ends in either order and cuts negatives to 0, which gives a range SaveNote in
    // TMemoryReviewStore accepts: 5000 and 2000 become 2000–5000, -300 and 1000 become 0–1000.
    note.StartMs = std::max<int64_t>(0, std::min(startMs, endMs));
    note.EndMs = std::max<int64_t>(0, std::max(startMs, endMs));
    note.Text = text.trimmed();
    // The store fills in the id on the job's own copy, so that copy is returned and added to the
    // list. Nothing is shown until then.
    Ask<std::optional<TReviewNote>>(
        [note](IReviewStore& store) mutable { return store.SaveNote(note) ? std::optional(note) : std::nullopt; },
        [this](std::optional<TReviewNote> kept) {
            m_refused = !kept;
            if (kept) {
                m_notes.push_back(std::move(*kept));
                SortNotes();
            }
            Changed();
        });
    return true;
}

bool TRecordingReview::EditNote(int64_t id, const QString& text)
{
    const auto it = std::find_if(m_notes.begin(), m_notes.end(), [id](const TReviewNote& n) { return n.Id == id; });
    if (!CanChange() || it == m_notes.end() || text.trimmed().isEmpty())
        return false;
    // Starting from the existing note keeps its id, author and times, so the answer needs no new
    // sort; only the text and At change.
    TReviewNote note = *it;
    note.Text = text.trimmed();
    note.At = m_now();
    Ask<std::optional<TReviewNote>>(
        [note](IReviewStore& store) mutable { return store.SaveNote(note) ? std::optional(note) : std::nullopt; },
        [this](std::optional<TReviewNote> kept) {
            m_refused = !kept;
            if (kept)
                for (TReviewNote& n : m_notes)
                    if (n.Id == kept->Id)
                        n = *kept;
            Changed();
        });
    return true;
}

bool TRecordingReview::RemoveNote(int64_t id)
{
    if (!CanChange() || std::none_of(m_notes.begin(), m_notes.end(), [id](const TReviewNote& n) { return n.Id == id; }))
        return false;
    // The note stays in the list until the store confirms the removal.
    Ask<bool>([id](IReviewStore& store) { return store.RemoveNote(id); },
              [this, id](bool removed) {
                  m_refused = !removed;
                  if (removed)
                      std::erase_if(m_notes, [id](const TReviewNote& n) { return n.Id == id; });
                  Changed();
              });
    return true;
}

bool TRecordingReview::SetTags(const QStringList& tags)
{
    const QStringList normalised = reviewtags::NormaliseAll(tags);
    // An unchanged list is not saved again, and false is returned.
    if (!CanChange() || normalised == m_tags)
        return false;
    // Unlike notes, tags change here before the store answers, so a second AddTag made in the
    // meantime builds on the new list instead of losing the first tag.
    m_tags = normalised;
    TRecordingTags kept{m_recording, normalised, m_evaluator ? m_evaluator() : -1, m_now(), false};
    Ask<bool>([kept](IReviewStore& store) { return store.SaveTags(kept); },
              [this](bool saved) {
                  m_refused = !saved;
                  Changed();
              });
    Changed();
    return true;
}

bool TRecordingReview::AddTag(const QString& typed)
{
    const QString tag = reviewtags::Normalise(typed);
    return !tag.isEmpty() && SetTags(m_tags + QStringList{tag});
}

bool TRecordingReview::RemoveTag(const QString& tag)
{
    QStringList rest = m_tags;
    // Compares the tag exactly as given, without normalising it first.
    rest.removeAll(tag);
    return SetTags(rest);
}

bool TRecordingReview::SaveEvaluation(const TReviewForm& form, const TReviewAnswers& answers, const QString& comment)
{
    if (!CanChange() || form.IsNull())
        return false;
    TEvaluation e;
    const TEvaluation* shown = Evaluation();
    // The same form id continues the evaluation shown: its Id is kept, so the store adds a
    // revision. The form's version is not compared. Another form starts a separate evaluation.
    if (shown && shown->FormId == form.Id())
        e = *shown;
    e.Recording = m_recording;
    e.OperatorNumber = m_operator;
    e.Evaluator = m_evaluator ? m_evaluator() : -1;
    e.At = m_now();
    e.Answers = answers;
    e.Comment = comment;
    // Scored before sending, so answers the form does not accept never reach the store.
    if (!e.ScoreWith(form))
        return false;
    Ask<std::optional<TEvaluation>>(
        [e](IReviewStore& store) mutable { return store.SaveEvaluation(e) ? std::optional(e) : std::nullopt; },
        [this](std::optional<TEvaluation> kept) {
            m_refused = !kept;
            if (kept) {
                // Replaces the earlier state, if there is one, and puts the new one last, where
                // Evaluation() looks for it.
                std::erase_if(m_evaluations, [&](const TEvaluation& o) { return o.Id == kept->Id; });
                m_evaluations.push_back(std::move(*kept));
            }
            Changed();
        });
    return true;
}

void TRecordingReview::MarkDeleted(std::vector<TRecordingKey> recordings)
{
    if (recordings.empty())
        return;
    // Posted without Ask, as it concerns recordings that need not be open: there is no answer, the
    // state does not change, and without a store nothing happens.
    m_post([recordings = std::move(recordings)](IReviewStore* store) {
        if (store)
            for (const TRecordingKey& r : recordings)
                store->MarkDeleted(r);
    });
}

void TRecordingReview::SetState(TState state)
{
    m_state = state;
    Changed();
}

void TRecordingReview::Changed()
{
    if (m_changed)
        m_changed();
}

void TRecordingReview::SortNotes()
{
    // Equal starts are ordered by id, the same order TMemoryReviewStore::Notes gives, so a note
    // just added stands where a reload would put it.
    std::stable_sort(m_notes.begin(), m_notes.end(), [](const TReviewNote& a, const TReviewNote& b) {
        return a.StartMs != b.StartMs ? a.StartMs < b.StartMs : a.Id < b.Id;
    });
}
