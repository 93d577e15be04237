// The windowing rows' arrangements on the real desktop: the test program links
// contract_dialog.rc in, and a watcher thread plays the user who presses OK.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "common/text.h"
#include "support/windows_ui.h"
#include "tests/contract/windowing_arrange.h"

namespace contract {
namespace {

class RealWindowingArrange final : public WindowingArrange {
public:
    ~RealWindowingArrange() override {
        if (watcher_.joinable()) watcher_.join();
    }
    std::string TextOf(os::Hwnd window) const override {
        return common::Narrow(e2e::WindowText(reinterpret_cast<HWND>(window)));
    }
    void AnswerNextMessageBox() override {
        watcher_ = std::thread([this] {
            HWND box = e2e::WaitForWindow(::GetCurrentProcessId(), L"updater", std::chrono::seconds(20));
            if (!box) return;
            const bool okOnly = !::GetDlgItem(box, IDCANCEL) && e2e::ClassName(box) == L"#32770";
            answered_ = common::Narrow(e2e::WindowText(box)) + ": " + common::Narrow(e2e::MessageBoxText(box)) +
                        (okOnly ? " [OK]" : " [more buttons]");
            e2e::PressButton(box, IDOK);
        });
    }
    std::string AnsweredMessageBox() override {
        if (watcher_.joinable()) watcher_.join();
        return answered_;
    }

private:
    std::thread watcher_;
    std::string answered_;
};

}  // namespace

std::unique_ptr<WindowingArrange> MakeWindowingArrange() { return std::make_unique<RealWindowingArrange>(); }

}  // namespace contract
