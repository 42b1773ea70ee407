#include "HistoryLink.h"

#include "AuditTrail.h"
#include "FileLocations.h"
#include "HistorySettingsFile.h"
#include "Settings.h"
#include "fmMain.h"
#include "uLog.h"
#include "uProtocol.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QStatusBar>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 100;
constexpr int kFaultInfoMs = 60000;
constexpr size_t kEarlyLimit = 100000;

int g_termPipe[2] = {-1, -1};

void onTerm(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_termPipe[1], &byte, 1);
}

} // namespace

THistoryLink::THistoryLink(TZOLForm* main) : m_main(main)
{
    // The holdings still open in the history are known before the login: the floor tracker
    // takes their starts before the first owner table arrives.
    const THistorySettings settings =
        ReadHistorySettingsFile(SettingsFileName(), SystemSettingsFileName(), ProgramLocations().dataDir);
    m_known = THistorySqlQueries(settings.QueriesWhere()).OpenHoldings().Rows;
    m_wait.setInterval(kWaitMs);
    connect(&m_wait, &QTimer::timeout, this, &THistoryLink::TryStart);
    m_wait.start();
    TryStart();
}

THistoryLink::~THistoryLink()
{
    if (m_history)
        m_history->Stop();
}

void THistoryLink::InstallTerminationHandler()
{
    if (g_termPipe[0] >= 0 || ::pipe2(g_termPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        while (::read(g_termPipe[0], &byte, 1) > 0) {
        }
        LogMessage(QStringLiteral("SIGTERM: the program ends"));
        // The message loop ends at once (quit would ask the main window, which asks the
        // supervisor); the history is written when the program is taken down after it.
        QCoreApplication::exit(0);
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
}

void THistoryLink::TryStart()
{
    if (m_history || m_main->Protocol().RegState() != rsRegistered || OwnWorkstationId() < 0)
        return;
    m_wait.stop();
    const FileLocations locations = ProgramLocations();
    THistorySettings settings =
        ReadHistorySettingsFile(SettingsFileName(), SystemSettingsFileName(), locations.dataDir);
    m_history = std::make_unique<THistory>(std::move(settings), OwnWorkstationId(), OperatorNumber());
    LogMessage(m_history->StateText());
    connect(m_history.get(), &THistory::stateChanged, this, &THistoryLink::ShowState);
    // Once per fault, in the status line and the log: a dialog would stop the supervisor for
    // what the console goes on without.
    connect(m_history.get(), &THistory::faultReported, this, [this](const QString& text) {
        LogMessage(text);
        m_main->SetInfo(text, kFaultInfoMs);
    });
    ShowState();
    TAuditTrail::Record(QStringLiteral("login"));
    for (const FloorEvent& e : m_early)
        m_history->OnFloorEvent(e);
    m_early.clear();
    for (const THistoryRecord& a : m_earlyAlerts)
        m_history->RecordAlert(a);
    m_earlyAlerts.clear();
    emit ready();
}

void THistoryLink::ShowState()
{
    if (auto* line = m_main->findChild<QStatusBar*>(QStringLiteral("StatusLine")))
        line->setToolTip(m_history ? m_history->StateText() : QString());
}

void THistoryLink::OnFloorEvent(const FloorEvent& e)
{
    if (m_history)
        m_history->OnFloorEvent(e);
    else if (m_early.size() < kEarlyLimit)
        m_early.push_back(e);
}

void THistoryLink::OnAlert(const THistoryRecord& alert)
{
    if (m_history)
        m_history->RecordAlert(alert);
    else if (m_earlyAlerts.size() < kEarlyLimit)
        m_earlyAlerts.push_back(alert);
}

std::vector<THistoryOpenHolding> THistoryLink::KnownOpenHoldings() const
{
    return m_history ? m_history->KnownOpenHoldings() : m_known;
}
