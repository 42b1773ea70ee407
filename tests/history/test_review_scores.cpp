// The scores of "Оценки" from the history itself, on both backends: evaluations saved as the
// archive saves them (scored by the example form), asked back through the reports' question and
// summed per operator and ISO week.
#include "HistorySqlQueries.h"
#include "HistoryStore.h"
#include "HistoryTestDatabases.h"
#include "ReviewsReport.h"
#include "SqlReviewStore.h"
#include "uTranslatorStrings.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Kind = THistoryDatabase::Kind;
// Weeks are counted in this zone whatever zone the machine runs in. The border shows at midnight
// of 4 January 2027 in Moscow, which is 21:00 UTC on Sunday the 3rd: counted in UTC, that call
// would slip back into week 53.
const QTimeZone kZone(QByteArray("Europe/Moscow"));

QDateTime Local(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), kZone);
}

// Starts from a full set of right answers and overwrites those named in the argument, since insert
// replaces the value under an existing id. A case therefore lists just its deviations: {"need",
// Scale(3)} leaves the other eight answers right.
TReviewAnswers Answers(std::initializer_list<std::pair<const char*, TReviewAnswer>> changed)
{
    // Everything right unless the case says otherwise.
    TReviewAnswers a{{"greeting", TReviewAnswer::Yes()},       {"name", TReviewAnswer::Yes()},
                     {"answer-time", TReviewAnswer::Scale(5)}, {"need", TReviewAnswer::Scale(5)},
                     {"data", TReviewAnswer::Yes()},           {"hold", TReviewAnswer::Yes()},
                     {"politeness", TReviewAnswer::Scale(5)},  {"rudeness", TReviewAnswer::Yes()},
                     {"closing", TReviewAnswer::Yes()}};
    for (const auto& [id, answer] : changed)
        a.insert(QString::fromLatin1(id), answer);
    return a;
}

class ReviewScores : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override { InitMessageTable(); }
};

