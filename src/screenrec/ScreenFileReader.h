#pragma once

#include "ScreenRecordingInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A picture read back from a screen file: 32-bit words 0xffRRGGBB, rows top-down, Width words a
// row (what QImage::Format_RGB32 takes as it is).
struct TScreenFilePicture
{
    int32_t Width = 0;
    int32_t Height = 0;
    int64_t PositionMs = 0; // from the recording's start: when this picture appeared
    QByteArray Rgb32;
    bool InGap = false; // the link was down at the position asked: the picture is the one held
};

// Reads a screen file: its span, its gaps and the picture at a position. Opening scans the file
// once (the pictures' times and key frames), so a file that was never closed (a crash, a power
// cut, a full disk) is read up to its last complete picture, and Damaged() says so.
//
// Blocking and not thread-safe: the archive opens it and asks it for pictures on a thread of its
// own (see TScreenPictureWorker), never on the window's.
class TScreenFileReader
{
public:
    TScreenFileReader();
    ~TScreenFileReader();
    TScreenFileReader(const TScreenFileReader&) = delete;
    TScreenFileReader& operator=(const TScreenFileReader&) = delete;

    // The file's name is bytes: path is passed to the system as QFile::encodeName gives it.
    bool Open(const QString& path);
    // Why Open failed, or what is wrong with a damaged file.
    QString Error() const { return m_error; }
    bool IsOpen() const;
    // The file ends before it was closed or holds something unreadable; what comes before is shown.
    bool Damaged() const { return m_damaged; }

    TScreenRecordingInfo Info() const { return m_info; }
    // The recording's start (UTC, ms since 1970) from the file's metadata, else from its name.
    int64_t StartUtcMs() const { return m_info.StartUtcMs; }
    // From the start to the last picture's time (ms).
    int64_t DurationMs() const { return m_durationMs; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int64_t PictureCount() const { return int64_t(m_pictures.size()); }
    // The times of the pictures, ms from the start.
    std::vector<int64_t> PictureTimes() const;
    struct Gap
    {
        int64_t FromMs = 0;
        int64_t ToMs = 0;
    };
    const std::vector<Gap>& Gaps() const { return m_gaps; }

    // The picture shown at positionMs from the start: the last one that appeared at or before it
    // (before the first picture: the first one). Seeks to the nearest earlier key frame and
    // decodes forward, or goes on from the picture decoded last when that is on the way.
    std::optional<TScreenFilePicture> PictureAt(int64_t positionMs);

private:
    struct Entry
    {
        int64_t Pts = 0;
        bool Key = false;
    };
    struct Impl;
    bool Fail(const QString& why);
    bool Scan();
    bool SeekTo(size_t keyIndex);
    bool DecodeUpTo(size_t index);
    void Convert();

    std::unique_ptr<Impl> m_impl;
    QString m_error;
    bool m_damaged = false;
    TScreenRecordingInfo m_info;
    int64_t m_durationMs = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<Entry> m_pictures;
    std::vector<Gap> m_gaps;
    // The decoder's state: the picture it decoded last and the next the demuxer gives.
    int64_t m_decoded = -1;
    int64_t m_next = -1;
    std::optional<TScreenFilePicture> m_cache;
};
