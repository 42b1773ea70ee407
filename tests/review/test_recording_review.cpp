// The recording being listened to: what it shows of the store, and its edits as store jobs.
#include "MemoryReviewStore.h"
#include "RecordingReview.h"
#include "ReviewForm.h"

#include <QFile>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Key() gives this one time to each key it makes, so two keys of equal size but different names
// count as one renamed recording. Tests that need a separate recording therefore pass another
// size, such as 999 or 5.
const QDateTime kRecorded(QDate(2026, 3, 14), QTime(9, 30, 15));
// The review gets this as its clock, so the times it stamps on notes can be compared exactly.
const QDateTime kNow(QDate(2026, 3, 15), QTime(11, 0, 0));
constexpr int32_t kSupervisor = 901;

TRecordingKey Key(const char* name, int64_t size = 16044)
{
    return {QByteArray(name), size, kRecorded};
}

// The version is changed in the JSON text before parsing, so the replacement depends on the file
// spelling it with one space after the colon. With any other spelling the form would keep the
// version it was written with.
TReviewForm ExampleForm(int version = 1)
{
    QFile f(QStringLiteral(ZOL_EXAMPLE_FORM));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray json = f.readAll();
    if (version != 1)
        json.replace("\"version\": 1", "\"version\": " + QByteArray::number(version));
    TFormError error;
    TReviewForm form = TReviewForm::Parse(json, &error);
    EXPECT_FALSE(form.IsNull()) << error.Text().toStdString();
    return form;
}

// The id differs from the example form's, and that is what makes an evaluation with it a separate
// one.
TReviewForm OtherForm()
{
    TFormError error;
    return TReviewForm::Parse(R"({"id": "short", "version": 3, "title": "t", "sections": [{"title": "s",
        "questions": [{"id": "ok", "text": "?", "weight": 1, "kind": "yes_no"}]}]})",
                              &error);
}

// The store answers at once; the answers wait until Deliver, as queued calls on a window's
// thread do. Without a store every job is handed a null one, as when the database is down.
class Review : public ::testing::Test
{
protected:
    // The job lambda reads the flag each time a job runs, not when the review is made, so the
    // store can be taken away before or after Make().
    void Use(bool withStore) { m_withStore = withStore; }
    // A job runs inside the call that posts it, while its answer is only queued. Between an edit
    // and Deliver() the store is thus already ahead of what the review has been told. The lambdas
    // capture the fixture, whose members outlive a review local to the test body.
    TRecordingReview Make()
    {
        return TRecordingReview([this](TRecordingReview::TJob job) { job(m_withStore ? &store : nullptr); },
                                [this](std::function<void()> answer) { answers.push_back(std::move(answer)); },
                                [] { return kSupervisor; }, [] { return kNow; });
    }
    void Deliver()
    {
        // The loop runs until the queue is empty because an answer may queue another one. Each
        // answer is moved out and popped before it is called, so whatever it pushes cannot disturb
        // the one being run.
        while (!answers.empty()) {
            auto a = std::move(answers.front());
            answers.pop_front();
            a();
        }
    }

    TMemoryReviewStore store;
    std::deque<std::function<void()>> answers;
    bool m_withStore = true;
};

// The old and the new name share size and time, which is enough for the review to find what was
// kept under the old one.
TEST_F(Review, OpeningShowsWhatWasKeptAlsoUnderANewName)
{
    TReviewNote note{0, Key("001_old.wav"), 900, kNow, 5000, 5000, "перебил абонента", false};
    ASSERT_TRUE(store.SaveNote(note));
    ASSERT_TRUE(store.SaveTags({Key("001_old.wav"), {"Жалоба"}, 900, kNow, false}));
    TEvaluation e;
    e.Recording = Key("001_old.wav");
    e.Answers = {{"greeting", TReviewAnswer::Yes()}};
    ASSERT_TRUE(e.ScoreWith(ExampleForm()));
    ASSERT_TRUE(store.SaveEvaluation(e));

    TRecordingReview review = Make();
    int changes = 0;
    review.SetChanged([&] { ++changes; });
    review.Open(Key("001_new.wav"), 7);
    // The store's answer is still queued here, so the review must report that it is loading and
    // show none of the kept notes yet.
    EXPECT_EQ(review.State(), TRecordingReview::TState::Loading);
    EXPECT_TRUE(review.Notes().empty());
    Deliver();
    EXPECT_EQ(review.State(), TRecordingReview::TState::Ready);
    ASSERT_EQ(review.Notes().size(), 1u);
    EXPECT_EQ(review.Notes()[0].Text, QStringLiteral("перебил абонента"));
    EXPECT_EQ(review.Tags(), QStringList{"Жалоба"});
    ASSERT_NE(review.Evaluation(), nullptr);
    EXPECT_EQ(review.Evaluation()->Id, e.Id);
    // Opening and the arriving answer must both be announced. Only a lower bound is checked, so
    // additional notifications do not fail the test.
    EXPECT_GE(changes, 2);

    // Another recording has nothing yet.
    review.Open(Key("002_other.wav", 999), 8);
    Deliver();
    EXPECT_TRUE(review.Notes().empty());
    EXPECT_TRUE(review.Tags().isEmpty());
    EXPECT_EQ(review.Evaluation(), nullptr);
}

