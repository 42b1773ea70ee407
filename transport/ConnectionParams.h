#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clt {

struct HostPort {
    std::string host; // a name or a dotted IPv4 address
    uint16_t port = 0;
};

struct ConnectionTarget {
    std::optional<HostPort> local; // address to bind before connecting; numeric IPv4 only
    HostPort remote;
};

constexpr uint16_t kDefaultPort = 25000;
constexpr uint16_t kScreenPort = 25001;

// Understands the texts the program builds: "host", "host:port", "local,remote" (the last item of
// a comma list is the remote peer, the first of two the local address) and the screen server's
// named endpoint "\\host\ScreenCaptureServer". Items follow the comma-text rules (blanks around
// items are skipped, double quotes enclose an item). Returns nothing for any other text.
std::optional<ConnectionTarget> ParseConnectionParams(std::string_view text);

} // namespace clt
