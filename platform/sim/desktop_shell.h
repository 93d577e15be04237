// COM apartments of the program's threads, and the desktop shell's start of a program
// on the program's request.
#pragma once

#include <map>
#include <thread>
#include <vector>

#include "platform/os_types.h"

namespace sim {

struct ShellStartRequest {
    os::String file;
    os::String directory;
    os::HResult answer;
};

class Com {
public:
    // Set-up: the shell that draws the desktop shows its folder view there (a
    // replacement shell, or Explorer still starting, has none).
    bool desktopFolderView = true;

    // Inspection: each thread's CoInitializeEx calls not yet undone (apartment-threaded
    // or not), and every request made of the desktop's shell.
    struct Apartment {
        int initialisations = 0;
        bool singleThreaded = true;
    };
    std::map<std::thread::id, Apartment> apartments;
    std::vector<ShellStartRequest> shellStarts;
    bool InitialisedOnThisThread() const;
};

}  // namespace sim
