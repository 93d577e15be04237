// The service process's side of the service manager, as far as the seam's test service
// shows it: StartServiceCtrlDispatcherW runs ServiceMain with the service's name and
// returns after STOPPED, RegisterServiceCtrlHandlerW gets the controls to the handler,
// SetServiceStatus's reports are what clients see. One table, both worlds; the service
// leaves what it saw in the registry, read back here with the seam's own calls.
#include <gtest/gtest.h>

#include "platform/os.h"
#include "platform/unique_handle.h"
#include "tests/contract/row_check.h"
#include "tests/contract/service_side_arrange.h"
#include "tests/windows/seam_test_names.h"

namespace contract {
namespace {

std::optional<os::Dword> RecordedNumber(const os::Char* name) {
    os::UniqueKey key;
    if (os::RegOpenKeyExW(os::HKeyLocalMachine(), seam_test::kServiceKey, 0, os::kKeyRead | os::kKeyWow64_64Key,
                          key.put()) != 0)
        return std::nullopt;
    os::Dword value = 0, type = 0, size = sizeof value;
    if (os::RegQueryValueExW(key.get(), name, &type, &value, &size) != 0 || type != os::kRegDword) return std::nullopt;
    return value;
}

std::optional<os::String> RecordedText(const os::Char* name) {
    os::UniqueKey key;
    if (os::RegOpenKeyExW(os::HKeyLocalMachine(), seam_test::kServiceKey, 0, os::kKeyRead | os::kKeyWow64_64Key,
                          key.put()) != 0)
        return std::nullopt;
    os::Char text[256] = {};
    os::Dword type = 0, size = sizeof text - sizeof text[0];
    if (os::RegQueryValueExW(key.get(), name, &type, text, &size) != 0 || type != os::kRegSz) return std::nullopt;
    return os::String(text);
}

struct Scene {
    std::unique_ptr<ServiceSideArranger> arranger = MakeServiceSideArranger();
    ServiceSideArranger& a = *arranger;
    std::optional<os::ServiceStatus> seenRunning;
    std::optional<os::Dword> exitCode;
};

struct Row {
    const char* name;
    void (*run)(Scene&);
    Outcome windows;  // the dispatcher call's, as the service recorded it
    void (*effect)(Scene&) = nullptr;
    WineDiffers wine{};
};

// How the dispatcher call ended: 1 when it returned TRUE, else 0 with its error.
Outcome DispatcherOutcome() {
    return Outcome{RecordedNumber(u"dispatcherReturned").value_or(0), RecordedNumber(u"dispatcherError").value_or(0)};
}

void RanAsTheManagerStartsIt(Scene& s, const os::Char* controls) {
    EXPECT_EQ(RecordedNumber(u"argc"), 1u) << "the service's name is its one argument";
    EXPECT_EQ(RecordedText(u"argv0"), os::String(seam_test::kServiceName));
    EXPECT_EQ(RecordedNumber(u"registered"), 1u);
    EXPECT_EQ(RecordedText(u"controls"), os::String(controls)) << "every control reached the handler, in order";
    ASSERT_TRUE(s.seenRunning);
    EXPECT_EQ(s.seenRunning->serviceType, os::kServiceWin32OwnProcess);
    EXPECT_EQ(s.seenRunning->currentState, os::kServiceRunning);
    EXPECT_EQ(s.seenRunning->controlsAccepted, os::kServiceAcceptStop | os::kServiceAcceptShutdown);
}

const Row kRows[] = {
    {.name = "DispatcherRunsServiceMainAndDeliversControlsUntilStopped",
     .run = [](Scene& s) {
         s.seenRunning = s.a.RunStarted({os::kServiceControlInterrogate, os::kServiceControlStop});
     },
     .windows = Returns(1),
     .effect = [](Scene& s) { RanAsTheManagerStartsIt(s, u"4,1"); }},
    {.name = "AStopAloneEndsTheRun",
     .run = [](Scene& s) { s.seenRunning = s.a.RunStarted({os::kServiceControlStop}); },
     .windows = Returns(1),
     .effect = [](Scene& s) { RanAsTheManagerStartsIt(s, u"1"); }},
    {.name = "DispatcherNotStartedByTheManagerFailsWith1063",
     .run = [](Scene& s) { s.exitCode = s.a.RunFromConsole(); },
     .windows = Fails(0, os::kErrorFailedServiceControllerConnect),
     .effect = [](Scene& s) {
         EXPECT_FALSE(RecordedNumber(u"argc")) << "ServiceMain never ran";
         EXPECT_EQ(s.exitCode, 1u) << "the program ends at once";
     }},
};

// Failures name the row, not its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class ContractServiceSide : public ::testing::TestWithParam<Row> {};

TEST_P(ContractServiceSide, Call) {
    const Row& row = GetParam();
    Scene scene;
    ASSERT_NO_FATAL_FAILURE(row.run(scene));
    ExpectOutcome(DispatcherOutcome(), Expected(row.windows, row.wine));
    if (row.effect) row.effect(scene);
}

INSTANTIATE_TEST_SUITE_P(Rows, ContractServiceSide, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contract
