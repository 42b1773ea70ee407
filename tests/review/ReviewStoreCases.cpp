/*
 * Checks what a review store must keep, whichever implementation of IReviewStore it is given. Each
 * case saves notes, tags or evaluations through the interface, then reads them back by recording
 * key or evaluation id. The cases reuse the same keys and count what they find, so each needs a
 * store that starts empty. ReviewStoreCases hands them out as a table of names and functions.
 */
#include "ReviewStoreCases.h"

#include <gtest/gtest.h>

namespace {

// One moment serves as the recording time of nearly all keys, so that recordings differ by size
// unless a case changes the time.
const QDateTime kAt(QDate(2026, 3, 14), QTime(9, 30, 15));

// Size and time together tell recordings apart; the name may change. Two keys with the defaults
// are therefore the same recording, whatever their names.
TRecordingKey Key(const char* name, int64_t size = 16044, QDateTime at = kAt)
{
    return {QByteArray(name), size, at};
}

// The id is left unset, so saving the result makes a new evaluation. It is made a day after the
// recording, which lets a case tell the two times apart.
TEvaluation Evaluation(const TRecordingKey& key, double score, int evaluator = 900)
{
    TEvaluation e;
    e.Recording = key;
    e.OperatorNumber = 1;
    e.Evaluator = evaluator;
    e.At = kAt.addDays(1);
    e.FormId = QStringLiteral("call-quality");
    e.FormVersion = 1;
    e.Answers = {{"greeting", TReviewAnswer::Yes()}};
    e.Score = score;
    e.MaxScore = 100;
    return e;
}

void EveryChangeOfAnEvaluationIsKept(IReviewStore& store)
{
    TEvaluation e = Evaluation(Key("001_x.wav"), 80);
    ASSERT_TRUE(store.SaveEvaluation(e));
    // SaveEvaluation writes the new id and revision back into its argument; the copies below rely
    // on that.
    EXPECT_GT(e.Id, 0);
    EXPECT_EQ(e.Revision, 1);
    // The copy carries the id, which makes the next save a change of this evaluation and not a
    // second one.
    TEvaluation change = e;
    change.Score = 60;
    change.Evaluator = 901;
    change.At = e.At.addSecs(3600);
    change.Answers[QStringLiteral("greeting")] = TReviewAnswer::No();
    ASSERT_TRUE(store.SaveEvaluation(change));
    EXPECT_EQ(change.Revision, 2);
    TEvaluation again = change;
    again.Score = 70;
    ASSERT_TRUE(store.SaveEvaluation(again));

    // Evaluations gives only the latest state of each evaluation: score 70 at revision 3, after 80
    // and 60.
    const auto now = store.Evaluations(Key("001_x.wav"));
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].Score, 70);
    EXPECT_EQ(now[0].Revision, 3);
    // The history runs from the oldest state to the newest, each with its own evaluator, time and
    // answers: the first still says yes after the change to no.
    const auto history = store.EvaluationHistory(e.Id);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].Score, 80);
    EXPECT_EQ(history[0].Evaluator, 900);
    EXPECT_EQ(history[0].Answers[QStringLiteral("greeting")], TReviewAnswer::Yes());
    EXPECT_EQ(history[1].Score, 60);
    EXPECT_EQ(history[1].Evaluator, 901);
    EXPECT_EQ(history[1].At, e.At.addSecs(3600));
    EXPECT_EQ(history[2].Score, 70);

    // A change that names an unknown evaluation, or moves it to another recording, is refused.
    TEvaluation unknown = Evaluation(Key("001_x.wav"), 1);
    unknown.Id = 12345;
    EXPECT_FALSE(store.SaveEvaluation(unknown));
    TEvaluation moved = again;
    // The size of 5 is what makes this another recording; a new name alone would be taken as a
    // rename.
    moved.Recording = Key("002_z.wav", 5);
    EXPECT_FALSE(store.SaveEvaluation(moved));
    // A refused save must leave no trace: still three states.
    EXPECT_EQ(store.EvaluationHistory(e.Id).size(), 3u);
    EXPECT_TRUE(store.EvaluationHistory(999).empty());

    // A second evaluation of the same recording stands beside the first.
    TEvaluation second = Evaluation(Key("001_x.wav"), 95, 902);
    ASSERT_TRUE(store.SaveEvaluation(second));
    EXPECT_EQ(store.Evaluations(Key("001_x.wav")).size(), 2u);
}

