/*
 * Turns a connection text into a remote peer and an optional local address to bind. A text that
 * starts with two backslashes is read whole as a named endpoint; anything else is split by the
 * comma-text rules into one or two items, each read as a host with an optional port. Nothing is
 * resolved or connected here, and a part that fails its check makes the whole text fail, so a
 * caller does not get a half-filled target.
 */
#include "ConnectionParams.h"

#include <arpa/inet.h>

#include <charconv>
#include <vector>

namespace clt {

namespace {

bool IsBlank(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

// Comma-text splitting as the program's own helper does it, without Qt: blanks separate unquoted
// items too, so "a b" is two items.
std::optional<std::vector<std::string>> SplitCommaText(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    // Each round starts on a character that is not blank and uses up at least an item or a comma,
    // so the loop ends. Two commas in a row yield an empty item.
    while (i < n) {
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    // A doubled quote inside a quoted item stands for one quote character; a
                    // single one closes the item.
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != ',' && !IsBlank(text[i]))
                item += text[i++];
        }
        items.push_back(std::move(item));
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i < n && text[i] == ',') {
            ++i;
            // A comma at the very end still announces an item, so "host," gives two, and the empty
            // second one is later refused as a remote host.
            if (i == n)
                items.emplace_back();
            while (i < n && IsBlank(text[i]))
                ++i;
        }
    }
    return items;
}

bool IsHostName(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool IsIPv4(const std::string& host)
{
    // inet_pton takes only the numeric dotted form and does no name lookup, so a host name fails
    // here.
    in_addr addr{};
    return inet_pton(AF_INET, host.c_str(), &addr) == 1;
}

std::optional<HostPort> ParseHostPort(std::string_view item, uint16_t defaultPort, bool portZeroAllowed)
{
    HostPort hp;
    const std::size_t colon = item.find(':');
    // With no colon the position is npos, and substr then takes the whole item.
    hp.host = std::string(item.substr(0, colon));
    hp.port = defaultPort;
    if (colon != std::string_view::npos) {
        const std::string_view digits = item.substr(colon + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The end check refuses trailing characters, as in "80x" or a second colon. The range
        // check must come before the cast, which would turn 65536 into 0.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || value > 65535)
            return std::nullopt;
        hp.port = static_cast<uint16_t>(value);
    }
    // Port 0 cannot be connected to, but for a local address it lets the system choose a free
    // port.
    if (!IsHostName(hp.host) || (hp.port == 0 && !portZeroAllowed))
        return std::nullopt;
    return hp;
}

std::optional<HostPort> ParseNamedEndpoint(std::string_view item)
{
    constexpr std::string_view kService = "ScreenCaptureServer";
    if (item.size() < 3 || item[0] != '\\' || item[1] != '\\')
        return std::nullopt;
    item.remove_prefix(2);
    const std::size_t slash = item.find('\\');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = item.substr(0, slash);
    const std::string_view service = item.substr(slash + 1);
    // Equal lengths are required first, so the loop below can index both strings with the same i.
    if (service.size() != kService.size())
        return std::nullopt;
    // Endpoint names were case-insensitive where the screen servers come from.
    for (std::size_t i = 0; i < service.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(service[i]) != lower(kService[i]))
            return std::nullopt;
    }
    if (!IsHostName(host))
        return std::nullopt;
    // A named endpoint carries no port of its own, so it gets the fixed screen port.
    return HostPort{std::string(host), kScreenPort};
}

} // namespace

std::optional<ConnectionTarget> ParseConnectionParams(std::string_view text)
{
    // A named endpoint is taken whole: its backslashes mean nothing to the comma rules.
    std::string_view trimmed = text;
    while (!trimmed.empty() && IsBlank(trimmed.front()))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && IsBlank(trimmed.back()))
        trimmed.remove_suffix(1);
    if (trimmed.starts_with("\\\\")) {
        auto remote = ParseNamedEndpoint(trimmed);
        if (!remote)
            return std::nullopt;
        return ConnectionTarget{std::nullopt, *remote};
    }

    const auto items = SplitCommaText(text);
    // Blanks separate items too, so "a b" reads as local a and remote b, and three items are
    // refused.
    if (!items || items->empty() || items->size() > 2)
        return std::nullopt;
    ConnectionTarget target;
    // The last item is the remote peer in both forms, so one call serves a single host and a pair.
    auto remote = ParseHostPort(items->back(), kDefaultPort, false);
    if (!remote)
        return std::nullopt;
    target.remote = *remote;
    if (items->size() == 2) {
        auto local = ParseHostPort(items->front(), 0, true);
        if (!local || !IsIPv4(local->host))
            return std::nullopt;
        target.local = *local;
    }
    return target;
}

} // namespace clt
