/*
 * Reads a screen file through FFmpeg and gives the picture shown at a moment. Open checks the file
 * and lets Scan pass once over its packets, which builds the table of picture times, the gaps and
 * the length without decoding. PictureAt looks a moment up in that table, seeks to a key frame if
 * it must, decodes forward and converts the frame to 32-bit pixels. m_decoded and m_next tell
 * where the decoder stands and m_cache holds the converted picture, so these have to change
 * together.
 */
#include "ScreenFileReader.h"

#include "ScreenFileName.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace {
// Both limits apply: 8192 by 2048 is exactly the allowed number of pixels, 8192 by 2049 is
// refused. At four bytes a pixel the largest picture takes 64 MiB.
constexpr int kMaxSide = 8192;
constexpr int64_t kMaxPixels = int64_t(4096) * 4096;
} // namespace

// Owns the FFmpeg objects of one open file. The free functions used accept what was never
// allocated, so Open may give up at any step and leave the cleaning to the destructor.
struct TScreenFileReader::Impl
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    // Stream indexes, -1 until found. A file without a subtitle stream keeps notes at -1, which
    // matches no packet.
    int video = -1;
    int notes = -1;

    ~Impl()
    {
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// Defined here, where Impl is complete, because deleting it through its owning pointer needs the
// whole type.
TScreenFileReader::TScreenFileReader() = default;
TScreenFileReader::~TScreenFileReader() = default;

bool TScreenFileReader::IsOpen() const
{
    return m_impl && !m_pictures.empty();
}

// Closes the file and returns false for the caller to pass on. References to *m_impl are dead
// afterwards, so Open and Scan return at once. The message is kept for the owner.
bool TScreenFileReader::Fail(const QString& why)
{
    m_error = why;
    m_impl.reset();
    m_pictures.clear();
    return false;
}

std::vector<int64_t> TScreenFileReader::PictureTimes() const
{
    std::vector<int64_t> times;
    times.reserve(m_pictures.size());
    for (const Entry& e : m_pictures)
        times.push_back(e.Pts);
    return times;
}

namespace {

QString Tag(AVDictionary* metadata, const char* key)
{
    const AVDictionaryEntry* e = av_dict_get(metadata, key, nullptr, 0);
    return e ? QString::fromUtf8(e->value) : QString();
}

// A missing tag reads as an empty string, which is no number, so it gives the fallback just as a
// malformed one does.
int32_t TagNumber(AVDictionary* metadata, const char* key, int32_t otherwise)
{
    bool ok = false;
    const int32_t n = Tag(metadata, key).toInt(&ok);
    return ok ? n : otherwise;
}

} // namespace

bool TScreenFileReader::Open(const QString& path)
{
    // Replacing Impl closes a file opened before; the resets below keep its pictures, gaps and
    // decoder position from being taken for those of the new one.
    m_impl = std::make_unique<Impl>();
    m_pictures.clear();
    m_gaps.clear();
    m_damaged = false;
    m_error.clear();
    m_cache.reset();
    m_decoded = m_next = -1;
    Impl& d = *m_impl;
    const QByteArray native = QFile::encodeName(path);
    if (avformat_open_input(&d.format, native.constData(), nullptr, nullptr) < 0)
        return Fail(QStringLiteral("%1: not a readable screen file").arg(path));
    if (avformat_find_stream_info(d.format, nullptr) < 0)
        return Fail(QStringLiteral("%1: no streams").arg(path));
    // The first video stream holds the pictures and the first subtitle stream the gaps. The others
    // are discarded, so the demuxer need not deliver their packets.
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        const AVCodecParameters* par = d.format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && d.video < 0)
            d.video = int(i);
        else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE && d.notes < 0)
            d.notes = int(i);
        else
            d.format->streams[i]->discard = AVDISCARD_ALL;
    }
    if (d.video < 0)
        return Fail(QStringLiteral("%1: no pictures").arg(path));
    const AVCodecParameters* par = d.format->streams[d.video]->codecpar;
    // Only the codecs screen files are written with: a damaged or foreign file picks no other decoder.
    const bool known =
        par->codec_id == AV_CODEC_ID_ZMBV || par->codec_id == AV_CODEC_ID_FFV1 || par->codec_id == AV_CODEC_ID_VP9;
    // A codec not listed leaves the decoder null and is refused by the next check.
    const AVCodec* decoder = known ? avcodec_find_decoder(par->codec_id) : nullptr;
    // A picture's memory is bounded as the screen link's is: each side on its own, then their product.
    if (!decoder || par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide ||
        int64_t(par->width) * par->height > kMaxPixels)
        return Fail(QStringLiteral("%1: pictures in a form not known here").arg(path));
    d.codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(d.codec, par);
    // Decoding on several threads can hold frames back, while DecodeUpTo expects a frame right
    // after each packet it sends.
    d.codec->thread_count = 1;
    if (avcodec_open2(d.codec, decoder, nullptr) < 0)
        return Fail(QStringLiteral("%1: the pictures cannot be decoded").arg(path));
    m_width = par->width;
    m_height = par->height;
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();

    // Who and when: the file's tags, else its name.
    const std::optional<TScreenFileName> name = TScreenFileName::Parse(QFileInfo(path).fileName());
    // The tag wins over the name; with neither the start is 0.
    bool okStart = false;
    const qint64 start = Tag(d.format->metadata, screentag::kStartMs).toLongLong(&okStart);
    m_info.StartUtcMs = okStart ? start : (name ? name->StartUtcMs : 0);
    m_info.OperatorNumber = TagNumber(d.format->metadata, screentag::kOperator, name ? name->OperatorNumber : -1);
    m_info.Workstation = TagNumber(d.format->metadata, screentag::kWorkstation, name ? name->Workstation : -1);
    // The file name has no such field, so the fallback is -1.
    m_info.ConsoleWorkstation = TagNumber(d.format->metadata, screentag::kConsole, -1);
    m_info.OperatorName = Tag(d.format->metadata, screentag::kOperatorName);
    if (!Scan())
        return false;
    return true;
}

