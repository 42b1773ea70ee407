/*
 * Imitates a player without sound: calls only change the state, the position and the length, and
 * most leave a line in the journal. Close() brings it to NotReady, where Play(), Pause() and
 * Stop() do nothing. Signals go out through the event queue, so a caller gets its return value
 * first and a test must process events to see them.
 */
#include "FakePlayer.h"

#include "WaveName.h"

#include <sys/stat.h>

bool TFakePlayer::Open(const QString& fullPath, const QByteArray& nativePath)
{
    Close();
    if (!NoOutput.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { emit Problem(NoOutput); }, Qt::QueuedConnection);
        return false;
    }
    struct stat st
    {
    };
    // Close() has already run, so a failed open leaves no earlier file loaded.
    if (Unopenable.contains(BaseNameOf(fullPath)) || ::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    m_file = fullPath;
    m_native = nativePath;
    m_length = DefaultLength;
    m_position = 0;
    m_state = State::Stopped;
    Journal << QStringLiteral("open ") + BaseNameOf(fullPath);
    return true;
}

void TFakePlayer::Close()
{
    m_file.clear();
    m_native.clear();
    m_length = 0;
    m_position = 0;
    m_state = State::NotReady;
}

void TFakePlayer::Play()
{
    if (m_state == State::NotReady)
        return;
    m_state = State::Playing;
    Journal << QStringLiteral("play ") + BaseNameOf(m_file);
}

void TFakePlayer::Pause()
{
    if (m_state != State::Playing)
        return;
    m_state = State::Paused;
    Journal << QStringLiteral("pause");
}

void TFakePlayer::Stop()
{
    if (m_state == State::NotReady)
        return;
    const State before = m_state;
    m_state = State::Stopped;
    m_position = 0;
    Journal << QStringLiteral("stop");
    // Stopping what is already stopped is journalled but sends no notification.
    if (before == State::Playing || before == State::Paused)
        PostNotify();
}

void TFakePlayer::Seek(int64_t position)
{
    m_position = position;
    Journal << QStringLiteral("seek %1").arg(position);
}

void TFakePlayer::Finish()
{
    m_state = State::Stopped;
    // The position stays at the end, unlike after Stop(), which returns it to 0.
    m_position = m_length;
    PostNotify();
}

void TFakePlayer::Lose(const QString& text)
{
    // The position is kept, so playing can go on from there.
    m_state = State::Paused;
    Journal << QStringLiteral("lost");
    QMetaObject::invokeMethod(
        this, [this, text] { emit Problem(text); }, Qt::QueuedConnection);
}

void TFakePlayer::PostNotify()
{
    QMetaObject::invokeMethod(this, &TArchivePlayer::Notify, Qt::QueuedConnection);
}
