#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

// What the archive window needs of a media player, so the play queue can be driven by a fake in
// tests. Times are milliseconds. Notify is always delivered later from the event loop, never
// from inside a call, as a posted message would be: once when a file plays to its end, and once
// when Stop interrupts a file that was playing or paused.
class TArchivePlayer : public QObject
{
    Q_OBJECT
public:
    enum class State { NotReady, Stopped, Playing, Paused };

    using QObject::QObject;

    // Loads a file, positioned at its start; false when it cannot be opened (nothing is loaded).
    // The file is opened by nativePath, the bytes its directory gave; fullPath is for showing.
    virtual bool Open(const QString& fullPath, const QByteArray& nativePath) = 0;
    virtual void Close() = 0;
    virtual QString FileName() const = 0;      // empty when nothing is loaded
    virtual QByteArray NativeName() const = 0; // empty when nothing is loaded
    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    virtual State GetState() const = 0;
    virtual void Play() = 0; // from the current position; resumes when paused
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Seek(int64_t position) = 0;
    // Listening speed, the pitch kept: 1 is as recorded. Applies to the loaded file and the next.
    virtual void SetTempo(double tempo) { (void)tempo; }

signals:
    void Notify();
    // Something the supervisor must be told (no sound server, the sound server lost), delivered
    // later like Notify. A loss leaves the player paused where the sound stopped.
    void Problem(const QString& text);
};
