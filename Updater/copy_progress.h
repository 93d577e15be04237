// How far the copy has come, in the dialog's progress bar and on its taskbar button:
// empty until the copy starts, then the files tried out of the package's listing, and
// full once the mirror has returned. The bar is set and painted at once, as the thread
// that copies dispatches nothing meanwhile.
#pragma once

#include <cstdint>

#include "Updater/framework/afx_wnd.h"
#include "Updater/taskbar_button.h"

namespace updater {

class CopyProgress {
public:
    CopyProgress(CProgressCtrl& bar, TaskbarButton& taskbar) : m_bar(bar), m_taskbar(taskbar) {}

    // The copy starts with total files listed in the package: the bar empty, out of total.
    void Start(std::uint32_t total);
    // filesTried so far. A package that grew since it was listed would take the bar past
    // full, one that shrank could not take it back: the bar stands at the total until the end.
    void Show(std::uint32_t filesTried);
    // The mirror has returned: the bar full; the button's progress put away, or in the
    // error state when files were not copied.
    void Finish(bool complete);
    // The taskbar button has been (re)made: it is shown what the bar shows.
    void ShowOnNewButton();

private:
    void Paint(int position);

    CProgressCtrl& m_bar;
    TaskbarButton& m_taskbar;
    std::uint32_t m_total = 0;
    std::uint32_t m_range = 1;  // the bar's top: the total, at least 1 so that an empty package ends full
    std::uint32_t m_shown = 0;
    int m_state = os::kTbpfNoProgress;
};

}  // namespace updater
