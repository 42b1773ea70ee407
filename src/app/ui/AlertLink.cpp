#include "AlertLink.h"

#include "AlertDialog.h"
#include "AlertSound.h"
#include "AlertStrip.h"
#include "ArchivePlayer.h"
#include "BoardLink.h"
#include "BoardScreens.h"
#include "BoardWindow.h"
#include "Wallboard.h"
#include "IniFile.h"
#include "LkAudio.h"
#include "Settings.h"
#include "dveDialogs.h"
#include "fmMain.h"
#include "uLog.h"
#include "uProtocol.h"
#include "uTranslatorStrings.h"

#include <QDateTime>
#include <QMenu>

namespace {
TAlertSettings ReadAlertSettings()
{
    const TIniFile ini(SettingsFileName());
    return TAlertSettings::Read(
        [&](const QString& key, int def) { return int(ini.ReadInteger(TAlertSettings::Section(), key, def)); });
}

QString LogText(const AlertRecord& r)
{
    const char* what = r.What == AlertRecord::Change::Raised         ? "raised"
                       : r.What == AlertRecord::Change::Acknowledged ? "acknowledged"
                                                                     : "cleared";
    QString text = QStringLiteral("Alert %1 %2 ws=%3 op=%4 node=%5")
                       .arg(QString::fromLatin1(what), AlertRuleWord(r.Rule))
                       .arg(r.Workstation)
                       .arg(r.OperatorNumber)
                       .arg(r.Node);
    if (r.What == AlertRecord::Change::Acknowledged)
        text += QStringLiteral(" by=%1").arg(r.AcknowledgedBy);
    return text;
}
} // namespace

TAlertLink::TAlertLink(TZOLForm* main, TBoardLink& board, TfmLkAudio* archive)
    : m_main(main), m_board(board), m_rules(board.Tracker())
{
    m_rules.SetSettings(ReadAlertSettings());
    m_rules.SetSink([this](const AlertRecord& r) { OnAlert(r); });
    QPointer<TfmLkAudio> player(archive);
    m_sound = std::make_unique<TAlertSound>([player] {
        return player && player->Player() && player->Player()->GetState() == TArchivePlayer::State::Playing;
    });

    TBoardWindow* window = board.Window();
    m_strip = new TAlertStrip(window);
    window->AddAboveTiles(m_strip);
    window->SetAlertMark([this](int32_t ws) { return TAlertStrip::MarkColor(m_rules.ForWorkstation(ws), m_blinkOn); });
    // The wallboard, made at its first opening, marks the same alerts.
    const auto markWallboard = [this] {
        if (TWallboard* wall = m_board.Wallboard())
            wall->SetAlertMark(
                [this](int32_t ws) { return TAlertStrip::MarkColor(m_rules.ForWorkstation(ws), m_blinkOn); });
    };
    markWallboard();
    connect(&board, &TBoardLink::wallboardOpened, this, markWallboard);
    connect(m_strip, &TAlertStrip::acknowledgeRequested, this, [this](int64_t id) {
        if (m_rules.Acknowledge(id, OperatorNumber()))
            ShowAlerts();
    });
    if (board.Screens())
        connect(board.Screens(), &TBoardScreens::picture, this,
                [this](int32_t ws, const QImage&, bool failed) { m_rules.ReportScreenLink(ws, failed); });
    connect(main, &TZOLForm::headerLineTicked, this, &TAlertLink::Blink);
    connect(main, &TZOLForm::alertsDialogRequested, this, &TAlertLink::OpenDialog);

    m_evaluate.setInterval(kEvaluateInterval);
    connect(&m_evaluate, &QTimer::timeout, this, &TAlertLink::Evaluate);
    m_evaluate.start();
}

TAlertLink::~TAlertLink()
{
    // The window outlives this object only as long as the program's end takes; it must not ask
    // rules that are gone.
    if (TBoardWindow* window = m_board.Window())
        window->SetAlertMark({});
    if (TWallboard* wall = m_board.Wallboard())
        wall->SetAlertMark({});
}

