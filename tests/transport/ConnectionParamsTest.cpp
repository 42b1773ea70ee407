#include "ConnectionParams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ParamsCase {
    const char* name;
    const char* text;
    bool valid;
    const char* remoteHost = "";
    uint16_t remotePort = 0;
    const char* localHost = nullptr; // nullptr: no local address
    uint16_t localPort = 0;
};

void PrintTo(const ParamsCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ConnectionParamsTest : public testing::TestWithParam<ParamsCase> {};

TEST_P(ConnectionParamsTest, Parses)
{
    const auto& c = GetParam();
    const auto t = clt::ParseConnectionParams(c.text);
    ASSERT_EQ(t.has_value(), c.valid);
    if (!c.valid)
        return;
    EXPECT_EQ(t->remote.host, c.remoteHost);
    EXPECT_EQ(t->remote.port, c.remotePort);
    ASSERT_EQ(t->local.has_value(), c.localHost != nullptr);
    if (c.localHost) {
        EXPECT_EQ(t->local->host, c.localHost);
        EXPECT_EQ(t->local->port, c.localPort);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionParamsTest,
    testing::Values(ParamsCase{"name_only", "server1", true, "server1", 25000},
                    ParamsCase{"address_only", "10.1.2.3", true, "10.1.2.3", 25000},
                    ParamsCase{"address_port", "10.1.2.3:4000", true, "10.1.2.3", 4000},
                    ParamsCase{"blanks_around", "  host-a.example:1  ", true, "host-a.example", 1},
                    ParamsCase{"local_and_remote", "0.0.0.0:0,10.1.2.3:25001", true, "10.1.2.3", 25001, "0.0.0.0", 0},
                    ParamsCase{"local_without_port", "127.0.0.1,srv", true, "srv", 25000, "127.0.0.1", 0},
                    ParamsCase{"quoted_items", "\"0.0.0.0:0\",\"srv:7\"", true, "srv", 7, "0.0.0.0", 0},
                    ParamsCase{"named_endpoint", "\\\\ws12\\ScreenCaptureServer", true, "ws12", 25001},
                    ParamsCase{"named_endpoint_any_case", "\\\\10.0.0.5\\screencaptureserver", true, "10.0.0.5",
                               25001},
                    ParamsCase{"empty", "", false},
                    ParamsCase{"blank", "   ", false},
                    ParamsCase{"port_missing", "host:", false},
                    ParamsCase{"port_zero", "host:0", false},
                    ParamsCase{"port_too_big", "host:65536", false},
                    ParamsCase{"port_not_digits", "host:25x", false},
                    ParamsCase{"host_missing", ":25000", false},
                    ParamsCase{"unresolved_screen_host", "0.0.0.0:0,:25001", false},
                    ParamsCase{"local_is_a_name", "localhost:0,srv", false},
                    ParamsCase{"three_items", "a,b,c", false},
                    ParamsCase{"trailing_comma", "srv,", false},
                    ParamsCase{"bad_characters", "srv;rm", false},
                    ParamsCase{"named_endpoint_other_service", "\\\\ws12\\pipe", false},
                    ParamsCase{"named_endpoint_no_host", "\\\\\\ScreenCaptureServer", false},
                    ParamsCase{"ipv6", "[::1]:25000", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