TEST_F(Review, NotesAreKeptByTheirStartWithAuthorAndTime)
{
    struct Case
    {
        int64_t Start, End;
        const char* Text;
        bool Taken;
        int64_t KeptStart, KeptEnd;
    };
    // Start and end may come in either order and are swapped if needed: 9000 to 4000 is kept as
    // 4000 to 9000. Times before the beginning become 0, blanks around the text are cut, and a
    // text of blanks alone is refused, so four of the five rows are kept.
    const Case cases[] = {
        {12000, 12000, "  здесь пауза ", true, 12000, 12000},
        {3000, 8000, "отрезок", true, 3000, 8000},
        {9000, 4000, "протянут справа налево", true, 4000, 9000},
        {-50, -50, "до начала", true, 0, 0},
        {1000, 1000, "   ", false, 0, 0},
    };
    TRecordingReview review = Make();
    review.Open(Key("001_x.wav"), 7);
    Deliver();
    for (const Case& c : cases) {
        EXPECT_EQ(review.AddNote(c.Start, c.End, QString::fromUtf8(c.Text)), c.Taken) << c.Text;
        Deliver();
    }
    const std::vector<TReviewNote> kept = store.Notes(Key("001_x.wav"));
    ASSERT_EQ(kept.size(), 4u);
    ASSERT_EQ(review.Notes().size(), 4u);
    // Both lists must agree index by index, so the review has to sort as the store does. The notes
    // were added at 12000, 3000, 4000 and 0 and come back by rising start.
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(review.Notes()[i].Id, kept[i].Id);
        EXPECT_EQ(review.Notes()[i].Author, kSupervisor);
        EXPECT_EQ(review.Notes()[i].At, kNow);
    }
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const TReviewNote& n : review.Notes())
        spans.emplace_back(n.StartMs, n.EndMs);
    EXPECT_EQ(spans, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {3000, 8000}, {4000, 9000}, {12000, 12000}}));
    // The note added first has the latest start, so it is now the last one.
    EXPECT_EQ(review.Notes()[3].Text, QStringLiteral("здесь пауза"));
}

TEST_F(Review, ANoteIsEditedAndRemovedInTheStore)
{
    TRecordingReview review = Make();
    review.Open(Key("001_x.wav"), 7);
    Deliver();
    ASSERT_TRUE(review.AddNote(1000, 1000, "первая"));
    ASSERT_TRUE(review.AddNote(2000, 2000, "вторая"));
    Deliver();
    // The ids are read after Deliver(), when the store's answers have reached the review. Ordering
    // by start puts the note at 1000 first.
    const int64_t first = review.Notes()[0].Id;
    const int64_t second = review.Notes()[1].Id;
    EXPECT_TRUE(review.EditNote(first, "исправлена"));
    // A blank text and an unknown id are both refused by the return value, before any answer is
    // delivered, and neither disturbs the valid edit made just before.
    EXPECT_FALSE(review.EditNote(first, " "));
    EXPECT_FALSE(review.EditNote(12345, "нет такой"));
    Deliver();
    EXPECT_EQ(review.Notes()[0].Text, QStringLiteral("исправлена"));
    EXPECT_EQ(store.Notes(Key("001_x.wav"))[0].Text, QStringLiteral("исправлена"));
    EXPECT_TRUE(review.RemoveNote(second));
    EXPECT_FALSE(review.RemoveNote(second + 100));
    Deliver();
    ASSERT_EQ(review.Notes().size(), 1u);
    ASSERT_EQ(store.Notes(Key("001_x.wav")).size(), 1u);
    EXPECT_EQ(store.Notes(Key("001_x.wav"))[0].Id, first);
}