// Fills the picture table, the gaps and the duration in one pass. Damage alone does not fail the
// file: what could be read stays usable, and only a file without a picture to show is refused.
bool TScreenFileReader::Scan()
{
    Impl& d = *m_impl;
    const AVStream* video = d.format->streams[d.video];
    int rc = 0;
    int64_t last = -1;
    while ((rc = av_read_frame(d.format, d.packet)) >= 0) {
        if (d.packet->stream_index == d.video && d.packet->pts != AV_NOPTS_VALUE) {
            // Times are kept in whole milliseconds. DecodeUpTo rescales the same way and looks for
            // an equal time, so both must round alike.
            const int64_t pts = av_rescale_q(d.packet->pts, video->time_base, AVRational{1, 1000});
            // Pictures are written in time order; one out of order is damage and is left out.
            if (pts > last) {
                m_pictures.push_back({pts, (d.packet->flags & AV_PKT_FLAG_KEY) != 0});
                last = pts;
            }
        } else if (d.packet->stream_index == d.notes && d.packet->pts != AV_NOPTS_VALUE) {
            const AVStream* notes = d.format->streams[d.notes];
            const int64_t from = av_rescale_q(d.packet->pts, notes->time_base, AVRational{1, 1000});
            const int64_t length = av_rescale_q(d.packet->duration, notes->time_base, AVRational{1, 1000});
            // A negative length becomes 0, and such an empty gap contains no position.
            m_gaps.push_back({from, from + std::max<int64_t>(0, length)});
        }
        av_packet_unref(d.packet);
    }
    // Any end of reading other than the end of the file means that the rest could not be read.
    if (rc != AVERROR_EOF)
        m_damaged = true;
    // A file closed properly says how long it is (the duration written last, with the index);
    // of one that was not, the demuxer only guesses. A file cut after its closing still says,
    // but holds less than that.
    const bool declared = d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0 &&
                          d.format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    if (!declared)
        m_damaged = true;
    // Afterwards the table starts with a key frame, which the walk back in PictureAt relies on.
    while (!m_pictures.empty() && !m_pictures.front().Key)
        m_pictures.erase(m_pictures.begin()); // nothing before the first key frame can be shown
    if (m_pictures.empty())
        return Fail(QStringLiteral("the screen file holds no picture"));
    // The length reaches to the start of the last picture, or to the end of a gap that lies later.
    m_durationMs = m_pictures.back().Pts;
    for (const Gap& g : m_gaps)
        m_durationMs = std::max(m_durationMs, g.ToMs);
    // FFmpeg's duration is in microseconds, and 2 ms of difference are allowed: with 10000 ms
    // declared, content up to 9998 ms passes and 9997 ms counts as damaged.
    if (declared && m_durationMs + 2 < d.format->duration / 1000)
        m_damaged = true;
    // The text is set although the file opens, so a non-empty error does not by itself mean that
    // Open failed.
    if (m_damaged)
        m_error = QStringLiteral("the screen file was not closed properly; it is read up to %1 s")
                      .arg(double(m_durationMs) / 1000.0, 0, 'f', 1);
    return true;
}

