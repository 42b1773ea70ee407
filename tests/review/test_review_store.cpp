/*
 * Checks how a recording is recognised again by name, size and recording time, runs the shared
 * store cases against the memory store, and scores an evaluation with its form. Matching is tested
 * first for a pair of keys, then for one key among many, and last for many keys at once, which
 * must agree with the single lookups.
 */
#include "MemoryReviewStore.h"
#include "RecordingMatch.h"
#include "ReviewStoreCases.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kAt(QDate(2026, 3, 14), QTime(9, 30, 15));

TRecordingKey Key(const char* name, int64_t size = 16044, QDateTime at = kAt)
{
    return {QByteArray(name), size, at};
}

struct MatchCase
{
    const char* Name;
    TRecordingKey Kept;
    TRecordingKey Found;
    recordingmatch::TMatch Match;
};

TEST(RecordingMatch, NameSizeAndRecordingTime)
{
    using M = recordingmatch::TMatch;
    // A changed name is accepted only if size and time both agree and the time is known. Names are
    // compared as bytes, so the same name in another encoding counts as renamed.
    const MatchCase cases[] = {
        {"the same", Key("001_x.wav"), Key("001_x.wav"), M::Exact},
        {"renamed, size and time kept", Key("001_x.wav"), Key("001_y.wav"), M::Renamed},
        {"name bytes differ only in encoding", Key("\xd0\x9e.wav"), Key("\xce.wav"), M::Renamed},
        {"another size", Key("001_x.wav"), Key("001_x.wav", 16045), M::None},
        {"another time", Key("001_x.wav"), Key("001_x.wav", 16044, kAt.addSecs(1)), M::None},
        {"renamed and cut", Key("001_x.wav"), Key("001_y.wav", 100), M::None},
        {"no time: only the name ties", Key("a.wav", 5, {}), Key("a.wav", 5, {}), M::Exact},
        {"no time, renamed: another recording", Key("a.wav", 5, {}), Key("b.wav", 5, {}), M::None},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(recordingmatch::Compare(c.Kept, c.Found), c.Match) << c.Name;

    const std::vector<TRecordingKey> kept = {Key("a.wav"), Key("b.wav", 99), Key("c.wav", 99)};
    EXPECT_EQ(recordingmatch::Find(kept, Key("a.wav")), 0);
    EXPECT_EQ(recordingmatch::Find(kept, Key("renamed.wav")), 0);
    EXPECT_EQ(recordingmatch::Find(kept, Key("c.wav", 99)), 2);  // exact wins over the other renamed match
    // Find() returns an index into kept, or -1 both for no match and for several equally good
    // renamed ones.
    EXPECT_EQ(recordingmatch::Find(kept, Key("d.wav", 99)), -1); // b or c renamed: cannot be told
    EXPECT_EQ(recordingmatch::Find(kept, Key("a.wav", 1)), -1);

    // Many at once give the same answers, in the order asked.
    const std::vector<TRecordingKey> found = {Key("d.wav", 99), Key("renamed.wav"), Key("a.wav", 1),
                                              Key("c.wav", 99), Key("a.wav"),       Key("b.wav", 99)};
    EXPECT_EQ(recordingmatch::FindEach(kept, found), (std::vector<int>{-1, 0, -1, 2, 0, 1}));
    // With nothing kept the result still has one entry for each key asked.
    EXPECT_EQ(recordingmatch::FindEach({}, found), std::vector<int>(found.size(), -1));
}

// Each case gets a new store, so nothing leaks between them, and the trace names the case that
// failed.
TEST(MemoryReviewStore, TheCasesEveryStorePasses)
{
    for (const TReviewStoreCase& c : ReviewStoreCases()) {
        SCOPED_TRACE(c.Name);
        TMemoryReviewStore store;
        c.Run(store);
    }
}

TEST(Evaluation, ScoredWithItsForm)
{
    TFormError error;
    const TReviewForm form = TReviewForm::Parse(R"({"id":"f","version":4,"title":"t","sections":[
        {"title":"s","questions":[{"id":"a","text":"a","weight":1,"kind":"yes_no","critical":true},
                                  {"id":"b","text":"b","weight":1,"kind":"yes_no"}]}]})",
                                                &error);
    ASSERT_FALSE(form.IsNull());
    TEvaluation e;
    e.Answers = {{"a", TReviewAnswer::Yes()}, {"b", TReviewAnswer::No()}};
    ASSERT_TRUE(e.ScoreWith(form));
    EXPECT_EQ(e.FormId, QStringLiteral("f"));
    EXPECT_EQ(e.FormVersion, 4);
    // One of two equal weights is earned, hence 50 of the default 100.
    EXPECT_EQ(e.Score, 50);
    EXPECT_EQ(e.MaxScore, 100);
    e.Answers[QStringLiteral("a")] = TReviewAnswer::No();
    ASSERT_TRUE(e.ScoreWith(form));
    EXPECT_EQ(e.Score, 0);
    EXPECT_TRUE(e.CriticalFailed);
    e.Answers[QStringLiteral("a")] = TReviewAnswer::Scale(3);
    // A scale point does not fit a yes/no question, so scoring reports failure.
    EXPECT_FALSE(e.ScoreWith(form));
}

} // namespace
