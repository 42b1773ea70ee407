#pragma once

#include "ScreenFileReader.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// A screen file read on a thread of its own, for a window: Open and Request return at once, and
// the answers come to the callbacks on the worker's thread (a window posts them to its own).
// Requests that pile up while one is decoded are replaced by the newest: playback asks every
// 100 ms and only the latest position matters.
class TScreenPictureWorker
{
public:
    struct Opened
    {
        bool Ok = false;
        bool Damaged = false;
        QString Error; // why it failed, or what is wrong with a damaged file
        TScreenRecordingInfo Info;
        int64_t DurationMs = 0;
        std::vector<TScreenFileReader::Gap> Gaps;
    };
    using OpenedEvent = std::function<void(const Opened&)>;
    // The position asked for and the picture shown there (nothing: none to show).
    using PictureEvent = std::function<void(int64_t positionMs, const std::optional<TScreenFilePicture>&)>;

    TScreenPictureWorker(OpenedEvent opened, PictureEvent picture);
    // Waits for the picture being decoded, if any; no callback comes after it returns.
    ~TScreenPictureWorker();
    TScreenPictureWorker(const TScreenPictureWorker&) = delete;
    TScreenPictureWorker& operator=(const TScreenPictureWorker&) = delete;

    void Open(const QString& path);
    void Request(int64_t positionMs);

private:
    void Run();

    OpenedEvent m_opened;
    PictureEvent m_picture;
    std::mutex m_lock; // guards the requests and m_stop
    std::condition_variable m_wake;
    std::optional<QString> m_openPath;
    std::optional<int64_t> m_position;
    bool m_stop = false;
    TScreenFileReader m_reader; // the worker thread's own
    std::thread m_thread;
};
