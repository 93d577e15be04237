// The main application as a simulated child plays it: every process started in
// the simulated world from now on follows one main_app::Behaviour (the
// description the stand-in under Wine follows too), through the simulation's
// generic child hooks and named-object hooks.
#pragma once

#include <map>
#include <memory>

#include "main_application/behaviour.h"
#include "platform/sim/world.h"

namespace support {

// One child's run as the simulated main application saw it.
struct MainAppRun {
    main_app::Seen seen;
    main_app::ClosedBy closedBy = main_app::ClosedBy::Nothing;
};

class SimMainApplication {
public:
    // Installs the hooks on the world's next children: construct it after sim::Reset().
    SimMainApplication();

    // The behaviour of every child started from now on (each keeps what it started with).
    main_app::Behaviour& Behaviour() { return state_->behaviour; }

    // The run of a started child; a default run for a process it never saw.
    MainAppRun RunOf(const sim::Process& process) const;

private:
    struct State {
        main_app::Behaviour behaviour;
        std::map<const sim::Process*, MainAppRun> runs;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace support
