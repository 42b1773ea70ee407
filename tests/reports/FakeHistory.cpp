/*
 * Answers each query from in-memory row tables: the call is noted first with its filter and
 * thread, then sleeps if a delay is set, and at last returns either the error or copies of the
 * rows that pass the filter. The lock covers only the notes; the row tables and the error are read
 * without it, so fill them before another thread starts asking. The two fill functions append
 * made-up but repeatable rows, computed from the operator number and the day, so the same
 * arguments give the same rows.
 */
#include "FakeHistory.h"

#include <QThread>
#include <algorithm>

namespace {

// The period is half-open and an unset bound does not limit. For 10:00 to 12:00, a row of
// 9:00-10:00 is out, 9:59-10:01 is in, and one starting at 12:00 is out.
bool Overlaps(const HistoryFilter& f, const QDateTime& start, const QDateTime& end)
{
    if (f.To.isValid() && start >= f.To)
        return false;
    // A row with no valid end counts as still going on, so it passes however early it began. A row
    // of no length exactly at the period's start is dropped.
    if (f.From.isValid() && end.isValid() && end <= f.From)
        return false;
    return true;
}

// Zero or a negative number in the filter means every operator.
bool OperatorOk(const HistoryFilter& f, int32_t op)
{
    return f.Operator <= 0 || f.Operator == op;
}

// Keeps the table's order. A set error wins over the rows: the result then carries the error and
// no rows, even if some would match.
template <typename Row, typename Keep>
HistoryResult<Row> Pick(const std::vector<Row>& rows, const QString& error, Keep keep)
{
    HistoryResult<Row> r;
    if (!error.isEmpty()) {
        r.Error = error;
        return r;
    }
    for (const Row& row : rows)
        if (keep(row))
            r.Rows.push_back(row);
    return r;
}

} // namespace

void TFakeHistory::Note(const HistoryFilter& filter)
{
    {
        // The inner block frees the lock before the sleep; otherwise a slow query would also hold
        // up Asked() and AskedOnThread() on the test's thread.
        std::lock_guard lock(m_lock);
        m_asked.push_back(filter);
        m_threads.push_back(QThread::currentThreadId());
    }
    if (const int ms = SleepMs.load())
        QThread::msleep(ulong(ms));
}

std::vector<HistoryFilter> TFakeHistory::Asked() const
{
    // Returns a copy, so the caller can walk it while further queries are being noted.
    std::lock_guard lock(m_lock);
    return m_asked;
}

bool TFakeHistory::AskedOnThread(Qt::HANDLE thread) const
{
    std::lock_guard lock(m_lock);
    // True if at least one query since the last ClearAsked() came from this thread; others may
    // have come from elsewhere.
    return std::find(m_threads.begin(), m_threads.end(), thread) != m_threads.end();
}

void TFakeHistory::ClearAsked()
{
    std::lock_guard lock(m_lock);
    // Both lists are emptied under one lock, so entry i of each still belongs to the same query.
    m_asked.clear();
    m_threads.clear();
}

HistoryResult<HoldingRow> TFakeHistory::Holdings(const HistoryFilter& f)
{
    Note(f);
    return Pick(HoldingRows, Error,
                [&](const HoldingRow& r) { return OperatorOk(f, r.Operator) && Overlaps(f, r.Start, r.End); });
}

HistoryResult<PresenceRow> TFakeHistory::Presence(const HistoryFilter& f)
{
    Note(f);
    return Pick(PresenceRows, Error,
                [&](const PresenceRow& r) { return OperatorOk(f, r.Operator) && Overlaps(f, r.Arrived, r.Left); });
}

HistoryResult<RecordingRow> TFakeHistory::Recordings(const HistoryFilter& f)
{
    Note(f);
    return Pick(RecordingRows, Error,
                [&](const RecordingRow& r) { return OperatorOk(f, r.Operator) && Overlaps(f, r.Start, r.End); });
}

HistoryResult<IntercomRow> TFakeHistory::Intercom(const HistoryFilter& f)
{
    Note(f);
    // The operator in the filter is not looked at here: rows of all workstations in the period
    // come back.
    return Pick(IntercomRows, Error, [&](const IntercomRow& r) { return Overlaps(f, r.Started, r.Ended); });
}

HistoryResult<ActionRow> TFakeHistory::Actions(const HistoryFilter& f)
{
    Note(f);
    // An action is a moment, so it is given one second of length: at exactly the period's start
    // its end lies past the start and it is kept. With equal start and end Overlaps() would drop
    // it. Unset supervisor, action and workstation do not limit.
    return Pick(ActionRows, Error, [&](const ActionRow& r) {
        return Overlaps(f, r.Time, r.Time.addSecs(1)) && (f.Supervisor <= 0 || r.Supervisor == f.Supervisor) &&
               (f.Action.isEmpty() || r.Action == f.Action) && (f.Workstation <= 0 || r.Workstation == f.Workstation);
    });
}