TEST_P(ReviewScores, PerOperatorPerIsoWeekFromTheHistory)
{
    TTestDatabase db(GetParam());
    if (!db.SkipReason().empty())
        GTEST_SKIP() << db.SkipReason();
    QString error;
    // The history store has to be opened first because it creates the database. The review store
    // opens an existing one and fails if there is none.
    THistoryStore history(db.Where());
    THistoryStore::Fault fault;
    ASSERT_TRUE(history.Open(&error, &fault)) << error.toStdString();
    TSqlReviewStore store(db.Where());
    ASSERT_TRUE(store.Open(&error)) << error.toStdString();
    QFile f(QStringLiteral(ZOL_EXAMPLE_FORM));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TFormError formError;
    const TReviewForm form = TReviewForm::Parse(f.readAll(), &formError);
    ASSERT_FALSE(form.IsNull());

    // The example form's weights: 16 in all, "need" 3, "name" 1; "data" and "rudeness" critical.
    struct Case
    {
        const char* Name;
        int32_t Operator;
        QDateTime Recorded;
        TReviewAnswers Answers;
        // In percent, 0 to 100. A scale answer earns its weight in proportion from 1 to 5: a 3 on
        // "need" earns (3 - 1) / (5 - 1) = half of 3, so 14.5 of 16 remain, 90.625. An answer that
        // is not applicable leaves the sum on both sides, hence 15 of 15.
        double Score;
    } cases[] = {
        {"a 3 on need: 100 x (16 - 1.5) / 16", 101, Local(2026, 12, 29), Answers({{"need", TReviewAnswer::Scale(3)}}),
         90.625},
        {"all right, later changed to a critical no", 101, Local(2027, 1, 2, 23), Answers({}), 100},
        {"name not applicable: 15 of 15", 101, Local(2027, 1, 4, 0),
         Answers({{"name", TReviewAnswer::NotApplicable()}}), 100},
        {"every scale at 1: 10 of 16", 102, Local(2026, 12, 31),
         Answers({{"answer-time", TReviewAnswer::Scale(1)},
                  {"need", TReviewAnswer::Scale(1)},
                  {"politeness", TReviewAnswer::Scale(1)}}),
         62.5},
        {"recorded before the period", 102, Local(2026, 12, 27, 23), Answers({}), 100},
    };
    // Kept in the order of the cases, as the steps below pick evaluations by index: 0 gets the
    // tag, 1 is changed.
    std::vector<TEvaluation> saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEvaluation e;
        // The operator and the local hour make the name different for each case, so no two cases
        // share a recording.
        e.Recording = {QByteArray::number(c.Operator) + "_" + c.Recorded.toString("yyyyMMddHH").toLatin1() + ".wav",
                       16044, c.Recorded.toUTC()};
        e.OperatorNumber = c.Operator;
        e.Evaluator = 900;
        // Evaluated a day after the recording, which tells the two times apart. The last case is
        // recorded on Sunday 27 December and evaluated on Monday the 28th, inside the period, and
        // must still be left out: the period goes by the recording.
        e.At = c.Recorded.addDays(1);
        e.Answers = c.Answers;
        ASSERT_TRUE(e.ScoreWith(form));
        EXPECT_DOUBLE_EQ(e.Score, c.Score);
        ASSERT_TRUE(store.SaveEvaluation(e)) << store.LastError().toStdString();
        saved.push_back(e);
    }
    // The second evaluation changed: "data" answered no makes it 0, and only that counts.
    TEvaluation changed = saved[1];
    // The copy keeps the recording and the evaluator, so saving it adds a new state to the same
    // evaluation instead of a second evaluation.
    changed.Answers.insert(QStringLiteral("data"), TReviewAnswer::No());
    // Changing an answer does not touch Score; it has to be computed again before the save.
    ASSERT_TRUE(changed.ScoreWith(form));
    EXPECT_EQ(changed.Score, 0);
    ASSERT_TRUE(store.SaveEvaluation(changed));
    // The tag belongs to the recording, not to the evaluation. It comes back in the calls table
    // below.
    ASSERT_TRUE(store.SaveTags({saved[0].Recording, {QString::fromUtf8("Образец")}, 900, {}, false}));

    HistoryFilter filter;
    // Two whole ISO weeks, from Monday to Monday at local midnight, turned into UTC for the
    // question.
    filter.From = Local(2026, 12, 28, 0).toUTC();
    filter.To = Local(2027, 1, 11, 0).toUTC();
    const auto answer = THistorySqlQueries(db.Where()).Reviews(filter);
    ASSERT_TRUE(answer.Ok()) << answer.Error.toStdString();
    TReviewsReport report;
    report.SetRows(TEvaluationRow::FromHistory(answer.Rows), filter.From, filter.To, kZone);

    struct Week
    {
        int32_t Operator;
        QDate Monday;
        int IsoWeek;
        int Evaluations;
        double Average;
        // The report's shares run from 0 to 1, while an evaluation's Score runs from 0 to 100.
        double Lowest;
        int Critical;
    };
    // Compared by index, so the order counts too: by operator, then by week. Week 53 runs from 28
    // December to 3 January, so operator 101's calls of 29 December and 2 January share a row
    // across the new year, with an average of 0.453125.
    const Week expected[] = {
        {101, QDate(2026, 12, 28), 53, 2, (0.90625 + 0) / 2, 0, 1},
        {101, QDate(2027, 1, 4), 1, 1, 1.0, 1.0, 0},
        {102, QDate(2026, 12, 28), 53, 1, 0.625, 0.625, 0},
    };
    const auto& weeks = report.Weeks();
    // Must stop the test on a mismatch, because the loop indexes expected by the size of weeks.
    ASSERT_EQ(weeks.size(), std::size(expected));
    for (size_t i = 0; i < weeks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(weeks[i].OperatorNumber, expected[i].Operator);
        EXPECT_EQ(weeks[i].Monday, expected[i].Monday);
        EXPECT_EQ(weeks[i].IsoWeek, expected[i].IsoWeek);
        EXPECT_EQ(weeks[i].Evaluations, expected[i].Evaluations);
        EXPECT_DOUBLE_EQ(weeks[i].AverageShare, expected[i].Average);
        EXPECT_DOUBLE_EQ(weeks[i].LowestShare, expected[i].Lowest);
        EXPECT_EQ(weeks[i].CriticalFailures, expected[i].Critical);
    }

    // The evaluated calls: one row per evaluation, by recording time, with the recording's tags.
    const TReportTable calls = report.CallsTable();
    // Five evaluations were saved. The one before the period is missing, and the changed one
    // counts once, in its last state.
    ASSERT_EQ(calls.Rows.size(), 4u);
    EXPECT_EQ(calls.Rows[0][0].Text, QStringLiteral("101_2026122910.wav"));
    EXPECT_EQ(calls.Rows[0][5].Text, QStringLiteral("call-quality 1"));
    EXPECT_EQ(calls.Rows[0][6].Text, QStringLiteral("90,6"));
    EXPECT_EQ(calls.Rows[0][9].Text, QString::fromUtf8("Образец"));
    // Operator 102's call of 31 December stands between the two of operator 101 from 29 December
    // and 2 January, so the rows go by time and not by operator.
    EXPECT_EQ(calls.Rows[1][1].Value, 102);
    EXPECT_EQ(calls.Rows[2][6].Value, 0);
    EXPECT_EQ(calls.Rows[2][8].Text, QString::fromUtf8("да"));
    // An evaluation's rows carry its recording: a note of it finds it.
    const auto rows = TEvaluationRow::FromHistory(answer.Rows);
    EXPECT_NE(rows[0].RecordingId, 0);
    EXPECT_NE(rows[0].RecordingId, rows[1].RecordingId);

    filter.Operator = 102;
    const auto one = THistorySqlQueries(db.Where()).Reviews(filter);
    ASSERT_TRUE(one.Ok());
    // SetRows replaces what the report held before: one week is left of the earlier three.
    report.SetRows(TEvaluationRow::FromHistory(one.Rows), filter.From, filter.To, kZone);
    ASSERT_EQ(report.Weeks().size(), 1u);
    EXPECT_EQ(report.Weeks()[0].OperatorNumber, 102);
}

