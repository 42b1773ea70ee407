// The fallback decoder for recordings that are no plain telephone WAV file.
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

class TMemorySource : public TAudioSource
{
public:
    TMemorySource(std::vector<int16_t> samples, int rate, int channels)
        : m_samples(std::move(samples)), m_rate(rate), m_channels(channels)
    {
    }
    int SampleRate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    int64_t Frames() const override { return int64_t(m_samples.size()) / m_channels; }
    int64_t FramePosition() const override { return m_position; }
    void Seek(int64_t frame) override { m_position = std::clamp<int64_t>(frame, 0, Frames()); }
    int64_t Read(int16_t* out, int64_t frames) override
    {
        frames = std::min(frames, Frames() - m_position);
        if (frames <= 0)
            return 0;
        std::memcpy(out, m_samples.data() + m_position * m_channels, size_t(frames * m_channels) * sizeof(int16_t));
        m_position += frames;
        return frames;
    }

private:
    std::vector<int16_t> m_samples;
    int m_rate;
    int m_channels;
    int64_t m_position = 0;
};

// Frees whatever was made, however far the opening got.
struct TDecoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    ~TDecoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

} // namespace

std::unique_ptr<TAudioSource> OpenWithFfmpeg(const QByteArray& nativePath)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    TDecoder d;
    // "file:" keeps a name with a colon from being taken for another protocol.
    const QByteArray url = "file:" + nativePath;
    if (avformat_open_input(&d.format, url.constData(), nullptr, nullptr) < 0)
        return nullptr;
    if (avformat_find_stream_info(d.format, nullptr) < 0)
        return nullptr;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return nullptr;
    d.codec = avcodec_alloc_context3(codec);
    if (!d.codec || avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(d.codec, codec, nullptr) < 0)
        return nullptr;
    const int rate = d.codec->sample_rate;
    const int inChannels = d.codec->ch_layout.nb_channels;
    if (rate < 1000 || rate > 384000 || inChannels < 1)
        return nullptr;
    const int channels = std::min(inChannels, 2);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    if (swr_alloc_set_opts2(&d.swr, &outLayout, AV_SAMPLE_FMT_S16, rate, &d.codec->ch_layout, d.codec->sample_fmt,
                            rate, 0, nullptr) < 0 ||
        swr_init(d.swr) < 0)
        return nullptr;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame)
        return nullptr;
    std::vector<int16_t> samples;
    bool tooLong = false;
    auto drain = [&] {
        while (!tooLong && avcodec_receive_frame(d.codec, d.frame) == 0) {
            const int room = swr_get_out_samples(d.swr, d.frame->nb_samples);
            if (room > 0) {
                const size_t at = samples.size();
                if (int64_t(at + size_t(room) * channels) * 2 > kMaxDecodedBytes) {
                    tooLong = true;
                    break;
                }
                samples.resize(at + size_t(room) * size_t(channels));
                auto* out = reinterpret_cast<uint8_t*>(samples.data() + at);
                const int n = swr_convert(d.swr, &out, room, const_cast<const uint8_t**>(d.frame->extended_data),
                                          d.frame->nb_samples);
                samples.resize(at + size_t(std::max(n, 0)) * size_t(channels));
            }
            av_frame_unref(d.frame);
        }
    };
    while (!tooLong && av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index == stream && avcodec_send_packet(d.codec, d.packet) >= 0)
            drain();
        av_packet_unref(d.packet);
    }
    avcodec_send_packet(d.codec, nullptr);
    drain();
    if (samples.empty())
        return nullptr;
    return std::make_unique<TMemorySource>(std::move(samples), rate, channels);
}

} // namespace audio
