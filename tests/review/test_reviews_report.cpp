#include "ReviewsReport.h"
#include "uTranslatorStrings.h"

#include <gtest/gtest.h>

namespace {

const QTimeZone kZone(QByteArray("Europe/Moscow"));

QDateTime Local(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), kZone);
}

TEvaluationRow Row(int32_t op, QDateTime recorded, double score, double max = 100, bool critical = false)
{
    TEvaluationRow r;
    r.Recording = QStringLiteral("%1_rec.wav").arg(op);
    r.OperatorNumber = op;
    r.RecordedAt = recorded.toUTC();
    r.Reviewer = 900;
    r.ReviewedAt = recorded.addDays(1).toUTC();
    r.FormId = QStringLiteral("call-quality");
    r.FormVersion = 2;
    r.Score = score;
    r.MaxScore = max;
    r.CriticalFailed = critical;
    return r;
}

class ReviewsReportTest : public ::testing::Test
{
protected:
    void SetUp() override { InitMessageTable(); }
};

TEST_F(ReviewsReportTest, ScoresPerOperatorPerWeek)
{
    // Monday 9 March 2026 to Sunday 22 March: two weeks. Operator 7 has 80 and 60 in the first week
    // (one on Sunday 15th late in the evening, Moscow time, which is still that week) and 5 of 10
    // in the second; operator 3 one critical failure.
    const std::vector<TEvaluationRow> rows = {
        Row(7, Local(2026, 3, 9), 80),        Row(7, Local(2026, 3, 15, 23), 60),
        Row(7, Local(2026, 3, 16, 1), 5, 10), Row(3, Local(2026, 3, 11), 0, 100, true),
        Row(3, Local(2026, 3, 8), 99),  // before the period
        Row(3, Local(2026, 3, 23), 99), // after it
    };
    TReviewsReport report;
    report.SetRows(rows, Local(2026, 3, 9, 0), Local(2026, 3, 23, 0), kZone);
    const auto& w = report.Weeks();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].OperatorNumber, 3);
    EXPECT_EQ(w[0].Monday, QDate(2026, 3, 9));
    EXPECT_EQ(w[0].CriticalFailures, 1);
    EXPECT_EQ(w[1].OperatorNumber, 7);
    EXPECT_EQ(w[1].Monday, QDate(2026, 3, 9));
    EXPECT_EQ(w[1].Evaluations, 2);
    EXPECT_DOUBLE_EQ(w[1].AverageShare, 0.7);
    EXPECT_DOUBLE_EQ(w[1].LowestShare, 0.6);
    EXPECT_EQ(w[2].Monday, QDate(2026, 3, 16));
    EXPECT_DOUBLE_EQ(w[2].AverageShare, 0.5);

    const auto series = report.Series();
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[1].OperatorNumber, 7);
    ASSERT_EQ(series[1].Points.size(), 2u);
    EXPECT_EQ(series[1].Points[1], std::make_pair(QDate(2026, 3, 16), 0.5));

    const TReportTable t = report.WeeksTable();
    EXPECT_EQ(t.Title, QString::fromUtf8("Оценки"));
    EXPECT_EQ(t.Columns, (QStringList{QString::fromUtf8("Оператор"), QString::fromUtf8("Неделя"),
                                      QString::fromUtf8("Оценок"), QString::fromUtf8("Средний балл"),
                                      QString::fromUtf8("Худший балл"), QString::fromUtf8("Критических ошибок")}));
    ASSERT_EQ(t.Rows.size(), 3u);
    EXPECT_EQ(t.Rows[1][1].Text, QString::fromUtf8("09.03.2026–15.03.2026"));
    EXPECT_EQ(t.Rows[1][3].Text, QString::fromUtf8("70,0 %"));
    // Four evaluations: (0 + 0.8 + 0.6 + 0.5) / 4.
    ASSERT_EQ(t.Totals.size(), 6u);
    EXPECT_EQ(t.Totals[2].Value, 4);
    EXPECT_DOUBLE_EQ(t.Totals[3].Value, 0.475);
    EXPECT_EQ(t.Totals[4].Value, 0);
    EXPECT_EQ(t.Totals[5].Value, 1);
}

TEST_F(ReviewsReportTest, TheEvaluatedCallsOfThePeriodByRecordingTime)
{
    TReviewsReport report;
    report.SetRows(
        {Row(7, Local(2026, 3, 12), 76.5625), Row(3, Local(2026, 3, 10), 0, 100, true), Row(5, QDateTime(), 50)},
        Local(2026, 3, 9, 0), Local(2026, 3, 16, 0), kZone);
    const TReportTable t = report.CallsTable();
    ASSERT_EQ(t.Rows.size(), 2u);
    EXPECT_EQ(t.Columns.size(), 10);
    EXPECT_EQ(t.Rows[0][0].Text, QStringLiteral("3_rec.wav"));
    EXPECT_EQ(t.Rows[0][2].Text, QStringLiteral("10.03.2026 10:00:00"));
    EXPECT_EQ(t.Rows[0][8].Text, QString::fromUtf8("да"));
    EXPECT_EQ(t.Columns.last(), QString::fromUtf8("Теги"));
    EXPECT_EQ(t.Rows[1][5].Text, QStringLiteral("call-quality 2"));
    EXPECT_EQ(t.Rows[1][6].Text, QStringLiteral("76,6"));
    EXPECT_DOUBLE_EQ(t.Rows[1][6].Value, 76.5625);
    EXPECT_EQ(t.Rows[1][8].Text, QString());
    EXPECT_TRUE(report.WeeksTable().Totals.empty() == false);

    TReviewsReport empty;
    empty.SetRows({}, Local(2026, 3, 9, 0), Local(2026, 3, 16, 0), kZone);
    EXPECT_TRUE(empty.Weeks().empty());
    EXPECT_TRUE(empty.WeeksTable().Totals.empty());
}

