#pragma once

#include "dveDialogs.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class TLogDlg;

// Plays the user at the login dialog: whenever one is shown, the next scripted reply is typed
// into its fields and confirmed (or the dialog is cancelled). Runs on a short timer, so it also
// answers a dialog shown inside a window's creation.
struct LoginReply
{
    QString Identifier;
    QString Password;
    QString Server;         // typed into the address field unless KeepServer
    bool KeepServer = false;
    bool Cancel = false;
};

class LoginAnswerer : public QObject
{
    Q_OBJECT
public:
    explicit LoginAnswerer(std::deque<LoginReply> replies = {}, QObject* parent = nullptr);

    void Push(const LoginReply& reply) { m_replies.push_back(reply); }
    int Answered() const { return m_answered; }

    // What every answered dialog showed when it was found.
    struct Seen
    {
        QString Caption;
        QString ServerText;
        bool ServerRowShown = true;
    };
    QList<Seen> SeenDialogs;

private:
    void Poll();

    std::deque<LoginReply> m_replies;
    QTimer m_timer;
    int m_answered = 0;
};

// The visible login dialog, or null.
TLogDlg* FindLoginDialog();

// Answers the system's message dialogs and records what they showed. By default each dialog is
// answered with its own time-out result, as if nobody had been there. Restores the default
// presenter when destroyed.
class DialogRecorder
{
public:
    struct Shown
    {
        QString Text;
        TDialogKind Kind;
        TDialogButtons Buttons;
        int Seconds;
        uint16_t TimeoutResult;
    };
    using Answer = std::function<int(const Shown&)>;

    explicit DialogRecorder(Answer answer = {});
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    void SetAnswer(Answer answer) { m_answer = std::move(answer); }
    QList<Shown> Dialogs;
    QStringList Texts() const;

private:
    Answer m_answer;
};
