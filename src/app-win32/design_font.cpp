/*
 * Creates the fonts of the design at a given resolution. The face is looked up once, on first use,
 * and shared by later fonts.
 */
#include "design_font.h"

#include <string>

namespace quav::win {
namespace {

// Called only for a face that exists; returning 0 stops the enumeration at the first match.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool HasFace(const wchar_t* face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

const wchar_t* DesignFace()
{
    // The first installed candidate wins, so their order is the order of preference; the last name
    // is used without a check.
    static const wchar_t* face = [] {
        for (const wchar_t* candidate : {L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma", L"Arial"})
            if (HasFace(candidate))
                return candidate;
        return L"MS Shell Dlg";
    }();
    return face;
}

}  // namespace

int Scaled(int pixels, UINT dpi)
{
    // MulDiv rounds to the nearest pixel: 17 at 120 dots per inch gives 21.25, so 21.
    return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

HFONT CreateDesignFont(int height, bool bold, UINT dpi)
{
    // A positive height asks for the whole cell, ascent and descent, so
    // accents fit in the designed line.
    return CreateFontW(Scaled(height, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       DesignFace());
}

}  // namespace quav::win