// ISO weeks start on Monday in the supervisor's zone; the days around New Year belong to the week
// of the year its Thursday lies in, so late December may be week 1 and early January week 53.
struct WeekCase
{
    const char* Name;
    QDateTime Recorded; // Moscow time
    QDate Monday;
    int IsoYear;
    int IsoWeek;
};

TEST_F(ReviewsReportTest, CallsFallIntoTheIsoWeekOfTheirLocalDay)
{
    const WeekCase cases[] = {
        {"Thursday 31 December 2026, late evening", QDateTime(QDate(2026, 12, 31), QTime(23, 30), kZone),
         QDate(2026, 12, 28), 2026, 53},
        {"Sunday 3 January 2027, last minute", QDateTime(QDate(2027, 1, 3), QTime(23, 59), kZone), QDate(2026, 12, 28),
         2026, 53},
        {"Monday 4 January 2027, midnight", QDateTime(QDate(2027, 1, 4), QTime(0, 0), kZone), QDate(2027, 1, 4), 2027,
         1},
        // 21:30 UTC of Sunday 28 December: the local Monday counts.
        {"Monday 29 December 2025 after midnight", QDateTime(QDate(2025, 12, 29), QTime(0, 30), kZone),
         QDate(2025, 12, 29), 2026, 1},
        {"Thursday 1 January 2026", QDateTime(QDate(2026, 1, 1), QTime(12, 0), kZone), QDate(2025, 12, 29), 2026, 1},
        {"Sunday 3 January 2021", QDateTime(QDate(2021, 1, 3), QTime(12, 0), kZone), QDate(2020, 12, 28), 2020, 53},
        {"Monday 30 December 2024", QDateTime(QDate(2024, 12, 30), QTime(9, 0), kZone), QDate(2024, 12, 30), 2025, 1},
    };
    for (const WeekCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReviewsReport report;
        report.SetRows({Row(7, c.Recorded, 50)}, c.Recorded.addDays(-10), c.Recorded.addDays(10), kZone);
        ASSERT_EQ(report.Weeks().size(), 1u);
        const auto& w = report.Weeks()[0];
        EXPECT_EQ(w.Monday, c.Monday);
        EXPECT_EQ(w.IsoYear, c.IsoYear);
        EXPECT_EQ(w.IsoWeek, c.IsoWeek);
        EXPECT_EQ(report.WeeksTable().Rows[0][1].Text, c.Monday.toString("dd.MM.yyyy") + QString::fromUtf8("–") +
                                                           c.Monday.addDays(6).toString("dd.MM.yyyy"));
    }
}

// Calls on both sides of New Year in one ISO week make one row, not two.
TEST_F(ReviewsReportTest, AWeekAcrossNewYearIsOneRow)
{
    TReviewsReport report;
    report.SetRows({Row(7, Local(2026, 12, 30), 80), Row(7, Local(2027, 1, 2), 40), Row(7, Local(2027, 1, 5), 100)},
                   Local(2026, 12, 28, 0), Local(2027, 1, 11, 0), kZone);
    ASSERT_EQ(report.Weeks().size(), 2u);
    EXPECT_EQ(report.Weeks()[0].Evaluations, 2);
    EXPECT_DOUBLE_EQ(report.Weeks()[0].AverageShare, 0.6);
    EXPECT_EQ(report.Weeks()[1].IsoWeek, 1);
    EXPECT_EQ(report.Weeks()[1].Evaluations, 1);
}

// The history's rows: notes are not evaluations; a name that is no UTF-8 is read as the system's
// code page; tags and the ids travel.
TEST_F(ReviewsReportTest, TheHistorysEvaluationRowsWithoutItsNotes)
{
    ReviewRow e;
    e.What = ReviewRow::Kind::Evaluation;
    e.Id = 5;
    e.RecordingId = 9;
    e.Recording = QByteArray("101_\xc8\xe2\xe0\xed.wav");
    e.Operator = 101;
    e.Score = 62.5;
    e.MaxScore = 100;
    e.Tags = {QString::fromUtf8("Жалоба"), QStringLiteral("VIP")};
    ReviewRow n = e;
    n.What = ReviewRow::Kind::Note;
    n.Id = 6;
    const auto rows = TEvaluationRow::FromHistory({n, e});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Id, 5);
    EXPECT_EQ(rows[0].RecordingId, 9);
    EXPECT_EQ(rows[0].Recording, QString::fromUtf8("101_Иван.wav"));
    EXPECT_EQ(rows[0].Tags, e.Tags);
}

} // namespace
