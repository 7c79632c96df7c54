#include "settings/platform_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quav {
namespace {

// Relative folders would make the settings depend on the current folder,
// which anyone may control; they are ignored, as the XDG rules ask.
std::filesystem::path AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || *value != '/')
        return {};
    return value;
}

// The home folder as the system's user database has it.
std::filesystem::path HomeOfUser()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

}  // namespace

std::string DefaultSerialNode(int comNumber)
{
    return "/dev/ttyS" + std::to_string(comNumber - 1);
}

std::string DefaultParallelNode()
{
    return "/dev/lp0";
}

std::filesystem::path UserConfigFolder()
{
    if (auto xdg = AbsoluteFromEnvironment("XDG_CONFIG_HOME"); !xdg.empty())
        return xdg / "quav-download-tool";
    auto home = AbsoluteFromEnvironment("HOME");
    if (home.empty())
        home = HomeOfUser();
    if (home.empty())
        return {};
    return home / ".config" / "quav-download-tool";
}

}  // namespace quav
