/*
 * Plays one recording at a time through Qt Multimedia, while the state, length and end mark that
 * callers see are kept here. Calls change that state first and then drive the Qt player, so its
 * signal handlers can tell a natural end (state still Playing) from a requested stop. An end, an
 * error or a Stop during playback is announced by a queued Notify; Close announces nothing. Play
 * and Seek do nothing until Open has succeeded.
 */
#include "MediaArchivePlayer.h"

#include "WaveHeader.h"
#include "uLog.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

void TMediaArchivePlayer::SelectBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

TMediaArchivePlayer::TMediaArchivePlayer(QObject* parent) : TArchivePlayer(parent) {}

// The multimedia objects are made with the first file, so a window that never plays costs nothing.
void TMediaArchivePlayer::CreatePlayer()
{
    if (m_player)
        return;
    SelectBackend();
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && m_state == State::Playing) {
            m_state = State::Stopped;
            m_atEnd = true;
            PostNotify();
        }
    });
    // A file the backend cannot play, or an output that goes away, ends the playback like its end.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
        // The end mark stays unset here, so after an error Position still follows the player
        // instead of jumping to the full length.
        if (error == QMediaPlayer::NoError)
            return;
        if (m_state == State::Playing || m_state == State::Paused) {
            m_state = State::Stopped;
            PostNotify();
        }
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        // An end can arrive both as EndOfMedia and as StoppedState. The first sets Stopped, the
        // second then fails this check, and so Notify is posted once.
        if (s == QMediaPlayer::StoppedState && m_state == State::Playing) {
            m_state = State::Stopped;
            m_atEnd = true;
            PostNotify();
        }
    });
}

TMediaArchivePlayer::~TMediaArchivePlayer()
{
    if (!m_player)
        return;
    // Disconnected first, so that stopping cannot call back into an object being destroyed.
    m_player->disconnect(this);
    m_player->stop();
}

void TMediaArchivePlayer::PostNotify()
{
    // Queued, so listeners run from the event loop and may open the next file without re-entering
    // a signal of the Qt player.
    QMetaObject::invokeMethod(this, &TArchivePlayer::Notify, Qt::QueuedConnection);
}

bool TMediaArchivePlayer::Open(const QString& fullPath)
{
    // Closing first means every failure below leaves the player NotReady, with no file name and
    // length 0.
    Close();
    const QFileInfo info(fullPath);
    if (!info.isFile() || !info.isReadable())
        return false;
    const std::optional<int64_t> length = wavheader::FileDurationMs(fullPath);
    if (!length)
        return false;
    // Without any audio output there is nothing to play on (and the backend's renderer would
    // write into a sink that does not exist): the file counts as one that cannot be opened.
    SelectBackend();
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        static bool logged = false;
        // Logged once per run; without a log the flag stays false, so a later Open tries again.
        if (!logged && UniLog()) {
            UniLog()->Write(QStringLiteral("Archive: no audio output, recordings cannot be played"));
            logged = true;
        }
        return false;
    }
    CreatePlayer();
    m_file = fullPath;
    m_length = *length;
    m_state = State::Stopped;
    m_atEnd = false;
    m_player->setSource(QUrl::fromLocalFile(fullPath));
    return true;
}

void TMediaArchivePlayer::Close()
{
    const State before = m_state;
    // Set before stop(), so the state handler does not take the closing for an end.
    m_state = State::NotReady;
    if (m_player) {
        if (before == State::Playing || before == State::Paused)
            m_player->stop();
        m_player->setSource(QUrl());
    }
    m_file.clear();
    m_length = 0;
    m_atEnd = false;
}

int64_t TMediaArchivePlayer::Position() const
{
    if (m_atEnd || !m_player)
        return m_atEnd ? m_length : 0;
    // Capped at the header's length: with 5000 ms, a reported 5012 gives 5000.
    return std::min<int64_t>(m_player->position(), m_length);
}

void TMediaArchivePlayer::Play()
{
    if (m_state == State::NotReady)
        return;
    // After an end Position gives the full length, so playing again has to start from 0.
    if (m_atEnd) {
        m_atEnd = false;
        m_player->setPosition(0);
    }
    m_state = State::Playing;
    m_player->play();
}

void TMediaArchivePlayer::Pause()
{
    if (m_state != State::Playing)
        return;
    m_state = State::Paused;
    m_player->pause();
}

void TMediaArchivePlayer::Stop()
{
    const State before = m_state;
    if (before == State::NotReady)
        return;
    m_state = State::Stopped;
    m_player->stop();
    if (before == State::Playing || before == State::Paused)
        PostNotify();
}

void TMediaArchivePlayer::Seek(int64_t position)
{
    if (m_state == State::NotReady)
        return;
    // Clearing the mark lets Play go on from the sought position. With a length of 8000, a seek to
    // 9000 lands on 8000 and -500 on 0.
    m_atEnd = false;
    m_player->setPosition(std::clamp<int64_t>(position, 0, m_length));
}
