#include "updater/window_station.h"

#include <vector>

namespace e2e {

std::optional<HiddenStation> HiddenStation::Create(const std::wstring& name, DWORD& error) {
    OwnedStation station(::CreateWindowStationW(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr));
    if (!station) {
        error = ::GetLastError();
        return std::nullopt;
    }
    // A desktop is always made on the caller's own station: switch over for the call.
    HWINSTA own = ::GetProcessWindowStation();
    if (!::SetProcessWindowStation(station.get())) {
        error = ::GetLastError();
        return std::nullopt;
    }
    OwnedDesktop desktop(::CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr));
    error = desktop ? 0 : ::GetLastError();
    ::SetProcessWindowStation(own);
    if (!desktop) return std::nullopt;
    return HiddenStation(std::move(station), std::move(desktop), name + L"\\Default");
}

StartResult HiddenStation::Start(const std::wstring& commandLine, const std::wstring& folder) const {
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    std::vector<wchar_t> desktop(path_.begin(), path_.end());
    desktop.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop.data();
    PROCESS_INFORMATION info{};
    StartResult result;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        result.error = ::GetLastError();
        return result;
    }
    common::OwnedHandle thread(info.hThread);
    result.process = RunningProcess(common::OwnedHandle(info.hProcess), info.dwProcessId);
    return result;
}

std::optional<DWORD> StationFlags(HWINSTA station) {
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return std::nullopt;
    return flags.dwFlags;
}

}  // namespace e2e
