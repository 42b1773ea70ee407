#include "ScreenRecordingChange.h"

TScreenRecordingChange TScreenRecordingChange::Between(const TScreenRecordingSettings& before,
                                                       const QString& beforeDirectory,
                                                       const TScreenRecordingSettings& after,
                                                       const QString& afterDirectory)
{
    TScreenRecordingChange c;
    if (!after.Enabled) {
        c.EndRecordings = before.Enabled;
        return c;
    }
    c.LiftSpaceStop = true;
    if (!before.Enabled) {
        // Nothing runs: everything starts with the new values, the purge included.
        c.StartRecordings = true;
        c.PurgeNow = true;
        return c;
    }
    const bool moved = beforeDirectory != afterDirectory;
    c.LinksNow = before.Links != after.Links;
    c.NextFiles = moved || before.Rate != after.Rate;
    c.PurgeNow = moved || before.KeepDays != after.KeepDays;
    return c;
}
