/*
 * Builds one operator's time line and list of calls from the rows of a period. Build picks the
 * operator's rows, clips each to the period and files it under a lane; Table later formats the
 * holdings that Build kept. Presence is read before the intercom, because intercom rows carry
 * workstations and the operator is found through the seats taken. Build must run before Table, and
 * each run replaces the earlier result.
 */
#include "OperatorDayReport.h"

#include "ReportMessages.h"
#include "uTranslatorStrings.h"

#include <algorithm>

namespace {

// Clips [start, end) to the period; an invalid end is "still going". False when nothing is left.
bool Clip(const QDateTime& from, const QDateTime& to, QDateTime start, QDateTime end, TOperatorDayReport::Segment& s)
{
    // Set before the end is replaced by the period's: a span that merely runs past the period has
    // a known end and is not open.
    s.Open = !end.isValid();
    if (s.Open || end > to)
        end = to;
    // An unknown start is drawn from the period's beginning, like an earlier one. In a period from
    // 08:00 to 20:00, a span from 07:30 to 08:15 becomes 08:00 to 08:15.
    if (!start.isValid() || start < from)
        start = from;
    // The end is exclusive, so a span that ended exactly when the period began leaves nothing.
    if (end <= start)
        return false;
    s.Start = start;
    s.End = end;
    return true;
}

} // namespace

void TOperatorDayReport::Build(const Input& in, const QTimeZone& zone)
{
    m_operator = in.Operator;
    m_from = in.From;
    m_to = in.To;
    m_zone = zone;
    m_name.clear();
    m_segments.clear();
    m_holdings.clear();

    using Lane = TOperatorDayReport::Lane;
    // The workstations the operator sat at, and when: intercom calls there were the operator's.
    std::vector<const PresenceRow*> seats;
    for (const PresenceRow& p : in.Presence) {
        if (p.Operator != in.Operator)
            continue;
        // The first row that has a name supplies it; the holdings below are asked only if the
        // presence rows gave none.
        if (m_name.isEmpty())
            m_name = p.OperatorName;
        Segment s;
        s.Row = Lane::Presence;
        s.Label = QStringLiteral("%1 %2").arg(Message(ReportMsg::Workstation)).arg(p.Workstation);
        if (Clip(m_from, m_to, p.Arrived, p.Left, s))
            m_segments.push_back(s);
        // Kept even when clipping left nothing to draw, and with the unclipped times, since
        // seatedAt compares against the real arrival and departure. The pointers lead into
        // in.Presence, which outlives this call.
        seats.push_back(&p);
    }
    for (const HoldingRow& h : in.Holdings) {
        if (h.Operator != in.Operator || h.Headset)
            continue;
        if (m_name.isEmpty())
            m_name = h.OperatorName;
        Segment s;
        s.Row = Lane::Holdings;
        s.Label = QString::number(h.Node);
        s.StartBound = !h.StartSeen;
        if (Clip(m_from, m_to, h.Start, h.End, s)) {
            m_segments.push_back(s);
            // The holding is kept whole while its segment is clipped: a call that began before the
            // period is listed with its real start and full duration.
            m_holdings.push_back(h);
        }
    }
    for (const RecordingRow& r : in.Recordings) {
        if (r.Operator != in.Operator)
            continue;
        Segment s;
        s.Row = Lane::Recordings;
        s.Waiting = r.State != QLatin1String("on");
        if (Clip(m_from, m_to, r.Start, r.End, s))
            m_segments.push_back(s);
    }
    // Arrival counts as seated, departure does not, so when one operator leaves at the moment the
    // next arrives, a call starting then belongs to the next. A missing departure means still
    // seated.
    auto seatedAt = [&](int32_t workstation, const QDateTime& at) {
        for (const PresenceRow* p : seats)
            if (p->Workstation == workstation && p->Arrived <= at && (!p->Left.isValid() || at < p->Left))
                return true;
        return false;
    };
    for (const IntercomRow& c : in.Intercom) {
        // The seat at the call's start decides; moving away during the call does not change whose
        // it is.
        const bool from = seatedAt(c.From, c.Started);
        const bool to = seatedAt(c.To, c.Started);
        if (!from && !to)
            continue;
        Segment s;
        s.Row = Lane::Intercom;
        // The arrow points away from the operator for a call made and towards for one received,
        // with the other workstation's number. If the operator counts as seated at both ends, it
        // is shown as made.
        s.Label = from ? QStringLiteral("→ %1").arg(c.To) : QStringLiteral("← %1").arg(c.From);
        if (Clip(m_from, m_to, c.Started, c.Ended, s))
            m_segments.push_back(s);
    }
    // Lanes follow the order of the Lane enum, and time runs within each lane.
    std::stable_sort(m_segments.begin(), m_segments.end(), [](const Segment& a, const Segment& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Start < b.Start;
    });
    std::stable_sort(m_holdings.begin(), m_holdings.end(),
                     [](const HoldingRow& a, const HoldingRow& b) { return a.Start < b.Start; });
}

TReportTable TOperatorDayReport::Table() const
{
    TReportTable table;
    table.Title = QStringLiteral("%1: %2 %3").arg(Message(ReportMsg::TabDay)).arg(m_operator).arg(m_name).trimmed();
    for (int m : {ReportMsg::Time, ReportMsg::Duration, ReportMsg::Node, ReportMsg::Type, ReportMsg::Workstation,
                  ReportMsg::Caller})
        table.Columns << Message(m);
    // The period's end is exclusive, so one second is taken off: midnight to midnight is one day
    // and shows times only, while a shift across midnight shows dates too.
    const bool severalDays = m_from.toTimeZone(m_zone).date() != m_to.addSecs(-1).toTimeZone(m_zone).date();
    const QString format = severalDays ? QStringLiteral("dd.MM.yyyy HH:mm:ss") : QStringLiteral("HH:mm:ss");
    int64_t talk = 0;
    for (const HoldingRow& h : m_holdings) {
        // A start the program did not see is only a bound: the call began then or earlier.
        const QString start =
            (h.StartSeen ? QString() : QStringLiteral("≤ ")) + h.Start.toTimeZone(m_zone).toString(format);
        QString type = h.Type;
        // The comma appears only between two texts, so a direction without a type stands alone.
        if (!h.Direction.isEmpty())
            type += (type.isEmpty() ? QString() : QStringLiteral(", ")) + h.Direction;
        table.Rows.push_back({TReportCell::Of(start), TReportCell::Duration(h.Seconds), TReportCell::Count(h.Node),
                              TReportCell::Of(type), TReportCell::Count(h.Workstation),
                              TReportCell::Of(QString::fromLatin1(h.Caller))});
        talk += h.Seconds;
    }
    // The first cell carries the number of calls beside the word for totals. The blank cells keep
    // the row as wide as the titles.
    if (!m_holdings.empty())
        table.Totals = {
            TReportCell::Of(QStringLiteral("%1: %2").arg(Message(ReportMsg::Totals)).arg(m_holdings.size())),
            TReportCell::Duration(talk),
            TReportCell::Of(QString()),
            TReportCell::Of(QString()),
            TReportCell::Of(QString()),
            TReportCell::Of(QString())};
    return table;
}
