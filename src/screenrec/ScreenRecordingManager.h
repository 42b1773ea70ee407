#pragma once

#include "ScreenRecorder.h"
#include "ScreenRecordingSettings.h"
#include "ScreenSource.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A workstation whose conversations are being recorded, as the workstation list shows it.
struct TScreenTarget
{
    int32_t Workstation = -1;
    int32_t OperatorNumber = -1;
    QString OperatorName;
};

// Decides which screens are recorded: while [ScreenRecording] Enabled is on, every workstation
// given to SetRecorded has its screen recorded, one file per recorded period, at most Links at
// once. Beyond that the recordings that started first keep theirs; each one left waiting is
// logged and reported once, and starts when a recording ends. A full disk ends every screen
// recording with one message and starts none until the settings are applied again; nothing else
// is disturbed. Old screen files are deleted once a day.
//
// Not thread-safe: SetRecorded, Tick and the sources' sinks run on one thread. The destructor
// closes every file properly.
class TScreenRecordingManager
{
public:
    // Milliseconds since 1970, UTC.
    using Clock = std::function<int64_t()>;
    static constexpr int64_t kPurgeIntervalMs = int64_t(24) * 3600 * 1000;

    struct Events
    {
        // The history's actions: "screen_record", "screen_record_end", "screen_delete"; detail
        // names the file.
        std::function<void(const QString& action, int32_t workstation, const QString& detail)> Audit;
        // A workstation waits for a recording link (true) or got one (false): the board's tile.
        std::function<void(int32_t workstation, bool waiting)> Waiting;
        // The screen recordings ended for want of space (once).
        std::function<void(const QString& message)> Stopped;
        std::function<void(const QString& line)> Log;
    };

    // directory: the resolved [ScreenRecording] Directory; console: this console's workstation.
    TScreenRecordingManager(TScreenRecordingSettings settings, QString directory, int32_t console,
                            TScreenSourceFactory sources, Clock clock, Events events);
    ~TScreenRecordingManager();
    TScreenRecordingManager(const TScreenRecordingManager&) = delete;
    TScreenRecordingManager& operator=(const TScreenRecordingManager&) = delete;

    // New settings (the parameters dialog), applied as TScreenRecordingChange says.
    void SetSettings(const TScreenRecordingSettings& settings, const QString& directory);
    void SetConsoleWorkstation(int32_t console) { m_console = console; }
    // The workstations whose recording is on now; call on every change of the workstation list
    // (also while switched off: switching on starts them).
    void SetRecorded(const std::vector<TScreenTarget>& recorded);
    // The clock's tick (every 100 to 250 ms): waiting pictures, flushes, the daily purge.
    void Tick();
    // Ends every screen recording (the program's exit).
    void CloseAll();

    std::vector<int32_t> Recording() const;
    std::vector<int32_t> WaitingWorkstations() const;
    bool StoppedForSpace() const { return m_stoppedForSpace; }
    // The file being written for a workstation; empty when none.
    QString FileOf(int32_t workstation) const;
    const TScreenRecordingSettings& Settings() const { return m_settings; }

private:
    struct Slot
    {
        TScreenTarget Target;
        std::unique_ptr<TScreenRecorder> Recorder;
        std::unique_ptr<TScreenSource> Source;
        bool Waiting = false;
        bool Reported = false;  // the wait was logged
        bool Failed = false;    // this recording could not go on
        bool Announced = false; // its start is in the history, so its end goes there too
    };
    Slot* Find(int32_t workstation);
    void Start(Slot& slot);
    void End(Slot& slot);
    void Promote();
    void Demote();
    void CheckFailure(Slot& slot);
    void StopForSpace(const QString& why);
    void Purge(int64_t now);
    void Log(const QString& line) const;

    TScreenRecordingSettings m_settings;
    QString m_directory;
    int32_t m_console;
    TScreenSourceFactory m_sources;
    Clock m_clock;
    Events m_events;
    // In the order they became recorded: the first keep their links.
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<TScreenTarget> m_recorded; // as last given, also while switched off
    bool m_stoppedForSpace = false;
    int64_t m_lastPurgeMs = -1;
};
