#include "ScreenRecordingLink.h"

#include "ActiveRMTs.h"
#include "AuditTrail.h"
#include "BoardLink.h"
#include "FileLocations.h"
#include "IniText.h"
#include "ScreenControl.h"
#include "ScreenImage.h"
#include "ScreenLinkFrame.h"
#include "Settings.h"
#include "fmCtrl.h"
#include "fmMain.h"
#include "uClientTransport.h"
#include "uLog.h"
#include "uProtocol.h"
#include "uReceiveBmp.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>

// One recorded workstation's screen link: its own receiver, or the control window's pictures
// while the workstation is under control (the console then holds no second link to it).
class TScreenRecordingLink::Source : public TScreenSource
{
public:
    Source(TScreenRecordingLink& owner, int32_t workstation, Sink sink)
        : m_owner(owner), m_workstation(workstation), m_sink(std::move(sink))
    {
        m_owner.m_sources.push_back(this);
        Poll();
    }
    ~Source() override
    {
        m_receiver.reset();
        auto& list = m_owner.m_sources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    int32_t Workstation() const { return m_workstation; }
    const screen::TScreenPicture& Last() const { return m_last; }

    void Take(const screen::TScreenPicture& picture)
    {
        TScreenFrame frame;
        if (!ScreenFrameFromPicture(picture, QDateTime::currentMSecsSinceEpoch(), frame))
            return;
        m_last = picture;
        Report(true);
        if (m_sink.Picture)
            m_sink.Picture(frame);
    }

    void Poll()
    {
        const bool controlled = m_owner.m_control && ControlledRMT() == m_workstation;
        if (controlled) {
            // The control window's link carries the pictures; a second one would be refused or
            // doubled by the screen server.
            m_receiver.reset();
            if (!m_owner.m_control->ScreenReceiver()->Active())
                Report(false);
            return;
        }
        if (m_receiver && m_receiver->Active())
            return;
        if (m_receiver && m_receiver->State() == tScreenReceiver::LinkState::Connecting)
            return;
        Report(false);
        if (m_opened.isValid() && m_opened.elapsed() < kReopenMs)
            return;
        const QString params = m_owner.ParamsFor(m_workstation);
        if (params.isEmpty())
            return;
        if (!m_receiver) {
            m_receiver = std::make_unique<tScreenReceiver>(&m_owner);
            m_receiver->SetImageEvent([this](const QByteArray&, screen::TScreenPicture& picture) { Take(picture); });
            m_receiver->start();
        }
        m_receiver->SetConnectionParams(params);
        m_receiver->SetActive(true);
        m_opened.start();
    }

private:
    // Changes only once the link has been up: the start of a recording is no gap.
    void Report(bool up)
    {
        if (!m_up) {
            if (up)
                m_up = true;
            return;
        }
        if (*m_up == up)
            return;
        m_up = up;
        if (m_sink.LinkState)
            m_sink.LinkState(up);
    }

    TScreenRecordingLink& m_owner;
    int32_t m_workstation;
    Sink m_sink;
    std::unique_ptr<tScreenReceiver> m_receiver;
    QElapsedTimer m_opened;
    screen::TScreenPicture m_last;
    std::optional<bool> m_up;
};

TScreenRecordingLink::TScreenRecordingLink(TZOLForm* main, TBoardLink& board, TmdichControl* control)
    : m_main(main), m_board(board), m_control(control)
{
    const std::optional<IniText> ini = IniText::load(SettingsFileName());
    const TScreenRecordingSettings settings = ini ? TScreenRecordingSettings::Read(*ini) : TScreenRecordingSettings();
    const QString directory = ResolveScreenDirectory(settings.Directory, ProgramLocations().dataDir);

    TScreenRecordingManager::Events events;
    events.Audit = [](const QString& action, int32_t workstation, const QString& detail) {
        TAuditTrail::Record(action, workstation, detail.toUtf8());
    };
    events.Waiting = [this](int32_t workstation, bool waiting) {
        m_board.Model().SetScreenWaiting(workstation, waiting);
    };
    // Once, in the status line and the log, as the history's faults: the console goes on.
    events.Stopped = [this](const QString& text) {
        LogMessage(text);
        if (m_main)
            m_main->SetInfo(text, kFaultInfoMs);
    };
    events.Log = [](const QString& line) { LogMessage(line); };
    m_manager = std::make_unique<TScreenRecordingManager>(
        settings, directory, OwnWorkstationId(),
        [this](int32_t workstation, TScreenSource::Sink sink) -> std::unique_ptr<TScreenSource> {
            return std::make_unique<Source>(*this, workstation, std::move(sink));
        },
        [] { return QDateTime::currentMSecsSinceEpoch(); }, std::move(events));

    if (m_control)
        m_control->SetPictureTap([this](int32_t workstation, const screen::TScreenPicture& picture) {
            for (Source* s : m_sources)
                if (s->Workstation() == workstation)
                    s->Take(picture);
        });
    m_observer = m_board.Tracker().Observe([this](TFloorTracker::Change change, int32_t) {
        if (change == TFloorTracker::Change::Workstations || change == TFloorTracker::Change::Recording)
            UpdateRecorded();
    });
    UpdateRecorded();
    if (m_main)
        m_main->SetScreenRecordingHooks([this] { return m_manager->Settings(); },
                                        [this](const TScreenRecordingSettings& s) { ApplySettings(s); });
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &TScreenRecordingLink::Tick);
    m_tick.start();
}

TScreenRecordingLink::~TScreenRecordingLink()
{
    m_tick.stop();
    if (m_main)
        m_main->SetScreenRecordingHooks({}, {});
    m_board.Tracker().Unobserve(m_observer);
    if (m_control)
        m_control->SetPictureTap({});
    m_manager->CloseAll();
    m_manager.reset();
}

void TScreenRecordingLink::ApplySettings(const TScreenRecordingSettings& settings)
{
    m_manager->SetSettings(settings, ResolveScreenDirectory(settings.Directory, ProgramLocations().dataDir));
}

QString TScreenRecordingLink::ParamsFor(int32_t workstation) const
{
    const std::optional<TRMTInfo> r = ActiveRMTs().FindByNumber(workstation);
    if (!r || !m_main)
        return QString();
    return TScreenControl::ConnectionParamsFor(r->Address, m_main->Settings().TCPScreenUse,
                                               [](const QString& name) { return ResolveServerIP(name); });
}

void TScreenRecordingLink::UpdateRecorded()
{
    // The server's view, whoever started the recording: the list's recording byte of a present
    // operator workstation.
    const TFloorTracker& tracker = m_board.Tracker();
    std::vector<TScreenTarget> recorded;
    for (const TRMTInfo& r : tracker.Records())
        if (r.Recording != 0 && tracker.IsPresent(r.Number))
            recorded.push_back({r.Number, r.OperatorNumber, r.OperatorName.trimmed()});
    m_manager->SetRecorded(recorded);
}

void TScreenRecordingLink::Tick()
{
    m_manager->SetConsoleWorkstation(OwnWorkstationId());
    const std::vector<Source*> sources = m_sources;
    for (Source* s : sources)
        s->Poll();
    m_manager->Tick();
}

QImage TScreenRecordingLink::LastPicture(int32_t workstation) const
{
    for (const Source* s : m_sources)
        if (s->Workstation() == workstation && s->Last().Width > 0) {
            screen::TScreenPicture copy = s->Last();
            return ToQImage(std::move(copy));
        }
    return QImage();
}
