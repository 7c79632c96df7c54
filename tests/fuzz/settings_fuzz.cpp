// The settings loader on any file: a file it cannot use is refused with a
// SettingsError naming the file; nothing else may escape or crash.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "settings/settings.h"
#include "temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const quav::testing::TempDir folder;
    static const std::filesystem::path file = folder / "settings.toml";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        quav::LoadSettings(file);
    } catch (const quav::SettingsError&) {
    }
    return 0;
}