// Moves the demuxer to the key frame or to a place before it. If the seek by time fails, reading
// starts again at the first byte, and DecodeUpTo then finds its way by the packet times.
bool TScreenFileReader::SeekTo(size_t keyIndex)
{
    Impl& d = *m_impl;
    const AVStream* video = d.format->streams[d.video];
    const int64_t ts = av_rescale_q(m_pictures[keyIndex].Pts, AVRational{1, 1000}, video->time_base);
    if (av_seek_frame(d.format, d.video, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(d.format, d.video, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) < 0)
        return false;
    // The decoder still holds pictures from before the jump, and the next ones must not build on
    // them.
    avcodec_flush_buffers(d.codec);
    m_decoded = -1;
    m_next = -1; // found by the times of the packets read
    return true;
}

// Decodes each known picture from the present place up to the wanted one, since a picture may
// build on those before it. Only the wanted one ends with true; after a false the decoder's place
// is uncertain and PictureAt forgets it.
bool TScreenFileReader::DecodeUpTo(size_t index)
{
    Impl& d = *m_impl;
    const AVStream* video = d.format->streams[d.video];
    const int64_t target = m_pictures[index].Pts;
    while (av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index != d.video || d.packet->pts == AV_NOPTS_VALUE) {
            av_packet_unref(d.packet);
            continue;
        }
        const int64_t pts = av_rescale_q(d.packet->pts, video->time_base, AVRational{1, 1000});
        // Finds the packet's entry in the table of Scan. A packet whose time is not there is
        // skipped, so m_decoded stays an index into that table.
        const auto at = std::lower_bound(m_pictures.begin(), m_pictures.end(), pts,
                                         [](const Entry& e, int64_t t) { return e.Pts < t; });
        const bool known = at != m_pictures.end() && at->Pts == pts;
        // After a seek the decoder needs a key frame to start from.
        if (!known || (m_decoded < 0 && !at->Key) || pts > target) {
            av_packet_unref(d.packet);
            // Packets come in time order, so once past the wanted time it will not turn up any
            // more.
            if (pts > target)
                return false;
            continue;
        }
        const int rc = avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
        if (rc < 0)
            return false;
        // One packet must give one frame here; a packet that gives none ends the attempt.
        if (avcodec_receive_frame(d.codec, d.frame) < 0)
            return false;
        // A frame can have another size than the stream's header said, so the limits are checked
        // again before Convert allocates by it.
        if (d.frame->width <= 0 || d.frame->height <= 0 || d.frame->width > kMaxSide || d.frame->height > kMaxSide ||
            int64_t(d.frame->width) * d.frame->height > kMaxPixels)
            return false;
        m_decoded = at - m_pictures.begin();
        m_next = m_decoded + 1;
        if (pts == target)
            return true;
    }
    return false;
}

