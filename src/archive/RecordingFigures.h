#pragma once

#include <cstdint>

// What one pass over a recording tells a supervisor before listening to it. Levels are against
// full scale of 16-bit samples; a recording of digital silence has a peak and a loudness of
// minus infinity.
struct TRecordingFigures
{
    double Seconds = 0;
    double SpeechSeconds = 0;
    double SpeechShare = 0;    // SpeechSeconds / Seconds, 0 for an empty recording
    double LongestSilence = 0; // seconds, leading and trailing silence included
    double LoudnessLufs = 0;   // EBU R128 integrated loudness
    double PeakDbfs = 0;       // the largest sample magnitude
    double ClippedShare = 0;   // samples at full scale among all samples of all channels
};
