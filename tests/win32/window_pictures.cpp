/*
 * Copies a rectangle of the screen into a 32-bit bitmap in memory and writes it out as a BMP file.
 * The immediate path measures the windows, redraws them, copies the pixels and saves them in one
 * call. The deferred path posts a heap-allocated request to a message-only window, whose procedure
 * runs the immediate path when the message is dispatched. Both depend on the same environment
 * variable and do nothing when it is unset or empty.
 */
#include "window_pictures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "text/utf8_path.h"

namespace {

template <class T>
void Put(std::ofstream& out, T value)
{
    // Writing field by field keeps struct padding out of the headers; the bytes go out in the
    // machine's own order, little-endian on Windows.
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

void WriteBmp(const std::filesystem::path& file, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    std::ofstream out(file, std::ios::binary);
    const auto imageBytes = static_cast<std::uint32_t>(pixels.size() * 4);
    Put<std::uint16_t>(out, 0x4D42);  // "BM"
    // File header, info header and pixels: a 2 by 2 picture has 16 pixel bytes, 70 in all. At four
    // bytes a pixel, rows need no padding.
    Put<std::uint32_t>(out, 14 + 40 + imageBytes);
    Put<std::uint32_t>(out, 0);
    Put<std::uint32_t>(out, 14 + 40);
    Put<std::uint32_t>(out, 40);
    Put<std::int32_t>(out, width);
    Put<std::int32_t>(out, -height);  // top row first
    Put<std::uint16_t>(out, 1);
    Put<std::uint16_t>(out, 32);
    Put<std::uint32_t>(out, BI_RGB);
    Put<std::uint32_t>(out, imageBytes);
    Put<std::int32_t>(out, 3780);
    Put<std::int32_t>(out, 3780);
    Put<std::uint32_t>(out, 0);
    Put<std::uint32_t>(out, 0);
    out.write(reinterpret_cast<const char*>(pixels.data()), imageBytes);
}

}  // namespace

void TakeWindowPicture(const std::string& name, const std::vector<HWND>& windows)
{
    const char* folder = std::getenv("QUAV_WINDOW_PICTURES");
    if (!folder || !*folder)
        return;
    RECT all{};
    for (const HWND window : windows) {
        RECT place;
        if (!IsWindowVisible(window) || !GetWindowRect(window, &place))
            continue;
        // UnionRect ignores an empty rectangle, so the first visible window sets the bounds:
        // (0,0,400,260) joined with (300,200,500,400) gives (0,0,500,400).
        UnionRect(&all, &all, &place);
    }
    const int width = all.right - all.left;
    const int height = all.bottom - all.top;
    if (width <= 0 || height <= 0)
        return;

    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    // Negative for top-down rows, the order WriteBmp declares in its own header.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    // What the screen shows there, frames included where the system draws
    // them (in a desktop of Wine's own), once every window is drawn afresh.
    for (const HWND window : windows)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    const HDC shown = GetDC(nullptr);
    BitBlt(dc, 0, 0, width, height, shown, all.left, all.top, SRCCOPY);
    ReleaseDC(nullptr, shown);
    // GDI may batch calls, so the copy must be finished before the bits are read directly.
    GdiFlush();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Opaque throughout: the fourth byte is no alpha here, but readers of the
    // file take it for one as soon as any pixel has it set.
    std::transform(static_cast<const std::uint32_t*>(bits), static_cast<const std::uint32_t*>(bits) + pixels.size(),
                   pixels.begin(), [](std::uint32_t pixel) { return pixel | 0xFF000000u; });
    // A bitmap still selected into a DC cannot be deleted. Deleting it also frees the bits, which
    // is why the pixels were copied out first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    WriteBmp(quav::PathFromUtf8(folder) / (name + ".bmp"), width, height, pixels);
}

namespace {

struct LaterPicture {
    std::string name;
    std::vector<HWND> windows;
};

LRESULT CALLBACK PictureProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Takes over the request allocated by TakeWindowPictureLater and frees it on return.
    const std::unique_ptr<LaterPicture> later(reinterpret_cast<LaterPicture*>(lParam));
    TakeWindowPicture(later->name, later->windows);
    return 0;
}

}  // namespace

void TakeWindowPictureLater(const std::string& name, const std::vector<HWND>& windows)
{
    const char* folder = std::getenv("QUAV_WINDOW_PICTURES");
    if (!folder || !*folder)
        return;
    // Created once, on the first call that gets here; its messages are dispatched by the thread
    // that created it.
    static const HWND taker = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = PictureProcedure;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"QuavTestPictureTaker";
        RegisterClassW(&type);
        return CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                               nullptr);
    }();
    PostMessageW(taker, WM_APP, 0, reinterpret_cast<LPARAM>(new LaterPicture{name, windows}));
}
