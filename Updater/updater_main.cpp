// The process entry: hands over to the framework, which runs the application object.
#include <windows.h>

#include "Updater/updater_app.h"

CUpdaterApp theApp;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return AfxWinMain(); }
