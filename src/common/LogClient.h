#pragma once

// The log server client, libLogClient.so: an optional shared library that forwards log lines to
// a central log server. The program looks up these three C exports; a library that lacks one of
// them is not used. Texts are zero-terminated UTF-8.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called once after loading with the [Debug] parameter and the number 500; the result says
// whether the client accepts lines.
typedef bool (*TLogClientInitialize)(const char* parameter, int32_t number);
// Called once when the log is released, before the library is unloaded.
typedef void (*TLogClientFinalize)(void);
// One line; timestamp is days since 30.12.1899 with the time of day as the fraction (0 for raw
// lines). Returns true when the client took the line, so it need not go to the file.
typedef bool (*TLogClientMessage)(double timestamp, const char* programFileName, const char* moduleFileName,
                                  const char* prefix, const char* text);

#ifdef __cplusplus
}
#endif

#define LOG_CLIENT_LIBRARY "libLogClient.so"
#define LOG_CLIENT_INITIALIZE "DLL_Initialize"
#define LOG_CLIENT_FINALIZE "DLL_Finalize"
#define LOG_CLIENT_MESSAGE "DLL_MessageToLogServer"
