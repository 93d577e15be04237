// The window-station calls the updater makes to decide between interactive and
// unattended operation, as Windows answers them.
#include <gtest/gtest.h>

#include <string>

#include "platform/os.h"
#include "tests/contract/row_check.h"
#include "tests/contract/window_station_arrange.h"

namespace contract {
namespace {

// The updater's query of its own station's flags, into `length` bytes.
Outcome QueryFlags(os::Dword length, std::string& returned) {
    os::UserObjectFlags flags{};
    os::Dword needed = 0;
    const os::WinSta station = os::GetProcessWindowStation();
    if (!station) return {0, os::GetLastError(), true};
    const bool ok = os::GetUserObjectInformationW(station, os::kUoiFlags, &flags, length, &needed) != 0;
    returned = ok ? std::string((flags.flags & os::kWsfVisible) ? "visible" : "not visible") : "nothing";
    returned += ", " + std::to_string(needed) + " bytes needed";
    return {ok ? 1 : 0, ok ? 0 : os::GetLastError(), !ok};
}

struct Row {
    const char* name;
    bool stationOfItsOwn = false;
    os::Dword length = sizeof(os::UserObjectFlags);
    Outcome windows;
    const char* returned;
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    {.name = "the_interactive_station_is_visible", .windows = {1, 0, false}, .returned = "visible, 12 bytes needed"},
    {.name = "a_station_of_its_own_is_not_visible", .stationOfItsOwn = true, .windows = {1, 0, false},
     .returned = "not visible, 12 bytes needed"},
    // "the function returns FALSE, and none of the information is copied to the pvInfo
    // buffer"; the error is not named (Wine gives 111), so only the failure is checked.
    {.name = "flags_into_too_small_a_buffer", .length = 8, .windows = {0, 0, false},
     .returned = "nothing, 12 bytes needed"},
};

class ContractWindowStation : public ::testing::TestWithParam<Row> {};

TEST_P(ContractWindowStation, AnswersAsWindowsDoes) {
    const Row& row = GetParam();
    auto arranged = MakeWindowStationArrange();
    if (row.stationOfItsOwn) arranged->MoveToStationOfItsOwn();
    if (::testing::Test::HasFatalFailure()) return;
    std::string returned;
    ExpectOutcome(QueryFlags(row.length, returned), row.windows, {});
    EXPECT_EQ(returned, row.returned);
}

INSTANTIATE_TEST_SUITE_P(Rows, ContractWindowStation, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
