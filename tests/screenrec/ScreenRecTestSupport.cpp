/*
 * Builds synthetic palette frames and checks what a recording gives back. Frames depend only on
 * their arguments, so a test can rebuild the one it sent. CompareRgb expands that frame through
 * its palette to match the decoded picture, while the container functions ask libavformat
 * directly, each opening and closing its own context.
 */
#include "ScreenRecTestSupport.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

#include <random>

TScreenFrame MakeFrame(int width, int height, int seed, int64_t timeMs, int paletteSeed)
{
    TScreenFrame f;
    f.Width = width;
    f.Height = height;
    f.TimeMs = timeMs;
    for (int i = 0; i < 256; ++i)
        f.Palette[size_t(i)] = uint32_t((i * 0x010305 + paletteSeed * 0x1f2f3f) & 0xffffff);
    f.Indexes.resize(qsizetype(width) * height);
    auto* p = reinterpret_cast<uint8_t*>(f.Indexes.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Indexes 1 to 4: at height 100, rows 0-24 give 1 and rows 75-99 give 4.
            uint8_t v = uint8_t(y * 4 / std::max(1, height) + 1); // bands
            // Every third 8-row strip gets text, and seed moves it: seed 0 starts at row 0, seed 1
            // at row 16.
            if ((y / 8 + seed) % 3 == 0 && ((x * 7 + y * 3 + seed * 13) % 11) < 4 && x > width / 8)
                v = uint8_t(200 + (seed % 50)); // lines of "text"
            p[ptrdiff_t(y) * width + x] = v;
        }
    return f;
}

TScreenFrame NoiseFrame(int width, int height, uint32_t seed, int64_t timeMs)
{
    TScreenFrame f = MakeFrame(width, height, 0, timeMs);
    std::mt19937 rng(seed);
    for (char& c : f.Indexes)
        c = char(rng());
    return f;
}

std::string CompareRgb(const TScreenFrame& sent, const TScreenFilePicture& read)
{
    if (read.Width != sent.Width || read.Height != sent.Height)
        return "size " + std::to_string(read.Width) + "x" + std::to_string(read.Height);
    const auto* idx = reinterpret_cast<const uint8_t*>(sent.Indexes.constData());
    const auto* rgb = reinterpret_cast<const uint32_t*>(read.Rgb32.constData());
    for (qsizetype i = 0; i < sent.Indexes.size(); ++i) {
        // Palette entries carry no alpha, so it is set to opaque before whole pixels are compared.
        const uint32_t want = 0xff000000u | (sent.Palette[idx[i]] & 0xffffff);
        if (rgb[i] != want) {
            char text[128];
            std::snprintf(text, sizeof text, "pixel %lld: %08x, sent %08x", (long long)i, rgb[i], want);
            return text;
        }
    }
    return {};
}

int64_t ContainerDurationMs(const QString& path)
{
    AVFormatContext* f = nullptr;
    // On failure libavformat frees the context itself, so nothing is left to close.
    if (avformat_open_input(&f, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(f, nullptr);
    // Container durations are in microseconds.
    const int64_t d = f->duration == AV_NOPTS_VALUE ? -1 : f->duration / 1000;
    avformat_close_input(&f);
    return d;
}

QString ContainerTag(const QString& path, const char* key)
{
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return {};
    const AVDictionaryEntry* e = av_dict_get(f->metadata, key, nullptr, 0);
    // The entry belongs to the context, so its text is copied before closing.
    const QString value = e ? QString::fromUtf8(e->value) : QString();
    avformat_close_input(&f);
    return value;
}
