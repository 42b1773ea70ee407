#pragma once

#include <QString>

#include <cstdint>

// What a screen file says about its recording, in its name and in its metadata.
struct TScreenRecordingInfo
{
    int32_t OperatorNumber = -1;
    QString OperatorName;
    int32_t Workstation = -1;        // the recorded workstation
    int32_t ConsoleWorkstation = -1; // this console's own workstation, which recorded it
    int64_t StartUtcMs = 0;          // milliseconds since 1970
};

// The file's own tags (Matroska SimpleTags), besides the container's creation_time.
namespace screentag {
constexpr const char* kStartUtc = "ZOL_START_UTC"; // 2027-01-02T13:20:58.123Z
constexpr const char* kStartMs = "ZOL_START_MS";   // milliseconds since 1970, decimal
constexpr const char* kOperator = "ZOL_OPERATOR";
constexpr const char* kOperatorName = "ZOL_OPERATOR_NAME";
constexpr const char* kWorkstation = "ZOL_WORKSTATION";
constexpr const char* kConsole = "ZOL_CONSOLE";
constexpr const char* kRate = "ZOL_RATE";
} // namespace screentag

// The codecs a screen file may be written with; the recorder uses Zmbv, the others are kept for
// the benchmark that compares them.
enum class TScreenCodec { Zmbv, Ffv1, Vp9Lossless };
