// What a windowing row arranges and reads back: the module's resources (the dialog and
// icon of contract_dialog.rc), a window's text as the user sees it, and a user who
// answers the next message box with OK.
#pragma once

#include <memory>
#include <string>

#include "platform/os_types.h"

namespace contract {

class WindowingArrange {
public:
    virtual ~WindowingArrange() = default;
    // The text the window shows now ("" when it is not a window).
    virtual std::string TextOf(os::Hwnd window) const = 0;
    // The user answers the next message box of this process by pressing OK.
    virtual void AnswerNextMessageBox() = 0;
    // What that box showed: "caption: text [buttons]"; "" when none was answered.
    virtual std::string AnsweredMessageBox() = 0;
};

// The module holds contract_dialog.rc's resources in both worlds.
std::unique_ptr<WindowingArrange> MakeWindowingArrange();

}  // namespace contract
