#pragma once

#include <functional>
#include <string>
#include <vector>

namespace talvscreen {

// Settings from the environment: the user unit reads the desk's /etc/talv-screen.conf and then
// the user's ~/.config/talv-screen.conf into it, so a variable the user sets replaces the desk's
// one by one. TALV_SCREEN_LISTEN gives --listen, TALV_SCREEN_MAX_VIEWERS --max-viewers and so on
// (see kEnvironmentOptions); an empty variable gives nothing, so a user's file can clear a desk's
// setting. An option on the command line wins over its variable.
struct tEnvironmentOptions
{
    std::vector<std::string> args; // to go before the command line's own
    std::string error;             // a switch variable that is neither yes nor no
};

struct tEnvironmentOption
{
    const char* variable;
    const char* option;
    bool isSwitch;             // yes/no instead of a value
    const char* alsoOverrides; // another option whose presence on the command line overrides this variable
};

extern const std::vector<tEnvironmentOption> kEnvironmentOptions;

tEnvironmentOptions EnvironmentArguments(const std::function<const char*(const char*)>& getenv,
                                         const std::vector<std::string>& commandLine);

} // namespace talvscreen