void ARenamedRecordingKeepsItsNotesTagsAndEvaluations(IReviewStore& store)
{
    // Saved first but starting later than the span, so the order of the notes read back cannot
    // come from the order of saving.
    TReviewNote moment{0, Key("001_x.wav"), 900, kAt, 5000, 5000, QString::fromUtf8("грубость"), false};
    TReviewNote span{0, Key("001_x.wav"), 900, kAt, 1000, 4000, QString::fromUtf8("долгое ожидание"), false};
    ASSERT_TRUE(store.SaveNote(moment));
    ASSERT_TRUE(store.SaveNote(span));
    EXPECT_FALSE(moment.IsSpan());
    EXPECT_TRUE(span.IsSpan());
    // A note that ends before it starts is refused; equal start and end are a single moment and
    // allowed.
    TReviewNote backwards{0, Key("001_x.wav"), 900, kAt, 4000, 1000, QStringLiteral("x"), false};
    EXPECT_FALSE(store.SaveNote(backwards));
    ASSERT_TRUE(store.SaveTags({Key("001_x.wav"), {QString::fromUtf8("Жалоба"), "VIP"}, 900, kAt, false}));
    TEvaluation e = Evaluation(Key("001_x.wav"), 50);
    ASSERT_TRUE(store.SaveEvaluation(e));

    // The second name was never saved: it is found because its size and time match.
    for (const TRecordingKey& found : {Key("001_x.wav"), Key("renamed outside.wav")}) {
        const auto notes = store.Notes(found);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].StartMs, 1000); // by their start
        EXPECT_EQ(notes[1].Text, QString::fromUtf8("грубость"));
        EXPECT_EQ(store.Tags(found).Tags, (QStringList{QString::fromUtf8("Жалоба"), "VIP"}));
        EXPECT_EQ(store.Evaluations(found).size(), 1u);
    }
    // Cut or re-recorded: another recording, nothing found.
    EXPECT_TRUE(store.Notes(Key("001_x.wav", 100)).empty());
    EXPECT_TRUE(store.Tags(Key("001_x.wav", 100)).Tags.isEmpty());
    // The same name and size but a minute later is also another recording.
    EXPECT_TRUE(store.Evaluations(Key("001_x.wav", 16044, kAt.addSecs(60))).empty());

    // A note's text changed, another removed.
    moment.Text = QString::fromUtf8("грубость на 5-й секунде");
    // The first save gave the note its id, so this one replaces the text instead of adding a note.
    ASSERT_TRUE(store.SaveNote(moment));
    ASSERT_TRUE(store.RemoveNote(span.Id));
    // Removing a note that is already gone reports failure.
    EXPECT_FALSE(store.RemoveNote(span.Id));
    const auto notes = store.Notes(Key("001_x.wav"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Text, QString::fromUtf8("грубость на 5-й секунде"));
}

void ADeletedRecordingsRecordsStayMarked(IReviewStore& store)
{
    TReviewNote note{0, Key("001_x.wav"), 900, kAt, 0, 0, QStringLiteral("n"), false};
    ASSERT_TRUE(store.SaveNote(note));
    TEvaluation e = Evaluation(Key("001_x.wav"), 50);
    ASSERT_TRUE(store.SaveEvaluation(e));
    TEvaluation change = e;
    // Gives the evaluation two states, so that the loop below proves old ones are marked as well.
    change.Score = 40;
    ASSERT_TRUE(store.SaveEvaluation(change));
    ASSERT_TRUE(store.SaveTags({Key("001_x.wav"), {"VIP"}, 900, kAt, false}));
    TEvaluation other = Evaluation(Key("002_y.wav", 7), 90);
    ASSERT_TRUE(store.SaveEvaluation(other));

    // Marking a recording that has nothing kept about it returns false.
    EXPECT_FALSE(store.MarkDeleted(Key("never kept.wav", 1)));
    ASSERT_TRUE(store.MarkDeleted(Key("001_x.wav")));
    ASSERT_EQ(store.Notes(Key("001_x.wav")).size(), 1u);
    EXPECT_TRUE(store.Notes(Key("001_x.wav"))[0].RecordingDeleted);
    EXPECT_TRUE(store.Tags(Key("001_x.wav")).RecordingDeleted);
    for (const TEvaluation& state : store.EvaluationHistory(e.Id))
        EXPECT_TRUE(state.RecordingDeleted);
    EXPECT_FALSE(store.Evaluations(Key("002_y.wav", 7))[0].RecordingDeleted);
    // The reports still see it.
    EXPECT_EQ(store.EvaluationsRecorded(kAt, kAt.addSecs(1)).size(), 2u);
    EXPECT_TRUE(store.EvaluationsRecorded(kAt.addSecs(1), kAt.addDays(1)).empty());
}

