// A window station of the test's own, not visible, with one desktop on it: a
// program started there finds its window station without WSF_VISIBLE, as one
// started from a service context does, and nothing it shows reaches the screen.
//
// Under Wine 8.0 (tried): only "WinSta0" reports WSF_VISIBLE; a station made
// with CreateWindowStationW reports flags 0, to itself and to programs started
// on it. Its windows get no X window (the display shows nothing of them) and
// are not listed on the default desktop; EnumDesktopWindows with this
// desktop's handle lists them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/owned_handle.h"
#include "support/process.h"

namespace e2e {

using OwnedStation = common::Owned<HWINSTA, &::CloseWindowStation>;
using OwnedDesktop = common::Owned<HDESK, &::CloseDesktop>;

class HiddenStation {
public:
    // A new station and a desktop "Default" on it; `error` is set when it fails.
    static std::optional<HiddenStation> Create(const std::wstring& name, DWORD& error);

    // "station\desktop", for STARTUPINFOW.lpDesktop.
    const std::wstring& DesktopPath() const { return path_; }
    HDESK Desktop() const { return desktop_.get(); }
    HWINSTA Station() const { return station_.get(); }

    // Starts a program on this station's desktop.
    StartResult Start(const std::wstring& commandLine, const std::wstring& folder) const;

private:
    HiddenStation(OwnedStation station, OwnedDesktop desktop, std::wstring path)
        : station_(std::move(station)), desktop_(std::move(desktop)), path_(std::move(path)) {}

    OwnedStation station_;
    OwnedDesktop desktop_;
    std::wstring path_;
};

// The UOI_FLAGS word of a window station; nothing when the query fails.
std::optional<DWORD> StationFlags(HWINSTA station);

}  // namespace e2e
