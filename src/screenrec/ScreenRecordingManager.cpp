#include "ScreenRecordingManager.h"

#include "ScreenFileName.h"
#include "ScreenFilePurge.h"
#include "ScreenRecText.h"
#include "ScreenRecordingChange.h"

#include <QFileInfo>

#include <algorithm>

TScreenRecordingManager::TScreenRecordingManager(TScreenRecordingSettings settings, QString directory, int32_t console,
                                                 TScreenSourceFactory sources, Clock clock, Events events)
    : m_settings(std::move(settings)), m_directory(std::move(directory)), m_console(console),
      m_sources(std::move(sources)), m_clock(std::move(clock)), m_events(std::move(events))
{
}

TScreenRecordingManager::~TScreenRecordingManager()
{
    CloseAll();
}

void TScreenRecordingManager::Log(const QString& line) const
{
    if (m_events.Log)
        m_events.Log(line);
}

TScreenRecordingManager::Slot* TScreenRecordingManager::Find(int32_t workstation)
{
    for (auto& s : m_slots)
        if (s->Target.Workstation == workstation)
            return s.get();
    return nullptr;
}

void TScreenRecordingManager::SetSettings(const TScreenRecordingSettings& settings, const QString& directory)
{
    const TScreenRecordingChange change = TScreenRecordingChange::Between(m_settings, m_directory, settings, directory);
    if (change.EndRecordings)
        CloseAll();
    // The running recorders keep their own rate and file; only Start reads these.
    m_settings = settings;
    m_directory = directory;
    if (change.LiftSpaceStop)
        m_stoppedForSpace = false;
    if (change.PurgeNow)
        m_lastPurgeMs = -1;
    if (change.LinksNow)
        Demote();
    // Switched on, the workstations recorded now start: the list was kept while it was off.
    SetRecorded(std::vector<TScreenTarget>(m_recorded));
}

void TScreenRecordingManager::Demote()
{
    int running = 0;
    for (const auto& s : m_slots)
        running += !s->Waiting;
    for (auto it = m_slots.rbegin(); it != m_slots.rend() && running > m_settings.Links; ++it) {
        Slot& s = **it;
        if (s.Waiting)
            continue;
        End(s);
        s.Waiting = true;
        s.Reported = false; // Promote tells it as any other wait
        --running;
    }
}

void TScreenRecordingManager::SetRecorded(const std::vector<TScreenTarget>& recorded)
{
    m_recorded = recorded;
    auto wanted = [&](int32_t ws) {
        return m_settings.Enabled && std::any_of(recorded.begin(), recorded.end(),
                                                 [&](const TScreenTarget& t) { return t.Workstation == ws; });
    };
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (!wanted((*it)->Target.Workstation)) {
            End(**it);
            it = m_slots.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_settings.Enabled)
        return;
    for (const TScreenTarget& t : recorded) {
        if (Slot* s = Find(t.Workstation)) {
            if (!s->Recorder) // the operator is shown as the list has it when the recording starts
                s->Target = t;
            continue;
        }
        auto slot = std::make_unique<Slot>();
        slot->Target = t;
        slot->Waiting = true;
        m_slots.push_back(std::move(slot));
    }
    Promote();
}

void TScreenRecordingManager::Promote()
{
    if (m_stoppedForSpace)
        return;
    int running = 0;
    for (const auto& s : m_slots)
        running += !s->Waiting;
    for (auto& s : m_slots) {
        if (m_stoppedForSpace)
            return;
        if (!s->Waiting)
            continue;
        if (running < m_settings.Links) {
            s->Waiting = false;
            ++running;
            if (s->Reported && m_events.Waiting)
                m_events.Waiting(s->Target.Workstation, false);
            s->Reported = false;
            Start(*s);
        } else if (!s->Reported) {
            s->Reported = true;
            Log(ScreenRecText(332).arg(s->Target.Workstation).arg(m_settings.Links));
            if (m_events.Waiting)
                m_events.Waiting(s->Target.Workstation, true);
        }
    }
}

