#include "ScreenFrame.h"

#include <cstring>

bool TScreenFrame::IsValid() const
{
    if (Width <= 0 || Height <= 0 || Width > kMaxScreenFrameSide || Height > kMaxScreenFrameSide)
        return false;
    return int64_t(Indexes.size()) == int64_t(Width) * int64_t(Height);
}

bool TScreenFrame::SamePicture(const TScreenFrame& other) const
{
    if (Width != other.Width || Height != other.Height || Indexes.size() != other.Indexes.size())
        return false;
    for (size_t i = 0; i < Palette.size(); ++i)
        if ((Palette[i] & 0xffffff) != (other.Palette[i] & 0xffffff))
            return false;
    return std::memcmp(Indexes.constData(), other.Indexes.constData(), size_t(Indexes.size())) == 0;
}
