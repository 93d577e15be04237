// Asks the simulated system, once a simulated second while a dialog is open, whether it
// takes that dialog for hung, as the window manager and the task manager keep asking.
// The clock stops at every whole second for it, so no stretch between two looks at the
// queue is missed, however far the clock would have jumped.
#pragma once

#include <memory>
#include <vector>

#include "platform/sim/world.h"

class HungWatch {
public:
    // Watches from the next whole second until no dialog is open any more (or `until`,
    // so that a run that never ends is still stopped by the clock).
    explicit HungWatch(sim::Millis until = 3600 * 1000) : state_(std::make_shared<State>()) {
        state_->until = until;
        auto lock = sim::Lock();
        Next(state_, (sim::Now() / 1000 + 1) * 1000);
    }

    // The seconds at which the open dialog was hung.
    std::vector<sim::Millis> HungAt() const {
        auto lock = sim::Lock();
        return state_->hungAt;
    }
    // The seconds at which a dialog was open and was asked about.
    std::vector<sim::Millis> Asked() const {
        auto lock = sim::Lock();
        return state_->asked;
    }

private:
    struct State {
        sim::Millis until = 0;
        std::vector<sim::Millis> asked;
        std::vector<sim::Millis> hungAt;
    };

    // Runs under the world lock, from the clock.
    static void Next(const std::shared_ptr<State>& state, sim::Millis at) {
        sim::world().clock.Schedule(at, [state, at] {
            const sim::Desktop& desktop = sim::world().desktop;
            if (desktop.open) {
                state->asked.push_back(at);
                if (desktop.IsHung(desktop.open->hwnd, at)) state->hungAt.push_back(at);
            }
            const bool notYetOpen = desktop.dialogs.empty();
            if ((desktop.open || notYetOpen) && at + 1000 <= state->until) Next(state, at + 1000);
        });
    }

    std::shared_ptr<State> state_;
};
