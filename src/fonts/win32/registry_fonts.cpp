#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fonts/font_list.h"
#include "fonts/registry_font_source.h"
#include "registry/win32/win32_registry.h"

namespace quav {
namespace {

// The Windows folder, however long the system's answer.
std::filesystem::path WindowsFolder()
{
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const UINT length = GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (length == 0)
            return {};
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.assign(length + 1, L'\0');
    }
}

// The source owns the registry views it reads: the machine's fonts, and the
// fonts installed for this user alone (the default on Windows 10 and later).
class SystemRegistryFontSource : public FontSource {
public:
    SystemRegistryFontSource() : source_(machine_, WindowsFolder() / "Fonts", &user_) {}
    bool Open() override { return source_.Open(); }
    std::vector<FontValue> Values() override { return source_.Values(); }
    std::filesystem::path PathOf(const FontValue& value) const override { return source_.PathOf(value); }
    std::string WhereLooked() const override { return source_.WhereLooked(); }

private:
    Win32Registry machine_{Win32Registry::Hive::LocalMachine};
    Win32Registry user_{Win32Registry::Hive::CurrentUser};
    RegistryFontSource source_;
};

}  // namespace

std::unique_ptr<FontSource> MakeSystemFontSource()
{
    return std::make_unique<SystemRegistryFontSource>();
}

}  // namespace quav
