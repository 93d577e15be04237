#include "support/sim_main_application.h"

#include "platform/sim/text.h"
#include "shared/identifiers.h"

namespace support {
namespace {

using main_app::ClosedBy;

// The folder of the child's image, with its backslash: from the application name,
// else from the command line's first (possibly quoted) token.
os::String ImageFolder(const sim::Process& process) {
    os::String image = process.applicationName.value_or(u"");
    if (image.empty()) {
        const os::String& line = process.commandLine;
        if (!line.empty() && line[0] == u'"') {
            image = line.substr(1, line.find(u'"', 1) - 1);
        } else {
            image = line.substr(0, line.find(u' '));
        }
    }
    const auto slash = image.find_last_of(u'\\');
    return slash == os::String::npos ? os::String() : image.substr(0, slash + 1);
}

bool IsAbsolute(const os::String& path) { return (path.size() >= 2 && path[1] == u':') || (!path.empty() && path[0] == u'\\'); }

}  // namespace

SimMainApplication::SimMainApplication() {
    auto& script = sim::world().processes.nextChild;
    std::weak_ptr<State> weak = state_;

    script.onStart = [weak](const std::shared_ptr<sim::Process>& process) {
        auto state = weak.lock();
        if (!state) return;
        auto& w = sim::world();
        const main_app::Behaviour behaviour = state->behaviour;
        state->runs[process.get()] = MainAppRun{};
        std::weak_ptr<sim::Process> child = process;
        const sim::Millis startedAt = process->startedAt;

        // Decides, each time it has seen something, whether that ends it.
        auto consider = [weak, child, behaviour, startedAt] {
            auto state = weak.lock();
            auto process = child.lock();
            if (!state || !process || process->exited) return;
            MainAppRun& run = state->runs[process.get()];
            if (run.closedBy != ClosedBy::Nothing) return;
            auto& w = sim::world();
            run.seen.elapsedMs = w.clock.Now() - startedAt;
            run.closedBy = main_app::WhatEndsIt(behaviour, run.seen);
            if (run.closedBy == ClosedBy::Nothing) return;
            const sim::Millis delay = run.closedBy == ClosedBy::Timer ? 0 : behaviour.closeDelayMs;
            w.clock.Schedule(w.clock.Now() + delay, [child, code = behaviour.exitCode] {
                if (auto p = child.lock()) sim::world().processes.Exit(p, code);
            });
        };

        // It creates its channels as it starts, or that long after: a request before then finds nobody.
        auto createChannels = [weak, child, behaviour, consider] {
            auto process = child.lock();
            if (!weak.lock() || !process || process->exited) return;
            auto& w = sim::world();
            std::shared_ptr<sim::Mailslot> slot;
            if (behaviour.mailslot) {
                slot = w.named.AddMailslot(ids::kCloseMailslot);
                slot->maxMessage = behaviour.maxMessage;
                slot->owner = process;
            }
            if (behaviour.event) {
                auto event = w.named.AddEvent(ids::kCloseEvent);
                event->owner = process;
                // Its reader wakes (taking the auto-reset signal) and reads every new message.
                std::weak_ptr<sim::NamedEvent> weakEvent = event;
                std::weak_ptr<sim::Mailslot> weakSlot = slot;
                auto read = std::make_shared<std::size_t>(0);
                event->onSet = [weak, child, weakEvent, weakSlot, read, consider] {
                    auto state = weak.lock();
                    auto process = child.lock();
                    if (!state || !process) return;
                    if (auto e = weakEvent.lock()) e->signalled = false;
                    if (auto s = weakSlot.lock()) {
                        MainAppRun& run = state->runs[process.get()];
                        for (; *read < s->messages.size(); ++*read)
                            if (main_app::IsCloseMessage(s->messages[*read])) ++run.seen.closeMessages;
                    }
                    consider();
                };
            }
            if (behaviour.mapping) {
                auto mapping = w.named.AddMapping(ids::kKeepRunningMap, behaviour.mappingSize);
                mapping->bytes = main_app::InitialMapping(behaviour.mappingSize);
                mapping->owner = process;
                std::weak_ptr<sim::Mapping> weakMapping = mapping;
                // It watches the word; a sender clears it and lets go of its view.
                mapping->onUnmap = [weak, child, weakMapping, consider] {
                    auto state = weak.lock();
                    auto process = child.lock();
                    auto m = weakMapping.lock();
                    if (!state || !process || !m) return;
                    if (m->bytes.size() >= 4 && m->FirstWord() == 0) state->runs[process.get()].seen.keepRunningCleared = true;
                    consider();
                };
            }
        };
        if (behaviour.channelsAfterMs == 0)
            createChannels();
        else
            w.clock.Schedule(startedAt + behaviour.channelsAfterMs, createChannels);
        if (behaviour.exitAfterMs) w.clock.Schedule(startedAt + behaviour.exitAfterMs, consider);

        // Its held files are in use until it lets go of them or exits.
        const os::String folder = ImageFolder(*process);
        std::vector<os::String> held;
        for (const auto& path : behaviour.holdFiles) {
            const os::String wide = sim::Widen(path);
            held.push_back(IsAbsolute(wide) ? wide : folder + wide);
            w.files.LockFile(held.back(), behaviour.holdFileMs ? startedAt + behaviour.holdFileMs : sim::kNever);
        }
        if (!held.empty()) {
            auto previous = process->script.onExit;
            process->script.onExit = [held, previous](const std::shared_ptr<sim::Process>& p) {
                auto& files = sim::world().files;
                for (const auto& path : held)
                    if (const sim::FileNode* node = files.FindAbsolute(path); node && node->lockedUntil > sim::Now())
                        files.LockFile(path, sim::Now());
                if (previous) previous(p);
            };
        }
    };
}

MainAppRun SimMainApplication::RunOf(const sim::Process& process) const {
    auto it = state_->runs.find(&process);
    return it == state_->runs.end() ? MainAppRun{} : it->second;
}

}  // namespace support
