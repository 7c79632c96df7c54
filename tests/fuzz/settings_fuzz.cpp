// The settings parser on any text: text it cannot use is refused with a
// SettingsError naming the source; nothing else may escape or crash.
#include <cstdint>
#include <string_view>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        quav::ParseSettings(std::string_view(reinterpret_cast<const char*>(data), size), "settings.toml");
    } catch (const quav::SettingsError&) {
    }
    return 0;
}
