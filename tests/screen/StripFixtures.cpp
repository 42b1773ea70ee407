#include "StripFixtures.h"

#include <QString>

namespace {
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (8 * i));
}
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x)
{
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}
} // namespace

std::vector<uint8_t> MakeStrip(const StripSpec& s)
{
    std::vector<uint8_t> m(48 + 4 * s.Palette.size());
    Put32(m, 0, 0x12345678);
    Put32(m, 4, uint32_t(s.Index));
    Put32(m, 8, s.HeaderSize);
    Put32(m, 12, uint32_t(s.Width));
    Put32(m, 16, uint32_t(s.Height));
    Put16(m, 20, s.Planes);
    Put16(m, 22, s.Bits);
    Put32(m, 24, s.Compression);
    Put32(m, 28, uint32_t(s.SizeImage < 0 ? int64_t(s.Pixels.size()) : s.SizeImage));
    Put32(m, 32, 2835);
    Put32(m, 36, 2835);
    Put32(m, 40, s.ClrUsed);
    Put32(m, 44, 0);
    for (size_t i = 0; i < s.Palette.size(); ++i)
        Put32(m, 48 + 4 * i, s.Palette[i]);
    m.insert(m.end(), s.Pixels.begin(), s.Pixels.end());
    return m;
}

std::vector<uint8_t> Raw8Pixels(int width, int rows, int index)
{
    const int stride = (width + 3) / 4 * 4;
    std::vector<uint8_t> p(size_t(stride * rows), 0);
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < width; ++x)
            p[size_t(r * stride + x)] = uint8_t((index * 7 + r * 3 + x) & 1);
    return p;
}

bool SamePixels(const QImage& a, const QImage& b, QString* where)
{
    if (a.size() != b.size()) {
        if (where)
            *where =
                QStringLiteral("size %1×%2 vs %3×%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
        return false;
    }
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            if ((x.pixel(c, r) & 0xffffff) != (y.pixel(c, r) & 0xffffff)) {
                if (where)
                    *where = QStringLiteral("pixel %1,%2: %3 vs %4")
                                 .arg(c)
                                 .arg(r)
                                 .arg(x.pixel(c, r) & 0xffffff, 6, 16, QChar(u'0'))
                                 .arg(y.pixel(c, r) & 0xffffff, 6, 16, QChar(u'0'));
                return false;
            }
    return true;
}
