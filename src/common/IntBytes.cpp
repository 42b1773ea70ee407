/*
 * Converts between a 32-bit integer and its four-byte form: 300 (0x12C) becomes 2C 01 00 00.
 */
#include "IntBytes.h"

QByteArray IntBytes(int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    const char bytes[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
    return QByteArray(bytes, 4);
}

int32_t ReadIntBytes(QByteArrayView bytes, qsizetype offset)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
