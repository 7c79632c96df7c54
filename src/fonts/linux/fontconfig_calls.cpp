/*
 * Loads a fontconfig shared library at run time and fills a table of function pointers from it by
 * symbol name. The lookups run through Find, which leaves the reason for a miss in the table's
 * failure text. Fontconfig() does this once per process and hands out the same table afterwards,
 * so callers check `failure` before calling through a pointer.
 */
#include "fonts/linux/fontconfig_calls.h"

#include <dlfcn.h>

namespace quav {
namespace {

// dlerror clears its message once read, so the result is held in a variable; a second call for the
// same failure would return null.
std::string LastDlError()
{
    const char* reason = dlerror();
    return reason ? reason : "no reason given";
}

template <typename Function>
bool Find(void* library, const char* file, const char* name, Function& function, std::string& failure)
{
    // Drops any older error, so the text read after a failed dlsym belongs to this lookup.
    dlerror();
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        failure = std::string(file) + " lacks " + name + ": " + LastDlError();
    return function != nullptr;
}

}  // namespace

FontconfigCalls LoadFontconfigCalls(const char* file)
{
    FontconfigCalls calls;
    // Kept loaded to the end of the process: a later fill calls it again.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        calls.failure = std::string("cannot load ") + file + ": " + LastDlError();
        return calls;
    }
    std::string& failure = calls.failure;
    // && stops at the first missing function, so `failure` names that one.
    const bool found =
        Find(library, file, "FcInitLoadConfigAndFonts", calls.initLoadConfigAndFonts, failure) &&
        Find(library, file, "FcConfigDestroy", calls.configDestroy, failure) &&
        Find(library, file, "FcConfigGetFontDirs", calls.configGetFontDirs, failure) &&
        Find(library, file, "FcStrListNext", calls.strListNext, failure) &&
        Find(library, file, "FcStrListDone", calls.strListDone, failure) &&
        Find(library, file, "FcPatternCreate", calls.patternCreate, failure) &&
        Find(library, file, "FcPatternDestroy", calls.patternDestroy, failure) &&
        Find(library, file, "FcPatternGetString", calls.patternGetString, failure) &&
        Find(library, file, "FcPatternGetInteger", calls.patternGetInteger, failure) &&
        Find(library, file, "FcObjectSetBuild", calls.objectSetBuild, failure) &&
        Find(library, file, "FcObjectSetDestroy", calls.objectSetDestroy, failure) &&
        Find(library, file, "FcFontList", calls.fontList, failure) &&
        Find(library, file, "FcFontSetDestroy", calls.fontSetDestroy, failure);
    if (!found) {
        // Half a table is no table: nothing may call through it.
        std::string reason = std::move(calls.failure);
        // This assignment empties `failure` too, which is why the reason is moved out beforehand.
        calls = FontconfigCalls{};
        calls.failure = std::move(reason);
    }
    return calls;
}

const FontconfigCalls& Fontconfig()
{
    // A library that is missing now is missing for the rest of the run.
    static const FontconfigCalls calls = LoadFontconfigCalls(kFontconfigFile);
    return calls;
}

}  // namespace quav
