#include "ScreenRecorder.h"

#include "ScreenFileName.h"
#include "ScreenRecText.h"

#include <QDir>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kIoBufferSize = 64 * 1024;

QString FfmpegText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace

struct TScreenRecorder::Impl
{
    int fd = -1;
    int ioErrno = 0; // the errno of the first failed write or seek
    int64_t bytes = 0;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* video = nullptr;
    AVStream* notes = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;

    static int Write(void* opaque, uint8_t* data, int size)
    {
        auto* self = static_cast<Impl*>(opaque);
        int done = 0;
        while (done < size) {
            const ssize_t n = ::write(self->fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                self->ioErrno = n < 0 ? errno : ENOSPC;
                return AVERROR(self->ioErrno);
            }
            done += int(n);
        }
        self->bytes = std::max<int64_t>(self->bytes, ::lseek(self->fd, 0, SEEK_CUR));
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<Impl*>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat st
            {
            };
            return ::fstat(self->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(self->fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }

    ~Impl()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format)
            avformat_free_context(format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (fd >= 0)
            ::close(fd);
    }
};

bool PrepareScreenDirectory(const QString& directory, QString* error)
{
    const QByteArray path = QFile::encodeName(directory);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        // The parents are the program's data folder; they take the usual permissions.
        if (!QDir().mkpath(directory) || ::mkdir(path.constData(), 0700) != 0) {
            if (errno != EEXIST) {
                if (error)
                    *error = QStringLiteral("%1: %2").arg(directory, QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
        }
    }
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1: not a directory").arg(directory);
        return false;
    }
    // Screens are personal data: a folder of ours that others could read is closed to them.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), 0700);
    return true;
}

TScreenRecorder::TScreenRecorder(QString directory, TScreenRecordingInfo info)
    : TScreenRecorder(std::move(directory), std::move(info), Options{})
{
}

TScreenRecorder::TScreenRecorder(QString directory, TScreenRecordingInfo info, Options options)
    : m_directory(std::move(directory)), m_info(std::move(info)), m_options(options)
{
    m_options.Rate = std::clamp(m_options.Rate, 1, kMaxRate);
    m_options.KeyFrameInterval = std::max(1, m_options.KeyFrameInterval);
    if (!m_directory.isEmpty() && !m_directory.endsWith(u'/'))
        m_directory += u'/';
    TScreenFileName name;
    name.OperatorNumber = m_info.OperatorNumber;
    name.StartUtcMs = m_info.StartUtcMs;
    name.Workstation = m_info.Workstation;
    m_path = m_directory + name.FileName();
}

TScreenRecorder::~TScreenRecorder()
{
    Close(m_hasLast ? std::max(m_last.TimeMs, m_info.StartUtcMs + std::max<int64_t>(m_lastPts, 0)) : m_info.StartUtcMs);
}

bool TScreenRecorder::IsOpen() const
{
    return m_impl && m_impl->headerWritten && !m_closed && !m_failed;
}

int64_t TScreenRecorder::BytesWritten() const
{
    return m_impl ? m_impl->bytes : 0;
}

int64_t TScreenRecorder::Pts(int64_t utcMs) const
{
    return std::max<int64_t>(0, utcMs - m_info.StartUtcMs);
}

bool TScreenRecorder::Fail(const QString& what, int ffmpegError)
{
    m_failed = true;
    const int io = m_impl ? m_impl->ioErrno : 0;
    m_diskFull = io == ENOSPC || io == EDQUOT || ffmpegError == AVERROR(ENOSPC);
    const QString why = io ? QString::fromLocal8Bit(std::strerror(io)) : FfmpegText(ffmpegError);
    m_error = QStringLiteral("%1: %2: %3").arg(m_path, what, why);
    return false;
}

bool TScreenRecorder::Open()
{
    if (m_impl)
        return IsOpen();
    m_impl = std::make_unique<Impl>();
    Impl& d = *m_impl;
    const QByteArray path = QFile::encodeName(m_path);
    d.fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (d.fd < 0) {
        d.ioErrno = errno;
        return Fail(QStringLiteral("create"), AVERROR(errno));
    }
    int rc = avformat_alloc_output_context2(&d.format, nullptr, "matroska", nullptr);
    if (rc < 0)
        return Fail(QStringLiteral("container"), rc);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    d.io = avio_alloc_context(buffer, kIoBufferSize, 1, &d, nullptr, &Impl::Write, &Impl::Seek);
    if (!d.io) {
        av_free(buffer);
        return Fail(QStringLiteral("output"), AVERROR(ENOMEM));
    }
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_FLUSH_PACKETS;

    auto set = [&](const char* key, const QString& value) {
        av_dict_set(&d.format->metadata, key, value.toUtf8().constData(), 0);
    };
    // creation_time becomes the file's DateUTC; the tags keep the start to the millisecond and
    // who was recorded, by whom.
    set("creation_time", ScreenIsoTime(m_info.StartUtcMs));
    set(screentag::kStartUtc, ScreenIsoTime(m_info.StartUtcMs));
    set(screentag::kStartMs, QString::number(m_info.StartUtcMs));
    set(screentag::kOperator, QString::number(m_info.OperatorNumber));
    set(screentag::kOperatorName, m_info.OperatorName);
    set(screentag::kWorkstation, QString::number(m_info.Workstation));
    set(screentag::kConsole, QString::number(m_info.ConsoleWorkstation));
    set(screentag::kRate, QString::number(m_options.Rate));
    set("title", QStringLiteral("%1 %2 (%3), %4")
                     .arg(m_info.Workstation)
                     .arg(m_info.OperatorNumber)
                     .arg(m_info.OperatorName, ScreenIsoTime(m_info.StartUtcMs)));
    return true; // the codec and the header wait for the first picture, which gives the size
}

namespace {

struct CodecChoice
{
    AVCodecID id;
    const char* name;
    AVPixelFormat format;
};

CodecChoice ChoiceFor(TScreenCodec codec)
{
    switch (codec) {
    case TScreenCodec::Ffv1:
        return {AV_CODEC_ID_FFV1, nullptr, AV_PIX_FMT_BGR0};
    case TScreenCodec::Vp9Lossless:
        return {AV_CODEC_ID_VP9, "libvpx-vp9", AV_PIX_FMT_GBRP};
    case TScreenCodec::Zmbv:
        break;
    }
    return {AV_CODEC_ID_ZMBV, nullptr, AV_PIX_FMT_PAL8};
}

// The picture into the encoder's frame, cropped or padded with index 0 to the frame's size.
void FillFrame(AVFrame* out, const TScreenFrame& in)
{
    const int w = std::min(out->width, in.Width);
    const int h = std::min(out->height, in.Height);
    const auto* src = reinterpret_cast<const uint8_t*>(in.Indexes.constData());
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = 0xff000000u | (in.Palette[size_t(i)] & 0xffffff);
    switch (AVPixelFormat(out->format)) {
    case AV_PIX_FMT_PAL8:
        for (int y = 0; y < out->height; ++y) {
            uint8_t* row = out->data[0] + ptrdiff_t(y) * out->linesize[0];
            std::memset(row, 0, size_t(out->width));
            if (y < h)
                std::memcpy(row, src + ptrdiff_t(y) * in.Width, size_t(w));
        }
        std::memcpy(out->data[1], palette, sizeof palette);
        break;
    case AV_PIX_FMT_BGR0:
        for (int y = 0; y < out->height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(out->data[0] + ptrdiff_t(y) * out->linesize[0]);
            for (int x = 0; x < out->width; ++x)
                row[x] = (y < h && x < w) ? palette[src[ptrdiff_t(y) * in.Width + x]] : palette[0];
        }
        break;
    default: // GBRP
        for (int y = 0; y < out->height; ++y) {
            uint8_t* g = out->data[0] + ptrdiff_t(y) * out->linesize[0];
            uint8_t* b = out->data[1] + ptrdiff_t(y) * out->linesize[1];
            uint8_t* r = out->data[2] + ptrdiff_t(y) * out->linesize[2];
            for (int x = 0; x < out->width; ++x) {
                const uint32_t c = (y < h && x < w) ? palette[src[ptrdiff_t(y) * in.Width + x]] : palette[0];
                r[x] = uint8_t(c >> 16);
                g[x] = uint8_t(c >> 8);
                b[x] = uint8_t(c);
            }
        }
        break;
    }
}

} // namespace

bool TScreenRecorder::WritePicture(const TScreenFrame& frame, int64_t utcMs)
{
    Impl& d = *m_impl;
    if (!d.headerWritten) {
        const CodecChoice choice = ChoiceFor(m_options.Codec);
        const AVCodec* codec =
            choice.name ? avcodec_find_encoder_by_name(choice.name) : avcodec_find_encoder(choice.id);
        if (!codec)
            return Fail(QStringLiteral("no encoder"), AVERROR_ENCODER_NOT_FOUND);
        d.codec = avcodec_alloc_context3(codec);
        d.codec->width = frame.Width;
        d.codec->height = frame.Height;
        d.codec->pix_fmt = choice.format;
        d.codec->time_base = AVRational{1, 1000};
        d.codec->framerate = AVRational{m_options.Rate, 1};
        d.codec->gop_size = m_options.KeyFrameInterval;
        d.codec->keyint_min = m_options.KeyFrameInterval;
        if (m_options.Codec == TScreenCodec::Zmbv) {
            d.codec->compression_level = m_options.CompressionLevel;
            if (m_options.MotionRange >= 0)
                d.codec->me_range = m_options.MotionRange;
        }
        d.codec->thread_count = 1;
        if (d.format->oformat->flags & AVFMT_GLOBALHEADER)
            d.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (m_options.Codec == TScreenCodec::Vp9Lossless) {
            av_opt_set_int(d.codec->priv_data, "lossless", 1, 0);
            av_opt_set(d.codec->priv_data, "deadline", "realtime", 0);
            av_opt_set_int(d.codec->priv_data, "cpu-used", 8, 0);
            av_opt_set_int(d.codec->priv_data, "lag-in-frames", 0, 0);
        }
        if (m_options.Codec == TScreenCodec::Ffv1) {
            av_opt_set_int(d.codec->priv_data, "level", 3, 0);
            av_opt_set_int(d.codec->priv_data, "slicecrc", 1, 0);
        }
        int rc = avcodec_open2(d.codec, codec, nullptr);
        if (rc < 0)
            return Fail(QStringLiteral("encoder"), rc);
        d.video = avformat_new_stream(d.format, nullptr);
        avcodec_parameters_from_context(d.video->codecpar, d.codec);
        d.video->time_base = AVRational{1, 1000};
        // The gaps of the link, as subtitles a player shows over the held picture.
        d.notes = avformat_new_stream(d.format, nullptr);
        d.notes->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        d.notes->codecpar->codec_id = AV_CODEC_ID_SUBRIP;
        d.notes->time_base = AVRational{1, 1000};
        av_dict_set(&d.notes->metadata, "title", "gaps", 0);
        AVDictionary* muxerOptions = nullptr;
        av_dict_set_int(&muxerOptions, "cluster_time_limit", kFlushIntervalMs, 0);
        rc = avformat_write_header(d.format, &muxerOptions);
        av_dict_free(&muxerOptions);
        if (rc < 0)
            return Fail(QStringLiteral("header"), rc);
        d.headerWritten = true;
        d.frame = av_frame_alloc();
        d.packet = av_packet_alloc();
        d.frame->format = choice.format;
        d.frame->width = frame.Width;
        d.frame->height = frame.Height;
        rc = av_frame_get_buffer(d.frame, 0);
        if (rc < 0)
            return Fail(QStringLiteral("frame"), rc);
    }
    if ((frame.Width != d.frame->width || frame.Height != d.frame->height) && !m_sizeWarned)
        m_sizeWarned = true; // a resized screen is kept within the first size
    int rc = av_frame_make_writable(d.frame);
    if (rc < 0)
        return Fail(QStringLiteral("frame"), rc);
    FillFrame(d.frame, frame);
    const int64_t pts = std::max(Pts(utcMs), m_lastPts + 1);
    d.frame->pts = pts;
    rc = avcodec_send_frame(d.codec, d.frame);
    if (rc < 0)
        return Fail(QStringLiteral("encode"), rc);
    while ((rc = avcodec_receive_packet(d.codec, d.packet)) == 0) {
        av_packet_rescale_ts(d.packet, d.codec->time_base, d.video->time_base);
        d.packet->stream_index = d.video->index;
        rc = av_write_frame(d.format, d.packet);
        av_packet_unref(d.packet);
        if (rc < 0 || d.ioErrno)
            return Fail(QStringLiteral("write"), rc);
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        return Fail(QStringLiteral("encode"), rc);
    m_lastPts = pts;
    m_last = frame;
    m_last.TimeMs = utcMs;
    m_hasLast = true;
    ++m_pictures;
    m_dirty = true;
    return true;
}

bool TScreenRecorder::WritePending(int64_t nowUtcMs)
{
    if (!m_hasPending)
        return true;
    const int64_t interval = 1000 / m_options.Rate;
    const int64_t turn = m_hasLast ? m_info.StartUtcMs + m_lastPts + interval : m_info.StartUtcMs;
    if (nowUtcMs < turn)
        return true;
    m_hasPending = false;
    return WritePicture(m_pending, std::max(m_pending.TimeMs, turn));
}

bool TScreenRecorder::Offer(const TScreenFrame& frame)
{
    if (!m_impl || m_failed || m_closed || !frame.IsValid())
        return !m_failed;
    if (m_hasLast && frame.SamePicture(m_last)) {
        m_hasPending = false; // the screen went back to what was written
    } else {
        m_pending = frame;
        m_hasPending = true;
    }
    return Tick(frame.TimeMs);
}

bool TScreenRecorder::Tick(int64_t nowUtcMs)
{
    if (!m_impl || m_failed || m_closed)
        return !m_failed;
    if (!WritePending(nowUtcMs))
        return false;
    if (m_dirty && nowUtcMs - m_lastFlushMs >= kFlushIntervalMs)
        return Flush(nowUtcMs);
    return true;
}

bool TScreenRecorder::Flush(int64_t nowUtcMs)
{
    Impl& d = *m_impl;
    m_lastFlushMs = nowUtcMs;
    if (!d.headerWritten)
        return true;
    m_dirty = false;
    // Closes the cluster being built, so a reader finds every picture so far.
    int rc = av_write_frame(d.format, nullptr);
    avio_flush(d.format->pb);
    if (rc < 0 || d.io->error < 0 || d.ioErrno)
        return Fail(QStringLiteral("write"), rc < 0 ? rc : d.io->error);
    if (::fdatasync(d.fd) != 0) {
        d.ioErrno = errno;
        return Fail(QStringLiteral("sync"), AVERROR(errno));
    }
    return true;
}

void TScreenRecorder::LinkLost(int64_t utcMs)
{
    if (m_gapStartMs < 0)
        m_gapStartMs = utcMs;
}

void TScreenRecorder::LinkRestored(int64_t utcMs)
{
    if (m_gapStartMs < 0)
        return;
    const int64_t from = m_gapStartMs;
    m_gapStartMs = -1;
    WriteGap(from, utcMs);
}

bool TScreenRecorder::WriteGap(int64_t fromUtcMs, int64_t toUtcMs)
{
    if (!m_impl || m_failed || m_closed || toUtcMs <= fromUtcMs)
        return !m_failed;
    Gap gap{Pts(fromUtcMs), Pts(toUtcMs)};
    m_gaps.push_back(gap);
    Impl& d = *m_impl;
    if (!d.headerWritten)
        return true; // no picture yet: nothing held, the gap is only in Gaps()
    const QByteArray text = ScreenRecText(330).toUtf8();
    AVPacket* p = av_packet_alloc();
    av_new_packet(p, int(text.size()));
    std::memcpy(p->data, text.constData(), size_t(text.size()));
    // Never before a picture already written: the file's blocks stay in time order.
    p->pts = p->dts = std::max(gap.FromMs, m_lastPts);
    p->duration = std::max<int64_t>(1, gap.ToMs - p->pts);
    p->stream_index = d.notes->index;
    p->flags |= AV_PKT_FLAG_KEY;
    const int rc = av_write_frame(d.format, p);
    av_packet_free(&p);
    if (rc < 0 || d.ioErrno)
        return Fail(QStringLiteral("write"), rc);
    m_lastPts = std::max(m_lastPts, gap.FromMs);
    m_dirty = true;
    return true;
}

bool TScreenRecorder::Close(int64_t endUtcMs)
{
    if (m_closed || !m_impl) {
        m_closed = true;
        return !m_failed;
    }
    if (!m_failed) {
        WritePending(INT64_MAX);
        if (m_gapStartMs >= 0) {
            WriteGap(m_gapStartMs, endUtcMs);
            m_gapStartMs = -1;
        }
        // The last picture again at the end, so the file lasts as long as the recording did.
        if (!m_failed && m_hasLast && Pts(endUtcMs) > m_lastPts)
            WritePicture(TScreenFrame(m_last), endUtcMs);
    }
    Impl& d = *m_impl;
    if (!m_failed && d.headerWritten) {
        int rc = avcodec_send_frame(d.codec, nullptr);
        while (rc >= 0 && (rc = avcodec_receive_packet(d.codec, d.packet)) == 0) {
            av_packet_rescale_ts(d.packet, d.codec->time_base, d.video->time_base);
            d.packet->stream_index = d.video->index;
            rc = av_write_frame(d.format, d.packet);
            av_packet_unref(d.packet);
        }
        rc = av_write_trailer(d.format);
        avio_flush(d.format->pb);
        if (rc < 0 || d.io->error < 0 || d.ioErrno)
            Fail(QStringLiteral("close"), rc < 0 ? rc : d.io->error);
        else if (::fdatasync(d.fd) != 0) {
            d.ioErrno = errno;
            Fail(QStringLiteral("sync"), AVERROR(errno));
        }
    }
    m_closed = true;
    const bool ok = !m_failed;
    // A period that never got a picture leaves no file behind; a file that was there before (the
    // creation refused) is someone else's.
    const bool empty = d.fd >= 0 && !d.headerWritten;
    m_impl.reset();
    if (empty)
        QFile::remove(m_path);
    return ok;
}
