#pragma once

#include <cstdint>

// The switch's headset adapter takes its gains as 16-bit codes of four 4-bit digits, d0 in the
// lowest bits. A digit's bits 0-2 hold an exponent k and bit 3 a sign; the digit stands for
// +-2^-k, and a code for d0 * (1 + d1 * (1 + d2 * (1 + d3))). The microphone's code carries its
// linear gain minus 1, the telephone's its linear gain.

double DbToGain(double db);
// 20 * log10(|gain|); a gain of 0 reads as -40 dB.
double GainToDb(double gain);

// The digit nearest to y: k = round(-log2 |y|), 7 for 0 or whenever k falls outside 0..7.
uint8_t GainDigit(double y);
double GainDigitValue(uint8_t digit);

uint16_t EncodeGain(double gain);
double DecodeGain(uint16_t code);

// The codes for a slider's whole decibels and back, rounded to the nearest decibel (halves to
// the even one).
uint16_t MicrophoneCode(int32_t db);
uint16_t TelephoneCode(int32_t db);
int32_t MicrophoneDb(uint16_t code);
int32_t TelephoneDb(uint16_t code);
