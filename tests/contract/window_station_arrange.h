// What a window-station row arranges: the process on the interactive window station
// the desktop's user sees (as the tests start), or moved to one of its own that is
// not interactive, as a program started from a service context finds itself.
#pragma once

#include <memory>

namespace contract {

class WindowStationArrange {
public:
    virtual ~WindowStationArrange() = default;
    // Until the arranger goes: a new, non-interactive window station is the process's own.
    virtual void MoveToStationOfItsOwn() = 0;
};

std::unique_ptr<WindowStationArrange> MakeWindowStationArrange();

}  // namespace contract
