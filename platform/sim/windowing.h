// Window stations, dialogs, timers and message boxes (grows with the updater).
#pragma once

namespace sim {

struct Desktop {};

}  // namespace sim
