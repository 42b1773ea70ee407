#pragma once

#include "ScreenFrame.h"
#include "ScreenRecordingInfo.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One recorded period of one workstation's screen, written as a Matroska file.
//
// Pictures are written only when the screen changed, at most Rate a second, each with its own
// time (variable frame rate, milliseconds from the recording's start). A change that comes
// sooner than its turn waits and is written when its turn comes (by a later picture or Tick), so
// the last state of the screen is never lost. While the link is down no picture comes and a
// player holds the last one; the gap is written as a subtitle over it, which players show and the
// reader lists.
//
// Durability: the file is flushed to the disk (cluster closed, data synced) at most
// kFlushIntervalMs after a picture, so a kill or power cut loses at most that much; Close (and the
// destructor) writes the index and the duration. A write that fails (a full disk) makes the
// recorder Failed: it writes nothing more, and Close only releases it.
//
// Not thread-safe: one thread calls it.
class TScreenRecorder
{
public:
    static constexpr int kDefaultRate = 2;
    static constexpr int kMaxRate = 5;
    static constexpr int64_t kFlushIntervalMs = 2000;
    // A key frame at least every this many pictures written, so that finding the picture at a
    // position decodes at most this many.
    static constexpr int kKeyFrameInterval = 60;
    static constexpr int kZmbvLevel = 6;
    static constexpr int kZmbvMotionRange = 2;

    struct Options
    {
        int Rate = kDefaultRate; // clamped to 1 .. kMaxRate
        TScreenCodec Codec = TScreenCodec::Zmbv;
        int KeyFrameInterval = kKeyFrameInterval;
        // ZMBV's zlib level and block search in pixels (-1: the codec's own, 9 and 8). Measured on
        // terminals and office windows: level 6 with a search of 2 takes a fifth of the default's
        // processor time for files a third larger.
        int CompressionLevel = kZmbvLevel;
        int MotionRange = kZmbvMotionRange;
    };

    TScreenRecorder(QString directory, TScreenRecordingInfo info, Options options);
    TScreenRecorder(QString directory, TScreenRecordingInfo info);
    ~TScreenRecorder();
    TScreenRecorder(const TScreenRecorder&) = delete;
    TScreenRecorder& operator=(const TScreenRecorder&) = delete;

    // Creates the file (0600, never over an existing one) and writes its header. False with
    // Error() set when it cannot.
    bool Open();
    // A picture of the screen; its TimeMs must be set. False once the recorder has failed.
    bool Offer(const TScreenFrame& frame);
    // The clock's tick: writes a waiting picture whose turn has come and flushes when due.
    bool Tick(int64_t nowUtcMs);
    void LinkLost(int64_t utcMs);
    void LinkRestored(int64_t utcMs);
    // Holds the last picture to endUtcMs, closes a gap still open, writes the index; idempotent.
    bool Close(int64_t endUtcMs);

    const QString& FilePath() const { return m_path; }
    const TScreenRecordingInfo& Info() const { return m_info; }
    bool IsOpen() const;
    bool Failed() const { return m_failed; }
    // The last write failed for want of space.
    bool DiskFull() const { return m_diskFull; }
    QString Error() const { return m_error; }
    int64_t PicturesWritten() const { return m_pictures; }
    int64_t BytesWritten() const;
    int64_t LastFlushUtcMs() const { return m_lastFlushMs; }
    struct Gap
    {
        int64_t FromMs = 0; // from the start
        int64_t ToMs = 0;
    };
    const std::vector<Gap>& Gaps() const { return m_gaps; }

private:
    struct Impl;
    bool WritePicture(const TScreenFrame& frame, int64_t utcMs);
    bool WritePending(int64_t nowUtcMs);
    bool WriteGap(int64_t fromUtcMs, int64_t toUtcMs);
    bool Flush(int64_t nowUtcMs);
    bool Fail(const QString& what, int ffmpegError);
    int64_t Pts(int64_t utcMs) const;

    QString m_directory;
    TScreenRecordingInfo m_info;
    Options m_options;
    QString m_path;
    std::unique_ptr<Impl> m_impl;

    bool m_failed = false;
    bool m_diskFull = false;
    bool m_closed = false;
    QString m_error;
    int64_t m_pictures = 0;
    int64_t m_lastPts = -1;
    int64_t m_lastFlushMs = 0;
    bool m_dirty = false;
    TScreenFrame m_last;
    bool m_hasLast = false;
    TScreenFrame m_pending;
    bool m_hasPending = false;
    bool m_sizeWarned = false;
    int64_t m_gapStartMs = -1; // UTC, -1: the link is up
    std::vector<Gap> m_gaps;
};

// Makes the directory for screen files (0700) and tightens an existing one of ours to 0700.
bool PrepareScreenDirectory(const QString& directory, QString* error);
