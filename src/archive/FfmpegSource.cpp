// The decoder for recordings that are no plain telephone WAV file (MP3 or GSM inside a WAV, G.722
// and the like): decoded as they are read, so any length costs the same memory and opening reads
// only the header.
#include "AudioSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace audio {
namespace {

class TFfmpegSource : public TAudioSource
{
public:
    ~TFfmpegSource() override
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        swr_free(&m_swr);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }

    bool Open(const QByteArray& nativePath);

    int SampleRate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    int64_t Frames() const override { return m_frames; }
    int64_t FramePosition() const override { return m_position; }

    int64_t Read(int16_t* out, int64_t frames) override
    {
        int64_t given = 0;
        while (given < frames) {
            if (m_pendingAt >= PendingFrames() && !Decode())
                break;
            const int64_t n = std::min(frames - given, PendingFrames() - m_pendingAt);
            std::memcpy(out + given * m_channels, m_pending.data() + m_pendingAt * m_channels,
                        size_t(n * m_channels) * sizeof(int16_t));
            m_pendingAt += n;
            given += n;
        }
        m_position += given;
        return given;
    }

    void Seek(int64_t frame) override
    {
        frame = std::clamp<int64_t>(frame, 0, m_frames);
        const AVStream* st = m_format->streams[m_stream];
        const int64_t ts = av_rescale_q(frame, AVRational{1, m_rate}, st->time_base) +
                           (st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time);
        if (av_seek_frame(m_format, m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) < 0)
            return;
        avcodec_flush_buffers(m_codec);
        swr_init(m_swr);
        m_pending.clear();
        m_pendingAt = 0;
        m_ended = false;
        m_skipTo = frame;
        m_position = frame;
        m_decodedAt = -1;
    }

private:
    int64_t PendingFrames() const { return int64_t(m_pending.size()) / m_channels; }

    // The next decoded frame into m_pending; false at the end of the stream. After a seek the
    // samples before the place sought are dropped, so the position is exact to the sample.
    bool Decode()
    {
        m_pending.clear();
        m_pendingAt = 0;
        while (!m_ended) {
            const int got = avcodec_receive_frame(m_codec, m_frame);
            if (got == 0) {
                Convert();
                av_frame_unref(m_frame);
                if (!m_pending.empty())
                    return true;
                continue;
            }
            if (got == AVERROR_EOF) {
                m_ended = true;
                break;
            }
            // More input is needed.
            int read = 0;
            while ((read = av_read_frame(m_format, m_packet)) >= 0 && m_packet->stream_index != m_stream)
                av_packet_unref(m_packet);
            if (read < 0) {
                avcodec_send_packet(m_codec, nullptr);
                continue;
            }
            avcodec_send_packet(m_codec, m_packet); // a damaged packet is skipped
            av_packet_unref(m_packet);
        }
        return false;
    }

    void Convert()
    {
        // The converter was set up for the stream's format as opened; a damaged or hostile file
        // may decode frames of another format, channel count or rate, which it would read out of
        // bounds: such frames are dropped.
        if (m_frame->format != m_inFormat || m_frame->ch_layout.nb_channels != m_inChannels ||
            (m_frame->sample_rate != 0 && m_frame->sample_rate != m_rate) || m_frame->nb_samples <= 0 ||
            !m_frame->extended_data)
            return;
        const int room = swr_get_out_samples(m_swr, m_frame->nb_samples);
        if (room <= 0)
            return;
        // Where this frame starts in the recording: from its time stamp after a seek, else
        // right after the previous one.
        int64_t at = m_decodedAt;
        const AVStream* st = m_format->streams[m_stream];
        if (at < 0 && m_frame->pts != AV_NOPTS_VALUE)
            at = av_rescale_q(m_frame->pts - (st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time), st->time_base,
                              AVRational{1, m_rate});
        if (at < 0)
            at = m_skipTo;
        m_pending.resize(size_t(room) * size_t(m_channels));
        auto* out = reinterpret_cast<uint8_t*>(m_pending.data());
        const int n =
            swr_convert(m_swr, &out, room, const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
        m_pending.resize(size_t(std::max(n, 0)) * size_t(m_channels));
        m_decodedAt = at + std::max(n, 0);
        if (m_skipTo > at) {
            const int64_t drop = std::min<int64_t>(m_skipTo - at, PendingFrames());
            m_pendingAt = drop;
        }
        if (m_decodedAt >= m_skipTo)
            m_skipTo = 0;
        if (m_pendingAt >= PendingFrames())
            m_pending.clear();
        else if (m_pendingAt > 0) {
            m_pending.erase(m_pending.begin(), m_pending.begin() + m_pendingAt * m_channels);
            m_pendingAt = 0;
        }
    }

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_swr = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    int m_inFormat = -1;  // the decoder's sample format the converter reads
    int m_inChannels = 0;
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_frames = 0;
    int64_t m_position = 0;
    std::vector<int16_t> m_pending;
    int64_t m_pendingAt = 0;
    int64_t m_decodedAt = 0; // the recording's frame after the last decoded one; -1 after a seek
    int64_t m_skipTo = 0;    // frames before this one are dropped (after a seek)
    bool m_ended = false;
};

bool TFfmpegSource::Open(const QByteArray& nativePath)
{
    // "file:" keeps a name with a colon from being taken for another protocol.
    const QByteArray url = "file:" + nativePath;
    if (avformat_open_input(&m_format, url.constData(), nullptr, nullptr) < 0)
        return false;
    if (avformat_find_stream_info(m_format, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream < 0 || !codec)
        return false;
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec || avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0 ||
        avcodec_open2(m_codec, codec, nullptr) < 0)
        return false;
    m_rate = m_codec->sample_rate;
    const int inChannels = m_codec->ch_layout.nb_channels;
    if (m_rate < 1000 || m_rate > 384000 || inChannels < 1)
        return false;
    m_channels = std::min(inChannels, 2);
    m_inFormat = m_codec->sample_fmt;
    m_inChannels = inChannels;
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, m_channels);
    if (swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, m_rate, &m_codec->ch_layout, m_codec->sample_fmt,
                            m_rate, 0, nullptr) < 0 ||
        swr_init(m_swr) < 0)
        return false;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame)
        return false;
    // The length from the container (a WAV file's "fact" count or its size and bit rate).
    const AVStream* st = m_format->streams[m_stream];
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        m_frames = av_rescale_q(st->duration, st->time_base, AVRational{1, m_rate});
    else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        m_frames = av_rescale(m_format->duration, m_rate, AV_TIME_BASE);
    // A stream that tells no length is measured by reading its packets once (no decoding).
    if (m_frames <= 0) {
        int64_t end = 0;
        while (av_read_frame(m_format, m_packet) >= 0) {
            if (m_packet->stream_index == m_stream && m_packet->pts != AV_NOPTS_VALUE)
                end = std::max(end, m_packet->pts + m_packet->duration);
            av_packet_unref(m_packet);
        }
        m_frames = av_rescale_q(end, st->time_base, AVRational{1, m_rate});
        if (av_seek_frame(m_format, m_stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
    }
    // Something must decode: a file whose first frame fails is no recording.
    return m_frames > 0 && Decode();
}

} // namespace

std::unique_ptr<TAudioSource> OpenWithFfmpeg(const QByteArray& nativePath)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    auto source = std::make_unique<TFfmpegSource>();
    if (!source->Open(nativePath))
        return nullptr;
    return source;
}

} // namespace audio
