/* A stand-in for the transport library with the same exports, minus what a test leaves out:
 * built with STUB_WITHOUT_SEND it lacks the required SendToServer; otherwise it lacks the optional
 * exports (SetSendLoadInfoEvent, GetDesconnectReason, GetDNSFistServerName) and "connects" at once,
 * on the caller's thread, and reports a connection text longer than the component's first buffer. */
#include <stdint.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef void (*DataCb)(int32_t, const void*, uint32_t, void*);
typedef void (*LinkCb)(int32_t, void*);

static LinkCb g_connected;
static LinkCb g_disconnected;
static void* g_user;

static const char kInfo[] = "stub-local-endpoint-with-a-long-name:1111,stub-remote-endpoint-with-a-long-name:2222";

EXPORT int32_t CreateTermination(const char* params, DataCb received, DataCb sent, LinkCb disconnected,
                                 LinkCb connected, int32_t* termination, void* user)
{
    (void)params;
    (void)received;
    (void)sent;
    g_connected = connected;
    g_disconnected = disconnected;
    g_user = user;
    *termination = 7;
    return 0;
}

EXPORT void DestroyTermination(int32_t termination)
{
    (void)termination;
}

EXPORT int32_t ConnectToServer(int32_t termination)
{
    (void)termination;
    g_connected(0, g_user);
    return 0;
}

EXPORT int32_t DisconnectFromServer(int32_t termination)
{
    (void)termination;
    g_disconnected(0, g_user);
    return 0;
}

#ifndef STUB_WITHOUT_SEND
EXPORT void SendToServer(int32_t termination, const void* data, uint32_t size)
{
    (void)termination;
    (void)data;
    (void)size;
}
#endif

EXPORT int32_t GetConnectionInfo(int32_t termination, char* buffer, uint32_t* size)
{
    (void)termination;
    if (*size < sizeof kInfo) {
        *size = sizeof kInfo;
        return 4;
    }
    memcpy(buffer, kInfo, sizeof kInfo);
    *size = sizeof kInfo;
    return 0;
}
