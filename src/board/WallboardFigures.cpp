#include "WallboardFigures.h"

TWallboardFigures TWallboardFigures::Of(const TBoardModel& model)
{
    TWallboardFigures f;
    for (const TBoardModel::Tile& t : model.Tiles()) {
        if (t.Away)
            continue;
        ++f.Present;
        if (!model.Holds(t.Number)) {
            ++f.Idle;
            continue;
        }
        ++f.Holding;
        for (int32_t node : model.HeldBy(t.Number)) {
            const int64_t held = model.HeldFor(node);
            if (f.LongestWorkstation < 0 || held > f.LongestMs) {
                f.LongestMs = held;
                f.LongestBound = !model.NodeAt(node).StartSeen;
                f.LongestWorkstation = t.Number;
                f.LongestOperator = t.OperatorName;
            }
        }
    }
    return f;
}

TWallboardCalls TWallboardCalls::FromHours(const std::vector<HourRow>& hours, const QDateTime& hourStart)
{
    TWallboardCalls c;
    int64_t talk = 0;
    for (const HourRow& h : hours) {
        c.Today += h.Calls;
        talk += h.TalkSeconds;
        if (h.HourStart.toUTC() == hourStart.toUTC())
            c.ThisHour += h.Calls;
    }
    c.AverageSeconds = c.Today > 0 ? (talk + c.Today / 2) / c.Today : 0;
    return c;
}
