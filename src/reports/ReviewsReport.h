#pragma once

#include "HistoryRows.h"
#include "ReportTable.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <vector>

// One evaluation as the scores report sees it (the history's evaluation rows, reduced).
struct TEvaluationRow
{
    int64_t Id = 0;          // the evaluation's
    int64_t RecordingId = 0; // the kept recording's (0: unknown)
    QString Recording;       // the file name as shown
    int32_t OperatorNumber = -1;
    QDateTime RecordedAt;
    int32_t Reviewer = -1;
    QDateTime ReviewedAt;
    QString FormId;
    int FormVersion = 0;
    double Score = 0;
    double MaxScore = 0;
    bool CriticalFailed = false;
    QStringList Tags; // the recording's
    bool RecordingDeleted = false;

    // The evaluations of the history's answer (its notes left out), the name made safe to show.
    static std::vector<TEvaluationRow> FromHistory(const std::vector<ReviewRow>& rows);
};

// "Оценки": the evaluations of the calls recorded in a period, and per operator and ISO week
// (weeks from Monday, in local time, by when the call was recorded; the last days of December may
// belong to week 1 of the next year, the first days of January to week 52 or 53 of the last) how many there were, their
// average and lowest score as a share of the form's maximum (forms with different maxima compare), and how many failed
// a critical question. The series are what the chart draws: per operator, the weekly average.
class TReviewsReport
{
public:
    struct TWeek
    {
        int32_t OperatorNumber = -1;
        QDate Monday;
        int IsoYear = 0;
        int IsoWeek = 0;
        int Evaluations = 0;
        double AverageShare = 0;
        double LowestShare = 0;
        int CriticalFailures = 0;
    };
    struct TSeries
    {
        int32_t OperatorNumber = -1;
        std::vector<std::pair<QDate, double>> Points; // Monday, average share
    };

    // Only rows recorded in [from, to) count.
    void SetRows(std::vector<TEvaluationRow> rows, const QDateTime& from, const QDateTime& to,
                 const QTimeZone& zone = QTimeZone::systemTimeZone());

    // By operator, then week.
    const std::vector<TWeek>& Weeks() const { return m_weeks; }
    std::vector<TSeries> Series() const;
    // The period's evaluations by recording time.
    const std::vector<TEvaluationRow>& Calls() const { return m_calls; }

    TReportTable WeeksTable() const;
    TReportTable CallsTable() const;

    static double ShareOf(const TEvaluationRow& row);

private:
    std::vector<TEvaluationRow> m_calls;
    std::vector<TWeek> m_weeks;
    TWeek m_total;
    QTimeZone m_zone;
};
