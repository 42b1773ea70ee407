// The screen link's strip reader and bitmap decoder over bytes from a peer. The first byte
// chooses: even, a stream of strips (each as a 16-bit little-endian length and its bytes) fed to
// the assembler through the receiver's pacing, every finished image decoded; odd, one bitmap file
// straight to the decoder.
#include "ScreenBitmap.h"
#include "StripPacer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

std::optional<screen::TScreenPicture> Decode(QByteArrayView file)
{
    screen::TDecodeResult decoded = screen::DecodeBitmapFile(file);
    if (!decoded.Picture)
        return std::nullopt;
    screen::TScreenPicture& p = *decoded.Picture;
    if (p.Bits.size() != qsizetype(p.BytesPerLine * p.Height))
        __builtin_trap();
    return decoded.Picture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool strips = (data[0] & 1) == 0;
    ++data;
    --size;
    if (!strips) {
        // An exact-size copy, so a read past the end is caught.
        std::vector<char> file(data, data + size);
        if (auto p = Decode(QByteArrayView(file.data(), qsizetype(file.size()))))
            screen::MakeGrey(*p);
        return 0;
    }
    screen::TStripAssembler assembler;
    // As the receiver paces them: a strip a millisecond, images at most one per 33 ms decoded,
    // those between copied aside and the newest decoded in its turn.
    screen::TStripPacer pacer(33333);
    int64_t nowUs = 0;
    auto assemble = [&](QByteArrayView strip) {
        if (assembler.AddStrip(strip) == screen::TStripAssembler::Result::ImageComplete) {
            // The picture drawn strip by strip must be the one the whole file decodes to.
            const QByteArray bitmap = assembler.Bitmap();
            std::optional<screen::TScreenPicture> drawn = assembler.TakePicture();
            std::optional<screen::TScreenPicture> decoded = Decode(bitmap);
            if (!drawn || !decoded || drawn->Bits != decoded->Bits || drawn->ColorTable != decoded->ColorTable)
                __builtin_trap();
            screen::MakeGrey(*drawn);
        }
    };
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(size_t(data[at]) | size_t(data[at + 1]) << 8, size - at - 2);
        std::vector<char> strip(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        nowUs += 1000;
        for (const QByteArrayView held : pacer.TakeDue(nowUs))
            assemble(held);
        const QByteArrayView view(strip.data(), qsizetype(strip.size()));
        if (pacer.Offer(view, nowUs) == screen::TStripPacer::Action::Decode)
            assemble(view);
    }
    for (const QByteArrayView held : pacer.TakeDue(nowUs + 1000000))
        assemble(held);
    return 0;
}
