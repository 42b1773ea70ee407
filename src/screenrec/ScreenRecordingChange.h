#pragma once

#include "ScreenRecordingSettings.h"

#include <QString>

// What new [ScreenRecording] settings (the parameters dialog's OK) do to the screen recordings
// going on, without a restart. A running file keeps the rate and folder it began with, so each
// recorded period stays one file; the next files take the new ones. The limit of links and the
// keeping time apply at once.
struct TScreenRecordingChange
{
    bool StartRecordings = false; // switched on: every workstation being recorded starts now
    bool EndRecordings = false;   // switched off: every screen file is closed now
    // The limit changed while on: a higher one starts those waiting, a lower one sends the
    // recordings that started last back to waiting (their files closed) so the oldest keep theirs.
    bool LinksNow = false;
    // The rate or the folder changed while on: the running files go on as they began.
    bool NextFiles = false;
    // The keeping time or the folder changed while on: old files are looked for now, not in a day.
    bool PurgeNow = false;
    // Any apply while on lifts a stop for want of space (the administrator has seen to the disk).
    bool LiftSpaceStop = false;

    // directory: the resolved folder of each.
    static TScreenRecordingChange Between(const TScreenRecordingSettings& before, const QString& beforeDirectory,
                                          const TScreenRecordingSettings& after, const QString& afterDirectory);
    bool operator==(const TScreenRecordingChange&) const = default;
};
