#include "Updater/copy_progress.h"

#include <algorithm>

namespace updater {

void CopyProgress::Start(std::uint32_t total) {
    m_total = total;
    m_range = std::max<std::uint32_t>(total, 1);
    m_shown = 0;
    m_state = os::kTbpfNormal;
    m_bar.SetRange32(0, static_cast<int>(std::min<std::uint32_t>(m_range, INT32_MAX)));
    Paint(0);
    m_taskbar.SetState(m_state);
    m_taskbar.SetValue(0, m_range);
}

void CopyProgress::Show(std::uint32_t filesTried) {
    const std::uint32_t position = std::min(filesTried, m_total);
    if (position <= m_shown) return;  // standing still (a locked file), or nothing new: no paint
    m_shown = position;
    Paint(static_cast<int>(position));
    m_taskbar.SetValue(position, m_range);
}

void CopyProgress::Finish(bool complete) {
    m_shown = m_range;
    Paint(static_cast<int>(m_range));
    m_taskbar.SetValue(m_range, m_range);
    // A complete copy's progress is put away, as the taskbar asks; an incomplete one stays, red.
    m_state = complete ? os::kTbpfNoProgress : os::kTbpfError;
    m_taskbar.SetState(m_state);
}

void CopyProgress::ShowOnNewButton() {
    if (m_state == os::kTbpfNoProgress) return;  // nothing to show yet, or put away
    m_taskbar.SetState(m_state);
    m_taskbar.SetValue(m_shown, m_range);
}

void CopyProgress::Paint(int position) {
    m_bar.SetPos(position);
    m_bar.UpdateWindow();  // the thread goes back to its loop only once the mirror has returned
}

}  // namespace updater
