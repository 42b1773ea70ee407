// The review criteria of the archive list, and the summaries asked for the listed recordings.
#include "ArchiveRecordingKey.h"
#include "ArchiveReviews.h"
#include "MemoryReviewStore.h"
#include "ReviewFilter.h"
#include "WaveTestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Checks the filter with a table of summaries and expected verdicts, and the asking for summaries
// with a fixture that takes the place of the threads. A job the reviews object posts runs at once
// against an in-memory store, but its answer waits in a queue until Deliver runs it. A test can
// thus ask again, or look up a path, between a question and its answer. What OnAnswer reports is
// kept as pairs of path count and whole flag, for comparing afterwards.
TReviewSummary Summary(int notes, int evaluations, QStringList tags = {}, double score = 0, double max = 100)
{
    TReviewSummary s;
    s.Notes = notes;
    s.Evaluations = evaluations;
    s.Tags = std::move(tags);
    s.Score = score;
    s.MaxScore = max;
    return s;
}

TEST(ReviewFilter, EachCriterionAndTheirSum)
{
    TReviewFilter notes;
    notes.WithNotes = true;
    TReviewFilter unreviewed;
    unreviewed.NotReviewed = true;
    TReviewFilter tag;
    tag.ByTag = true;
    tag.Tag = QStringLiteral("жалоба");
    TReviewFilter below;
    below.ScoreBelow = true;
    below.BelowPercent = 60;
    // Copied once the bound is set, so it carries ScoreBelow and the 60 along with WithNotes; a
    // summary must then meet both criteria.
    TReviewFilter notesAndBelow = below;
    notesAndBelow.WithNotes = true;
    // The bound itself is outside: 59.9 of 100 passes, 60 of 100 does not, and 5 of 10 counts as
    // 50 percent. Summary(3, 0) also has a score of 0, yet must fail: Evaluations tells a
    // recording without a score from one scored zero.
    const struct
    {
        const char* Name;
        TReviewFilter Filter;
        TReviewSummary Summary;
        bool Passes;
    } cases[] = {
        {"nothing on", TReviewFilter(), Summary(0, 0), true},
        {"with notes: one", notes, Summary(1, 0), true},
        {"with notes: evaluated only", notes, Summary(0, 1, {}, 50), false},
        {"not reviewed: nothing kept", unreviewed, Summary(0, 0), true},
        {"not reviewed: a tag alone", unreviewed, Summary(0, 0, {"VIP"}), false},
        {"not reviewed: evaluated", unreviewed, Summary(0, 1, {}, 90), false},
        {"tag in another case", tag, Summary(0, 0, {"VIP", QStringLiteral("Жалоба")}), true},
        {"tag missing", tag, Summary(2, 0, {"VIP"}), false},
        {"score below", below, Summary(0, 1, {}, 59.9), true},
        {"score at the bound", below, Summary(0, 1, {}, 60), false},
        {"not evaluated is no low score", below, Summary(3, 0), false},
        {"a share of the form's top", below, Summary(0, 1, {}, 5, 10), true},
        {"critical: zero", below, Summary(0, 1, {}, 0), true},
        {"both: notes missing", notesAndBelow, Summary(0, 1, {}, 10), false},
        {"both", notesAndBelow, Summary(1, 1, {}, 10), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Filter.Passes(c.Summary), c.Passes) << c.Name;
    EXPECT_FALSE(TReviewFilter().AnyOn());
    EXPECT_TRUE(tag.AnyOn());
}

class ArchiveReviews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : {"1_20260314090000000_0_a1.wav", "2_20260314100000000_0_a2.wav"})
            ASSERT_TRUE(WriteWave(m_dir.path(), QString::fromLatin1(name), 300));
        a = QFile::encodeName(m_dir.filePath("1_20260314090000000_0_a1.wav"));
        b = QFile::encodeName(m_dir.filePath("2_20260314100000000_0_a2.wav"));
        // Only the first recording gets a note, so a and b give different summaries: one note
        // against none.
        TReviewNote n{0, ArchiveRecordingKey(a), 900, {}, 0, 0, QStringLiteral("n"), false};
        ASSERT_TRUE(store.SaveNote(n));
        // withStore is read when a job runs, not here, so a test may clear it after SetUp; the job
        // then gets a null store.
        reviews.SetPost([this](TArchiveReviews::TJob job) { job(withStore ? &store : nullptr); },
                        [this](std::function<void()> answer) { answers.push_back(std::move(answer)); });
        reviews.OnAnswer = [this](const std::vector<QByteArray>& paths, bool whole) {
            answered.push_back({paths.size(), whole});
        };
    }
    void Deliver()
    {
        while (!answers.empty()) {
            // Taken out of the queue before it runs, so an answer may queue another, which the
            // same loop then delivers.
            auto f = std::move(answers.front());
            answers.pop_front();
            f();
        }
    }

    QTemporaryDir m_dir;
    QByteArray a, b;
    TMemoryReviewStore store;
    TArchiveReviews reviews;
    std::deque<std::function<void()>> answers;
    std::vector<std::pair<size_t, bool>> answered;
    bool withStore = true;
};

TEST_F(ArchiveReviews, TheListedRecordingsAreAskedAtOnceAndAnOlderAnswerIsVoid)
{
    reviews.Ask({a, b});
    reviews.Ask({b}); // a newer reading of the list before the first answer
    EXPECT_EQ(reviews.Find(a), nullptr);
    Deliver();
    // Two questions, one report: the answer for {a, b} is dropped without reaching OnAnswer, and
    // the 1 is the size of {b}.
    EXPECT_EQ(answered, (std::vector<std::pair<size_t, bool>>{{1, true}}));
    EXPECT_EQ(reviews.Find(a), nullptr);
    // A recording with no reviews still has a summary once answered; a null pointer means not
    // known.
    ASSERT_NE(reviews.Find(b), nullptr);
    EXPECT_FALSE(reviews.Find(b)->Reviewed());

    reviews.Ask({a, b});
    Deliver();
    ASSERT_NE(reviews.Find(a), nullptr);
    EXPECT_EQ(reviews.Find(a)->Notes, 1);

    // A note made since: one file asked again.
    TReviewNote n{0, ArchiveRecordingKey(b), 900, {}, 0, 0, QStringLiteral("m"), false};
    ASSERT_TRUE(store.SaveNote(n));
    reviews.Update({b});
    Deliver();
    EXPECT_EQ(reviews.Find(b)->Notes, 1);
    // Update reports false for whole, where Ask reported true.
    EXPECT_EQ(answered.back(), (std::pair<size_t, bool>{1, false}));
    EXPECT_TRUE(reviews.Available());
}

TEST_F(ArchiveReviews, WithoutADatabaseNothingIsKnown)
{
    // Must come before Ask, as the posted job runs at once.
    withStore = false;
    reviews.Ask({a, b});
    Deliver();
    EXPECT_FALSE(reviews.Available());
    EXPECT_EQ(reviews.Find(a), nullptr);
    // With no store OnAnswer isn't called at all, not even with an empty list.
    EXPECT_TRUE(answered.empty());
}

} // namespace
