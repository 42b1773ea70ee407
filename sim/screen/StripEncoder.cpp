#include "StripEncoder.h"

#include <algorithm>
#include <cstring>

namespace talvscreen {

namespace {

constexpr size_t kHeaderBytes = 48;

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

size_t rowStride(int width, int bits)
{
    return (size_t(width) * size_t(bits) + 31) / 32 * 4;
}

void encodeRow(const uint8_t* row, int width, std::vector<uint8_t>& out)
{
    int i = 0;
    while (i < width) {
        int run = 1;
        while (i + run < width && run < 255 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.push_back(uint8_t(run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        // Literal bytes up to the next run of three.
        int n = 0;
        while (i + n < width && n < 255) {
            const int at = i + n;
            if (at + 2 < width && row[at] == row[at + 1] && row[at] == row[at + 2])
                break;
            ++n;
        }
        if (n >= 3) {
            out.push_back(0);
            out.push_back(uint8_t(n));
            out.insert(out.end(), row + i, row + i + n);
            if (n & 1)
                out.push_back(0);
        } else {
            for (int k = 0; k < n; ++k) {
                out.push_back(1);
                out.push_back(row[i + k]);
            }
        }
        i += n;
    }
}

} // namespace

const std::vector<uint32_t>& Palette332()
{
    static const std::vector<uint32_t> palette = [] {
        std::vector<uint32_t> p(256);
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
            p[i] = ((r * 255 / 7) << 16) | ((g * 255 / 7) << 8) | (b * 255 / 3);
        }
        return p;
    }();
    return palette;
}

uint8_t Index332(uint32_t rgb)
{
    const uint32_t r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    // Nearest level on each axis.
    return uint8_t((((r * 7 + 127) / 255) << 5) | (((g * 7 + 127) / 255) << 2) | ((b * 3 + 127) / 255));
}

void EncodeRle8(const std::vector<const uint8_t*>& rows, int width, std::vector<uint8_t>& out)
{
    for (const uint8_t* row : rows) {
        encodeRow(row, width, out);
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
}

EncodeResult EncodeStrips(const Frame& frame, StripFormat format, uint32_t frameNumber)
{
    EncodeResult result;
    if (frame.width < 1 || frame.height < 1 || !frame.pixels || frame.width > 8192 || frame.height > 16384) {
        result.error = "malformed frame";
        return result;
    }
    const bool indexed = frame.kind == Frame::Kind::Indexed;
    if (indexed && (frame.palette.empty() || frame.palette.size() > 256)) {
        result.error = "indexed frame without a palette of 1 to 256 colours";
        return result;
    }
    const int width = frame.width;
    const int stripRows = (frame.height + kStrips - 1) / kStrips;
    const int paddedRows = stripRows * kStrips;
    const bool eightBit = format != StripFormat::Rgb24;
    const std::vector<uint32_t>& palette = !eightBit ? std::vector<uint32_t>() : indexed ? frame.palette : Palette332();
    const int bits = eightBit ? 8 : 24;

    // One row of output pixels for picture row y (black below the picture).
    std::vector<uint8_t> black(rowStride(width, 24), 0);
    std::vector<std::vector<uint8_t>> converted;
    auto row8 = [&](int y) -> const uint8_t* {
        if (y >= frame.height)
            return black.data();
        const uint8_t* src = frame.pixels + ptrdiff_t(y) * frame.stride;
        if (indexed)
            return src;
        return converted[size_t(y)].data();
    };
    if (eightBit && !indexed) {
        converted.resize(size_t(frame.height));
        for (int y = 0; y < frame.height; ++y) {
            converted[size_t(y)].resize(size_t(width));
            const uint8_t* src = frame.pixels + ptrdiff_t(y) * frame.stride;
            for (int x = 0; x < width; ++x) {
                uint32_t v;
                std::memcpy(&v, src + 4 * x, 4);
                converted[size_t(y)][size_t(x)] = Index332(v);
            }
        }
    }

    std::vector<uint8_t> data;
    std::vector<int> rows;
    std::vector<const uint8_t*> rowPtrs;
    std::vector<uint8_t> rgbRow(rowStride(width, 24));
    for (int s = 0; s < kStrips; ++s) {
        data.clear();
        rows.clear();
        // Stored bottom-up: stored row k of the whole picture is picture row paddedRows-1-k.
        for (int k = s * stripRows; k < (s + 1) * stripRows; ++k)
            rows.push_back(paddedRows - 1 - k);
        if (format == StripFormat::Rle8) {
            rowPtrs.clear();
            for (const int y : rows)
                rowPtrs.push_back(row8(y));
            EncodeRle8(rowPtrs, width, data);
        } else if (format == StripFormat::Raw8) {
            const size_t stride = rowStride(width, 8);
            for (const int y : rows) {
                const uint8_t* src = row8(y);
                data.insert(data.end(), src, src + width);
                data.resize(data.size() + stride - size_t(width), 0);
            }
        } else {
            for (const int y : rows) {
                std::fill(rgbRow.begin(), rgbRow.end(), 0);
                if (y < frame.height) {
                    const uint8_t* src = frame.pixels + ptrdiff_t(y) * frame.stride;
                    for (int x = 0; x < width; ++x) {
                        uint32_t v;
                        if (indexed)
                            v = src[x] < frame.palette.size() ? frame.palette[src[x]] : 0;
                        else
                            std::memcpy(&v, src + 4 * x, 4);
                        rgbRow[size_t(3 * x)] = uint8_t(v);
                        rgbRow[size_t(3 * x + 1)] = uint8_t(v >> 8);
                        rgbRow[size_t(3 * x + 2)] = uint8_t(v >> 16);
                    }
                }
                data.insert(data.end(), rgbRow.begin(), rgbRow.end());
            }
        }
        const size_t total = kHeaderBytes + 4 * palette.size() + data.size();
        if (total > kMaxStripMessage) {
            result.strips.clear();
            result.error = "strip " + std::to_string(s) + " needs " + std::to_string(total) + " bytes, more than " +
                           std::to_string(kMaxStripMessage);
            return result;
        }
        std::vector<uint8_t> m(total, 0);
        put32(&m[0], frameNumber);
        put32(&m[4], uint32_t(s));
        uint8_t* h = &m[8];
        put32(h, 40);
        put32(h + 4, uint32_t(width));
        put32(h + 8, uint32_t(stripRows));
        put16(h + 12, 1);
        put16(h + 14, uint16_t(bits));
        put32(h + 16, format == StripFormat::Rle8 ? 1 : 0);
        put32(h + 20, uint32_t(data.size()));
        put32(h + 24, 3780); // 96 dots per inch
        put32(h + 28, 3780);
        put32(h + 32, uint32_t(palette.size()));
        put32(h + 36, 0);
        for (size_t i = 0; i < palette.size(); ++i)
            put32(&m[kHeaderBytes + 4 * i], palette[i] & 0x00ffffffu);
        std::memcpy(&m[kHeaderBytes + 4 * palette.size()], data.data(), data.size());
        result.strips.push_back(std::move(m));
    }
    return result;
}

} // namespace talvscreen
