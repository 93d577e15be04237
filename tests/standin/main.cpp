// Entry of the stand-in main application: no window, no arguments.
#include <windows.h>

#include "standin.h"

#ifndef TV_STANDIN_BUILD
#error "TV_STANDIN_BUILD names the build marker"
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return standin::Run(TV_STANDIN_BUILD); }
