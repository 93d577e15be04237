// The stand-in main application: creates the close-request channels its
// configuration asks for, logs what reaches it and exits when asked to.
#pragma once

namespace standin {

// Runs until a close request, the exit timer or never; returns the exit code.
int Run(const char* buildMarker);

}  // namespace standin