void TAlertLink::Evaluate()
{
    if (!m_main)
        return;
    m_rules.SetOwnWorkstation(OwnWorkstationId());
    m_rules.SetServerLinkUp(m_main->Protocol().RegState() == rsRegistered);
    m_rules.SetScreensOn(m_board.Screens() && m_board.Screens()->Period() > 0);
    m_rules.Evaluate();
    if (m_rules.Revision() != m_shownRevision)
        ShowAlerts();
}

void TAlertLink::ShowAlerts()
{
    m_shownRevision = m_rules.Revision();
    m_strip->SetAlerts(m_rules.Open());
    TBoardWindow* window = m_board.Window();
    window->TilesWidget()->update();
    window->SetSummaryMark(TAlertStrip::MarkColor(m_rules.ForWorkstation(-1), m_blinkOn));
    if (TWallboard* wall = m_board.Wallboard()) {
        wall->SetOpenAlerts(int(m_rules.Open().size()));
        wall->update();
    }
}

void TAlertLink::Blink(int32_t tick)
{
    // The header line shows its blinking text on even ticks; the alerts are lit with it.
    const bool on = (tick & 1) == 0;
    if (on == m_blinkOn)
        return;
    m_blinkOn = on;
    m_strip->SetBlinkOn(on);
    bool blinking = false;
    for (const AlertRecord& r : m_rules.Open())
        blinking = blinking || !r.Acknowledged();
    if (blinking)
        ShowAlerts();
}

void TAlertLink::OnAlert(const AlertRecord& r)
{
    if (tUniLog* log = UniLog())
        log->Write(LogText(r));
    m_sound->OnAlert(r, m_rules.Settings());
    if (m_history)
        m_history(r);
}

THistoryRecord TAlertLink::HistoryRecordOf(const AlertRecord& a)
{
    THistoryRecord r;
    r.What = THistoryRecord::Kind::Alert;
    r.Action = AlertRuleWord(a.Rule);
    r.KeyA = a.Workstation;
    r.KeyB = a.Node;
    r.Operator = a.OperatorNumber;
    r.OperatorName = a.OperatorName;
    r.StartMs = a.RaisedMs;
    r.AnsweredMs = a.Acknowledged() ? a.AcknowledgedMs : THistoryRecord::kNone;
    r.Supervisor = a.AcknowledgedBy;
    r.EndMs = a.Open() ? THistoryRecord::kNone : a.ClearedMs;
    return r;
}

void TAlertLink::Resume(const std::vector<AlertRow>& open)
{
    std::vector<AlertRecord> records;
    int64_t id = 1;
    for (const AlertRow& row : open) {
        const std::optional<AlertRule> rule = AlertRuleFromWord(row.Rule);
        if (!rule || !row.Raised.isValid())
            continue;
        AlertRecord r;
        r.Id = id++;
        r.Rule = *rule;
        r.Workstation = row.Workstation;
        r.OperatorNumber = row.Operator;
        r.Node = row.Node;
        r.RaisedMs = row.Raised.toMSecsSinceEpoch();
        if (row.Acknowledged.isValid()) {
            r.AcknowledgedMs = row.Acknowledged.toMSecsSinceEpoch();
            r.AcknowledgedBy = row.AcknowledgedBy;
        }
        records.push_back(r);
    }
    m_rules.Resume(records);
}

void TAlertLink::OpenDialog()
{
    TAlertDialog dialog(m_rules.Settings(), m_main);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TAlertSettings settings = dialog.Result();
    m_rules.SetSettings(settings);
    TIniFile ini(SettingsFileName());
    const bool written = settings.Write(
        [&](const QString& key, int value) { return ini.WriteInteger(TAlertSettings::Section(), key, value); });
    if (!written)
        TimedMessage(Message(394).arg(SettingsFileName()), dkError, 0);
    Evaluate();
}
