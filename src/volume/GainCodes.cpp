#include "GainCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kDigits = 4;
constexpr int kMaxExponent = 7;
constexpr uint8_t kSignBit = 0x08;
constexpr uint8_t kExponentBits = 0x07;
constexpr double kSilenceDb = -40.0;

// Decibels are whole numbers on the sliders; a gain far below the adapter's range reads as the
// most negative whole number rather than overflowing.
int32_t RoundDb(double db)
{
    const double r = std::nearbyint(db);
    if (!(r >= double(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (r > double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(r);
}

} // namespace

double DbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

double GainToDb(double gain)
{
    if (gain == 0.0)
        return kSilenceDb;
    return 20.0 * std::log10(std::fabs(gain));
}

uint8_t GainDigit(double y)
{
    int k = kMaxExponent;
    if (y != 0.0) {
        const double e = std::nearbyint(-std::log2(std::fabs(y)));
        k = (e >= 0.0 && e <= double(kMaxExponent)) ? int(e) : kMaxExponent;
    }
    return uint8_t(k | (y < 0.0 ? kSignBit : 0));
}

double GainDigitValue(uint8_t digit)
{
    const double v = std::ldexp(1.0, -int(digit & kExponentBits));
    return (digit & kSignBit) ? -v : v;
}

uint16_t EncodeGain(double gain)
{
    double r = gain;
    unsigned code = 0;
    for (int i = 0; i < kDigits; ++i) {
        const uint8_t digit = GainDigit(std::min(r, 1.0));
        code |= unsigned(digit) << (4 * i);
        r = r / GainDigitValue(digit) - 1.0;
    }
    return uint16_t(code);
}

double DecodeGain(uint16_t code)
{
    double g = 0.0;
    // From the innermost factor outwards: d0 * (1 + d1 * (1 + d2 * (1 + d3))).
    for (int i = kDigits - 1; i >= 0; --i) {
        const double v = GainDigitValue(uint8_t((code >> (4 * i)) & 0x0F));
        g = i == kDigits - 1 ? v : v * (1.0 + g);
    }
    return g;
}

uint16_t MicrophoneCode(int32_t db)
{
    return EncodeGain(DbToGain(db) - 1.0);
}

uint16_t TelephoneCode(int32_t db)
{
    return EncodeGain(DbToGain(db));
}

int32_t MicrophoneDb(uint16_t code)
{
    return RoundDb(GainToDb(DecodeGain(code) + 1.0));
}

int32_t TelephoneDb(uint16_t code)
{
    return RoundDb(GainToDb(DecodeGain(code)));
}
