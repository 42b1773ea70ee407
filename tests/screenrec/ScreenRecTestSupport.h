#pragma once

#include "ScreenFileReader.h"
#include "ScreenFrame.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

// 14.03.2026 09:30:15.123 UTC.
constexpr int64_t kStart = 1773480615123;

// A desktop-like picture: a few colour bands and a text-like pattern that depends on seed, with a
// palette of its own per seed (so palette changes are recorded too when paletteSeed differs).
TScreenFrame MakeFrame(int width, int height, int seed, int64_t timeMs, int paletteSeed = 0);
// Pixels of random noise (they do not compress).
TScreenFrame NoiseFrame(int width, int height, uint32_t seed, int64_t timeMs);

// The picture read back equals what was sent, pixel by pixel (the first difference otherwise).
std::string CompareRgb(const TScreenFrame& sent, const TScreenFilePicture& read);

// What libavformat itself says of a file: duration (ms; -1 none) and a format tag.
int64_t ContainerDurationMs(const QString& path);
QString ContainerTag(const QString& path, const char* key);
