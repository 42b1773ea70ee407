/*
 * Wires the recorder, the writer and the queries into one history for the window's thread. Floor
 * events and audited actions go to the recorder, whose records are queued with the writer; the
 * writer's fault and link reports come back as queued calls that update the state and emit
 * signals. The open holdings are read before the writer starts, and the audit sink is set last and
 * taken away first, since it captures this object.
 */
#include "History.h"

#include "AuditTrail.h"
#include "uLog.h"
#include "uTranslatorStrings.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

// The recorder's sink looks up m_writer only when called, so nothing may be recorded until the
// body has made the writer. m_queries' initializer reads m_settings and m_now, which must stay
// declared before it.
THistory::THistory(THistorySettings settings, int32_t console, int32_t supervisor, QObject* parent,
                   std::function<int64_t()> nowMs)
    : QObject(parent), m_settings(std::move(settings)), m_console(console),
      m_now(nowMs ? std::move(nowMs) : [] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_recorder([this](THistoryRecord r) { m_writer->Add(std::move(r)); }), m_queries(m_settings.QueriesWhere(), m_now)
{
    // The writer's reports come from its thread; the window hears of them on its own.
    QPointer<THistory> self(this);
    THistoryWriter::Events events;
    events.Fault = [self](THistoryStore::Fault fault, const QString& text) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, fault, text] {
                if (!self)
                    return;
                // A report of Fault::None clears the stored text and emits only stateChanged.
                self->m_faultText = fault == THistoryStore::Fault::None ? QString() : self->FaultMessage(fault, text);
                if (fault != THistoryStore::Fault::None)
                    emit self->faultReported(self->m_faultText);
                emit self->stateChanged();
            },
            Qt::QueuedConnection);
    };
    events.Link = [self](bool up, const QString& text) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, up, text] {
                if (!self)
                    return;
                self->m_linkUp = up;
                emit self->linkChanged(up, text);
                emit self->stateChanged();
            },
            Qt::QueuedConnection);
    };
    events.Log = [](const QString& line) { LogMessage(line); };
    m_writer = std::make_unique<THistoryWriter>(m_settings.Local, m_settings.Shared, std::move(events), m_now);
    m_writer->SetKeepDays(m_settings.KeepDays);
    if (m_settings.PasswordIgnored)
        LogMessage(QStringLiteral("History: the password in [History] of the settings is not used; "
                                  "PostgreSQL reads it from ~/.pgpass"));

    // The starts the board must keep: read once, before the first floor event is written.
    {
        THistorySqlQueries local(m_settings.Local, m_now);
        HistoryResult<THistoryOpenHolding> open = m_queries.OpenHoldings();
        // With a shared database configured, a failed question is put to the local file instead.
        if (!open.Ok() && m_settings.Shared)
            open = local.OpenHoldings();
        m_recorder.SetKnownOpenHoldings(std::move(open.Rows));
    }
    m_recorder.SetConsole(console, supervisor);
    m_writer->Start();

    m_settle.setInterval(1000);
    // OnFloorEvent settles too, but on a quiet floor no event would come: with one event at 0 s
    // and none after, a tick ends the leftover holdings about 15 s later.
    connect(&m_settle, &QTimer::timeout, this, [this] { m_recorder.Settle(m_now()); });
    m_settle.start();

    TAuditTrail::SetSink([this](const QString& action, int32_t workstation, const QByteArray& detail) {
        RecordAction(action, workstation, detail);
    });
}

THistory::~THistory()
{
    Stop();
}

void THistory::Stop()
{
    // The sink goes first so that no audited action reaches the recorder while the writer stops.
    TAuditTrail::SetSink({});
    m_settle.stop();
    if (m_writer)
        m_writer->Stop();
}

void THistory::OnFloorEvent(const FloorEvent& e)
{
    m_recorder.OnFloorEvent(e);
}

void THistory::RecordAction(const QString& action, int32_t workstation, const QByteArray& detail)
{
    m_recorder.RecordAction(m_now(), action, workstation, detail);
}

QString THistory::FaultMessage(THistoryStore::Fault fault, const QString& detail) const
{
    switch (fault) {
    case THistoryStore::Fault::Corrupt:
        // One arg call fills both places in a single pass, so a %2 inside the file's path stays as
        // it is.
        return Message(236).arg(m_settings.Local.File, m_writer->MovedAside());
    case THistoryStore::Fault::Newer:
        return Message(237).arg(m_settings.Local.File);
    default:
        return Message(235).arg(m_settings.Local.File, detail);
    }
}

QString THistory::StateText() const
{
    QString text = Message(238).arg(m_settings.Shared ? m_settings.Shared->Describe() : m_settings.Local.File);
    // m_linkUp is empty until the writer's first link report; until then the text has no line
    // about the link.
    if (m_linkUp && m_settings.Shared)
        text +=
            QStringLiteral("\n") + (*m_linkUp ? Message(240).arg(m_settings.Shared->Describe())
                                              : Message(239).arg(m_settings.Shared->Describe(), m_settings.Local.File));
    if (!m_faultText.isEmpty())
        text += QStringLiteral("\n") + m_faultText;
    return text;
}
