// The window-station rows' arrangements: a window station made for the row and set
// as the process's own, given back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/owned_handle.h"
#include "tests/contract/window_station_arrange.h"

namespace contract {
namespace {

class RealWindowStationArrange final : public WindowStationArrange {
public:
    RealWindowStationArrange() : own_(::GetProcessWindowStation()) {}
    ~RealWindowStationArrange() override {
        if (made_) {
            EXPECT_TRUE(::SetProcessWindowStation(own_)) << "error " << ::GetLastError();
        }
    }
    void MoveToStationOfItsOwn() override {
        made_.reset(::CreateWindowStationW(L"TarnVoskContract", 0, WINSTA_ALL_ACCESS, nullptr));
        ASSERT_TRUE(made_) << "error " << ::GetLastError();
        ASSERT_TRUE(::SetProcessWindowStation(made_.get())) << "error " << ::GetLastError();
    }

private:
    HWINSTA own_;
    common::Owned<HWINSTA, &::CloseWindowStation> made_;
};

}  // namespace

std::unique_ptr<WindowStationArrange> MakeWindowStationArrange() {
    return std::make_unique<RealWindowStationArrange>();
}

}  // namespace contract
