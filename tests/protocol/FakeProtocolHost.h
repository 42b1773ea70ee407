/*
 * Answers the protocol's calls to its host without any window and keeps a record of them for the
 * tests. A test fills the scripted replies first, lets the protocol run, then compares the
 * recorded lists and counters. The names in `calls` show the order across different methods, while
 * the typed lists keep the arguments. Ending the process is merely counted, so a test goes on past
 * it and can check what followed.
 */
#pragma once

#include "uProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// Records what the protocol asks of the windows and answers from scripted replies.
class FakeProtocolHost : public TProtocolHost
{
public:
    struct Dialog
    {
        QString text;
        DialogKind kind;
        uint8_t buttons;
        int timeoutSeconds;
    };

    bool MessageDlg(const QString& text, DialogKind kind, uint8_t buttons, int timeoutSeconds) override
    {
        // The dialog is recorded before the hook runs, so a message dispatched from inside the
        // hook finds this dialog already listed, and a nested dialog comes after it.
        dialogs.append({text, kind, buttons, timeoutSeconds});
        calls << QStringLiteral("dialog");
        if (whileDialogOpen)
            whileDialogOpen();
        return dialogAnswersOk;
    }
    std::optional<TLoginAnswer> AskLogin(const QString& serverAddress) override
    {
        loginOffered << serverAddress;
        calls << QStringLiteral("login");
        // With no scripted login left the answer is empty, which the protocol takes as a cancelled
        // login dialog.
        if (logins.empty())
            return std::nullopt;
        TLoginAnswer answer = logins.front();
        logins.pop_front();
        return answer;
    }
    bool ConnectServer(const QString& address) override
    {
        connected << address;
        calls << QStringLiteral("connect");
        return connectSucceeds;
    }
    void ReconnectSameServer() override { calls << QStringLiteral("reconnect"); }
    QString ConnectedServerName() override { return serverName; }
    void SetCaption(const QString& text) override { caption = text; }
    void Beep() override { calls << QStringLiteral("beep"); }
    void EndProcessNow() override
    {
        ++endedNow;
        calls << QStringLiteral("end");
    }
    void QuitApplication() override
    {
        ++quits;
        calls << QStringLiteral("quit");
    }
    void RefreshIntercom() override { calls << QStringLiteral("intercom"); }
    void ClearControlPicture() override { calls << QStringLiteral("clear picture"); }
    void StopControl() override { calls << QStringLiteral("stop control"); }
    void StopAllRecordings() override { calls << QStringLiteral("stop recordings"); }
    void StartReconnectTimer() override { calls << QStringLiteral("reconnect timer"); }
    void Defer(std::function<void()> work) override
    {
        // Running at once hides any reordering; a test that cares about it sets `deferLater` and
        // picks the moment itself.
        if (deferLater)
            deferred.push_back(std::move(work));
        else
            work();
    }
    // Runs what was deferred, in order, as the event loop would.
    void RunDeferred()
    {
        // Each item leaves the queue before it runs, so work that defers more work appends safely
        // and the loop still reaches it.
        while (!deferred.empty()) {
            auto work = std::move(deferred.front());
            deferred.pop_front();
            work();
        }
    }

    // Scripted replies.
    bool dialogAnswersOk = false;
    // Runs inside every message dialog, as its event loop would receive what the server sends.
    std::function<void()> whileDialogOpen;
    // Deferred work waits for RunDeferred instead of running at once.
    bool deferLater = false;
    std::deque<std::function<void()>> deferred;
    bool connectSucceeds = true;
    std::deque<TLoginAnswer> logins;
    QString serverName = QStringLiteral("talv-server");

    // Recorded calls.
    QList<Dialog> dialogs;
    QStringList loginOffered;
    QStringList connected;
    QStringList calls;
    QString caption;
    int endedNow = 0;
    int quits = 0;
};
