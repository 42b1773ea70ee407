#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// The dialogs a server message can open. Each kind is open at most once: a server repeating the
// message while its dialog is still open (or waiting to open) opens no second one.
enum class TServerDialog : uint8_t {
    SwitchLinkLost,
    Registration, // a refusal, followed by the login dialog
    Version,
    ControlFailed,
    ControlBusy,
    ControlRefused,
    Count
};

// Opens the dialogs of server messages outside the reception of the message: the dialog's event
// loop must be free to go on receiving (presence queries keep being answered while it is open),
// and a reception running inside a dialog inside a reception would let a flood of such messages
// stack dialogs until the stack overflows. So a dialog is only scheduled here and opened from
// the event loop, its kind is not opened twice, and no more than kMaxNesting are open inside one
// another. A repeat that is not shown is counted and the count logged once, when the dialog of its
// kind closes; one refused for the nesting goes to the summarised log.
class TServerDialogGate
{
public:
    static constexpr int kMaxNesting = 3;

    // Runs work later from the event loop; the default runs it at once.
    using Defer = std::function<void(std::function<void()> work)>;
    using Log = std::function<void(const QString& text)>;

    explicit TServerDialogGate(Log log = {});

    // run opens the dialog and does what follows its closing, in the order the message asks.
    void Open(TServerDialog kind, const Defer& defer, std::function<void()> run);

    bool IsOpen(TServerDialog kind) const { return m_state[size_t(kind)].active; }
    int Depth() const { return m_depth; }
    static QString Name(TServerDialog kind);

private:
    void Run(TServerDialog kind, const std::function<void()>& run);
    void Closed(TServerDialog kind);

    struct State
    {
        bool active = false;   // scheduled or open
        uint64_t notShown = 0; // repeats while active
    };
    std::array<State, size_t(TServerDialog::Count)> m_state{};
    int m_depth = 0;
    Log m_log;
};
