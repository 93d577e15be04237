#include "updater/x_display.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "common/owned_handle.h"
#include "common/text.h"
#include "support/files.h"
#include "support/wait.h"

namespace e2e {
namespace {

constexpr DWORD kUnixCommandBound = 30000;

// Wine's own conversions between its drive letters and Unix paths.
std::optional<std::wstring> UnixPath(const std::wstring& windowsPath) {
    using ToUnix = char* (*)(const wchar_t*);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return std::nullopt;
    char* converted = toUnix(windowsPath.c_str());
    if (!converted) return std::nullopt;
    std::wstring path = common::Widen(converted);
    ::HeapFree(::GetProcessHeap(), 0, converted);
    return path;
}


std::wstring Display() {
    wchar_t display[256] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"DISPLAY", display, 256);
    return n > 0 && n < 256 ? std::wstring(display, n) : std::wstring();
}

}  // namespace

bool UnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

std::optional<DWORD> RunUnixCommand(const std::wstring& command) {
    if (!UnderWine()) return std::nullopt;
    const std::wstring folder = MakeScratchFolder(L"unix-command");
    const auto unixPath = UnixPath(folder + L"exit-code");
    if (!unixPath) return std::nullopt;
    const std::wstring done = L"'" + *unixPath + L"'";
    std::wstring line = L"/bin/sh -c \"" + command + L"; echo $? >" + done + L".part && mv " + done + L".part " + done +
                        L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return std::nullopt;
    // Null for a Unix process; closed in case a later Wine hands out real ones.
    common::OwnedHandle process(info.hProcess);
    common::OwnedHandle thread(info.hThread);
    std::optional<std::string> written;
    WaitUntil([&] { return (written = ReadWholeFile(folder + L"exit-code")).has_value(); },
              std::chrono::milliseconds(kUnixCommandBound));
    RemoveFolder(folder);
    if (!written || written->empty() || !std::isdigit(static_cast<unsigned char>((*written)[0]))) return std::nullopt;
    return static_cast<DWORD>(std::strtoul(written->c_str(), nullptr, 10));
}

std::optional<bool> XWindowNamed(const std::wstring& name) {
    const std::wstring display = Display();
    if (display.empty()) return std::nullopt;
    // xwininfo ends with 1 when no window has that name, 0 when one has.
    const auto code = RunUnixCommand(L"/usr/bin/xwininfo -display " + display + L" -name '" + name + L"' >/dev/null 2>&1");
    if (!code || *code > 1) return std::nullopt;
    return *code == 0;
}

DWORD PrepareForPicture(const std::wstring& executableName) {
    const std::wstring key = L"Software\\Wine\\AppDefaults\\" + executableName + L"\\X11 Driver";
    HKEY opened = nullptr;
    LONG result = ::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                                    nullptr);
    if (result != ERROR_SUCCESS) return static_cast<DWORD>(result);
    const wchar_t no[] = L"N";
    result = ::RegSetValueExW(opened, L"Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
    ::RegCloseKey(opened);
    if (result != ERROR_SUCCESS) return static_cast<DWORD>(result);

    wchar_t windows[MAX_PATH] = {};
    const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
    const std::wstring font = std::wstring(windows, n) + L"\\Fonts\\marlett.ttf";
    if (Exists(font)) return 0;
    return CopyOneFile(L"Z:\\usr\\share\\wine\\fonts\\marlett.ttf", font);
}

DWORD CaptureWindow(HWND window, const std::string& pngPath) {
    RECT rect{};
    if (!::GetWindowRect(window, &rect)) return ::GetLastError();
    const std::wstring display = Display();
    if (display.empty()) return ERROR_ENVVAR_NOT_FOUND;
    // Without a virtual desktop Wine's screen coordinates are the X root window's.
    const std::wstring geometry = std::to_wstring(rect.right - rect.left) + L"x" + std::to_wstring(rect.bottom - rect.top) +
                                  L"+" + std::to_wstring(rect.left) + L"+" + std::to_wstring(rect.top);
    const auto code = RunUnixCommand(L"/usr/bin/import -display " + display + L" -window root -crop " + geometry +
                                     L" +repage '" + common::Widen(pngPath) + L"'");
    if (!code) return ERROR_NOT_SUPPORTED;
    return *code;
}

}  // namespace e2e