HistoryResult<OperatorRow> TFakeHistory::Operators(const HistoryFilter& f)
{
    Note(f);
    // The period is ignored: these rows are ready totals and come back whole for any dates.
    return Pick(OperatorRows, Error, [&](const OperatorRow& r) { return OperatorOk(f, r.Operator); });
}

HistoryResult<HourRow> TFakeHistory::Hours(const HistoryFilter& f)
{
    Note(f);
    // An hour counts whole if any part of it is in the period: from 10:30 on, the 10:00 row is
    // still returned.
    return Pick(HourRows, Error, [&](const HourRow& r) { return Overlaps(f, r.HourStart, r.HourStart.addSecs(3600)); });
}

HistoryResult<ReviewRow> TFakeHistory::Reviews(const HistoryFilter& f)
{
    Note(f);
    // Chosen by when the call was recorded, not by when it was reviewed; the start is included and
    // the end is not.
    return Pick(ReviewRows, Error, [&](const ReviewRow& r) {
        return OperatorOk(f, r.Operator) && (!f.From.isValid() || r.RecordedAt >= f.From) &&
               (!f.To.isValid() || r.RecordedAt < f.To);
    });
}

void TFakeHistory::FillReviews(TFakeHistory& h, int operators, QDate first, int days)
{
    // Numbering restarts at each call, so filling the same history twice would repeat the ids.
    int64_t id = 0;
    // Operators start on different days and then go every third day: operator 1 has days 1, 4, 7,
    // operator 3 has days 0, 3, 6.
    for (int op = 1; op <= operators; ++op)
        for (int d = op % 3; d < days; d += 3) {
            ReviewRow e;
            e.What = ReviewRow::Kind::Evaluation;
            e.Id = ++id;
            e.RecordingId = id;
            e.Operator = 1000 + op;
            e.RecordedAt = QDateTime(first.addDays(d), QTime(9 + op % 8, 12)).toUTC();
            // The name holds local time while RecordedAt is UTC: operator 1 on day 1 after 1
            // December 2026 gives 1001_20261202101200000_7.wav.
            e.Recording = QByteArray::number(e.Operator) + "_" +
                          e.RecordedAt.toLocalTime().toString("yyyyMMddHHmmss").toLatin1() + "000_7.wav";
            e.Reviewer = 900;
            e.ReviewedAt = e.RecordedAt.addSecs(3 * 3600);
            e.Form = QStringLiteral("call-quality");
            e.FormVersion = 1;
            const bool critical = (op + d) % 17 == 0;
            // Runs from 1 to 5. For operator 1 on day 1 it is 1 + 8 % 5 = 4, so "need" loses 3 *
            // 0.25 and "politeness" 2 * 0.25: 13.75 of 15, a score of about 91.7. The answers and
            // the score must be changed together.
            const int need = 1 + (op * 7 + d) % 5;
            e.Answers = QStringLiteral(R"({"greeting":"yes","name":"na","answer-time":5,"need":%1,"data":"%2",)"
                                       R"("hold":"yes","politeness":4,"rudeness":"yes","closing":"yes"})")
                            .arg(need)
                            .arg(critical ? QStringLiteral("no") : QStringLiteral("yes"));
            // The example form: 15 of weight without "name"; "need" weighs 3, "politeness" 2.
            e.Score = critical ? 0 : 100.0 * (15 - 3 * (1 - (need - 1) / 4.0) - 2 * 0.25) / 15;
            e.MaxScore = 100;
            e.CriticalFailed = critical;
            if (d % 2)
                e.Tags = {QString::fromUtf8("Обучение")};
            h.ReviewRows.push_back(e);
            if (d % 2 == 0) {
                // The note starts as a copy, so it keeps the evaluation's recording, operator and
                // times, and its score as well.
                ReviewRow n = e;
                n.What = ReviewRow::Kind::Note;
                // The offset keeps note ids apart from evaluation ids as long as there are no more
                // than 100000 evaluations.
                n.Id = 100000 + id;
                n.StartMs = 12000 + op * 1000;
                // Odd operators get a stretch of 4 seconds, even ones a single moment with equal
                // start and end.
                n.EndMs = n.StartMs + (op % 2) * 4000;
                n.Text = QString::fromUtf8("Не повторил адрес");
                h.ReviewRows.push_back(n);
            }
        }
}