// Turns the decoded frame into packed rows of opaque 32-bit pixels and makes it the cached
// picture. It needs a successful DecodeUpTo just before, as it reads the frame and m_decoded.
void TScreenFileReader::Convert()
{
    Impl& d = *m_impl;
    TScreenFilePicture picture;
    picture.Width = d.frame->width;
    picture.Height = d.frame->height;
    picture.PositionMs = m_pictures[size_t(m_decoded)].Pts;
    picture.Rgb32.resize(qsizetype(picture.Width) * picture.Height * 4);
    auto* out = reinterpret_cast<uint32_t*>(picture.Rgb32.data());
    if (d.frame->format == AV_PIX_FMT_PAL8) {
        // In a palette frame the first plane holds one index for each pixel and the second the
        // 32-bit colours: an index whose colour is 0x00ff0000 becomes 0xffff0000.
        const auto* palette = reinterpret_cast<const uint32_t*>(d.frame->data[1]);
        for (int y = 0; y < picture.Height; ++y) {
            // A row in the frame may be padded beyond its width, so the source steps by linesize
            // and the output by the width.
            const uint8_t* row = d.frame->data[0] + ptrdiff_t(y) * d.frame->linesize[0];
            uint32_t* o = out + ptrdiff_t(y) * picture.Width;
            for (int x = 0; x < picture.Width; ++x)
                o[x] = 0xff000000u | palette[row[x]];
        }
    } else {
        // The context is reused while size and format stay the same. Source and target have equal
        // sizes, so only the pixel format changes.
        d.scale =
            sws_getCachedContext(d.scale, d.frame->width, d.frame->height, AVPixelFormat(d.frame->format),
                                 picture.Width, picture.Height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out), nullptr, nullptr, nullptr};
        int strides[4] = {picture.Width * 4, 0, 0, 0};
        if (d.scale)
            sws_scale(d.scale, d.frame->data, d.frame->linesize, 0, d.frame->height, planes, strides);
        for (qsizetype i = 0; i < qsizetype(picture.Width) * picture.Height; ++i)
            out[i] |= 0xff000000u;
    }
    m_cache = std::move(picture);
}

// Gives the picture that was on the screen at the position: the last one that started at or before
// it. A position before the first picture gives the first, one past the end gives the last.
std::optional<TScreenFilePicture> TScreenFileReader::PictureAt(int64_t positionMs)
{
    if (!IsOpen())
        return std::nullopt;
    auto after = std::upper_bound(m_pictures.begin(), m_pictures.end(), positionMs,
                                  [](int64_t t, const Entry& e) { return t < e.Pts; });
    // With pictures at 0, 500 and 900, position 500 and position 899 both give index 1.
    const size_t index = after == m_pictures.begin() ? 0 : size_t(after - m_pictures.begin() - 1);
    if (!m_cache || m_decoded != int64_t(index)) {
        size_t key = index;
        // Ends at index 0 at the latest, which Scan made a key frame.
        while (key > 0 && !m_pictures[key].Key)
            --key;
        // Going on from the picture decoded last is cheaper than seeking when no key frame lies
        // between them.
        const bool onTheWay =
            m_decoded >= 0 && m_next == m_decoded + 1 && int64_t(key) <= m_decoded && m_decoded < int64_t(index);
        // With a key frame only at 0 and picture 4 decoded last, picture 7 is reached by reading
        // on, while picture 3 needs a seek back to 0.
        if (!onTheWay && !SeekTo(key))
            return std::nullopt;
        if (!DecodeUpTo(index)) {
            // The decoder may have stopped halfway, so its place and the cached picture are
            // dropped and the next request begins with a seek.
            m_cache.reset();
            m_decoded = m_next = -1;
            return std::nullopt;
        }
        Convert();
    }
    // Whether the moment lies in a gap depends on the position and not on the picture, so it is
    // set on a copy. The start of a gap belongs to it, its end does not.
    TScreenFilePicture result = *m_cache;
    result.InGap = std::any_of(m_gaps.begin(), m_gaps.end(),
                               [&](const Gap& g) { return positionMs >= g.FromMs && positionMs < g.ToMs; });
    return result;
}
