#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

namespace quav {

// The fontconfig functions the font list calls, found in the library when the
// fonts are first listed rather than by the loader at every start: only the
// font commands need them, and loading fontconfig costs a send's start more
// than the rest of it.
struct FontconfigCalls {
    decltype(&::FcInitLoadConfigAndFonts) initLoadConfigAndFonts = nullptr;
    decltype(&::FcConfigDestroy) configDestroy = nullptr;
    decltype(&::FcConfigGetFontDirs) configGetFontDirs = nullptr;
    decltype(&::FcStrListNext) strListNext = nullptr;
    decltype(&::FcStrListDone) strListDone = nullptr;
    decltype(&::FcPatternCreate) patternCreate = nullptr;
    decltype(&::FcPatternDestroy) patternDestroy = nullptr;
    decltype(&::FcPatternGetString) patternGetString = nullptr;
    decltype(&::FcPatternGetInteger) patternGetInteger = nullptr;
    decltype(&::FcObjectSetBuild) objectSetBuild = nullptr;
    decltype(&::FcObjectSetDestroy) objectSetDestroy = nullptr;
    decltype(&::FcFontList) fontList = nullptr;
    decltype(&::FcFontSetDestroy) fontSetDestroy = nullptr;
    // Empty when every function was found; otherwise why not, naming the
    // library file, and no function is set.
    std::string failure;
};

inline constexpr const char* kFontconfigFile = "libfontconfig.so.1";

// The functions from the library file `file`, or the reason they cannot be had.
FontconfigCalls LoadFontconfigCalls(const char* file);

// This process's fontconfig, loaded once, with `failure` set when it cannot be had.
const FontconfigCalls& Fontconfig();

}  // namespace quav
