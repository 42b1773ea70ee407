#include "ScreenPictureWorker.h"

TScreenPictureWorker::TScreenPictureWorker(OpenedEvent opened, PictureEvent picture)
    : m_opened(std::move(opened)), m_picture(std::move(picture)), m_thread([this] { Run(); })
{
}

TScreenPictureWorker::~TScreenPictureWorker()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void TScreenPictureWorker::Open(const QString& path)
{
    {
        std::lock_guard lock(m_lock);
        m_openPath = path;
        m_position.reset(); // a position in the file before means nothing in this one
    }
    m_wake.notify_one();
}

void TScreenPictureWorker::Request(int64_t positionMs)
{
    {
        std::lock_guard lock(m_lock);
        m_position = positionMs;
    }
    m_wake.notify_one();
}

void TScreenPictureWorker::Run()
{
    for (;;) {
        std::optional<QString> path;
        std::optional<int64_t> position;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [&] { return m_stop || m_openPath || m_position; });
            if (m_stop)
                return;
            path.swap(m_openPath);
            if (!path)
                position.swap(m_position);
        }
        if (path) {
            Opened o;
            o.Ok = m_reader.Open(*path);
            o.Damaged = m_reader.Damaged();
            o.Error = m_reader.Error();
            o.Info = m_reader.Info();
            o.DurationMs = m_reader.DurationMs();
            o.Gaps = m_reader.Gaps();
            if (m_opened)
                m_opened(o);
            continue;
        }
        const std::optional<TScreenFilePicture> picture = m_reader.PictureAt(*position);
        if (m_picture)
            m_picture(*position, picture);
    }
}
