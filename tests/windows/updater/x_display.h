// The X display under Wine, seen from a Windows test program: Wine starts a
// program given by its Unix path as a Unix process (with the test's
// environment, DISPLAY included), so the test can ask X itself what is on the
// screen. Wine hands back no process handle for it (hProcess is null), so the
// exit code comes back through a file. None of this exists on Windows; every
// call says so by its result.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace e2e {

bool UnderWine();

// Runs a Unix shell command (no double quotes in it; quote with ') and returns
// its exit code; nothing when it could not be started or did not end.
std::optional<DWORD> RunUnixCommand(const std::wstring& command);

// True when an X window with exactly this name is on the display.
std::optional<bool> XWindowNamed(const std::wstring& name);

// Makes a picture of this program's windows look as on Windows: asks Wine's
// X11 driver to draw their caption and frame itself (the rig's display has no
// window manager to do it) and gives Wine the Marlett font of its caption
// buttons (Debian's Wine does not find its own fonts folder). Takes effect for
// processes started afterwards; 0 or the first error.
DWORD PrepareForPicture(const std::wstring& executableName);

// Saves the part of the screen under `window` as a PNG at the Unix path
// `pngPath`; 0 on success, else the capture's exit code or error.
DWORD CaptureWindow(HWND window, const std::string& pngPath);

}  // namespace e2e
