/*
 * Turns environment variables into the equivalent command-line arguments. EnvironmentArguments
 * walks the option table in order, skips variables that are unset, empty or overridden by the
 * command line, and writes the rest as arguments. A switch value it cannot read ends the walk with
 * an error.
 */
#include "EnvironmentOptions.h"

#include <algorithm>
#include <cctype>

namespace talvscreen {

// One line for each option a desk or a user may set in talv-screen.conf.
const std::vector<tEnvironmentOption> kEnvironmentOptions = {
    {"TALV_SCREEN_LISTEN", "--listen", false, nullptr},
    {"TALV_SCREEN_ALLOW", "--allow", false, "--allow-any"},
    {"TALV_SCREEN_ALLOW_ANY", "--allow-any", true, "--allow"},
    {"TALV_SCREEN_MAX_VIEWERS", "--max-viewers", false, nullptr},
    {"TALV_SCREEN_MAX_VIEWERS_PER_ADDRESS", "--max-viewers-per-address", false, nullptr},
    {"TALV_SCREEN_RATE", "--rate", false, nullptr},
    {"TALV_SCREEN_REFRESH", "--refresh", false, nullptr},
    {"TALV_SCREEN_DISPLAY", "--display", false, nullptr},
    {"TALV_SCREEN_POLL", "--poll", true, nullptr},
};

namespace {

// Both spellings count, "--rate" and "--rate=5". The "=" in the prefix test keeps
// "--max-viewers-per-address=2" from passing for "--max-viewers".
bool given(const std::vector<std::string>& commandLine, const char* option)
{
    const std::string name = option;
    return std::any_of(commandLine.begin(), commandLine.end(),
                       [&](const std::string& a) { return a == name || a.rfind(name + "=", 0) == 0; });
}

std::string lower(std::string s)
{
    // std::tolower is undefined for negative values, so the lambda takes each char as unsigned.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

tEnvironmentOptions EnvironmentArguments(const std::function<const char*(const char*)>& getenv,
                                         const std::vector<std::string>& commandLine)
{
    tEnvironmentOptions result;
    for (const tEnvironmentOption& o : kEnvironmentOptions) {
        const char* raw = getenv(o.variable);
        if (!raw || !*raw)
            continue;
        // With --allow-any on the command line, TALV_SCREEN_ALLOW is dropped as well, and --allow
        // drops TALV_SCREEN_ALLOW_ANY.
        if (given(commandLine, o.option) || (o.alsoOverrides && given(commandLine, o.alsoOverrides)))
            continue;
        const std::string value = raw;
        if (!o.isSwitch) {
            // One argument with "=", so a value that starts with "--" stays a value.
            result.args.push_back(std::string(o.option) + "=" + value);
            continue;
        }
        const std::string v = lower(value);
        if (v == "yes" || v == "true" || v == "on" || v == "1")
            result.args.push_back(o.option);
        else if (v != "no" && v != "false" && v != "off" && v != "0") {
            // Arguments gathered before the bad switch stay in the result, so a caller has to look
            // at error before using args.
            result.error = std::string(o.variable) + ": not yes or no: \"" + value + "\"";
            return result;
        }
    }
    return result;
}

} // namespace talvscreen
