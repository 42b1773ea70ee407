/*
 * Plays the user for the program's login and message dialogs. A timer polls for a visible login
 * dialog, takes the next scripted reply from the queue, records what the dialog showed, then fills
 * it in and clicks. Message dialogs go another way: while a recorder lives, the installed
 * presenter stores their contents and returns a result.
 */
#include "UiDriver.h"

#include "LoginDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kPollMs = 10;
} // namespace

TLogDlg* FindLoginDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TLogDlg*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

LoginAnswerer::LoginAnswerer(std::deque<LoginReply> replies, QObject* parent)
    : QObject(parent), m_replies(std::move(replies))
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &LoginAnswerer::Poll);
    m_timer.start();
}

void LoginAnswerer::Poll()
{
    // With no reply queued the dialog is left unmarked, so one pushed later still answers it.
    TLogDlg* dialog = FindLoginDialog();
    if (!dialog || m_replies.empty())
        return;
    // Answered once: the dialog may stay visible until its loop returns.
    if (dialog->property("answered").toBool())
        return;
    dialog->setProperty("answered", true);
    const LoginReply reply = m_replies.front();
    m_replies.pop_front();
    auto* server = dialog->findChild<QComboBox*>(QStringLiteral("cbServer"));
    // Recorded before any typing, so it holds what the dialog offered, not the reply.
    SeenDialogs.append({dialog->windowTitle(), server ? server->currentText() : QString(), dialog->ServerRowShown()});
    ++m_answered;
    if (reply.Cancel) {
        dialog->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
        return;
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("edID"))->setText(reply.Identifier);
    dialog->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(reply.Password);
    if (!reply.KeepServer && server)
        server->setEditText(reply.Server);
    dialog->findChild<QPushButton*>(QStringLiteral("btOK"))->click();
}

DialogRecorder::DialogRecorder(Answer answer) : m_answer(std::move(answer))
{
    // The lambda holds this, so the destructor has to replace the presenter before the members go.
    SetDialogPresenter([this](TMessageForm& form) {
        const Shown shown{form.Text(), form.Kind(), form.Buttons(), form.SecondsLeft(), form.TimeoutResult()};
        Dialogs.append(shown);
        return m_answer ? m_answer(shown) : int(shown.TimeoutResult);
    });
}

DialogRecorder::~DialogRecorder()
{
    SetDialogPresenter({});
}

QStringList DialogRecorder::Texts() const
{
    QStringList out;
    for (const Shown& s : Dialogs)
        out << s.Text;
    return out;
}
