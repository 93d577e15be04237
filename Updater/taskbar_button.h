// The dialog's taskbar button, showing the copy's progress as the dialog's bar does.
// Reached only once the shell has announced the button; any failure on the way (no
// shell, no list, a call refused) leaves the button as it is and changes nothing else.
#pragma once

#include <cstdint>

#include "platform/unique_handle.h"

namespace updater {

class TaskbarButton {
public:
    // The shell has (again) made the button of window: a new list of buttons is made
    // for it; true when it is ready to show progress.
    bool Connect(os::Hwnd window);
    void SetValue(std::uint64_t completed, std::uint64_t total);
    void SetState(int flags);  // TBPFLAG

private:
    os::UniqueTaskbarList m_list;
    os::Hwnd m_window = nullptr;
};

}  // namespace updater
