#include "Updater/taskbar_button.h"

namespace updater {

bool TaskbarButton::Connect(os::Hwnd window) {
    m_list.reset();  // a button made again (the shell restarted) is reached afresh
    m_window = window;
    void* made = nullptr;
    if (os::CoCreateInstance(os::kClsidTaskbarList, nullptr, os::kClsctxInprocServer, os::kIidITaskbarList3, &made) < 0)
        return false;
    os::UniqueTaskbarList list(static_cast<os::TaskbarList3>(made));
    if (os::ITaskbarList3_HrInit(list.get()) < 0) return false;  // released: not to be used
    m_list = std::move(list);
    return true;
}

void TaskbarButton::SetValue(std::uint64_t completed, std::uint64_t total) {
    if (m_list) os::ITaskbarList3_SetProgressValue(m_list.get(), m_window, completed, total);  // best effort
}

void TaskbarButton::SetState(int flags) {
    if (m_list) os::ITaskbarList3_SetProgressState(m_list.get(), m_window, flags);  // best effort
}

}  // namespace updater
