// The service-side table's arrangements in the simulated Windows: the test service's
// body run under the simulated dispatcher, its controls delivered straight to the
// handler one simulated second apart (a test-only ability), the manager's view of it
// read half a second after its start.
#include "platform/sim/world.h"
#include "tests/contract/service_side_arrange.h"
#include "tests/contract/test_service.h"
#include "tests/windows/seam_test_names.h"

namespace contract {
namespace {

class SimServiceSideArranger : public ServiceSideArranger {
public:
    SimServiceSideArranger() { sim::Reset(); }

    std::optional<os::ServiceStatus> RunStarted(const std::vector<os::Dword>& controls) override {
        auto seen = std::make_shared<std::optional<os::ServiceStatus>>();
        {
            auto lock = sim::Lock();
            auto& w = sim::world();
            auto service = w.services.Add(seam_test::kServiceName, os::kServiceStartPending);
            w.clock.Schedule(500, [service, seen] {
                *seen = os::ServiceStatus{service->serviceType, service->state, service->controlsAccepted};
            });
            sim::Millis at = 1000;
            for (os::Dword control : controls) w.dispatcher.ScheduleControl(at += 1000, control);
        }
        test_service::Run();
        sim::JoinServiceThread();
        return *seen;
    }
    std::optional<os::Dword> RunFromConsole() override {
        {
            auto lock = sim::Lock();
            sim::world().dispatcher.startedFromConsole = true;
        }
        return static_cast<os::Dword>(test_service::Run());
    }
};

}  // namespace

std::unique_ptr<ServiceSideArranger> MakeServiceSideArranger() { return std::make_unique<SimServiceSideArranger>(); }

}  // namespace contract
