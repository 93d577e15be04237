// The window-station rows' arrangements on the simulated desktop.
#include "platform/sim/world.h"
#include "tests/contract/window_station_arrange.h"

namespace contract {
namespace {

class SimWindowStationArrange final : public WindowStationArrange {
public:
    SimWindowStationArrange() { sim::Reset(); }
    void MoveToStationOfItsOwn() override { sim::world().desktop.stationFlags = 0; }
};

}  // namespace

std::unique_ptr<WindowStationArrange> MakeWindowStationArrange() { return std::make_unique<SimWindowStationArrange>(); }

}  // namespace contract