void SummariesOfAListInItsOrder(IReviewStore& store)
{
    // 001: two notes, tags, two evaluations (the later one changed, critical); 002: one tag;
    // 003: renamed outside since its note.
    TReviewNote n{0, Key("001_x.wav"), 900, kAt, 0, 0, QStringLiteral("a"), false};
    ASSERT_TRUE(store.SaveNote(n));
    // Without clearing the id the second save would change the first note, and the summary would
    // count one instead of two.
    n.Id = 0;
    ASSERT_TRUE(store.SaveNote(n));
    ASSERT_TRUE(store.SaveTags({Key("001_x.wav"), {"VIP", QString::fromUtf8("Жалоба")}, 900, kAt, false}));
    TEvaluation first = Evaluation(Key("001_x.wav"), 90);
    ASSERT_TRUE(store.SaveEvaluation(first));
    TEvaluation last = Evaluation(Key("001_x.wav"), 70, 902);
    ASSERT_TRUE(store.SaveEvaluation(last));
    last.Score = 0;
    last.CriticalFailed = true;
    ASSERT_TRUE(store.SaveEvaluation(last));
    first.Score = 95; // a change of the earlier one does not make it the last made
    ASSERT_TRUE(store.SaveEvaluation(first));
    ASSERT_TRUE(store.SaveTags({Key("002_y.wav", 7), {QString::fromUtf8("Образец")}, 900, kAt, false}));
    TReviewNote moved{0, Key("003_old.wav", 9), 900, kAt, 0, 0, QStringLiteral("b"), false};
    ASSERT_TRUE(store.SaveNote(moved));

    // The score comes from the evaluation made last, in its latest state: 0 and critical, not the
    // 95 saved after it. The tags keep the order they were saved in.
    TReviewSummary x;
    x.Notes = 2;
    x.Evaluations = 2;
    x.Tags = {"VIP", QString::fromUtf8("Жалоба")};
    x.Score = 0;
    x.MaxScore = 100;
    x.CriticalFailed = true;
    TReviewSummary y;
    y.Tags = {QString::fromUtf8("Образец")};
    TReviewSummary noted;
    noted.Notes = 1;
    // The list mixes kept and unknown recordings, renamed ones and one asked for twice. A summary
    // is due at each place: an empty one for unknown keys, and the same one again for the repeat.
    const std::vector<std::pair<TRecordingKey, TReviewSummary>> cases = {
        {Key("002_y.wav", 7), y},      {Key("never.wav", 16044, kAt.addSecs(5)), {}},
        {Key("001_x.wav"), x},         {Key("003_new name.wav", 9), noted},
        {Key("003_old.wav", 9), noted},
        {Key("003_old.wav", 11), {}},
        {Key("001_x.wav", 100), {}},   {Key("001_x.wav"), x},
    };
    std::vector<TRecordingKey> keys;
    for (const auto& c : cases)
        keys.push_back(c.first);
    const std::vector<TReviewSummary> got = store.Summaries(keys);
    // Checked first, as the loop reads both lists by the same index.
    ASSERT_EQ(got.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(got[i], cases[i].second) << cases[i].first.Name.constData() << " at " << i;
        // Places 1, 5 and 6 differ from what was saved in time or size. Elsewhere tags alone (0)
        // or a note alone (3 and 4) are enough to count as reviewed.
        EXPECT_EQ(got[i].Reviewed(), i != 1 && i != 5 && i != 6) << i;
    }
    EXPECT_TRUE(store.Summaries({}).empty());
}

} // namespace

// The case functions are local to this file, so a new one runs only once it is added to this
// table. The table is built on the first call and lives to the end of the program, so the
// reference may be kept.
const std::vector<TReviewStoreCase>& ReviewStoreCases()
{
    static const std::vector<TReviewStoreCase> cases = {
        {"EveryChangeOfAnEvaluationIsKept", EveryChangeOfAnEvaluationIsKept},
        {"ARenamedRecordingKeepsItsNotesTagsAndEvaluations", ARenamedRecordingKeepsItsNotesTagsAndEvaluations},
        {"ADeletedRecordingsRecordsStayMarked", ADeletedRecordingsRecordsStayMarked},
        {"SummariesOfAListInItsOrder", SummariesOfAListInItsOrder},
    };
    return cases;
}