TEST_F(Review, TagsAreNormalisedAndKept)
{
    struct Step
    {
        enum { Add, Remove } What;
        const char* Tag;
        bool Changes;
        QStringList After;
    };
    // The steps run on one review in this order, so each row starts from the tags the row before
    // left. Adding a tag that differs only in case changes nothing, a comma with its blanks
    // becomes one space, and removing an absent tag returns false.
    const Step steps[] = {
        {Step::Add, "жалоба", true, {"Жалоба"}},
        {Step::Add, "ЖАЛОБА", false, {"Жалоба"}},
        {Step::Add, "  спорный,  тариф ", true, {"Жалоба", "спорный тариф"}},
        {Step::Add, "   ", false, {"Жалоба", "спорный тариф"}},
        {Step::Add, "Образец", true, {"Жалоба", "спорный тариф", "Образец"}},
        {Step::Remove, "Жалоба", true, {"спорный тариф", "Образец"}},
        {Step::Remove, "Нарушение", false, {"спорный тариф", "Образец"}},
    };
    TRecordingReview review = Make();
    review.Open(Key("001_x.wav"), 7);
    Deliver();
    for (const Step& s : steps) {
        const QString tag = QString::fromUtf8(s.Tag);
        EXPECT_EQ(s.What == Step::Add ? review.AddTag(tag) : review.RemoveTag(tag), s.Changes) << s.Tag;
        // The review shows the new tags before Deliver(); the store is compared with the same list
        // after it.
        EXPECT_EQ(review.Tags(), s.After) << s.Tag;
        Deliver();
        EXPECT_EQ(store.Tags(Key("001_x.wav")).Tags, s.After) << s.Tag;
    }
    EXPECT_EQ(store.Tags(Key("001_x.wav")).Author, kSupervisor);
}

TEST_F(Review, AnEvaluationIsScoredAndEveryChangeIsANewRevision)
{
    const TReviewForm form = ExampleForm();
    TRecordingReview review = Make();
    review.Open(Key("001_x.wav"), 7);
    Deliver();

    // Of the example form: greeting (2) yes, need (3) scale 3 = 0.5, rudeness (2, critical) yes:
    // 100 x (2 + 1.5 + 2) / 7.
    TReviewAnswers answers = {
        {"greeting", TReviewAnswer::Yes()}, {"need", TReviewAnswer::Scale(3)}, {"rudeness", TReviewAnswer::Yes()}};
    ASSERT_TRUE(review.SaveEvaluation(form, answers, "хорошо"));
    Deliver();
    ASSERT_NE(review.Evaluation(), nullptr);
    const int64_t id = review.Evaluation()->Id;
    // Scale point 3 is worth (3 - 1) / 4 = 0.5 of its weight, so need gives 1.5 of 3. Only the
    // three answered questions are in the divisor: 5.5 / 7 is about 78.57.
    EXPECT_NEAR(review.Evaluation()->Score, 100.0 * 5.5 / 7, 1e-9);
    EXPECT_EQ(review.Evaluation()->Revision, 1);
    EXPECT_EQ(review.Evaluation()->Evaluator, kSupervisor);
    EXPECT_EQ(review.Evaluation()->OperatorNumber, 7);
    EXPECT_EQ(review.Evaluation()->FormVersion, 1);

    // Heard again later: "no" to a critical question.
    review.Open(Key("001_x.wav"), 7);
    // Opening again makes the review take the evaluation from the store, so the next save must
    // continue a loaded evaluation and not merely one it still remembers.
    Deliver();
    ASSERT_NE(review.Evaluation(), nullptr);
    EXPECT_EQ(review.Evaluation()->Id, id);
    answers["rudeness"] = TReviewAnswer::No();
    ASSERT_TRUE(review.SaveEvaluation(form, answers, "грубость в конце"));
    Deliver();
    EXPECT_EQ(review.Evaluation()->Id, id);
    EXPECT_EQ(review.Evaluation()->Revision, 2);
    EXPECT_TRUE(review.Evaluation()->CriticalFailed);
    // Without the critical rule the remaining answers would give 3.5 of 7, that is 50. The
    // critical "no" overrides the sum.
    EXPECT_EQ(review.Evaluation()->Score, 0);
    // The history runs from the oldest revision to the newest, and each revision keeps its own
    // comment.
    const std::vector<TEvaluation> history = store.EvaluationHistory(id);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].Comment, QStringLiteral("хорошо"));
    EXPECT_EQ(history[1].Comment, QStringLiteral("грубость в конце"));

    // A newer version of the same form continues it; another form is an evaluation of its own.
    ASSERT_TRUE(review.SaveEvaluation(ExampleForm(2), answers, {}));
    Deliver();
    EXPECT_EQ(review.Evaluation()->Id, id);
    EXPECT_EQ(review.Evaluation()->FormVersion, 2);
    ASSERT_TRUE(review.SaveEvaluation(OtherForm(), {{"ok", TReviewAnswer::Yes()}}, {}));
    Deliver();
    EXPECT_NE(review.Evaluation()->Id, id);
    // Four saves leave two evaluations, because the three made with the example form's id are
    // revisions of one.
    EXPECT_EQ(store.Evaluations(Key("001_x.wav")).size(), 2u);

    // Answers that do not fit the form are not saved.
    EXPECT_FALSE(review.SaveEvaluation(form, {{"greeting", TReviewAnswer::Scale(4)}}, {}));
    EXPECT_FALSE(review.SaveEvaluation(form, {{"nonexistent", TReviewAnswer::Yes()}}, {}));
}

