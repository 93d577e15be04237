#include "updater/window_station.h"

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
    return StartProcess(commandLine, folder, 0, path_);
}

std::optional<DWORD> StationFlags(HWINSTA station) {
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return std::nullopt;
    return flags.dwFlags;
}

}  // namespace e2e
