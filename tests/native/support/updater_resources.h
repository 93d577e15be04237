// The updater's module resources in the simulated desktop, as its resource script
// (Updater/res/updater.rc) gives them: read at build time into updater_rc.h.
#pragma once

#include "platform/sim/windowing.h"
#include "updater_rc.h"

namespace support {

// The status line's control.
inline constexpr int kStatusControl = updater_rc::ControlId("IDC_STATUS");
static_assert(kStatusControl > 0, "the updater's dialog has its status line");

// The progress bar below it.
inline constexpr int kProgressControl = updater_rc::ControlId("IDC_PROGRESS");
static_assert(kProgressControl > 0, "the updater's dialog has its progress bar");

// Puts the updater's dialog template and icons into the simulated module.
void AddUpdaterResources(sim::Desktop& desktop);

}  // namespace support
