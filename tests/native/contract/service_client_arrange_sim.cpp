// The service-manager client table's arrangements in the simulated Windows: one service
// added to the simulated manager in the chosen state, reporting what the seam's test
// service reports; an accepted stop takes it to STOPPED a little later.
#include "platform/os.h"
#include "platform/sim/world.h"
#include "tests/contract/service_client_arrange.h"
#include "tests/windows/seam_test_names.h"

namespace contract {
namespace {

constexpr sim::Millis kStopTakes = 100;

class SimServiceClientArranger : public ServiceClientArranger {
public:
    SimServiceClientArranger() { sim::Reset(); }

    const os::Char* Name() const override { return seam_test::kServiceName; }
    bool Install(os::Dword state) override {
        auto lock = sim::Lock();
        service_ = sim::world().services.Add(Name(), state);
        service_->serviceType = os::kServiceWin32OwnProcess;
        if (state != os::kServiceStopped) service_->controlsAccepted = os::kServiceAcceptStop | os::kServiceAcceptShutdown;
        service_->stopsAfter = kStopTakes;
        return true;
    }
    void AsStandardUser() override {
        auto lock = sim::Lock();
        sim::world().services.denyManager = true;
    }
    bool AwaitState(os::Dword state) override {
        for (int i = 0; i < 10; ++i) {
            {
                auto lock = sim::Lock();
                if (service_ && service_->state == state) return true;
            }
            os::Sleep(kStopTakes);
        }
        return false;
    }

private:
    std::shared_ptr<sim::Service> service_;
};

}  // namespace

std::unique_ptr<ServiceClientArranger> MakeServiceClientArranger() {
    return std::make_unique<SimServiceClientArranger>();
}

}  // namespace contract
