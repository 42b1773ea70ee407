#include "ScreenLinkFrame.h"

#include <algorithm>
#include <cstring>

bool ScreenFrameFromPicture(const screen::TScreenPicture& p, int64_t timeMs, TScreenFrame& out)
{
    if (p.PixelFormat != screen::TScreenPicture::Format::Indexed8 || p.Width <= 0 || p.Height <= 0 ||
        p.Width > kMaxScreenFrameSide || p.Height > kMaxScreenFrameSide || p.BytesPerLine < p.Width ||
        p.Bits.size() < p.BytesPerLine * (p.Height - 1) + p.Width)
        return false;
    out.Width = p.Width;
    out.Height = p.Height;
    out.TimeMs = timeMs;
    out.Palette.fill(0);
    for (size_t i = 0; i < std::min<size_t>(256, p.ColorTable.size()); ++i)
        out.Palette[i] = p.ColorTable[i] & 0xffffff;
    out.Indexes.resize(qsizetype(p.Width) * p.Height);
    for (int y = 0; y < p.Height; ++y)
        std::memcpy(out.Indexes.data() + qsizetype(y) * p.Width, p.Bits.constData() + y * p.BytesPerLine,
                    size_t(p.Width));
    return true;
}
