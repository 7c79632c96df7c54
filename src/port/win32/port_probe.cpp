#include "port/port_probe.h"

#include <windows.h>

#include <filesystem>

#include "port/win32/device_names.h"
#include "port/win32/system_error_kind.h"
#include "text/win32/system_error_text.h"
#include "text/win32/wide_text.h"

namespace quav {

PortProbe ProbeSystemPort(const std::string& node)
{
    if (node.empty())
        return {PortState::Missing, "no device is set"};
    const std::string device = WindowsDeviceName(node);
    // Opened and closed again at once; no line setting is read or made.
    HANDLE handle = CreateFileW(WideFromUtf8(device).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return {PortState::Ok, device};
    }
    const DWORD error = GetLastError();
    const std::string detail = device + ": " + SystemMessageInline(error);
    const PortState state = DeviceErrorOfSystemError(error, device);
    // A serial or parallel port that another program holds is refused so.
    if (state == PortState::Busy && error == ERROR_ACCESS_DENIED)
        return {state, detail + " (another program may be using it)"};
    return {state, detail};
}

PortProbe ProbeFilePort(const std::string& path)
{
    const std::wstring wide = WideFromUtf8(path);
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // OPEN_EXISTING: neither made nor emptied.
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return {PortState::Ok, path};
        }
        const DWORD error = GetLastError();
        return {DeviceErrorOfSystemError(error, path), path + ": " + SystemMessageInline(error)};
    }
    std::filesystem::path folder = std::filesystem::path(wide).parent_path();
    if (folder.empty())
        folder = L".";
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
        return {DeviceErrorOfSystemError(error, path), path + ": no file can be made there: " + SystemMessageInline(error)};
    }
    return {PortState::Ok, path};
}

}  // namespace quav