// Notes come back with the id of their recording, the same as its evaluation's.
TEST_P(ReviewScores, NotesCarryTheirRecordingsId)
{
    TTestDatabase db(GetParam());
    if (!db.SkipReason().empty())
        GTEST_SKIP() << db.SkipReason();
    QString error;
    THistoryStore history(db.Where());
    THistoryStore::Fault fault;
    ASSERT_TRUE(history.Open(&error, &fault)) << error.toStdString();
    TSqlReviewStore store(db.Where());
    ASSERT_TRUE(store.Open(&error)) << error.toStdString();
    const QDateTime at = Local(2026, 12, 29).toUTC();
    // Two recordings of the same name and time, told apart by their size.
    const TRecordingKey a{QByteArray("101_x.wav"), 1000, at};
    const TRecordingKey b{QByteArray("101_x.wav"), 2000, at};
    for (const TRecordingKey& key : {a, b}) {
        TEvaluation e;
        e.Recording = key;
        e.OperatorNumber = 101;
        e.Evaluator = 900;
        e.FormId = QStringLiteral("f");
        ASSERT_TRUE(store.SaveEvaluation(e));
    }
    // The id of 0 marks a note not saved yet; SaveNote gives it one. The note is on b, the second
    // recording.
    TReviewNote n{0, b, 900, at, 1000, 1000, QStringLiteral("b's"), false};
    ASSERT_TRUE(store.SaveNote(n));
    HistoryFilter filter;
    filter.From = at;
    filter.To = at.addSecs(1);
    const auto r = THistorySqlQueries(db.Where()).Reviews(filter);
    ASSERT_TRUE(r.Ok()) << r.Error.toStdString();
    ASSERT_EQ(r.Rows.size(), 3u);
    int64_t noteOf = 0;
    std::vector<int64_t> evaluationsOf;
    // The conditional yields a reference to assign to: noteOf for a note, otherwise a new element.
    // Only the chosen branch is evaluated, so a note adds nothing to the vector.
    for (const ReviewRow& row : r.Rows)
        (row.What == ReviewRow::Kind::Note ? noteOf : evaluationsOf.emplace_back()) = row.RecordingId;
    ASSERT_EQ(evaluationsOf.size(), 2u);
    EXPECT_NE(evaluationsOf[0], evaluationsOf[1]);
    EXPECT_EQ(noteOf, evaluationsOf[1]); // the second saved is b
    EXPECT_NE(noteOf, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReviewScores, ::testing::Values(Kind::SQLite, Kind::PostgreSQL),
                         [](const auto& info) { return std::string(KindName(info.param)); });

} // namespace
