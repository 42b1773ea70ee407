// The screen server's settings from the environment, as the user unit fills it from the desk's
// and the user's talv-screen.conf: each variable becomes its option, the command line wins, an
// empty variable clears, and the result is what the option parser accepts.
#include "EnvironmentOptions.h"
#include "ServerOptions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace talvscreen;

namespace {

struct EnvCase
{
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> commandLine;
    std::vector<std::string> args; // expected, before the command line
    bool error = false;
};

const std::vector<EnvCase> kEnvCases = {
    {"nothing set", {}, {}, {}},
    {"listen and allow",
     {{"TALV_SCREEN_LISTEN", "192.168.1.21"}, {"TALV_SCREEN_ALLOW", "192.168.1.5/32,10.0.0.0/8"}},
     {},
     {"--listen=192.168.1.21", "--allow=192.168.1.5/32,10.0.0.0/8"}},
    {"every valued option",
     {{"TALV_SCREEN_MAX_VIEWERS", "2"}, {"TALV_SCREEN_RATE", "10"}, {"TALV_SCREEN_DISPLAY", ":3"}},
     {},
     {"--max-viewers=2", "--rate=10", "--display=:3"}},
    {"an empty variable clears the desk's value",
     {{"TALV_SCREEN_LISTEN", ""}, {"TALV_SCREEN_RATE", "7"}},
     {},
     {"--rate=7"}},
    {"switches on", {{"TALV_SCREEN_POLL", "yes"}, {"TALV_SCREEN_ALLOW_ANY", "True"}}, {}, {"--allow-any", "--poll"}},
    {"switches off", {{"TALV_SCREEN_POLL", "no"}, {"TALV_SCREEN_ALLOW_ANY", "0"}}, {}, {}},
    {"a switch that is neither", {{"TALV_SCREEN_POLL", "sometimes"}}, {}, {}, true},
    {"the command line's option wins",
     {{"TALV_SCREEN_LISTEN", "192.168.1.21"}, {"TALV_SCREEN_RATE", "7"}},
     {"--listen", "127.0.0.1", "--rate=3"},
     {}},
    {"--allow-any on the command line overrides the desk's allow list",
     {{"TALV_SCREEN_ALLOW", "192.168.1.5/32"}},
     {"--allow-any"},
     {}},
    {"--allow on the command line overrides TALV_SCREEN_ALLOW_ANY",
     {{"TALV_SCREEN_ALLOW_ANY", "yes"}},
     {"--allow", "10.0.0.1"},
     {}},
    {"a value that looks like an option stays one argument",
     {{"TALV_SCREEN_DISPLAY", "--poll"}},
     {},
     {"--display=--poll"}},
};

} // namespace

TEST(TalvScreenEnvironment, VariablesBecomeOptions)
{
    for (const EnvCase& c : kEnvCases) {
        SCOPED_TRACE(c.name);
        const auto result = EnvironmentArguments(
            [&](const char* name) -> const char* {
                const auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
            },
            c.commandLine);
        EXPECT_EQ(result.error.empty(), !c.error) << result.error;
        if (!c.error) {
            EXPECT_EQ(result.args, c.args);
        }
    }
}

// The desk's file and the user's, as the unit reads them: the user's listen address and rate win,
// the desk's allow list stays, and the parser takes the result.
TEST(TalvScreenEnvironment, UserSettingsOverrideTheDesksOneByOne)
{
    std::map<std::string, std::string> env = {
        {"TALV_SCREEN_LISTEN", "192.168.1.21"}, {"TALV_SCREEN_ALLOW", "192.168.1.5/32"}, {"TALV_SCREEN_RATE", "5"}};
    // The user's file read after the desk's replaces these two.
    env["TALV_SCREEN_LISTEN"] = "192.168.1.22:25002";
    env["TALV_SCREEN_RATE"] = "12";
    const auto result = EnvironmentArguments(
        [&](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        {});
    ASSERT_TRUE(result.error.empty());
    const auto parsed = ParseOptions(result.args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->address, "192.168.1.22");
    EXPECT_EQ(parsed.options->port, 25002);
    EXPECT_EQ(parsed.options->rate, 12);
    EXPECT_EQ(parsed.options->allow.ToString(), "192.168.1.5/32");
}

// Every variable names an option the parser knows: a variable for an option that was renamed
// would otherwise fail only on a desk.
TEST(TalvScreenEnvironment, EveryVariableNamesAKnownOption)
{
    const std::map<std::string, std::string> sample = {{"--listen", "127.0.0.1"},
                                                       {"--allow", "127.0.0.1"},
                                                       {"--max-viewers", "2"},
                                                       {"--max-viewers-per-address", "1"},
                                                       {"--refresh", "60"},
                                                       {"--rate", "2"},
                                                       {"--display", ":1"}};
    for (const tEnvironmentOption& o : kEnvironmentOptions) {
        SCOPED_TRACE(o.variable);
        const std::string option = o.option;
        std::vector<std::string> args = {"--listen=127.0.0.1"};
        if (option != "--allow" && option != "--allow-any")
            args.push_back("--allow-any");
        if (o.isSwitch) {
            args.push_back(option);
        } else {
            ASSERT_TRUE(sample.count(option)) << "no sample value for " << option;
            args.push_back(option + "=" + sample.at(option));
        }
        const auto parsed = ParseOptions(args);
        EXPECT_TRUE(parsed.options) << parsed.error;
    }
}