void TScreenRecordingManager::Start(Slot& slot)
{
    QString error;
    if (!PrepareScreenDirectory(m_directory, &error)) {
        slot.Failed = true;
        Log(QStringLiteral("screen recording of workstation %1: %2").arg(slot.Target.Workstation).arg(error));
        return;
    }
    TScreenRecordingInfo info;
    info.OperatorNumber = slot.Target.OperatorNumber;
    info.OperatorName = slot.Target.OperatorName;
    info.Workstation = slot.Target.Workstation;
    info.ConsoleWorkstation = m_console;
    info.StartUtcMs = m_clock();
    TScreenRecorder::Options options;
    options.Rate = m_settings.Rate;
    slot.Recorder = std::make_unique<TScreenRecorder>(m_directory, info, options);
    if (!slot.Recorder->Open()) {
        CheckFailure(slot);
        return;
    }
    slot.Announced = true;
    if (m_events.Audit)
        m_events.Audit(QStringLiteral("screen_record"), info.Workstation,
                       QFileInfo(slot.Recorder->FilePath()).fileName());
    Log(QStringLiteral("screen recording of workstation %1 started: %2")
            .arg(info.Workstation)
            .arg(slot.Recorder->FilePath()));
    if (!m_sources)
        return;
    const int32_t ws = info.Workstation;
    TScreenSource::Sink sink;
    sink.Picture = [this, ws](const TScreenFrame& frame) {
        Slot* s = Find(ws);
        if (!s || !s->Recorder || s->Waiting)
            return;
        if (frame.TimeMs == 0) {
            TScreenFrame stamped = frame;
            stamped.TimeMs = m_clock();
            s->Recorder->Offer(stamped);
        } else {
            s->Recorder->Offer(frame);
        }
        // A failure is taken up by the next Tick: ending the recording here would free the source
        // inside its own call.
    };
    sink.LinkState = [this, ws](bool up) {
        Slot* s = Find(ws);
        if (!s || !s->Recorder)
            return;
        const int64_t now = m_clock();
        if (up)
            s->Recorder->LinkRestored(now);
        else
            s->Recorder->LinkLost(now);
        Log(QStringLiteral("screen recording of workstation %1: link %2").arg(ws).arg(up ? "back" : "lost"));
    };
    slot.Source = m_sources(ws, std::move(sink));
}

void TScreenRecordingManager::End(Slot& slot)
{
    slot.Source.reset(); // no picture comes after this
    if (slot.Reported && slot.Waiting && m_events.Waiting)
        m_events.Waiting(slot.Target.Workstation, false);
    if (!slot.Recorder)
        return;
    std::unique_ptr<TScreenRecorder> recorder = std::move(slot.Recorder);
    const QString fileName = QFileInfo(recorder->FilePath()).fileName();
    const bool failedBefore = recorder->Failed(); // logged already
    if (!recorder->Close(m_clock()) && !failedBefore && !recorder->DiskFull())
        Log(recorder->Error());
    if (slot.Announced && m_events.Audit)
        m_events.Audit(QStringLiteral("screen_record_end"), slot.Target.Workstation, fileName);
    slot.Announced = false;
    Log(QStringLiteral("screen recording of workstation %1 ended").arg(slot.Target.Workstation));
}

void TScreenRecordingManager::CheckFailure(Slot& slot)
{
    if (!slot.Recorder || !slot.Recorder->Failed())
        return;
    if (slot.Recorder->DiskFull()) {
        StopForSpace(slot.Recorder->Error());
        return;
    }
    Log(slot.Recorder->Error());
    slot.Failed = true;
    End(slot);
}

void TScreenRecordingManager::StopForSpace(const QString& why)
{
    if (m_stoppedForSpace)
        return;
    m_stoppedForSpace = true;
    for (auto& s : m_slots) {
        End(*s);
        s->Waiting = true; // started again only when the settings are applied again
        s->Reported = true;
    }
    const QString message = ScreenRecText(331).arg(why);
    Log(message);
    if (m_events.Stopped)
        m_events.Stopped(message);
}

void TScreenRecordingManager::Tick()
{
    const int64_t now = m_clock();
    for (auto& s : m_slots) {
        if (!s->Recorder)
            continue;
        s->Recorder->Tick(now);
        CheckFailure(*s);
        if (m_stoppedForSpace)
            break;
    }
    if (m_lastPurgeMs < 0 || now - m_lastPurgeMs >= kPurgeIntervalMs)
        Purge(now);
}

void TScreenRecordingManager::Purge(int64_t now)
{
    m_lastPurgeMs = now;
    QStringList inUse;
    for (const auto& s : m_slots)
        if (s->Recorder)
            inUse << s->Recorder->FilePath();
    PurgeScreenFiles(m_directory, m_settings.KeepDays, now, inUse, [&](const QString& fileName) {
        Log(QStringLiteral("screen file deleted after %1 days: %2").arg(m_settings.KeepDays).arg(fileName));
        if (m_events.Audit)
            m_events.Audit(QStringLiteral("screen_delete"), TScreenFileName::Parse(fileName)->Workstation, fileName);
    });
}

void TScreenRecordingManager::CloseAll()
{
    for (auto& s : m_slots)
        End(*s);
    m_slots.clear();
}

std::vector<int32_t> TScreenRecordingManager::Recording() const
{
    std::vector<int32_t> out;
    for (const auto& s : m_slots)
        if (s->Recorder)
            out.push_back(s->Target.Workstation);
    return out;
}

std::vector<int32_t> TScreenRecordingManager::WaitingWorkstations() const
{
    std::vector<int32_t> out;
    for (const auto& s : m_slots)
        if (s->Waiting)
            out.push_back(s->Target.Workstation);
    return out;
}

QString TScreenRecordingManager::FileOf(int32_t workstation) const
{
    for (const auto& s : m_slots)
        if (s->Target.Workstation == workstation && s->Recorder)
            return s->Recorder->FilePath();
    return {};
}
