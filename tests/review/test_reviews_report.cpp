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
    EXPECT_EQ(t.Columns.size(), 9);
    EXPECT_EQ(t.Rows[0][0].Text, QStringLiteral("3_rec.wav"));
    EXPECT_EQ(t.Rows[0][2].Text, QStringLiteral("10.03.2026 10:00:00"));
    EXPECT_EQ(t.Rows[0][8].Text, QString::fromUtf8("да"));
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

} // namespace
