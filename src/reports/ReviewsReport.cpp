/*
 * SetRows does the computing: it filters and orders the evaluations, then groups them by operator
 * and local Monday while adding the same rows to a total. The tables and the series read what it
 * stored, so they stay empty until it has run. Averages are held as sums of shares during the
 * grouping and divided once at the end. FromHistory prepares the rows it takes, and the time zone
 * given there also formats the times in the calls table.
 */
#include "ReviewsReport.h"

#include "RecordingName.h"
#include "uTranslatorStrings.h"

#include <algorithm>
#include <map>

namespace {

// Message numbers of the review's texts (the review's own table of them lives in src/review).
constexpr int kOperator = 44;
constexpr int kRecordTime = 45;
constexpr int kTotals = 279;
constexpr int kTab = 300;
constexpr int kWeek = 301;
constexpr int kEvaluations = 302;
constexpr int kAverage = 303;
constexpr int kLowest = 304;
constexpr int kCriticalFailures = 305;
constexpr int kRecording = 306;
constexpr int kReviewer = 307;
constexpr int kReviewedAt = 308;
constexpr int kForm = 309;
constexpr int kScore = 310;
constexpr int kMaxScore = 311;
constexpr int kCriticalFailed = 312;
constexpr int kYes = 313;
constexpr int kWeekOf = 324;
constexpr int kTags = 461;

// The text is rounded to one decimal with a comma, while the value keeps full precision for a
// spreadsheet: 4.25 stays 4.25 there.
TReportCell ScoreCell(double v)
{
    return {TReportCell::Kind::Count, QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')), v};
}

// A missing time gives an empty cell.
QString Stamp(const QDateTime& t, const QTimeZone& zone)
{
    return t.isValid() ? t.toTimeZone(zone).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
}

} // namespace

std::vector<TEvaluationRow> TEvaluationRow::FromHistory(const std::vector<ReviewRow>& rows)
{
    std::vector<TEvaluationRow> out;
    for (const ReviewRow& r : rows) {
        if (r.What != ReviewRow::Kind::Evaluation)
            continue;
        TEvaluationRow e;
        e.Id = r.Id;
        e.RecordingId = r.RecordingId;
        // The history holds the name as raw bytes; from here on it is displayable text, no longer
        // a key for finding the file.
        e.Recording = RecordingName::Shown(r.Recording);
        e.OperatorNumber = r.Operator;
        e.RecordedAt = r.RecordedAt;
        e.Reviewer = r.Reviewer;
        e.ReviewedAt = r.ReviewedAt;
        e.FormId = r.Form;
        e.FormVersion = r.FormVersion;
        e.Score = r.Score;
        e.MaxScore = r.MaxScore;
        e.CriticalFailed = r.CriticalFailed;
        e.Tags = r.Tags;
        e.RecordingDeleted = r.RecordingDeleted;
        out.push_back(std::move(e));
    }
    return out;
}

// A form without a positive maximum counts as 0 instead of dividing by zero, and so pulls averages
// and the lowest share down.
double TReviewsReport::ShareOf(const TEvaluationRow& row)
{
    return row.MaxScore > 0 ? row.Score / row.MaxScore : 0;
}

void TReviewsReport::SetRows(std::vector<TEvaluationRow> rows, const QDateTime& from, const QDateTime& to,
                             const QTimeZone& zone)
{
    // Kept so that CallsTable shows times in the zone the weeks were cut by.
    m_zone = zone;
    m_calls.clear();
    for (TEvaluationRow& r : rows)
        if (r.RecordedAt.isValid() && r.RecordedAt >= from && r.RecordedAt < to)
            m_calls.push_back(std::move(r));
    // Stable, so evaluations with the same recording time keep the order they came in.
    std::stable_sort(m_calls.begin(), m_calls.end(),
                     [](const auto& a, const auto& b) { return a.RecordedAt < b.RecordedAt; });

    // The key's order, operator and then Monday, becomes the order of m_weeks, which Series
    // depends on.
    std::map<std::pair<int32_t, QDate>, TWeek> weeks;
    const auto add = [](TWeek& w, const TEvaluationRow& r) {
        const double share = ShareOf(r);
        // The first evaluation sets the lowest share; compared with the initial 0, the minimum
        // would stay 0.
        w.LowestShare = w.Evaluations == 0 ? share : std::min(w.LowestShare, share);
        // The sum of shares until the end, when it becomes the average.
        w.AverageShare += share;
        ++w.Evaluations;
        w.CriticalFailures += r.CriticalFailed;
    };
    // Starts afresh, since add accumulates and SetRows may be called again.
    m_total = {};
    for (const TEvaluationRow& r : m_calls) {
        const QDate day = r.RecordedAt.toTimeZone(zone).date();
        // dayOfWeek() is 1 for Monday to 7 for Sunday, so a Wednesday goes back 1 - 3 = -2 days
        // and a Sunday 6, to the Monday of the same week.
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        TWeek& w = weeks[{r.OperatorNumber, monday}];
        w.OperatorNumber = r.OperatorNumber;
        w.Monday = monday;
        // The ISO year is written through the pointer, as it can differ from the calendar year of
        // the day.
        w.IsoWeek = day.weekNumber(&w.IsoYear);
        add(w, r);
        add(m_total, r);
    }
    m_weeks.clear();
    for (auto& [key, w] : weeks) {
        // A week enters the map together with its first evaluation, so the count is at least 1.
        w.AverageShare /= w.Evaluations;
        m_weeks.push_back(w);
    }
    // The total weighs evaluations, not weeks: one at 1.0 in one week and three at 0.6 in another
    // average 2.8 / 4 = 0.7, not 0.8. With no rows there is nothing to divide.
    if (m_total.Evaluations > 0)
        m_total.AverageShare /= m_total.Evaluations;
}

std::vector<TReviewsReport::TSeries> TReviewsReport::Series() const
{
    std::vector<TSeries> out;
    for (const TWeek& w : m_weeks) {
        // A change of operator starts a new series, which works because an operator's weeks stand
        // together in m_weeks.
        if (out.empty() || out.back().OperatorNumber != w.OperatorNumber)
            out.push_back({w.OperatorNumber, {}});
        out.back().Points.emplace_back(w.Monday, w.AverageShare);
    }
    return out;
}

TReportTable TReviewsReport::WeeksTable() const
{
    TReportTable t;
    t.Title = Message(kTab);
    t.Columns = {Message(kOperator), Message(kWeek),   Message(kEvaluations),
                 Message(kAverage),  Message(kLowest), Message(kCriticalFailures)};
    for (const TWeek& w : m_weeks)
        t.Rows.push_back(
            {TReportCell::Count(w.OperatorNumber),
             TReportCell::Of(Message(kWeekOf).arg(w.Monday.toString(QStringLiteral("dd.MM.yyyy")),
                                                  w.Monday.addDays(6).toString(QStringLiteral("dd.MM.yyyy")))),
             TReportCell::Count(w.Evaluations), TReportCell::Share(w.AverageShare), TReportCell::Share(w.LowestShare),
             TReportCell::Count(w.CriticalFailures)});
    // Without evaluations Totals stays empty, which means no totals row.
    if (m_total.Evaluations > 0)
        t.Totals = {TReportCell::Of(Message(kTotals)),       TReportCell::Of(QString()),
                    TReportCell::Count(m_total.Evaluations), TReportCell::Share(m_total.AverageShare),
                    TReportCell::Share(m_total.LowestShare), TReportCell::Count(m_total.CriticalFailures)};
    return t;
}

TReportTable TReviewsReport::CallsTable() const
{
    TReportTable t;
    t.Title = Message(kTab);
    t.Columns = {Message(kRecording),      Message(kOperator), Message(kRecordTime), Message(kReviewer),
                 Message(kReviewedAt),     Message(kForm),     Message(kScore),      Message(kMaxScore),
                 Message(kCriticalFailed), Message(kTags)};
    for (const TEvaluationRow& r : m_calls)
        t.Rows.push_back({TReportCell::Of(r.Recording), TReportCell::Count(r.OperatorNumber),
                          TReportCell::Of(Stamp(r.RecordedAt, m_zone)), TReportCell::Count(r.Reviewer),
                          TReportCell::Of(Stamp(r.ReviewedAt, m_zone)),
                          TReportCell::Of(r.FormId + QLatin1Char(' ') + QString::number(r.FormVersion)),
                          ScoreCell(r.Score), ScoreCell(r.MaxScore),
                          TReportCell::Of(r.CriticalFailed ? Message(kYes) : QString()),
                          TReportCell::Of(r.Tags.join(QStringLiteral(", ")))});
    return t;
}
