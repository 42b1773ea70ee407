/*
 * cl_talv_transport - the system's transport library.
 *
 * C interface, loaded at run time with dlopen() and looked up by these export names.
 *
 * Wire format (spoken by every peer: the central server, the screen capture servers, the simulator):
 *   every message handed to SendToServer travels as one frame
 *     uint32 length, little-endian   - number of payload bytes that follow
 *     length bytes                   - the message, unchanged
 *   A frame announced longer than CLT_MAX_FRAME (16 MiB) is a protocol error: the link is closed
 *   with the reason CLT_REASON_PROTOCOL. A zero-length frame is a valid, empty message.
 *
 * Connection parameters (CreateTermination):
 *   "host" or "host:port"              - the remote peer; port 25000 when none is given;
 *                                        host is a name or an IPv4 address
 *   "local,remote"                     - comma-separated list: the last item is the remote peer,
 *                                        the first (when there are two) the local address to bind,
 *                                        e.g. "0.0.0.0:0,10.1.2.3:25001"
 *   "\\host\ScreenCaptureServer"       - the screen capture server on host, TCP port 25001
 *   Anything else makes ConnectToServer fail: the disconnected callback reports it with
 *   CLT_REASON_BAD_PARAMS.
 *
 * Threads: each termination has its own I/O thread, and its callbacks run there. SendToServer may
 * be called from any thread; frames are never interleaved. A message sent while the link is down is
 * dropped (nothing is queued for later). DestroyTermination returns only when no callback of that
 * termination can run any more; called from inside one of its own callbacks it returns at once and
 * no further callback of that termination runs after the current one.
 *
 * Connecting: ConnectToServer starts an attempt and returns; the connected callback reports success,
 * the disconnected callback a failed attempt (within CLT_CONNECT_TIMEOUT_MS at the latest) or a lost
 * link, and GetDesconnectReason then gives one of the CLT_REASON_ values. ConnectToServer while an
 * attempt runs or the link is up changes nothing. A termination may connect again after any loss.
 *
 * Load information: after each completed write the load-info callback (when set) receives the
 * number of bytes still waiting to be sent, with the flag 1 when that exceeds the parameter given to
 * SetSendLoadInfoEvent, else 0.
 *
 * GetConnectionInfo: "local,remote" endpoints as "a.b.c.d:port,a.b.c.d:port" while connected, the
 * empty text otherwise. GetDNSFistServerIP writes the first IPv4 address of a name (the empty text
 * when it does not resolve or the buffer is too small; size then holds the size needed);
 * GetDNSFistServerName returns 1 with the name of the host an address or name belongs to (size =
 * its length, without the terminating zero), 0 when it has none or it does not fit.
 *
 * Result codes: 0 success, 4 buffer too small (size holds the size needed), others below.
 */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CLT_EXPORT __attribute__((visibility("default")))

#define CLT_MAX_FRAME (16u * 1024u * 1024u)
#define CLT_DEFAULT_PORT 25000
#define CLT_SCREEN_PORT 25001
#define CLT_CONNECT_TIMEOUT_MS 10000
/* A peer that stops reading is dropped rather than letting the messages for it pile up: the link is
 * closed with CLT_REASON_SEND_OVERFLOW when more than CLT_MAX_SEND_BACKLOG bytes wait to be written,
 * or when bytes have waited CLT_SEND_STALL_MS without the peer taking a single one of them. */
#define CLT_MAX_SEND_BACKLOG (4u * 1024u * 1024u)
#define CLT_SEND_STALL_MS 5000

/* Result codes */
#define CLT_OK 0
#define CLT_BUFFER_TOO_SMALL 4
#define CLT_BAD_HANDLE 20
#define CLT_BAD_PARAMS 21
#define CLT_NOT_CONNECTED 22
#define CLT_INTERNAL_ERROR 23

/* Disconnect reasons (GetDesconnectReason) */
#define CLT_REASON_NONE 0          /* still connected, or never tried */
#define CLT_REASON_CLOSED_HERE 1   /* DisconnectFromServer or DestroyTermination */
#define CLT_REASON_CLOSED_BY_PEER 2 /* orderly close by the peer */
#define CLT_REASON_RESET 3         /* reset by the peer or other I/O error on an open link */
#define CLT_REASON_REFUSED 4       /* connection refused */
#define CLT_REASON_UNRESOLVED 5    /* the host name could not be resolved */
#define CLT_REASON_PROTOCOL 6      /* frame longer than CLT_MAX_FRAME */
#define CLT_REASON_BAD_PARAMS 7    /* connection parameters not understood */
#define CLT_REASON_TIMEOUT 8       /* connection attempt timed out / unreachable */
#define CLT_REASON_BIND_FAILED 9   /* the local address could not be bound */
#define CLT_REASON_SEND_OVERFLOW 10 /* the peer stopped reading: backlog or stall bound exceeded */

typedef void (*CltDataCallback)(int32_t ignored, const void* data, uint32_t size, void* user);
typedef void (*CltLinkCallback)(int32_t ignored, void* user);
typedef void (*CltLoadInfoCallback)(int32_t ignored, int32_t value, uint8_t flag, void* user);

CLT_EXPORT int32_t CreateTermination(const char* params, CltDataCallback received, CltDataCallback sent,
                          CltLinkCallback disconnected, CltLinkCallback connected, int32_t* termination,
                          void* user);
CLT_EXPORT void DestroyTermination(int32_t termination);
CLT_EXPORT int32_t ConnectToServer(int32_t termination);
CLT_EXPORT int32_t DisconnectFromServer(int32_t termination);
CLT_EXPORT void SendToServer(int32_t termination, const void* data, uint32_t size);
CLT_EXPORT int32_t GetConnectionInfo(int32_t termination, char* buffer, uint32_t* size);
CLT_EXPORT void SetSendLoadInfoEvent(int32_t termination, int32_t param, CltLoadInfoCallback callback);
CLT_EXPORT int32_t GetDesconnectReason(int32_t termination, uint32_t* reason);
CLT_EXPORT void GetDNSFistServerIP(const char* host, char* buffer, uint32_t* size, int32_t reserved);
CLT_EXPORT int32_t GetDNSFistServerName(const char* address, char* buffer, uint32_t* size);

#ifdef __cplusplus
}
#endif
