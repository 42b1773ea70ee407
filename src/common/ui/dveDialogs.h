#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// The system's own message boxes: the caption is the program title and a caption for the
// kind, every text comes from the message table (so a language file translates it), and a
// dialog can close itself after a number of seconds with a given result, so that an unattended
// workstation never stays blocked.

enum TDialogKind : uint8_t {
    dkWarning = 0,
    dkError = 1,
    dkInformation = 2,
    dkConfirmation = 3,
    dkCustom = 4,
};

// One bit per button, bit n = button n, in the order the buttons are laid out.
using TDialogButtons = uint16_t;
enum TDialogButtonBit : TDialogButtons {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
constexpr int kDialogButtonCount = 11;

// Dialog results; 0 means none (the Help button does not close the dialog).
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

struct TDialogButtonInfo
{
    const char* name; // the button's object name
    int message;      // its caption, a message number
    int result;
};
// Indexed by bit number.
const TDialogButtonInfo& DialogButtonInfo(int bit);

class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    TMessageForm(const QString& text, TDialogKind kind, TDialogButtons buttons, int timeoutSeconds,
                 uint16_t timeoutResult);

    QString Text() const { return m_text; }
    TDialogKind Kind() const { return m_kind; }
    TDialogButtons Buttons() const { return m_buttons; }
    int SecondsLeft() const { return m_secondsLeft; }
    uint16_t TimeoutResult() const { return m_timeoutResult; }
    QPushButton* DefaultButton() const { return m_default; }
    QPushButton* CancelButton() const { return m_cancel; }
    // The button of a bit, or null when it is not in the set.
    QPushButton* Button(TDialogButtonBit bit) const;
    QLabel* MessageLabel() const { return m_label; }

    // Public for tests that drive the countdown without waiting for it.
    void CountdownTick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    // Reached through the caption's close button: result 2.
    void reject() override;

private:
    void build();

    QString m_text;
    TDialogKind m_kind;
    TDialogButtons m_buttons;
    int m_secondsLeft;
    uint16_t m_timeoutResult;
    QTimer* m_countdown = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_default = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Builds the dialog and starts its countdown; the caller shows and frees it.
TMessageForm* BuildMessageForm(const QString& text, TDialogKind kind, TDialogButtons buttons, int timeoutSeconds,
                               uint16_t timeoutResult);
// Builds, shows modally (the nested loop keeps serving timers and posted events) and frees the
// dialog; returns its result, 2 when it was closed through its caption. timeoutSeconds <= 0
// means no automatic close.
int TimedMessageDlg(const QString& text, TDialogKind kind, TDialogButtons buttons, int timeoutSeconds,
                    uint16_t timeoutResult);
// One OK button; time-out result 2.
void TimedMessage(const QString& text, TDialogKind kind, int timeoutSeconds);

// How TimedMessageDlg shows a built dialog and gets its result. The default runs exec(); tests
// install one that inspects the dialog and answers it. Returns the previous presenter; an empty
// function restores the default.
using DialogPresenter = std::function<int(TMessageForm& dialog)>;
DialogPresenter SetDialogPresenter(DialogPresenter presenter);
