// Message boxes in the application's name.
#pragma once

#include "platform/os_types.h"

// Shows text with the program's name as caption, owned by the application's main
// window. A type without buttons or icon chosen (0) is OK with the exclamation icon.
// helpId is accepted for the familiar form; the programs have no help.
int AfxMessageBox(const os::String& text, os::Uint type = 0, os::Uint helpId = 0);

// The program's name: its executable's file name without the extension.
os::String AfxProgramName();