TEST_F(Review, AnAnswerForARecordingNoLongerOpenIsDropped)
{
    TRecordingReview review = Make();
    review.Open(Key("001_x.wav"), 7);
    Deliver();
    ASSERT_TRUE(review.AddNote(1000, 1000, "к первой"));
    review.Open(Key("002_y.wav", 5), 8); // before the store's answer arrives
    Deliver();
    // Both answers have now run in order: the one for the first recording's note must not put that
    // note into the second recording's list. The note itself is still saved.
    EXPECT_TRUE(review.Notes().empty());
    EXPECT_EQ(store.Notes(Key("001_x.wav")).size(), 1u);
    review.Close();
    EXPECT_EQ(review.State(), TRecordingReview::TState::NoRecording);
    EXPECT_FALSE(review.AddNote(0, 0, "ни к чему"));
}

TEST_F(Review, DeletedRecordingsAreMarkedWhateverIsOpen)
{
    TReviewNote a{0, Key("001_a.wav"), 900, kNow, 0, 0, "a", false};
    TReviewNote b{0, Key("002_b.wav", 77), 900, kNow, 0, 0, "b", false};
    ASSERT_TRUE(store.SaveNote(a));
    ASSERT_TRUE(store.SaveNote(b));
    TRecordingReview review = Make();
    review.Open(Key("002_b.wav", 77), 7);
    // Neither key is the open recording, and the answer to Open() is still waiting, so marking
    // depends on neither.
    review.MarkDeleted({Key("001_a.wav"), Key("003_never_noted.wav", 5)});
    Deliver();
    EXPECT_TRUE(store.Notes(Key("001_a.wav"))[0].RecordingDeleted);
    EXPECT_FALSE(store.Notes(Key("002_b.wav", 77))[0].RecordingDeleted);
    // Marking a recording that has no notes must not create one.
    EXPECT_TRUE(store.Notes(Key("003_never_noted.wav", 5)).empty());
}

TEST_F(Review, WithoutADatabaseNothingIsTakenAndItSaysSo)
{
    Use(false);
    TRecordingReview review = Make();
    review.Open(Key("001_x.wav"), 7);
    Deliver();
    EXPECT_EQ(review.State(), TRecordingReview::TState::Unavailable);
    EXPECT_FALSE(review.AddNote(0, 0, "заметка"));
    EXPECT_FALSE(review.AddTag("Жалоба"));
    // These answers fit the form, so the refusal comes from the absent store and not from scoring.
    EXPECT_FALSE(review.SaveEvaluation(ExampleForm(), {{"greeting", TReviewAnswer::Yes()}}, {}));
    // Opening another recording asks for the store again, and as it is still null the state ends
    // the same.
    review.Open(Key("002_y.wav", 5), 8);
    Deliver();
    EXPECT_EQ(review.State(), TRecordingReview::TState::Unavailable);
}

} // namespace
