// A log server client for the tests. DLL_Initialize receives the path of a record file; every
// call is appended to it as one line, so a test sees what the log handed over.
#include "LogClient.h"

#include <cstdio>
#include <string>

namespace {

std::string g_record;

void record(const std::string& line)
{
    if (FILE* f = std::fopen(g_record.c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) bool DLL_Initialize(const char* parameter, int32_t number)
{
    g_record = parameter;
    record("INIT " + std::to_string(number));
    return true;
}

#ifndef LOG_CLIENT_STUB_two
__attribute__((visibility("default"))) void DLL_Finalize(void)
{
    record("FINALIZE");
}
#endif

__attribute__((visibility("default"))) bool DLL_MessageToLogServer(double timestamp, const char* programFileName,
                                                                   const char* moduleFileName, const char* prefix,
                                                                   const char* text)
{
    record(std::string(timestamp == 0.0 ? "RAW" : "STAMPED") + "|" + programFileName + "|" + moduleFileName + "|" +
           prefix + "|" + text);
#ifdef LOG_CLIENT_STUB_refuse
    return false;
#else
    return true;
#endif
}
}
