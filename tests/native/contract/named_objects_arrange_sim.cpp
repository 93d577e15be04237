// The named-objects table's arrangements in the simulated Windows: a fresh world per
// row, each object added by name with its creator's end read from the world.
#include "platform/sim/world.h"
#include "tests/contract/named_objects_arrange.h"

namespace contract {
namespace {

class SimNamedObjectArranger : public NamedObjectArranger {
public:
    SimNamedObjectArranger() { sim::Reset(); }

    os::Dword CreateMailslot(const os::String& name, os::Dword maxMessage, bool refused) override {
        auto lock = sim::Lock();
        slot_ = sim::world().named.AddMailslot(name);
        slot_->maxMessage = maxMessage;
        slot_->denyOpen = refused;
        return 0;
    }
    os::Dword CreateEvent(const os::String& name, bool manualReset, bool refused) override {
        auto lock = sim::Lock();
        event_ = sim::world().named.AddEvent(name, manualReset);
        event_->denyOpen = refused;
        return 0;
    }
    os::Dword CreateMapping(const os::String& name, os::Dword size, std::uint32_t firstWord, bool refused) override {
        auto lock = sim::Lock();
        mapping_ = sim::world().named.AddMapping(name, size, firstWord);
        mapping_->denyOpen = refused;
        return 0;
    }

    os::Dword HoldMutexElsewhere(const os::String& name, bool owned) override {
        auto lock = sim::Lock();
        holder_ = sim::world().processes.AddRunning(u"holder.exe", sim::Token::StandardUser());
        sim::world().named.AddMutex(name, holder_, owned);
        return 0;
    }
    os::Dword CreateRefusingMutex(const os::String& name) override {
        auto lock = sim::Lock();
        holder_ = sim::world().processes.AddRunning(u"holder.exe", sim::Token::StandardUser());
        sim::world().named.AddMutex(name, holder_, false, sim::ParseSddl(u"D:").security);
        return 0;
    }
    os::Dword CreateMutexWithDescriptor(const os::String& name, const os::String& sddl) override {
        auto lock = sim::Lock();
        auto& w = sim::world();
        // Made by the calling program itself: its owner is the caller's default owner.
        holder_ = w.processes.AddRunning(u"holder.exe", *w.processes.callerToken);
        sim::ObjectSecurity security = sim::ParseSddl(sddl).security;
        if (!security.owner) security.owner = w.processes.callerToken->DefaultOwner();
        const auto key = w.named.KeyOf(name);
        if (!key) return os::kErrorPathNotFound;
        w.named.AddMutex(*key, holder_, false, security);
        return 0;
    }
    os::Dword EndMutexHolder() override {
        auto lock = sim::Lock();
        if (!holder_) return os::kErrorInvalidHandle;
        sim::world().processes.Exit(holder_, 1);
        return 0;
    }

    std::vector<Bytes> Messages() override {
        auto lock = sim::Lock();
        return slot_ ? slot_->messages : std::vector<Bytes>{};
    }
    bool EventSet() override {
        auto lock = sim::Lock();
        if (!event_ || !event_->signalled) return false;
        if (!event_->manualReset) event_->signalled = false;  // the creator's wait takes the signal
        return true;
    }
    Bytes MappingBytes(std::size_t count) override {
        auto lock = sim::Lock();
        if (!mapping_) return {};
        return Bytes(mapping_->bytes.begin(), mapping_->bytes.begin() + std::min(count, mapping_->bytes.size()));
    }

private:
    std::shared_ptr<sim::Mailslot> slot_;
    std::shared_ptr<sim::NamedEvent> event_;
    std::shared_ptr<sim::Mapping> mapping_;
    std::shared_ptr<sim::Process> holder_;
};

}  // namespace

std::unique_ptr<NamedObjectArranger> MakeNamedObjectArranger() { return std::make_unique<SimNamedObjectArranger>(); }

}  // namespace contract
