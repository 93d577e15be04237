// The windowing rows' arrangements on the simulated desktop: the module holds the
// template and icon read from contract_dialog.rc at build time.
#include <iterator>

#include "contract_dialog_rc.h"
#include "platform/sim/text.h"
#include "platform/sim/world.h"
#include "tests/contract/windowing_arrange.h"

namespace contract {
namespace {

class SimWindowingArrange final : public WindowingArrange {
public:
    SimWindowingArrange() {
        sim::Reset();
        auto& desktop = sim::world().desktop;
        desktop.dialogTemplates.push_back(contract_dialog_rc::Dialog());
        desktop.icons.assign(std::begin(contract_dialog_rc::kIconIds), std::end(contract_dialog_rc::kIconIds));
    }
    std::string TextOf(os::Hwnd window) const override {
        auto lock = sim::Lock();
        const auto& desktop = sim::world().desktop;
        const int id = desktop.ControlIdOf(window);
        return id < 0 ? std::string() : sim::Narrow(desktop.open->texts.at(id));
    }
    // The simulated user presses OK at once (a test-only ability of the simulation).
    void AnswerNextMessageBox() override { sim::world().desktop.messageBoxDelay = 0; }
    std::string AnsweredMessageBox() override {
        const auto& boxes = sim::world().desktop.messageBoxes;
        if (boxes.empty()) return "";
        const auto& box = boxes.back();
        const bool okOnly = (box.type & 0xF) == os::kMbOk;
        return sim::Narrow(box.caption) + ": " + sim::Narrow(box.text) + (okOnly ? " [OK]" : " [more buttons]");
    }
};

}  // namespace

std::unique_ptr<WindowingArrange> MakeWindowingArrange() { return std::make_unique<SimWindowingArrange>(); }

}  // namespace contract
