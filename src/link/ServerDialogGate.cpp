/*
 * Limits the dialogs that server messages open: a request is counted as a repeat, run at once, or
 * handed to the caller's defer function, and its kind stays taken until the closure has returned
 * or thrown. The methods share the per-kind states and the depth without a lock, so they belong on
 * one thread. A deferred closure holds a plain this pointer, so the gate must outlive what it has
 * scheduled.
 */
#include "ServerDialogGate.h"

#include "RepeatedLog.h"
#include "uLog.h"

TServerDialogGate::TServerDialogGate(Log log)
    : m_log(log ? std::move(log) : Log([](const QString& text) { LogMessage(text); }))
{
}

QString TServerDialogGate::Name(TServerDialog kind)
{
    switch (kind) {
    case TServerDialog::SwitchLinkLost:
        return QStringLiteral("switch link lost");
    case TServerDialog::Registration:
        return QStringLiteral("registration refused");
    case TServerDialog::Version:
        return QStringLiteral("server version");
    case TServerDialog::ControlFailed:
        return QStringLiteral("control failed");
    case TServerDialog::ControlBusy:
        return QStringLiteral("control held by another supervisor");
    case TServerDialog::ControlRefused:
        return QStringLiteral("control refused");
    case TServerDialog::Count:
        break;
    }
    return {};
}

void TServerDialogGate::Open(TServerDialog kind, const Defer& defer, std::function<void()> run)
{
    State& state = m_state[size_t(kind)];
    if (state.active) {
        ++state.notShown;
        return;
    }
    // Set before scheduling, so messages arriving before the dialog opens count as repeats: of
    // three such messages one runs and notShown reaches 2.
    state.active = true;
    if (!defer) {
        Run(kind, run);
        return;
    }
    defer([this, kind, run = std::move(run)] { Run(kind, run); });
}

void TServerDialogGate::Run(TServerDialog kind, const std::function<void()>& run)
{
    if (m_depth >= kMaxNesting) {
        // Repeats of this are bounded by the summarised log, not by a dialog's closing.
        m_state[size_t(kind)].active = false;
        // Leave does not exist yet, hence the release by hand; repeats counted meanwhile stay in
        // notShown for the kind's next closing.
        LogRepeated(QStringLiteral("A server message's dialog \"%1\" was not shown: %2 dialogs were open already")
                        .arg(Name(kind))
                        .arg(kMaxNesting));
        return;
    }
    ++m_depth;
    // Whatever run does (a test's host may throw), the kind is free again afterwards.
    const struct Leave
    {
        TServerDialogGate& gate;
        TServerDialog kind;
        ~Leave()
        {
            --gate.m_depth;
            gate.Closed(kind);
        }
    } leave{*this, kind};
    run();
}

void TServerDialogGate::Closed(TServerDialog kind)
{
    State& state = m_state[size_t(kind)];
    state.active = false;
    if (state.notShown == 0)
        return;
    const uint64_t count = state.notShown;
    state.notShown = 0;
    m_log(QStringLiteral("%1 server message(s) of the kind \"%2\" were not shown: a dialog was already open")
              .arg(count)
              .arg(Name(kind)));
}
