// The font list over any installed-fonts key: only TrueType fonts in the fonts
// folder are listed, in order, each with its size when its file is there.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fonts/font_list.h"
#include "fonts/registry_font_source.h"
#include "registry_text.h"
#include "temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Two font files the seeds name; any other name is missing.
    static const quav::testing::TempDir fonts;
    static const bool written = (fonts.Write("arial.ttf", "0123456789"), fonts.Write("EMPTY.TTF", ""), true);
    (void)written;

    const quav::InMemoryRegistry registry =
        quav::fuzz::ReadRegistryText(std::string_view(reinterpret_cast<const char*>(data), size));
    quav::RegistryFontSource source(registry, fonts.path());
    try {
        const auto rows = quav::BuildFontList(source, std::locale::classic());
        if (!rows)
            return 0;
        for (const quav::FontRow& row : *rows)
            if (!quav::IsListedTrueTypeFont({row.name, row.file}) || row.path.parent_path() != fonts.path())
                std::abort();
    } catch (const quav::RegistryReadError&) {
    }
    return 0;
}