void TFakeHistory::FillFloor(TFakeHistory& h, int operators, QDate first, int days)
{
    static const char* const kNames[] = {"Иванова А.", "Петрова М.", "Сидоров К.", "Кузнецова Е.",
                                         "Смирнов Д.", "Попова О.",  "Волков И.",  "Соколова Н."};
    for (int op = 1; op <= operators; ++op) {
        OperatorRow r;
        r.Operator = 1000 + op;
        // Operator 1 gets the second name, the same one the detailed rows below give to 1001.
        r.OperatorName = QString::fromUtf8(kNames[op % 8]);
        r.Calls = 40L * days + (op * 37) % 90;
        r.TalkSeconds = r.Calls * (120 + (op * 13) % 180);
        r.AverageSeconds = r.TalkSeconds / r.Calls;
        r.LongestSeconds = r.AverageSeconds * 4 + op;
        r.PresenceSeconds = int64_t(days) * 8 * 3600;
        // Over a short period talk can exceed presence: operator 12 in one day has 124 calls of
        // 276 s, 34224 s against 28800, so idle time stops at zero.
        r.IdleSeconds = std::max<int64_t>(0, r.PresenceSeconds - r.TalkSeconds);
        r.Occupancy = double(r.TalkSeconds) / double(r.PresenceSeconds);
        r.RecordedSeconds = op % 3 == 0 ? r.TalkSeconds : 0;
        h.OperatorRows.push_back(r);
    }
    for (int d = 0; d < days; ++d)
        for (int hour = 0; hour < 24; ++hour) {
            const QDateTime start = QDateTime(first.addDays(d), QTime(hour, 0)).toUTC();
            // Peaks at 13:00 and 14:00 with 0.9375, falls to 0.3125 at 8:00 and 19:00, and is flat
            // at night. For 127 operators that makes 714 calls at the peak and 38 in a night hour.
            // These are computed apart from the operator rows, so the totals need not agree.
            const double busy = hour >= 8 && hour < 20 ? 1.0 - std::abs(hour - 13.5) / 8.0 : 0.05;
            const int64_t calls = int64_t(busy * operators * 6);
            h.HourRows.push_back({start, calls, calls * 170});
        }
    // The first operator's day in detail: two sittings, calls, a recording and intercom.
    const int32_t op = 1001;
    const int32_t ws = 7;
    for (int d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        auto at = [&](int hh, int mm) { return QDateTime(day, QTime(hh, mm)).toUTC(); };
        h.PresenceRows.push_back({ws, op, QStringLiteral("Петрова М."), at(8, 0), at(12, 30), 4 * 3600 + 1800});
        h.PresenceRows.push_back({ws, op, QStringLiteral("Петрова М."), at(13, 15), at(17, 0), 3 * 3600 + 2700});
        for (int i = 0; i < 40; ++i) {
            // A call every 11.5 minutes, the last at 15:33:30. Lengths stay under 420 s, so calls
            // never overlap.
            const QDateTime s = at(8, 5).addSecs(i * 690);
            // Leaves out calls 23 to 27, which would start around the break between the two
            // sittings; 35 remain each day.
            if (s >= at(12, 25) && s < at(13, 20))
                continue;
            HoldingRow hr;
            hr.Node = 100 + i % 8;
            hr.Type = QStringLiteral("Городская");
            hr.Direction = i % 3 ? QStringLiteral("входящая") : QStringLiteral("исходящая");
            hr.Workstation = ws;
            hr.Operator = op;
            hr.OperatorName = QStringLiteral("Петрова М.");
            hr.Start = s;
            hr.End = s.addSecs(120 + (i * 47) % 300);
            hr.Seconds = hr.Start.secsTo(hr.End);
            // The first call of each day is the one whose start was not seen.
            hr.StartSeen = i != 0;
            hr.Caller = QByteArray::number(4950000000LL + i * 7919);
            h.HoldingRows.push_back(hr);
        }
        h.RecordingRows.push_back({ws, op, at(9, 0), at(11, 0), 7200, QStringLiteral("on")});
        // Fills exactly the gap between the two sittings.
        h.RecordingRows.push_back({ws, op, at(12, 30), at(13, 15), 2700, QStringLiteral("waiting")});
        h.IntercomRows.push_back({ws, 3, at(10, 12), at(10, 12), at(10, 16)});
        h.IntercomRows.push_back({3, ws, at(15, 40), at(15, 41), at(15, 44)});
        h.IntercomRows.push_back({5, 3, at(15, 0), at(15, 0), at(15, 5)}); // not the operator's
        for (int i = 0; i < 30; ++i) {
            static const char* const kActions[] = {"login", "control", "control_end", "record_on", "play", "delete"};
            // Every 15 minutes from 8:00 to 15:15. Only "login" rows carry -1, and only "delete"
            // rows carry a file name.
            h.ActionRows.push_back({at(8, 0).addSecs(i * 900), 25 + i % 2, 3, QLatin1String(kActions[i % 6]),
                                    i % 6 == 0 ? -1 : 1 + i % 9,
                                    i % 6 == 5 ? QByteArray("rec_1001_0830.wav") : QByteArray()});
        }
    }
}
