#pragma once

#include "AnalysisMaterial.h"

#include <functional>
#include <vector>

// Calls with their truth, for measuring the voice activity detection: speech at two levels,
// silences of known length, line noise, the exchange's tones and a burst of hiss.
struct TLabelledCall
{
    const char* Name;
    std::function<bool(TAnalysisMaterial&)> Make; // false when a tool failed
};

std::vector<TLabelledCall> LabelledCalls();
